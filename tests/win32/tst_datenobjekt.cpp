// The native drop data of the Explorer and of mail programs: a data object of our own offers a file drop list,
// a file group descriptor and contents as a stream, as global memory and as message storages.
#include "platform/win32/datenobjekt.h"

#include <windows.h>

#include <objidl.h>
#include <shlobj.h>

#include <string>
#include <vector>

using Pruefe = void (*)(bool, const char*);

namespace {

struct Nachricht
{
    std::wstring klasse;
    bool achtBit = false; // properties in their 8-bit form
};

// The term i / 7 shifts the pattern, so it does not repeat every 256 bytes: byte 0 is 0, byte 256
// is 36. A block that is lost, doubled or swapped while copying therefore shows in the comparison.
std::string muster(size_t groesse)
{
    std::string bytes(groesse, '\0');
    for (size_t i = 0; i < groesse; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return bytes;
}

// Returns a movable block, or null if the allocation fails. `reserve` adds bytes filled with 'X'
// behind the data, so a reader that goes by the size of the block instead of the stated size picks
// up visible rubbish.
HGLOBAL global(const void* daten, size_t groesse, size_t reserve = 0)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, groesse + reserve);
    if (h) {
        char* ziel = static_cast<char*>(GlobalLock(h));
        memcpy(ziel, daten, groesse);
        memset(ziel + groesse, 'X', reserve);
        GlobalUnlock(h);
    }
    return h;
}

// Stores a property as a stream whose name is made of prefix, tag and type: "__substg1.0_0E1D001F"
// holds tag 0E1D in UTF-16, the ending 001E the 8-bit form. If the stream cannot be created the
// property is simply missing, and the checks of the mail data notice it.
void eigenschaftSchreiben(IStorage* speicher, const std::wstring& tag, const std::wstring& wert, bool achtBit)
{
    IStream* s = nullptr;
    const std::wstring name = L"__substg1.0_" + tag + (achtBit ? L"001E" : L"001F");
    if (FAILED(speicher->CreateStream(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s)))
        return;
    if (achtBit) {
        // With length -1 the first call returns the size needed including the closing null, and
        // the second fills the buffer. CP_ACP is the system's code page, so the bytes of an umlaut
        // depend on the machine.
        std::string bytes(static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, wert.c_str(), -1, nullptr, 0, nullptr, nullptr)), '\0');
        WideCharToMultiByte(CP_ACP, 0, wert.c_str(), -1, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
        s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
    } else {
        // Counts bytes and includes the closing null.
        s->Write(wert.c_str(), static_cast<ULONG>((wert.size() + 1) * sizeof(wchar_t)), nullptr);
    }
    s->Release();
}

// Builds a message in memory and returns it with one reference that belongs to the caller, or null
// on failure. These texts are the ones datenobjektTesten() expects back.
IStorage* nachrichtSpeicher(const Nachricht& n)
{
    ILockBytes* bytes = nullptr;
    IStorage* speicher = nullptr;
    // TRUE ties the memory to the byte array: it is freed with the last reference.
    if (FAILED(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes)))
        return nullptr;
    if (SUCCEEDED(StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &speicher))) {
        eigenschaftSchreiben(speicher, L"001A", n.klasse, n.achtBit);
        // Prefix and subject are separate properties; the reader has to join them to "AW: Schaden
        // Müller".
        eigenschaftSchreiben(speicher, L"003D", L"AW: ", n.achtBit);
        eigenschaftSchreiben(speicher, L"0E1D", L"Schaden Müller", n.achtBit);
        eigenschaftSchreiben(speicher, L"0C1F", L"kunde@example.org", n.achtBit);
        eigenschaftSchreiben(speicher, L"0050", L"Büro Müller", n.achtBit);
        eigenschaftSchreiben(speicher, L"1000", L"Guten Tag,\r\nanbei die Unterlagen.", n.achtBit);
        speicher->Commit(STGC_DEFAULT);
    }
    // Gives up only this function's reference; the storage holds its own and keeps the memory
    // alive.
    bytes->Release();
    return speicher;
}

// Item 0: a stream of 3 MiB + 17 bytes whose position is at its end; item 1: global memory larger than the size the
// descriptor gives; items 2, 3: mail messages (UTF-16, 8-bit properties); item 4: a storage of another class;
// item 5: contents the source cannot deliver.
class TestDaten final : public IDataObject
{
public:
    // With an empty list GetData() refuses CF_HDROP, which gives the case of a source without
    // files.
    explicit TestDaten(std::vector<std::wstring> dateien) : m_dateien(std::move(dateien)) {}

    // The 17 bytes beyond full mebibytes leave a short last block when copying in blocks. Public,
    // like `speicher`, so the test can compare what was written with it.
    const std::string strom = muster(3 * 0x100000 + 17);
    const std::string speicher = muster(1000);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** p) override
    {
        if (iid == IID_IUnknown || iid == IID_IDataObject) {
            *p = this;
            AddRef();
            return S_OK;
        }
        *p = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_ref; }
    // Only counts and never deletes, since the object is not on the heap.
    ULONG STDMETHODCALLTYPE Release() override { return --m_ref; } // lives on the test's stack

    // The format is decided first, and lindex matters only for file contents. Each call builds a
    // new medium, which the caller has to release; the reset at the start leaves pUnkForRelease
    // null, so releasing frees the memory, stream or storage itself. The tymed the caller asks for
    // is not looked at.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* fmt, STGMEDIUM* m) override
    {
        *m = STGMEDIUM{};
        if (fmt->cfFormat == CF_HDROP && !m_dateien.empty())
            return hglobal(dateiliste(), m);
        // Registering a known name again returns the same number, so asking on each call is
        // enough.
        if (fmt->cfFormat == RegisterClipboardFormatW(CFSTR_FILEDESCRIPTORW))
            return hglobal(deskriptor(), m);
        if (fmt->cfFormat != RegisterClipboardFormatW(CFSTR_FILECONTENTS))
            return DV_E_FORMATETC;
        switch (fmt->lindex) {
        case 0: {
            IStream* s = nullptr;
            if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &s)))
                return E_OUTOFMEMORY;
            // There is no seek back afterwards: a reader that does not rewind gets 0 bytes.
            s->Write(strom.data(), static_cast<ULONG>(strom.size()), nullptr);
            m->tymed = TYMED_ISTREAM;
            m->pstm = s;
            return S_OK;
        }
        case 1:
            m->tymed = TYMED_HGLOBAL;
            // The block has at least 5096 bytes, of which the descriptor announces 1000.
            m->hGlobal = global(speicher.data(), speicher.size(), 4096);
            return S_OK;
        case 2:
        case 3:
        case 4:
            m->tymed = TYMED_ISTORAGE;
            // Index 2 leaves achtBit false, index 3 sets it; index 4 differs in its class, which
            // the reader must refuse.
            m->pstg = nachrichtSpeicher(fmt->lindex == 4 ? Nachricht{L"IPM.Appointment"}
                                                         : Nachricht{L"IPM.Note.SMIME", fmt->lindex == 3});
            return m->pstg ? S_OK : E_OUTOFMEMORY;
        // The descriptor lists item 5, but asking for its contents ends here.
        default:
            return DV_E_LINDEX;
        }
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* aus) override
    {
        // The interface wants this field null even when the call fails.
        aus->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    // Hands the block over to the medium; from then on whoever releases the medium frees it.
    static HRESULT hglobal(const std::string& bytes, STGMEDIUM* m)
    {
        m->tymed = TYMED_HGLOBAL;
        m->hGlobal = global(bytes.data(), bytes.size());
        return m->hGlobal ? S_OK : E_OUTOFMEMORY;
    }
    // Layout of CF_HDROP: the header, then the names each with a closing null, then one more null
    // that ends the list. pFiles is the distance from the start of the block to the first name,
    // here the size of the header, and fWide marks the names as UTF-16.
    std::string dateiliste() const
    {
        DROPFILES kopf{};
        kopf.pFiles = sizeof kopf;
        kopf.fWide = TRUE;
        std::string bytes(reinterpret_cast<const char*>(&kopf), sizeof kopf);
        for (const std::wstring& d : m_dateien)
            bytes.append(reinterpret_cast<const char*>(d.c_str()), (d.size() + 1) * sizeof(wchar_t));
        bytes.append(sizeof(wchar_t), '\0');
        return bytes;
    }
    std::string deskriptor() const
    {
        // The structure declares room for one entry only, so the buffer is sized by hand for the
        // count and six entries.
        std::string bytes(sizeof(UINT) + 6 * sizeof(FILEDESCRIPTORW), '\0');
        auto* gruppe = reinterpret_cast<FILEGROUPDESCRIPTORW*>(bytes.data());
        gruppe->cItems = 6;
        for (int i = 0; i < 6; ++i)
            wsprintfW(gruppe->fgd[i].cFileName, L"Anlage %d.bin", i);
        // Only this entry has a valid size; without the flag a reader may not rely on the size
        // fields.
        gruppe->fgd[1].dwFlags = FD_FILESIZE;
        gruppe->fgd[1].nFileSizeLow = static_cast<DWORD>(speicher.size());
        return bytes;
    }

    std::vector<std::wstring> m_dateien;
    // The first reference stands for the test that owns the object.
    ULONG m_ref = 1;
};

// Reads through Windows directly, not through the unit under test. It shares reading only, so a
// write handle left open by the unit makes the open fail and gives "<fehlt>".
std::string dateiInhalt(const std::wstring& pfad)
{
    HANDLE h = CreateFileW(pfad.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<fehlt>";
    std::string bytes(static_cast<size_t>(GetFileSize(h, nullptr)), '\0');
    DWORD gelesen = 0;
    ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &gelesen, nullptr);
    CloseHandle(h);
    // Cut to what was really read, so a short read cannot pass as zero bytes.
    bytes.resize(gelesen);
    return bytes;
}

bool vorhanden(const std::wstring& pfad) { return GetFileAttributesW(pfad.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The message class stream of a written compound file (UTF-16 form or 8-bit form), as raw bytes.
std::string klasseDerDatei(const std::wstring& pfad, bool achtBit)
{
    IStorage* s = nullptr;
    if (FAILED(StgOpenStorage(pfad.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &s)))
        return "<keine Verbunddatei>";
    IStream* strom = nullptr;
    // Room for more than the class needs; afterwards cut to the bytes read. A compound file
    // without this stream gives an empty text, distinct from the marker for a file that is no
    // compound file.
    std::string klasse(128, '\0');
    ULONG gelesen = 0;
    if (SUCCEEDED(s->OpenStream(achtBit ? L"__substg1.0_001A001E" : L"__substg1.0_001A001F", nullptr,
                                STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &strom))) {
        strom->Read(klasse.data(), static_cast<ULONG>(klasse.size()), &gelesen);
        strom->Release();
    }
    s->Release();
    klasse.resize(gelesen);
    return klasse;
}

// The expected counterpart to klasseDerDatei(), closing null included: "IPM.Note.SMIME" has 14
// characters, which makes 15 bytes in the 8-bit form and 30 in UTF-16. The 8-bit form is narrowed
// character by character and so meant for ASCII only.
std::string bytesVon(const std::wstring& text, bool achtBit)
{
    if (achtBit)
        return std::string(text.begin(), text.end()) + '\0';
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

} // namespace

// Writes into `ordner`, which must exist and not yet hold the names used, as existing files are
// never replaced. `mail` is passed from one call to the next, so the checks also show that an
// earlier message's data does not linger.
void datenobjektTesten(const std::wstring& ordner, Pruefe pruefe)
{
    const std::vector<std::wstring> dateien{L"C:\\Dokumente\\Rechnung März.pdf", L"\\\\server\\ablage\\a.eml"};
    TestDaten daten(dateien);
    std::vector<std::wstring> pfade;
    pruefe(win32::DateilisteLesen(&daten, pfade) && pfade == dateien, "Datenobjekt: Dateiliste in UTF-16");
    TestDaten ohneListe({});
    pruefe(!win32::DateilisteLesen(&ohneListe, pfade), "Datenobjekt: keine Dateiliste");

    std::string deskriptor;
    // At least 4 + 6 * 592 = 3556 bytes, since a global block may be larger than requested. The
    // first byte is the low byte of the count.
    pruefe(win32::FormatLesen(&daten, CFSTR_FILEDESCRIPTORW, deskriptor)
               && deskriptor.size() >= sizeof(UINT) + 6 * 592 && deskriptor[0] == 6,
           "Datenobjekt: Dateigruppe als Bytes");
    pruefe(!win32::FormatLesen(&daten, L"UniformResourceLocatorW", deskriptor), "Datenobjekt: fehlendes Format");

    win32::Mailangaben mail;
    unsigned long fehler = 0;
    const std::wstring strom = ordner + L"\\strom.bin";
    pruefe(win32::InhaltSchreiben(&daten, 0, strom, mail, fehler) == win32::Inhalt::Geschrieben
               && dateiInhalt(strom) == daten.strom && !mail.istMail,
           "Datenobjekt: Strom über mehrere Blöcke vom Anfang an");

    const std::wstring speicher = ordner + L"\\speicher.bin";
    // Exactly the 1000 bytes, without any of the 'X' filling.
    pruefe(win32::InhaltSchreiben(&daten, 1, speicher, mail, fehler) == win32::Inhalt::Geschrieben
               && dateiInhalt(speicher) == daten.speicher,
           "Datenobjekt: globaler Speicher in der beschriebenen Größe");

    // Both messages carry the same texts, so the mail data must come out equal whichever form they
    // were stored in.
    for (long index : {2L, 3L}) {
        const std::wstring msg = ordner + L"\\nachricht" + std::to_wstring(index) + L".msg";
        const bool geschrieben = win32::InhaltSchreiben(&daten, index, msg, mail, fehler) == win32::Inhalt::Geschrieben;
        pruefe(geschrieben && klasseDerDatei(msg, index == 3) == bytesVon(L"IPM.Note.SMIME", index == 3),
               "Datenobjekt: Nachricht als Verbunddatei");
        pruefe(mail.istMail && mail.betreff == L"AW: Schaden Müller" && mail.von == L"kunde@example.org"
                   && mail.antwortAn == L"Büro Müller" && mail.text == L"Guten Tag,\r\nanbei die Unterlagen.",
               index == 2 ? "Datenobjekt: Mailangaben in UTF-16" : "Datenobjekt: Mailangaben in der Codepage");
        DeleteFileW(msg.c_str());
    }

    const std::wstring termin = ordner + L"\\termin.msg";
    // mail.istMail was true after the loop above and has to be false again, and no file may be
    // left.
    pruefe(win32::InhaltSchreiben(&daten, 4, termin, mail, fehler) == win32::Inhalt::KeineNachricht
               && !vorhanden(termin) && !mail.istMail,
           "Datenobjekt: andere Nachrichtenklasse wird nicht geschrieben");

    const std::wstring fehlt = ordner + L"\\fehlt.bin";
    // The source's HRESULT comes through unchanged, while the file errors checked below are plain
    // Windows codes.
    pruefe(win32::InhaltSchreiben(&daten, 5, fehlt, mail, fehler) == win32::Inhalt::Fehler
               && fehler == static_cast<unsigned long>(DV_E_LINDEX) && !vorhanden(fehlt),
           "Datenobjekt: nicht lieferbarer Inhalt");

    // An existing file is never replaced, and what it held stays.
    pruefe(win32::InhaltSchreiben(&daten, 1, strom, mail, fehler) == win32::Inhalt::Fehler
               && fehler == ERROR_FILE_EXISTS && dateiInhalt(strom) == daten.strom,
           "Datenobjekt: vorhandene Datei bleibt");
    // The folder "fehlt" is never created, so the target cannot be opened although the contents
    // are available.
    const std::wstring ohneOrdner = ordner + L"\\fehlt\\x.bin";
    pruefe(win32::InhaltSchreiben(&daten, 0, ohneOrdner, mail, fehler) == win32::Inhalt::Fehler
               && fehler == ERROR_PATH_NOT_FOUND,
           "Datenobjekt: Fehlercode bei fehlendem Ordner");
    // strom.bin had to stay until here because the check for existing files needs it.
    DeleteFileW(strom.c_str());
    DeleteFileW(speicher.c_str());
}

/*
 * Takes content out of a COM data object: a list of paths, the raw bytes of a named format, or one
 * item written to a new file. For an item the medium decides the way: streams and global memory
 * are copied in blocks, while a storage is treated as a mail message, turned into a compound file
 * in memory and then written like other memory. Medium gives back what the source handed over, and
 * NeueDatei deletes whatever was not finished, so early returns need no cleanup of their own.
 */
#include "datenobjekt.h"

#include "comzeiger.h"

#include <windows.h>

#include <objidl.h>
#include <shellapi.h>
#include <shlobj.h>

namespace win32 {

namespace {

constexpr ULONG Block = 0x100000;

// Releases what GetData handed over, whatever happens on the way.
class Medium
{
public:
    Medium() = default;
    ~Medium() { ReleaseStgMedium(&m); }
    Medium(const Medium&) = delete;
    Medium& operator=(const Medium&) = delete;
    // Zeroed means TYMED_NULL, which makes the release harmless when GetData failed or was never
    // called.
    STGMEDIUM m{};
};

// Registering a name again returns the same number, so nothing has to be remembered between calls.
CLIPFORMAT format(const wchar_t* name) { return static_cast<CLIPFORMAT>(RegisterClipboardFormatW(name)); }

// An index of -1 asks for the content as a whole; file contents are asked for by item number. No
// data object counts as format not available.
bool holen(IDataObject* daten, CLIPFORMAT cf, LONG index, DWORD medien, Medium& medium)
{
    FORMATETC fmt{cf, nullptr, DVASPECT_CONTENT, index, medien};
    return daten && SUCCEEDED(daten->GetData(&fmt, &medium.m));
}

// A new file (never an existing one) that disappears again unless everything was written into it.
class NeueDatei
{
public:
    explicit NeueDatei(const std::wstring& pfad) : m_pfad(pfad)
    {
        m_h = CreateFileW(pfad.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_h == INVALID_HANDLE_VALUE)
            m_fehler = GetLastError();
    }
    ~NeueDatei()
    {
        // No handle means the file was never created or is already complete. An existing file that
        // made CREATE_NEW fail is therefore not deleted.
        if (m_h == INVALID_HANDLE_VALUE)
            return;
        // The handle shares nothing, so it must be closed before the name can be deleted.
        CloseHandle(m_h);
        DeleteFileW(m_pfad.c_str());
    }
    NeueDatei(const NeueDatei&) = delete;
    NeueDatei& operator=(const NeueDatei&) = delete;

    bool schreiben(const void* daten, DWORD laenge)
    {
        DWORD geschrieben = 0;
        // The first error sticks: later calls write nothing and return false, and abschliessen
        // then refuses to complete the file.
        if (m_fehler == 0 && (!WriteFile(m_h, daten, laenge, &geschrieben, nullptr) || geschrieben != laenge))
            m_fehler = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
        return m_fehler == 0;
    }
    // Closes the complete file; a file that cannot be closed cleanly is removed.
    bool abschliessen()
    {
        if (m_fehler != 0)
            return false;
        const HANDLE h = m_h;
        // Given up before closing, so the destructor neither closes the handle twice nor deletes
        // the finished file.
        m_h = INVALID_HANDLE_VALUE;
        if (CloseHandle(h))
            return true;
        m_fehler = GetLastError();
        DeleteFileW(m_pfad.c_str());
        return false;
    }
    DWORD fehler() const { return m_fehler; }

private:
    std::wstring m_pfad;
    HANDLE m_h = INVALID_HANDLE_VALUE;
    DWORD m_fehler = 0;
};

// The size the file group descriptor gives for item `index`, or -1 (global memory may be larger than its content).
long long beschriebeneGroesse(IDataObject* daten, LONG index)
{
    Medium m;
    if (!holen(daten, format(CFSTR_FILEDESCRIPTORW), -1, TYMED_HGLOBAL, m))
        return -1;
    long long groesse = -1;
    if (const auto* gruppe = static_cast<const FILEGROUPDESCRIPTORW*>(GlobalLock(m.m.hGlobal))) {
        const SIZE_T platz = GlobalSize(m.m.hGlobal);
        // The descriptors follow a UINT count. With 592 bytes each, index 2 needs 4 + 3 * 592 =
        // 1780 bytes; both the count and the real size of the memory must cover the item before it
        // is read.
        const SIZE_T ende = sizeof(UINT) + (static_cast<SIZE_T>(index) + 1) * sizeof(FILEDESCRIPTORW);
        if (index >= 0 && static_cast<UINT>(index) < gruppe->cItems && ende <= platz
            && (gruppe->fgd[index].dwFlags & FD_FILESIZE))
            groesse = (static_cast<long long>(gruppe->fgd[index].nFileSizeHigh) << 32) | gruppe->fgd[index].nFileSizeLow;
        GlobalUnlock(m.m.hGlobal);
    }
    return groesse;
}

Inhalt speicherSchreiben(HGLOBAL speicher, long long beschrieben, NeueDatei& datei)
{
    const auto* bytes = static_cast<const char*>(GlobalLock(speicher));
    if (!bytes)
        return Inhalt::Fehler;
    SIZE_T rest = GlobalSize(speicher);
    // The described size can only shorten the content: 1000 described bytes in a block of 1024
    // write 1000, while -1 or a larger figure writes the whole block.
    if (beschrieben >= 0 && static_cast<unsigned long long>(beschrieben) < rest)
        rest = static_cast<SIZE_T>(beschrieben);
    bool gut = true;
    for (SIZE_T stelle = 0; gut && rest > 0;) {
        // 2500000 bytes go out as 1048576, 1048576 and 402848. Empty content skips the loop and
        // still gives a complete, empty file.
        const DWORD n = rest < Block ? static_cast<DWORD>(rest) : Block;
        gut = datei.schreiben(bytes + stelle, n);
        stelle += n;
        rest -= n;
    }
    GlobalUnlock(speicher);
    return gut && datei.abschliessen() ? Inhalt::Geschrieben : Inhalt::Fehler;
}

Inhalt stromSchreiben(IStream* strom, NeueDatei& datei, DWORD& fehler)
{
    // Some sources hand over a stream whose position is not at its start.
    strom->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    std::string puffer(Block, '\0');
    for (;;) {
        ULONG gelesen = 0;
        const HRESULT hr = strom->Read(puffer.data(), Block, &gelesen);
        if (FAILED(hr)) {
            // Read errors are reported here, write errors stay in `datei`; InhaltSchreiben fetches
            // those when this code is still 0.
            fehler = static_cast<DWORD>(hr);
            return Inhalt::Fehler;
        }
        // Only a read of zero bytes ends the copy; a short read just goes round again.
        if (gelesen == 0)
            break;
        if (!datei.schreiben(puffer.data(), gelesen))
            return Inhalt::Fehler;
    }
    return datei.abschliessen() ? Inhalt::Geschrieben : Inhalt::Fehler;
}

// A property stream of a message storage: "__substg1.0_" + tag, first in its UTF-16 form ("001F"), else in its
// 8-bit form ("001E") in the system's code page.
bool eigenschaft(IStorage* speicher, const wchar_t* tag, std::wstring& wert)
{
    // Only a stream that cannot be opened leads on to the 8-bit form. One that opens but cannot be
    // read ends the search with false.
    for (const wchar_t* art : {L"001F", L"001E"}) {
        const std::wstring name = std::wstring(L"__substg1.0_") + tag + art;
        ComZeiger<IStream> strom;
        if (FAILED(speicher->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, strom.adresse())))
            continue;
        STATSTG st{};
        // MultiByteToWideChar takes its length as an int, so larger streams are refused.
        if (FAILED(strom->Stat(&st, STATFLAG_NONAME)) || st.cbSize.QuadPart > 0x7fffffff)
            return false;
        std::string bytes(static_cast<size_t>(st.cbSize.QuadPart), '\0');
        ULONG gelesen = 0;
        if (!bytes.empty() && FAILED(strom->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &gelesen)))
            return false;
        bytes.resize(gelesen);
        // The fourth character tells the two forms apart. In the UTF-16 form two bytes make one
        // unit, so 6 bytes give 3 characters.
        if (art[3] == L'F') {
            wert.assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        } else {
            const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
            wert.assign(static_cast<size_t>(n), L'\0');
            MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wert.data(), n);
        }
        while (!wert.empty() && wert.back() == L'\0')
            wert.pop_back();
        return true;
    }
    return false;
}

Inhalt nachrichtSchreiben(IStorage* speicher, const std::wstring& pfad, Mailangaben& mail, DWORD& fehler)
{
    std::wstring klasse;
    // A test for the beginning: "IPM.Note.SMIME" passes too, while "IPM.Appointment" is turned
    // away before a file is created.
    if (!eigenschaft(speicher, L"001A", klasse) || klasse.rfind(L"IPM.Note", 0) != 0)
        return Inhalt::KeineNachricht;

    // The storage becomes a compound file in memory, which is then written like any other content.
    ComZeiger<ILockBytes> bytes;
    ComZeiger<IStorage> kopie;
    // TRUE ties the memory to `bytes`: it is freed with the last reference, so `inhalt` is only
    // borrowed and must not be freed or used after `bytes`.
    HRESULT hr = CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.adresse());
    if (SUCCEEDED(hr))
        hr = StgCreateDocfileOnILockBytes(bytes.get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, kopie.adresse());
    if (SUCCEEDED(hr))
        hr = speicher->CopyTo(0, nullptr, nullptr, kopie.get());
    // Flushes the copy into the memory before its size and handle are asked for.
    if (SUCCEEDED(hr))
        hr = kopie->Commit(STGC_DEFAULT);
    STATSTG st{};
    if (SUCCEEDED(hr))
        hr = bytes->Stat(&st, STATFLAG_NONAME);
    HGLOBAL inhalt = nullptr;
    if (SUCCEEDED(hr))
        hr = GetHGlobalFromILockBytes(bytes.get(), &inhalt);
    if (FAILED(hr)) {
        fehler = static_cast<DWORD>(hr);
        return Inhalt::Fehler;
    }
    NeueDatei datei(pfad);
    if (speicherSchreiben(inhalt, static_cast<long long>(st.cbSize.QuadPart), datei) != Inhalt::Geschrieben) {
        fehler = datei.fehler();
        return Inhalt::Fehler;
    }

    // Filled only once the file is complete. Properties that are missing just stay empty and do
    // not make the call fail.
    mail = {};
    mail.istMail = true;
    std::wstring praefix, betreff;
    eigenschaft(speicher, L"003D", praefix);
    eigenschaft(speicher, L"0E1D", betreff);
    // "Re: " and "Offer" are stored apart and give "Re: Offer".
    mail.betreff = praefix + betreff;
    eigenschaft(speicher, L"0C1F", mail.von);
    eigenschaft(speicher, L"0050", mail.antwortAn);
    eigenschaft(speicher, L"1000", mail.text);
    return Inhalt::Geschrieben;
}

} // namespace

bool DateilisteLesen(IDataObject* daten, std::vector<std::wstring>& pfade)
{
    Medium m;
    if (!holen(daten, CF_HDROP, -1, TYMED_HGLOBAL, m))
        return false;
    const auto drop = static_cast<HDROP>(m.m.hGlobal);
    const UINT anzahl = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    // Cleared only after the format was found, so `pfade` keeps its old content when the call
    // returns false.
    pfade.clear();
    for (UINT i = 0; i < anzahl; ++i) {
        // The length query leaves out the closing null: for "C:\a.pdf" it says 8, the buffer gets
        // 9, and the second call cuts it back to 8.
        std::wstring pfad(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        pfad.resize(DragQueryFileW(drop, i, pfad.data(), static_cast<UINT>(pfad.size())));
        pfade.push_back(pfad);
    }
    return true;
}

bool FormatLesen(IDataObject* daten, const wchar_t* name, std::string& bytes)
{
    Medium m;
    if (!holen(daten, format(name), -1, TYMED_HGLOBAL, m))
        return false;
    const auto* inhalt = static_cast<const char*>(GlobalLock(m.m.hGlobal));
    if (!inhalt)
        return false;
    // GlobalSize may be rounded up, so bytes can follow the real content; the caller has to find
    // its end from the format itself.
    bytes.assign(inhalt, GlobalSize(m.m.hGlobal));
    GlobalUnlock(m.m.hGlobal);
    return true;
}

Inhalt InhaltSchreiben(IDataObject* daten, long index, const std::wstring& pfad, Mailangaben& mail,
                       unsigned long& fehler)
{
    fehler = 0;
    // Reset first, so nothing of an earlier message remains when this item is no mail or fails.
    mail = {};
    Medium m;
    FORMATETC fmt{format(CFSTR_FILECONTENTS), nullptr, DVASPECT_CONTENT, index,
                  TYMED_ISTREAM | TYMED_HGLOBAL | TYMED_ISTORAGE};
    if (const HRESULT hr = daten ? daten->GetData(&fmt, &m.m) : E_POINTER; FAILED(hr)) {
        fehler = static_cast<DWORD>(hr);
        return Inhalt::Fehler;
    }
    if (m.m.tymed == TYMED_ISTORAGE)
        return nachrichtSchreiben(m.m.pstg, pfad, mail, fehler);
    if (m.m.tymed != TYMED_ISTREAM && m.m.tymed != TYMED_HGLOBAL) {
        fehler = static_cast<DWORD>(DV_E_TYMED);
        return Inhalt::Fehler;
    }
    // Created only after the source has delivered, so a refused request leaves no file behind.
    NeueDatei datei(pfad);
    const Inhalt ergebnis = m.m.tymed == TYMED_ISTREAM ? stromSchreiben(m.m.pstm, datei, fehler)
                                                       : speicherSchreiben(m.m.hGlobal, beschriebeneGroesse(daten, index), datei);
    // A code from reading the stream is kept; otherwise the error that creating or writing the
    // file left behind is passed on.
    if (ergebnis == Inhalt::Fehler && fehler == 0)
        fehler = datei.fehler();
    return ergebnis;
}

} // namespace win32

/*
 * Thin layer over the Win32 file calls that turns failures into plain return values. Share modes
 * carry the protocol between processes: NeuAnlegen keeps a new file open in a way that conflicts
 * with VerwaistOeffnen, so a leftover can be opened only once its writer's handle is gone.
 * Schreiben and Sichern work on that same handle, and the file's details come from one helper that
 * asks the open handle. AlsErrno finally maps the Windows codes to errno values.
 */
#include "dateizugriff.h"

#include <windows.h>

#include <cerrno>

namespace win32 {

namespace {

#ifdef ABLAVO_TEST_HOOKS
unsigned long g_fehler = 0;
int g_nach = 0;

bool eingespeist(unsigned long& fehler)
{
    // The counter moves only while an error is armed. With g_nach at 2, two calls pass and the
    // third one fails.
    if (g_fehler == 0 || g_nach-- > 0)
        return false;
    fehler = g_fehler;
    // Disarmed after one hit, so the calls that follow run normally again.
    g_fehler = 0;
    return true;
}
#else
bool eingespeist(unsigned long&) { return false; }
#endif

// 100-ns ticks between 1601 and 1970.
constexpr std::int64_t Epochenabstand = 116444736000000000LL;

std::int64_t alsNs(const FILETIME& ft)
{
    // FILETIME counts 100-ns ticks from 1601. One second after the start of 1970 is
    // 116444736010000000 ticks, which leaves 10000000 after the subtraction and gives 1000000000
    // ns.
    const std::int64_t ticks = (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return (ticks - Epochenabstand) * 100;
}

unsigned long angabenVon(HANDLE h, Dateiangaben& angaben)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info))
        return GetLastError();
    angaben.geraet = info.dwVolumeSerialNumber;
    // The index is unique only within its volume, so a file is identified by geraet and knoten
    // together.
    angaben.knoten = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    angaben.groesse = (static_cast<std::int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    angaben.aenderungNs = alsNs(info.ftLastWriteTime);
    // Both tests are needed: the attributes rule out a folder, the handle type rules out pipes and
    // character devices.
    angaben.regulaer = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && GetFileType(h) == FILE_TYPE_DISK;
    return 0;
}

std::wstring ohneTrenner(std::wstring ordner)
{
    // NamenIn adds exactly one separator itself, so "C:\" is cut to "C:" here and becomes "C:\"
    // again in the pattern.
    while (!ordner.empty() && (ordner.back() == L'\\' || ordner.back() == L'/'))
        ordner.pop_back();
    return ordner;
}

} // namespace

#ifdef ABLAVO_TEST_HOOKS
void FehlerEinspeisen(unsigned long fehler, int nach)
{
    g_fehler = fehler;
    g_nach = nach;
}
#endif

unsigned long NeuAnlegen(const std::wstring& pfad, Datei& datei)
{
    datei = nullptr;
    unsigned long fehler = 0;
    if (eingespeist(fehler))
        return fehler;
    // Sharing read and delete only: a reader or the rename may come, another writer or someone clearing up may not.
    HANDLE h = CreateFileW(pfad.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    datei = h;
    return 0;
}

unsigned long QuelleOeffnen(const std::wstring& pfad, Datei& datei, Dateiangaben& angaben)
{
    datei = nullptr;
    // Without FILE_FLAG_BACKUP_SEMANTICS, opening a folder fails as access denied. Asking for the
    // attributes first lets the caller see the real cause.
    const DWORD attribute = GetFileAttributesW(pfad.c_str());
    if (attribute != INVALID_FILE_ATTRIBUTES && (attribute & FILE_ATTRIBUTE_DIRECTORY))
        return KeineGewoehnlicheDatei;
    HANDLE h = CreateFileW(pfad.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    // Taken from the handle and not from the path, so the details belong to the file that was
    // really opened, even if the name has been given to another one since.
    unsigned long fehler = angabenVon(h, angaben);
    if (fehler == 0 && !angaben.regulaer)
        fehler = KeineGewoehnlicheDatei;
    if (fehler != 0) {
        CloseHandle(h);
        return fehler;
    }
    datei = h;
    return 0;
}

unsigned long Schreiben(Datei datei, const void* daten, std::size_t laenge)
{
    unsigned long fehler = 0;
    if (eingespeist(fehler))
        return fehler;
    const char* stelle = static_cast<const char*>(daten);
    while (laenge > 0) {
        // WriteFile takes a 32-bit length, so larger data goes out in pieces of at most 1 GiB: 2.5
        // GiB is written as 1, 1 and 0.5.
        const DWORD stueck = laenge > 0x40000000 ? 0x40000000 : static_cast<DWORD>(laenge);
        DWORD geschrieben = 0;
        if (!WriteFile(static_cast<HANDLE>(datei), stelle, stueck, &geschrieben, nullptr))
            return GetLastError();
        // A successful call that wrote nothing would otherwise keep this loop running forever.
        if (geschrieben == 0)
            return ERROR_WRITE_FAULT;
        stelle += geschrieben;
        laenge -= geschrieben;
    }
    return 0;
}

unsigned long Lesen(Datei datei, void* daten, std::size_t laenge, std::size_t& gelesen)
{
    DWORD n = 0;
    // One call delivers at most 1 GiB and may deliver less than asked for, so a caller has to go
    // on until `gelesen` is 0.
    const DWORD stueck = laenge > 0x40000000 ? 0x40000000 : static_cast<DWORD>(laenge);
    gelesen = 0;
    if (!ReadFile(static_cast<HANDLE>(datei), daten, stueck, &n, nullptr))
        return GetLastError();
    gelesen = n;
    return 0;
}

unsigned long Sichern(Datei datei, std::int64_t aenderungMs)
{
    unsigned long fehler = 0;
    if (eingespeist(fehler))
        return fehler;
    const HANDLE h = static_cast<HANDLE>(datei);
    if (aenderungMs >= 0) {
        // A millisecond is 10000 ticks: 1000 ms become 10000000 ticks, to which the distance from
        // 1601 is added. The time is set before the flush so that the flush covers it too.
        const std::int64_t ticks = aenderungMs * 10000 + Epochenabstand;
        FILETIME ft{static_cast<DWORD>(ticks & 0xffffffff), static_cast<DWORD>(ticks >> 32)};
        SetFileTime(h, nullptr, nullptr, &ft);
    }
    return FlushFileBuffers(h) ? 0 : GetLastError();
}

unsigned long Schliessen(Datei datei)
{
    // No handle counts as closed, so this may be called for a file that was never opened.
    return !datei || CloseHandle(static_cast<HANDLE>(datei)) ? 0 : GetLastError();
}

unsigned long UmbenennenOhneErsetzen(const std::wstring& von, const std::wstring& nach)
{
    // Without MOVEFILE_REPLACE_EXISTING an existing target makes the call fail, and without
    // MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
    if (MoveFileExW(von.c_str(), nach.c_str(), MOVEFILE_WRITE_THROUGH))
        return 0;
    const DWORD fehler = GetLastError();
    // Windows has two codes for a name that is taken; callers need to test only for one.
    return fehler == ERROR_FILE_EXISTS ? ERROR_ALREADY_EXISTS : fehler;
}

unsigned long Loeschen(const std::wstring& pfad) { return DeleteFileW(pfad.c_str()) ? 0 : GetLastError(); }

// The handle comes back open and belongs to the caller. As long as it is open, nobody can open the
// file for reading or writing, so no new writer can step in before the removal.
Datei VerwaistOeffnen(const std::wstring& pfad)
{
    // Sharing nothing but delete: this fails while a writer holds its handle for writing.
    HANDLE h = CreateFileW(pfad.c_str(), GENERIC_READ | DELETE, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    Dateiangaben angaben;
    const DWORD attribute = GetFileAttributesW(pfad.c_str());
    // The open flag above opens a link itself and not its target, so links have to be refused here
    // along with folders and devices.
    if (angabenVon(h, angaben) != 0 || !angaben.regulaer
        || (attribute != INVALID_FILE_ATTRIBUTES && (attribute & FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(h);
        return nullptr;
    }
    return h;
}

// FILE_FLAG_BACKUP_SEMANTICS lets folders be opened as well; they succeed with `regulaer` false.
unsigned long AngabenLesen(const std::wstring& pfad, Dateiangaben& angaben)
{
    // No access asked for: the look works beside any writer and follows links.
    HANDLE h = CreateFileW(pfad.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    const unsigned long fehler = angabenVon(h, angaben);
    CloseHandle(h);
    return fehler;
}

bool Vorhanden(const std::wstring& pfad)
{
    // The attributes of a link are its own, so a link that points nowhere counts too.
    return GetFileAttributesW(pfad.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> NamenIn(const std::wstring& ordner, const std::wstring& praefix, const std::wstring& endung)
{
    std::vector<std::wstring> namen;
    const std::wstring muster = ohneTrenner(ordner) + L"\\" + praefix + L"*" + endung;
    WIN32_FIND_DATAW eintrag{};
    HANDLE suche = FindFirstFileExW(muster.c_str(), FindExInfoBasic, &eintrag, FindExSearchNameMatch, nullptr,
                                    FIND_FIRST_EX_LARGE_FETCH);
    if (suche == INVALID_HANDLE_VALUE)
        return namen;
    do {
        const std::wstring name = eintrag.cFileName;
        if (name == L"." || name == L"..")
            continue;
        // The pattern also matches short 8.3 names; only the long name counts.
        if (name.compare(0, praefix.size(), praefix) != 0 || name.size() < praefix.size() + endung.size()
            || name.compare(name.size() - endung.size(), endung.size(), endung) != 0)
            continue;
        // The comparison above respects letter case, unlike the search pattern. Its length test
        // keeps the two parts from overlapping: prefix "ab" and ending "bc" do not accept "abc".
        // Folders are not filtered out.
        namen.push_back(name);
    } while (FindNextFileW(suche, &eintrag));
    FindClose(suche);
    return namen;
}

std::size_t NameHoechstens(const std::wstring& ordner)
{
    // GetVolumeInformationW wants the root of the volume, so that is looked up first. The answer
    // can only lower the limit: 255 stands when a call fails or the volume reports more.
    std::wstring wurzel(MAX_PATH + 1, L'\0');
    DWORD hoechstens = 0;
    if (GetVolumePathNameW(ordner.c_str(), wurzel.data(), static_cast<DWORD>(wurzel.size()))
        && GetVolumeInformationW(wurzel.c_str(), nullptr, 0, nullptr, &hoechstens, nullptr, nullptr, 0)
        && hoechstens > 0 && hoechstens < 255)
        return hoechstens;
    return 255;
}

int AlsErrno(unsigned long fehler)
{
    switch (fehler) {
    case 0:
        return 0;
    case KeineGewoehnlicheDatei:
        return -1;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_ACCESS_DENIED:
    // A file held open by another program ends up as EACCES, like missing rights; after the
    // mapping the two cannot be told apart.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
        return EINVAL;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    default:
        return EIO;
    }
}

} // namespace win32

/*
 * Lists the running processes from a system snapshot and finds the program file behind a window.
 * Both ways end in the same lookup from process id to path, which gives an empty string when the
 * process cannot be opened or queried. The window search runs one enumeration per caption part,
 * with a small search record passed through the callback parameter.
 */
#include "prozesse.h"

#include <windows.h>

#include <tlhelp32.h>

namespace win32 {

namespace {

std::wstring programmDatei(unsigned long pid)
{
    HANDLE prozess = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!prozess)
        return {};
    std::wstring pfad(32768, L'\0');
    // On entry `laenge` is the buffer size, on return the number of characters without the
    // terminator; the resize below cuts the string to it.
    DWORD laenge = static_cast<DWORD>(pfad.size());
    const bool ok = QueryFullProcessImageNameW(prozess, 0, pfad.data(), &laenge) != 0;
    CloseHandle(prozess);
    pfad.resize(ok ? laenge : 0);
    return pfad;
}

struct FensterSuche
{
    std::wstring klasse;
    // Points into the caller's list, which must outlive the search.
    const std::wstring* titel = nullptr; // nullptr: any caption
    HWND gefunden = nullptr;
};

BOOL CALLBACK fensterPruefen(HWND fenster, LPARAM daten)
{
    auto* suche = reinterpret_cast<FensterSuche*>(daten);
    wchar_t klasse[256] = {};
    wchar_t titel[512] = {};
    GetClassNameW(fenster, klasse, 256);
    GetWindowTextW(fenster, titel, 512);
    // An empty `klasse` matches any class. TRUE moves on to the next window, FALSE further down
    // stops at the hit.
    if (std::wstring(klasse).find(suche->klasse) == std::wstring::npos)
        return TRUE;
    if (suche->titel && std::wstring(titel).find(*suche->titel) == std::wstring::npos)
        return TRUE;
    suche->gefunden = fenster;
    return FALSE;
}

} // namespace

std::vector<Prozess> LaufendeProzesse()
{
    std::vector<Prozess> liste;
    HANDLE schnappschuss = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (schnappschuss == INVALID_HANDLE_VALUE)
        return liste;
    PROCESSENTRY32W eintrag{};
    // Process32FirstW fails when the size is not set.
    eintrag.dwSize = sizeof eintrag;
    for (BOOL weiter = Process32FirstW(schnappschuss, &eintrag); weiter;
         weiter = Process32NextW(schnappschuss, &eintrag))
        liste.push_back(Prozess{eintrag.th32ProcessID, programmDatei(eintrag.th32ProcessID)});
    CloseHandle(schnappschuss);
    return liste;
}

std::wstring ProgrammDateiZuFenster(const std::wstring& klasse, const std::vector<std::wstring>& titelTeile)
{
    std::vector<FensterSuche> suchen;
    if (titelTeile.empty())
        suchen.push_back(FensterSuche{klasse, nullptr, nullptr});
    for (const std::wstring& t : titelTeile)
        suchen.push_back(FensterSuche{klasse, &t, nullptr});
    // The order of the caption parts outranks the window order: a match for the first part wins
    // even if a window matching the second lies above it.
    for (FensterSuche& s : suchen) {
        EnumWindows(fensterPruefen, reinterpret_cast<LPARAM>(&s));
        if (!s.gefunden)
            continue;
        DWORD pid = 0;
        GetWindowThreadProcessId(s.gefunden, &pid);
        return programmDatei(pid);
    }
    return {};
}

} // namespace win32

/*
 * Finds windows of other programs and passes them keys, text and clicks through the Windows API.
 * One enumeration callback fills the lists of top-level and descendant windows, and the title
 * search walks the first of these lists. Input takes one of two routes: synthetic events go
 * through SendInput to whatever has the focus, while posted or sent messages go to a given window
 * handle and need no foreground switch. Handles travel as plain integers, so most entry points
 * test them with IsWindow before use.
 */
#include "platform/win32/fernsteuerung.h"

#include <windows.h>

namespace win32 {

namespace {

HWND hwnd(Fenster f)
{
    return reinterpret_cast<HWND>(f);
}

Fensterangaben angaben(HWND h)
{
    Fensterangaben a;
    a.fenster = reinterpret_cast<Fenster>(h);
    wchar_t klasse[256] = {};
    // GetClassNameW returns the copied length, or 0 on failure, so a window that vanishes during
    // the enumeration yields an empty class rather than stale text.
    a.klasse.assign(klasse, static_cast<std::size_t>(GetClassNameW(h, klasse, 256)));
    wchar_t titel[255] = {};
    a.titel.assign(titel, static_cast<std::size_t>(GetWindowTextW(h, titel, 255)));
    RECT r{};
    if (GetWindowRect(h, &r))
        a.breite = r.right - r.left;
    return a;
}

// Returning TRUE keeps the enumeration going; FALSE would cut the list off after the first window.
BOOL CALLBACK sammeln(HWND h, LPARAM liste)
{
    reinterpret_cast<std::vector<Fensterangaben>*>(liste)->push_back(angaben(h));
    return TRUE;
}

INPUT tastenereignis(int taste, bool los, bool mitScancode, bool erweitert)
{
    INPUT e{};
    e.type = INPUT_KEYBOARD;
    e.ki.wVk = static_cast<WORD>(taste);
    e.ki.wScan = mitScancode ? static_cast<WORD>(MapVirtualKeyW(static_cast<UINT>(taste), MAPVK_VK_TO_VSC)) : 0;
    e.ki.dwFlags = (los ? KEYEVENTF_KEYUP : 0u) | (erweitert ? KEYEVENTF_EXTENDEDKEY : 0u);
    return e;
}

// One SendInput call puts the whole sequence into the input stream, so the user's own keystrokes
// cannot slip in between a modifier and its key.
void senden(std::vector<INPUT> ereignisse)
{
    SendInput(static_cast<UINT>(ereignisse.size()), ereignisse.data(), sizeof(INPUT));
}

} // namespace

std::vector<Fensterangaben> Hauptfenster()
{
    std::vector<Fensterangaben> liste;
    EnumWindows(sammeln, reinterpret_cast<LPARAM>(&liste));
    return liste;
}

std::vector<Fensterangaben> Nachfahren(Fenster fenster)
{
    std::vector<Fensterangaben> liste;
    // EnumChildWindows with a null parent lists the top-level windows instead, so without this
    // test a handle of 0 would return unrelated windows.
    if (IsWindow(hwnd(fenster)))
        EnumChildWindows(hwnd(fenster), sammeln, reinterpret_cast<LPARAM>(&liste));
    return liste;
}

Fenster FindAWindow(const std::wstring& klasse, const std::wstring& titel)
{
    // An empty `titel` is found in any string, so the search then depends on the class alone.
    for (const Fensterangaben& a : Hauptfenster())
        if (a.titel.find(titel) != std::wstring::npos &&
            (klasse.empty() || a.klasse.find(klasse) != std::wstring::npos))
            return a.fenster;
    return 0;
}

bool Existiert(Fenster fenster)
{
    return fenster != 0 && IsWindow(hwnd(fenster));
}

bool HatFokus(Fenster fenster)
{
    const HWND vorn = GetForegroundWindow();
    // GetAncestor climbs from the foreground window to its root, so a foreground window that lies
    // inside `fenster` counts as well.
    return Existiert(fenster) && vorn && (vorn == hwnd(fenster) || GetAncestor(vorn, GA_ROOT) == hwnd(fenster));
}

void NachVorn(Fenster fenster)
{
    if (!Existiert(fenster))
        return;
    // SW_SHOW leaves a minimized window minimized, hence the separate restore.
    if (IsIconic(hwnd(fenster)))
        ShowWindow(hwnd(fenster), SW_RESTORE);
    else
        ShowWindow(hwnd(fenster), SW_SHOW);
    SetForegroundWindow(hwnd(fenster));
    BringWindowToTop(hwnd(fenster));
}

bool SendKey(Fenster fenster, int taste, bool strg, bool alt, bool umschalt)
{
    NachVorn(fenster);
    // Windows may refuse SetForegroundWindow, so the result is checked here; otherwise the keys
    // would land in another program.
    if (!HatFokus(fenster))
        return false;
    std::vector<INPUT> hin, zurueck;
    // Only modifiers that differ from the wanted state get events. Wanting Ctrl while the user
    // holds Shift gives: Ctrl down, Shift up, key down, key up, Shift down, Ctrl up.
    for (const auto& [vk, gewollt] : {std::pair{VK_CONTROL, strg}, {VK_MENU, alt}, {VK_SHIFT, umschalt}}) {
        const bool unten = (GetAsyncKeyState(vk) & 0x8000) != 0;
        if (gewollt == unten)
            continue;
        hin.push_back(tastenereignis(vk, unten, false, false));
        // Inserting at the front makes the way back the mirror image of the way in.
        zurueck.insert(zurueck.begin(), tastenereignis(vk, !unten, false, false));
    }
    hin.push_back(tastenereignis(taste, false, false, false));
    hin.push_back(tastenereignis(taste, true, false, false));
    hin.insert(hin.end(), zurueck.begin(), zurueck.end());
    senden(hin);
    return true;
}

void PostKeyEx32(int taste, unsigned tasten, bool erweitert)
{
    // The mouse bits of `tasten` have no entry here and are therefore ignored.
    const std::pair<unsigned, int> reihe[] = {{TasteStrg, VK_CONTROL}, {TasteUmschalt, VK_SHIFT}, {TasteAlt, VK_MENU}};
    std::vector<INPUT> e;
    for (const auto& [t, vk] : reihe)
        if (tasten & t)
            e.push_back(tastenereignis(vk, false, true, false));
    e.push_back(tastenereignis(taste, false, true, erweitert));
    e.push_back(tastenereignis(taste, true, true, erweitert));
    for (auto t = std::rbegin(reihe); t != std::rend(reihe); ++t)
        if (tasten & t->first)
            e.push_back(tastenereignis(t->second, true, true, false));
    senden(e);
}

unsigned long PostKeyExHWND(Fenster fenster, int taste, unsigned tasten, bool erweitert)
{
    if (!Existiert(fenster))
        return 0;
    // The calling thread's key table is saved, replaced while the messages are posted and put back
    // at the end; 0x80 is the bit that marks a key as down.
    BYTE gesichert[256] = {};
    GetKeyboardState(gesichert);
    BYTE zustand[256] = {};
    const std::pair<unsigned, int> tastenbits[] = {{TasteUmschalt, VK_SHIFT},       {TasteAlt, VK_MENU},
                                                   {TasteStrg, VK_CONTROL},         {TasteMausLinks, VK_LBUTTON},
                                                   {TasteMausRechts, VK_RBUTTON},   {TasteMausMitte, VK_MBUTTON}};
    for (const auto& [t, vk] : tastenbits)
        if (tasten & t)
            zustand[vk] = 0x80;
    SetKeyboardState(zustand);
    const bool alt = (tasten & TasteAlt) != 0;
    const UINT scan = MapVirtualKeyW(static_cast<UINT>(taste), MAPVK_VK_TO_VSC);
    // Scan code in bits 16 to 23, extended flag in bit 24, Alt context in bit 29. Scan code 0x1E
    // gives 0x001E0000, with Alt 0x201E0000; the key-up value adds bits 30 and 31, giving
    // 0xC01E0000 without Alt.
    const LPARAM runter = static_cast<LPARAM>((scan & 0xFFu) << 16 | (erweitert ? 1u << 24 : 0u) |
                                              (alt ? 1u << 29 : 0u));
    const LPARAM hoch = static_cast<LPARAM>(static_cast<unsigned long>(runter) | 1ul << 30 | 1ul << 31);
    unsigned long fehler = 0;
    // When the key-down cannot be posted, the key-up is not tried. The error code is fetched
    // before SetKeyboardState, which could overwrite it.
    if (!PostMessageW(hwnd(fenster), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(taste), runter) ||
        !PostMessageW(hwnd(fenster), alt ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(taste), hoch))
        fehler = GetLastError();
    SetKeyboardState(gesichert);
    return fehler;
}

void SendText(const std::wstring& text)
{
    const HWND vorn = GetForegroundWindow();
    if (!vorn)
        return;
    // The focus belongs to the foreground window's thread; our input is attached to it for the query only.
    const DWORD faden = GetWindowThreadProcessId(vorn, nullptr);
    const DWORD eigener = GetCurrentThreadId();
    // A thread cannot be attached to itself, so the step is skipped when the foreground window is
    // our own.
    const bool verbunden = faden != eigener && AttachThreadInput(eigener, faden, TRUE);
    const HWND fokus = GetFocus();
    if (verbunden)
        AttachThreadInput(eigener, faden, FALSE);
    if (!fokus)
        return;
    // A character outside the basic plane is two UTF-16 units and so goes out as two messages.
    for (const wchar_t zeichen : text)
        PostMessageW(fokus, WM_CHAR, static_cast<WPARAM>(zeichen), 0);
}

void TextSetzen(Fenster fenster, const std::wstring& text)
{
    DWORD_PTR ergebnis = 0;
    // The timeout keeps a stuck target from blocking the caller: a hung window is given up at
    // once, a slow one after 5 seconds.
    if (Existiert(fenster))
        SendMessageTimeoutW(hwnd(fenster), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                            5000, &ergebnis);
}

void Klicken(Fenster fenster)
{
    DWORD_PTR ergebnis = 0;
    // A click that opens a modal dialog may not return until the dialog closes; the caller then
    // goes on after 5 seconds.
    if (Existiert(fenster))
        SendMessageTimeoutW(hwnd(fenster), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ergebnis);
}

std::wstring Fehlertext(unsigned long code)
{
    wchar_t* text = nullptr;
    const DWORD laenge =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // For a code without a system message `text` stays null and the result is, for example,
    // "Fehler 12345".
    std::wstring ergebnis = text ? std::wstring(text, laenge) : L"Fehler " + std::to_wstring(code);
    if (text)
        LocalFree(text);
    // System messages end in a line break, which would disturb text that embeds them.
    while (!ergebnis.empty() && (ergebnis.back() == L'\n' || ergebnis.back() == L'\r'))
        ergebnis.pop_back();
    return ergebnis;
}

} // namespace win32

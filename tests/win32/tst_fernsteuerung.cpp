// The Win32 remote-control unit against a stand-in for TIRVO's new-style window: a sequence the program's
// recording double gives for one operation is replayed through the unit, and the stand-in records what reaches it
// (posted keys, window texts, clicks) in the same notation.
#include "platform/win32/fernsteuerung.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using Pruefe = void (*)(bool, const char*);

namespace {

std::wstring ausUtf8(const std::string& text)
{
    std::wstring ergebnis(text.size(), L'\0');
    ergebnis.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                                 ergebnis.data(), static_cast<int>(ergebnis.size()))));
    return ergebnis;
}

std::string inUtf8(const std::wstring& text)
{
    std::string ergebnis(text.size() * 4, '\0');
    ergebnis.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                                 ergebnis.data(), static_cast<int>(ergebnis.size()),
                                                                 nullptr, nullptr)));
    return ergebnis;
}

std::vector<std::wstring> zeilenLesen(const std::wstring& datei)
{
    std::vector<std::wstring> zeilen;
    FILE* f = _wfopen(datei.c_str(), L"rb");
    if (!f)
        return zeilen;
    std::string zeile;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
        if (c == '\n') {
            zeilen.push_back(ausUtf8(zeile));
            zeile.clear();
        } else if (c != '\r') {
            zeile += static_cast<char>(c);
        }
    }
    std::fclose(f);
    return zeilen;
}

// --- the stand-in TIRVO window: what reaches it, in the notation of the remote control's recording ---

std::wstring g_protokoll;

void protokollieren(const std::wstring& zeile)
{
    if (FILE* f = _wfopen(g_protokoll.c_str(), L"ab")) {
        const std::string utf8 = inUtf8(zeile) + "\n";
        std::fwrite(utf8.data(), 1, utf8.size(), f);
        std::fclose(f);
    }
}

std::wstring hex2(WPARAM taste)
{
    wchar_t text[8] = {};
    std::swprintf(text, 8, L"%02X", static_cast<unsigned>(taste));
    return text;
}

LRESULT CALLBACK attrappeNachricht(HWND h, UINT nachricht, WPARAM w, LPARAM l)
{
    const auto* name = reinterpret_cast<const std::wstring*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (!name)
        return DefWindowProcW(h, nachricht, w, l);
    const auto bits = static_cast<unsigned long>(l);
    switch (nachricht) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Keys posted into the window carry no repeat count; the scan code is the key's own.
        if ((bits & 0xFFFF) == 0 && ((bits >> 16) & 0xFF) == MapVirtualKeyW(static_cast<UINT>(w), MAPVK_VK_TO_VSC) &&
            (nachricht == WM_SYSKEYDOWN) == ((bits >> 29 & 1) != 0))
            protokollieren(L"PostKeyExHWND [" + *name + L"] " + hex2(w) + (bits >> 29 & 1 ? L" Alt" : L""));
        else
            protokollieren(L"FEHLER Taste " + hex2(w));
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if ((bits >> 30) != 3)
            protokollieren(L"FEHLER Loslassen ohne Bits 30 und 31");
        return 0;
    case WM_SETTEXT:
        protokollieren(L"TextSetzen [" + *name + L"] \"" + reinterpret_cast<const wchar_t*>(l) + L"\"");
        break;
    case BM_CLICK:
        protokollieren(L"Klicken [" + *name + L"]");
        return 0;
    default:
        break;
    }
    return DefWindowProcW(h, nachricht, w, l);
}

HWND attrappenFenster(const wchar_t* klasse, const wchar_t* titel, HWND eltern, int breite)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = attrappeNachricht;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = klasse;
    RegisterClassW(&wc);
    const HWND h = CreateWindowExW(0, klasse, titel, eltern ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW, 0, 0,
                                   breite, 20, eltern, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new std::wstring(titel)));
    return h;
}

} // namespace

int attrappeLaufen(const std::wstring& protokoll)
{
    g_protokoll = protokoll;
    const HWND tirvo = attrappenFenster(L"TFormSessionMain", L"TIRVO", nullptr, 400);
    const HWND blatt = attrappenFenster(L"TAdvTabSheet", L"Kunden", tirvo, 380);
    attrappenFenster(L"TEdit", L"plz", blatt, 50);
    attrappenFenster(L"TLabeledEdit", L"name", blatt, 200);
    attrappenFenster(L"TButton", L"Selektion", blatt, 80);
    ShowWindow(tirvo, SW_SHOW);
    std::printf("bereit\n");
    std::fflush(stdout);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}

// Replays a recorded sequence of the remote control through the Win32 unit; the stand-in must record the same
// messages and keys.
void fernsteuerungTesten(const std::wstring& ablaufDatei, const std::wstring& protokoll,
                         const std::function<void()>& attrappeBeenden, Pruefe pruefe)
{
    win32::Fenster tirvo = 0;
    for (const win32::Fensterangaben& a : win32::Hauptfenster())
        if (!tirvo && a.klasse == L"TFormSessionMain")
            tirvo = a.fenster;
    pruefe(tirvo != 0, "Fernsteuerung: Fenster nach Klasse gefunden");
    pruefe(win32::FindAWindow(L"TFormSession", L"TIRVO") == tirvo, "Fernsteuerung: FindAWindow nach Klasse und Titel");
    pruefe(win32::FindAWindow(L"TMainForm", L"TIRVO") == 0, "Fernsteuerung: andere Klasse nicht");

    std::vector<std::pair<std::wstring, win32::Fenster>> namen{{L"TIRVO", tirvo}};
    for (const win32::Fensterangaben& a : win32::Nachfahren(tirvo))
        namen.emplace_back(a.titel, a.fenster);
    const auto fenster = [&](const std::wstring& zeile) -> win32::Fenster {
        const std::size_t auf = zeile.find(L'['), zu = zeile.find(L']');
        for (const auto& [name, f] : namen)
            if (auf != std::wstring::npos && zu != std::wstring::npos && zeile.substr(auf + 1, zu - auf - 1) == name)
                return f;
        return 0;
    };
    const std::vector<std::wstring> ablauf = zeilenLesen(ablaufDatei);
    pruefe(!ablauf.empty(), "Fernsteuerung: Ablauf gelesen");
    std::vector<std::wstring> erwartet;
    for (const std::wstring& zeile : ablauf) {
        const std::wstring schritt = zeile.substr(0, zeile.find(L' '));
        const std::wstring rest = zeile.substr(zeile.find(L']') + 1);
        if (schritt == L"NachVorn") {
            win32::NachVorn(fenster(zeile));
        } else if (schritt == L"PostKeyExHWND") {
            const unsigned taste = static_cast<unsigned>(std::wcstoul(rest.c_str(), nullptr, 16));
            const bool alt = rest.find(L" Alt") != std::wstring::npos;
            pruefe(win32::PostKeyExHWND(fenster(zeile), static_cast<int>(taste), alt ? win32::TasteAlt : 0u, false) == 0,
                   "Fernsteuerung: Taste gesendet");
            erwartet.push_back(zeile);
        } else if (schritt == L"TextSetzen") {
            win32::TextSetzen(fenster(zeile), rest.substr(2, rest.size() - 3));
            erwartet.push_back(zeile);
        } else if (schritt == L"Klicken") {
            win32::Klicken(fenster(zeile));
            erwartet.push_back(zeile);
        } else if (schritt == L"Warten" || schritt == L"Pause") {
            Sleep(50); // long enough for the stand-in to take what was posted before
        } else {
            pruefe(false, "Fernsteuerung: unbekannter Schritt");
        }
    }
    std::vector<std::wstring> angekommen;
    for (int i = 0; i < 200 && angekommen.size() < erwartet.size(); ++i, Sleep(25))
        angekommen = zeilenLesen(protokoll);
    pruefe(angekommen == erwartet, "Fernsteuerung: die Attrappe hat dieselbe Folge aufgezeichnet");
    for (const std::wstring& z : angekommen)
        std::printf("  Attrappe: %s\n", inUtf8(z).c_str());
    attrappeBeenden();
    pruefe(!win32::Existiert(tirvo) && win32::PostKeyExHWND(tirvo, 'K', 0, false) == 0,
           "Fernsteuerung: geschlossenes Fenster bekommt nichts");
}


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

// UTF-16 never needs more code units than UTF-8 has bytes, so a buffer of text.size() is enough;
// it is then cut to the count the call returns. "ü" takes two bytes and comes back as one unit.
// Empty input makes the call return 0 and gives an empty string.
std::wstring ausUtf8(const std::string& text)
{
    std::wstring ergebnis(text.size(), L'\0');
    ergebnis.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                                 ergebnis.data(), static_cast<int>(ergebnis.size()))));
    return ergebnis;
}

// Four bytes for each UTF-16 unit is more than any unit can need, so one call does without asking
// for the length first.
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

// The file is opened and closed for each line, so the testing process, which reads it meanwhile,
// sees every line as soon as it is written.
void protokollieren(const std::wstring& zeile)
{
    if (FILE* f = _wfopen(g_protokoll.c_str(), L"ab")) {
        const std::string utf8 = inUtf8(zeile) + "\n";
        std::fwrite(utf8.data(), 1, utf8.size(), f);
        std::fclose(f);
    }
}

// At least two upper-case hex digits, as in the recording: VK_RETURN (13) gives "0D", 'K' gives
// "4B".
std::wstring hex2(WPARAM taste)
{
    wchar_t text[8] = {};
    std::swprintf(text, 8, L"%02X", static_cast<unsigned>(taste));
    return text;
}

// Modifiers held by synthetic input, in the recording's order, and characters not yet written.
bool g_strg = false, g_alt = false, g_umschalt = false;
std::wstring g_zeichen;
// Set by WM_CHAR and cleared by zeichenSchreiben, so a timer tick with nothing waiting writes no
// empty SendText line.
bool g_zeichenOffen = false;

void zeichenSchreiben()
{
    if (g_zeichenOffen)
        protokollieren(L"SendText \"" + g_zeichen + L"\"");
    g_zeichen.clear();
    g_zeichenOffen = false;
}

// The logs are compared as text, so the order must stay as it is: Ctrl and Shift held together
// give " Strg Umschalt".
std::wstring modifikatoren()
{
    return std::wstring(g_strg ? L" Strg" : L"") + (g_alt ? L" Alt" : L"") + (g_umschalt ? L" Umschalt" : L"");
}

// Hands out the flag itself so that key down can set it and key up can clear it; nullptr means an
// ordinary key, which gets a line of its own.
bool* modifikator(WPARAM taste)
{
    switch (taste) {
    case VK_CONTROL: return &g_strg;
    case VK_MENU: return &g_alt;
    case VK_SHIFT: return &g_umschalt;
    default: return nullptr;
    }
}

// A key that arrived as input (repeat count 1): without a scan code it came from SendKey to this window, with one
// from PostKeyEx32 to the focus.
void eingabeProtokollieren(const std::wstring& fenster, WPARAM taste, unsigned long bits)
{
    // In a key message's lParam, bits 16 to 23 hold the scan code and bit 24 marks an extended
    // key.
    const unsigned scan = (bits >> 16) & 0xFF;
    if (scan == 0)
        protokollieren(L"SendKey [" + fenster + L"] " + hex2(taste) + modifikatoren());
    else if (scan == MapVirtualKeyW(static_cast<UINT>(taste), MAPVK_VK_TO_VSC))
        protokollieren(L"PostKeyEx32 " + hex2(taste) + modifikatoren() + (bits >> 24 & 1 ? L" erweitert" : L""));
    else
        protokollieren(L"FEHLER Scancode " + hex2(taste));
}

LRESULT CALLBACK attrappeNachricht(HWND h, UINT nachricht, WPARAM w, LPARAM l)
{
    // The name is attached only after CreateWindowExW has returned, so the messages sent during
    // creation pass through here unrecorded.
    const auto* name = reinterpret_cast<const std::wstring*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (!name)
        return DefWindowProcW(h, nachricht, w, l);
    const auto bits = static_cast<unsigned long>(l);
    // Any other message ends the text, so its SendText line comes before the line of the key or
    // click that followed it.
    if (nachricht != WM_CHAR)
        zeichenSchreiben();
    // The sending function is told from lParam: repeat count 1 means input, 0 a posted key. A
    // posted key must also agree with its message: WM_SYSKEYDOWN needs bit 29 (Alt), WM_KEYDOWN
    // needs it clear.
    switch (nachricht) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Modifiers get no line; they only show as a suffix of the next input key. Ctrl down, then
        // 'K' with repeat count 1 and no scan code, in the window TIRVO gives "SendKey [TIRVO] 4B
        // Strg".
        if (bool* m = modifikator(w))
            *m = true;
        // Keys posted into the window carry no repeat count; the scan code is the key's own.
        else if ((bits & 0xFFFF) == 1)
            eingabeProtokollieren(*name, w, bits);
        else if ((bits & 0xFFFF) == 0 && ((bits >> 16) & 0xFF) == MapVirtualKeyW(static_cast<UINT>(w), MAPVK_VK_TO_VSC) &&
                 (nachricht == WM_SYSKEYDOWN) == ((bits >> 29 & 1) != 0))
            protokollieren(L"PostKeyExHWND [" + *name + L"] " + hex2(w) + (bits >> 29 & 1 ? L" Alt" : L""));
        else
            protokollieren(L"FEHLER Taste " + hex2(w));
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // A proper release has bit 30 (key was down) and bit 31 (key goes up) both set, so the
        // shifted value must be 3.
        if (bool* m = modifikator(w))
            *m = false;
        else if ((bits >> 30) != 3)
            protokollieren(L"FEHLER Loslassen ohne Bits 30 und 31");
        return 0;
    case WM_CHAR:
        g_zeichen += static_cast<wchar_t>(w);
        g_zeichenOffen = true;
        return 0;
    case WM_SETTEXT:
        // The pointer can be read although another process sent it, because Windows copies the
        // text of WM_SETTEXT across. The break lets DefWindowProcW store the text as well.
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

// Without a parent this makes a top-level window, with one a visible child. The caption doubles as
// the name shown in brackets in the log, and that copy stays alive as long as the process, since
// the window procedure reads it on each message.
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

// Runs in the helper process until it is killed. The protocol path must be set before the first
// window exists, because messages are logged from then on.
int attrappeLaufen(const std::wstring& klasse, const std::wstring& titel, const std::wstring& protokoll)
{
    g_protokoll = protokoll;
    const HWND tirvo = attrappenFenster(klasse.c_str(), titel.c_str(), nullptr, 400);
    // The new-style window is reached through its child controls.
    if (klasse == L"TFormSessionMain") {
        // The fields sit below the sheet, not directly below the main window, so a step naming
        // them works only if Nachfahren also returns deeper levels.
        const HWND blatt = attrappenFenster(L"TAdvTabSheet", L"Kunden", tirvo, 380);
        attrappenFenster(L"TEdit", L"plz", blatt, 50);
        attrappenFenster(L"TLabeledEdit", L"name", blatt, 200);
        attrappenFenster(L"TButton", L"Selektion", blatt, 80);
    }
    ShowWindow(tirvo, SW_SHOW);
    // Helfer waits for this line, so it may come only after all windows exist. Output to a pipe is
    // buffered, hence the flush.
    std::printf("bereit\n");
    std::fflush(stdout);
    // The characters of a text are written when they stop coming.
    SetTimer(nullptr, 0, 20, nullptr);
    MSG msg;
    // TranslateMessage is left out on purpose: it would turn key presses into WM_CHAR and mix them
    // into the SendText lines. The timer belongs to no window, so its tick is caught here; Windows
    // delivers it only when no other posted message is waiting.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && !msg.hwnd)
            zeichenSchreiben();
        DispatchMessageW(&msg);
    }
    return 0;
}

// Replays a recorded sequence of the remote control through the Win32 unit; the stand-in must record the same
// messages and keys.
void fernsteuerungTesten(const std::wstring& ablaufDatei, const std::wstring& klasse, const std::wstring& titel,
                         const std::wstring& protokoll, const std::function<void()>& attrappeBeenden, Pruefe pruefe)
{
    win32::Fenster tirvo = 0;
    for (const win32::Fensterangaben& a : win32::Hauptfenster())
        if (!tirvo && a.klasse == klasse)
            tirvo = a.fenster;
    pruefe(tirvo != 0, "Fernsteuerung: Fenster nach Klasse gefunden");
    // Only the first five characters of the class are passed, "TForm" or "TMain", so a part of the
    // class name has to be enough.
    pruefe(win32::FindAWindow(klasse.substr(0, 5), titel) == tirvo, "Fernsteuerung: FindAWindow nach Klasse und Titel");
    pruefe(win32::FindAWindow(L"TFremd", titel) == 0, "Fernsteuerung: andere Klasse nicht");

    // Maps the names in brackets to windows. The main window comes first, and for equal captions
    // the first entry wins.
    std::vector<std::pair<std::wstring, win32::Fenster>> namen{{titel, tirvo}};
    for (const win32::Fensterangaben& a : win32::Nachfahren(tirvo))
        namen.emplace_back(a.titel, a.fenster);
    // Takes the text between the first '[' and the first ']': "SendKey [plz] 0D" looks up "plz".
    // Without brackets or with an unknown name the result is 0.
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
        // "SendKey [plz] 0D Strg" splits into "SendKey" and " 0D Strg". In a line without ']' npos
        // + 1 wraps to 0, so rest is the whole line.
        const std::wstring schritt = zeile.substr(0, zeile.find(L' '));
        const std::wstring rest = zeile.substr(zeile.find(L']') + 1);
        const auto tasten = [&rest] {
            return (rest.find(L" Strg") != std::wstring::npos ? win32::TasteStrg : 0u) |
                   (rest.find(L" Alt") != std::wstring::npos ? win32::TasteAlt : 0u) |
                   (rest.find(L" Umschalt") != std::wstring::npos ? win32::TasteUmschalt : 0u);
        };
        if (schritt == L"NachVorn") {
            win32::NachVorn(fenster(zeile));
        } else if (schritt == L"PostKeyExHWND") {
            // wcstoul skips the leading blank and stops at the next one: " 4B Alt" gives 0x4B.
            const int taste = static_cast<int>(std::wcstoul(rest.c_str(), nullptr, 16));
            pruefe(win32::PostKeyExHWND(fenster(zeile), taste, tasten(), false) == 0, "Fernsteuerung: Taste gesendet");
            erwartet.push_back(zeile);
        } else if (schritt == L"SendKey") {
            const unsigned t = tasten();
            pruefe(win32::SendKey(fenster(zeile), static_cast<int>(std::wcstoul(rest.c_str(), nullptr, 16)),
                                  t & win32::TasteStrg, t & win32::TasteAlt, t & win32::TasteUmschalt),
                   "Fernsteuerung: Fenster nach vorn gebracht");
            erwartet.push_back(zeile);
        } else if (schritt == L"PostKeyEx32") {
            // This step names no window, so the key code follows the step name directly. tasten()
            // still works, as rest holds the whole line here.
            const std::wstring argumente = zeile.substr(zeile.find(L' '));
            win32::PostKeyEx32(static_cast<int>(std::wcstoul(argumente.c_str(), nullptr, 16)), tasten(),
                               argumente.find(L"erweitert") != std::wstring::npos);
            erwartet.push_back(zeile);
        } else if (schritt == L"SendText") {
            // Cuts off the ten characters of SendText, blank and opening quote, and the closing
            // quote: a 14-character line with "Abc" leaves 14 - 11 = 3 characters.
            win32::SendText(zeile.substr(10, zeile.size() - 11));
            erwartet.push_back(zeile);
        } else if (schritt == L"TextSetzen") {
            // rest starts with a blank and a quote and ends with a quote: for "12345" it has 8
            // characters, of which 5 remain.
            win32::TextSetzen(fenster(zeile), rest.substr(2, rest.size() - 3));
            erwartet.push_back(zeile);
        } else if (schritt == L"Klicken") {
            win32::Klicken(fenster(zeile));
            erwartet.push_back(zeile);
        } else if (schritt == L"Warten" || schritt == L"Pause") {
            // Until the stand-in has taken what was posted before (a loaded machine may take longer than a pause).
            for (int i = 0; i < 200 && zeilenLesen(protokoll).size() < erwartet.size(); ++i)
                Sleep(25);
        } else {
            pruefe(false, "Fernsteuerung: unbekannter Schritt");
        }
    }
    // Waits up to 200 times 25 ms, five seconds in all, for the last lines; surplus lines that
    // have arrived fail the comparison just as missing ones do.
    std::vector<std::wstring> angekommen;
    for (int i = 0; i < 200 && angekommen.size() < erwartet.size(); ++i, Sleep(25))
        angekommen = zeilenLesen(protokoll);
    pruefe(angekommen == erwartet, "Fernsteuerung: die Attrappe hat dieselbe Folge aufgezeichnet");
    for (const std::wstring& z : angekommen)
        std::printf("  Attrappe: %s\n", inUtf8(z).c_str());
    // The callback must return only when the process is gone, since the next check uses the old
    // window handle.
    attrappeBeenden();
    pruefe(!win32::Existiert(tirvo) && win32::PostKeyExHWND(tirvo, 'K', 0, false) == 0,
           "Fernsteuerung: geschlossenes Fenster bekommt nichts");
}


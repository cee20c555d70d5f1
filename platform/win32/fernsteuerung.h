#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Driving another program's windows with the Windows API: window search, synthetic keyboard input, posted key
// messages, window texts and button clicks.
namespace win32 {

using Fenster = std::uintptr_t;

// Keys held with a key (the bits of the program's remote-control layer).
enum : unsigned {
    TasteStrg = 1u << 0,
    TasteUmschalt = 1u << 1,
    TasteAlt = 1u << 2,
    TasteMausLinks = 1u << 3,
    TasteMausRechts = 1u << 4,
    TasteMausMitte = 1u << 5,
};

struct Fensterangaben
{
    Fenster fenster = 0;
    std::wstring klasse;
    std::wstring titel; // up to 254 characters
    int breite = 0;
};

// Top-level windows in the system's order (top-most first), and every descendant of a window.
std::vector<Fensterangaben> Hauptfenster();
std::vector<Fensterangaben> Nachfahren(Fenster fenster);
// The first top-level window whose title contains `titel` and, when `klasse` is given, whose class name contains
// `klasse` (case-sensitive); 0 when none.
Fenster FindAWindow(const std::wstring& klasse, const std::wstring& titel);

bool Existiert(Fenster fenster);
// The window is the foreground window (or the root of it).
bool HatFokus(Fenster fenster);
void NachVorn(Fenster fenster);

// Makes the window the foreground window, sets Ctrl, Alt and Shift as wanted against their physical state,
// presses and releases the key (no scan codes) and sets the modifiers back. False, with nothing sent, when the
// window did not become the foreground window.
bool SendKey(Fenster fenster, int taste, bool strg, bool alt, bool umschalt);
// Input to whatever has the focus: modifiers down (Ctrl, Shift, Alt), the key, modifiers up (Alt, Shift, Ctrl),
// every event with its scan code.
void PostKeyEx32(int taste, unsigned tasten, bool erweitert);
// The key pair posted into the window's queue under a keyboard state in which only `tasten` are down. Returns the
// system's error code (0: posted, or the window is gone).
unsigned long PostKeyExHWND(Fenster fenster, int taste, unsigned tasten, bool erweitert);
// One character message per character to the control that has the focus in the foreground window.
void SendText(const std::wstring& text);
void TextSetzen(Fenster fenster, const std::wstring& text);
void Klicken(Fenster fenster);

std::wstring Fehlertext(unsigned long code);

} // namespace win32

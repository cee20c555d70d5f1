#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// Driving another program's windows as a user would: window search, synthetic keys, window texts and clicks.
// One implementation per window system (Win32; X11 with XTest) and a recording one for tests. Keys are Windows
// virtual-key codes throughout (letters and digits by their upper-case character code).
namespace fernsteuerung {

// A window of the window system; 0 is none.
using Fenster = quint64;

// Keys held down with a key; the mouse buttons only count where a keyboard state is set for a posted key.
enum Taste : unsigned {
    Strg = 1u << 0,
    Umschalt = 1u << 1,
    Alt = 1u << 2,
    MausLinks = 1u << 3,
    MausRechts = 1u << 4,
    MausMitte = 1u << 5,
};
using Tasten = unsigned;

namespace vk {
constexpr int Tab = 0x09, Enter = 0x0D, Umschalt = 0x10, Strg = 0x11, Alt = 0x12;
constexpr int NumMinus = 0x6D, NumPlus = 0x6B, NumGeteilt = 0x6F, NumMal = 0x6A;
} // namespace vk

struct Fensterangaben
{
    Fenster fenster = 0;
    QString klasse;
    QString titel;
    int breite = 0;
};

class Fernsteuerung
{
public:
    virtual ~Fernsteuerung() = default;

    // Top-level windows, top-most first.
    virtual QList<Fensterangaben> Hauptfenster() = 0;
    // Every descendant of a window, in the system's order.
    virtual QList<Fensterangaben> Nachfahren(Fenster fenster) = 0;
    virtual bool Existiert(Fenster fenster) = 0;
    // The window (or one of its descendants) takes the keyboard input now.
    virtual bool HatFokus(Fenster fenster) = 0;

    // Shows the window, makes it the foreground window, then the key with the wanted modifier states. False,
    // with nothing sent, when the window did not become the foreground window.
    virtual bool SendKey(Fenster fenster, int taste, bool strg, bool alt, bool umschalt) = 0;
    // The key with its modifiers to whatever has the keyboard focus, provided `fokus` has it at that moment (the
    // check and the input go together, so no key reaches another program); false, with nothing sent, otherwise.
    virtual bool PostKeyEx32(Fenster fokus, int taste, Tasten tasten, bool erweitert) = 0;
    // The key posted into the window itself; does nothing when the window is gone. Returns the system's error
    // text when the posting failed, else an empty text.
    virtual QString PostKeyExHWND(Fenster fenster, int taste, Tasten tasten, bool erweitert) = 0;
    // The text, character by character, to the control that has the keyboard focus, under the same condition.
    virtual bool SendText(Fenster fokus, const QString& text) = 0;
    virtual void TextSetzen(Fenster fenster, const QString& text) = 0;
    virtual void Klicken(Fenster fenster) = 0;
    virtual void NachVorn(Fenster fenster) = 0;

    // A pause blocks; a wait keeps the program's windows running.
    virtual void Pause(int ms) = 0;
    virtual void Warten(int ms) = 0;
    virtual void EreignisseVerarbeiten() = 0;
};

// The first top-level window whose title (up to 254 characters) contains `titel` and, when `klasse` is given,
// whose class contains `klasse`; both case-sensitive.
Fenster FindAWindow(Fernsteuerung& f, const QString& klasse, const QString& titel);
// The first top-level window whose class is exactly `klasse`.
Fenster FensterDerKlasse(Fernsteuerung& f, const QString& klasse);
// Searches among a window's descendants; class names compared upper-cased and trimmed.
Fenster FindTabSheet(Fernsteuerung& f, Fenster fenster);
Fenster FindEditPLZ(Fernsteuerung& f, Fenster fenster);
Fenster FindEdit(Fernsteuerung& f, Fenster fenster);
Fenster FindButton(Fernsteuerung& f, Fenster fenster);
Fenster FindInputStrDialog(Fernsteuerung& f);

// How the system implementations pause and wait (the program's own routines).
struct Zeitgeber
{
    std::function<void(int)> pause;
    std::function<void(int)> warten;
};

// The implementation that serves on this system, or null (no window system that takes synthetic input).
std::unique_ptr<Fernsteuerung> SystemFernsteuerung(const Zeitgeber& zeit);

// The one the program uses: made from the system on first use unless one was installed.
Fernsteuerung* Dienst(const Zeitgeber& zeit);
void DienstEinsetzen(std::unique_ptr<Fernsteuerung> dienst);

} // namespace fernsteuerung

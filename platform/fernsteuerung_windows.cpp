// The Windows implementation of the remote control: the Win32 unit with the program's texts and waits.
#include "platform/fernsteuerung.h"
#include "platform/win32/fernsteuerung.h"

#include <QCoreApplication>

namespace fernsteuerung {

namespace {

// The flag sets are handed to the win32 functions as plain numbers without translation, so both
// enums must give each key the same bit; a change on one side stops the build here.
static_assert(Strg == win32::TasteStrg && Umschalt == win32::TasteUmschalt && Alt == win32::TasteAlt &&
              MausLinks == win32::TasteMausLinks && MausRechts == win32::TasteMausRechts &&
              MausMitte == win32::TasteMausMitte);

// Keeps the order of the list, which the searches rely on when they take the first match.
QList<Fensterangaben> umwandeln(const std::vector<win32::Fensterangaben>& liste)
{
    QList<Fensterangaben> ergebnis;
    for (const win32::Fensterangaben& a : liste)
        ergebnis.append({a.fenster, QString::fromStdWString(a.klasse), QString::fromStdWString(a.titel), a.breite});
    return ergebnis;
}

// Passes each call on to the win32 functions and converts between QString and std::wstring on the
// way. It holds no window state, just the two timing routines.
class Win32Fernsteuerung final : public Fernsteuerung
{
public:
    explicit Win32Fernsteuerung(const Zeitgeber& zeit) : m_zeit(zeit) {}

    QList<Fensterangaben> Hauptfenster() override { return umwandeln(win32::Hauptfenster()); }
    QList<Fensterangaben> Nachfahren(Fenster fenster) override { return umwandeln(win32::Nachfahren(fenster)); }
    bool Existiert(Fenster fenster) override { return win32::Existiert(fenster); }
    bool HatFokus(Fenster fenster) override { return win32::HatFokus(fenster); }
    bool SendKey(Fenster fenster, int taste, bool strg, bool alt, bool umschalt) override
    {
        return win32::SendKey(fenster, taste, strg, alt, umschalt);
    }
    // Windows cannot hold the focus still; the check comes right before the input.
    bool PostKeyEx32(Fenster fokus, int taste, Tasten tasten, bool erweitert) override
    {
        if (!win32::HatFokus(fokus))
            return false;
        // The result tells that the focus check passed; the call itself reports nothing back here.
        win32::PostKeyEx32(taste, tasten, erweitert);
        return true;
    }
    QString PostKeyExHWND(Fenster fenster, int taste, Tasten tasten, bool erweitert) override
    {
        // An error code of 0 stands for success and becomes the empty text that the interface
        // promises.
        const unsigned long fehler = win32::PostKeyExHWND(fenster, taste, tasten, erweitert);
        return fehler == 0 ? QString() : QString::fromStdWString(win32::Fehlertext(fehler));
    }
    bool SendText(Fenster fokus, const QString& text) override
    {
        if (!win32::HatFokus(fokus))
            return false;
        // As in PostKeyEx32, the input follows the check directly; code put between them would
        // give the focus more time to move.
        win32::SendText(text.toStdWString());
        return true;
    }
    void TextSetzen(Fenster fenster, const QString& text) override { win32::TextSetzen(fenster, text.toStdWString()); }
    void Klicken(Fenster fenster) override { win32::Klicken(fenster); }
    void NachVorn(Fenster fenster) override { win32::NachVorn(fenster); }
    // Both routines come from the caller of SystemFernsteuerung and have to be set, since calling
    // an empty std::function throws.
    void Pause(int ms) override { m_zeit.pause(ms); }
    void Warten(int ms) override { m_zeit.warten(ms); }
    void EreignisseVerarbeiten() override { QCoreApplication::processEvents(); }

private:
    // A copy, so the caller's Zeitgeber may go out of scope.
    Zeitgeber m_zeit;
};

} // namespace

// Does not return null on Windows, unlike the X11 version.
std::unique_ptr<Fernsteuerung> SystemFernsteuerung(const Zeitgeber& zeit)
{
    return std::make_unique<Win32Fernsteuerung>(zeit);
}

} // namespace fernsteuerung

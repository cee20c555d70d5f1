#pragma once

#include "platform/fernsteuerung.h"

#include <QString>

// Brings the running TIRVO program to a customer, contract or process by typing into its main window as a user
// would. Before every step it checks that TIRVO's window is still there and, for input that goes wherever the
// focus is, that it has the focus (checked by the remote control together with the input); otherwise it stops
// with a message, so no key reaches another program.
class TirvoFernsteuerung final
{
public:
    explicit TirvoFernsteuerung(fernsteuerung::Fernsteuerung& steuerung) : m_f(steuerung) {}

    // The program's remote control (Win32, X11), null where none serves.
    static fernsteuerung::Fernsteuerung* Dienst();

    // Each returns the TIRVO window that was found (0: TIRVO is not running).
    fernsteuerung::Fenster KundeAufrufen(const QString& name, const QString& plz);
    fernsteuerung::Fenster VertragAufrufen(const QString& vertragsnummer);
    fernsteuerung::Fenster VorgangAufrufen(const QString& nummer);

private:
    enum class Art { Klassisch, NeuerStil };
    struct Tirvo
    {
        fernsteuerung::Fenster fenster = 0;
        Art art = Art::Klassisch;
    };
    Tirvo finden();
    void anfangen(const Tirvo& t) { m_tirvo = t.fenster, m_weiter = true; }
    // TIRVO's window is still there and nothing has stopped the operation.
    bool bereit();
    void abbrechen();

    void sendKey(int taste, bool alt = false);
    void postKeyEx32(int taste, fernsteuerung::Tasten tasten = 0, bool erweitert = false);
    void postKeyExHWND(int taste, fernsteuerung::Tasten tasten = 0);
    void sendText(const QString& text);
    void pause(int ms);
    void warten(int ms);
    void textSetzen(fernsteuerung::Fenster feld, const QString& text);
    // Alt+Y, 1, the key of the search, as the classic window's menu expects.
    void klassischesMenue(int suche);
    // Keys of letters and digits without modifiers, one after the other.
    void tastenfolge(const char* tasten);
    void nummerTippen(const QString& nummer);

    fernsteuerung::Fernsteuerung& m_f;
    fernsteuerung::Fenster m_tirvo = 0;
    bool m_weiter = true;
};

/*
 * Drives TIRVO's windows through the remote control `m_f`. A public call finds the main window,
 * starts a run with `anfangen` and sends the steps that suit the window's style. The steps share
 * `m_weiter`: the first detected failure shows a message and clears it, and the input steps and
 * pauses after that do nothing, so the sequences need no check after each key. The returned handle
 * therefore says that TIRVO was found, not that the input arrived.
 */
#include "assignment/tirvofernsteuerung.h"

#include "common/warten.h"
#include "platform/meldungen.h"

using namespace fernsteuerung;

namespace {

const QString nichtGesendet = QStringLiteral(
    "Die Daten konnten nicht an TIRVO gesendet werden.\nBitte setzen Sie sich mit dem Service in Verbindung.");

} // namespace

Fernsteuerung* TirvoFernsteuerung::Dienst()
{
    return fernsteuerung::Dienst({&::Pause, &::Wait});
}

TirvoFernsteuerung::Tirvo TirvoFernsteuerung::finden()
{
    // The classic window is looked for first, by class and title, so it wins if both styles are
    // open.
    for (const char* titel : {"tirvo.5", "TIRVO.5", "ia.2", "IA.2"})
        if (const Fenster f = FindAWindow(m_f, QStringLiteral("TMainForm"), QString::fromLatin1(titel)))
            return {f, Art::Klassisch};
    if (const Fenster f = FensterDerKlasse(m_f, QStringLiteral("TFormSessionMain")))
        return {f, Art::NeuerStil};
    meldungen().Information(QStringLiteral(
        "TIRVO ist nicht gestartet!\nDiese Funktion können Sie nur nutzen, wenn TIRVO gestartet ist."));
    // The window stays 0 and the user has already been told, so callers return without a message
    // of their own.
    return {};
}

bool TirvoFernsteuerung::bereit()
{
    // Looks for the window only while the run is going on, so a vanished window is reported once
    // and not again at each later step.
    if (m_weiter && !m_f.Existiert(m_tirvo))
        abbrechen();
    return m_weiter;
}

void TirvoFernsteuerung::abbrechen()
{
    m_weiter = false;
    meldungen().Fehler(nichtGesendet);
}

void TirvoFernsteuerung::sendKey(int taste, bool alt)
{
    if (bereit() && !m_f.SendKey(m_tirvo, taste, false, alt, false))
        abbrechen();
}

void TirvoFernsteuerung::postKeyEx32(int taste, Tasten tasten, bool erweitert)
{
    if (bereit() && !m_f.PostKeyEx32(m_tirvo, taste, tasten, erweitert))
        abbrechen();
}

void TirvoFernsteuerung::postKeyExHWND(int taste, Tasten tasten)
{
    if (!bereit())
        return;
    // This call reports failure as a text, not as a bool. The text is shown instead of the general
    // message, so the run is stopped here and not through `abbrechen`, which would show a second
    // one.
    const QString fehler = m_f.PostKeyExHWND(m_tirvo, taste, tasten, false);
    if (!fehler.isEmpty()) {
        m_weiter = false;
        meldungen().Fehler(fehler);
    }
}

void TirvoFernsteuerung::sendText(const QString& text)
{
    if (bereit() && !m_f.SendText(m_tirvo, text))
        abbrechen();
}

void TirvoFernsteuerung::pause(int ms)
{
    // Only the flag is tested; a window that closes during the pause is noticed by the next
    // `bereit`.
    if (m_weiter)
        m_f.Pause(ms);
}

void TirvoFernsteuerung::warten(int ms)
{
    if (m_weiter)
        m_f.Warten(ms);
}

void TirvoFernsteuerung::textSetzen(Fenster feld, const QString& text)
{
    // A field that was not found (0) is skipped without stopping the run.
    if (feld != 0 && bereit())
        m_f.TextSetzen(feld, text);
}

void TirvoFernsteuerung::klassischesMenue(int suche)
{
    sendKey('Y', true);
    sendKey('1');
    pause(100);
    sendKey(suche);
}

void TirvoFernsteuerung::tastenfolge(const char* tasten)
{
    // Each character's code is sent as the key code. That fits only capital letters and digits,
    // whose virtual key codes equal their ASCII codes.
    for (; *tasten; ++tasten)
        postKeyEx32(*tasten);
}

void TirvoFernsteuerung::nummerTippen(const QString& nummer)
{
    static const QString grossbuchstaben = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÜ");
    static const QString rechenzeichen = QStringLiteral("-+/*");
    // Same order as `rechenzeichen`, whose index picks the key: "/" is at 2 and gives
    // `NumGeteilt`.
    static const int ziffernblock[] = {vk::NumMinus, vk::NumPlus, vk::NumGeteilt, vk::NumMal};
    // Character by character: an upper-cased whole text may grow (ß), and the positions must stay.
    for (const QChar zeichen : nummer) {
        // "aB-7" becomes A without shift, B with shift, the keypad minus and 7. Digits equal their
        // own upper case too, so the letter list decides who gets shift.
        const QChar gross = zeichen.toUpper();
        if (gross == zeichen && grossbuchstaben.contains(gross))
            postKeyEx32(gross.unicode(), Umschalt);
        else if (const qsizetype i = rechenzeichen.indexOf(gross); i >= 0)
            postKeyEx32(ziffernblock[i]);
        else
            postKeyEx32(gross.unicode());
    }
}

Fenster TirvoFernsteuerung::KundeAufrufen(const QString& name, const QString& plz)
{
    const Tirvo t = finden();
    if (t.fenster == 0)
        return 0;
    anfangen(t);
    if (t.art == Art::Klassisch) {
        klassischesMenue('K');
        warten(1500);
        sendText(name);
        warten(100);
        postKeyEx32(vk::Tab, 0, true);
        warten(100);
        sendText(plz);
        warten(100);
        postKeyEx32(vk::Enter);
        return t.fenster;
    }
    m_f.NachVorn(t.fenster);
    postKeyExHWND('K', Alt);
    postKeyExHWND('K');
    warten(500);
    // Without this return, a run that has already stopped could fail to find the page and show a
    // second message.
    if (!bereit())
        return t.fenster;
    const Fenster seite = FindTabSheet(m_f, t.fenster);
    if (seite == 0) {
        abbrechen();
        return t.fenster;
    }
    textSetzen(FindEditPLZ(m_f, seite), plz);
    textSetzen(FindEdit(m_f, seite), name);
    const Fenster knopf = FindButton(m_f, seite);
    if (knopf != 0 && bereit())
        m_f.Klicken(knopf);
    if (bereit())
        m_f.NachVorn(t.fenster);
    return t.fenster;
}

Fenster TirvoFernsteuerung::VertragAufrufen(const QString& vertragsnummer)
{
    const Tirvo t = finden();
    if (t.fenster == 0)
        return 0;
    anfangen(t);
    if (t.art == Art::Klassisch) {
        klassischesMenue('D');
        pause(100);
        tastenfolge("Y02");
        warten(500);
        // The number is typed but not confirmed: no Enter follows, unlike in the classic customer
        // search.
        nummerTippen(vertragsnummer);
        return t.fenster;
    }
    m_f.NachVorn(t.fenster);
    postKeyEx32(vk::Alt);
    pause(100);
    postKeyExHWND('B');
    pause(100);
    postKeyExHWND('D');
    if (m_weiter)
        m_f.EreignisseVerarbeiten();
    pause(500);
    postKeyExHWND('F', Alt);
    postKeyExHWND('V');
    postKeyExHWND('V');
    warten(500);
    if (!bereit())
        return t.fenster;
    const Fenster dialog = FindInputStrDialog(m_f);
    if (dialog == 0) {
        abbrechen();
        return t.fenster;
    }
    textSetzen(FindEdit(m_f, dialog), vertragsnummer);
    return t.fenster;
}

Fenster TirvoFernsteuerung::VorgangAufrufen(const QString& nummer)
{
    const Tirvo t = finden();
    // In the new style no key is sent and the window is returned as it is, so a handle other than
    // 0 does not mean that the process was opened.
    if (t.fenster == 0 || t.art == Art::NeuerStil)
        return t.fenster;
    anfangen(t);
    klassischesMenue('D');
    pause(100);
    tastenfolge("Y10");
    warten(500);
    nummerTippen(nummer);
    return t.fenster;
}

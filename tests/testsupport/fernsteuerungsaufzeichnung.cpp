/*
 * Plays the windows of another program from a script, so that code using the remote control can be
 * tested without one. Tests build the windows with Hauptfenster and Kind; the calls of the code
 * under test then check m_fenster and the focus in m_vorn and pass their line to schritt. schritt
 * also triggers the scripted events, so the number of recorded lines serves as the clock. Calls
 * that fail record nothing and don't advance it.
 */
#include "tests/testsupport/fernsteuerungsaufzeichnung.h"

using namespace fernsteuerung;

QString TasteMitModifikatoren(int taste, Tasten tasten)
{
    // Pads to two digits, so 9 gives "09". toUpper must come before the names are added, or "Alt"
    // would become "ALT".
    QString zeile = QStringLiteral("%1").arg(taste, 2, 16, QLatin1Char('0')).toUpper();
    // The order of this table fixes the order of the names in the line, whatever way the flags
    // were combined.
    const std::pair<Taste, const char*> namen[] = {{Strg, "Strg"},          {Alt, "Alt"},
                                                   {Umschalt, "Umschalt"},  {MausLinks, "MausLinks"},
                                                   {MausRechts, "MausRechts"}, {MausMitte, "MausMitte"}};
    for (const auto& [t, n] : namen)
        if (tasten & t)
            zeile += QLatin1Char(' ') + QLatin1String(n);
    return zeile;
}

Fernsteuerungsaufzeichnung::Fenster Fernsteuerungsaufzeichnung::Hauptfenster(const QString& klasse,
                                                                             const QString& titel)
{
    // Parent 0 marks a top-level window.
    return Kind(0, klasse, titel);
}

Fernsteuerungsaufzeichnung::Fenster Fernsteuerungsaufzeichnung::Kind(Fenster eltern, const QString& klasse,
                                                                     const QString& titel, int breite)
{
    Skriptfenster s;
    // Handles are the position plus one, so 0 stays free for "no window". Closed windows remain in
    // the list, which keeps the handles unique.
    s.angaben = {static_cast<Fenster>(m_fenster.size() + 1), klasse, titel, breite};
    s.eltern = eltern;
    m_fenster.append(s);
    return s.angaben.fenster;
}

// Finds open windows only. The pointer leads into m_fenster and must not be kept across the adding
// of a window.
const Fernsteuerungsaufzeichnung::Skriptfenster* Fernsteuerungsaufzeichnung::suchen(Fenster fenster) const
{
    for (const Skriptfenster& s : m_fenster)
        if (s.angaben.fenster == fenster && s.offen)
            return &s;
    return nullptr;
}

QString Fernsteuerungsaufzeichnung::name(Fenster fenster) const
{
    const Skriptfenster* s = suchen(fenster);
    // A closed or unknown window is written as "[?]".
    return QLatin1Char('[') + (s ? s->angaben.titel : QStringLiteral("?")) + QLatin1Char(']');
}

void Fernsteuerungsaufzeichnung::schritt(const QString& zeile)
{
    Schritte.append(zeile);
    // The line is already counted here: with SchliessenNach(f, 3) the window is open during the
    // third step and closed right after it. The initial -1 never matches.
    if (Schritte.size() == m_schliessen.second)
        for (Skriptfenster& s : m_fenster)
            if (s.angaben.fenster == m_schliessen.first)
                s.offen = false;
    if (Schritte.size() == m_fokusVerlieren)
        m_vorn = 0;
}

QList<Fensterangaben> Fernsteuerungsaufzeichnung::Hauptfenster()
{
    QList<Fensterangaben> liste;
    for (const Skriptfenster& s : m_fenster)
        if (s.offen && s.eltern == 0)
            liste.append(s.angaben);
    return liste;
}

QList<Fensterangaben> Fernsteuerungsaufzeichnung::Nachfahren(Fenster fenster)
{
    QList<Fensterangaben> liste;
    for (const Skriptfenster& s : m_fenster) {
        const Skriptfenster* vorfahr = suchen(s.eltern);
        // Climbs from parent to parent. With 1 as main window, 2 in 1 and 3 in 2, window 3 is
        // reached over 2 and counts for 1 too. A closed parent ends the climb, so its children
        // drop out as well.
        while (vorfahr && vorfahr->angaben.fenster != fenster)
            vorfahr = suchen(vorfahr->eltern);
        if (s.offen && vorfahr)
            liste.append(s.angaben);
    }
    return liste;
}

bool Fernsteuerungsaufzeichnung::Existiert(Fenster fenster)
{
    return suchen(fenster) != nullptr;
}

bool Fernsteuerungsaufzeichnung::HatFokus(Fenster fenster)
{
    // m_vorn may still name a window that has closed since, hence the first check.
    return Existiert(fenster) && m_vorn == fenster;
}

bool Fernsteuerungsaufzeichnung::SendKey(Fenster fenster, int taste, bool strg, bool alt, bool umschalt)
{
    if (!Existiert(fenster))
        return false;
    // Needs no focus but takes it. Set before schritt, so that a focus loss scripted for this very
    // step still applies.
    m_vorn = fenster;
    const Tasten tasten = (strg ? Strg : 0u) | (alt ? Alt : 0u) | (umschalt ? Umschalt : 0u);
    schritt(QStringLiteral("SendKey ") + name(fenster) + QLatin1Char(' ') + TasteMitModifikatoren(taste, tasten));
    return true;
}

bool Fernsteuerungsaufzeichnung::PostKeyEx32(Fenster fokus, int taste, Tasten tasten, bool erweitert)
{
    // The key goes to whatever is in front, so without the focus nothing is sent or recorded.
    if (!HatFokus(fokus))
        return false;
    schritt(QStringLiteral("PostKeyEx32 ") + TasteMitModifikatoren(taste, tasten) +
            (erweitert ? QStringLiteral(" erweitert") : QString()));
    return true;
}

QString Fernsteuerungsaufzeichnung::PostKeyExHWND(Fenster fenster, int taste, Tasten tasten, bool erweitert)
{
    // A missing window gives an empty text as success does, but no line is recorded.
    if (!Existiert(fenster))
        return {};
    if (!postFehler.isEmpty())
        return postFehler;
    schritt(QStringLiteral("PostKeyExHWND ") + name(fenster) + QLatin1Char(' ') + TasteMitModifikatoren(taste, tasten) +
            (erweitert ? QStringLiteral(" erweitert") : QString()));
    return {};
}

bool Fernsteuerungsaufzeichnung::SendText(Fenster fokus, const QString& text)
{
    if (!HatFokus(fokus))
        return false;
    schritt(QStringLiteral("SendText \"%1\"").arg(text));
    return true;
}

void Fernsteuerungsaufzeichnung::TextSetzen(Fenster fenster, const QString& text)
{
    // Recorded even if the window is gone, then with "[?]" as its name.
    schritt(QStringLiteral("TextSetzen %1 \"%2\"").arg(name(fenster), text));
}

void Fernsteuerungsaufzeichnung::Klicken(Fenster fenster)
{
    schritt(QStringLiteral("Klicken ") + name(fenster));
}

void Fernsteuerungsaufzeichnung::NachVorn(Fenster fenster)
{
    // A missing window leaves the focus where it was, but the step still counts.
    if (Existiert(fenster))
        m_vorn = fenster;
    schritt(QStringLiteral("NachVorn ") + name(fenster));
}

void Fernsteuerungsaufzeichnung::Pause(int ms)
{
    schritt(QStringLiteral("Pause %1").arg(ms));
}

void Fernsteuerungsaufzeichnung::Warten(int ms)
{
    // Waiting is a step too, so a window can close or lose the focus in the course of it.
    schritt(QStringLiteral("Warten %1").arg(ms));
}

void Fernsteuerungsaufzeichnung::EreignisseVerarbeiten()
{
    schritt(QStringLiteral("Ereignisse"));
}

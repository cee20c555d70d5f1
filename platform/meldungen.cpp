/*
 * Holds the message service of the whole process and the shorthand calls built on it, which all
 * end in the virtual methods of the installed implementation. The scripted implementation answers
 * messages and file dialogs from one common queue and takes the front answer only when its type
 * fits the request.
 */
#include "platform/meldungen.h"

namespace {

std::unique_ptr<Meldungen>& dienst()
{
    static std::unique_ptr<Meldungen> d = std::make_unique<GeskripteteMeldungen>();
    return d;
}

Knopf ersterKnopf(Knoepfe knoepfe)
{
    // Finds the lowest set bit: Ja | Nein is 12, so 1 and 2 miss and 4 gives Ja. The test for 0
    // ends the loop once the shift pushes the bit out.
    for (unsigned bit = 1; bit != 0 && bit <= knoepfe; bit <<= 1) {
        if (knoepfe & bit)
            return static_cast<Knopf>(bit);
    }
    return Knopf::Ok;
}

} // namespace

Meldungen& meldungen()
{
    return *dienst();
}

void MeldungenEinsetzen(std::unique_ptr<Meldungen> neu)
{
    // Destroys the previous service, so references obtained from meldungen() earlier become
    // invalid. `neu` must not be null, since meldungen() dereferences it.
    dienst() = std::move(neu);
}

void Meldungen::Information(const QString& text, int hilfeKontext)
{
    Zeigen({MeldungsArt::Information, text, static_cast<unsigned>(Knopf::Ok), hilfeKontext});
}

void Meldungen::Fehler(const QString& text, int hilfeKontext)
{
    Zeigen({MeldungsArt::Fehler, text, static_cast<unsigned>(Knopf::Ok), hilfeKontext});
}

void Meldungen::Warnung(const QString& text, int hilfeKontext)
{
    Zeigen({MeldungsArt::Warnung, text, static_cast<unsigned>(Knopf::Ok), hilfeKontext});
}

bool Meldungen::Frage(const QString& text, int hilfeKontext)
{
    // Combining two buttons gives a Knoepfe value, which selects the other overload.
    return Frage(text, Knopf::Ja | Knopf::Nein, hilfeKontext) == Knopf::Ja;
}

Knopf Meldungen::Frage(const QString& text, Knoepfe knoepfe, int hilfeKontext, MeldungsArt art)
{
    return Zeigen({art, text, knoepfe, hilfeKontext});
}

QString Meldungen::DateiOeffnen(const Dateiwahl& wahl)
{
    const QStringList dateien = DateienOeffnen(wahl, false);
    return dateien.isEmpty() ? QString() : dateien.first();
}

QStringList GeskripteteMeldungen::GezeigteTexte() const
{
    QStringList texte;
    for (const Meldung& m : m_gezeigt)
        texte << m.text;
    return texte;
}

void GeskripteteMeldungen::Leeren()
{
    m_antworten.clear();
    m_gezeigt.clear();
    m_dateiwahlen.clear();
}

Knopf GeskripteteMeldungen::Zeigen(const Meldung& meldung)
{
    m_gezeigt << meldung;
    // An answer of another type stays at the front, and the message gets its default button.
    if (!m_antworten.empty() && std::holds_alternative<Knopf>(m_antworten.front())) {
        const Knopf k = std::get<Knopf>(m_antworten.front());
        m_antworten.pop_front();
        return k;
    }
    // Unscripted: the first button, as a user pressing Enter on the default would.
    return ersterKnopf(meldung.knoepfe);
}

QString GeskripteteMeldungen::naechsterPfad(const Dateiwahl& wahl)
{
    m_dateiwahlen << wahl;
    if (!m_antworten.empty() && std::holds_alternative<QString>(m_antworten.front())) {
        QString pfad = std::get<QString>(m_antworten.front());
        m_antworten.pop_front();
        return pfad;
    }
    return {};
}

QStringList GeskripteteMeldungen::DateienOeffnen(const Dateiwahl& wahl, bool)
{
    if (!m_antworten.empty() && std::holds_alternative<QStringList>(m_antworten.front())) {
        // Recorded here only for a list answer; otherwise naechsterPfad records the request, so
        // each dialog is listed once.
        m_dateiwahlen << wahl;
        QStringList dateien = std::get<QStringList>(m_antworten.front());
        m_antworten.pop_front();
        return dateien;
    }
    const QString pfad = naechsterPfad(wahl);
    return pfad.isEmpty() ? QStringList() : QStringList{pfad};
}

QString GeskripteteMeldungen::DateiSpeichern(const Dateiwahl& wahl)
{
    return naechsterPfad(wahl);
}

QString GeskripteteMeldungen::OrdnerWaehlen(const Dateiwahl& wahl)
{
    return naechsterPfad(wahl);
}

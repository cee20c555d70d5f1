#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <variant>

// Every message box, question and file or folder dialog of the program goes through this service, so that a
// test can answer them in order and read the exact German texts.

enum class MeldungsArt { Information, Warnung, Fehler, Frage };

enum class Knopf : unsigned {
    Keiner = 0,
    Ok = 1u << 0,
    Abbrechen = 1u << 1,
    Ja = 1u << 2,
    Nein = 1u << 3,
    Wiederholen = 1u << 4,
    Ignorieren = 1u << 5,
    JaAlle = 1u << 6,
    NeinAlle = 1u << 7,
};

using Knoepfe = unsigned;
constexpr Knoepfe operator|(Knopf a, Knopf b) { return static_cast<unsigned>(a) | static_cast<unsigned>(b); }
constexpr Knoepfe operator|(Knoepfe a, Knopf b) { return a | static_cast<unsigned>(b); }

struct Meldung
{
    MeldungsArt art = MeldungsArt::Information;
    QString text;
    Knoepfe knoepfe = static_cast<unsigned>(Knopf::Ok);
    int hilfeKontext = 0;
};

struct Dateiwahl
{
    QString titel;
    QString startordner;
    QString filter;
};

class Meldungen
{
public:
    virtual ~Meldungen() = default;

    virtual Knopf Zeigen(const Meldung& meldung) = 0;
    // Empty result: the user cancelled.
    virtual QStringList DateienOeffnen(const Dateiwahl& wahl, bool mehrere) = 0;
    virtual QString DateiSpeichern(const Dateiwahl& wahl) = 0;
    virtual QString OrdnerWaehlen(const Dateiwahl& wahl) = 0;

    void Information(const QString& text, int hilfeKontext = 0);
    void Fehler(const QString& text, int hilfeKontext = 0);
    void Warnung(const QString& text, int hilfeKontext = 0);
    // true for "Ja".
    bool Frage(const QString& text, int hilfeKontext = 0);
    Knopf Frage(const QString& text, Knoepfe knoepfe, int hilfeKontext = 0, MeldungsArt art = MeldungsArt::Frage);
    QString DateiOeffnen(const Dateiwahl& wahl);
};

// The service the program uses. Until one is installed, a scripted service that answers nothing is used, so
// logic that runs without a window never blocks on a dialog.
Meldungen& meldungen();
void MeldungenEinsetzen(std::unique_ptr<Meldungen> dienst);

// Answers in the order they are queued and records every message shown.
class GeskripteteMeldungen final : public Meldungen
{
public:
    using Antwort = std::variant<Knopf, QStringList, QString>;

    void Antworten(Knopf knopf) { m_antworten.emplace_back(knopf); }
    void DateienAntworten(const QStringList& dateien) { m_antworten.emplace_back(dateien); }
    void PfadAntworten(const QString& pfad) { m_antworten.emplace_back(pfad); }

    const QList<Meldung>& Gezeigt() const { return m_gezeigt; }
    QStringList GezeigteTexte() const;
    const QList<Dateiwahl>& Dateiwahlen() const { return m_dateiwahlen; }
    int OffeneAntworten() const { return static_cast<int>(m_antworten.size()); }
    void Leeren();

    Knopf Zeigen(const Meldung& meldung) override;
    QStringList DateienOeffnen(const Dateiwahl& wahl, bool mehrere) override;
    QString DateiSpeichern(const Dateiwahl& wahl) override;
    QString OrdnerWaehlen(const Dateiwahl& wahl) override;

private:
    QString naechsterPfad(const Dateiwahl& wahl);

    std::deque<Antwort> m_antworten;
    QList<Meldung> m_gezeigt;
    QList<Dateiwahl> m_dateiwahlen;
};

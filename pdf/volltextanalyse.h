#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class TDM;

// Finds German registration plates and dates in a document's text. The scan window, the PDF import and the
// window "Volltextanalyse" share this logic; every search works line by line on the text.
class Volltextanalyse final
{
public:
    // Without a data module of its own the program's one (DM) is used at the first plate check.
    Volltextanalyse() = default;
    explicit Volltextanalyse(TDM* dm) : m_dm(dm), m_dmGesetzt(true) {}

    // Empties the text, the plate list and the date list.
    void Reset();
    void TextSetzen(const QString& text);
    const QStringList& Zeilen() const { return m_zeilen; }
    // The text as the memo hands it out: every line followed by CR LF.
    QString Text() const;

    // Fills lbKennzeichen. The scan window passes true, the PDF import false.
    void KennzeichenSuchen(bool InGrossUmwandeln);
    // Tests one piece of text as a plate; a plate found is appended to lbKennzeichen.
    void FindeKennzeichen(const QString& stueck);
    // 0 = all dates found, 1 = only the earliest, 2 = only the latest.
    void DatumSuchen(int Option);
    void AllesLesen();

    QStringList lbKennzeichen;
    QStringList lbDatum;

    // District corrections: entry i of KzListeFalsch is a spelling whose correct code is entry i of KzListeOrg.
    QStringList KzListeOrg;
    QStringList KzListeFalsch;
    // -1 = not known yet, 0 = no correction table, 1 = the settings database holds tkfzkennzeichen.
    int MitKfzKzTabelle = -1;

private:
    void korrekturenLaden();
    void korrekturIndexBauen();

    TDM* m_dm = nullptr;
    bool m_dmGesetzt = false;
    bool m_korrekturenGeladen = false;
    QStringList m_zeilen;
    qsizetype m_textLaenge = 0;
    // Lookups into the two lists (built when they are loaded; the lists stay the authority).
    QHash<QString, int> m_org;
    QHash<QString, int> m_falsch;
    // Shared copies of the lists the lookups were built from; a change to a list detaches it from its copy.
    QStringList m_indexOrg;
    QStringList m_indexFalsch;
};

// "DD.MM.YYYY" as the program has always read dates: day and month of one or two digits (a leading blank is
// allowed), a four-digit year. Never through the machine's locale.
bool DatumLesen(const QString& text, int* jahr = nullptr, int* monat = nullptr, int* tag = nullptr);

// The program's one full-text analysis (the logic behind the window "Volltextanalyse"); lives for the whole run.
Volltextanalyse& volltextanalyse();

struct KennzeichenEingelesen
{
    int codes = 0;
    int varianten = 0;
};

// Rebuilds the table kfzkennzeichen from a text file (Windows-1252) with one district code at the start of every
// line. Throws DatenbankFehler on database errors; a file that cannot be read also ends with DatenbankFehler
// carrying a German text.
KennzeichenEingelesen KfzKennzeichenEinlesen(TDM& dm, const QString& datei);

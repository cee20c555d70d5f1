#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// How the main window shares out the files of a drop: PDF files to the PDF work list, EML files to the mail work
// list, folders with all their PDF and EML files (subfolders included), everything else ignored.
namespace dropverteilung {

struct Ergebnis
{
    QStringList pdfs;      // to append, in order
    QStringList mails;     // to append, in order
    QStringList fehlend;   // dropped paths that do not exist
    QStringList doppelt;   // already listed (or dropped twice)
    bool pdfKam = false;   // also when every PDF was listed already
    bool mailKam = false;
};

// A path as the work lists compare it (letter case ignored).
QString Schluessel(const QString& pfad);

// `pdfListe` and `mailListe` hold the keys of the paths listed so far.
Ergebnis Verteilen(const QStringList& dateien, const QSet<QString>& pdfListe, const QSet<QString>& mailListe);

// One message for all missing files and one for all duplicates (the first 20 named, then "und N weitere").
QString FehlendMeldung(const QStringList& pfade);
QString DoppeltMeldung(const QStringList& pfade);

} // namespace dropverteilung

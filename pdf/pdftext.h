#pragma once

#include <QString>
#include <QStringList>

class Volltextanalyse;

// Texts handed back in place of a document's text (the plate search then simply finds nothing).
inline constexpr auto KeinTextPDF = "Kein Text-PDF";
inline constexpr auto KeinePDFDatei = "Keine PDF-Datei";
inline constexpr auto PDFMitKennwort = "Text der PDF-Datei mit Kennwort geschützt";

// The text of a PDF file: the pages' lines end in CR LF, pages are separated by CR LF. NurSeite 0 = every page,
// n = page n only. Blocks while the document is read; safe on any thread.
QString PDFTextLesen(const QString& FileName, int NurSeite = 0);
// The same text page by page; a document without one gives one of the texts above as its only entry.
QStringList PDFSeitentexteLesen(const QString& FileName, int NurSeite = 0);

// The same, read on a worker thread while the calling (window) thread keeps handling its events.
QString PDFtoString(const QString& FileName, int NurSeite = 0);

// The first plate in the PDF's text, or empty. The text's CR LF pairs are removed first, so a line's last word
// and the next line's first word meet without a blank; plates are searched without upper-case conversion.
QString KfzKennzeichenInTextPDFSuchen(const QString& Dateiname, Volltextanalyse& analyse);
// Plate search on text already read (the PDF import's step after PDFtoString).
QString KfzKennzeichenInPDFText(const QString& text, Volltextanalyse& analyse);
// Plate search on recognised text, as the scan window searches: in upper case, the first plate without its line
// breaks.
QString KfzKennzeichenInErkanntemText(const QString& text, Volltextanalyse& analyse);

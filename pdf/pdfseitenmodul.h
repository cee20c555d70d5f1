#pragma once

#include <QString>

// The table of the program module "pdfseiten": the page tools' work on the PDF itself (qpdf), for
// PdfSeitenbearbeitung.
namespace pdfseiten {

enum class Aenderung
{
    Drehen,
    Loeschen,
    Einfuegen
};

struct Auftrag
{
    Aenderung art = Aenderung::Drehen;
    int seite = 0;       // Einfuegen: the index the pages go before
    int wert = 0;        // Drehen: 0–3 quarter turns (absolute); Loeschen: the number of pages
    QString fremdeDatei; // Einfuegen: the PDF whose pages go in
};

struct Fehler
{
    bool lesefehler = false; // a document could not be read: `datei`, `grund` in the user's words
    QString datei;
    QString grund;
};

struct Modul
{
    // The pages of `datei`; -1 with the reason in the user's words.
    int (*Seitenzahl)(const QString& datei, QString* grund);
    // Reads `quelle`, makes the change and writes the result to `ziel`: its number of pages, or -1 with
    // `fehler` and no file at `ziel`.
    int (*Aendern)(const Auftrag& auftrag, const QString& quelle, const QString& ziel, Fehler* fehler);
};

} // namespace pdfseiten

#pragma once

#include <QImage>
#include <QRect>
#include <QString>

// Text recognition on Tesseract ("deu") with Leptonica, in the program module "texterkennung" (loaded with the
// first recognition). Every thread has an engine of its own, made on first use and kept: an engine must not be
// shared between threads, and making one costs far more than a page.
namespace texterkennung {

// Which language data the engine finds (TESSDATA_PREFIX or the system's folder).
struct Sprachdaten
{
    bool deu = false;
    bool osd = false;
};

// Tries the engines of this thread; "deu" missing means no recognition at all, "osd" missing only no turning of
// pages that lie sideways or upside down.
Sprachdaten Verfuegbarkeit();

// The German messages for missing language data.
inline QString MeldungOhneDeu()
{
    return QStringLiteral("Die Texterkennung ist nicht verfügbar: die deutschen Sprachdaten fehlen.\n"
                          "Bitte installieren Sie das Paket tesseract-ocr-deu.");
}
inline QString MeldungOhneOsd()
{
    return QStringLiteral("Die Erkennung der Seitenausrichtung ist nicht verfügbar: die Daten dafür fehlen.\n"
                          "Gedrehte Seiten werden nicht aufgerichtet. Bitte installieren Sie das Paket "
                          "tesseract-ocr-osd.");
}

// The text of every page of a TIFF (or any image file Leptonica reads), pages joined without a separator. Each
// page is turned upright (when "osd" is there) and straightened first. false with `fehler` (German, naming the
// file and page) when the file cannot be read or the engine fails; a file without any text gives "" and true.
bool TextErkennen(const QString& datei, QString* text, QString* fehler);

// The text of one image, straightened but not turned (cut-outs: a word in a corner gives no orientation).
QString BildErkennen(const QImage& bild);

// Recognises a whole page (turned upright and straightened) and appends its text; false when the engine fails.
// The page is let go of before the engine starts, so that a caller handing it over keeps no copy.
bool SeiteErkennen(QImage seite, QString* text);

// The number of pages recognised so far by all engines.
qint64 ErkannteSeiten();

// Pixels of `bereich` (clipped to the image) whose colour is pure black; grey does not count.
int SchwarzePixel(const QImage& bild, const QRect& bereich);

} // namespace texterkennung

#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

struct Pix;

// Text recognition on Tesseract ("deu") with Leptonica. Every thread has an engine of its own, made on first use
// and kept: an engine must not be shared between threads, and making one costs far more than a page.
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

// The German messages for missing language data, empty when nothing is missing.
QString MeldungOhneDeu();
QString MeldungOhneOsd();

// The text of every page of a TIFF (or any image file Leptonica reads), pages joined without a separator. Each
// page is turned upright (when "osd" is there) and straightened first. false with `fehler` (German, naming the
// file and page) when the file cannot be read or the engine fails; a file without any text gives "" and true.
bool TextErkennen(const QString& datei, QString* text, QString* fehler);

// The text of one image, straightened but not turned (cut-outs: a word in a corner gives no orientation).
QString BildErkennen(const QImage& bild);

// Recognises a whole page (turned upright and straightened) and appends its text; false when the engine fails.
bool PixErkennen(Pix* seite, QString* text);

// The number of pages recognised so far by all engines.
qint64 ErkannteSeiten();

// Pixels of `bereich` (clipped to the image) whose colour is pure black; grey does not count.
int SchwarzePixel(const QImage& bild, const QRect& bereich);

// Leptonica's copy of an image (1, 8 or 32 bits deep), for the engine.
struct PixLoescher
{
    void operator()(Pix* pix) const;
};
using PixZeiger = std::unique_ptr<Pix, PixLoescher>;
PixZeiger AlsPix(const QImage& bild);

} // namespace texterkennung

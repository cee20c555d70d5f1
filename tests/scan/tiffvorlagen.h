#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// Multi-page TIFF files for the scan tests, written with libtiff directly (not with the code under test).
namespace tiffvorlagen {

enum class Art { G4, G4MehrereStreifen, G4SchwarzIstEins, G4Bitumgekehrt, LzwGrau, JpegFarbe };

struct Vorlage
{
    Art art;
    int dpi;
};

// A page of content `nummer` (shapes and the number, different for each) at `dpi`, A6 size so the tests stay
// fast; bilevel as Format_Mono (index 1 black), grey as Grayscale8, colour as RGB32.
QImage Seitenbild(int nummer, int dpi, bool farbig, bool bitonal);

// A small grey page of text lines (34 pixels high, DejaVu Sans), turned by `grad` about its centre, for the
// recognition tests.
QImage Textseite(const QStringList& zeilen, int dpi, qreal grad = 0);

// Writes the pages; returns the images as written (before compression).
QList<QImage> Schreiben(const QString& pfad, const QList<Vorlage>& seiten, int ersteNummer = 1);

// The six pages of the operations table: G4, multi-strip G4, LZW grey, JPEG colour at 200 and 300 dpi.
QList<Vorlage> SechsSeiten();

// A fresh copy of `original` under `ziel` (an earlier copy is replaced); returns `ziel`.
QString Kopie(const QString& original, const QString& ziel);

// Raw strips of a page (0-based), for byte comparisons.
QList<QByteArray> Streifen(const QString& pfad, int seite);

// The decoded page (0-based) through libtiff's RGBA interface, as RGB32: the reference decoder.
QImage Referenz(const QString& pfad, int seite);

// Largest difference of a colour channel between two images of the same size (-1: sizes differ).
int Abweichung(const QImage& a, const QImage& b);

} // namespace tiffvorlagen

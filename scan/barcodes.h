#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Barcode reading on libzbar, in the process (the program module "barcodes", loaded with the first reading). Every
// result is one line in the decoder's own form: the symbology's name, a colon and the data ("I2/5:99881122",
// "CODE-128:A-4711", "QR-Code:…").
namespace barcodes {

// Separator sheets carry Interleaved 2 of 5; only that symbology is tried, and shorter reads than this are
// taken for misreads of a partly covered code.
constexpr int MindestlaengeI25 = 8;

// The Interleaved 2 of 5 codes of an image.
QStringList TrennBarcodes(const QImage& bild);
// Every symbology the decoder knows ("Barcode lesen").
QStringList AlleBarcodes(const QImage& bild);

// Reads the Interleaved 2 of 5 codes of the image file `Filename` (the first page of a TIFF) into `Ergebnisse`
// and returns their number; 0 for an unreadable file.
int GetBarcode(const QString& Filename, QStringList& Ergebnisse);

// The data of a result line (what follows the symbology's name).
QString Daten(const QString& zeile);

// The table of the program module: the result lines of an image, Interleaved 2 of 5 only or every symbology.
struct Modul
{
    QStringList (*Lesen)(const QImage& bild, bool nurI25);
};

} // namespace barcodes

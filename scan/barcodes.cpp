/*
 * Hands barcode reading to the function table of the program module "barcodes" and splits its
 * result lines. Each reading fetches the table through the module loader.
 */
#include "scan/barcodes.h"

#include "common/programmmodul.h"

#include <QImageReader>

namespace barcodes {
namespace {

const Modul& modul()
{
    return programmmodul::Laden<Modul>("barcodes");
}

} // namespace

QStringList TrennBarcodes(const QImage& bild)
{
    return modul().Lesen(bild, true);
}

QStringList AlleBarcodes(const QImage& bild)
{
    return modul().Lesen(bild, false);
}

int GetBarcode(const QString& Filename, QStringList& Ergebnisse)
{
    QImageReader leser(Filename);
    Ergebnisse = TrennBarcodes(leser.read());
    return int(Ergebnisse.size());
}

QString Daten(const QString& zeile)
{
    // Cuts at the first colon only, so "QR-Code:a:b" gives "a:b"; a line without a colon comes
    // back whole.
    const qsizetype doppelpunkt = zeile.indexOf(QLatin1Char(':'));
    return doppelpunkt < 0 ? zeile : zeile.mid(doppelpunkt + 1);
}

} // namespace barcodes

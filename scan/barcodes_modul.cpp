/*
 * Implements the reading function of the barcode module with zbar and exports it in a table. An
 * image is turned to 8-bit grey, copied into a gapless buffer and scanned, and each symbol found
 * becomes one line. Scanner and image object are created anew for each call, so no state is
 * carried from one reading to the next.
 */
#include "scan/barcodes.h"

#include "common/programmmodul.h"

#include <zbar.h>

// In C++ the C interface lives in a namespace of its own.
using namespace zbar;

#include <cstring>
#include <memory>

namespace barcodes {

namespace {

struct ScannerLoescher
{
    void operator()(zbar_image_scanner_t* s) const { zbar_image_scanner_destroy(s); }
};
struct BildLoescher
{
    void operator()(zbar_image_t* b) const { zbar_image_destroy(b); }
};

QStringList Lesen(const QImage& bild, bool nurI25)
{
    if (bild.isNull())
        return {};
    const QImage grau = bild.convertToFormat(QImage::Format_Grayscale8);
    std::unique_ptr<zbar_image_scanner_t, ScannerLoescher> scanner(zbar_image_scanner_create());
    if (nurI25) {
        // Switch every symbology off first, then the wanted one on; in the other order this call
        // would disable it again.
        zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
        zbar_image_scanner_set_config(scanner.get(), ZBAR_I25, ZBAR_CFG_ENABLE, 1);
        zbar_image_scanner_set_config(scanner.get(), ZBAR_I25, ZBAR_CFG_MIN_LEN, MindestlaengeI25);
    } else {
        zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    }
    // The decoder wants its rows without padding.
    const int breite = grau.width();
    const int hoehe = grau.height();
    // QImage pads its rows to a multiple of four bytes: at width 10 a row takes 12, of which 10
    // are copied, and row 3 starts at offset 30.
    QByteArray daten(qsizetype(breite) * hoehe, Qt::Uninitialized);
    for (int y = 0; y < hoehe; ++y)
        std::memcpy(daten.data() + qsizetype(y) * breite, grau.constScanLine(y), size_t(breite));
    std::unique_ptr<zbar_image_t, BildLoescher> zbild(zbar_image_create());
    zbar_image_set_format(zbild.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zbild.get(), unsigned(breite), unsigned(hoehe));
    // Without a cleanup handler zbar does not free the pixels. They stay owned by `daten`, which
    // must outlive `zbild` and does so by being declared earlier.
    zbar_image_set_data(zbild.get(), daten.constData(), size_t(daten.size()), nullptr);
    QStringList zeilen;
    // Nothing found (0) and a failed scan (negative) both give an empty list.
    if (zbar_scan_image(scanner.get(), zbild.get()) <= 0)
        return zeilen;
    for (const zbar_symbol_t* s = zbar_image_first_symbol(zbild.get()); s; s = zbar_symbol_next(s)) {
        const QString name = QString::fromLatin1(zbar_get_symbol_name(zbar_symbol_get_type(s)));
        zeilen.append(name + QLatin1Char(':')
                      + QString::fromUtf8(zbar_symbol_get_data(s), int(zbar_symbol_get_data_length(s))));
    }
    return zeilen;
}

const Modul tabelle{Lesen};

} // namespace
} // namespace barcodes

ABLAVO_PROGRAMMMODUL(barcodes::tabelle)

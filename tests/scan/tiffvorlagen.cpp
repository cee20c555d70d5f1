/*
 * Produces TIFF files with known contents and reads them back independently of the code under
 * test. Schreiben draws each page, hands it to seiteSchreiben for compression and returns the
 * uncompressed pictures for comparison. Streifen and Referenz reopen a file and deliver one page
 * as raw strips or decoded pixels, and Abweichung measures how far two pictures differ. Textseite
 * stands apart and draws text without any file. Each page needs its tags set before its first line
 * is written, and its directory finished before the next page begins.
 */
#include "tiffvorlagen.h"

#include <QFile>
#include <QPainter>

#include <tiffio.h>

#include <vector>

namespace tiffvorlagen {

QImage Seitenbild(int nummer, int dpi, bool farbig, bool bitonal)
{
    // 105 mm by 148 mm in pixels, with 254 tenths of a millimetre to the inch: at 300 dpi 1240 by
    // 1748. Multiplying before dividing keeps the integer arithmetic from losing more than the
    // last fraction.
    const int breite = 105 * dpi * 10 / 254;
    const int hoehe = 148 * dpi * 10 / 254;
    QImage bild(breite, hoehe, QImage::Format_RGB32);
    bild.fill(Qt::white);
    QPainter p(&bild);
    // Smoothed edges would be grey, which a bilevel page cannot hold.
    p.setRenderHint(QPainter::Antialiasing, !bitonal);
    // Steps of 67 degrees keep the hues of neighbouring pages apart: page 1 has 67, page 6 has 402
    // % 360 = 42.
    const QColor farbe = farbig ? QColor::fromHsv((nummer * 67) % 360, 200, 180) : QColor(Qt::black);
    p.setPen(QPen(farbe, 3));
    p.drawRect(10 + nummer * 7, 20 + nummer * 5, breite / 3, hoehe / 4);
    p.drawEllipse(QPoint(breite / 2, hoehe / 2 + nummer * 11), 30 + nummer * 4, 20 + nummer * 3);
    QFont f = p.font();
    f.setPixelSize(hoehe / 6);
    p.setFont(f);
    p.drawText(QRect(0, hoehe / 2, breite, hoehe / 2), Qt::AlignCenter, QString::number(nummer));
    // Gives grey pages a broad area of mid-grey, so that they hold more than black, white and
    // smoothed edges.
    if (!farbig && !bitonal)
        p.fillRect(breite / 8, hoehe * 7 / 8, breite * 3 / 4, 20, QColor(120, 120, 120));
    p.end();
    if (bitonal) {
        // A fixed threshold instead of a dither pattern keeps areas solid. The colour table
        // decides which index is the darker one; if it is index 0, the bits are inverted so that 1
        // always means black, as seiteSchreiben expects.
        QImage mono = bild.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        if (qGray(mono.color(0)) < qGray(mono.color(1))) {
            mono.invertPixels();
            mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        }
        mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        return mono;
    }
    return farbig ? bild : bild.convertToFormat(QImage::Format_Grayscale8);
}

namespace {

void seiteSchreiben(TIFF* tif, const QImage& bild, Art art, int dpi)
{
    // The picture's format, not `art`, decides whether the page is bilevel; `art` then selects the
    // variant.
    const bool bitonal = bild.format() == QImage::Format_Mono;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, quint32(bild.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, quint32(bild.height()));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(dpi));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(dpi));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const bool schwarzEins = art == Art::G4SchwarzIstEins;
    if (bitonal) {
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        // MINISWHITE means 0 is white and fits the picture's bits as they are. For MINISBLACK the
        // lines are inverted when written below, so the page looks the same although its stored
        // bits are opposite.
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, schwarzEins ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_FILLORDER, art == Art::G4Bitumgekehrt ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB);
        // 64 rows per strip split a 200 dpi page of 1165 rows into 19 strips, the last one
        // shorter; the other variants put the whole page into one.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, art == Art::G4MehrereStreifen ? 64u : quint32(bild.height()));
    } else if (art == Art::LzwGrau) {
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 32u);
    } else {
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        // Lets libtiff accept RGB lines and convert them to YCbCr itself. The setting belongs to
        // the JPEG codec, so it must come after the compression has been chosen.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64u);
    }
    // The line size follows from the tags, so it can be asked for only after they are set.
    std::vector<quint8> zeile(std::size_t(TIFFScanlineSize64(tif)));
    const QImage rgb = bild.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < bild.height(); ++y) {
        if (bitonal) {
            const uchar* q = bild.constScanLine(y);
            for (std::size_t i = 0; i < zeile.size(); ++i)
                zeile[i] = schwarzEins ? quint8(~q[i]) : q[i];
        } else if (art == Art::LzwGrau) {
            // QImage pads each line to a multiple of four bytes: 826 grey pixels occupy 828.
            // Copying just the TIFF line's length leaves the padding out.
            std::memcpy(zeile.data(), bild.constScanLine(y), zeile.size());
        } else {
            std::memcpy(zeile.data(), rgb.constScanLine(y), zeile.size());
        }
        TIFFWriteScanline(tif, zeile.data(), quint32(y), 0);
    }
    // Completes this page; the tags set by the next call then belong to a new one.
    TIFFWriteDirectory(tif);
}

} // namespace

// Numbers run on from `ersteNummer`, so files written with different start values hold different
// pages. The returned list has the order of `seiten`.
QList<QImage> Schreiben(const QString& pfad, const QList<Vorlage>& seiten, int ersteNummer)
{
    QList<QImage> bilder;
    TIFF* tif = TIFFOpen(QFile::encodeName(pfad).constData(), "w");
    int nummer = ersteNummer;
    for (const Vorlage& v : seiten) {
        // Everything except LzwGrau and JpegFarbe is a G4 variant, so a new grey or colour kind
        // has to be added here too.
        const bool bitonal = v.art != Art::LzwGrau && v.art != Art::JpegFarbe;
        const QImage bild = Seitenbild(nummer++, v.dpi, v.art == Art::JpegFarbe, bitonal);
        seiteSchreiben(tif, bild, v.art, v.dpi);
        bilder.append(bild);
    }
    TIFFClose(tif);
    return bilder;
}

QList<Vorlage> SechsSeiten()
{
    // By 0-based index, 0, 1 and 4 are bilevel, 2 and 5 grey, and 3 is colour.
    return {{Art::G4, 300},     {Art::G4MehrereStreifen, 200}, {Art::LzwGrau, 300},
            {Art::JpegFarbe, 200}, {Art::G4, 200},             {Art::LzwGrau, 200}};
}

QString Kopie(const QString& original, const QString& ziel)
{
    // QFile::copy does not overwrite, so an earlier copy would otherwise stay in place with its
    // changes.
    QFile::remove(ziel);
    QFile::copy(original, ziel);
    return ziel;
}

// The strips come back still compressed, so equal bytes show that a page was carried over without
// being encoded again. A file that does not open or a page that does not exist gives an empty
// list.
QList<QByteArray> Streifen(const QString& pfad, int seite)
{
    QList<QByteArray> streifen;
    TIFF* tif = TIFFOpen(QFile::encodeName(pfad).constData(), "r");
    if (!tif)
        return streifen;
    if (TIFFSetDirectory(tif, tdir_t(seite))) {
        for (quint32 i = 0; i < TIFFNumberOfStrips(tif); ++i) {
            QByteArray daten(qsizetype(TIFFRawStripSize(tif, i)), '\0');
            TIFFReadRawStrip(tif, i, daten.data(), daten.size());
            streifen.append(daten);
        }
    }
    TIFFClose(tif);
    return streifen;
}

// Returns a null image if the file does not open, the page does not exist or decoding fails.
QImage Referenz(const QString& pfad, int seite)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(pfad).constData(), "r");
    if (!tif)
        return {};
    QImage bild;
    if (TIFFSetDirectory(tif, tdir_t(seite))) {
        quint32 w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        std::vector<quint32> raster(std::size_t(w) * h);
        // Asks for the top row first; the plain TIFFReadRGBAImage puts the origin at the bottom
        // left, which would turn the picture upside down.
        if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
            bild = QImage(int(w), int(h), QImage::Format_RGB32);
            for (quint32 y = 0; y < h; ++y) {
                auto* zeile = reinterpret_cast<QRgb*>(bild.scanLine(int(y)));
                for (quint32 x = 0; x < w; ++x) {
                    const quint32 p = raster[std::size_t(y) * w + x];
                    // libtiff packs red into the lowest byte and QRgb blue, so the channels are
                    // taken apart and put together again rather than copied.
                    zeile[x] = qRgb(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)));
                }
            }
        }
    }
    TIFFClose(tif);
    return bild;
}

int Abweichung(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    // A common format allows bilevel, grey and colour pictures to be compared with each other.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x == y)
        return 0;
    int groesste = 0;
    for (int j = 0; j < x.height(); ++j) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(j));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(j));
        for (int i = 0; i < x.width(); ++i) {
            // Keeps the maximum, not an average: a single pixel whose blue is 250 instead of 255
            // gives 5 for the whole picture.
            groesste = std::max({groesste, std::abs(qRed(p[i]) - qRed(q[i])), std::abs(qGreen(p[i]) - qGreen(q[i])),
                                 std::abs(qBlue(p[i]) - qBlue(q[i]))});
        }
    }
    return groesste;
}

QImage Textseite(const QStringList& zeilen, int dpi, qreal grad)
{
    // The height grows with the text: three lines give 290 pixels, with baselines at 90, 150 and
    // 210. Below the last baseline 80 pixels always remain.
    QImage seite(900, 110 + 60 * int(zeilen.size()), QImage::Format_Grayscale8);
    seite.fill(255);
    QPainter maler(&seite);
    maler.setRenderHint(QPainter::Antialiasing);
    // Moving the origin to the centre, turning and moving back keeps the centre of the page in
    // place. The painter applies this to everything drawn afterwards, so it must precede the text.
    maler.translate(seite.width() / 2.0, seite.height() / 2.0);
    maler.rotate(grad);
    maler.translate(-seite.width() / 2.0, -seite.height() / 2.0);
    QFont schrift(QStringLiteral("DejaVu Sans"));
    schrift.setPixelSize(34);
    maler.setFont(schrift);
    for (int i = 0; i < zeilen.size(); ++i)
        maler.drawText(QPointF(50, 90 + 60 * i), zeilen[i]);
    maler.end();
    // The resolution is only recorded in the picture, 300 dpi as 11811 dots per metre; size and
    // lettering in pixels do not depend on it.
    seite.setDotsPerMeterX(int(dpi / 0.0254));
    seite.setDotsPerMeterY(int(dpi / 0.0254));
    return seite;
}

} // namespace tiffvorlagen

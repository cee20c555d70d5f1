// Separation and recognition benchmarks, each side timed here over the same data (median of several runs).
//   bench_trennen stapel PDFORDNER ZIEL.tif          the 100-page stack (300 dpi, lineart)
//   bench_trennen trennen STAPEL                     separation: analysis + writing the documents; prints
//                                                    seconds, then "found=…" against the sheet list on stdin
//   bench_trennen anker STAPEL                       bare libtiff + libzbar over the same corner crops
//   bench_trennen ecken STAPEL ORDNER                writes the corner crops as PGM (for zbarimg)
//   bench_trennen seite ZIEL.tif                     a dense A4 page at 300 dpi
//   bench_trennen ocr DATEI                          TextErkennen of a file, the engine made before timing
//   bench_trennen pdf20 ORDNER                       an image-only 20-page PDF (ORDNER/bild.pdf) and its pages
//   bench_trennen ocrpdf PDF                         recognition of the PDF
#include "scan/pdferkennung.h"
#include "scan/seitentrennung.h"
#include "scan/texterkennung.h"
#include "scan/tiffpdf.h"
#include "scan/tiffseiten.h"
#include "stapel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <tiffio.h>
#include <zbar.h>

// In C++ the C interface lives in a namespace of its own.
using namespace zbar;

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Produces the test data for separation and text recognition and times both, with a bare libtiff
// and libzbar loop as the yardstick. The first argument picks the job; the timed ones pass their
// work to median, which needs at least one run and, for an even count, takes the upper of the two
// middle values. Seconds go to stdout, side information mostly to stderr. The sheet numbers
// printed when the stack is made have the form the separation job reads from stdin, so the one
// output can feed the other.
double median(int laeufe, const std::function<void()>& arbeit)
{
    std::vector<double> zeiten;
    for (int i = 0; i < laeufe; ++i) {
        QElapsedTimer uhr;
        uhr.start();
        arbeit();
        zeiten.push_back(double(uhr.nsecsElapsed()) / 1e9);
    }
    std::sort(zeiten.begin(), zeiten.end());
    return zeiten[zeiten.size() / 2];
}

QList<seitentrennung::Befund> trennen(const QString& stapel)
{
    std::atomic_int fertig{0};
    std::atomic_bool abbrechen{false};
    const seitentrennung::Analyse analyse = seitentrennung::Analysieren(stapel, {true, false}, fertig, abbrechen);
    const QList<seitentrennung::Dokument> dokumente = seitentrennung::Planen(stapel, analyse.seiten);
    QString fehler;
    // Writing is skipped when the analysis failed, so the message carries the text of whichever
    // step went wrong.
    if (!analyse.Gut() || !seitentrennung::Schreiben(stapel, dokumente, &fehler))
        std::fprintf(stderr, "Trennung fehlgeschlagen: %s\n", qPrintable(analyse.fehler + fehler));
    // The written documents are removed after each run so that repeated runs do not pile up files.
    // This happens inside the caller's timing.
    for (const auto& d : dokumente)
        QFile::remove(d.datei);
    return analyse.seiten;
}

// The physical floor: every page read with libtiff, its corner cut out as 8-bit grey and scanned by libzbar
// with only Interleaved 2 of 5 enabled.
int anker(const QString& stapel, const QString& eckenOrdner = {})
{
    TIFF* tif = TIFFOpen(QFile::encodeName(stapel).constData(), "r");
    if (!tif)
        return -1;
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // ZBAR_NONE addresses all code types at once. Switching them off must come first; in the
    // reverse order it would disable Interleaved 2 of 5 again.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_I25, ZBAR_CFG_ENABLE, 1);
    int gefunden = 0;
    int seite = 0;
    do {
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        const tmsize_t groesse = TIFFStripSize(tif);
        // Room for full strips throughout, though the last one may be shorter; each strip can then
        // be placed at its index times the strip size.
        std::vector<uint8_t> roh(size_t(groesse) * TIFFNumberOfStrips(tif));
        for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s)
            TIFFReadEncodedStrip(tif, s, roh.data() + size_t(s) * size_t(groesse), groesse);
        // The crop is the left third of the page and a quarter of its width in height, capped at
        // the page height. A page of 2480 by 3508 pixels gives 826 by 620.
        const uint32_t bw = w / 3, bh = std::min(h, w / 4);
        std::vector<uint8_t> grau(size_t(bw) * bh);
        // Rows are padded to whole bytes: 2480 pixels take 310 bytes, 2481 take 311.
        const size_t zeile = (w + 7) / 8;
        // TIFFGetField leaves the variable alone when the tag is absent, so this value is then the
        // default.
        uint16_t photo = PHOTOMETRIC_MINISWHITE;
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photo);
        for (uint32_t y = 0; y < bh; ++y)
            for (uint32_t x = 0; x < bw; ++x) {
                // The leftmost pixel is the highest bit: x = 10 is read from byte 1, shifted right
                // by 5.
                const bool bit = (roh[y * zeile + x / 8] >> (7 - x % 8)) & 1;
                // Black is a set bit in a min-is-white file and a clear bit otherwise. Comparing
                // the bit with the file's kind covers both cases and gives 0 for black, 255 for
                // white.
                grau[size_t(y) * bw + x] = (bit == (photo == PHOTOMETRIC_MINISWHITE)) ? 0 : 255;
            }
        if (!eckenOrdner.isEmpty()) {
            QFile pgm(QDir(eckenOrdner).filePath(QStringLiteral("ecke%1.pgm").arg(seite, 3, 10, QLatin1Char('0'))));
            if (pgm.open(QIODevice::WriteOnly)) {
                // The binary PGM header gives width, height and the maximum 255; the grey bytes
                // follow unchanged, one per pixel and without row padding.
                pgm.write(QStringLiteral("P5\n%1 %2\n255\n").arg(bw).arg(bh).toLatin1());
                pgm.write(reinterpret_cast<const char*>(grau.data()), qint64(grau.size()));
            }
        }
        zbar_image_t* bild = zbar_image_create();
        zbar_image_set_format(bild, zbar_fourcc('Y', '8', '0', '0'));
        zbar_image_set_size(bild, bw, bh);
        // With no cleanup handler zbar does not free the pixels. They stay owned by grau, which
        // must outlive the image; the image is destroyed below, before grau goes out of scope.
        zbar_image_set_data(bild, grau.data(), grau.size(), nullptr);
        // Counts pages with at least one code, so two codes on one page still add one.
        if (zbar_scan_image(scanner, bild) > 0)
            ++gefunden;
        zbar_image_destroy(bild);
        ++seite;
    } while (TIFFReadDirectory(tif));
    zbar_image_scanner_destroy(scanner);
    TIFFClose(tif);
    return gefunden;
}

// Writes the images as one G4 TIFF at 300 dpi, each first passed through Gescannt. Success is
// reported only once Abschliessen has succeeded too; the first page that fails ends the work.
bool schreiben(const QString& ziel, const QList<QImage>& seiten)
{
    tiffseiten::Schreibdatei datei;
    if (!datei.Anlegen(ziel))
        return false;
    for (const QImage& s : seiten)
        if (!datei.BildSchreiben(trennblaetter::Gescannt(s, false), 300, 300, tiffseiten::Kompression::G4))
            return false;
    return datei.Abschliessen();
}

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while the application object is built, so this has to be set
    // before it. The offscreen plugin needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3)
        return 2;
    const QString was = a[1];
    if (was == QLatin1String("stapel") && a.size() == 4) {
        QString fehler;
        const QList<int> blaetter = trennblaetter::StapelSchreiben(a[2], a[3], {}, &fehler);
        for (int b : blaetter)
            std::printf("%d\n", b);
        return blaetter.isEmpty() ? 1 : 0;
    }
    if (was == QLatin1String("trennen")) {
        QList<seitentrennung::Befund> befunde;
        // Each run overwrites befunde, so the comparison below uses the last run, while the time
        // is the median of all five.
        const double t = median(5, [&] { befunde = trennen(a[2]); });
        std::printf("%.4f\n", t);
        QList<int> erwartet;
        char zeile[32];
        while (std::fgets(zeile, sizeof zeile, stdin))
            erwartet.append(atoi(zeile));
        int gefunden = 0, falsch = 0;
        // Pages are compared by index from 0. If 0, 10 and 20 are expected and 0, 10 and 15 are
        // flagged, the line reads found=2/3 false_splits=1.
        for (int s = 0; s < befunde.size(); ++s) {
            if (befunde[s].IstTrennseite())
                (erwartet.contains(s) ? gefunden : falsch)++;
        }
        std::printf("found=%d/%d false_splits=%d\n", gefunden, int(erwartet.size()), falsch);
        // The exit code does not reflect the hits; a caller has to read the printed counts.
        return 0;
    }
    if (was == QLatin1String("anker")) {
        int n = 0;
        const double t = median(5, [&] { n = anker(a[2]); });
        std::printf("%.4f\n", t);
        std::fprintf(stderr, "anker: %d Codes\n", n);
        return 0;
    }
    if (was == QLatin1String("ecken") && a.size() == 4) {
        // QFile does not create missing folders, so the folder must exist before the crops are
        // written.
        QDir().mkpath(a[3]);
        // Only a stack that cannot be opened gives -1; finding no code at all is still a success
        // here.
        return anker(a[2], a[3]) >= 0 ? 0 : 1;
    }
    if (was == QLatin1String("seite"))
        return schreiben(a[2], {trennblaetter::Inhaltsseite(1, 300, trennblaetter::Ecke::Briefkopf, 11)}) ? 0 : 1;
    if (was == QLatin1String("ocr")) {
        // The return value is dropped on purpose: the call is made here for what it sets up, which
        // would otherwise fall into the first timed run.
        texterkennung::Verfuegbarkeit();
        QString text;
        const double t = median(3, [&] { texterkennung::TextErkennen(a[2], &text, nullptr); });
        std::printf("%.4f\n", t);
        std::fprintf(stderr, "%d Zeichen\n", int(text.size()));
        return 0;
    }
    if (was == QLatin1String("pdf20")) {
        QList<QImage> seiten;
        for (int s = 0; s < 20; ++s)
            seiten.append(trennblaetter::Inhaltsseite(s + 1, 300, trennblaetter::Ecke::Briefkopf, 13));
        const QString tif = QDir(a[2]).filePath(QStringLiteral("bild.tif"));
        if (!schreiben(tif, seiten))
            return 1;
        // The same images go out once more as single files, so a page-by-page recognition has the
        // same content as the PDF. File numbers start at 0 and sheet numbers at 1: seite00.tif
        // holds sheet 1.
        for (int s = 0; s < 20; ++s)
            if (!schreiben(QDir(a[2]).filePath(QStringLiteral("seite%1.tif").arg(s, 2, 10, QLatin1Char('0'))), {seiten[s]}))
                return 1;
        QString fehler;
        return tiffpdf::IMG2PDF(tif, QDir(a[2]).filePath(QStringLiteral("bild.pdf")), &fehler) == 0 ? 0 : 1;
    }
    if (was == QLatin1String("ocrpdf")) {
        QString text, fehler;
        const double t = median(3, [&] { pdferkennung::TextErkennen(a[2], &text, &fehler); });
        std::printf("%.4f\n", t);
        // Text and error are those of the last of the three runs; the character count shows
        // whether anything was recognised.
        std::fprintf(stderr, "%d Zeichen %s\n", int(text.size()), qPrintable(fehler));
        return 0;
    }
    return 2;
}

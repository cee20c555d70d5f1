// Drives the scan jobs of the benchmarks: making a bilevel TIFF, converting it to PDF, showing its thumbnails,
// scanning from the SANE test device, and the bare libtiff decoding loop the thumbnails are set beside.
#include "scan/sanescanner.h"
#include "scan/seitenleiste.h"
#include "scan/tiffpdf.h"
#include "scan/tiffseiten.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextStream>

#include <tiffio.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Runs one scan job per process, picked by the first argument, and reports through the exit code:
// 0 for success, 1 for a failed job, 2 for an unknown command. The drawn test pages serve only the
// job that makes a TIFF; the other jobs read a given file or scan into one. Timings go to stdout,
// while the thumbnail and decoding jobs print the peak memory to stderr, so those two can be
// compared.
QImage textseite(int nummer)
{
    QImage bild(2480, 3508, QImage::Format_Mono);
    // Index 0 is white and 1 is black, so filling with 0 gives blank paper and setting a bit puts
    // down ink.
    bild.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    bild.fill(0);
    // Seeding with the page number makes a page come out the same on every run.
    QRandomGenerator zufall{quint32(nummer)};
    // Lines of word-like black runs, as a typed letter gives.
    for (int zeile = 300; zeile < 3200; zeile += 60) {
        int x = 250;
        while (x < 2200) {
            const int wort = 40 + int(zufall.bounded(160));
            for (int y = zeile; y < zeile + 30; ++y) {
                // Seven of ten rows hold every stroke, the other three only those where i / 9 is
                // divisible by three: in a word starting at x = 250, the stroke at 250 (27) is
                // solid and the one at 259 (28) is broken. Format_Mono keeps the leftmost pixel in
                // the highest bit, so pixel 250 is mask 0x20 in byte 31.
                uchar* z = bild.scanLine(y);
                // Letters: short strokes with gaps, stable over a few rows as real glyphs are.
                for (int i = x; i < x + wort && i < 2230; i += 9)
                    if ((y - zeile) % 10 < 7 || (i / 9) % 3 == 0)
                        for (int k = i; k < i + 3; ++k)
                            z[k / 8] |= uchar(0x80 >> (k % 8));
            }
            x += wort + 30;
        }
    }
    return bild;
}

int spitzeMb()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    // Linux gives ru_maxrss in kilobytes. It is the peak of the whole process so far, Qt's start
    // included.
    return int(r.ru_maxrss / 1024);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QString befehl = a.value(1);
    if (befehl == QLatin1String("erzeugen")) {
        tiffseiten::Schreibdatei datei;
        if (!datei.Anlegen(a.value(2)))
            return 1;
        const QImage vorlage = textseite(1);
        // Drawing is slow beside writing, so only every seventh page is drawn anew: of ten pages,
        // 0 and 7 get their own picture and the rest share the template.
        for (int i = 0; i < a.value(3).toInt(); ++i)
            if (!datei.BildSchreiben(i % 7 == 0 ? textseite(i) : vorlage, 300, 300, tiffseiten::Kompression::G4))
                return 1;
        return datei.Abschliessen() ? 0 : 1;
    }
    if (befehl == QLatin1String("pdf")) {
        // The conversion inside the running program: the median of several, without the process start.
        std::vector<double> zeiten;
        for (int i = 0; i < 5; ++i) {
            QString fehler;
            // The old target goes before the clock starts, so each run creates its file and the
            // deletion is not timed.
            QFile::remove(a.value(3));
            QElapsedTimer uhr;
            uhr.start();
            if (tiffpdf::IMG2PDF(a.value(2), a.value(3), &fehler) != 0)
                return 1;
            zeiten.push_back(double(uhr.nsecsElapsed()) / 1e9);
        }
        std::sort(zeiten.begin(), zeiten.end());
        std::printf("%.4f\n", zeiten[zeiten.size() / 2]);
        return 0;
    }
    if (befehl == QLatin1String("thumbs")) {
        Seitenleiste leiste;
        leiste.resize(1200, 190);
        leiste.show();
        QEventLoop schleife;
        QObject::connect(&leiste, &Seitenleiste::AlleFertig, &schleife, &QEventLoop::quit);
        leiste.Zeigen(a.value(2));
        // If the last thumbnail was done before this point, its signal has already passed and the
        // loop would never be quit, hence the check first.
        if (leiste.Fertige() < leiste.ThumbCount())
            schleife.exec();
        std::fprintf(stderr, "peak_mb=%d\n", spitzeMb());
        return leiste.Fertige() == leiste.ThumbCount() ? 0 : 1;
    }
    if (befehl == QLatin1String("dekodieren")) {
        TIFF* tif = TIFFOpen(QFile::encodeName(a.value(2)).constData(), "r");
        if (!tif)
            return 1;
        std::vector<char> puffer;
        // TIFFOpen has already loaded the first page, so the body runs before TIFFReadDirectory
        // moves on. Strip size is asked again for each strip because pages may differ.
        do {
            for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
                puffer.resize(std::size_t(TIFFStripSize(tif)));
                TIFFReadEncodedStrip(tif, s, puffer.data(), tmsize_t(puffer.size()));
            }
        } while (TIFFReadDirectory(tif));
        TIFFClose(tif);
        std::fprintf(stderr, "peak_mb=%d\n", spitzeMb());
        return 0;
    }
    if (befehl == QLatin1String("scan")) {
        SaneScanner scanner;
        scanner.GeraetWaehlen(QStringLiteral("test"));
        Scanlauf lauf(scanner);
        ScanEinstellungen e;
        e.aufloesung = 300;
        e.seitenLimit = a.value(3).toInt();
        e.quelle = QStringLiteral("Flatbed");
        e.weitere.insert(QStringLiteral("test-picture"), QStringLiteral("Grid"));
        // A good status is not enough: the number of pages must also match the requested limit.
        return lauf.Ausfuehren(e, a.value(2)) == ScanStatus::Gut && lauf.Seiten() == e.seitenLimit ? 0 : 1;
    }
    return 2;
}

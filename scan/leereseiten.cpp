/*
 * Decides whether a scanned page carries any mark worth keeping, and lists the pages of a TIFF
 * that don't. IstLeer turns the page grey, estimates the paper's brightness, and enters everything
 * clearly darker into a coarse grid of cells inside the margins. It then gathers touching cells
 * into marks and stops at the first one that is long enough. LeereSeiten feeds it reduced pages,
 * together with the resolution they really have after decoding.
 */
#include "scan/leereseiten.h"

#include "scan/tiffseiten.h"

#include <algorithm>
#include <array>
#include <vector>

namespace leereseiten {

namespace {

constexpr double RandMm = 17.0;       // beyond punch holes (their centre lies 12 mm from the edge)
constexpr double ZelleMm = 0.5;
constexpr double MarkeMm = 4.0;       // a mark this long in either direction counts
constexpr int Tintenabstand = 60;     // this much darker than the paper is ink; show-through stays above it
constexpr double PruefDpi = 100.0;

int papierhelligkeit(const QImage& grau)
{
    std::array<qint64, 256> haeufigkeit{};
    for (int y = 0; y < grau.height(); ++y) {
        const uchar* z = grau.constScanLine(y);
        for (int x = 0; x < grau.width(); ++x)
            ++haeufigkeit[z[x]];
    }
    // The brightest level that a tenth of the pixels reach: the paper, even on a page with some content.
    const qint64 grenze = qint64(grau.width()) * grau.height() / 10;
    // Counts down from white until a tenth of the pixels is reached. With 1000 pixels the limit is
    // 100: 50 pixels at 255 and 80 at 240 make 130 at level 240, so 240 is the paper. A few
    // brighter specks therefore don't set the level.
    qint64 summe = 0;
    for (int w = 255; w >= 0; --w) {
        summe += haeufigkeit[std::size_t(w)];
        if (summe >= grenze)
            return w;
    }
    return 255;
}

} // namespace

bool IstLeer(const QImage& seite, double dpi)
{
    // An image that could not be read must not be proposed for deletion, so it counts as not
    // empty.
    if (seite.isNull())
        return false;
    const QImage grau = seite.convertToFormat(QImage::Format_Grayscale8);
    const double pxProMm = (dpi > 0 ? dpi : PruefDpi) / 25.4;
    const int rand = int(RandMm * pxProMm);
    // At least one pixel, because the cell size is a divisor below and would be 0 at a low
    // resolution.
    const int zelle = std::max(1, int(ZelleMm * pxProMm));
    const int x0 = rand, y0 = rand, x1 = grau.width() - rand, y1 = grau.height() - rand;
    // Nothing remains between the margins, so there is nothing to find and the page counts as
    // empty.
    if (x1 <= x0 || y1 <= y0)
        return true;
    const int papier = papierhelligkeit(grau);
    // Dark all over (a black or inverted page) is not empty.
    if (papier < 128)
        return false;
    // With paper at 240, levels below 180 are ink. The check above keeps the threshold at 68 or
    // more.
    const int schwelle = papier - Tintenabstand;
    // Rounded up so that a partial cell at the right or bottom edge has its place in the grid: 695
    // pixels in cells of 3 give 232 columns.
    const int spalten = (x1 - x0 + zelle - 1) / zelle;
    const int zeilen = (y1 - y0 + zelle - 1) / zelle;
    // One value per cell, row by row: 0 no ink, 1 ink not yet visited, 2 already part of a mark. A
    // single dark pixel is enough to set a cell.
    std::vector<quint8> tinte(std::size_t(spalten) * std::size_t(zeilen), 0);
    for (int y = y0; y < y1; ++y) {
        const uchar* z = grau.constScanLine(y);
        const std::size_t zeile = std::size_t((y - y0) / zelle) * std::size_t(spalten);
        for (int x = x0; x < x1; ++x)
            if (z[x] < schwelle)
                tinte[zeile + std::size_t((x - x0) / zelle)] = 1;
    }
    // Marks are 8-connected groups of inked cells; the first one long enough decides.
    const int markeZellen = std::max(2, int(MarkeMm / ZelleMm));
    std::vector<int> stapel;
    for (int start = 0; start < int(tinte.size()); ++start) {
        if (tinte[std::size_t(start)] != 1)
            continue;
        int minX = start % spalten, maxX = minX, minY = start / spalten, maxY = minY;
        tinte[std::size_t(start)] = 2;
        // An explicit stack instead of recursion, so a large inked area can't exhaust the call
        // stack.
        stapel.assign(1, start);
        while (!stapel.empty()) {
            const int c = stapel.back();
            stapel.pop_back();
            const int cx = c % spalten, cy = c / spalten;
            minX = std::min(minX, cx);
            maxX = std::max(maxX, cx);
            minY = std::min(minY, cy);
            maxY = std::max(maxY, cy);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = cx + dx, ny = cy + dy;
                    if (nx < 0 || ny < 0 || nx >= spalten || ny >= zeilen)
                        continue;
                    const std::size_t n = std::size_t(ny) * std::size_t(spalten) + std::size_t(nx);
                    if (tinte[n] == 1) {
                        // Marked when pushed, not when popped, so a cell gets onto the stack only
                        // once even though several neighbours reach it.
                        tinte[n] = 2;
                        stapel.push_back(int(n));
                    }
                }
        }
        // The extent decides, not the amount of ink, so a thin line counts and a compact blot may
        // not. Both ends belong to the mark: columns 10 to 17 are 8 cells.
        if (maxX - minX + 1 >= markeZellen || maxY - minY + 1 >= markeZellen)
            return false;
    }
    return true;
}

QList<int> LeereSeiten(const QString& datei)
{
    QList<int> leer;
    auto tif = tiffseiten::Lesedatei::Oeffnen(datei, nullptr);
    // A file that can't be opened gives the same empty list as a file without empty pages.
    if (!tif)
        return leer;
    for (int i = 0; i < tif->Seitenzahl(); ++i) {
        if (!tif->Seite(i))
            continue;
        const tiffseiten::SeitenInfo info = tif->Info();
        const double dpi = info.aufloesungX > 0 ? info.aufloesungX : 200.0;
        // Pages are only ever reduced: 300 dpi gives a factor of 1/3, so 2480 pixels are limited
        // to 826, while a page of 100 dpi or less keeps its size.
        const double faktor = std::min(1.0, PruefDpi / dpi);
        const QSize grenze(std::max(1, int(info.breite * faktor)), std::max(1, int(info.hoehe * faktor)));
        const QImage bild = tif->Lesen(nullptr, grenze);
        // The resolution follows from the width actually decoded: 2480 pixels at 300 dpi that
        // arrive as 1240 are judged at 150 dpi. This keeps the margin in IstLeer right in
        // millimetres.
        if (!bild.isNull() && IstLeer(bild, dpi * double(bild.width()) / double(info.breite)))
            leer.append(i + 1);
    }
    return leer;
}

} // namespace leereseiten

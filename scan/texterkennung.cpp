/*
 * Passes the recognition calls on to the function table of the program module and counts black
 * pixels itself. As SchwarzePixel does not go through the table, pages can be sorted out by their
 * pixels without the recognition module.
 */
#include "scan/texterkennung.h"

#include "common/programmmodul.h"
#include "scan/texterkennungmodul.h"

#include <algorithm>
#include <utility>

namespace texterkennung {
namespace {

const Modul& modul()
{
    return programmmodul::Laden<Modul>("texterkennung");
}

} // namespace

Sprachdaten Verfuegbarkeit()
{
    return modul().Verfuegbarkeit();
}

bool TextErkennen(const QString& datei, QString* text, QString* fehler)
{
    return modul().TextErkennen(datei, text, fehler);
}

QString BildErkennen(const QImage& bild)
{
    return modul().BildErkennen(bild);
}

bool SeiteErkennen(QImage seite, QString* text)
{
    // Moved, not copied: the module empties its parameter before the engine starts, and a copy
    // held here would keep the pixels in memory.
    return modul().SeiteErkennen(std::move(seite), text);
}

qint64 ErkannteSeiten()
{
    return modul().ErkannteSeiten();
}

int SchwarzePixel(const QImage& bild, const QRect& bereich)
{
    // The loops below read raw scan lines without bounds checks, so the area must lie inside the
    // image.
    const QRect r = bereich.intersected(bild.rect());
    if (r.isEmpty())
        return 0;
    int anzahl = 0;
    switch (bild.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: {
        const bool msb = bild.format() == QImage::Format_Mono;
        // Either index can be black, depending on the colour table; without a black entry the
        // count is 0.
        int schwarzIndex = -1;
        for (int i = 0; i < std::min<int>(2, bild.colorCount()); ++i)
            if ((bild.color(i) & 0xFFFFFF) == 0)
                schwarzIndex = i;
        if (schwarzIndex < 0)
            return 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const uchar* zeile = bild.constScanLine(y);
            int gesetzt = 0;
            for (int x = r.left(); x <= r.right(); ++x) {
                // Pixel 10 lies in byte 1: bit 5 when the highest bit comes first, bit 2
                // otherwise.
                const int bit = msb ? 7 - (x & 7) : (x & 7);
                gesetzt += (zeile[x >> 3] >> bit) & 1;
            }
            // With black at index 0 the clear bits are the black ones.
            anzahl += schwarzIndex == 1 ? gesetzt : r.width() - gesetzt;
        }
        return anzahl;
    }
    case QImage::Format_Grayscale8:
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const uchar* zeile = bild.constScanLine(y);
            for (int x = r.left(); x <= r.right(); ++x)
                anzahl += zeile[x] == 0;
        }
        return anzahl;
    default: {
        // Only the cut-out is converted, so its coordinates start at 0; the mask below drops the
        // alpha byte.
        const QImage farbe = bild.copy(r).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < farbe.height(); ++y) {
            const auto* zeile = reinterpret_cast<const QRgb*>(farbe.constScanLine(y));
            for (int x = 0; x < farbe.width(); ++x)
                anzahl += (zeile[x] & 0xFFFFFF) == 0;
        }
        return anzahl;
    }
    }
}

} // namespace texterkennung

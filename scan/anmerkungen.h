#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QImage;
class QPainter;

// Annotations of a page: lines, marker strokes, notes and rectangles drawn over the page without touching its
// pixels. They live in the page's directory of the TIFF file (a private text tag), so every page operation
// carries them along; the page's pixels get them only when a document leaves for TIRVO.
namespace anmerkungen {

// The numbers of the tool menu.
enum class Werkzeug {
    Keins = 0,
    Freihand = 2,
    Textmarker = 3,
    Linie = 4,
    Rechteck = 5,
    RechteckGefuellt = 6,
    Notiz = 7,
    FarbigeNotiz = 8,
};

bool IstWerkzeug(int nummer);

// Coordinates are page pixels of the page as it is stored (not as a view may turn it).
struct Anmerkung
{
    Werkzeug art = Werkzeug::Keins;
    QList<QPoint> punkte; // a path for Freihand, otherwise two corners / the two ends of a line
    QColor farbe;
    int breite = 1;       // stroke width in page pixels
    QString text;         // notes

    QRect Rahmen() const;
    bool operator==(const Anmerkung&) const = default;
};

using Liste = QList<Anmerkung>;

// A new annotation of tool `art` from `von` to `bis`, in the tool's colour and with a stroke that suits a page of
// `aufloesung` dots per inch.
Anmerkung Neu(Werkzeug art, QPoint von, QPoint bis, float aufloesung);

// The tag's text (compact JSON) and back. An unreadable text gives no annotations.
QByteArray Kodieren(const Liste& liste);
Liste Dekodieren(const QByteArray& text);

// Paints the annotations in page coordinates (the painter's transform places the page).
void Zeichnen(QPainter& maler, const Liste& liste);
// The page with its annotations burnt in. Without annotations the page comes back as it is; with them it is
// colour (a marker stroke on a bilevel page must stay visible as a marker).
QImage Einbrennen(const QImage& seite, const Liste& liste);

// The annotations of a page of size `groesse` after `viertel` quarter turns clockwise of the page.
Liste Drehen(const Liste& liste, int viertel, QSize groesse);

// The topmost annotation at `punkt` (within `toleranz` page pixels of a line), -1 when none.
int Treffer(const Liste& liste, QPoint punkt, int toleranz);

} // namespace anmerkungen

#pragma once

#include <QPainter>
#include <QString>

// The printable separator sheets and stacks scanned from them (tests and benchmarks).
namespace trennblaetter {

inline const QString TextBlatt = QStringLiteral("TrennSeiteText.pdf");
inline const QString BarcodeBlatt = QStringLiteral("TrennSeiteBarcode.pdf");

// Paints Interleaved 2 of 5 of `ziffern` (an even count) as vector bars with their quiet zones into `rahmen`
// (left edge of the quiet zone, top and height of the bars), a narrow element `modul` wide, wide ones three times
// that. Returns the width used.
qreal I25Zeichnen(QPainter& maler, const QString& ziffern, QPointF links, qreal hoehe, qreal modul);

// Writes both sheets as A4 PDF into `ordner`; false with `fehler` set.
bool BlaetterSchreiben(const QString& ordner, QString* fehler);

} // namespace trennblaetter

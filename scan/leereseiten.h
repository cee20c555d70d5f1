#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Pages that look empty, to be proposed for deletion (never deleted by themselves). A page is empty when,
// away from its margins (punch holes, edges of the sheet), nothing darker than its paper by a clear step forms a
// mark larger than a few millimetres: specks and dust are ignored, as is grey show-through from the back.
namespace leereseiten {

// `seite` at `dpi` (a reduced image is enough: about 100 dpi).
bool IstLeer(const QImage& seite, double dpi);

// The empty pages of a TIFF file (1-based), each page decoded at a reduced size. Unreadable pages count as
// not empty.
QList<int> LeereSeiten(const QString& datei);

} // namespace leereseiten

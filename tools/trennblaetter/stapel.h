#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Scanned stacks made from the separator sheets: each sheet rendered from its PDF as a scanner would see it,
// content pages between them, everything from a fixed seed.
namespace trennblaetter {

enum class Lage { Gerade, Kopfueber, Schief };

// A sheet of the PDF `pdf` at `dpi`, turned or skewed by `grad` (speckled when skewed), as grey; with
// `blass` in faint toner on grey paper.
QImage Blattbild(const QString& pdf, int dpi, Lage lage, qreal grad, bool blass, quint32 saat);

// What a content page carries in its top-left corner (where a sheet has its mark).
enum class Ecke { Briefkopf, Code128, QrCode, AndereI25 };
// A content page `nummer` at `dpi` as grey: lines of text, with the given corner.
QImage Inhaltsseite(int nummer, int dpi, Ecke ecke, quint32 saat);

// A page as a scanner delivers it: bilevel (Format_Mono) or as grey without pure black.
QImage Gescannt(const QImage& grau, bool graustufen);

struct Stapelangaben
{
    int seiten = 100;
    int dpi = 300;
    bool graustufen = false;
    quint32 saat = 4711;
    // When set, the same stack is also written as a grey scan there (one rendering for both).
    QString grauZiel;
};

// Writes the stack of `angaben.seiten` pages with ten barcode sheets (three upside down, three skewed and
// speckled, one faint) into `ziel`; returns the 0-based numbers of the sheet pages, empty with `fehler` set on
// failure. `pdfOrdner` holds the sheets.
QList<int> StapelSchreiben(const QString& pdfOrdner, const QString& ziel, const Stapelangaben& angaben,
                           QString* fehler);

} // namespace trennblaetter

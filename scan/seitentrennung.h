#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// Splitting a scanned stack at its separator sheets. The work is in two halves: the analysis only reads the scan
// file (on workers, page by page, cancellable); writing the documents follows only when every page was read, so a
// broken page or a cancel leaves everything as it was.
//
// A sheet is found by its top-left corner: the barcode sheet carries an Interleaved 2 of 5 code holding
// "99881122", the text sheet the word "TrennSeite". Only pages whose probe band (the middle third of the width,
// just below the top) is almost white are tested at all. The areas were laid out for a page shown 1000 screen
// pixels wide; here they are taken in that proportion of the page image, whatever its resolution.
namespace seitentrennung {

inline constexpr int Bezugsbreite = 1000;
inline const QString TrennBarcode = QStringLiteral("99881122");
inline const QString TrennWort = QStringLiteral("TrennSeite");

struct Optionen
{
    bool barcode = false;
    bool text = false;
    bool Irgendeine() const { return barcode || text; }
};

// The probe band, the black-pixel bound below which a page is tested, and the corner cut-out, for a page
// `breite` pixels wide.
QRect Probenbereich(int breite);
int Schwelle(int breite);
QRect Ausschnitt(int breite);

// Hand: a sheet the reviewer named.
enum class Fund { Inhalt, Barcode, Text, Hand };

struct Befund
{
    Fund fund = Fund::Inhalt;
    // The page's probe band was almost empty, so its corner was read.
    bool gepruft = false;
    // The Interleaved 2 of 5 lines read from the corner (a barcode sheet's, or a content page's code).
    QStringList barcodes;
    // Looks like a sheet (empty probe band, marks in the corner) but nothing was read there.
    bool unsicher = false;
    bool IstTrennseite() const { return fund != Fund::Inhalt; }
};

// Tests one page image. `texterkennung` recognises a cut-out (the real one by default; tests count calls).
using TextFunktion = std::function<QString(const QImage&)>;
Befund SeitePruefen(const QImage& seite, const Optionen& optionen, const TextFunktion& texterkennung = {});

struct Analyse
{
    QList<Befund> seiten;
    QString fehler;
    bool abgebrochen = false;
    bool Gut() const { return fehler.isEmpty() && !abgebrochen; }
};

// Tests every page of `datei` on workers. `fertig` counts the pages done (for the progress shown meanwhile);
// setting `abbrechen` stops at the next page. A page that cannot be decoded fails the whole analysis with a
// German message naming it.
Analyse Analysieren(const QString& datei, const Optionen& optionen, std::atomic_int& fertig,
                    const std::atomic_bool& abbrechen, const TextFunktion& texterkennung = {});

// A document of the stack: its file and its pages (1-based, in scan order).
struct Dokument
{
    QString datei;
    QList<int> seiten;
    // The codes read from the sheet in front of it (none before the first sheet).
    QStringList blattBarcodes;
};

// The document files for the analysed pages: the scan file's name without extension + "_" + a number of at least
// three digits + ".tif", numbers whose file exists skipped; every sheet takes a new number, even when no page
// follows it. Documents without pages are not listed.
QList<Dokument> Planen(const QString& scandatei, const QList<Befund>& seiten);

// Writes the documents, each complete under a temporary name before it gets its own; the pages are copied byte
// for byte. On failure the documents of this call are removed again (the scan file still holds all pages) and
// false comes back with `fehler` set.
bool Schreiben(const QString& scandatei, const QList<Dokument>& dokumente, QString* fehler);

// The reviewer's decisions over an analysis: which pages are sheets. Each step can be undone; the documents are
// those the separation makes of the pages with these decisions.
class Trennungspruefung final
{
public:
    Trennungspruefung(QString scandatei, QList<Befund> befunde);

    const QList<Befund>& Befunde() const { return m_befunde; }
    int Seitenzahl() const { return int(m_befunde.size()); }
    bool IstTrennseite(int seite) const;
    // A sheet becomes a content page again; a content page becomes a sheet (it is dropped); the mark of a sheet
    // goes to another page. false when the step does not apply (nothing changes).
    bool Entfernen(int seite);
    bool Hinzufuegen(int seite);
    bool Verschieben(int von, int nach);
    bool KannRueckgaengig() const { return !m_schritte.empty(); }
    bool Rueckgaengig();
    QList<Dokument> Dokumente() const;

private:
    void merken();

    QString m_scandatei;
    QList<Befund> m_befunde;
    std::vector<QList<Befund>> m_schritte;
};

// The barcode a document gives its name: the first code of any kind on its first page, else what follows
// "99881122" on its sheet (`blattBarcodes`); none when neither has one.
std::optional<QString> BarcodeFuerDateiname(const QString& datei, const QStringList& blattBarcodes);

} // namespace seitentrennung

#pragma once

#include "scan/anmerkungen.h"

#include <QList>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

// One page of a new file: page `seite` (0-based) of `datei`, turned by `viertel` quarter turns clockwise. Its
// annotations go along (turned with it) unless `anmerkungen` replaces them; `einbrennen` paints them into the
// page's pixels instead.
struct Seitenquelle
{
    Seitenquelle() = default;
    Seitenquelle(const QString& d, int s, int v = 0) : datei(d), seite(s), viertel(v) {}

    QString datei;
    int seite = 0;
    int viertel = 0;
    std::optional<anmerkungen::Liste> anmerkungen;
    bool einbrennen = false;
};

// Writes `seiten` as the content of `ziel`: under a temporary name beside it, flushed, then renamed over it.
// Pages that are not turned keep their bytes. false with `fehler` (German) set; `ziel` is then unchanged.
bool SeitenZusammenstellen(const QList<Seitenquelle>& seiten, const QString& ziel, QString* fehler);

// Writes the area `bereich` (page pixels) of page `seite` (1-based) of `datei` as a one-page bilevel G4 TIFF
// `ziel`, for barcode reading and text recognition. Only the part of the area on the page counts; when none of it
// is, the whole page is written and `ganzeSeite` says so. false with `fehler` (German) when nothing was written.
bool AusschnittSchreiben(const QString& datei, int seite, const QRect& bereich, const QString& ziel, bool* ganzeSeite,
                         QString* fehler);

// Whether any page of `datei` carries annotations.
bool HatAnmerkungen(const QString& datei);

// Where the pages of a scan go in the scan file.
enum class Scanziel { Neu, Anhaengen, Einfuegen };

// The multi-page TIFF file the scan window works on. Every operation changes the file at once and is recorded
// in an undo journal: the file's state before it stays in the journal folder (a hard link to the replaced file,
// so nothing is copied), and undoing renames it back, byte for byte. The journal lasts until `JournalBeenden`
// (hand-over or deletion of the file). Page numbers are 1-based, as the window counts them.
class Seitendokument final
{
public:
    Seitendokument(const QString& pfad, const QString& journalordner);
    ~Seitendokument();
    Seitendokument(const Seitendokument&) = delete;
    Seitendokument& operator=(const Seitendokument&) = delete;

    const QString& Pfad() const { return m_pfad; }
    // 0 when the file is missing or unreadable.
    int Seitenzahl() const;
    const QString& Fehler() const { return m_fehler; }

    // `viertel` > 0 turns right, < 0 left.
    bool Drehen(int seite, int viertel);
    bool SeiteLoeschen(int seite);
    // Several pages in one step (the proposed blank pages).
    bool SeitenLoeschen(const QList<int>& seiten);
    // Removes every page; the file goes (an undo brings it back).
    bool AlleLoeschen();
    // Moves page `ThumbNr` before page `ZielThumb` (Seitenzahl() + 1: behind the last page). Nothing happens when
    // `ZielThumb` is 0, `ThumbNr` or `ThumbNr` + 1 (returns false with no error). `neueSeite` gets the page the
    // view shows afterwards: `ZielThumb` − 1 when the page moved forward, else `ZielThumb`.
    bool Verschieben(int ThumbNr, int ZielThumb, int* neueSeite = nullptr);
    // All pages of `quelle` before page `vorSeite` / behind the last page.
    bool Einfuegen(const QString& quelle, int vorSeite);
    bool Anhaengen(const QString& quelle);
    // The pages of a scan batch file: a new scan replaces the file, the others append or insert before
    // `vorSeite`. One undo step.
    bool ScanUebernehmen(const QString& stapel, Scanziel ziel, int vorSeite);
    anmerkungen::Liste Anmerkungen(int seite) const;
    // Replaces the annotations of page `seite`; `bezeichnung` names the step ("Anmerkung hinzufügen").
    bool AnmerkungenSetzen(int seite, const anmerkungen::Liste& liste, const QString& bezeichnung);
    // Paints every page's annotations into its pixels (a TIFF for TIRVO shows them to every viewer). Nothing
    // happens (true) when there are none.
    bool AnmerkungenEinbrennen();
    // Writes `seiten` (in page order) into `teildatei` without changing the document.
    bool SeitenSpeichern(const QList<int>& seiten, const QString& teildatei);
    // The partial document of the hand-over: `seiten` go into `teildatei` and leave the document (one step).
    bool SeitenHerausloesen(const QList<int>& seiten, const QString& teildatei);

    bool KannRueckgaengig() const { return !m_rueckgaengig.empty(); }
    bool KannWiederholen() const { return !m_wiederholen.empty(); }
    // "Rückgängig: Seite 3 löschen" / "Wiederholen: …"; empty when there is nothing to undo or redo.
    QString RueckgaengigText() const;
    QString WiederholenText() const;
    bool Rueckgaengig();
    bool Wiederholen();
    // Forgets the journal and removes its states.
    void JournalBeenden();

private:
    struct Schritt
    {
        QString bezeichnung;
        QString zustand; // the file's state in the journal; empty: the file did not exist
    };
    bool aendern(const QString& bezeichnung, const QList<Seitenquelle>& seiten);
    bool zustandSichern(QString* zustand);
    bool zustandHerstellen(const QString& zustand);
    bool zuruecknehmen(std::vector<Schritt>& von, std::vector<Schritt>& nach);
    QList<Seitenquelle> alleSeiten() const;
    bool fehler(const QString& text);
    bool pruefen(int seite);
    void stapelLeeren(std::vector<Schritt>& stapel);

    QString m_pfad;
    QString m_journalordner;
    QString m_fehler;
    std::vector<Schritt> m_rueckgaengig;
    std::vector<Schritt> m_wiederholen;
    int m_naechsterZustand = 0;
};

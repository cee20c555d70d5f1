/*
 * Builds and edits multi-page TIFF files by describing the wanted result as a list of source pages
 * and writing the whole target anew from it. The document's operations take the identity list of
 * the current file, change, drop or insert entries, and pass it to `aendern`, which saves the old
 * state, lets `SeitenZusammenstellen` write the file and records the step. Undo and redo share one
 * routine that swaps the file with a saved state and moves the step between two stacks. The page
 * count is read from the file on each call, so nothing here caches the document's content.
 */
#include "scan/seitendokument.h"

#include "assignment/sicheresschreiben.h"
#include "scan/tiffseiten.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTransform>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>

#include <unistd.h>

namespace {

QString nativ(const QString& pfad) { return QDir::toNativeSeparators(pfad); }

// JPEG is tested first, so a JPEG page stays JPEG even with annotations burnt in. G4 holds only
// black and white, so a bilevel page that has gained colour falls through to LZW.
tiffseiten::Kompression kompressionFuer(const tiffseiten::SeitenInfo& info, bool farbig)
{
    if (info.kompression == 7 /* COMPRESSION_JPEG */)
        return tiffseiten::Kompression::Jpeg;
    return info.IstBitonal() && !farbig ? tiffseiten::Kompression::G4 : tiffseiten::Kompression::Lzw;
}

// A turned page or one with annotations burnt in: decoded and written anew in the kind of compression it had
// (bilevel G4, JPEG stays JPEG, everything else LZW; a bilevel page with burnt-in annotations becomes colour).
bool neuSchreiben(tiffseiten::Lesedatei& quelle, int viertel, const anmerkungen::Liste& einzubrennen,
                  tiffseiten::Schreibdatei& ziel, QString* fehler)
{
    // `fehler` must not be null here: failures are written through it unchecked. The caller passes
    // the address of its own local text.
    const tiffseiten::SeitenInfo info = quelle.Info();
    QImage bild = quelle.Lesen(fehler);
    if (bild.isNull())
        return false;
    // One bit per pixel leaves no room for coloured annotations or for turning with grey levels,
    // so bilevel pages are widened before either happens.
    if (bild.format() == QImage::Format_Mono)
        bild = bild.convertToFormat(QImage::Format_Grayscale8);
    bild = anmerkungen::Einbrennen(bild, einzubrennen);
    // C++ keeps the sign in `%`, hence the added 4: one turn to the left, -1, gives (-1 + 4) % 4 =
    // 3, that is 270 degrees clockwise; 5 gives 1.
    const int drehung = ((viertel % 4) + 4) % 4;
    bild = bild.transformed(QTransform().rotate(90.0 * drehung));
    // After an odd number of quarter turns the old rows run along the new columns, so the two
    // resolutions change places. A page of 200 by 100 dpi is written as 100 by 200 and keeps its
    // physical proportions.
    const bool quer = drehung % 2 == 1;
    const float x = quer ? info.aufloesungY : info.aufloesungX;
    const float y = quer ? info.aufloesungX : info.aufloesungY;
    if (!ziel.BildSchreiben(bild, x, y, kompressionFuer(info, !einzubrennen.isEmpty()))) {
        *fehler = ziel.Fehler();
        return false;
    }
    return true;
}

// A hard link shares the data with `von`, so it preserves the old content only as long as the file
// is replaced by a new one and not written in place. Where linking fails, for example across file
// systems, a real copy takes over. `nach` must not exist yet, because both calls refuse an
// existing target.
bool verknuepfenOderKopieren(const QString& von, const QString& nach)
{
    if (::link(QFile::encodeName(von).constData(), QFile::encodeName(nach).constData()) == 0)
        return true;
    return QFile::copy(von, nach);
}

} // namespace

bool SeitenZusammenstellen(const QList<Seitenquelle>& seiten, const QString& ziel, QString* fehler)
{
    QString text;
    if (seiten.isEmpty()) {
        if (fehler)
            *fehler = QStringLiteral("Eine TIFF-Datei ohne Seiten kann nicht geschrieben werden.");
        return false;
    }
    tiffseiten::Schreibdatei schreiber;
    if (!schreiber.Anlegen(ziel)) {
        if (fehler)
            *fehler = schreiber.Fehler();
        return false;
    }
    {
        // Each source is opened once and kept by path, however many pages come from it. The
        // enclosing block ends the life of all readers before the target is completed, which
        // matters because `aendern` names the same file as source and target.
        std::map<QString, std::unique_ptr<tiffseiten::Lesedatei>> quellen;
        for (const Seitenquelle& s : seiten) {
            auto& quelle = quellen[s.datei];
            // The first page of a file finds an empty slot and opens it; later pages of the same
            // path skip the right-hand side.
            if (!quelle && !(quelle = tiffseiten::Lesedatei::Oeffnen(s.datei, &text))) {
                if (fehler)
                    *fehler = text;
                return false;
            }
            if (!quelle->Seite(s.seite)) {
                if (fehler)
                    *fehler = QStringLiteral("Seite %1 der Datei %2 kann nicht gelesen werden.")
                                  .arg(s.seite + 1)
                                  .arg(nativ(s.datei));
                return false;
            }
            // An optional that holds an empty list still counts as set: it removes the page's
            // annotations, while an unset one keeps those stored in the source.
            const anmerkungen::Liste liste = s.anmerkungen ? *s.anmerkungen
                                                           : anmerkungen::Dekodieren(quelle->Anmerkungen());
            const tiffseiten::SeitenInfo info = quelle->Info();
            // A page without annotations ignores the burn-in wish and can therefore still be
            // copied raw.
            const bool einbrennen = s.einbrennen && !liste.isEmpty();
            // Burnt-in annotations are handed over as an empty array, otherwise they would be in
            // the pixels and in the stored list too. For the rest, `Drehen` gets the page size
            // from before the turn, since the list still refers to the unturned page.
            schreiber.AnmerkungenSetzen(
                einbrennen ? QByteArray()
                           : anmerkungen::Kodieren(anmerkungen::Drehen(liste, s.viertel, QSize(int(info.breite), int(info.hoehe)))));
            // Full turns such as 4 or -4 count as not turned and take the raw copy, which avoids
            // decoding and so a second lossy JPEG pass.
            const bool gut = s.viertel % 4 == 0 && !einbrennen
                                 ? schreiber.RohKopieren(*quelle)
                                 : neuSchreiben(*quelle, s.viertel, einbrennen ? liste : anmerkungen::Liste(), schreiber, &text);
            if (!gut) {
                if (fehler)
                    *fehler = text.isEmpty() ? schreiber.Fehler() : text;
                return false;
            }
        }
    }
    // The sources are closed now: on Windows a file open for reading cannot be replaced.
    if (!schreiber.Abschliessen()) {
        if (fehler)
            *fehler = schreiber.Fehler();
        return false;
    }
    return true;
}

bool AusschnittSchreiben(const QString& datei, int seite, const QRect& bereich, const QString& ziel, bool* ganzeSeite,
                         QString* fehler)
{
    QString text;
    auto tif = tiffseiten::Lesedatei::Oeffnen(datei, &text);
    // `text` doubles as the failure flag: once it is filled, the page is not read and the null
    // image leads to the common error exit below. Past that exit `tif` is known to be valid.
    if (tif && !tif->Seite(seite - 1))
        text = QStringLiteral("Seite %1 der Datei %2 kann nicht gelesen werden.").arg(seite).arg(nativ(datei));
    QImage bild = tif && text.isEmpty() ? tif->Lesen(&text) : QImage();
    if (bild.isNull()) {
        if (fehler)
            *fehler = text;
        return false;
    }
    // The resolution is fetched while the reader is still open; the reader is then closed before
    // anything is written.
    const tiffseiten::SeitenInfo info = tif->Info();
    tif.reset();
    // An area reaching over the edge is cut to the page: x 200 and width 100 on a page 250 pixels
    // wide leaves a width of 50. An area wholly outside leaves nothing, and then the full image is
    // kept.
    const QRect teil = bereich.intersected(bild.rect());
    const bool ganz = teil.width() <= 0 || teil.height() <= 0;
    if (ganzeSeite)
        *ganzeSeite = ganz;
    if (!ganz)
        bild = bild.copy(teil);
    // G4 stores two levels, so anything not already bilevel is split at a fixed threshold: 127
    // becomes black, 128 becomes white.
    if (bild.format() != QImage::Format_Mono) {
        bild = bild.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < bild.height(); ++y) {
            uchar* zeile = bild.scanLine(y);
            for (int x = 0; x < bild.width(); ++x)
                zeile[x] = zeile[x] < 128 ? 0 : 255;
        }
    }
    tiffseiten::Schreibdatei schreiber;
    if (!schreiber.Anlegen(ziel) ||
        !schreiber.BildSchreiben(bild, info.aufloesungX, info.aufloesungY, tiffseiten::Kompression::G4) ||
        !schreiber.Abschliessen()) {
        if (fehler)
            *fehler = schreiber.Fehler();
        return false;
    }
    return true;
}

bool HatAnmerkungen(const QString& datei)
{
    auto tif = tiffseiten::Lesedatei::Oeffnen(datei, nullptr);
    // Stops at the first page with a non-empty list. A file that cannot be opened, or a page that
    // cannot be selected, counts as having none.
    for (int i = 0; tif && i < tif->Seitenzahl(); ++i)
        if (tif->Seite(i) && !anmerkungen::Dekodieren(tif->Anmerkungen()).isEmpty())
            return true;
    return false;
}

// The folder gets its trailing separator here because the state names are formed by plain
// concatenation. The clean-up goes by the file name alone, so two live objects for files of the
// same name must not share a journal folder: the second would delete the first one's states.
Seitendokument::Seitendokument(const QString& pfad, const QString& journalordner)
    : m_pfad(pfad), m_journalordner(journalordner)
{
    if (!m_journalordner.isEmpty() && !m_journalordner.endsWith(QLatin1Char('/')) &&
        !m_journalordner.endsWith(QDir::separator()))
        m_journalordner += QDir::separator();
    // States left behind by an earlier run of the program belong to no journal any more.
    const QString praefix = QStringLiteral("~") + QFileInfo(m_pfad).fileName() + QLatin1Char('.');
    for (const QString& name : QDir(m_journalordner).entryList(QDir::Files))
        if (name.startsWith(praefix, Qt::CaseInsensitive))
            QFile::remove(m_journalordner + name);
}

// The states go with the object, so undo does not outlast it.
Seitendokument::~Seitendokument()
{
    JournalBeenden();
}

int Seitendokument::Seitenzahl() const
{
    if (!QFileInfo::exists(m_pfad))
        return 0;
    auto datei = tiffseiten::Lesedatei::Oeffnen(m_pfad, nullptr);
    return datei ? datei->Seitenzahl() : 0;
}

// Returns false so that a failing method can record the text and leave in one statement.
bool Seitendokument::fehler(const QString& text)
{
    m_fehler = text;
    return false;
}

// Takes 1-based numbers, as the public methods do. A missing file has 0 pages, so every number is
// refused.
bool Seitendokument::pruefen(int seite)
{
    const int anzahl = Seitenzahl();
    if (seite < 1 || seite > anzahl)
        return fehler(QStringLiteral("Die Datei %1 hat keine Seite %2.").arg(nativ(m_pfad)).arg(seite));
    return true;
}

// The identity list: written back as it is, it would copy each page raw. Its indices are 0-based,
// hence the `seite - 1` in the methods that edit it.
QList<Seitenquelle> Seitendokument::alleSeiten() const
{
    QList<Seitenquelle> seiten;
    const int anzahl = Seitenzahl();
    for (int i = 0; i < anzahl; ++i)
        seiten.append({m_pfad, i});
    return seiten;
}

// An empty `zustand` together with true means that there was no file to save, and restoring it
// later means removing the file.
bool Seitendokument::zustandSichern(QString* zustand)
{
    zustand->clear();
    if (!QFileInfo::exists(m_pfad))
        return true;
    QDir().mkpath(m_journalordner);
    // For `scan.tif` the names run `~scan.tif.0.ablavo`, `~scan.tif.1.ablavo` and so on. The
    // counter only goes up, so the states of both stacks never collide, and the prefix is the one
    // the constructor looks for.
    const QString name = m_journalordner + QStringLiteral("~") + QFileInfo(m_pfad).fileName() + QLatin1Char('.') +
                         QString::number(m_naechsterZustand++) + QStringLiteral(".ablavo");
    // A leftover of this name would make both the link and the copy fail.
    QFile::remove(name);
    if (!verknuepfenOderKopieren(m_pfad, name))
        return fehler(QStringLiteral("Der Stand der Datei %1 kann nicht für das Rückgängigmachen gesichert werden: %2")
                          .arg(nativ(m_pfad), sicheresschreiben::Ursache(errno)));
    *zustand = name;
    return true;
}

// The rename uses up the state: its journal name is gone afterwards, so the step that held it has
// to leave its stack. If it fails, the document and the state remain as they were.
bool Seitendokument::zustandHerstellen(const QString& zustand)
{
    if (zustand.isEmpty()) {
        if (QFileInfo::exists(m_pfad) && !QFile::remove(m_pfad))
            return fehler(QStringLiteral("Die Datei %1 kann nicht entfernt werden.").arg(nativ(m_pfad)));
        return true;
    }
    if (::rename(QFile::encodeName(zustand).constData(), QFile::encodeName(m_pfad).constData()) != 0)
        return fehler(QStringLiteral("Die Datei %1 kann nicht zurückgesetzt werden: %2")
                          .arg(nativ(m_pfad), sicheresschreiben::Ursache(errno)));
    return true;
}

// Deletes the state files before forgetting their names; steps with an empty state have no file to
// delete.
void Seitendokument::stapelLeeren(std::vector<Schritt>& stapel)
{
    for (const Schritt& s : stapel)
        if (!s.zustand.isEmpty())
            QFile::remove(s.zustand);
    stapel.clear();
}

// The common path of all changing operations. The state is saved before the write, because
// afterwards the old content would be reachable under no name. A step is recorded only on success;
// on failure its state is deleted and the redo stack survives.
bool Seitendokument::aendern(const QString& bezeichnung, const QList<Seitenquelle>& seiten)
{
    m_fehler.clear();
    Schritt schritt{bezeichnung, QString()};
    if (!zustandSichern(&schritt.zustand))
        return false;
    bool gut = true;
    // A TIFF needs at least one page, so an empty list means removing the file; the saved state
    // still holds its content for undo.
    if (seiten.isEmpty()) {
        if (!QFile::remove(m_pfad))
            gut = fehler(QStringLiteral("Die Datei %1 kann nicht gelöscht werden.").arg(nativ(m_pfad)));
    } else {
        gut = SeitenZusammenstellen(seiten, m_pfad, &m_fehler);
    }
    if (!gut) {
        if (!schritt.zustand.isEmpty())
            QFile::remove(schritt.zustand);
        return false;
    }
    m_rueckgaengig.push_back(schritt);
    // The redo states belong to a course of changes that this new step has just left.
    stapelLeeren(m_wiederholen);
    return true;
}

// Only the sign of `viertel` goes into the step's name, so -1 reads as a turn to the left.
bool Seitendokument::Drehen(int seite, int viertel)
{
    if (!pruefen(seite))
        return false;
    QList<Seitenquelle> seiten = alleSeiten();
    seiten[seite - 1].viertel = viertel;
    return aendern(QStringLiteral("Seite %1 nach %2 drehen").arg(seite).arg(viertel > 0 ? QStringLiteral("rechts")
                                                                                        : QStringLiteral("links")),
                   seiten);
}

bool Seitendokument::SeiteLoeschen(int seite)
{
    if (!pruefen(seite))
        return false;
    QList<Seitenquelle> seiten = alleSeiten();
    seiten.removeAt(seite - 1);
    return aendern(QStringLiteral("Seite %1 löschen").arg(seite), seiten);
}

// Filters by position instead of removing one by one, so earlier removals cannot shift later
// numbers. Duplicates and numbers beyond the end have no effect, and the step's name counts the
// pages really dropped.
bool Seitendokument::SeitenLoeschen(const QList<int>& seiten)
{
    QList<Seitenquelle> rest;
    const QList<Seitenquelle> alle = alleSeiten();
    for (int i = 0; i < alle.size(); ++i)
        if (!seiten.contains(i + 1))
            rest.append(alle[i]);
    return aendern(QStringLiteral("%1 leere Seiten löschen").arg(alle.size() - rest.size()), rest);
}

bool Seitendokument::AlleLoeschen()
{
    if (!QFileInfo::exists(m_pfad))
        return fehler(QStringLiteral("Die Datei %1 existiert nicht.").arg(nativ(m_pfad)));
    return aendern(QStringLiteral("Alle Seiten löschen"), {});
}

bool Seitendokument::Verschieben(int ThumbNr, int ZielThumb, int* neueSeite)
{
    m_fehler.clear();
    // A target of `ThumbNr` + 1 means before the page that already follows, so the order would
    // stay the same. The error was cleared above, which lets callers tell this from a real
    // failure.
    if (ZielThumb == 0 || ZielThumb == ThumbNr || ZielThumb == ThumbNr + 1)
        return false;
    QList<Seitenquelle> seiten = alleSeiten();
    if (ThumbNr < 1 || ThumbNr > seiten.size() || ZielThumb < 1 || ZielThumb > seiten.size() + 1)
        return fehler(QStringLiteral("Die Seite kann nicht verschoben werden: keine solche Seite."));
    const Seitenquelle seite = seiten.takeAt(ThumbNr - 1);
    const bool vorwaerts = ThumbNr < ZielThumb;
    // Taking the page out moves all later ones down by one. Page 2 before page 5 of six: the
    // target becomes 4, the insert index 3, and the order is 1, 3, 4, 2, 5, 6. Moving page 5
    // before page 2 needs no correction.
    const int ziel = vorwaerts ? ZielThumb - 1 : ZielThumb;
    seiten.insert(ziel - 1, seite);
    if (!aendern(QStringLiteral("Seite %1 verschieben").arg(ThumbNr), seiten))
        return false;
    if (neueSeite)
        *neueSeite = ziel;
    return true;
}

// `vorSeite` may be one past the end, which appends. With no document file yet the list is empty
// and 1 is accepted, so the file is created from `quelle`.
bool Seitendokument::Einfuegen(const QString& quelle, int vorSeite)
{
    QList<Seitenquelle> seiten = alleSeiten();
    if (vorSeite < 1 || vorSeite > seiten.size() + 1)
        return fehler(QStringLiteral("Die Datei %1 hat keine Seite %2.").arg(nativ(m_pfad)).arg(vorSeite));
    auto neu = tiffseiten::Lesedatei::Oeffnen(quelle, &m_fehler);
    if (!neu)
        return false;
    // Adding `i` keeps the source's own order; a fixed index would reverse it.
    for (int i = 0; i < neu->Seitenzahl(); ++i)
        seiten.insert(vorSeite - 1 + i, {quelle, i});
    return aendern(QStringLiteral("%1 Seiten vor Seite %2 einfügen").arg(neu->Seitenzahl()).arg(vorSeite), seiten);
}

bool Seitendokument::Anhaengen(const QString& quelle)
{
    return Einfuegen(quelle, Seitenzahl() + 1);
}

bool Seitendokument::ScanUebernehmen(const QString& stapel, Scanziel ziel, int vorSeite)
{
    auto neu = tiffseiten::Lesedatei::Oeffnen(stapel, &m_fehler);
    if (!neu)
        return false;
    const int neueSeiten = neu->Seitenzahl();
    QList<Seitenquelle> seiten = ziel == Scanziel::Neu ? QList<Seitenquelle>() : alleSeiten();
    // Unlike `Einfuegen`, a number out of range is clamped and not refused: with 5 pages, 9
    // becomes 6 and 0 becomes 1. A new scan starts from an empty list and so at position 1.
    const int position = ziel == Scanziel::Einfuegen ? std::clamp(vorSeite, 1, int(seiten.size()) + 1) : int(seiten.size()) + 1;
    for (int i = 0; i < neueSeiten; ++i)
        seiten.insert(position - 1 + i, {stapel, i});
    // The batch was opened only for its page count, which is kept in `neueSeiten`; it is opened
    // again during the write.
    neu.reset();
    return aendern(QStringLiteral("Scan von %1 Seiten").arg(neueSeiten), seiten);
}

anmerkungen::Liste Seitendokument::Anmerkungen(int seite) const
{
    auto tif = tiffseiten::Lesedatei::Oeffnen(m_pfad, nullptr);
    if (!tif || !tif->Seite(seite - 1))
        return {};
    return anmerkungen::Dekodieren(tif->Anmerkungen());
}

bool Seitendokument::AnmerkungenSetzen(int seite, const anmerkungen::Liste& liste, const QString& bezeichnung)
{
    if (!pruefen(seite))
        return false;
    QList<Seitenquelle> seiten = alleSeiten();
    seiten[seite - 1].anmerkungen = liste;
    return aendern(bezeichnung, seiten);
}

bool Seitendokument::AnmerkungenEinbrennen()
{
    // Without this check a document without annotations would be rewritten and gain an undo step
    // that changes nothing.
    if (!HatAnmerkungen(m_pfad))
        return true;
    QList<Seitenquelle> seiten = alleSeiten();
    for (Seitenquelle& s : seiten)
        s.einbrennen = true;
    return aendern(QStringLiteral("Anmerkungen einbrennen"), seiten);
}

bool Seitendokument::SeitenSpeichern(const QList<int>& seiten, const QString& teildatei)
{
    QList<int> sortiert = seiten;
    // The caller's order, such as that of marking, is dropped: 3, 1 is written as 1, 3. Duplicates
    // stay and are written twice.
    std::sort(sortiert.begin(), sortiert.end());
    QList<Seitenquelle> quellen;
    for (int seite : sortiert) {
        if (!pruefen(seite))
            return false;
        quellen.append({m_pfad, seite - 1});
    }
    return SeitenZusammenstellen(quellen, teildatei, &m_fehler);
}

bool Seitendokument::SeitenHerausloesen(const QList<int>& seiten, const QString& teildatei)
{
    // The part is written completely before the pages leave the document, so no failure in between
    // can lose them. If the removal fails, the part is deleted again so that the pages do not
    // exist in both files. Undoing the step brings the pages back but leaves `teildatei` alone.
    if (!SeitenSpeichern(seiten, teildatei))
        return false;
    QList<Seitenquelle> rest;
    const QList<Seitenquelle> alle = alleSeiten();
    for (int i = 0; i < alle.size(); ++i)
        if (!seiten.contains(i + 1))
            rest.append(alle[i]);
    if (!aendern(QStringLiteral("%1 Seiten übergeben").arg(seiten.size()), rest)) {
        QFile::remove(teildatei);
        return false;
    }
    return true;
}

QString Seitendokument::RueckgaengigText() const
{
    return m_rueckgaengig.empty() ? QString() : QStringLiteral("Rückgängig: ") + m_rueckgaengig.back().bezeichnung;
}

QString Seitendokument::WiederholenText() const
{
    return m_wiederholen.empty() ? QString() : QStringLiteral("Wiederholen: ") + m_wiederholen.back().bezeichnung;
}

// Serves undo and redo with the stacks exchanged. The present file is saved first as the
// counter-step, under the same name, because restoring overwrites it. Both stacks change only
// after the restore has worked, so a failed attempt can be repeated.
bool Seitendokument::zuruecknehmen(std::vector<Schritt>& von, std::vector<Schritt>& nach)
{
    m_fehler.clear();
    if (von.empty())
        return false;
    Schritt gegen{von.back().bezeichnung, QString()};
    if (!zustandSichern(&gegen.zustand))
        return false;
    if (!zustandHerstellen(von.back().zustand)) {
        if (!gegen.zustand.isEmpty())
            QFile::remove(gegen.zustand);
        return false;
    }
    // Popped without deleting its state, since the rename has already turned that file into the
    // document.
    von.pop_back();
    nach.push_back(gegen);
    return true;
}

bool Seitendokument::Rueckgaengig()
{
    return zuruecknehmen(m_rueckgaengig, m_wiederholen);
}

bool Seitendokument::Wiederholen()
{
    return zuruecknehmen(m_wiederholen, m_rueckgaengig);
}

void Seitendokument::JournalBeenden()
{
    stapelLeeren(m_rueckgaengig);
    stapelLeeren(m_wiederholen);
}

/*
 * Finds the separator sheets in a scanned stack and writes the pages between them to files of
 * their own. Analysieren spreads the pages over worker threads and fills one Befund per page
 * through SeitePruefen; Planen turns that list into file names and page lists, which Schreiben
 * carries out. Trennungspruefung sits between the two halves: it changes the findings by hand and
 * plans from the changed list. Page indexes count from 0 here, but Dokument::seiten counts from 1.
 */
#include "scan/seitentrennung.h"

#include "scan/barcodes.h"
#include "scan/texterkennung.h"
#include "scan/tiffseiten.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureSynchronizer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <mutex>

namespace seitentrennung {

QRect Probenbereich(int breite)
{
    return {breite / 3, 60 * breite / Bezugsbreite, breite / 3, breite / 4};
}

int Schwelle(int breite)
{
    // 64 bits, because 1000 * b * b leaves the int range from a width of 1466 on. The bound grows
    // with the square of the width, as an area does: 500 wide gives 250, 2000 wide gives 4000.
    // Below 32 it is 0, so SeitePruefen tests no page that narrow.
    const qint64 b = breite;
    return int(1000 * b * b / (qint64(Bezugsbreite) * Bezugsbreite));
}

QRect Ausschnitt(int breite)
{
    // Integer division: a page 2480 wide loses 2 pixels at the left and top, one under 1000 none.
    const int rand = breite / Bezugsbreite;
    return {rand, rand, breite / 3, breite / 4};
}

Befund SeitePruefen(const QImage& seite, const Optionen& optionen, const TextFunktion& texterkennung)
{
    Befund befund;
    const int breite = seite.width();
    // A null image has width 0 and leaves here as an unchecked content page.
    if (breite <= 0 || texterkennung::SchwarzePixel(seite, Probenbereich(breite)) >= Schwelle(breite))
        return befund;
    befund.gepruft = true;
    const QImage ecke = seite.copy(Ausschnitt(breite));
    if (optionen.barcode) {
        befund.barcodes = barcodes::TrennBarcodes(ecke);
        // The line break keeps the digits from matching across the end of one code and the start
        // of the next.
        if (befund.barcodes.join(QLatin1Char('\n')).contains(TrennBarcode)) {
            befund.fund = Fund::Barcode;
            return befund;
        }
    }
    // Reached only when no barcode decided, so a barcode sheet costs no text recognition.
    if (optionen.text) {
        const QString text = texterkennung ? texterkennung(ecke) : texterkennung::BildErkennen(ecke);
        if (text.contains(TrennWort, Qt::CaseSensitive))
            befund.fund = Fund::Text;
    }
    // Any code read clears the doubt, even one without the separator digits. The corner is held to
    // the same bound as the probe band, here as a minimum.
    befund.unsicher = befund.fund == Fund::Inhalt && befund.barcodes.isEmpty()
                      && texterkennung::SchwarzePixel(ecke, ecke.rect()) >= Schwelle(breite);
    return befund;
}

namespace {

// Workers of their own: the program's common pool may be the one waiting for this analysis. The threads stay,
// so their recognition engines are made once.
QThreadPool& arbeiter()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // A negative timeout keeps idle threads from ever expiring.
        p->setExpiryTimeout(-1);
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

} // namespace

Analyse Analysieren(const QString& datei, const Optionen& optionen, std::atomic_int& fertig,
                    const std::atomic_bool& abbrechen, const TextFunktion& texterkennung)
{
    Analyse analyse;
    QString fehler;
    const auto kopf = tiffseiten::Lesedatei::Oeffnen(datei, &fehler);
    if (!kopf) {
        analyse.fehler = fehler;
        return analyse;
    }
    const int anzahl = kopf->Seitenzahl();
    analyse.seiten.resize(anzahl);
    // Taken once, before the workers start: each writes only the elements of its own run, so no
    // lock is needed as long as the list is not touched until all have finished.
    Befund* befunde = analyse.seiten.data();
    std::mutex sperre;
    int ersteDefekte = anzahl;
    QString defekt;
    // Contiguous runs of pages, one file handle per run: a page is reached directly, and one decoded page per
    // worker is all the memory the analysis holds.
    const int laeufe = std::clamp(arbeiter().maxThreadCount(), 1, std::max(1, anzahl));
    QFutureSynchronizer<void> alle;
    for (int lauf = 0; lauf < laeufe; ++lauf) {
        // The runs meet without gap or overlap: 10 pages in 4 runs give the bounds 0, 2, 5, 7, 10.
        const int von = int(qint64(anzahl) * lauf / laeufe);
        const int bis = int(qint64(anzahl) * (lauf + 1) / laeufe);
        // The bounds change with each turn and are copied; everything else is captured by
        // reference and stays alive because the function waits for all runs before it returns.
        alle.addFuture(QtConcurrent::run(&arbeiter(), [&, von, bis] {
            QString grund;
            const auto quelle = tiffseiten::Lesedatei::Oeffnen(datei, &grund);
            for (int s = von; s < bis && !abbrechen; ++s) {
                QImage bild;
                if (quelle && quelle->Seite(s))
                    bild = quelle->Lesen(&grund);
                if (bild.isNull()) {
                    const std::lock_guard halten(sperre);
                    // A run ends at its first unreadable page while the others go on. Keeping the
                    // lowest index makes the message independent of which worker fails first.
                    if (s < ersteDefekte) {
                        ersteDefekte = s;
                        defekt = grund;
                    }
                    return;
                }
                befunde[s] = SeitePruefen(bild, optionen, texterkennung);
                ++fertig;
            }
        }));
    }
    alle.waitForFinished();
    // A broken page outranks a cancel: with both, only the error is reported.
    if (ersteDefekte < anzahl) {
        analyse.fehler = QStringLiteral("Seite %1 der Scandatei %2 ist beschädigt und kann nicht gelesen werden; "
                                        "es wurde nichts getrennt.")
                             .arg(ersteDefekte + 1)
                             .arg(QDir::toNativeSeparators(datei));
        if (!defekt.isEmpty())
            analyse.fehler += QLatin1Char('\n') + defekt;
    } else if (abbrechen) {
        analyse.abgebrochen = true;
    }
    return analyse;
}

QList<Dokument> Planen(const QString& scandatei, const QList<Befund>& seiten)
{
    const QFileInfo info(scandatei);
    const QString stamm = info.suffix().isEmpty() ? scandatei : scandatei.left(scandatei.size() - info.suffix().size() - 1);
    int BCCount = 0;
    const auto naechsterName = [&] {
        for (;;) {
            // The counter moves on with every try, so a name is not given twice in one plan
            // although none of the files exists yet.
            const QString name = stamm + QLatin1Char('_') + QString::asprintf("%3.3d", BCCount++) + QStringLiteral(".tif");
            if (!QFileInfo::exists(name))
                return name;
        }
    };
    QList<Dokument> dokumente;
    QString BCZielDateiname;
    QStringList blatt;
    for (int s = 0; s < seiten.size(); ++s) {
        // Sheet, page, page, sheet, sheet, page with no files present gives _000 with pages 2 and
        // 3 and _002 with page 6; _001 is used up by the sheet without pages.
        if (seiten[s].IstTrennseite()) {
            BCZielDateiname = naechsterName();
            blatt = seiten[s].barcodes;
            continue;
        }
        // Only pages before the first sheet get here without a name; their document has no sheet
        // codes.
        if (BCZielDateiname.isEmpty())
            BCZielDateiname = naechsterName();
        if (dokumente.isEmpty() || dokumente.last().datei != BCZielDateiname)
            dokumente.append({BCZielDateiname, {}, blatt});
        dokumente.last().seiten.append(s + 1);
    }
    return dokumente;
}

bool Schreiben(const QString& scandatei, const QList<Dokument>& dokumente, QString* fehler)
{
    QStringList geschrieben;
    const auto scheitern = [&](const QString& grund) {
        // Holds only files that were completed, so a file that Anlegen refused is not deleted
        // here.
        for (const QString& d : std::as_const(geschrieben))
            QFile::remove(d);
        if (fehler)
            *fehler = grund;
        return false;
    };
    QString grund;
    const auto quelle = tiffseiten::Lesedatei::Oeffnen(scandatei, &grund);
    if (!quelle)
        return scheitern(grund);
    for (const Dokument& dok : dokumente) {
        tiffseiten::Schreibdatei ziel;
        if (!ziel.Anlegen(dok.datei))
            return scheitern(ziel.Fehler());
        for (int seite : dok.seiten) {
            if (!quelle->Seite(seite - 1))
                return scheitern(QStringLiteral("Seite %1 der Scandatei kann nicht gelesen werden.").arg(seite));
            if (!ziel.RohKopieren(*quelle))
                return scheitern(ziel.Fehler());
        }
        if (!ziel.Abschliessen())
            return scheitern(ziel.Fehler());
        geschrieben.append(dok.datei);
    }
    return true;
}

Trennungspruefung::Trennungspruefung(QString scandatei, QList<Befund> befunde)
    : m_scandatei(std::move(scandatei)), m_befunde(std::move(befunde))
{
}

bool Trennungspruefung::IstTrennseite(int seite) const
{
    return seite >= 0 && seite < m_befunde.size() && m_befunde[seite].IstTrennseite();
}

void Trennungspruefung::merken()
{
    // Keeps the whole list, not the single change. Callers do this after their checks and before
    // the first change, so a refused step leaves no undo entry.
    m_schritte.push_back(m_befunde);
}

bool Trennungspruefung::Entfernen(int seite)
{
    if (!IstTrennseite(seite))
        return false;
    merken();
    m_befunde[seite].fund = Fund::Inhalt;
    return true;
}

bool Trennungspruefung::Hinzufuegen(int seite)
{
    if (seite < 0 || seite >= m_befunde.size() || IstTrennseite(seite))
        return false;
    merken();
    m_befunde[seite].fund = Fund::Hand;
    return true;
}

bool Trennungspruefung::Verschieben(int von, int nach)
{
    // Also refuses von equal to nach, since that page already is a sheet.
    if (!IstTrennseite(von) || nach < 0 || nach >= m_befunde.size() || IstTrennseite(nach))
        return false;
    merken();
    m_befunde[nach].fund = m_befunde[von].fund;
    // The codes go along because Planen hands them to the document behind the sheet; the target's
    // own codes are overwritten.
    m_befunde[nach].barcodes = m_befunde[von].barcodes;
    m_befunde[von].fund = Fund::Inhalt;
    return true;
}

bool Trennungspruefung::Rueckgaengig()
{
    if (m_schritte.empty())
        return false;
    m_befunde = std::move(m_schritte.back());
    m_schritte.pop_back();
    return true;
}

QList<Dokument> Trennungspruefung::Dokumente() const
{
    return Planen(m_scandatei, m_befunde);
}

std::optional<QString> BarcodeFuerDateiname(const QString& datei, const QStringList& blattBarcodes)
{
    QString grund;
    if (const auto tiff = tiffseiten::Lesedatei::Oeffnen(datei, &grund); tiff && tiff->Seite(0)) {
        const QStringList zeilen = barcodes::AlleBarcodes(tiff->Lesen(&grund));
        if (!zeilen.isEmpty())
            return barcodes::Daten(zeilen.first());
    }
    for (const QString& zeile : blattBarcodes) {
        const QString daten = barcodes::Daten(zeile);
        const qsizetype wo = daten.indexOf(TrennBarcode);
        // The digits must be followed by something: "998811224711" gives "4711", while a bare
        // "99881122" is passed over and the next code is tried.
        if (wo >= 0 && wo + TrennBarcode.size() < daten.size())
            return daten.mid(wo + TrennBarcode.size());
    }
    return std::nullopt;
}

} // namespace seitentrennung

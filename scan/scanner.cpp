/*
 * Runs a scan as two stages: a background task takes pages from the scanner and puts them into a
 * short queue, and a writer thread takes them out, stores them in the batch file and announces
 * each with a preview. One mutex guards the queue and its two flags, and the writer is joined
 * before the file is closed. Afterwards the scanner's status and a possible write error become one
 * result and one message. A scripted scanner that plays prepared images stands in for a device.
 */
#include "scan/scanner.h"

#include "common/warten.h"
#include "scan/tiffseiten.h"

#include <QFile>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <deque>
#include <thread>

// The switch has no default, so a compiler that checks enum switches can report a status added
// without a text. The return after it covers values outside the enum.
QString StatusText(ScanStatus status)
{
    switch (status) {
    case ScanStatus::Gut:
    case ScanStatus::Abgebrochen:
        return {};
    case ScanStatus::KeineVorlagen:
        return QStringLiteral("Im Einzug des Scanners liegen keine Vorlagen.");
    case ScanStatus::Papierstau:
        return QStringLiteral("Im Scanner ist ein Papierstau aufgetreten. Bitte das Papier entfernen.");
    case ScanStatus::DeckelOffen:
        return QStringLiteral("Die Abdeckung des Scanners ist offen. Bitte schließen.");
    case ScanStatus::Belegt:
        return QStringLiteral("Der Scanner wird gerade von einem anderen Programm benutzt.");
    case ScanStatus::ZugriffVerweigert:
        return QStringLiteral("Der Zugriff auf den Scanner wurde verweigert.");
    case ScanStatus::EinAusgabefehler:
        return QStringLiteral("Die Verbindung zum Scanner ist gestört. Ist das Gerät eingeschaltet und "
                              "angeschlossen?");
    case ScanStatus::KeinSpeicher:
        return QStringLiteral("Für den Scan ist nicht genug Speicher frei.");
    case ScanStatus::Ungueltig:
        return QStringLiteral("Der Scanner lehnt die Einstellungen ab.");
    case ScanStatus::NichtUnterstuetzt:
        return QStringLiteral("Der Scanner unterstützt diese Einstellungen nicht.");
    case ScanStatus::KeinScanner:
        return QStringLiteral("Kein Scanner verfügbar!");
    }
    return {};
}

ScanStatus SkriptScanner::Scannen(const ScanEinstellungen& einstellungen,
                                  const std::function<bool(const QImage&, float)>& seite,
                                  const std::atomic<bool>& abbrechen)
{
    ++gestartet;
    // A limit of 0 means the whole script; a limit above the script's length is cut off by the
    // loop's second condition.
    const int limit = einstellungen.seitenLimit > 0 ? einstellungen.seitenLimit : int(seiten.size());
    for (int i = 0; i < limit && i < seiten.size(); ++i) {
        // Checked before the page is delivered: with `statusBeiSeite` 3, pages 1 and 2 go out and
        // the third is replaced by the status. A value past the last page played is not reached,
        // and the run ends with Gut.
        if (statusBeiSeite == i + 1)
            return status;
        if (abbrechen)
            return ScanStatus::Abgebrochen;
        // A refusal without a cancel counts as Gut here; when `Scanlauf` refuses a page after a
        // write error, it reports that error itself.
        if (!seite(seiten[i], dpi))
            return abbrechen ? ScanStatus::Abgebrochen : ScanStatus::Gut;
        if (auto v = einstellungen.weitere.value(QStringLiteral("verzoegerung-ms")).toInt(); v > 0)
            QThread::msleep(static_cast<unsigned long>(v));
    }
    if (statusBeiSeite == 0 && status != ScanStatus::Gut)
        return status;
    return ScanStatus::Gut;
}

Scanlauf::Scanlauf(Scanner& scanner, QObject* parent) : QObject(parent), m_scanner(scanner) {}

Scanlauf::~Scanlauf() = default;

ScanStatus Scanlauf::Ausfuehren(const ScanEinstellungen& einstellungen, const QString& stapeldatei)
{
    // The flag is cleared at the start, so a cancel counts only once the run has begun.
    m_abbrechen = false;
    m_laeuft = true;
    m_seiten = 0;
    m_meldung.clear();
    // Removes a leftover batch, which the existence check for the final message could otherwise
    // take for this run's pages.
    QFile::remove(stapeldatei);
    QString schreibfehler;
    // Copied before the worker starts: the caller's events run on during the scan, and the public
    // member could change meanwhile.
    const QSize vorschau = Vorschaugroesse;
    // The scanner reads the next page while the page before is compressed and written: a short queue between
    // the two keeps the memory bounded.
    struct Warteschlange
    {
        QMutex sperre;
        // One condition serves both directions, "page added" and "room made", so each waiter tests
        // its own condition again after waking.
        QWaitCondition geaendert;
        std::deque<std::pair<QImage, float>> seiten;
        bool ende = false;
        bool fehler = false;
    } schlange;
    // With three pages queued, one more may be with the writer and another with the scanner
    // waiting to hand it over.
    constexpr std::size_t Tiefe = 3;
    const ScanStatus status = ImHintergrund([&] {
        tiffseiten::Schreibdatei stapel;
        // The status returned on failure does not reach the caller: the error text makes
        // `Ausfuehren` return EinAusgabefehler.
        if (!stapel.Anlegen(stapeldatei)) {
            schreibfehler = stapel.Fehler();
            return ScanStatus::Abgebrochen;
        }
        // A thread of its own, not one of the shared pool: the reader waits for the writer once the queue is full,
        // and a pool whose threads are all taken (this scan's reader among them) would never start it.
        std::thread schreiber([&] {
            for (;;) {
                std::pair<QImage, float> seite;
                {
                    QMutexLocker lock(&schlange.sperre);
                    while (schlange.seiten.empty() && !schlange.ende)
                        schlange.geaendert.wait(&schlange.sperre);
                    // An empty queue after the wait means the end was signalled. Pages still
                    // queued at that moment are written first.
                    if (schlange.seiten.empty())
                        return;
                    // The page is moved out under the lock, but compressed after it is released,
                    // so the reader can add pages meanwhile.
                    seite = std::move(schlange.seiten.front());
                    schlange.seiten.pop_front();
                    schlange.geaendert.wakeAll();
                }
                const QImage& bild = seite.first;
                if (!stapel.BildSchreiben(bild, seite.second, seite.second, tiffseiten::KompressionFuer(bild)) ||
                    !stapel.Zwischenspeichern()) {
                    // The flag and the wake-up free a reader waiting at a full queue; without them
                    // it would wait for ever, as nobody empties the queue any more.
                    QMutexLocker lock(&schlange.sperre);
                    schreibfehler = stapel.Fehler();
                    schlange.fehler = true;
                    schlange.seiten.clear();
                    schlange.geaendert.wakeAll();
                    return;
                }
                // Counts pages written, not pages read. The signal leaves from the writer thread,
                // so a receiver living in another thread gets it queued under Qt's automatic
                // connection.
                ++m_seiten;
                emit SeiteFertig(m_seiten, tiffseiten::Verkleinern(bild, vorschau));
            }
        });
        const ScanStatus s = m_scanner.Scannen(
            einstellungen,
            [&](const QImage& bild, float dpi) {
                QMutexLocker lock(&schlange.sperre);
                // A cancel need not end this wait, since the writer keeps emptying the queue until
                // it has room.
                while (schlange.seiten.size() >= Tiefe && !schlange.fehler)
                    schlange.geaendert.wait(&schlange.sperre);
                if (schlange.fehler)
                    return false;
                // The page is queued before the cancel flag is looked at, so a page already read
                // is kept.
                schlange.seiten.emplace_back(bild, dpi);
                schlange.geaendert.wakeAll();
                return !m_abbrechen.load();
            },
            m_abbrechen);
        {
            // Set under the lock, so the writer cannot miss the wake-up between testing the flag
            // and going to sleep.
            QMutexLocker lock(&schlange.sperre);
            schlange.ende = true;
            schlange.geaendert.wakeAll();
        }
        // After the join, the file, the page count and the error text are used by this thread
        // alone.
        schreiber.join();
        if (!schreibfehler.isEmpty())
            stapel.Notabschluss();
        else if (m_seiten > 0)
            stapel.Abschliessen();
        else
            stapel.Verwerfen();
        // An error while closing counts too, but does not replace an earlier write error.
        if (!stapel.Fehler().isEmpty() && schreibfehler.isEmpty())
            schreibfehler = stapel.Fehler();
        return s;
    });
    m_laeuft = false;
    if (!schreibfehler.isEmpty())
        m_meldung = QStringLiteral("Die gescannten Seiten können nicht gespeichert werden:\n") + schreibfehler;
    else
        m_meldung = StatusText(status);
    // With a paper jam while page 4 is read, the message is the jam text plus a line saying 3
    // pages were kept. A cancel has no text, so nothing is added.
    if (!m_meldung.isEmpty() && m_seiten > 0 && QFile::exists(stapeldatei))
        m_meldung += QStringLiteral("\n%1 bis dahin gescannte Seiten wurden übernommen.").arg(m_seiten);
    return schreibfehler.isEmpty() ? status : ScanStatus::EinAusgabefehler;
}

#ifdef ABLAVO_TEST_HOOKS
// Unset, not a number, zero or negative all give a null pointer.
std::unique_ptr<Scanner> TestscannerAusUmgebung()
{
    const int anzahl = qEnvironmentVariableIntValue("ABLAVO_TEST_SCANNER");
    if (anzahl <= 0)
        return nullptr;
    auto scanner = std::make_unique<SkriptScanner>();
    scanner->dpi = 100;
    for (int i = 1; i <= anzahl; ++i) {
        // A6 at 100 dpi with the page's number in bars: every page different and far from blank.
        QImage seite(413, 583, QImage::Format_Mono);
        // Index 0 is white and 1 black, so filling with 0 gives a white page. Page 3 then gets
        // bars 20 pixels high starting at y 60, 100 and 140.
        seite.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        seite.fill(0);
        for (int balken = 0; balken < i; ++balken)
            for (int y = 60 + balken * 40; y < 80 + balken * 40; ++y)
                for (int x = 40; x < 340; ++x)
                    seite.setPixel(x, y, 1);
        scanner->seiten.append(seite);
    }
    return scanner;
}
#endif

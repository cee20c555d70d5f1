/*
 * Runs one mail fetch at a time. Starten gathers the accounts and options into an Auftrag, holen
 * works through them on a worker thread, and abschliessen records how each account ended and emits
 * Fertig. A foreground fetch waits in ImHintergrund and then calls abschliessen itself; a
 * background fetch gets there through a QFutureWatcher. m_laeuft is used on this object's thread,
 * while m_beenden is atomic because the worker reads it.
 */
#include "mail/abrufsteuerung.h"

#include "common/warten.h"
#include "mail/mailkonten.h"
#include "settings/dm.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <utility>
#include <vector>

namespace mailabruf {

// imThread is built from buch, so buch must stay declared before it.
struct Abrufsteuerung::Auftrag
{
    Auftrag(TDM& dm, QObject* ziel) : buch(dm), imThread(ziel, buch) {}
    std::vector<Konto> konten;
    TabellenAbrufbuch buch;
    AbrufbuchImThread imThread;
    Optionen optionen;
    QStringList fehler;                                       // before the fetch: accounts that cannot be fetched
    std::vector<std::pair<Ergebnis, QDateTime>> ergebnisse; // per account, with the time it ended
};

Abrufsteuerung::Abrufsteuerung(TDM& dm, QObject* parent) : QObject(parent), m_dm(dm) {}

Abrufsteuerung::~Abrufsteuerung()
{
    Beenden();
}

bool Abrufsteuerung::Starten(const QString& benutzer, bool imHintergrund)
{
    if (m_laeuft)
        return false;
    // Shared, because in the background both the worker and the finished handler use it after
    // Starten has returned.
    auto auftrag = std::make_shared<Auftrag>(m_dm, this);
    auftrag->konten = AbrufKonten(mailkonten::Laden(m_dm, m_dm.Siegel(), &auftrag->fehler), &auftrag->fehler);
    // Only a fetch the user asked for reports that no account is switched on; a background fetch
    // stays silent.
    if (auftrag->konten.empty() && auftrag->fehler.isEmpty() && !imHintergrund)
        auftrag->fehler << QStringLiteral("Für kein Mailkonto ist \"Mails von diesem Konto abrufen\" eingeschaltet.");
    auftrag->optionen.ordner = AbrufOrdner(benutzer);
    auftrag->optionen.arbeitsplatz = m_dm.PCName;
    auftrag->optionen.halt = [this](Haltepunkt) { return m_beenden.load(); };
    m_laeuft = true;
    if (!imHintergrund) {
        ImHintergrund([&] { holen(*auftrag); });
        abschliessen(*auftrag, false);
        return true;
    }
    auto* waechter = new QFutureWatcher<void>(this);
    connect(waechter, &QFutureWatcher<void>::finished, this, [this, waechter, auftrag] {
        waechter->deleteLater();
        abschliessen(*auftrag, true);
    });
    m_zukunft = QtConcurrent::run([this, auftrag] { holen(*auftrag); });
    // Set after the connect, so that a fetch that ends at once is still reported.
    waechter->setFuture(m_zukunft);
    return true;
}

void Abrufsteuerung::Beenden()
{
    if (!m_zukunft.isRunning())
        return;
    m_beenden = true;
    // Waits in an event loop, because the worker's bookings are made on this thread; blocking here
    // could leave both waiting for each other.
    ImHintergrund([zukunft = m_zukunft]() mutable { zukunft.waitForFinished(); });
}

// On the worker thread.
void Abrufsteuerung::holen(Auftrag& auftrag)
{
    const auto zeigen = [this](const QString& text) {
        QMetaObject::invokeMethod(this, [this, text] { Q_EMIT Fortschritt(text); }, Qt::QueuedConnection);
    };
    for (const Konto& konto : auftrag.konten) {
        zeigen(Statustext(0, 0, konto.bezeichnung));
        auftrag.optionen.fortschritt = [zeigen, name = konto.bezeichnung](int fertig, int gesamt) {
            zeigen(Statustext(fertig, gesamt, name));
        };
        // One result per account, in the order of konten: abschliessen pairs the two lists by
        // index.
        auftrag.ergebnisse.emplace_back(Abrufen(konto, auftrag.imThread, auftrag.optionen),
                                        QDateTime::currentDateTime());
    }
}

void Abrufsteuerung::abschliessen(const Auftrag& auftrag, bool imHintergrund)
{
    // Cleared before Fertig goes out, so that a receiver may start the next fetch.
    m_laeuft = false;
    Abrufende ende{{}, auftrag.fehler};
    for (std::size_t i = 0; i < auftrag.ergebnisse.size(); ++i) {
        const auto& [e, zeit] = auftrag.ergebnisse[i];
        const Konto& konto = auftrag.konten[i];
        ende.dateien << e.dateien;
        if (!e.ok)
            ende.fehler
                << QStringLiteral("Fehler beim Abrufen von Mailkonto \"%1\"!\n%2").arg(konto.bezeichnung, e.fehler);
        try {
            StandVermerken(m_dm, konto.lfdNr, {zeit, e.fehler});
        } catch (const DatenbankFehler& f) {
            // A failed record becomes one more error line, and the remaining accounts are still
            // recorded.
            ende.fehler << f.Text();
        }
    }
    Q_EMIT Fertig(ende, imHintergrund);
}

} // namespace mailabruf

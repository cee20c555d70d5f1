#include "mail/mailabruf.h"

#include "mail/curlbibliothek.h"
#include "mail/mailsenden.h"
#include "platform/aussenname.h"
#include "platform/dateizugriff.h"
#include "platform/dropdaten.h"
#include "platform/programmordner.h"
#include "platform/registry.h"
#include "settings/dm.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace mailabruf {

using curlbibliothek::curl;

namespace {

constexpr auto Tabelle = "mailabruf";
constexpr auto TempPraefix = "~abruf_";
constexpr auto TempEndung = ".part";

// --- the connection -----------------------------------------------------------------------------------------

size_t inPuffer(char* daten, size_t groesse, size_t anzahl, void* nutzer)
{
    static_cast<QByteArray*>(nutzer)->append(daten, static_cast<qsizetype>(groesse * anzahl));
    return groesse * anzahl;
}

// A message's head is kept for its file name; the rest only goes to the file.
constexpr qsizetype KopfHoechstens = 64 * 1024;
// Written data is sent on its way to the disk every few megabytes: a big message never piles up unwritten.
constexpr qint64 AnstossenAlle = 4 * 1024 * 1024;

// A message this small is held until its batch is filed: the connection's thread then only receives, and the
// batch's files are written and flushed side by side. A bigger one goes to its temporary file as it comes.
constexpr qsizetype ImSpeicherHoechstens = 1024 * 1024;

struct Ziel
{
    QString temp;
    dateizugriff::Datei datei = dateizugriff::Keine; // Keine while the message is held
    QByteArray inhalt;
    int fehlerNr = 0;
    QByteArray kopf;
    bool kopfGanz = false;
    qint64 geschrieben = 0;
    qint64 angestossen = 0;
};

size_t inZiel(char* daten, size_t groesse, size_t anzahl, void* nutzer)
{
    auto* z = static_cast<Ziel*>(nutzer);
    const auto n = static_cast<qsizetype>(groesse * anzahl);
    if (!z->kopfGanz) {
        z->kopf.append(daten, std::min<qsizetype>(n, KopfHoechstens - z->kopf.size()));
        z->kopfGanz = z->kopf.size() == KopfHoechstens || z->kopf.contains("\r\n\r\n") || z->kopf.contains("\n\n");
    }
    z->geschrieben += n;
    if (z->datei == dateizugriff::Keine && z->geschrieben <= ImSpeicherHoechstens) {
        z->inhalt.append(daten, n);
        return static_cast<size_t>(n);
    }
    if (z->datei == dateizugriff::Keine) {
        z->fehlerNr = dateizugriff::GesperrtAnlegen(z->temp, z->datei);
        if (z->fehlerNr == 0)
            z->fehlerNr = dateizugriff::Schreiben(z->datei, z->inhalt.constData(), z->inhalt.size());
        z->inhalt = QByteArray();
    }
    if (z->fehlerNr == 0)
        z->fehlerNr = dateizugriff::Schreiben(z->datei, daten, n);
    if (z->fehlerNr != 0)
        return 0;
    if (z->geschrieben - z->angestossen >= AnstossenAlle) {
        dateizugriff::Anstossen(z->datei, z->angestossen, z->geschrieben);
        z->angestossen = z->geschrieben;
    }
    return static_cast<size_t>(n);
}

// One connection for the whole fetch: every request reuses it (one login, one SELECT).
class Verbindung
{
public:
    explicit Verbindung(const mailtransport::Server& server)
        : m_server(server), m_curl(static_cast<CURL*>(mailtransport::NeuerHandle()))
    {
        mailtransport::Grundeinstellungen(m_curl, server, m_fehler);
        curl().easy_setopt(m_curl, CURLOPT_FORBID_REUSE, 0L);
        // Larger reads: fewer calls for a message (the curl tool reads this much as well).
        curl().easy_setopt(m_curl, CURLOPT_BUFFERSIZE, 128L * 1024);
    }
    ~Verbindung() { curl().easy_cleanup(m_curl); }
    Verbindung(const Verbindung&) = delete;
    Verbindung& operator=(const Verbindung&) = delete;

    // A command whose answer is small (a listing); `ohneAntwort` for one that has no answer body (POP3 DELE).
    mailtransport::Ergebnis Befehl(const QString& pfad, const char* befehl, QByteArray& antwort, bool ohneAntwort = false)
    {
        antwort.clear();
        vorbereiten(pfad, befehl, ohneAntwort);
        curl().easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, inPuffer);
        curl().easy_setopt(m_curl, CURLOPT_WRITEDATA, &antwort);
        return ausfuehren();
    }
    // The message at `pfad` into `ziel`.
    mailtransport::Ergebnis Holen(const QString& pfad, Ziel& ziel)
    {
        vorbereiten(pfad, nullptr, false);
        curl().easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, inZiel);
        curl().easy_setopt(m_curl, CURLOPT_WRITEDATA, &ziel);
        return ausfuehren();
    }

private:
    void vorbereiten(const QString& pfad, const char* befehl, bool ohneAntwort)
    {
        curl().easy_setopt(m_curl, CURLOPT_URL, (mailtransport::Url(m_server) + pfad).toUtf8().constData());
        curl().easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, befehl);
        curl().easy_setopt(m_curl, CURLOPT_NOBODY, ohneAntwort ? 1L : 0L);
    }
    mailtransport::Ergebnis ausfuehren()
    {
        m_fehler[0] = 0;
        const CURLcode code = curl().easy_perform(m_curl);
        return mailtransport::Auswerten(m_curl, code, m_server, m_fehler);
    }

    const mailtransport::Server m_server;
    CURL* const m_curl;
    char m_fehler[CURL_ERROR_SIZE];
};

// --- the files ----------------------------------------------------------------------------------------------

QString dateiFehler(const QString& pfad, int fehlerNr)
{
    return QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
        .arg(QDir::toNativeSeparators(pfad), QString::fromLocal8Bit(std::strerror(fehlerNr)));
}

QByteArray kopfAbschneiden(const QByteArray& anfang)
{
    qsizetype ende = anfang.indexOf("\r\n\r\n");
    if (ende < 0)
        ende = anfang.indexOf("\n\n");
    return ende < 0 ? anfang : anfang.left(ende + 2);
}

// Temporary files of fetches that ended without their rename (a crash, a dropped connection).
void verwaisteEntfernen(const QString& ordner)
{
    for (const QString& name : dateizugriff::NamenIn(ordner, QString::fromLatin1(TempPraefix), QString::fromLatin1(TempEndung))) {
        const QString pfad = QDir(ordner).filePath(name);
        const dateizugriff::Datei d = dateizugriff::VerwaistOeffnen(pfad);
        if (d == dateizugriff::Keine)
            continue; // its writer is still at work
        dateizugriff::Loeschen(pfad);
        dateizugriff::Schliessen(d);
    }
}

// --- one fetch ----------------------------------------------------------------------------------------------

struct Nachricht
{
    QString uid;
    QString pfad; // on the server: "/INBOX;UIDVALIDITY=…/;UID=…" or the POP3 message number
    QString nummer;
};

// A message on its way, complete: held, or in its temporary file still open (locked); its final name still to be
// given.
struct Geholt
{
    QString uid;
    QString temp;
    dateizugriff::Datei datei = dateizugriff::Keine;
    QByteArray inhalt; // while held
    QByteArray kopf; // for its name
    qint64 groesse = 0;
    int fehlerNr = 0; // writing or flushing its file failed; the file is gone
};

// The connection fetches on a thread of its own; each message is then written and flushed on a thread of a pool
// (flushes that wait at the same time share the file system's journal commits and the disk's cache flushes, where
// one after the other each would wait for its own), and the calling thread files what is on disk, a batch at a
// time: a full one, or what came within a moment when messages come slowly. A batch is booked in one transaction;
// a crash costs at most the messages not filed yet, which are fetched again. The connection waits while two
// batches are on their way (what memory holds stays bounded).
constexpr std::size_t StapelNachrichten = StapelHoechstens;
constexpr qint64 StapelBytes = 8 * 1024 * 1024;

// The messages between the threads: reserved by the connection, handed in once on disk, taken by the filing side.
class Warteschlange
{
public:
    // Waits for room for one more message; false when the filing side gave up.
    bool Reservieren(qint64 groesse)
    {
        std::unique_lock sperre(m_mutex);
        m_platz.wait(sperre, [&] { return m_aufgegeben || (m_unterwegs < 2 * StapelNachrichten && m_bytes < 2 * StapelBytes); });
        if (m_aufgegeben)
            return false;
        ++m_unterwegs;
        m_bytes += groesse;
        return true;
    }
    // false when the filing side gave up: the message is not taken.
    bool Hinein(Geholt&& g)
    {
        const std::lock_guard sperre(m_mutex);
        if (m_aufgegeben)
            return false;
        m_nachrichten.push_back(std::move(g));
        if (m_nachrichten.size() == 1 || m_nachrichten.size() >= StapelNachrichten)
            m_da.notify_one();
        return true;
    }
    void Ende()
    {
        const std::lock_guard sperre(m_mutex);
        m_ende = true;
        m_da.notify_one();
    }
    // Waits for the next batch, a full one unless the messages come slowly; empty at the end.
    std::vector<Geholt> Stapel()
    {
        std::unique_lock sperre(m_mutex);
        m_da.wait(sperre, [&] { return m_ende || !m_nachrichten.empty(); });
        m_da.wait_for(sperre, std::chrono::milliseconds(200), [&] { return m_ende || m_nachrichten.size() >= StapelNachrichten; });
        std::vector<Geholt> stapel;
        while (!m_nachrichten.empty() && stapel.size() < StapelNachrichten) {
            --m_unterwegs;
            m_bytes -= m_nachrichten.front().groesse;
            stapel.push_back(std::move(m_nachrichten.front()));
            m_nachrichten.pop_front();
        }
        m_platz.notify_one();
        return stapel;
    }
    // The filing side stops: the connection stops at its next message; what waits is handed back.
    std::vector<Geholt> Aufgeben()
    {
        const std::lock_guard sperre(m_mutex);
        m_aufgegeben = true;
        m_platz.notify_one();
        std::vector<Geholt> rest(std::make_move_iterator(m_nachrichten.begin()), std::make_move_iterator(m_nachrichten.end()));
        m_nachrichten.clear();
        return rest;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_da;
    std::condition_variable m_platz;
    std::deque<Geholt> m_nachrichten;
    std::size_t m_unterwegs = 0;
    qint64 m_bytes = 0;
    bool m_ende = false;
    bool m_aufgegeben = false;
};

// A held message into its temporary file; then the file flushed and closed.
void schreibenUndSichern(Geholt& g)
{
    int nr = 0;
    if (g.datei == dateizugriff::Keine) {
        nr = dateizugriff::GesperrtAnlegen(g.temp, g.datei);
        if (nr == 0)
            nr = dateizugriff::Schreiben(g.datei, g.inhalt.constData(), g.inhalt.size());
        g.inhalt = QByteArray();
    }
    if (nr == 0)
        nr = dateizugriff::Sichern(g.datei, -1);
    const int schliessen = dateizugriff::Schliessen(std::exchange(g.datei, dateizugriff::Keine));
    g.fehlerNr = nr != 0 ? nr : schliessen;
    if (g.fehlerNr != 0)
        dateizugriff::Loeschen(g.temp);
}

class Abruf
{
public:
    Abruf(const Konto& konto, Abrufbuch& buch, const Optionen& optionen)
        : m_konto(konto), m_buch(buch), m_optionen(optionen), m_verbindung(konto.server)
    {
        m_sicherer.setMaxThreadCount(16);
    }

    Ergebnis Ausfuehren()
    {
        verwaisteEntfernen(m_optionen.ordner);
        const bool imap = m_konto.server.protokoll == mailtransport::Protokoll::IMAP;
        std::vector<Nachricht> liste;
        if (!(imap ? imapListe(liste) : pop3Liste(liste)))
            return BisHier();
        bisherigeBuchungen(liste);
        std::vector<Nachricht> neu;
        std::copy_if(liste.begin(), liste.end(), std::back_inserter(neu), [&](const Nachricht& n) { return !m_fertig.contains(n.uid); });
        for (std::size_t i = 0; i < neu.size(); ++i)
            m_reihe.insert(neu[i].uid, i);
        const bool ok = holenUndAblegen(neu);
        if (m_angehalten)
            return BisHier();
        if (!m_abzuschliessen.empty())
            m_buch.Aendern({{}, std::exchange(m_abzuschliessen, {}), {}});
        if (!ok)
            return BisHier();
        if (!imap && m_konto.loeschen) {
            for (const Nachricht& n : liste) {
                if (!m_fertig.contains(n.uid))
                    continue;
                if (halt(Haltepunkt::VorDemLoeschen))
                    return BisHier();
                QByteArray antwort;
                if (!serverFehler(m_verbindung.Befehl(QLatin1Char('/') + n.nummer, "DELE", antwort, true)))
                    return BisHier();
                ++m_ergebnis.geloescht;
            }
        }
        m_ergebnis.ok = true;
        return BisHier();
    }

    // What is done so far; the files in the server's order, the earlier ones that a crash had left pending first.
    Ergebnis BisHier() const
    {
        Ergebnis e = m_ergebnis;
        for (const auto& [reihe, datei] : m_neu)
            e.dateien << datei;
        return e;
    }


private:
    bool halt(Haltepunkt punkt)
    {
        if (!m_optionen.halt || !m_optionen.halt(punkt))
            return false;
        m_angehalten = true;
        m_ergebnis.fehler = QStringLiteral("Der Abruf wurde angehalten.");
        return true;
    }

    bool serverFehler(const mailtransport::Ergebnis& e)
    {
        if (!e.ok)
            m_ergebnis.fehler = e.ursache;
        return e.ok;
    }

    // Settles what earlier fetches left: bookings of an earlier UIDVALIDITY, of messages gone from the server and
    // pending ones without their file name nothing any more; a pending one with its file counts as fetched.
    void bisherigeBuchungen(const std::vector<Nachricht>& liste)
    {
        QSet<QString> aufDemServer;
        for (const Nachricht& n : liste)
            aufDemServer.insert(n.uid);
        Aenderungen aenderungen;
        for (const Buchung& b : m_buch.Gebucht(m_konto.schluessel)) {
            if (b.uidValidity == m_uidValidity && aufDemServer.contains(b.uid) && (b.fertig || dateizugriff::Vorhanden(b.datei))) {
                if (!b.fertig) {
                    aenderungen.abschliessen.push_back(b);
                    m_ergebnis.dateien << b.datei;
                }
                m_fertig.insert(b.uid);
            } else {
                aenderungen.vergessen.push_back(b);
            }
        }
        if (!aenderungen.Leer())
            m_buch.Aendern(aenderungen);
    }

    bool imapListe(std::vector<Nachricht>& liste)
    {
        QByteArray antwort;
        if (!serverFehler(m_verbindung.Befehl(QStringLiteral("/"), "STATUS INBOX (UIDVALIDITY)", antwort)))
            return false;
        static const QRegularExpression gueltigkeit(QStringLiteral("UIDVALIDITY (\\d+)"));
        const QRegularExpressionMatch treffer = gueltigkeit.match(QString::fromLatin1(antwort));
        if (!treffer.hasMatch()) {
            m_ergebnis.fehler = QStringLiteral("Der IMAP4-Server nennt keine UIDVALIDITY des Posteingangs.");
            return false;
        }
        m_uidValidity = treffer.captured(1);
        if (!serverFehler(m_verbindung.Befehl(QStringLiteral("/INBOX"), "UID SEARCH ALL", antwort)))
            return false;
        for (const QByteArray& zeile : antwort.split('\n')) {
            if (!zeile.startsWith("* SEARCH"))
                continue;
            for (const QByteArray& uid : zeile.mid(8).simplified().split(' ')) {
                if (!uid.isEmpty())
                    liste.push_back({QString::fromLatin1(uid),
                                     QStringLiteral("/INBOX;UIDVALIDITY=%1/;UID=%2").arg(m_uidValidity, QString::fromLatin1(uid)),
                                     {}});
            }
        }
        std::sort(liste.begin(), liste.end(), [](const Nachricht& a, const Nachricht& b) { return a.uid.toULongLong() < b.uid.toULongLong(); });
        return true;
    }

    bool pop3Liste(std::vector<Nachricht>& liste)
    {
        QByteArray antwort;
        if (!serverFehler(m_verbindung.Befehl(QStringLiteral("/"), "UIDL", antwort)))
            return false;
        for (const QByteArray& zeile : antwort.split('\n')) {
            const QList<QByteArray> teile = zeile.simplified().split(' ');
            if (teile.size() == 2 && !teile[0].isEmpty())
                liste.push_back({QString::fromLatin1(teile[1]), QLatin1Char('/') + QString::fromLatin1(teile[0]),
                                 QString::fromLatin1(teile[0])});
        }
        return true;
    }

    // The connection's thread fetches, the pool writes, this one files; a fault on any side stops all.
    bool holenUndAblegen(const std::vector<Nachricht>& neu)
    {
        Warteschlange schlange;
        QString holFehler;
        std::thread verbindung([&] {
            for (size_t i = 0; i < neu.size(); ++i) {
                Geholt g;
                if (!holen(neu[i], g, holFehler))
                    break;
                if (!schlange.Reservieren(g.groesse)) {
                    verwerfen(g);
                    break;
                }
                m_sicherer.start([this, &schlange, g = std::move(g)]() mutable {
                    schreibenUndSichern(g);
                    if (!schlange.Hinein(std::move(g)))
                        verwerfen(g);
                });
                if (m_optionen.fortschritt)
                    m_optionen.fortschritt(static_cast<int>(i + 1), static_cast<int>(neu.size()));
            }
            m_sicherer.waitForDone();
            schlange.Ende();
        });
        const auto aufhoeren = qScopeGuard([&] {
            std::vector<Geholt> rest = schlange.Aufgeben();
            verbindung.join();
            for (Geholt& g : rest)
                verwerfen(g);
        });
        for (;;) {
            const std::vector<Geholt> stapel = schlange.Stapel();
            if (stapel.empty())
                break;
            if (!ablegen(stapel))
                return false;
        }
        if (!holFehler.isEmpty()) {
            m_ergebnis.fehler = holFehler;
            return false;
        }
        return true;
    }

    // A message that is not filed: its temporary file goes, if it has one, unless the fetch stops as a crash would
    // (the next one clears it up).
    void verwerfen(Geholt& g)
    {
        if (!m_angehalten)
            dateizugriff::Loeschen(g.temp);
        dateizugriff::Schliessen(std::exchange(g.datei, dateizugriff::Keine));
    }

    // Streams the message into a locked temporary file, left open for the batch's flush. On the connection's thread.
    bool holen(const Nachricht& n, Geholt& g, QString& fehler)
    {
        g.uid = n.uid;
        Ziel ziel;
        ziel.temp = QDir(m_optionen.ordner).filePath(QString::fromLatin1(TempPraefix) + m_optionen.arbeitsplatz + u'_'
                                                     + QUuid::createUuid().toString(QUuid::Id128) + QString::fromLatin1(TempEndung));
        const mailtransport::Ergebnis e = m_verbindung.Holen(n.pfad, ziel);
        if (!e.ok || ziel.fehlerNr != 0) {
            if (ziel.datei != dateizugriff::Keine) {
                dateizugriff::Loeschen(ziel.temp);
                dateizugriff::Schliessen(ziel.datei);
            }
            fehler = ziel.fehlerNr != 0 ? dateiFehler(ziel.temp, ziel.fehlerNr) : e.ursache;
            return false;
        }
        g.temp = ziel.temp;
        g.datei = ziel.datei;
        g.inhalt = std::move(ziel.inhalt);
        g.groesse = ziel.geschrieben;
        g.kopf = kopfAbschneiden(ziel.kopf);
        return true;
    }

    // The batch's files (flushed and closed) booked as pending under their final names, renamed; booked as fetched
    // with the next batch or at the end. A file that could not be flushed is gone (fetched again next time).
    bool ablegen(const std::vector<Geholt>& geholt)
    {
        bool ok = true;
        std::vector<const Geholt*> bereit;
        for (const Geholt& g : geholt) {
            if (g.fehlerNr == 0) {
                bereit.push_back(&g);
                continue;
            }
            m_ergebnis.fehler = dateiFehler(g.temp, g.fehlerNr);
            ok = false;
        }
        if (bereit.empty())
            return ok;
        Aenderungen aenderungen;
        aenderungen.abschliessen = std::exchange(m_abzuschliessen, {});
        QSet<QString> vergeben;
        QStringList namen;
        for (const Geholt* g : bereit) {
            namen << Dateiname(g->kopf, QDateTime::currentDateTime(), m_optionen.ordner);
            aenderungen.vormerken.push_back({m_konto.schluessel, m_uidValidity, g->uid, dropdaten::FreierPfad(m_optionen.ordner, namen.back(), vergeben), false});
            vergeben.insert(aenderungen.vormerken.back().datei);
        }
        m_buch.Aendern(aenderungen);
        if (halt(Haltepunkt::VorDemUmbenennen))
            return false;
        std::vector<Buchung> umbenannt;
        for (size_t i = 0; i < bereit.size(); ++i) {
            Buchung& b = aenderungen.vormerken[i];
            int nr = dateizugriff::UmbenennenOhneErsetzen(bereit[i]->temp, b.datei);
            if (nr == EEXIST)
                nr = unterFreiemNamen(bereit[i]->temp, namen[static_cast<qsizetype>(i)], b);
            if (nr != 0) {
                dateizugriff::Loeschen(bereit[i]->temp);
                m_buch.Aendern({{}, {}, {b}});
                m_ergebnis.fehler = dateiFehler(b.datei, nr);
                ok = false;
                continue;
            }
            umbenannt.push_back(b);
        }
        dateizugriff::OrdnerSichern(m_optionen.ordner);
        if (halt(Haltepunkt::NachDemUmbenennen))
            return false;
        for (const Buchung& b : umbenannt) {
            m_fertig.insert(b.uid);
            m_neu.emplace(m_reihe.value(b.uid), b.datei);
        }
        m_abzuschliessen = std::move(umbenannt);
        return ok;
    }

    // Another program took the booked name meanwhile: the message is booked anew under the next free one.
    int unterFreiemNamen(const QString& temp, const QString& name, Buchung& b)
    {
        for (;;) {
            Buchung neu = b;
            neu.datei = dropdaten::FreierPfad(m_optionen.ordner, name);
            m_buch.Aendern({{neu}, {}, {b}});
            b = neu;
            const int nr = dateizugriff::UmbenennenOhneErsetzen(temp, b.datei);
            if (nr != EEXIST)
                return nr;
        }
    }

    const Konto& m_konto;
    Abrufbuch& m_buch;
    const Optionen& m_optionen;
    Verbindung m_verbindung;
    QThreadPool m_sicherer; // the threads that write and flush the messages
    QString m_uidValidity = QStringLiteral(""); // never null: a null value would be bound as NULL, which no row equals
    QSet<QString> m_fertig;                       // UIDs whose file is complete under its final name
    std::vector<Buchung> m_abzuschliessen;        // renamed, still booked as pending
    QHash<QString, std::size_t> m_reihe;          // the new UIDs' places in the server's order
    std::map<std::size_t, QString> m_neu;         // by that place: the files fetched now
    std::atomic<bool> m_angehalten = false; // read by the other threads
    Ergebnis m_ergebnis;
};

} // namespace

// --- the table ----------------------------------------------------------------------------------------------

TabellenAbrufbuch::TabellenAbrufbuch(TDM& dm) : m_dm(dm)
{
    if (!m_dm.TabelleExistiert(QString::fromLatin1(Tabelle)))
        m_dm.TabelleAnlegen(QString::fromLatin1(Tabelle),
                            {QStringLiteral("create table mailabruf (MaKonto varchar(255), MaUidValidity varchar(20), "
                                            "MaUid varchar(255), MaDatei memo, MaFertig varchar(1))"),
                             QStringLiteral("create index ixmailabrufuid on mailabruf(MaUid)")},
                            {});
}

std::vector<Buchung> TabellenAbrufbuch::Gebucht(const QString& konto)
{
    QSqlQuery q = m_dm.Abfrage(
        QStringLiteral("select MaUidValidity, MaUid, MaDatei, MaFertig from mailabruf where MaKonto = ?"), {konto});
    std::vector<Buchung> liste;
    while (q.next())
        liste.push_back({konto, q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                         q.value(3).toString() == QLatin1String("J")});
    return liste;
}

namespace {

// All of `schritte` or nothing. Throws DatenbankFehler.
void inEinemZug(TDM& dm, const std::function<void()>& schritte)
{
    QSqlDatabase db = dm.DBConnMain();
    const bool transaktion = db.transaction();
    try {
        schritte();
    } catch (...) {
        if (transaktion)
            db.rollback();
        throw;
    }
    if (transaktion && !db.commit())
        throw DatenbankFehler(db.lastError().text());
}

void standTabelleSicherstellen(TDM& dm)
{
    if (!dm.TabelleExistiert(QStringLiteral("mailabrufstand")))
        dm.TabelleAnlegen(QStringLiteral("mailabrufstand"),
                          {QStringLiteral("create table mailabrufstand (MasKonto int, MasZeit DateTime, MasFehler memo)")}, {});
}

} // namespace

void TabellenAbrufbuch::Aendern(const Aenderungen& aenderungen)
{
    inEinemZug(m_dm, [&] {
        // Forgotten first: a message may be forgotten and booked anew in one go.
        for (const Buchung& b : aenderungen.vergessen)
            m_dm.Ausfuehren(QStringLiteral("delete from mailabruf where MaKonto = ? and MaUidValidity = ? and MaUid = ?"),
                            {b.konto, b.uidValidity, b.uid});
        for (const Buchung& b : aenderungen.vormerken)
            m_dm.Ausfuehren(QStringLiteral("insert into mailabruf (MaKonto, MaUidValidity, MaUid, MaDatei, MaFertig) values (?, ?, ?, ?, 'N')"),
                            {b.konto, b.uidValidity, b.uid, b.datei});
        for (const Buchung& b : aenderungen.abschliessen)
            m_dm.Ausfuehren(QStringLiteral("update mailabruf set MaFertig = 'J' where MaKonto = ? and MaUidValidity = ? and MaUid = ?"),
                            {b.konto, b.uidValidity, b.uid});
    });
}

// --- across threads -----------------------------------------------------------------------------------------

void AbrufbuchImThread::ausfuehren(const std::function<void()>& schritt)
{
    if (QThread::currentThread() == m_ziel->thread()) {
        schritt();
        return;
    }
    std::exception_ptr fehler;
    QMetaObject::invokeMethod(
        m_ziel,
        [&] {
            try {
                schritt();
            } catch (...) {
                fehler = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (fehler)
        std::rethrow_exception(fehler);
}

std::vector<Buchung> AbrufbuchImThread::Gebucht(const QString& konto)
{
    std::vector<Buchung> liste;
    ausfuehren([&] { liste = m_buch.Gebucht(konto); });
    return liste;
}

void AbrufbuchImThread::Aendern(const Aenderungen& aenderungen)
{
    ausfuehren([&] { m_buch.Aendern(aenderungen); });
}

// --- accounts, names ----------------------------------------------------------------------------------------

std::optional<Konto> AbrufKonto(const Mailkonto& k, QString* fehler)
{
    std::optional<mailtransport::Server> server = Pop3Server(k, fehler);
    if (!server)
        return std::nullopt;
    if (server->host.isEmpty()) {
        *fehler = QStringLiteral("Das Mailkonto \"%1\" hat keinen Posteingangsserver.").arg(k.MkBezeichnung);
        return std::nullopt;
    }
    if (k.MkIMAP4 == 1) {
        server->protokoll = mailtransport::Protokoll::IMAP;
        server->tls = k.MKImapSSL == 1;
        server->implizit = mailtransport::ImplizitesTls(server->protokoll, server->port);
    }
    Konto konto;
    konto.lfdNr = k.LfdNr;
    konto.bezeichnung = k.MkBezeichnung;
    konto.server = *server;
    konto.loeschen = k.MkIMAP4 != 1 && k.MkMailsLoeschen == QLatin1String("J");
    konto.schluessel = QStringLiteral("%1|%2|%3:%4|%5")
                           .arg(k.LfdNr)
                           .arg(k.MkIMAP4 == 1 ? QStringLiteral("IMAP4") : QStringLiteral("POP3"), server->host.toLower())
                           .arg(server->port)
                           .arg(server->benutzer);
    return konto;
}

std::vector<Konto> AbrufKonten(const std::vector<Mailkonto>& konten, QStringList* fehler)
{
    std::vector<Konto> liste;
    for (const Mailkonto& k : konten) {
        if (k.MkAbruf != QLatin1String("J"))
            continue;
        QString grund;
        if (std::optional<Konto> konto = AbrufKonto(k, &grund))
            liste.push_back(std::move(*konto));
        else
            *fehler << grund;
    }
    return liste;
}

QString AbrufOrdner(const QString& benutzer)
{
    const QString name = aussenname::Bereinigt(benutzer + QStringLiteral("_Mailabruf"), QStringLiteral("Mailabruf"));
    const QString ordner = programmordner::Datei(name);
    QDir().mkpath(ordner);
    return ordner;
}

QString Dateiname(const QByteArray& kopf, const QDateTime& abrufzeit, const QString& ordner)
{
    const TOlMailItem mail = dropdaten::MailkopfLesen(kopf);
    static const QRegularExpression datumZeile(QStringLiteral("(?:^|\\n)[Dd][Aa][Tt][Ee]:[ \\t]*([^\\r\\n]*)"));
    QDateTime datum = QDateTime::fromString(datumZeile.match(QString::fromLatin1(kopf)).captured(1).trimmed(), Qt::RFC2822Date);
    if (!datum.isValid())
        datum = abrufzeit;
    static const QRegularExpression adresse(QStringLiteral("<([^>]*)>"));
    const QRegularExpressionMatch inKlammern = adresse.match(mail.From);
    const QString absender = inKlammern.hasMatch() ? inKlammern.captured(1) : mail.From.trimmed();
    QStringList teile{datum.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss"))};
    for (const QString& teil : {absender, mail.Subject.trimmed()}) {
        if (!teil.isEmpty())
            teile << teil;
    }
    const QString name = dropdaten::VirtuellerDateiname(teile.join(u'_') + QStringLiteral(".eml"),
                                                        ordner + QDir::separator(), abrufzeit);
    return aussenname::Bereinigt(name, abrufzeit.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".eml"));
}

Ergebnis Abrufen(const Konto& konto, Abrufbuch& buch, const Optionen& optionen)
{
    Abruf abruf(konto, buch, optionen);
    try {
        return abruf.Ausfuehren();
    } catch (const DatenbankFehler& e) {
        // What is on disk stays; the bookings that did not happen fetch those messages again next time.
        Ergebnis ergebnis = abruf.BisHier();
        ergebnis.fehler = QStringLiteral("Der Abruf kann nicht in der Einstellungsdatenbank vermerkt werden: %1").arg(e.Text());
        return ergebnis;
    }
}

QString Statustext(int fertig, int gesamt, const QString& konto)
{
    if (gesamt <= 0)
        return QStringLiteral("Mails abrufen (Konto %1) ...").arg(konto);
    return QStringLiteral("Mails abrufen: %1 von %2 (Konto %3)").arg(fertig).arg(gesamt).arg(konto);
}

void StandVermerken(TDM& dm, int lfdNr, const Abrufstand& stand)
{
    standTabelleSicherstellen(dm);
    inEinemZug(dm, [&] {
        dm.Ausfuehren(QStringLiteral("delete from mailabrufstand where MasKonto = ?"), {lfdNr});
        dm.Ausfuehren(QStringLiteral("insert into mailabrufstand (MasKonto, MasZeit, MasFehler) values (?, ?, ?)"),
                      {lfdNr, stand.zeit, stand.fehler.isNull() ? QStringLiteral("") : stand.fehler});
    });
}

std::optional<Abrufstand> StandLesen(TDM& dm, int lfdNr)
{
    standTabelleSicherstellen(dm);
    QSqlQuery q = dm.Abfrage(QStringLiteral("select MasZeit, MasFehler from mailabrufstand where MasKonto = ?"), {lfdNr});
    if (!q.next())
        return std::nullopt;
    return Abrufstand{q.value(0).toDateTime(), q.value(1).toString()};
}

QString StandText(const std::optional<Abrufstand>& stand)
{
    if (!stand)
        return QStringLiteral("Noch nicht abgerufen");
    const QString zeit = stand->zeit.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    if (stand->fehler.isEmpty())
        return QStringLiteral("Letzter Abruf: %1, ohne Fehler").arg(zeit);
    return QStringLiteral("Letzter Abruf: %1, Fehler: %2").arg(zeit, QString(stand->fehler).replace(u'\n', u' '));
}

int AutomatischMinuten()
{
    return std::max(0, registry::LeseInteger(QString::fromLatin1(RegistryAutomatischMinuten), 0));
}

void AutomatischSetzen(int minuten)
{
    registry::SchreibeInteger(QString::fromLatin1(RegistryAutomatischMinuten), std::max(0, minuten));
}

QString HintergrundStatus(const QTime& zeit, int neu, const QStringList& fehler)
{
    QString text = QStringLiteral("Mails automatisch abgerufen um %1: %2 neue Mails").arg(zeit.toString(QStringLiteral("HH:mm"))).arg(neu);
    for (const QString& f : fehler)
        text += QStringLiteral("; ") + QString(f).replace(u'\n', u' ');
    return text;
}

} // namespace mailabruf

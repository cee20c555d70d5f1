#include "mail/mailabruf.h"

#include "mail/curlbibliothek.h"
#include "mail/mailsenden.h"
#include "platform/aussenname.h"
#include "platform/dateizugriff.h"
#include "platform/dropdaten.h"
#include "platform/programmordner.h"
#include "settings/dm.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cstring>
#include <exception>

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

struct Ziel
{
    dateizugriff::Datei datei = dateizugriff::Keine;
    int fehlerNr = 0;
};

size_t inDatei(char* daten, size_t groesse, size_t anzahl, void* nutzer)
{
    auto* z = static_cast<Ziel*>(nutzer);
    const size_t n = groesse * anzahl;
    z->fehlerNr = dateizugriff::Schreiben(z->datei, daten, static_cast<qint64>(n));
    return z->fehlerNr == 0 ? n : 0;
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
    // The message at `pfad` into the open file.
    mailtransport::Ergebnis Holen(const QString& pfad, Ziel& ziel)
    {
        vorbereiten(pfad, nullptr, false);
        curl().easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, inDatei);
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

QByteArray kopfLesen(const QString& pfad)
{
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray kopf = f.read(64 * 1024);
    qsizetype ende = kopf.indexOf("\r\n\r\n");
    if (ende < 0)
        ende = kopf.indexOf("\n\n");
    return ende < 0 ? kopf : kopf.left(ende + 2);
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

class Abruf
{
public:
    Abruf(const Konto& konto, Abrufbuch& buch, const Optionen& optionen)
        : m_konto(konto), m_buch(buch), m_optionen(optionen), m_verbindung(konto.server)
    {
    }

    Ergebnis Ausfuehren()
    {
        verwaisteEntfernen(m_optionen.ordner);
        const bool imap = m_konto.server.protokoll == mailtransport::Protokoll::IMAP;
        std::vector<Nachricht> liste;
        if (!(imap ? imapListe(liste) : pop3Liste(liste)))
            return m_ergebnis;
        const std::vector<Buchung> gebucht = m_buch.Gebucht(m_konto.schluessel);
        QSet<QString> fertig;
        QSet<QString> aufDemServer;
        for (const Nachricht& n : liste)
            aufDemServer.insert(n.uid);
        for (const Buchung& b : gebucht) {
            // Bookings of an earlier UIDVALIDITY, and of messages gone from the server, name nothing any more.
            if (b.uidValidity != m_uidValidity || !aufDemServer.contains(b.uid)) {
                m_buch.Vergessen(b);
            } else if (b.fertig || dateizugriff::Vorhanden(b.datei)) {
                if (!b.fertig) {
                    m_buch.Abschliessen(b);
                    m_ergebnis.dateien << b.datei;
                }
                fertig.insert(b.uid);
            } else {
                m_buch.Vergessen(b);
            }
        }
        std::vector<Nachricht> neu;
        std::copy_if(liste.begin(), liste.end(), std::back_inserter(neu), [&](const Nachricht& n) { return !fertig.contains(n.uid); });
        for (size_t i = 0; i < neu.size(); ++i) {
            if (!holen(neu[i]))
                return m_ergebnis;
            fertig.insert(neu[i].uid);
            if (m_optionen.fortschritt)
                m_optionen.fortschritt(static_cast<int>(i + 1), static_cast<int>(neu.size()));
        }
        if (!imap && m_konto.loeschen) {
            for (const Nachricht& n : liste) {
                if (!fertig.contains(n.uid))
                    continue;
                if (halt(Haltepunkt::VorDemLoeschen))
                    return m_ergebnis;
                QByteArray antwort;
                if (!serverFehler(m_verbindung.Befehl(QLatin1Char('/') + n.nummer, "DELE", antwort, true)))
                    return m_ergebnis;
                ++m_ergebnis.geloescht;
            }
        }
        m_ergebnis.ok = true;
        return m_ergebnis;
    }

    const Ergebnis& BisHier() const { return m_ergebnis; }

private:
    bool halt(Haltepunkt punkt)
    {
        if (!m_optionen.halt || !m_optionen.halt(punkt))
            return false;
        m_ergebnis.fehler = QStringLiteral("Der Abruf wurde angehalten.");
        return true;
    }

    bool serverFehler(const mailtransport::Ergebnis& e)
    {
        if (!e.ok)
            m_ergebnis.fehler = e.ursache;
        return e.ok;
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

    // Streams the message into a locked temporary file and gives it its name; booked as fetched at the end.
    bool holen(const Nachricht& n)
    {
        const QString temp = QDir(m_optionen.ordner).filePath(QString::fromLatin1(TempPraefix) + m_optionen.arbeitsplatz + u'_'
                                                              + QUuid::createUuid().toString(QUuid::Id128) + QString::fromLatin1(TempEndung));
        Ziel ziel;
        if (const int nr = dateizugriff::GesperrtAnlegen(temp, ziel.datei)) {
            m_ergebnis.fehler = dateiFehler(temp, nr);
            return false;
        }
        const mailtransport::Ergebnis e = m_verbindung.Holen(n.pfad, ziel);
        int nr = ziel.fehlerNr;
        if (e.ok && nr == 0)
            nr = dateizugriff::Sichern(ziel.datei, -1);
        const int schliessen = dateizugriff::Schliessen(ziel.datei);
        if (nr == 0)
            nr = schliessen;
        if (!e.ok || nr != 0) {
            dateizugriff::Loeschen(temp);
            m_ergebnis.fehler = nr != 0 ? dateiFehler(temp, nr) : e.ursache;
            return false;
        }
        return benennen(n, temp);
    }

    bool benennen(const Nachricht& n, const QString& temp)
    {
        const QString name = Dateiname(kopfLesen(temp), QDateTime::currentDateTime(), m_optionen.ordner);
        Buchung b{m_konto.schluessel, m_uidValidity, n.uid, {}, false};
        for (;;) {
            b.datei = dropdaten::FreierPfad(m_optionen.ordner, name);
            m_buch.Vormerken(b);
            const int nr = dateizugriff::UmbenennenOhneErsetzen(temp, b.datei);
            if (nr == 0)
                break;
            m_buch.Vergessen(b);
            if (nr != EEXIST) {
                dateizugriff::Loeschen(temp);
                m_ergebnis.fehler = dateiFehler(b.datei, nr);
                return false;
            }
        }
        dateizugriff::OrdnerSichern(m_optionen.ordner);
        if (halt(Haltepunkt::NachDemUmbenennen))
            return false;
        m_buch.Abschliessen(b);
        m_ergebnis.dateien << b.datei;
        return true;
    }

    const Konto& m_konto;
    Abrufbuch& m_buch;
    const Optionen& m_optionen;
    Verbindung m_verbindung;
    QString m_uidValidity = QStringLiteral(""); // never null: a null value would be bound as NULL, which no row equals
    Ergebnis m_ergebnis;
};

} // namespace

// --- the table ----------------------------------------------------------------------------------------------

TabellenAbrufbuch::TabellenAbrufbuch(TDM& dm) : m_dm(dm)
{
    if (!m_dm.TabelleExistiert(QString::fromLatin1(Tabelle)))
        m_dm.TabelleAnlegen(QString::fromLatin1(Tabelle),
                            {QStringLiteral("create table mailabruf (MaKonto varchar(255), MaUidValidity varchar(20), "
                                            "MaUid varchar(255), MaDatei memo, MaFertig varchar(1))")},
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

void TabellenAbrufbuch::Vormerken(const Buchung& b)
{
    m_dm.Ausfuehren(QStringLiteral("insert into mailabruf (MaKonto, MaUidValidity, MaUid, MaDatei, MaFertig) values (?, ?, ?, ?, 'N')"),
                    {b.konto, b.uidValidity, b.uid, b.datei});
}

void TabellenAbrufbuch::Abschliessen(const Buchung& b)
{
    m_dm.Ausfuehren(QStringLiteral("update mailabruf set MaFertig = 'J' where MaKonto = ? and MaUidValidity = ? and MaUid = ?"),
                    {b.konto, b.uidValidity, b.uid});
}

void TabellenAbrufbuch::Vergessen(const Buchung& b)
{
    m_dm.Ausfuehren(QStringLiteral("delete from mailabruf where MaKonto = ? and MaUidValidity = ? and MaUid = ?"),
                    {b.konto, b.uidValidity, b.uid});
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

void AbrufbuchImThread::Vormerken(const Buchung& b)
{
    ausfuehren([&] { m_buch.Vormerken(b); });
}

void AbrufbuchImThread::Abschliessen(const Buchung& b)
{
    ausfuehren([&] { m_buch.Abschliessen(b); });
}

void AbrufbuchImThread::Vergessen(const Buchung& b)
{
    ausfuehren([&] { m_buch.Vergessen(b); });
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

} // namespace mailabruf

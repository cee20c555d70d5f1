/*
 * Runs database work on a worker thread and hands the results back to the thread of the session
 * object. Einreihen posts a job to the worker object, whose event loop runs the jobs one after the
 * other on the connection registered under m_name; Melden posts the callbacks back. Verbinden has
 * to come before Oeffnen or Ausfuehren, since it registers that connection. Abbrechen works from
 * outside the queue, through the atomic flag and the native handles that both threads share.
 */
#include "maintenance/sqlsitzung.h"

#include "maintenance/ergebnismodell.h"
#include "tirvo/tirvoverbindung.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <ibase.h>
#include <sqlite3.h>

namespace sqldirekt {

namespace {

QString datenbankFehler(const QSqlError& e)
{
    const QString text = e.text().trimmed();
    return text.isEmpty() ? QStringLiteral("Unbekannter Fehler der Datenbank.") : text;
}

} // namespace

// The Jet and ACE providers are tested first, so such a string never reaches VerbindungszielAus.
// If several Data Source parts are filled, the last one wins; blank ones leave the settings
// database in place.
Verbindungsangabe VerbindungsangabeAus(const QString& connStr, const QString& einstellungsDatei)
{
    Verbindungsangabe a;
    if (connStr.contains(QLatin1String("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive) ||
        connStr.contains(QLatin1String("Microsoft.ACE.OLEDB"), Qt::CaseInsensitive)) {
        a.treiber = QStringLiteral("QSQLITE");
        a.datenbank = einstellungsDatei;
        for (const auto& [name, wert] : tirvo::ConnStrTeile(connStr))
            if (name.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0 &&
                !wert.trimmed().isEmpty())
                a.datenbank = wert.trimmed();
        return a;
    }
    const tirvo::Verbindungsziel z = tirvo::VerbindungszielAus(connStr);
    if (z.odbc) {
        a.treiber = QStringLiteral("QODBC");
        a.datenbank = z.odbcString;
        return a;
    }
    a.treiber = QStringLiteral("QIBASE");
    a.server = z.server;
    a.port = z.port;
    a.datenbank = z.datenbank;
    a.benutzer = z.benutzer.isEmpty() ? QStringLiteral("SYSDBA") : z.benutzer;
    a.passwort = z.passwort;
    return a;
}

// The driver is checked before addDatabase, so a missing one leaves no connection registered.
// After a failed open the name stays registered, and the next Verbinden removes it.
bool VerbindungOeffnen(const Verbindungsangabe& angabe, const QString& name, QString* fehler)
{
    if (!QSqlDatabase::isDriverAvailable(angabe.treiber)) {
        *fehler = QStringLiteral("Der Datenbanktreiber %1 ist auf diesem PC nicht installiert.")
                      .arg(angabe.treiber);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(angabe.treiber, name);
    db.setDatabaseName(angabe.datenbank);
    db.setHostName(angabe.server);
    if (angabe.port > 0)
        db.setPort(angabe.port);
    db.setUserName(angabe.benutzer);
    db.setPassword(angabe.passwort);
    db.setConnectOptions(angabe.optionen);
    if (db.open())
        return true;
    *fehler = datenbankFehler(db.lastError());
    // Replacing an empty string would insert the stars between all characters of the message.
    if (!angabe.passwort.isEmpty())
        fehler->replace(angabe.passwort, QStringLiteral("***"));
    return false;
}

// Qt keeps connection names for the whole process, so the random part separates several sessions.
// The worker object has no parent because an object with a parent cannot move to another thread;
// it is deleted when the thread finishes.
SqlSitzung::SqlSitzung()
    : m_arbeiter(new QObject),
      m_name(QStringLiteral("SQLDirekt_") + QUuid::createUuid().toString(QUuid::Id128))
{
    m_arbeiter->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_arbeiter, &QObject::deleteLater);
    m_thread.start();
}

SqlSitzung::~SqlSitzung()
{
    // Asks the running job to stop, so that the wait below need not last as long as a long
    // statement.
    Abbrechen();
    const QString name = m_name;
    Einreihen([name](QSqlDatabase& db, const std::atomic_bool&) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    });
    m_thread.quit();
    // Jobs use members of this object, so the thread must have ended before they are destroyed.
    m_thread.wait();
}

// The job counts as open from the moment it is queued until it has returned, which is what
// Beschaeftigt reports. Called from the worker thread itself, the job would run at once, inside
// the current one, instead of waiting its turn.
void SqlSitzung::Einreihen(Auftrag auftrag)
{
    ++m_offen;
    QMetaObject::invokeMethod(m_arbeiter, [this, auftrag = std::move(auftrag)] {
        // Cleared at the start of a job, so a cancel meant for the previous one does not stop this
        // one.
        m_abbruch = false;
        // Fetched on the worker thread because Qt ties a connection to the thread that created it.
        // The false keeps the lookup from opening it; before the first Verbinden the result is
        // invalid.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        auftrag(db, m_abbruch);
        --m_offen;
    });
}

void SqlSitzung::Melden(std::function<void()> f)
{
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

// Both handles are reset first, so a connection that is closed or has another driver leaves none
// behind for Abbrechen. The QVariant holds the handle as its value, hence the cast to a pointer to
// it.
void SqlSitzung::merkeHandle(QSqlDatabase& db)
{
    m_sqlite = nullptr;
    m_firebird = 0;
    if (!db.isOpen())
        return;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || !h.data())
        return;
    // The Firebird driver hands out its isc_db_handle under the name of the integer type behind it.
    if (db.driverName() == QLatin1String("QSQLITE") && qstrcmp(h.typeName(), "sqlite3*") == 0)
        m_sqlite = *static_cast<sqlite3* const*>(h.constData());
    else if (db.driverName() == QLatin1String("QIBASE") && h.metaType().sizeOf() == sizeof(isc_db_handle))
        m_firebird = *static_cast<const isc_db_handle*>(h.constData());
}

void SqlSitzung::Verbinden(const Verbindungsangabe& angabe, std::function<void(bool, QString)> fertig)
{
    const QString name = m_name;
    Einreihen([this, angabe, name, fertig = std::move(fertig)](QSqlDatabase& alt, const std::atomic_bool&) {
        if (alt.isValid()) {
            alt.close();
            // removeDatabase expects that no QSqlDatabase object still refers to the connection,
            // so this copy is emptied first.
            alt = QSqlDatabase();
        }
        QSqlDatabase::removeDatabase(name);
        m_sqlite = nullptr;
        m_firebird = 0;
        QString fehler;
        const bool ok = VerbindungOeffnen(angabe, name, &fehler);
        if (ok) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            merkeHandle(db);
        }
        Melden([fertig, ok, fehler] { fertig(ok, fehler); });
    });
}

// If the statement fails, only fertig is called, without columns or rows. Otherwise batches follow
// the columns: 12000 rows under a higher limit arrive as 100, 5000, 5000 and 1900.
void SqlSitzung::Oeffnen(const QString& sql, qint64 zeilenGrenze, std::function<void(QSqlRecord)> spalten,
                         std::function<void(QList<QByteArray>)> zeilen,
                         std::function<void(Abfrageergebnis)> fertig)
{
    Einreihen([this, sql, zeilenGrenze, spalten = std::move(spalten), zeilen = std::move(zeilen),
               fertig = std::move(fertig)](QSqlDatabase& db, const std::atomic_bool& abbruch) {
        QElapsedTimer uhr;
        uhr.start();
        Abfrageergebnis e;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(sql)) {
            e.fehler = datenbankFehler(q.lastError());
            e.abgebrochen = abbruch;
            e.ms = uhr.elapsed();
            Melden([fertig, e] { fertig(e); });
            return;
        }
        const QSqlRecord satz = q.record();
        Melden([spalten, satz] { spalten(satz); });
        QList<QByteArray> stapel;
        qsizetype stapelGroesse = ErsterStapel;
        const int n = satz.count();
        while (!abbruch && q.next()) {
            // Tested after next() has found a further row, so gekappt means that more rows exist:
            // with a limit of 100, a result of exactly 100 rows is not marked, one of 101 is.
            if (e.zeilen >= zeilenGrenze) {
                e.gekappt = true;
                break;
            }
            stapel.append(ZeilePacken(q, n));
            ++e.zeilen;
            if (stapel.size() >= stapelGroesse) {
                Melden([zeilen, s = std::move(stapel)] { zeilen(s); });
                stapel = {};
                stapelGroesse = Stapel;
            }
        }
        if (!stapel.isEmpty())
            Melden([zeilen, s = std::move(stapel)] { zeilen(s); });
        e.abgebrochen = abbruch;
        // next() also returns false on an error, so the end of the loop alone does not prove a
        // complete result. Rows already reported stay with the receiver even when ok is false.
        e.ok = !e.abgebrochen && !q.lastError().isValid();
        if (q.lastError().isValid())
            e.fehler = datenbankFehler(q.lastError());
        e.ms = uhr.elapsed();
        Melden([fertig, e] { fertig(e); });
    });
}

// The row count is -1 when the driver cannot tell it. A cancel arriving after the statement has
// finished can leave ok and abgebrochen both true.
void SqlSitzung::Ausfuehren(const QString& sql, std::function<void(Abfrageergebnis)> fertig)
{
    Einreihen([this, sql, fertig = std::move(fertig)](QSqlDatabase& db, const std::atomic_bool& abbruch) {
        QElapsedTimer uhr;
        uhr.start();
        Abfrageergebnis e;
        QSqlQuery q(db);
        e.ok = q.exec(sql);
        if (!e.ok)
            e.fehler = datenbankFehler(q.lastError());
        else
            e.zeilen = q.numRowsAffected();
        e.abgebrochen = abbruch;
        e.ms = uhr.elapsed();
        Melden([fertig, e] { fertig(e); });
    });
}

// Called while the worker may be blocked inside a statement, so it does not go through the queue.
// An ODBC connection has no remembered handle; there only the flag acts, which Oeffnen reads
// between rows.
void SqlSitzung::Abbrechen()
{
    m_abbruch = true;
    if (void* h = m_sqlite.load())
        sqlite3_interrupt(static_cast<sqlite3*>(h));
    if (isc_db_handle h = m_firebird.load()) {
        ISC_STATUS_ARRAY status;
        fb_cancel_operation(status, &h, fb_cancel_raise);
    }
}

} // namespace sqldirekt

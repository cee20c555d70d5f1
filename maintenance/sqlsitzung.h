#pragma once

#include <QObject>
#include <QSqlRecord>
#include <QString>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <functional>

class QSqlDatabase;

// The connection of "SQL Direkt": a connection of its own on a worker thread, so that connecting, long
// statements and searches never freeze the window, and a running statement can be cancelled in the database
// itself.
namespace sqldirekt {

// Where a connection string of the tool leads.
struct Verbindungsangabe
{
    QString treiber; // QSQLITE, QIBASE, QODBC
    QString datenbank;
    QString server;
    int port = 0;
    QString benutzer;
    QString passwort;
    QString optionen;
};

// Jet strings (as the settings database is named) open the SQLite file of their Data Source (without one the
// settings database `einstellungsDatei`); Firebird strings the Firebird client; any other string goes to the
// ODBC driver manager.
Verbindungsangabe VerbindungsangabeAus(const QString& connStr, const QString& einstellungsDatei);

// Adds the connection `name` for `angabe` and opens it (in the calling thread, which then owns it); false
// with the database's text (without the password) in *fehler.
bool VerbindungOeffnen(const Verbindungsangabe& angabe, const QString& name, QString* fehler);

struct Abfrageergebnis
{
    bool ok = false;
    QString fehler; // the database's text
    qint64 zeilen = 0;
    qint64 ms = 0;
    bool abgebrochen = false;
    bool gekappt = false; // fetching stopped at the row limit
};

class SqlSitzung final : public QObject
{
    Q_OBJECT
public:
    // Runs on the worker thread on the session's connection, one after the other; `abbruch` is set by
    // Abbrechen.
    using Auftrag = std::function<void(QSqlDatabase& db, const std::atomic_bool& abbruch)>;

    SqlSitzung();
    ~SqlSitzung() override;

    // fertig(ok, German error text) in the caller's thread.
    void Verbinden(const Verbindungsangabe& angabe, std::function<void(bool, QString)> fertig);
    void Einreihen(Auftrag auftrag);
    // Runs `f` in the thread of this object (the window's); for jobs reporting back.
    void Melden(std::function<void()> f);

    // A result statement: the columns first, then the rows packed (ZeilePacken) in batches (the first small,
    // so the first screen shows at once), then the end. Rows beyond `zeilenGrenze` are not fetched.
    void Oeffnen(const QString& sql, qint64 zeilenGrenze, std::function<void(QSqlRecord)> spalten,
                 std::function<void(QList<QByteArray>)> zeilen, std::function<void(Abfrageergebnis)> fertig);
    // A statement without result.
    void Ausfuehren(const QString& sql, std::function<void(Abfrageergebnis)> fertig);

    // Stops the running job: the flag for loops, and the database is asked to cancel the running statement.
    void Abbrechen();
    bool Beschaeftigt() const { return m_offen.load() > 0; }

    static constexpr int ErsterStapel = 100;
    static constexpr int Stapel = 5000;

private:
    void merkeHandle(QSqlDatabase& db);

    QThread m_thread;
    QObject* m_arbeiter = nullptr; // lives in m_thread
    QString m_name;
    std::atomic_bool m_abbruch{false};
    std::atomic_int m_offen{0};
    // The native handle of the open connection, for the cancel call from the window's thread.
    std::atomic<void*> m_sqlite{nullptr};
    std::atomic<unsigned> m_firebird{0};
};

} // namespace sqldirekt

/*
 * Looks up, opens and describes named Qt SQL connections. A worker gets its connection in two
 * steps: VerbindungsdatenLesen copies the values out on the owning thread, then VerbindungOeffnen
 * uses them on the worker's thread under another name. Qt's connection registry, keyed by name, is
 * the state they share; the lookups here pass false, so that looking up a connection does not open
 * it as a side effect.
 */
#include "tirvo/tirvoconn.h"

#include <QMutex>
#include <QSqlError>

namespace tirvo {

QSqlDatabase TIRVOConn()
{
    return QSqlDatabase::database(QString::fromLatin1(VerbindungsName), false);
}

Verbindungsdaten VerbindungsdatenLesen(const QString& name)
{
    const QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isValid())
        return {};
    return {db.driverName(), db.hostName(),     db.port(),          db.databaseName(),
            db.userName(),   db.password(),     db.connectOptions()};
}

bool VerbindungOeffnen(const QString& name, const Verbindungsdaten& daten, QString* fehler)
{
    if (daten.treiber.isEmpty()) {
        *fehler = QStringLiteral("Die Verbindung zur TIRVO-Datenbank ist nicht eingerichtet.");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(name, false);
    // Equal data and an open connection mean plain reuse; equal data on a closed connection skips
    // the rebuild and goes straight to open().
    const bool gleich = db.isValid() && db.driverName() == daten.treiber && db.hostName() == daten.server &&
                        db.port() == daten.port && db.databaseName() == daten.datenbank &&
                        db.userName() == daten.benutzer && db.password() == daten.kennwort &&
                        db.connectOptions() == daten.optionen;
    if (gleich && db.isOpen())
        return true;
    if (!gleich) {
        if (db.isValid())
            db.close();
        // The local handle has to let go first, because removeDatabase must not run while a
        // QSqlDatabase object still refers to the connection.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        // Drivers are made one at a time: searches of several forms start their threads together.
        static QMutex treiberSperre;
        QMutexLocker sperre(&treiberSperre);
        db = QSqlDatabase::addDatabase(daten.treiber, name);
        db.setHostName(daten.server);
        db.setPort(daten.port);
        db.setDatabaseName(daten.datenbank);
        db.setUserName(daten.benutzer);
        db.setPassword(daten.kennwort);
        db.setConnectOptions(daten.optionen);
    }
    if (db.open())
        return true;
    *fehler = QStringLiteral("Die TIRVO-Datenbank kann nicht geöffnet werden (%1): %2")
                  .arg(ServerBezeichnung(daten), DatenbankText(db.lastError()));
    return false;
}

QString ServerBezeichnung(const Verbindungsdaten& daten)
{
    if (daten.treiber == QLatin1String("QODBC"))
        return QStringLiteral("eigene ODBC-Verbindung"); // its string carries the password
    if (daten.server.isEmpty())
        return QStringLiteral("Datenbank %1").arg(daten.datenbank);
    // A port of 0 or -1 counts as not set and is shown as 3050.
    return QStringLiteral("Server %1, Port %2").arg(daten.server).arg(daten.port > 0 ? daten.port : 3050);
}

bool VerbindungVerloren(const QSqlError& fehler)
{
    // Codes are compared as text: "08001" and "08S01" count as lost by their first two characters,
    // while -902 must match in full.
    const QString code = fehler.nativeErrorCode();
    return code == QLatin1String("-902") || code.startsWith(QLatin1String("08"));
}

QString DatenbankText(const QSqlError& fehler)
{
    const QString datenbank = fehler.databaseText().trimmed();
    const QString treiber = fehler.driverText().trimmed();
    if (datenbank.isEmpty())
        return treiber;
    return treiber.isEmpty() ? datenbank : datenbank + QStringLiteral(" (") + treiber + QLatin1Char(')');
}

} // namespace tirvo

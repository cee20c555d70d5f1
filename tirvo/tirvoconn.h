#pragma once

#include <QSqlDatabase>
#include <QString>

class QSqlError;

// All reads of the TIRVO database go through one Qt SQL connection of this name (QIBASE on the Firebird client
// library, or QODBC for an agency's own connection string). Searches that run on worker threads open their own
// connections with the same data.
namespace tirvo {

inline constexpr auto VerbindungsName = "TIRVOConn";

// The connection; invalid until the connection set-up has opened it.
QSqlDatabase TIRVOConn();

// What a worker needs to open a connection like TIRVOConn on its own thread.
struct Verbindungsdaten
{
    QString treiber;
    QString server;
    int port = -1;
    QString datenbank;
    QString benutzer;
    QString kennwort;
    QString optionen;
    bool operator==(const Verbindungsdaten&) const = default;
};
// The data of the connection `name` (TIRVOConn unless named; an empty driver when it is not set up). Call on the
// thread that owns that connection.
Verbindungsdaten VerbindungsdatenLesen(const QString& name = QString::fromLatin1(VerbindungsName));
// Opens (or reuses) the connection `name` of the calling thread with these data; the connection is made anew when
// the data changed. False with a German text in *fehler.
bool VerbindungOeffnen(const QString& name, const Verbindungsdaten& daten, QString* fehler);
// "Server dbserver, Port 3050", or "Datenbank C:\…\DB0.FDB" for a database opened without a server.
QString ServerBezeichnung(const Verbindungsdaten& daten);

// The error says the connection itself is gone (server stopped, network cut), not that the statement failed:
// Firebird's SQLCODE -902 class, ODBC's SQLSTATE class 08.
bool VerbindungVerloren(const QSqlError& fehler);
// The database's own text of an error, with the driver's step after it.
QString DatenbankText(const QSqlError& fehler);

} // namespace tirvo

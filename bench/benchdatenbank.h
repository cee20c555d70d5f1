/*
 * Registers the connection under the name that tirvo::TIRVOConn() users rely on, taking host,
 * port, database and password from the environment; a failed open prints the driver's error and
 * returns false.
 */
#pragma once

#include "tirvo/tirvoconn.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QTextStream>

// Opens TIRVOConn on the benchmark database that bench/lib.sh's bench_benchdb_bereit names.
inline bool BenchDatenbankOeffnen()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QString::fromLatin1(tirvo::VerbindungsName));
    db.setHostName(qEnvironmentVariable("ABLAVO_FB_HOST", QStringLiteral("localhost")));
    // An unset or non-numeric port reads as 0 and becomes 3050.
    const int port = qEnvironmentVariableIntValue("ABLAVO_FB_PORT");
    db.setPort(port > 0 ? port : 3050);
    db.setDatabaseName(qEnvironmentVariable("ABLAVO_FB_TIRVO_BENCH_DB"));
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setPassword(qEnvironmentVariable("ABLAVO_FB_PASSWORD"));
    if (db.open())
        return true;
    QTextStream(stderr) << db.lastError().text() << '\n';
    return false;
}

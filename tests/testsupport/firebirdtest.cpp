/*
 * Reads the place and password of the Firebird test server from environment variables and gives
 * tests databases on it. A database is made by feeding a script to an isql-fb child process,
 * either empty or filled from the fixture scripts, and the path comes back. TirvoVerbinden puts
 * such a path behind the Qt connection named by tirvo::VerbindungsName, so code that looks up that
 * name works on the test database. The environment is read anew on each call.
 */
#include "tests/testsupport/firebirdtest.h"

#include "tirvo/tirvoconn.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTcpSocket>

namespace firebirdtest {

QString Server()
{
    return qEnvironmentVariable("ABLAVO_FB_HOST", QStringLiteral("localhost"));
}

int Port()
{
    // Unset, non-numeric, zero and negative values all end at 3050, as
    // qEnvironmentVariableIntValue gives 0 for text it cannot parse.
    return qEnvironmentVariableIntValue("ABLAVO_FB_PORT") > 0 ? qEnvironmentVariableIntValue("ABLAVO_FB_PORT") : 3050;
}

QString Kennwort()
{
    return qEnvironmentVariable("ABLAVO_FB_PASSWORD");
}

QString DatenOrdner()
{
    return qEnvironmentVariable("ABLAVO_FB_DATEN");
}

QString TirvoTestDatenbank()
{
    return qEnvironmentVariable("ABLAVO_FB_TIRVO_DB");
}

bool Verfuegbar()
{
    // Without a password or a data folder no database could be made, so the network is not even
    // tried.
    if (Kennwort().isEmpty() || DatenOrdner().isEmpty())
        return false;
    QTcpSocket probe;
    probe.connectToHost(Server(), static_cast<quint16>(Port()));
    // Shows that something accepts connections on the port within 2 s; no login is made.
    return probe.waitForConnected(2000);
}

QString LeereDatenbankAnlegen(const QString& name, QString* fehler)
{
    const QString pfad = QDir(DatenOrdner()).filePath(name);
    // Firebird refuses to create a database over an existing file, so a leftover of an earlier run
    // goes first. The path is a local file here and a server path in the script below, so both
    // must see the same folder.
    QFile::remove(pfad);
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                           QStringLiteral("-password"), Kennwort()});
    isql.waitForStarted();
    isql.write(QStringLiteral("create database '%1/%2:%3' default character set UTF8;\nquit;\n")
                   .arg(Server())
                   .arg(Port())
                   .arg(pfad)
                   .toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(60000);
    if (isql.exitCode() != 0) {
        if (fehler)
            *fehler = QString::fromLocal8Bit(isql.readAllStandardError());
        return {};
    }
    return pfad;
}

bool TirvoVerbinden(QString* fehler)
{
    if (TirvoTestDatenbank().isEmpty()) {
        if (fehler)
            *fehler = QStringLiteral("ABLAVO_FB_TIRVO_DB ist nicht gesetzt (scripts/tirvo-testdb)");
        return false;
    }
    return TirvoVerbinden(TirvoTestDatenbank(), fehler);
}

bool TirvoVerbinden(const QString& pfad, QString* fehler)
{
    const QString name = QString::fromLatin1(tirvo::VerbindungsName);
    {
        // The inner block ends the life of this handle before removeDatabase, which must not run
        // while a copy of the connection exists. The false keeps database() from opening the
        // connection.
        QSqlDatabase alt = QSqlDatabase::database(name, false);
        if (alt.isValid())
            alt.close();
    }
    QSqlDatabase::removeDatabase(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
    db.setHostName(Server());
    db.setPort(Port());
    db.setDatabaseName(pfad);
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setPassword(Kennwort());
    if (db.open())
        return true;
    if (fehler)
        *fehler = db.lastError().text();
    return false;
}

QString TirvoKopieAnlegen(const QString& name, QString* fehler)
{
    const QString pfad = QDir(DatenOrdner()).filePath(name);
    QFile::remove(pfad);
    const QString fixtures = QDir(qEnvironmentVariable("ABLAVO_SOURCE_DIR")).filePath(QStringLiteral("tests/fixtures/tirvo"));
    QProcess isql;
    // With -b isql-fb stops at the first failing statement and exits with a nonzero code, so a
    // half-filled database is reported as a failure.
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"),
                                           QStringLiteral("UTF8"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                           QStringLiteral("-password"), Kennwort()});
    isql.waitForStarted();
    isql.write(QStringLiteral("set bail on;\ncreate database '%1/%2:%3' default character set ISO8859_1;\n"
                              "input '%4/schema.sql';\ninput '%4/seed.sql';\nquit;\n")
                   .arg(Server())
                   .arg(Port())
                   .arg(pfad, fixtures)
                   .toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(60000);
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0) {
        if (fehler)
            *fehler = QString::fromLocal8Bit(isql.readAllStandardError() + isql.readAllStandardOutput());
        return {};
    }
    return pfad;
}

} // namespace firebirdtest

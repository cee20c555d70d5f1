#include "tests/testsupport/firebirdtest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>

namespace firebirdtest {

QString Server()
{
    return qEnvironmentVariable("ABLAVO_FB_HOST", QStringLiteral("localhost"));
}

int Port()
{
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
    if (Kennwort().isEmpty() || DatenOrdner().isEmpty())
        return false;
    QTcpSocket probe;
    probe.connectToHost(Server(), static_cast<quint16>(Port()));
    return probe.waitForConnected(2000);
}

QString LeereDatenbankAnlegen(const QString& name, QString* fehler)
{
    const QString pfad = QDir(DatenOrdner()).filePath(name);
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

} // namespace firebirdtest

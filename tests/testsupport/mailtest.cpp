/*
 * Looks at what the test mail servers received and fills the mailbox of the test account. Received
 * mail lies in a folder where a .json file with the envelope belongs to an .eml file with the
 * message; the queries scan that folder afresh on each call and keep nothing in between. Postfach
 * works the other way and writes files straight into a maildir, without a mail protocol.
 */
#include "tests/testsupport/mailtest.h"

#include "tests/testsupport/testumgebung.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>

#include <sys/stat.h>
#include <unistd.h>

namespace mailtest {

namespace {

QString umgebung(const char* name)
{
    return qEnvironmentVariable(name);
}

QString eingang()
{
    return umgebung("ABLAVO_MAIL_EINGANG");
}

QList<Empfangen> alle()
{
    QList<Empfangen> liste;
    const QDir ordner(eingang());
    // The listing goes by envelope files, so an .eml without its .json is not seen. Sorting by
    // name fixes the order of the results.
    for (const QString& json : ordner.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile f(ordner.filePath(json));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        Empfangen e;
        // chopped(5) drops ".json", so a.json leads to a.eml in the same folder.
        e.datei = ordner.filePath(json.chopped(5) + QStringLiteral(".eml"));
        e.absender = o.value(QStringLiteral("mail_from")).toString().toUtf8();
        for (const QJsonValue& v : o.value(QStringLiteral("rcpt_tos")).toArray())
            e.empfaenger << v.toString();
        liste << e;
    }
    return liste;
}

bool hatMessageId(const QString& datei, const QByteArray& messageId)
{
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The header ends at the first empty line; the ID stands there.
    const QByteArray kopf = f.read(64 * 1024);
    const qsizetype ende = kopf.indexOf("\r\n\r\n");
    // The ID is passed without angle brackets; adding them keeps a@b from matching inside <xa@b>.
    // With no blank line in the first 64 KiB, all that was read is searched.
    return kopf.left(ende < 0 ? kopf.size() : ende).contains('<' + messageId + '>');
}

} // namespace

bool Verfuegbar()
{
    return !eingang().isEmpty() && QDir(eingang()).exists() && Port("STARTTLS") > 0;
}

// For IMAP it tries ABLAVO_SMTP_IMAP_PORT and then ABLAVO_IMAP_PORT. The result is 0 when neither
// holds a number.
int Port(const char* name)
{
    const QByteArray smtp = QByteArrayLiteral("ABLAVO_SMTP_") + name + "_PORT";
    const QByteArray andere = QByteArrayLiteral("ABLAVO_") + name + "_PORT";
    const int port = qEnvironmentVariableIntValue(smtp.constData());
    return port > 0 ? port : qEnvironmentVariableIntValue(andere.constData());
}

QString Benutzer()
{
    return umgebung("ABLAVO_MAIL_BENUTZER");
}

QString Passwort()
{
    return umgebung("ABLAVO_MAIL_PASSWORT");
}

QString Zertifizierungsstelle()
{
    return umgebung("ABLAVO_MAIL_CA");
}

qint64 Groessengrenze()
{
    return umgebung("ABLAVO_SMTP_LIMIT").toLongLong();
}

QList<Empfangen> Nachrichten(const QByteArray& messageId, int anzahl)
{
    QList<Empfangen> gefunden;
    QDeadlineTimer frist(20000);
    // The folder is scanned at least once, and qWait keeps the event loop running between scans,
    // so a sender in the test's thread can go on. After the time limit the list may hold fewer
    // than `anzahl` messages.
    do {
        gefunden.clear();
        for (const Empfangen& e : alle()) {
            if (hatMessageId(e.datei, messageId))
                gefunden << e;
        }
        if (gefunden.size() >= anzahl)
            break;
        QTest::qWait(20);
    } while (!frist.hasExpired());
    return gefunden;
}

QList<Empfangen> NachrichtenAn(const QString& empfaenger)
{
    QList<Empfangen> gefunden;
    for (const Empfangen& e : alle()) {
        if (e.empfaenger.contains(empfaenger))
            gefunden << e;
    }
    return gefunden;
}

int FreierPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort(); // closed again on return
}

QJsonObject Lesen(const QString& datei)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QuellDatei(QStringLiteral("tests/mailserver/mail_pruefen.py")), datei});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

Postfach::Postfach() : m_ordner(qEnvironmentVariable("ABLAVO_MAIL_POSTFACH")) {}

void Postfach::Leeren()
{
    const QDir dir(m_ordner);
    for (const QFileInfo& eintrag : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (eintrag.fileName().startsWith(QLatin1String("dovecot-uidvalidity")))
            continue;
        if (eintrag.isDir())
            QDir(eintrag.filePath()).removeRecursively();
        else
            QFile::remove(eintrag.filePath());
    }
}

void Postfach::Einlegen(const QByteArray& nachricht)
{
    Einlegen([&](QIODevice& datei) { datei.write(nachricht); });
}

void Postfach::Einlegen(const std::function<void(QIODevice&)>& schreiben)
{
    struct stat besitzer{};
    // The owner is read from the parent folder because the mailbox itself may not exist yet. A
    // failing QVERIFY leaves this function only; the caller runs on with the test marked as
    // failed.
    QVERIFY(::stat(QFile::encodeName(QFileInfo(m_ordner).path()).constData(), &besitzer) == 0);
    for (const char* unter : {"", "/tmp", "/new", "/cur"}) {
        const QString pfad = m_ordner + QLatin1String(unter);
        QDir().mkpath(pfad);
        QVERIFY(::chown(QFile::encodeName(pfad).constData(), besitzer.st_uid, besitzer.st_gid) == 0);
    }
    // The counter keeps names apart within one second: with a time of 1000 they are 1000.M1.ablavo
    // and 1000.M2.ablavo.
    const QString name = QStringLiteral("%1.M%2.ablavo").arg(QDateTime::currentSecsSinceEpoch()).arg(++m_zaehler);
    QFile f(m_ordner + QStringLiteral("/tmp/") + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    schreiben(f);
    f.close();
    // The owner is set while the file is still in tmp/, so a message that appears in new/ is
    // complete and already belongs to the mailbox's owner.
    QVERIFY(::chown(QFile::encodeName(f.fileName()).constData(), besitzer.st_uid, besitzer.st_gid) == 0);
    QVERIFY(f.rename(m_ordner + QStringLiteral("/new/") + name));
}

int Postfach::Anzahl() const
{
    int n = 0;
    // A maildir message moves from new/ to cur/ once a mail client's session has picked it up, so
    // both count.
    for (const char* unter : {"/new", "/cur"})
        n += QDir(m_ordner + QLatin1String(unter)).entryList(QDir::Files).size();
    return n;
}

} // namespace mailtest

#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <functional>
#include <optional>

// The mail servers the test command starts (tests/mailserver/mailtestserver). Their ports, the account and the
// CA certificate arrive through the environment; ABLAVO_FB_PFLICHT makes a missing server fail the run.
namespace mailtest {

bool Verfuegbar();
int Port(const char* name); // STARTTLS, TLS, KLAR (SMTP), POP3, POP3S, IMAP, IMAPS
QString Benutzer();
QString Passwort();
QString Zertifizierungsstelle(); // the CA's PEM file
qint64 Groessengrenze();         // the SMTP server's size limit

// A received message and its envelope.
struct Empfangen
{
    QString datei;         // the bytes as received
    QByteArray absender;   // MAIL FROM
    QStringList empfaenger; // RCPT TO
};
// Every message received so far whose Message-ID is `messageId` (waits until `anzahl` are there or 20 s passed).
QList<Empfangen> Nachrichten(const QByteArray& messageId, int anzahl = 1);
// The messages whose envelope names `empfaenger`.
QList<Empfangen> NachrichtenAn(const QString& empfaenger);
// A port of 127.0.0.1 where nobody listens (a server that is down).
int FreierPort();
// What Python's email parser reads from a message (tests/mailserver/mail_pruefen.py).
QJsonObject Lesen(const QString& datei);

// The maildir of the test account on the dovecot server (ABLAVO_MAIL_POSTFACH). Emptied without its UIDVALIDITY
// counter, so a refilled mailbox gets a new UIDVALIDITY.
class Postfach
{
public:
    Postfach();
    void Leeren();
    // Delivers the message as a mail server does: written in tmp/, moved to new/, owned by the mailbox's owner.
    void Einlegen(const QByteArray& nachricht);
    // The same for a message too big to hold: `schreiben` writes it into the open file.
    void Einlegen(const std::function<void(QIODevice&)>& schreiben);
    // The messages on the server.
    int Anzahl() const;

private:
    QString m_ordner;
    int m_zaehler = 0;
};

} // namespace mailtest

#define MAILSERVER_ERFORDERLICH()                                                                                  \
    do {                                                                                                           \
        if (!mailtest::Verfuegbar()) {                                                                             \
            if (qEnvironmentVariableIsSet("ABLAVO_FB_PFLICHT"))                                                   \
                QFAIL("Die Mail-Testserver laufen nicht (tests/mailserver/mailtestserver start).");               \
            QSKIP("Keine Mail-Testserver (tests/mailserver/mailtestserver start)");                               \
        }                                                                                                          \
    } while (false)

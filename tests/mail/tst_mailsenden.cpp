// Building and sending mails against the test command's SMTP and POP3 servers: what arrives (read back with
// Python's email parser), and every transport fault with its German text.
#include "mail/mailbau.h"
#include "mail/mailsenden.h"
#include "platform/registry.h"
#include "tests/testsupport/mailtest.h"
#include "tests/testsupport/testumgebung.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

// Streams the file through the hash instead of loading it whole, which matters for the 25 MB
// attachment. The result is lower-case hex, the form the tests compare with the digest read from
// the received mail; a file that cannot be opened gives an empty string.
QString sha256(const QString& pfad)
{
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return QString::fromLatin1(h.result().toHex());
}

// Searches the parsed parts in order and returns the first whose decoded file name matches. With
// no match the result is an empty object, which empfangen() uses to prove that a mail without HTML
// carries no image part.
QJsonObject teilMitName(const QJsonObject& gelesen, const QString& name)
{
    for (const QJsonValue& t : gelesen.value(QStringLiteral("teile")).toArray()) {
        if (t.toObject().value(QStringLiteral("dateiname")).toString() == name)
            return t.toObject();
    }
    return {};
}

// An SMTP peer that accepts everything up to DATA and drops the connection at the first bytes of the message.
class AbbruchInDaten final : public QObject
{
public:
    AbbruchInDaten()
    {
        // No port is given, so the system picks a free one, and Port() reads it back from the
        // server.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = m_server.nextPendingConnection();
            s->write("220 localhost ESMTP\r\n");
            // The flag belongs to one connection and must outlive this lambda, so it is shared by
            // pointer with the readyRead handler. A plain local captured by reference would be
            // gone by the time the first command arrives.
            auto daten = std::make_shared<bool>(false);
            connect(s, &QTcpSocket::readyRead, s, [s, daten] {
                // Before DATA only complete lines are taken, so a command split over two packets
                // waits for its end. After DATA a single byte is enough, because the drop must not
                // depend on a line break in the message.
                while (s->canReadLine() || (*daten && s->bytesAvailable() > 0)) {
                    if (*daten) {
                        // abort() closes at once without an orderly goodbye, so the client loses
                        // the connection in the middle of the transfer. The loop has to be left
                        // here because the socket is closed.
                        s->abort();
                        return;
                    }
                    const QByteArray zeile = s->readLine().trimmed().toUpper();
                    // The greeting offers neither STARTTLS nor AUTH, so a send to this peer gets
                    // as far as DATA only without TLS and without login, as the "Abbruch in DATA"
                    // row is set up.
                    if (zeile.startsWith("EHLO"))
                        s->write("250-localhost\r\n250 SIZE 100000000\r\n");
                    else if (zeile.startsWith("DATA")) {
                        s->write("354 go ahead\r\n");
                        *daten = true;
                    } else
                        s->write("250 OK\r\n");
                }
            });
        });
    }
    int Port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

} // namespace

// Qt Test calls initTestCase() once, then init() before each data row, and each test reads its row
// from the matching _data() slot. Most tests share one path: entwurf() supplies a valid draft, the
// test changes some fields, MailBauen writes the mail to a file from neueDatei(), and Senden
// transmits that file to a server described by smtp().
class TestMailSenden : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void empfangen_data();
    void empfangen();
    void transport_data();
    void transport();
    void zeilenumbruch_data();
    void zeilenumbruch();
    void konto_data();
    void konto();
    void grosseAnlage();
    void anfuehrungszeichen_data();
    void anfuehrungszeichen();

private:
    MailEntwurf entwurf(const QString& an) const;
    mailtransport::Server smtp(const char* art) const;
    QString neueDatei();

    // Created in initTestCase(), since the attachments written there need its paths. Being
    // declared before m_abbruch, it is destroyed after it.
    std::unique_ptr<Testumgebung> m_umgebung;
    std::unique_ptr<AbbruchInDaten> m_abbruch;
    QString m_anlage1, m_anlage12345, m_bild;
    // Raised before use, so the first file is mail1.eml.
    int m_nummer = 0;
};

void TestMailSenden::initTestCase()
{
    MAILSERVER_ERFORDERLICH();
    m_umgebung = std::make_unique<Testumgebung>();
    m_abbruch = std::make_unique<AbbruchInDaten>();
    // Writes one input file and returns its path. The local QFile is flushed and closed when the
    // lambda returns, so the content is complete before a mail reads it.
    const auto datei = [this](const QString& name, const QByteArray& inhalt) {
        const QString pfad = m_umgebung->Datei(name);
        QFile f(pfad);
        f.open(QIODevice::WriteOnly);
        f.write(inhalt);
        return pfad;
    };
    // One byte is the smallest base64 case with two padding characters: 0x7f becomes "fw==".
    m_anlage1 = datei(QStringLiteral("ein.bin"), QByteArray(1, '\x7f'));
    // 12345 is divisible by 3, so this attachment encodes without padding, the counterpart to the
    // one-byte file. Because 131 is odd, every run of 256 bytes contains each byte value once (0,
    // 131, 6, ...), including NUL, CR and LF, which would show any text conversion on the way.
    QByteArray mittel(12345, 0);
    for (int i = 0; i < mittel.size(); ++i)
        mittel[i] = static_cast<char>((i * 131) % 256);
    // The name mixes umlauts, spaces and a euro sign, which ISO-8859-1 lacks, so finding the part
    // again by name also checks how the file name was encoded.
    m_anlage12345 = datei(QStringLiteral("Übersicht Bestände €.pdf"), mittel);
    // The length is given explicitly and counts the 14 written bytes plus the literal's
    // terminating NUL.
    m_bild = datei(QStringLiteral("logo.png"), QByteArray("\x89PNG\r\n\x1a\n-Bild-", 15));
}

// Writes the CA file's path again before every row, because the untrusted-certificate rows of
// transport() blank this value. Without the reset, the TLS rows after them would start without the
// test CA.
void TestMailSenden::init()
{
    registry::SchreibeString(QString::fromLatin1(mailtransport::RegistryZertifikatsdatei), mailtest::Zertifizierungsstelle());
}

// Each call gives a new path, so no mail overwrites another and zeilenumbruch() can check that a
// refused draft leaves no file behind.
QString TestMailSenden::neueDatei()
{
    return m_umgebung->Datei(QStringLiteral("mail%1.eml").arg(++m_nummer));
}

// Gives a draft that can be sent as it stands. The sender name already carries quotation marks, so
// tests that leave it alone also send a pre-quoted name.
MailEntwurf TestMailSenden::entwurf(const QString& an) const
{
    MailEntwurf e;
    e.empfaenger = an;
    e.absenderAdresse = QStringLiteral("buero@agentur.example");
    e.absenderName = QStringLiteral("\"Agentur Büro\"");
    e.betreff = QStringLiteral("Test");
    e.text = QStringLiteral("Hallo");
    return e;
}

// Turns a server name into connection settings: "KLAR" gives no TLS and no login, "TLS" gives TLS
// from the first byte, and any other name, such as "STARTTLS", gives TLS that is not implicit.
// Both TLS forms get the valid credentials, which transport() may then replace.
mailtransport::Server TestMailSenden::smtp(const char* art) const
{
    mailtransport::Server s;
    s.host = QStringLiteral("localhost");
    s.port = mailtest::Port(art);
    s.tls = qstrcmp(art, "KLAR") != 0;
    s.implizit = qstrcmp(art, "TLS") == 0;
    if (s.tls) {
        s.benutzer = mailtest::Benutzer();
        s.passwort = mailtest::Passwort();
    }
    return s;
}

void TestMailSenden::empfangen_data()
{
    QTest::addColumn<QString>("betreff");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("bcc");
    QTest::addColumn<int>("prioritaet");
    QTest::addColumn<QString>("typ");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("erwarteterText");

    // All characters fit ISO-8859-1, so the body is expected in that charset; the next row has "€"
    // and "–", which do not fit, and expects utf-8.
    QTest::newRow("nur Text") << "Ihr Vertrag" << "Agentur" << "Guten Tag,\nanbei das Dokument." << "" << "" << 0
                              << "text/plain" << "iso-8859-1" << "Guten Tag,\nanbei das Dokument.";
    QTest::newRow("Umlaute und Euro") << "Beitrag 12 € für Müller" << "Jürgen Weiß" << "Beitrag: 12 € – fällig"
                                      << "" << "" << 1 << "text/plain" << "utf-8" << "Beitrag: 12 € – fällig";
    QTest::newRow("Umlaute in ISO-8859-1") << "Grüße" << "Änne Öz" << "Schöne Grüße" << "" << "" << -1
                                           << "text/plain" << "iso-8859-1" << "Schöne Grüße";
    // An empty body is expected to arrive as the placeholder text, while empty subject and sender
    // name must arrive empty.
    QTest::newRow("leer") << "" << "" << "" << "" << "" << 0 << "text/plain" << "iso-8859-1" << "Email ohne Text";
    // When HTML is given, the plain text is dropped. The local image reference is expected to
    // shrink to its bare file name and the picture to travel as a part of its own, whereas the
    // http image must stay untouched.
    QTest::newRow("HTML mit Bildern") << "HTML" << "Agentur" << "verworfen"
                                      << "<p>Logo <img src=\"file://BILD\"> und <img src=\"http://example.org/x.png\"></p>"
                                      << "" << 0 << "text/html" << "iso-8859-1"
                                      << "<p>Logo <img src=\"logo.png\"> und <img src=\"http://example.org/x.png\"></p>";
    // The list mixes a bare address with one that has a quoted display name. Both must end up in
    // the envelope as bare addresses.
    QTest::newRow("Blindkopie") << "Bcc" << "Agentur" << "geheim" << "" << "chef@agentur.example, \"Zweite\" <zwei@agentur.example>"
                                << 0 << "text/plain" << "iso-8859-1" << "geheim";
}

// Builds a mail, sends it over STARTTLS and checks it at three levels: the envelope the server
// saw, the raw bytes against the built file, and the parsed headers and parts against the row.
void TestMailSenden::empfangen()
{
    QFETCH(QString, betreff);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, html);
    QFETCH(QString, bcc);
    QFETCH(int, prioritaet);
    QFETCH(QString, typ);
    QFETCH(QString, charset);
    QFETCH(QString, erwarteterText);

    MailEntwurf e = entwurf(QStringLiteral("Kunde Meier <meier@kunde.example>"));
    e.betreff = betreff;
    e.absenderName = name;
    e.text = text;
    // Puts the real path of the test image in place of BILD. The replacement works on a copy, and
    // an empty HTML text stays empty, so the mail remains plain text.
    e.html = QString(html).replace(QStringLiteral("BILD"), m_bild);
    e.blindkopie = bcc;
    e.prioritaet = prioritaet;
    e.anlagen = {m_anlage1, m_anlage12345};
    const QString datei = neueDatei();
    QString fehler;
    const std::optional<GebauteMail> mail = MailBauen(e, datei, &fehler);
    QVERIFY2(mail, qPrintable(fehler));
    const Sendeergebnis s = Senden(*mail, smtp("STARTTLS"), std::nullopt, datei);
    QVERIFY2(s.gesendet, qPrintable(s.meldung));

    // Looking up by message ID keeps mails from other rows out of the count; exactly one hit also
    // rules out a double delivery.
    const QList<mailtest::Empfangen> da = mailtest::Nachrichten(mail->messageId);
    QCOMPARE(da.size(), 1);
    // The comparison depends on order: the main recipient first, then the blind copies as typed.
    QStringList umschlag{QStringLiteral("meier@kunde.example")};
    if (!bcc.isEmpty())
        umschlag << QStringLiteral("chef@agentur.example") << QStringLiteral("zwei@agentur.example");
    QCOMPARE(da.first().empfaenger, umschlag);
    QCOMPARE(da.first().absender, QByteArray("buero@agentur.example"));
    QCOMPARE(sha256(da.first().datei), sha256(datei)); // sent as built, byte for byte

    const QJsonObject m = mailtest::Lesen(da.first().datei);
    QVERIFY(m.value(QStringLiteral("nur_crlf")).toBool());
    QCOMPARE(m.value(QStringLiteral("betreff")).toString(), betreff);
    QCOMPARE(m.value(QStringLiteral("absender_name")).toString(), name);
    QCOMPARE(m.value(QStringLiteral("antwort_an")).toString(), QStringLiteral("buero@agentur.example"));
    QCOMPARE(m.value(QStringLiteral("an")).toArray(), QJsonArray{QStringLiteral("meier@kunde.example")});
    QVERIFY(m.value(QStringLiteral("datum")).toBool());
    QCOMPARE(m.value(QStringLiteral("message_id")).toString(), QLatin1Char('<') + QString::fromLatin1(mail->messageId) + QLatin1Char('>'));
    // Only the first character is compared, so a description after the digit does no harm. The
    // draft's sign maps to the header digit: 1 gives "1", 0 gives "3" and -1 gives "5".
    QCOMPARE(m.value(QStringLiteral("prioritaet")).toString().left(1),
             prioritaet > 0 ? QStringLiteral("1") : prioritaet < 0 ? QStringLiteral("5") : QStringLiteral("3"));
    // Blind recipients were found in the envelope above, so here no header may reveal them,
    // whatever its spelling in upper or lower case.
    for (const QJsonValue& kopf : m.value(QStringLiteral("kopfnamen")).toArray())
        QVERIFY2(kopf.toString().compare(QStringLiteral("Bcc"), Qt::CaseInsensitive) != 0, "Bcc-Kopfzeile gesendet");
    QCOMPARE(m.value(QStringLiteral("typ")).toString(), QStringLiteral("multipart/mixed"));

    // The body has to be the first part, ahead of the attachments, for this lookup by position to
    // find it.
    const QJsonObject erster = m.value(QStringLiteral("teile")).toArray().first().toObject();
    QCOMPARE(erster.value(QStringLiteral("typ")).toString(), typ);
    QCOMPARE(erster.value(QStringLiteral("charset")).toString(), charset);
    QCOMPARE(erster.value(QStringLiteral("cte")).toString(), QStringLiteral("quoted-printable"));
    QCOMPARE(erster.value(QStringLiteral("text")).toString(), erwarteterText);
    for (const QString& pfad : {m_anlage1, m_anlage12345}) {
        const QJsonObject a = teilMitName(m, QFileInfo(pfad).fileName());
        QCOMPARE(a.value(QStringLiteral("sha256")).toString(), sha256(pfad));
        QCOMPARE(a.value(QStringLiteral("cte")).toString(), QStringLiteral("base64"));
    }
    // The image part must exist exactly when the row has HTML: both sides are true for plain text
    // and both false for the HTML row.
    const QJsonObject bild = teilMitName(m, QStringLiteral("logo.png"));
    QCOMPARE(bild.isEmpty(), html.isEmpty());
}

// Exact texts; PORT stands for the server's port, which differs from run to run.
void TestMailSenden::transport_data()
{
    QTest::addColumn<QString>("art");        // STARTTLS, TLS, KLAR, FREI, ABBRUCH
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("passwort");   // "" keeps the right one; "-" sends without login
    QTest::addColumn<QString>("pop3");       // "", "POP3", "POP3S", "POP3falsch"
    QTest::addColumn<bool>("vertraut");      // the CA file is named in the registry
    QTest::addColumn<QString>("meldung");    // empty: sent

    // Faults before the transmission carry this heading line, while the drop during DATA is
    // expected without it, because the connection had already been made.
    const QString verbinden = QStringLiteral("Fehler beim Verbinden mit SMTP-Konto!\n");
    const QString anmeldung = QStringLiteral("Die Anmeldung am SMTP-Server wurde abgelehnt: Benutzername oder Passwort ist falsch.");
    QTest::newRow("STARTTLS mit Anmeldung") << "STARTTLS" << "localhost" << true << "" << "" << true << "";
    QTest::newRow("implizites TLS mit Anmeldung") << "TLS" << "localhost" << true << "" << "" << true << "";
    QTest::newRow("ohne Anmeldung, ohne TLS") << "KLAR" << "localhost" << false << "-" << "" << true << "";
    QTest::newRow("POP3 vor SMTP") << "STARTTLS" << "localhost" << true << "" << "POP3" << true << "";
    // Here the SMTP side sends no login at all; the user name and password are used only on the
    // POP3 connection that comes first.
    QTest::newRow("POP3 mit TLS vor SMTP") << "TLS" << "localhost" << true << "-" << "POP3S" << true << "";
    QTest::newRow("falsches SMTP-Passwort STARTTLS") << "STARTTLS" << "localhost" << true << "falsch" << "" << true
                                                     << verbinden + anmeldung;
    QTest::newRow("falsches SMTP-Passwort TLS") << "TLS" << "localhost" << true << "falsch" << "" << true
                                                << verbinden + anmeldung;
    QTest::newRow("falsches POP3-Passwort") << "STARTTLS" << "localhost" << true << "" << "POP3falsch" << true
                                            << "Fehler beim Verbinden mit POP3-Konto!\nDie Anmeldung am POP3-Server wurde "
                                               "abgelehnt: Benutzername oder Passwort ist falsch.";
    QTest::newRow("Server nicht erreichbar") << "FREI" << "localhost" << true << "" << "" << true
                                             << verbinden + "Der SMTP-Server localhost:PORT ist nicht erreichbar (keine Verbindung möglich).";
    QTest::newRow("Zertifikat nicht vertrauenswürdig STARTTLS") << "STARTTLS" << "localhost" << true << "" << "" << false
                                                                << verbinden + "Das Zertifikat des SMTP-Servers localhost:PORT ist nicht vertrauenswürdig.";
    QTest::newRow("Zertifikat nicht vertrauenswürdig TLS") << "TLS" << "localhost" << true << "" << "" << false
                                                           << verbinden + "Das Zertifikat des SMTP-Servers localhost:PORT ist nicht vertrauenswürdig.";
    // The CA is known in this row, so the only mismatch is the name: the same server is addressed
    // by its IP instead of as localhost.
    QTest::newRow("falscher Servername") << "STARTTLS" << "127.0.0.1" << true << "" << "" << true
                                         << verbinden + "Das Zertifikat des SMTP-Servers gehört nicht zum Servernamen \"127.0.0.1\".";
    // The row demands TLS from a server that does not offer it. The expected result is an error
    // and no mail, not a fallback to plain text.
    QTest::newRow("kein STARTTLS") << "KLAR" << "localhost" << true << "-" << "" << true
                                   << verbinden + "Der SMTP-Server localhost:PORT bietet keine Verschlüsselung (STARTTLS) an. "
                                                  "Ohne Verschlüsselung wird nicht gesendet; bitte prüfen Sie Port und "
                                                  "SSL-Einstellung des Mailkontos.";
    QTest::newRow("Abbruch in DATA") << "ABBRUCH" << "localhost" << false << "-" << "" << true
                                     << "Der SMTP-Server localhost:PORT hat die Verbindung während der Übertragung getrennt.";
}

// Derives the SMTP settings from the row, optionally adds a POP3 account, sends one mail and
// compares the message text exactly. An empty expected text stands for success and also decides
// how many mails must have arrived.
void TestMailSenden::transport()
{
    QFETCH(QString, art);
    QFETCH(QString, host);
    QFETCH(bool, tls);
    QFETCH(QString, passwort);
    QFETCH(QString, pop3);
    QFETCH(bool, vertraut);
    QFETCH(QString, meldung);

    // Takes effect for this row only, because init() writes the path again before the next one.
    if (!vertraut)
        registry::SchreibeString(QString::fromLatin1(mailtransport::RegistryZertifikatsdatei), QString());
    // smtp() needs the name of a real test server to look up a port, so ABBRUCH and FREI start
    // from the STARTTLS settings and get their own port below. The temporary from toLatin1() lives
    // until the end of this statement, long enough for the call.
    mailtransport::Server s = smtp(art == QLatin1String("ABBRUCH") || art == QLatin1String("FREI") ? "STARTTLS" : art.toLatin1().constData());
    s.host = host;
    // Overrides what smtp() derived, which is how the "kein STARTTLS" row asks the KLAR server for
    // encryption and the ABBRUCH row goes without it.
    s.tls = tls;
    if (art == QLatin1String("ABBRUCH")) {
        s.port = m_abbruch->Port();
    } else if (art == QLatin1String("FREI")) {
        s.port = mailtest::FreierPort();
    }
    // Clearing the user name is what turns the login off; the password may stay set.
    if (passwort == QLatin1String("-"))
        s.benutzer.clear();
    else if (!passwort.isEmpty())
        s.passwort = passwort;
    // Stays empty unless the row names a POP3 variant, and then no POP3 login precedes the send.
    std::optional<mailtransport::Server> p;
    if (!pop3.isEmpty()) {
        p = mailtransport::Server{};
        p->protokoll = mailtransport::Protokoll::POP3;
        p->host = QStringLiteral("localhost");
        p->port = mailtest::Port(pop3 == QLatin1String("POP3S") ? "POP3S" : "POP3");
        p->tls = pop3 == QLatin1String("POP3S");
        p->implizit = p->tls;
        p->benutzer = mailtest::Benutzer();
        // "POP3falsch" uses the ordinary POP3 server and port, so the wrong password is the only
        // fault in that row.
        p->passwort = pop3 == QLatin1String("POP3falsch") ? QStringLiteral("falsch") : mailtest::Passwort();
    }

    MailEntwurf e = entwurf(QStringLiteral("transport@kunde.example"));
    e.betreff = QString::fromLatin1(QTest::currentDataTag());
    const QString datei = neueDatei();
    QString fehler;
    const std::optional<GebauteMail> mail = MailBauen(e, datei, &fehler);
    QVERIFY2(mail, qPrintable(fehler));
    const Sendeergebnis ergebnis = Senden(*mail, s, p, datei);
    // The placeholder is filled from the settings really used, so it also fits the ports of
    // ABBRUCH and FREI, which were set after smtp().
    QCOMPARE(ergebnis.meldung, QString(meldung).replace(QStringLiteral("PORT"), QString::number(s.port)));
    QCOMPARE(ergebnis.gesendet, meldung.isEmpty());
    // The ABBRUCH mail goes to the local peer and not to the test command's servers, so there is
    // nothing to count. Every other failing row must leave zero mails.
    if (art != QLatin1String("ABBRUCH"))
        QCOMPARE(mailtest::Nachrichten(mail->messageId, meldung.isEmpty() ? 1 : 0).size(), meldung.isEmpty() ? 1 : 0);
    QVERIFY(QFileInfo(datei).size() == mail->groesse); // the built message stays for another try
}

// Two policies are covered. A control character in an address field makes the build fail with the
// field's label in the message, whereas in the sender name or subject it is replaced by spaces and
// the mail is still sent.
void TestMailSenden::zeilenumbruch_data()
{
    QTest::addColumn<QString>("feld");
    QTest::addColumn<QString>("wert");
    QTest::addColumn<QString>("meldung"); // empty: sent as one header

    QTest::newRow("Empfänger") << "an" << "opfer@kunde.example\r\nRCPT TO:<fremd@boese.example>"
                               << "Das Feld \"Empfänger\" enthält einen Zeilenumbruch oder ein Steuerzeichen. Die Mail wird so nicht gesendet.";
    QTest::newRow("Empfänger LF") << "an" << "opfer@kunde.example\nfremd@boese.example"
                                  << "Das Feld \"Empfänger\" enthält einen Zeilenumbruch oder ein Steuerzeichen. Die Mail wird so nicht gesendet.";
    QTest::newRow("Blindkopie") << "bcc" << "chef@agentur.example\rRCPT TO:<fremd@boese.example>"
                                << "Das Feld \"Blindkopie an\" enthält einen Zeilenumbruch oder ein Steuerzeichen. Die Mail wird so nicht gesendet.";
    // The string is joined from pieces because a plain C string literal would end at the NUL
    // character.
    QTest::newRow("Empfänger NUL") << "an" << QStringLiteral("opfer@kunde.example") + QChar(0) + QStringLiteral("x")
                                   << "Das Feld \"Empfänger\" enthält einen Zeilenumbruch oder ein Steuerzeichen. Die Mail wird so nicht gesendet.";
    QTest::newRow("Absendername") << "name" << "Agentur\r\nBcc: fremd@boese.example" << "";
    QTest::newRow("Betreff") << "betreff" << "Ihr Vertrag\r\nX-Eingeschleust: ja\r\n\r\nFremder Text" << "";
}

void TestMailSenden::zeilenumbruch()
{
    QFETCH(QString, feld);
    QFETCH(QString, wert);
    QFETCH(QString, meldung);
    MailEntwurf e = entwurf(QStringLiteral("zeile@kunde.example"));
    if (feld == QLatin1String("an"))
        e.empfaenger = wert;
    else if (feld == QLatin1String("bcc"))
        e.blindkopie = wert;
    else if (feld == QLatin1String("name"))
        e.absenderName = wert;
    else
        e.betreff = wert;
    const QString datei = neueDatei();
    QString fehler;
    const std::optional<GebauteMail> mail = MailBauen(e, datei, &fehler);
    // A refused draft must fail already while building, with the exact text, and must not leave a
    // file that could be sent later.
    if (!meldung.isEmpty()) {
        QVERIFY(!mail);
        QCOMPARE(fehler, meldung);
        QVERIFY(!QFileInfo::exists(datei));
        return;
    }
    QVERIFY2(mail, qPrintable(fehler));
    QVERIFY(Senden(*mail, smtp("STARTTLS"), std::nullopt, datei).gesendet);
    const QList<mailtest::Empfangen> da = mailtest::Nachrichten(mail->messageId);
    QCOMPARE(da.size(), 1);
    QCOMPARE(da.first().empfaenger, QStringList{QStringLiteral("zeile@kunde.example")});
    const QJsonObject m = mailtest::Lesen(da.first().datei);
    // Lower-cased so that the searches below find a header however it is spelled.
    QStringList koepfe;
    for (const QJsonValue& k : m.value(QStringLiteral("kopfnamen")).toArray())
        koepfe << k.toString().toLower();
    QVERIFY(!koepfe.contains(QStringLiteral("bcc")));
    QVERIFY(!koepfe.contains(QStringLiteral("x-eingeschleust")));
    // Exactly one subject header shows that the line break neither split the header nor produced a
    // second one.
    QCOMPARE(koepfe.count(QStringLiteral("subject")), 1);
    // Each CR and each LF becomes one space: "\r\n" leaves two spaces after "Vertrag", and
    // "\r\n\r\n" leaves four after "ja". The text that looked like a header remains part of the
    // subject.
    if (feld == QLatin1String("betreff"))
        QCOMPARE(m.value(QStringLiteral("betreff")).toString(), QStringLiteral("Ihr Vertrag  X-Eingeschleust: ja    Fremder Text"));
    else
        QCOMPARE(m.value(QStringLiteral("absender_name")).toString(), QStringLiteral("Agentur  Bcc: fremd@boese.example"));
}

// The account's columns decide the transport: ports as text, login types, TLS flag.
void TestMailSenden::konto_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<QString>("smtpPort"); // "STARTTLS"/"KLAR" name the server, anything else stands as typed
    QTest::addColumn<int>("ssl");
    QTest::addColumn<QString>("pop3Port");
    QTest::addColumn<QString>("meldung");

    // Types 0 and 1 leave the POP3 port empty and must still send, so an empty port is an error
    // only for a type that uses POP3, as the last row shows with type 2.
    QTest::newRow("Typ 0 ohne Konto") << 0 << "KLAR" << 0 << "" << "";
    QTest::newRow("Typ 1") << 1 << "STARTTLS" << 1 << "" << "";
    QTest::newRow("Typ 2") << 2 << "KLAR" << 0 << "POP3" << "";
    QTest::newRow("Typ 3") << 3 << "STARTTLS" << 1 << "POP3" << "";
    // The whole text has to be a number; the leading "25" must not be accepted on its own. The
    // message quotes the value as typed together with the account's name.
    QTest::newRow("SMTP-Port keine Zahl") << 1 << "25a" << 1 << ""
                                          << "Der SMTP-Port \"25a\" des Mailkontos \"Büro\" ist keine gültige Zahl.";
    QTest::newRow("POP3-Port leer") << 2 << "KLAR" << 0 << " "
                                    << "Der POP3-Port \" \" des Mailkontos \"Büro\" ist keine gültige Zahl.";
}

// Fills an account record the way its columns hold it and lets SendEMail choose the transport,
// build the mail and send it in one call. The message ID for the lookup therefore comes from the
// result.
void TestMailSenden::konto()
{
    QFETCH(int, typ);
    QFETCH(QString, smtpPort);
    QFETCH(int, ssl);
    QFETCH(QString, pop3Port);
    QFETCH(QString, meldung);
    Mailkonto k;
    k.MkBezeichnung = QStringLiteral("Büro");
    k.MkAbsenderAdresse = QStringLiteral("konto@agentur.example");
    k.MkAbsenderName = QStringLiteral("Agentur");
    k.MkAnmeldungsTyp = typ;
    k.MkSMTPServer = QStringLiteral("localhost");
    // Known names are replaced by the port the test server really has; other values, such as
    // "25a", go through unchanged to reach the port check.
    const bool bekannt = smtpPort == QLatin1String("STARTTLS") || smtpPort == QLatin1String("KLAR");
    k.MkSMTPPort = bekannt ? QString::number(mailtest::Port(smtpPort.toLatin1().constData())) : smtpPort;
    // Type 0 gets no SMTP credentials, while the other types get valid ones. The POP3 credentials
    // are always filled in, so they alone must not trigger a POP3 login.
    k.MkSMTPKonto = typ == 0 ? QString() : mailtest::Benutzer();
    k.MkSMTPPasswort = typ == 0 ? QString() : mailtest::Passwort();
    k.MKSmtpSSL = ssl;
    k.MkPOP3Server = QStringLiteral("localhost");
    k.MkPOP3Port = pop3Port == QLatin1String("POP3") ? QString::number(mailtest::Port("POP3")) : pop3Port;
    k.MkPOP3Konto = mailtest::Benutzer();
    k.MkPOP3Passwort = mailtest::Passwort();
    const Sendeergebnis s = SendEMail(entwurf(QStringLiteral("konto@kunde.example")), k, neueDatei());
    QCOMPARE(s.meldung, meldung);
    QCOMPARE(s.gesendet, meldung.isEmpty());
    if (s.gesendet)
        QCOMPARE(mailtest::Nachrichten(s.mail.messageId).size(), 1);
}

// One 25 MB attachment, built once: over the limit of the STARTTLS server (refused at MAIL FROM, SIZE), and
// received unchanged by the server without a limit. The progress reaches the whole message.
void TestMailSenden::grosseAnlage()
{
    const QString gross = m_umgebung->Datei(QStringLiteral("gross.bin"));
    {
        // The inner block closes the file and flushes it before MailBauen reads it.
        QFile f(gross);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray block(1024 * 1024, 0);
        for (int mb = 0; mb < 25; ++mb) {
            // 4096 is a multiple of 256, so the mark in block mb is always mb itself, for example
            // 3 + 8192 = 8195, which leaves 3. Every megabyte thus differs from the others, and a
            // lost or swapped block changes the checksum.
            for (int i = 0; i < block.size(); i += 4096)
                block[i] = static_cast<char>(mb + i);
            f.write(block);
        }
    }
    MailEntwurf e = entwurf(QStringLiteral("gross@kunde.example"));
    e.anlagen = {gross};
    const QString datei = neueDatei();
    QString fehler;
    const std::optional<GebauteMail> mail = MailBauen(e, datei, &fehler);
    QVERIFY2(mail, qPrintable(fehler));
    // Guards the test's premise: if the server's limit were raised above this size, the refusal
    // below would no longer be tested.
    QVERIFY(mail->groesse > mailtest::Groessengrenze());

    const Sendeergebnis abgelehnt = Senden(*mail, smtp("STARTTLS"), std::nullopt, datei);
    QVERIFY(!abgelehnt.gesendet);
    // A size refusal is permanent, so it must not be reported as a fault that a later attempt
    // could cure.
    QVERIFY(!abgelehnt.voruebergehend);
    QCOMPARE(abgelehnt.meldung, QStringLiteral("Die Mail ist größer, als der SMTP-Server annimmt (Antwort 552)."));

    qint64 zuletzt = 0, gesamt = 0;
    // Each call overwrites the last values, so after the send they hold the final report. Both
    // must equal the built size, which means progress counts the encoded message and not the raw
    // attachment. The same file is sent as in the refused attempt.
    const Sendeergebnis ok = Senden(*mail, smtp("KLAR"), std::nullopt, datei, [&](qint64 bisher, qint64 g) {
        zuletzt = bisher;
        gesamt = g;
    });
    QVERIFY2(ok.gesendet, qPrintable(ok.meldung));
    QCOMPARE(gesamt, mail->groesse);
    QCOMPARE(zuletzt, mail->groesse);
    const QList<mailtest::Empfangen> da = mailtest::Nachrichten(mail->messageId);
    QCOMPARE(da.size(), 1);
    QCOMPARE(teilMitName(mailtest::Lesen(da.first().datei), QStringLiteral("gross.bin")).value(QStringLiteral("sha256")).toString(),
             sha256(gross));
    // Removes the large received copy once its checksum has been compared.
    QFile::remove(da.first().datei);
}

void TestMailSenden::anfuehrungszeichen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("ohne") << "Agentur Müller" << "\"Agentur Müller\"";
    QTest::newRow("schon gequotet") << "\"Agentur Müller\"" << "\"Agentur Müller\"";
    // Only the missing closing mark is added; the opening one must not be doubled.
    QTest::newRow("nur vorn") << "\"Agentur" << "\"Agentur\"";
    // A lone quotation mark is both first and last character, yet it counts only as the opening
    // one and still gets its closing partner.
    QTest::newRow("ein Zeichen") << "\"" << "\"\"";
}

void TestMailSenden::anfuehrungszeichen()
{
    QFETCH(QString, name);
    QFETCH(QString, erwartet);
    QCOMPARE(SetzeAnfuehrungszeichen(name), erwartet);
}

// Runs with a QCoreApplication, which gives the sockets an event loop without needing a display.
// The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMailSenden)
#include "tst_mailsenden.moc"

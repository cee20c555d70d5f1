// The outbox: a mail that meets a server that is down waits in the settings table and goes out later, the same
// bytes with the same Message-ID, from this workstation only; a lasting refusal waits for the user.
#include "mail/postausgang.h"
#include "platform/registry.h"
#include "settings/dm.h"
#include "tests/testsupport/mailtest.h"
#include "tests/testsupport/testumgebung.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <memory>

#include <csignal>

// Lets a send fail on a port without a listener, queues the mail, and then works the queue off
// against the real test server. The due time is passed to Abarbeiten as an argument, so the tests
// move the clock forward instead of waiting. Its last argument tells a normal turn, which takes
// only due mails, from a send-now that ignores the due time. Each test gets its own environment
// and TDM and so starts with an empty queue. For the crash test the program starts itself again as
// a child, which main tells apart by its arguments.
class TestPostausgang : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void wartezeit_data();
    void wartezeit();
    void spaeterGesendet();
    void ausGebliebenOhneSchalter();
    void dauerhafterFehlerWartet();
    void nachAbsturzGesendet();

private:
    Mailkonto konto(int port) const;
    Sendeergebnis fehlgeschlagen(const Mailkonto& k, const QString& betreff);

    std::unique_ptr<Testumgebung> m_umgebung;
    std::unique_ptr<TDM> m_dm;
};

// The switch for later sending is set for each test, so ausGebliebenOhneSchalter can turn it off
// without affecting the others. PCID is read only after ComputerdatenErmitteln has run.
void TestPostausgang::init()
{
    MAILSERVER_ERFORDERLICH();
    m_umgebung = std::make_unique<Testumgebung>();
    m_dm = std::make_unique<TDM>();
    QString fehler;
    QVERIFY2(m_dm->Erzeugen({}, &fehler), qPrintable(fehler));
    m_dm->ComputerdatenErmitteln();
    registry::SchreibeString(QString::fromLatin1(mailtransport::RegistryZertifikatsdatei), mailtest::Zertifizierungsstelle());
    postausgang::SetErneutSenden(true);
}

// Releases in reverse order of creation. Without this, the next init would build its new
// environment while the old one still existed, because make_unique runs before the assignment
// frees the old object.
void TestPostausgang::cleanup()
{
    m_dm.reset();
    m_umgebung.reset();
}

Mailkonto TestPostausgang::konto(int port) const
{
    Mailkonto k;
    // The child process queues its mail with this number too, while its other account data differ.
    // Keep both the same.
    k.LfdNr = 7;
    k.MkBezeichnung = QStringLiteral("Büro");
    k.MkAbsenderAdresse = QStringLiteral("buero@agentur.example");
    k.MkSMTPServer = QStringLiteral("localhost");
    k.MkSMTPPort = QString::number(port);
    k.MkSMTPKonto = mailtest::Benutzer();
    k.MkSMTPPasswort = mailtest::Passwort();
    k.MKSmtpSSL = 1;
    return k;
}

// A send to a port where nobody listens, queued as the composer does it.
Sendeergebnis TestPostausgang::fehlgeschlagen(const Mailkonto& k, const QString& betreff)
{
    MailEntwurf e;
    e.empfaenger = QStringLiteral("spaeter@kunde.example");
    e.blindkopie = QStringLiteral("kopie@agentur.example");
    e.betreff = betreff;
    e.text = QStringLiteral("Ein Dokument für Sie.");
    const QString datei = m_umgebung->Datei(QStringLiteral("mail.eml"));
    // The built message is left in datei even though the send fails. The queue takes it from
    // there, and no second build happens.
    const Sendeergebnis s = SendEMail(e, k, datei);
    if (s.gesendet || !s.voruebergehend)
        return s;
    // Returns false when nothing was queued, for example with the switch turned off. The caller
    // still gets the result of the send.
    if (!postausgang::EinstellenFallsVoruebergehend(*m_dm, m_dm->PCID, k, s, datei, betreff))
        return s;
    // Reference copy for the byte comparison in spaeterGesendet. QFile::copy does not overwrite,
    // which is enough because each test has a new folder and calls this once.
    QFile::copy(datei, m_umgebung->Datei(QStringLiteral("gebaut.eml")));
    return s;
}

// The wait grows with the number of tries, 1, 2, 5, 10, 30 and then 60 minutes, and stays there:
// the row for 40 tries checks that the count may run past the last step.
void TestPostausgang::wartezeit_data()
{
    QTest::addColumn<int>("versuche");
    QTest::addColumn<int>("minuten");
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("3") << 3 << 5;
    QTest::newRow("4") << 4 << 10;
    QTest::newRow("5") << 5 << 30;
    QTest::newRow("6") << 6 << 60;
    QTest::newRow("40") << 40 << 60;
}

void TestPostausgang::wartezeit()
{
    QFETCH(int, versuche);
    QFETCH(int, minuten);
    QCOMPARE(postausgang::WartezeitMinuten(versuche), minuten);
}

void TestPostausgang::spaeterGesendet()
{
    const int frei = mailtest::FreierPort();
    const Sendeergebnis s = fehlgeschlagen(konto(frei), QStringLiteral("Später"));
    QVERIFY(!s.gesendet);
    std::vector<postausgang::Eintrag> liste = postausgang::Liste(*m_dm, m_dm->PCID);
    QCOMPARE(liste.size(), size_t(1));
    // The failed direct send already counts as the first try.
    QCOMPARE(liste.front().Versuche, 1);
    QVERIFY(liste.front().LetzterFehler.startsWith(QStringLiteral("Fehler beim Verbinden mit SMTP-Konto!")));
    QVERIFY(postausgang::Status(liste).startsWith(QStringLiteral("Postausgang: 1 Mail wartet, nächster Versuch ")));
    // Not due yet, and another workstation does not send it.
    QCOMPARE(postausgang::Abarbeiten(*m_dm, m_dm->PCID, {konto(mailtest::Port("STARTTLS"))}, m_dm->TempPfad(),
                                     QDateTime::currentDateTime(), false),
             0);
    // An hour ahead and with send-now set, nothing but the foreign workstation id can hold the
    // mail back.
    QCOMPARE(postausgang::Abarbeiten(*m_dm, QStringLiteral("anderer-pc"), {konto(mailtest::Port("STARTTLS"))},
                                     m_dm->TempPfad(), QDateTime::currentDateTime().addSecs(3600), true),
             0);

    // The program ends and starts again: the row is still there, due, and the server is up now.
    m_dm.reset();
    // The old TDM is released before this line, since make_unique alone would create the second
    // one while the first was still open.
    m_dm = std::make_unique<TDM>();
    QString fehler;
    QVERIFY2(m_dm->Erzeugen({}, &fehler), qPrintable(fehler));
    m_dm->ComputerdatenErmitteln();
    // After one try the wait is one minute, so 61 seconds ahead is just past the due time.
    QCOMPARE(postausgang::Abarbeiten(*m_dm, m_dm->PCID, {konto(mailtest::Port("STARTTLS"))}, m_dm->TempPfad(),
                                     QDateTime::currentDateTime().addSecs(61), false),
             1);
    QVERIFY(postausgang::Liste(*m_dm, m_dm->PCID).empty());
    const QList<mailtest::Empfangen> da = mailtest::Nachrichten(s.mail.messageId);
    QCOMPARE(da.size(), 1);
    // The blind copy has to be among the recipients as well, so the queue must keep the full
    // recipient list and not just what the message shows.
    QCOMPARE(da.first().empfaenger, (QStringList{QStringLiteral("spaeter@kunde.example"), QStringLiteral("kopie@agentur.example")}));
    const auto hash = [](const QString& pfad) {
        QFile f(pfad);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    // Equal hashes mean the mail was sent as first built. Building it anew would change at least
    // one byte if the date or a boundary differed.
    QCOMPARE(hash(da.first().datei), hash(m_umgebung->Datei(QStringLiteral("gebaut.eml"))));
}

void TestPostausgang::ausGebliebenOhneSchalter()
{
    postausgang::SetErneutSenden(false);
    const int frei = mailtest::FreierPort();
    QVERIFY(!fehlgeschlagen(konto(frei), QStringLiteral("Nicht gespeichert")).gesendet);
    QVERIFY(postausgang::Liste(*m_dm, m_dm->PCID).empty());
}

// A queued mail whose next try is refused for good (the password changed meanwhile) waits for the user.
void TestPostausgang::dauerhafterFehlerWartet()
{
    const int frei = mailtest::FreierPort();
    QVERIFY(!fehlgeschlagen(konto(frei), QStringLiteral("Abgelehnt")).gesendet);
    Mailkonto falsch = konto(mailtest::Port("STARTTLS"));
    falsch.MkSMTPPasswort = QStringLiteral("falsch");
    // Send-now makes the queue try at once although the mail is not due. The server refuses the
    // password, so no mail is counted as sent.
    QCOMPARE(postausgang::Abarbeiten(*m_dm, m_dm->PCID, {falsch}, m_dm->TempPfad(), QDateTime::currentDateTime(), true), 0);
    const std::vector<postausgang::Eintrag> liste = postausgang::Liste(*m_dm, m_dm->PCID);
    QCOMPARE(liste.size(), size_t(1));
    QCOMPARE(liste.front().Versuche, 2);
    // An invalid date means that no further try is planned. The status text below is compared in
    // full for that reason: it must not name a next try.
    QVERIFY(!liste.front().NaechsterVersuch.isValid());
    QVERIFY(liste.front().LetzterFehler.contains(QStringLiteral("Benutzername oder Passwort ist falsch")));
    QCOMPARE(postausgang::Status(liste), QStringLiteral("Postausgang: 1 Mail wartet"));
    // Not even a due turn sends it again; "Jetzt senden" (all) does, once the account is right.
    QCOMPARE(postausgang::Abarbeiten(*m_dm, m_dm->PCID, {konto(mailtest::Port("STARTTLS"))}, m_dm->TempPfad(),
                                     QDateTime::currentDateTime().addDays(1), false),
             0);
    // The same account and time as a normal turn would have, but with send-now, which also takes
    // mails without a planned try.
    QCOMPARE(postausgang::Abarbeiten(*m_dm, m_dm->PCID, {konto(mailtest::Port("STARTTLS"))}, m_dm->TempPfad(),
                                     QDateTime::currentDateTime(), true),
             1);
}

// The program is killed while the user still reads the message of the failed send: the mail waits all the same
// and goes out from the next run.
void TestPostausgang::nachAbsturzGesendet()
{
    QProcess kind;
    // Only the error output is passed through. Standard output stays readable here, because the
    // child reports its Message-ID on it.
    kind.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    kind.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--einstellen"), QStringLiteral("Abgestürzt")});
    QVERIFY(kind.waitForStarted());
    // The child prints only after the mail is queued, so the first output also means that the row
    // is stored. If the child gives up early, nothing arrives and this check fails.
    QVERIFY(kind.waitForReadyRead(30000));
    const QByteArray messageId = kind.readAllStandardOutput().trimmed();
    QVERIFY(!messageId.isEmpty());
    const qint64 pid = kind.processId();
    // A process id of 0 would make kill() hit the whole process group, including this test.
    QVERIFY(pid > 0);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    QVERIFY(kind.waitForFinished(10000));
    QCOMPARE(kind.exitStatus(), QProcess::CrashExit);

    m_dm->ComputerdatenErmitteln();
    // The child created no environment of its own, so its entry must turn up in the queue of this
    // test's database.
    QCOMPARE(postausgang::Liste(*m_dm, m_dm->PCID).size(), size_t(1));
    QCOMPARE(postausgang::Abarbeiten(*m_dm, m_dm->PCID, {konto(mailtest::Port("STARTTLS"))}, m_dm->TempPfad(),
                                     QDateTime::currentDateTime().addSecs(61), false),
             1);
    QCOMPARE(mailtest::Nachrichten(messageId).size(), 1);
}

// The child of nachAbsturzGesendet: queues one mail, names its Message-ID and waits to be killed.
static int einstellenUndWarten(const QString& betreff)
{
    TDM dm;
    QString fehler;
    // The exit codes differ so that a failed start (2) can be told from a mail that was not queued
    // (3).
    if (!dm.Erzeugen({}, &fehler))
        return 2;
    dm.ComputerdatenErmitteln();
    Mailkonto k;
    k.LfdNr = 7;
    k.MkAbsenderAdresse = QStringLiteral("buero@agentur.example");
    k.MkSMTPServer = QStringLiteral("localhost");
    k.MkSMTPPort = QString::number(mailtest::FreierPort());
    MailEntwurf e;
    e.empfaenger = QStringLiteral("absturz@kunde.example");
    e.betreff = betreff;
    const QString datei = QDir(dm.TempPfad()).filePath(QStringLiteral("absturz.eml"));
    const Sendeergebnis s = SendEMail(e, k, datei);
    if (!postausgang::EinstellenFallsVoruebergehend(dm, dm.PCID, k, s, datei, betreff))
        return 3;
    std::printf("%s\n", s.mail.messageId.constData());
    // Output to a pipe is buffered in blocks. Without the flush the parent would wait for the line
    // until its time ran out.
    std::fflush(stdout);
    // Never returns, so dm is not destroyed and nothing gets tidied up before the kill.
    for (;;)
        QThread::sleep(1);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // This must be decided before qExec, which would treat the child's option as one of its own
    // and reject it. The application object above serves both branches.
    if (argc == 3 && qstrcmp(argv[1], "--einstellen") == 0)
        return einstellenUndWarten(QString::fromUtf8(argv[2]));
    TestPostausgang test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_postausgang.moc"

/*
 * Checks with Qt Test that only one instance per name stays first and that later starts pass it
 * their command line, then end. Later starts are always real child processes of a helper program;
 * the first instance is either such a child or a ZweiteInstanz object inside the test itself. The
 * child's role is read from its standard output, and what arrived is read from signal arguments or
 * from a file the helper writes. Tests share no state, since each makes its own instance name.
 */
#include "app/startparameter.h"
#include "common/warten.h"
#include "platform/einzelinstanz.h"
#include "tests/testsupport/testumgebung.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

QString eindeutigerName()
{
    // Id128 yields 32 hex digits without braces or dashes, of which 12 are kept. A fresh name per
    // test keeps parallel or leftover instances from answering.
    return QStringLiteral("ablavotest-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

QStringList zeilenAus(const QString& datei)
{
    QFile f(datei);
    // A file that cannot be opened counts as having no lines, so callers notice it through their
    // size checks. Skipping empty parts drops the piece after a final newline: "a\nb\n" gives 2
    // entries.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestEinzelinstanz : public QObject
{
    Q_OBJECT
private slots:
    void uebergabeGenau_data();
    void uebergabeGenau();
    void zehnStarts();
    void abgestuerzteErsteInstanz();
    void unsinnigeNachrichten();

private:
    std::unique_ptr<QProcess> helfer(const QString& name, const QStringList& argumente, const QString& empfang = {},
                                     const QString& ordner = {});
};

// Returns right after start() without waiting, so several helpers can run at once. The caller owns
// the process, and destroying the QProcess kills a helper that is still running.
std::unique_ptr<QProcess> TestEinzelinstanz::helfer(const QString& name, const QStringList& argumente,
                                                    const QString& empfang, const QString& ordner)
{
    auto prozess = std::make_unique<QProcess>();
    // The child gets the full inherited environment plus two variables; insert() replaces values
    // already set outside.
    QProcessEnvironment umwelt = QProcessEnvironment::systemEnvironment();
    umwelt.insert("ABLAVO_EINZELINSTANZ", name);
    umwelt.insert("ABLAVO_EMPFANG_DATEI", empfang);
    prozess->setProcessEnvironment(umwelt);
    if (!ordner.isEmpty())
        prozess->setWorkingDirectory(ordner);
    prozess->start(Programm("einzelinstanz_helfer"), argumente);
    return prozess;
}

void TestEinzelinstanz::uebergabeGenau_data()
{
    QTest::addColumn<QStringList>("argumente"); // %1 = a temporary folder

    QTest::newRow("no parameters") << QStringList{};
    QTest::newRow("blanks and umlauts") << QStringList{"%1/Eigene Dateien/Angebot Müller Straße.pdf", "nv"};
    QTest::newRow("double quotes in a name") << QStringList{"%1/Brief \"Meier\" a.pdf", "\"", "x\"y z\""};
    QTest::newRow("directory, missing, empty, control characters")
        << QStringList{"%1", "%1/fehlt.pdf", "", "a\tb\nc.eml", "  "};
    QTest::newRow("5000-character name") << QStringList{"%1/" + QString(5000, QChar(u'ä')) + ".pdf"};
    QTest::newRow("REGSERVER") << QStringList{"/REGSERVER"};
}

void TestEinzelinstanz::uebergabeGenau()
{
    QFETCH(QStringList, argumente);
    QTemporaryDir ordner;
    // The folder exists only while a row runs, so the table holds a placeholder that is filled in
    // here.
    for (QString& a : argumente)
        a.replace("%1", ordner.path());

    ZweiteInstanz erste(eindeutigerName());
    QCOMPARE(erste.Pruefen({"erste"}), ZweiteInstanz::Start::ErsteInstanz);
    erste.Bereitstellen();

    // Declared before the connect because the lambda captures it by reference; it is assigned
    // before the event loop can deliver the signal.
    std::unique_ptr<QProcess> zweite;
    QStringList empfangen;
    QString empfangenerText;
    QString empfangenerOrdner;
    bool wartetWaehrendBearbeitung = false;
    connect(&erste, &ZweiteInstanz::KommandozeileEmpfangen, this,
            [&](const QString& text, const QStringList& liste, const QString& von) {
                empfangenerText = text;
                empfangen = liste;
                empfangenerOrdner = von;
                // The sender must still be waiting while the command line is being handled.
                Wait(300);
                wartetWaehrendBearbeitung = zweite->state() == QProcess::Running;
            });

    zweite = helfer(erste.Name(), argumente, {}, ordner.path());
    QVERIFY(zweite->waitForStarted());
    // The receiver lives in this thread, so the wait has to keep its event loop turning. A
    // blocking waitForFinished() would stall it while the sender waits for its answer.
    QTRY_VERIFY_WITH_TIMEOUT(zweite->state() == QProcess::NotRunning, 30000);
    QCOMPARE(zweite->exitStatus(), QProcess::NormalExit);
    QCOMPARE(zweite->exitCode(), 0);
    QCOMPARE(zweite->readAllStandardOutput(), QByteArray("uebergeben\n"));
    QVERIFY(wartetWaehrendBearbeitung);

    // Entry 0 is the program path, so a start without parameters still arrives as a list of one.
    QCOMPARE(empfangen, QStringList{Programm("einzelinstanz_helfer")} + argumente);
    // Canonical paths make the comparison hold when the temporary folder is reached through a
    // symbolic link.
    QCOMPARE(QDir(empfangenerOrdner).canonicalPath(), QDir(ordner.path()).canonicalPath());
    QCOMPARE(erste.rcvStr(), empfangenerText);
    QCOMPARE(erste.EmpfangeneArgumente(), empfangen);
    QCOMPARE(erste.rcvValue(), 0);
    // The text form is the command line as the program's own splitting reads it.
    const QStringList ausText = ParameterListe(empfangenerText);
    QCOMPARE(ausText.value(0), empfangen.first());
    bool ohneAnfuehrungszeichen = true;
    for (const QString& a : argumente)
        ohneAnfuehrungszeichen = ohneAnfuehrungszeichen && !a.contains('"');
    // The full round trip through the text is compared only for arguments without double quotes;
    // with quotes only the program path is checked.
    if (ohneAnfuehrungszeichen) {
        QStringList ohneLeere = empfangen;
        // Splitting the text yields no empty arguments. The row with "" arrives as 6 entries but
        // is expected as 5; the argument of two blanks stays.
        ohneLeere.removeAll(QString());
        QCOMPARE(ausText, ohneLeere);
    }
}

void TestEinzelinstanz::zehnStarts()
{
    QTemporaryDir ordner;
    const QString name = eindeutigerName();
    const QString empfang = ordner.filePath("empfang.txt");
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 10; ++i)
        starts.push_back(helfer(name, {QStringLiteral("start-%1").arg(i), "/tmp/Datei mit Blank.pdf"}, empfang));

    QStringList uebergeben;
    int ersteIndex = -1;
    for (int i = 0; i < 10; ++i) {
        QProcess& p = *starts[i];
        // The first instance prints its role and keeps running, so a readable line must end the
        // wait too. A helper that ends silently leaves an empty role and fails the comparison
        // below.
        QTRY_VERIFY_WITH_TIMEOUT(p.canReadLine() || p.state() == QProcess::NotRunning, 30000);
        const QByteArray rolle = p.readLine().trimmed();
        if (rolle == "erste") {
            QCOMPARE(ersteIndex, -1);
            ersteIndex = i;
            continue;
        }
        QCOMPARE(rolle, QByteArray("uebergeben"));
        // The state is tested first because waitForFinished() returns false for a process that has
        // already finished.
        QVERIFY(p.state() == QProcess::NotRunning || p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        uebergeben << QStringLiteral("start-%1").arg(i);
    }
    QVERIFY(ersteIndex >= 0);
    QCOMPARE(uebergeben.size(), 9);
    QCOMPARE(starts[ersteIndex]->state(), QProcess::Running);

    // Every hand-over arrived once, complete, before its sender ended.
    const QStringList zeilen = zeilenAus(empfang);
    QCOMPARE(zeilen.size(), 9);
    QStringList erhalten;
    for (const QString& z : zeilen) {
        // Each line holds three fields split by the control character 0x1f, so the blanks in the
        // path do not break it up. Field 1 is the start's own name, field 2 the path.
        const QStringList teile = z.split(QChar(0x1f));
        QCOMPARE(teile.size(), 3);
        QCOMPARE(teile.at(2), QString("/tmp/Datei mit Blank.pdf"));
        erhalten << teile.at(1);
    }
    // Hand-overs arrive in any order, so both lists are sorted; equality then rules out lost and
    // doubled starts.
    erhalten.sort();
    uebergeben.sort();
    QCOMPARE(erhalten, uebergeben);

    // "--ende" travels like any other command line: its sender reports a hand-over, and the
    // running first instance then exits with code 0.
    auto ende = helfer(name, {"--ende"}, empfang);
    QVERIFY(ende->state() == QProcess::NotRunning || ende->waitForFinished(30000));
    QCOMPARE(ende->readAllStandardOutput(), QByteArray("uebergeben\n"));
    QVERIFY(starts[ersteIndex]->state() == QProcess::NotRunning || starts[ersteIndex]->waitForFinished(30000));
    QCOMPARE(starts[ersteIndex]->exitCode(), 0);

    // With the first instance gone the next start is the first again.
    auto neu = helfer(name, {}, empfang);
    QTRY_VERIFY_WITH_TIMEOUT(neu->canReadLine(), 30000);
    QCOMPARE(neu->readLine(), QByteArray("erste\n"));
    neu->kill();
    neu->waitForFinished();
}

void TestEinzelinstanz::abgestuerzteErsteInstanz()
{
    QTemporaryDir ordner;
    const QString name = eindeutigerName();
    const QString empfang = ordner.filePath("empfang.txt");
    auto erste = helfer(name, {}, empfang);
    QTRY_VERIFY_WITH_TIMEOUT(erste->canReadLine(), 30000);
    QCOMPARE(erste->readLine(), QByteArray("erste\n"));
    erste->kill(); // leaves its socket behind
    QVERIFY(erste->waitForFinished());

    // Uses the same name as the killed process, so it must become first despite what that one left
    // behind.
    auto naechste = helfer(name, {}, empfang);
    QTRY_VERIFY_WITH_TIMEOUT(naechste->canReadLine() || naechste->state() == QProcess::NotRunning, 30000);
    QCOMPARE(naechste->readLine(), QByteArray("erste\n"));
    auto dritte = helfer(name, {"x.pdf"}, empfang);
    QVERIFY(dritte->waitForFinished(30000));
    QCOMPARE(dritte->readAllStandardOutput(), QByteArray("uebergeben\n"));
    // Both first instances were given this same file, so one line means that only the third
    // start's hand-over was recorded.
    QCOMPARE(zeilenAus(empfang).size(), 1);
    naechste->kill();
    naechste->waitForFinished();
}

void TestEinzelinstanz::unsinnigeNachrichten()
{
    ZweiteInstanz erste(eindeutigerName());
    QCOMPARE(erste.Pruefen({"erste"}), ZweiteInstanz::Start::ErsteInstanz);
    erste.Bereitstellen();
    int empfangen = 0;
    connect(&erste, &ZweiteInstanz::KommandozeileEmpfangen, this, [&] { ++empfangen; });

    // A message is a 4-byte big-endian length followed by that many bytes: 00 00 00 08 announces
    // identifier plus version, 12 bytes in total. Explicit sizes are needed because the data
    // contains zero bytes. The literals are split before "ATZI" because A is a hex digit and would
    // be read as part of \x08.
    const QList<QByteArray> nachrichten{
        QByteArray("\xff\xff\xff\xff", 4),                         // far too long
        QByteArray("\x00\x00\x00\x08" "IZTA\x00\x00\x00\x01", 12), // a wrong identifier
        QByteArray("\x00\x00\x00\x08" "ATZI\x00\x00\x00\x01", 12), // ends after the version
        QByteArray("\x00\x00\x00\x10" "ATZI\x00\x00\x00\x01\x00\x00\x00\x00\x7f\xff\xff\xff", 20), // text too long
        QByteArray("\x00\x00\x00\x02xy", 6),
    };
    for (const QByteArray& n : nachrichten) {
        QLocalSocket s;
        s.connectToServer(erste.ServerName());
        QVERIFY(s.waitForConnected());
        s.write(n);
        s.flush();
        // The receiver must drop the connection after each bad message, hence a new socket per
        // round.
        QTRY_VERIFY(s.state() == QLocalSocket::UnconnectedState);
    }
    // Half a message from a sender that went away.
    {
        QLocalSocket s;
        s.connectToServer(erste.ServerName());
        QVERIFY(s.waitForConnected());
        // Announces 256 bytes but sends 4; leaving the block destroys the socket and closes the
        // connection.
        s.write(QByteArray("\x00\x00\x01\x00" "ATZI", 8));
        s.flush();
        Wait(50);
    }
    QCOMPARE(empfangen, 0);

    // A proper hand-over must still work after the rejected messages, and it alone raises the
    // counter to 1.
    auto zweite = helfer(erste.Name(), {"a.pdf"});
    QTRY_VERIFY_WITH_TIMEOUT(zweite->state() == QProcess::NotRunning, 30000);
    QCOMPARE(zweite->exitCode(), 0);
    QCOMPARE(empfangen, 1);
    QCOMPARE(erste.EmpfangeneArgumente().value(1), QString("a.pdf"));
}

// Runs on a QCoreApplication, so no display is needed. The .moc include is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEinzelinstanz)
#include "tst_einzelinstanz.moc"

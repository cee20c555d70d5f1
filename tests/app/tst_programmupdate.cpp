// The whole update as a user starts it: "Prüfen, ob ein Update verfügbar ist" in the running program, the
// answer of an update server the test runs, the signed download, the updater swapping the program once it has
// ended, and the delivered program starting. The program runs as a process from a program folder of its own.
#include "platform/registry.h"
#include "tests/testsupport/httptestserver.h"
#include "tests/testsupport/programmsteuerung.h"
#include "tests/testsupport/testumgebung.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrlQuery>
#include <QUuid>
#include <QtTest>
#include <csignal>
#include <memory>

namespace {

QByteArray lesen(const QString& pfad)
{
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Processes whose executable lies in `ordner`: the updater and the programs it starts are not children of the
// test.
QList<int> prozesseAus(const QString& ordner)
{
    QList<int> pids;
    for (const QString& eintrag : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool zahl = false;
        const int pid = eintrag.toInt(&zahl);
        if (zahl && pid > 0 &&
            QFileInfo(QFileInfo("/proc/" + eintrag + "/exe").symLinkTarget()).absolutePath() == ordner)
            pids << pid;
    }
    return pids;
}

} // namespace

class TestProgrammupdate : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void updateAusDemMenue();

private:
    QString datei(const QString& name) const { return m_umgebung->Datei(name); }

    std::unique_ptr<Testumgebung> m_umgebung;
    std::unique_ptr<QProcess> m_programm;
};

void TestProgrammupdate::init()
{
    m_umgebung = std::make_unique<Testumgebung>();
}

void TestProgrammupdate::cleanup()
{
    if (m_programm && m_programm->state() != QProcess::NotRunning) {
        m_programm->kill();
        m_programm->waitForFinished(5000);
    }
    m_programm.reset();
    // An updater left waiting by a failed run.
    for (int pid : prozesseAus(QFileInfo(m_umgebung->Ordner()).canonicalFilePath()))
        if (pid > 0)
            ::kill(pid, SIGKILL);
    registry::SchreibeString(QStringLiteral("UpdateCheckURL"), {});
    m_umgebung.reset();
}

void TestProgrammupdate::updateAusDemMenue()
{
    // The program folder holds the program and its updater, as an installation does.
    const QString ordner = QFileInfo(m_umgebung->Ordner()).canonicalFilePath();
    QVERIFY(QFile::copy(Programm("AblavoTIRVO"), datei("AblavoTIRVO")));
    QVERIFY(QFile::copy(Programm("AblavoUpdMgr"), datei("AblavoUpdMgr")));
    const QByteArray alt = lesen(datei("AblavoTIRVO"));

    // The update delivers the stand-in main program, which notes its starts in "starts.log".
    const QString lieferung = datei("lieferung/AblavoTIRVOu.dat");
    QVERIFY(QDir().mkpath(datei("lieferung")));
    QVERIFY(QFile::copy(Programm("hauptprogramm_attrappe"), lieferung));
    QProcess signieren;
    signieren.start(Programm("AblavoUpdateSignieren"), {QuellDatei("tests/fixtures/update/test-privat.pem"),
                                                        lieferung, "03.711", "<PROGRAMMPFAD>\\"});
    QVERIFY(signieren.waitForFinished(30000));
    QCOMPARE(signieren.exitCode(), 0);
    const QByteArray neu = lesen(lieferung);

    HttpTestserver server;
    server.Setzen("/dl/AblavoTIRVOu.dat", {200, neu, false, false});
    server.Setzen("/dl/AblavoTIRVOu.dat.sig", {200, lesen(lieferung + ".sig"), false, false});
    // The file address without a scheme: the program puts "http://" in front.
    const QString adresse = server.Adresse().mid(int(qstrlen("http://"))) + "/dl/AblavoTIRVOu.dat";
    server.Setzen("/Download/updatea.php",
                  {200,
                   "Update auf Version:03.711+#Datei:1#AblavoTIRVOu.dat#1.0#x#03.711#2026#" +
                       adresse.toUtf8() + "#<PROGRAMMPFAD>\\+#",
                   false, false});
    registry::SchreibeString(QStringLiteral("UpdateCheckURL"), server.Adresse() + "/Download/updatea.php");

    const QString steuerName = "ablavo-update-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    m_programm = std::make_unique<QProcess>();
    QProcessEnvironment umwelt = QProcessEnvironment::systemEnvironment();
    umwelt.insert("QT_QPA_PLATFORM", "offscreen");
    umwelt.insert("ABLAVO_TEST_ANMELDEN", "Benutzer 1");
    umwelt.insert("ABLAVO_TEST_MELDUNGEN", datei("meldungen.txt"));
    umwelt.insert("ABLAVO_TEST_STEUERUNG", steuerName);
    m_programm->setProcessEnvironment(umwelt);
    m_programm->setWorkingDirectory(ordner);
    m_programm->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_programm->start(datei("AblavoTIRVO"), {"nv"});
    Programmsteuerung st;
    QVERIFY(st.Verbinden(steuerName));
    QVERIFY(st.WartenBis(
        Programmsteuerung::Widget("tbBeenden"), [](const QJsonObject& z) { return z["found"].toBool(); },
        60000));

    QVERIFY2(
        st.Ausfuehren("trigger", {{"class", "TformMain"}}, {{"text", "Prüfen, ob ein Update verfügbar ist"}}),
        qPrintable(st.LetzterFehler()));
    // The test's own event loop serves the request; the control channel is asked only between waits.
    const auto knopf = Programmsteuerung::Widget("btnHerunterladen");
    QVERIFY(QTest::qWaitFor([&] { return st.Zustand(knopf)["visible"].toBool(); }, 30000));
    const QStringList anfragen = server.Anfragen();
    QCOMPARE(anfragen.size(), 1);
    const QUrlQuery anfrage(QUrl("http://x" + anfragen.first()));
    for (const char* p : {"p1", "p2", "p3", "p4", "p5"})
        QVERIFY2(anfrage.hasQueryItem(QString::fromLatin1(p)), qPrintable(anfragen.first()));

    QVERIFY(st.Ausfuehren("click", knopf));
    // The program ends for the updater, which swaps the files and starts the delivered program.
    QVERIFY(QTest::qWaitFor([&] { return m_programm->state() == QProcess::NotRunning; }, 60000));
    QCOMPARE(m_programm->exitStatus(), QProcess::NormalExit);
    // The delivered program creates its log before it writes its line: wait for the whole line.
    QVERIFY2(QTest::qWaitFor([&] { return lesen(datei("starts.log")).endsWith('\n'); }, 60000),
             lesen(datei("meldungen.txt")).constData());
    QCOMPARE(lesen(datei("starts.log")), QFile::encodeName(QDir(ordner).filePath("AblavoTIRVO")) + '\n');
    QVERIFY(lesen(datei("AblavoTIRVO")) == neu);
    QVERIFY(lesen(datei("AblavoTIRVOBak")) == alt);
    QVERIFY(!QFile::exists(datei("AblavoTIRVOu.dat")));
    QVERIFY(QDir(ordner).entryList({"*.avtirvo"}, QDir::Files).isEmpty());
    QVERIFY(lesen(datei("meldungen.txt"))
                .contains(
                    "Das Update wurde erfolgreich herunter geladen. Das Programm wird jetzt neu gestartet."));
    QVERIFY(QTest::qWaitFor([&] { return prozesseAus(ordner).isEmpty(); }, 30000));
}

QTEST_GUILESS_MAIN(TestProgrammupdate)
#include "tst_programmupdate.moc"

#include "assignment/sicheresschreiben.h"
#include "tests/assignment/uebergabetest.h"
#include "tests/testsupport/testumgebung.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <atomic>
#include <limits>
#include <thread>

// Hand-overs in separate processes: killed at any moment, and several workstations writing one inbox at once.
class TestUebergabeProzesse : public QObject
{
    Q_OBJECT
private slots:
    void abgebrochenNieHalb();
    void abbruchAnHaltepunkten_data();
    void abbruchAnHaltepunkten();
    void schreiberHaengtNochAn();
    void vierArbeitsplaetze();
};

static const QByteArray Seitendatei("TABLENAME=VERTRAG\r\nTIRVOIDNR=V100\r\n");

static QByteArray dokument(const QString& kennung, int groesse)
{
    QByteArray b = "%PDF-1.4 " + kennung.toLatin1() + "\n";
    b.reserve(groesse);
    while (b.size() < groesse)
        b += kennung.toLatin1();
    b.truncate(groesse);
    return b;
}

void TestUebergabeProzesse::abgebrochenNieHalb()
{
    Testumgebung umgebung;
    const QString inbox = umgebung.Datei("inbox");
    QVERIFY(QDir().mkpath(inbox));
    auto* zufall = QRandomGenerator::global();
    // Undisturbed warm runs tell how long it takes here from the start of the process to the complete hand-over
    // (the helper says when; its exit does not count, and a kill after the hand-over tests nothing). The kills are
    // spread evenly over the shortest of these times, each at a random point of its slice. The hand-over's pauses
    // (before the source is deleted) are cut short: nothing changes during them, and at full length they would
    // take nearly all the kills.
    const QStringList kurz{"--warten-hoechstens", "5"};
    qint64 dauer = std::numeric_limits<qint64>::max();
    for (int probelauf = 0; probelauf < 3; ++probelauf) {
        const QString probe = umgebung.Datei("probe.pdf");
        QVERIFY(Schreiben(probe, dokument("probe", 2 * 1024 * 1024)));
        QProcess lauf;
        QElapsedTimer uhr;
        uhr.start();
        lauf.start(Programm("ablavo_uebergabe"),
                   QStringList{"uebergeben", inbox, "--name", "Probe", "--loeschen", probe} + kurz);
        QVERIFY(lauf.waitForReadyRead(30000));
        dauer = qMin<qint64>(dauer, qMax<qint64>(uhr.nsecsElapsed() / 1000, 1000));
        QVERIFY(lauf.readLine().startsWith("uebergeben "));
        QVERIFY(lauf.waitForFinished(30000));
        QCOMPARE(lauf.exitCode(), 0);
        QVERIFY(QFile::remove(inbox + "/Probe.pdf") && QFile::remove(inbox + "/Probe.ini"));
    }
    constexpr int Abbrueche = 80;
    int ganz = 0, nichts = 0, dazwischen = 0;
    for (int k = 0; k < Abbrueche; ++k) {
        const QString quelle = umgebung.Datei(QStringLiteral("quelle_%1.pdf").arg(k));
        const QByteArray inhalt = dokument(QString::number(k), 2 * 1024 * 1024 + k);
        QVERIFY(Schreiben(quelle, inhalt));
        const QString name = QStringLiteral("Beleg_%1").arg(k);

        QProcess helfer;
        helfer.start(Programm("ablavo_uebergabe"),
                     QStringList{"uebergeben", inbox, "--name", name, "--loeschen", quelle} + kurz);
        QVERIFY(helfer.waitForStarted());
        const qint64 scheibe = dauer / Abbrueche;
        std::this_thread::sleep_for(std::chrono::microseconds(k * scheibe + zufall->bounded(qMax<qint64>(scheibe, 1))));
        helfer.kill();
        QVERIFY(helfer.waitForFinished());

        const QString pdf = inbox + "/" + name + ".pdf";
        const QString ini = inbox + "/" + name + ".ini";
        if (QFileInfo::exists(pdf))
            QVERIFY2(Inhalt(pdf) == inhalt, qPrintable(pdf));
        if (QFileInfo::exists(ini))
            QCOMPARE(Inhalt(ini), Seitendatei);
        if (!QFileInfo::exists(quelle)) {
            QVERIFY2(QFileInfo::exists(pdf) && QFileInfo::exists(ini), qPrintable(name));
        }
        if (QFileInfo::exists(pdf) && QFileInfo::exists(ini))
            ++ganz;
        else if (!QFileInfo::exists(pdf) && !QFileInfo::exists(ini))
            ++nichts;
        else
            ++dazwischen;
    }
    // Nothing under a final name but the complete pairs and the complete documents checked above.
    for (const QString& e : Eintraege(inbox)) {
        if (e.startsWith('~'))
            continue;
        QVERIFY2(e.endsWith(".pdf") || e.endsWith(".ini"), qPrintable(e));
    }
    qInfo("killed: %d complete, %d before the side file, %d between side file and document", ganz, nichts, dazwischen);

    // Clearing up after the writers that are gone leaves complete pairs only.
    sicheresschreiben::Aufraeumen(inbox);
    const QStringList rest = Eintraege(inbox);
    QCOMPARE(rest.filter("~"), QStringList());
    for (const QString& e : rest) {
        const QString basis = e.chopped(4);
        QVERIFY2(rest.contains(basis + ".pdf") && rest.contains(basis + ".ini"), qPrintable(e));
    }
}

void TestUebergabeProzesse::abbruchAnHaltepunkten_data()
{
    // The step of the hand-over at which the process is killed, and what it leaves in the inbox.
    QTest::addColumn<QString>("schritt");
    QTest::addColumn<QStringList>("reste");
    QTest::newRow("Anspruch angelegt") << "angelegt" << QStringList{"~Beleg.ablavo"};
    QTest::newRow("kopiert") << "kopiert" << QStringList{"~Beleg.ablavo"};
    QTest::newRow("Seitendatei geschrieben") << "seitendatei" << QStringList{"~Beleg.ablavo", "~Beleg.ini.ablavo"};
    QTest::newRow("zwischen den Umbenennungen") << "zwischen" << QStringList{"Beleg.ini", "~Beleg.ablavo"};
    QTest::newRow("Paar fertig") << "fertig" << QStringList{"Beleg.ini", "Beleg.pdf"};
}

// Killed at each step, the hand-over leaves its traces; handing the source over again clears them, uses the
// first free number and leaves exactly the complete pairs.
void TestUebergabeProzesse::abbruchAnHaltepunkten()
{
    QFETCH(QString, schritt);
    QFETCH(QStringList, reste);

    Testumgebung umgebung;
    const QString inbox = umgebung.Datei("inbox");
    const QString quelle = umgebung.Datei("Scan.pdf");
    const QByteArray inhalt = dokument("abbruch", 3 * 1024 * 1024);
    QVERIFY(Schreiben(quelle, inhalt));

    QProcess helfer;
    helfer.start(Programm("ablavo_uebergabe"),
                 {"uebergeben", inbox, "--name", "Beleg", "--loeschen", "--abbruch", schritt, quelle});
    QVERIFY(helfer.waitForFinished(60000));
    QCOMPARE(helfer.exitStatus(), QProcess::CrashExit);
    QCOMPARE(Eintraege(inbox), reste);
    QCOMPARE(Inhalt(quelle), inhalt);

    QCOMPARE(QProcess::execute(Programm("ablavo_uebergabe"), {"uebergeben", inbox, "--name", "Beleg", "--loeschen", quelle}), 0);
    const bool ersterFertig = schritt == "fertig";
    QCOMPARE(Eintraege(inbox), (ersterFertig ? QStringList{"Beleg.ini", "Beleg.pdf", "Beleg_1.ini", "Beleg_1.pdf"}
                                             : QStringList{"Beleg.ini", "Beleg.pdf"}));
    for (const QString& e : Eintraege(inbox))
        QCOMPARE(Inhalt(inbox + "/" + e), e.endsWith(".ini") ? Seitendatei : inhalt);
    QVERIFY(!QFileInfo::exists(quelle));
}

// A scanner program still appends to the source while it is handed over: what reaches the inbox is the whole
// file as it was when the writer stopped, and only then is the source deleted.
void TestUebergabeProzesse::schreiberHaengtNochAn()
{
    Testumgebung umgebung;
    const QString inbox = umgebung.Datei("inbox");
    const QString quelle = umgebung.Datei("Scan.pdf");
    QByteArray inhalt = dokument("seite 0", 256 * 1024);
    {
        QFile f(quelle);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
    }
    std::atomic<bool> fertig{false};
    std::thread schreiber([&] {
        QFile f(quelle);
        if (!f.open(QIODevice::Append))
            return;
        for (int seite = 1; seite <= 40; ++seite) {
            const QByteArray b = dokument(QStringLiteral("seite %1").arg(seite), 64 * 1024);
            f.write(b);
            f.flush();
            inhalt += b;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        fertig = true;
    });
    QProcess helfer;
    helfer.start(Programm("ablavo_uebergabe"), {"uebergeben", inbox, "--name", "Scan", "--loeschen", quelle});
    QVERIFY(helfer.waitForFinished(60000));
    schreiber.join();
    QVERIFY(fertig);
    QCOMPARE(helfer.exitCode(), 0);
    QCOMPARE(Eintraege(inbox), (QStringList{"Scan.ini", "Scan.pdf"}));
    QCOMPARE(Inhalt(inbox + "/Scan.pdf").size(), inhalt.size());
    QVERIFY(Inhalt(inbox + "/Scan.pdf") == inhalt);
    QVERIFY(!QFileInfo::exists(quelle));
}

void TestUebergabeProzesse::vierArbeitsplaetze()
{
    Testumgebung umgebung;
    const QString inbox = umgebung.Datei("inbox");
    QSet<QByteArray> erwartet;
    QList<QStringList> dateien(4);
    for (int p = 0; p < 4; ++p) {
        for (int j = 0; j < 100; ++j) {
            const QString quelle = umgebung.Datei(QStringLiteral("p%1_%2.pdf").arg(p).arg(j));
            const QByteArray inhalt = dokument(QStringLiteral("%1/%2").arg(p).arg(j), 20000 + j);
            QVERIFY(Schreiben(quelle, inhalt));
            erwartet.insert(inhalt);
            dateien[p] << quelle;
        }
    }
    QList<QProcess*> helfer;
    for (int p = 0; p < 4; ++p) {
        auto* proz = new QProcess(this);
        proz->start(Programm("ablavo_uebergabe"), QStringList{"uebergeben", inbox, "--name", "Beleg"} + dateien[p]);
        helfer << proz;
    }
    for (QProcess* proz : helfer) {
        QVERIFY(proz->waitForFinished(120000));
        QCOMPARE(proz->exitCode(), 0);
        delete proz;
    }

    QStringList namen;
    for (int n = 0; n < 400; ++n) {
        const QString basis = n == 0 ? QStringLiteral("Beleg") : QStringLiteral("Beleg_%1").arg(n);
        namen << basis + ".ini" << basis + ".pdf";
    }
    QStringList eintraege = Eintraege(inbox);
    namen.sort();
    eintraege.sort();
    QCOMPARE(eintraege, namen);
    QSet<QByteArray> gefunden;
    for (const QString& e : eintraege) {
        if (e.endsWith(".ini"))
            QCOMPARE(Inhalt(inbox + "/" + e), Seitendatei);
        else
            gefunden.insert(Inhalt(inbox + "/" + e));
    }
    QCOMPARE(gefunden, erwartet);
}

QTEST_GUILESS_MAIN(TestUebergabeProzesse)
#include "tst_uebergabe_prozesse.moc"

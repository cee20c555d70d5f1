#include "updater/dateitausch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using updmgr::Dateitausch;

namespace {

// An unreadable or missing file gives the marker "<fehlt>", so a comparison can tell it from a
// file that exists but is empty.
QByteArray lesen(const QString& datei)
{
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// A failing QVERIFY marks the running test as failed but returns only from this helper; the
// calling test goes on.
void schreiben(const QString& datei, const QByteArray& inhalt)
{
    QFile f(datei);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(inhalt);
}

// Without ABLAVO_BUILD_DIR the path would begin at "/bin/".
QString bin(const QString& name)
{
    return qEnvironmentVariable("ABLAVO_BUILD_DIR") + QStringLiteral("/bin/") + name;
}

// A program folder with the updater and, as main program, the stand-in that notes its starts; "neu" files are the
// stand-in with a marker appended, so they run as well and are told apart by their bytes.
class Programmordner
{
public:
    Programmordner()
    {
        QFile::copy(bin(QStringLiteral("AblavoUpdMgr")), pfad(QStringLiteral("AblavoUpdMgr")));
        QFile::copy(bin(QStringLiteral("hauptprogramm_attrappe")), pfad(QStringLiteral("AblavoTIRVO")));
        m_alt = lesen(pfad(QStringLiteral("AblavoTIRVO")));
        m_neu = m_alt + "NEU";
    }
    QString pfad(const QString& name) const { return m_ordner.filePath(name); }
    QByteArray alt() const { return m_alt; }
    QByteArray neu() const { return m_neu; }
    void updateBereitstellen()
    {
        // Written as an ordinary file, without execute permission; the isExecutable() check after
        // the swap depends on that. The library contents can be plain text because only their
        // bytes are compared.
        schreiben(pfad(QStringLiteral("AblavoTIRVOu.dat")), m_neu);
        schreiben(pfad(QStringLiteral("updKern.so")), "Kern neu");
        schreiben(pfad(QStringLiteral("Kern.so")), "Kern alt");
    }
    // One line is one start. Before the first start the log is missing, and "<fehlt>" holds no
    // line break, which counts as 0.
    int starts() const { return lesen(pfad(QStringLiteral("starts.log"))).count('\n'); }
    // Polls, because the updater may have ended before the program it started has written its
    // line.
    bool warteAufStarts(int anzahl) const
    {
        return QTest::qWaitFor([&] { return starts() >= anzahl; }, 15000);
    }

private:
    QTemporaryDir m_ordner;
    QByteArray m_alt;
    QByteArray m_neu;
};

// The root folder as default working directory keeps the updater from finding its files through
// the current directory. The start is asynchronous, so callers wait for the process themselves;
// `eltern` owns the object unless it is deleted earlier.
QProcess* updaterStarten(const Programmordner& p, QObject* eltern, const QString& arbeitsordner = QDir::rootPath())
{
    auto* prozess = new QProcess(eltern);
    prozess->setWorkingDirectory(arbeitsordner);
    prozess->start(p.pfad(QStringLiteral("AblavoUpdMgr")), {});
    return prozess;
}

} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and data row. The process id keeps the value apart from that
    // of another test run at the same time.
    void init() { qputenv("ABLAVO_EINZELINSTANZ", "ablavo-updater-test-" + QByteArray::number(QCoreApplication::applicationPid())); }

    void tauschen_data();
    void tauschen();
    void fehlschlagStelltAltenStandHer();
    void nurNeustartOhneUpdate();
    void wartetAufDasEndeDesHauptprogramms();
    void getoeteteUpdaterHinterlassenVollstaendigenStand();
};

// The rows show the naming rules: "AblavoTIRVOu.dat" becomes "AblavoTIRVO" and the former file
// "AblavoTIRVOBak"; "updX.so" becomes "X.so" and the former file "Xbak.so".
void TestUpdater::tauschen_data()
{
    QTest::addColumn<QStringList>("vorher");  // name=inhalt
    QTest::addColumn<QStringList>("nachher"); // name=inhalt, "name=" for missing
    QTest::addColumn<int>("ergebnis");
    QTest::newRow("nichts geliefert") << QStringList{"AblavoTIRVO=alt"} << QStringList{"AblavoTIRVO=alt", "AblavoTIRVOBak="}
                                      << int(Dateitausch::Ergebnis::NichtsZuTun);
    // Only one generation is kept: "uralt" gives way to "alt".
    QTest::newRow("Hauptprogramm, alte Sicherung ersetzt")
        << QStringList{"AblavoTIRVO=alt", "AblavoTIRVOu.dat=neu", "AblavoTIRVOBak=uralt"}
        << QStringList{"AblavoTIRVO=neu", "AblavoTIRVOBak=alt", "AblavoTIRVOu.dat="} << int(Dateitausch::Ergebnis::Getauscht);
    QTest::newRow("Bibliothek mit Sicherung")
        << QStringList{"AblavoTIRVO=alt", "updX.so=X neu", "X.so=X alt"}
        << QStringList{"X.so=X neu", "Xbak.so=X alt", "updX.so=", "AblavoTIRVO=alt"} << int(Dateitausch::Ergebnis::Getauscht);
    QTest::newRow("neue Bibliothek ohne Vorgänger")
        << QStringList{"AblavoTIRVO=alt", "updY.so=Y neu"} << QStringList{"Y.so=Y neu", "Ybak.so=", "updY.so="}
        << int(Dateitausch::Ergebnis::Getauscht);
    // Both names begin with "upd" but do not end in ".so", so they are no delivery and the result
    // is NichtsZuTun.
    QTest::newRow("fremde Dateien bleiben")
        << QStringList{"AblavoTIRVO=alt", "update.txt=x", "updZ.dll=z"} << QStringList{"update.txt=x", "updZ.dll=z", "Z.dll="}
        << int(Dateitausch::Ergebnis::NichtsZuTun);
}

void TestUpdater::tauschen()
{
    QFETCH(QStringList, vorher);
    QFETCH(QStringList, nachher);
    QFETCH(int, ergebnis);
    QTemporaryDir ordner;
    // Splits at the first "=" only: "updX.so=X neu" gives the name "updX.so" and the content "X
    // neu".
    for (const QString& d : vorher)
        schreiben(ordner.filePath(d.section(u'=', 0, 0)), d.section(u'=', 1).toUtf8());
    Dateitausch tausch(ordner.path());
    QString fehler;
    QCOMPARE(int(tausch.Ausfuehren(&fehler)), ergebnis);
    QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
    for (const QString& d : nachher) {
        const QString inhalt = d.section(u'=', 1);
        // Empty expected content means the file must be missing, so a row cannot ask for an
        // existing empty file.
        QCOMPARE(lesen(ordner.filePath(d.section(u'=', 0, 0))), inhalt.isEmpty() ? QByteArray("<fehlt>") : inhalt.toUtf8());
    }
    QVERIFY(!QFile::exists(tausch.JournalDatei()));
}

// Two deliveries are ready and one of them cannot be completed, so the library must be back at its
// old content too, whichever is swapped first. The inner folder "belegt" keeps the backup folder
// from being empty and thus from being simply removed.
void TestUpdater::fehlschlagStelltAltenStandHer()
{
    QTemporaryDir ordner;
    schreiben(ordner.filePath("AblavoTIRVO"), "alt");
    schreiben(ordner.filePath("AblavoTIRVOu.dat"), "neu");
    schreiben(ordner.filePath("updA.so"), "A neu");
    schreiben(ordner.filePath("A.so"), "A alt");
    // The backup name is taken by a folder that a file cannot replace: the main program's swap fails.
    QVERIFY(QDir(ordner.path()).mkpath("AblavoTIRVOBak/belegt"));
    Dateitausch tausch(ordner.path());
    QString fehler;
    QCOMPARE(tausch.Ausfuehren(&fehler), Dateitausch::Ergebnis::Fehlgeschlagen);
    QVERIFY(fehler.contains("AblavoTIRVOBak"));
    QCOMPARE(lesen(ordner.filePath("AblavoTIRVO")), QByteArray("alt"));
    QCOMPARE(lesen(ordner.filePath("A.so")), QByteArray("A alt"));
    QVERIFY(!QFile::exists(tausch.JournalDatei()));
}

// With nothing delivered the updater still has to start the main program once and end with 0.
void TestUpdater::nurNeustartOhneUpdate()
{
    Programmordner p;
    QProcess* u = updaterStarten(p, this);
    QVERIFY(u->waitForFinished(15000));
    QCOMPARE(u->exitCode(), 0);
    QVERIFY(p.warteAufStarts(1));
    QCOMPARE(lesen(p.pfad("AblavoTIRVO")), p.alt());
}

void TestUpdater::wartetAufDasEndeDesHauptprogramms()
{
    Programmordner p;
    p.updateBereitstellen();
    QProcess haupt;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for this one process only; the main program that the updater starts later does not
    // inherit it and ends at once.
    env.insert("ABLAVO_ATTRAPPE_WARTEN_MS", "2500");
    haupt.setProcessEnvironment(env);
    haupt.start(p.pfad("AblavoTIRVO"), {});
    QVERIFY(haupt.waitForStarted());
    QVERIFY(p.warteAufStarts(1));
    QProcess* u = updaterStarten(p, this, QDir::tempPath());
    // While the main program runs nothing is touched.
    QTest::qWait(800);
    QCOMPARE(u->state(), QProcess::Running);
    QCOMPARE(lesen(p.pfad("AblavoTIRVO")), p.alt());
    QCOMPARE(lesen(p.pfad("Kern.so")), QByteArray("Kern alt"));
    QVERIFY(haupt.waitForFinished(10000));
    QVERIFY(u->waitForFinished(15000));
    // The first start was the test's own, the second is the updater's.
    QVERIFY(p.warteAufStarts(2));
    QCOMPARE(lesen(p.pfad("AblavoTIRVO")), p.neu());
    QCOMPARE(lesen(p.pfad("AblavoTIRVOBak")), p.alt());
    QCOMPARE(lesen(p.pfad("Kern.so")), QByteArray("Kern neu"));
    QCOMPARE(lesen(p.pfad("Kernbak.so")), QByteArray("Kern alt"));
    QVERIFY(QFileInfo(p.pfad("AblavoTIRVO")).isExecutable());
}

// Kills the updater after 0 to 59 ms, so that the rounds hit different stages of its work, and
// lets a second run finish or undo what was begun. The fixed seed repeats the delays, though not
// the exact point each one hits.
void TestUpdater::getoeteteUpdaterHinterlassenVollstaendigenStand()
{
    QRandomGenerator zufall(20261221);
    for (int runde = 0; runde < 100; ++runde) {
        Programmordner p;
        p.updateBereitstellen();
        QProcess* erster = updaterStarten(p, this);
        QVERIFY(erster->waitForStarted());
        QTest::qWait(int(zufall.bounded(60)));
        // processId() is 0 once the updater has ended by itself, and kill(0) would hit this test's own group.
        if (const qint64 pid = erster->processId(); pid > 0)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        // The killed process must be gone before the second one starts, or two updaters could work
        // in one folder.
        erster->waitForFinished();
        QProcess* zweiter = updaterStarten(p, this);
        QVERIFY(zweiter->waitForFinished(15000));
        const QByteArray haupt = lesen(p.pfad("AblavoTIRVO"));
        const QByteArray kern = lesen(p.pfad("Kern.so"));
        // Main program and library must belong together: a new program beside "Kern alt" makes
        // both flags false and fails the round.
        const bool neuerStand = haupt == p.neu() && kern == "Kern neu";
        const bool alterStand = haupt == p.alt() && kern == "Kern alt";
        QVERIFY2(neuerStand || alterStand, qPrintable(QStringLiteral("Runde %1").arg(runde)));
        QVERIFY(!QFile::exists(p.pfad("AblavoUpdMgr.journal")));
        // Otherwise 200 process objects would pile up under the test object.
        delete erster;
        delete zweiter;
    }
}

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"

// The whole program against a Firebird server of its own that stops and starts again while the program runs: the
// contract search names the cause while the server is down, and the next search after its return finds the rows
// again, without a restart of the program.
#include "platform/registry.h"
#include "tests/testsupport/firebirdtest.h"
#include "tests/testsupport/programmsteuerung.h"
#include "tests/testsupport/testumgebung.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {

QJsonObject suchtab(const QString& name) { return Programmsteuerung::Widget(name, "tsSuchen"); }

} // namespace

// Everything is set up once for the run: private server, test database, program folder and running
// program. The test function steers the program only through the control channel in m_st and stops
// or starts the server through the scripts. A failure in an early set-up step leaves the later
// members empty, and the clean-up has to cope with that.
class TestServerausfall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void serverWegUndWieder();

private:
    // scripts/firebird-server and scripts/tirvo-testdb on the private state folder.
    bool skript(const QString& name, const QStringList& argumente);
    QString umgebungswert(const QString& name) const;
    bool statusWird(const std::function<bool(const QString&)>& bedingung, int msHoechstens = 30000);

    // Supplies the paths of the server state folder and the program folder. As the first member it
    // is destroyed last, after the control object and the process.
    std::unique_ptr<Testumgebung> m_umgebung;
    QString m_zustand; // the private server's state folder
    std::unique_ptr<QProcess> m_programm;
    std::unique_ptr<Programmsteuerung> m_st;
    // The last status text statusWird saw. It outlives the wait, so failure messages can print it
    // and the port check can read it.
    QString m_letzterStatus;
};

// Runs a script to its end and returns true only for a normal exit with code 0. A script that
// cannot start or takes longer than 120 seconds also gives false. m_zustand must be set before the
// first call, because start, stop and the database script find the same server through it.
bool TestServerausfall::skript(const QString& name, const QStringList& argumente)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ABLAVO_FB_STATE", m_zustand);
    env.insert("ABLAVO_FB_PASSWORD", firebirdtest::Kennwort());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QuellDatei("scripts/" + name), argumente);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Reads the file afresh on each call, so it gives what the scripts wrote last. An unreadable file
// or a missing entry gives an empty string.
QString TestServerausfall::umgebungswert(const QString& name) const
{
    QFile f(m_zustand + "/env");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The quotes are optional: both export X='abc' and export X=abc yield abc. The name goes into
    // the pattern unescaped, so it must not contain special characters of regular expressions.
    const auto m = QRegularExpression("export " + name + "='?([^'\\n]*)'?").match(QString::fromUtf8(f.readAll()));
    return m.hasMatch() ? m.captured(1) : QString();
}

// Stores each text before judging it, so after a timeout m_letzterStatus still tells what the
// label showed last.
bool TestServerausfall::statusWird(const std::function<bool(const QString&)>& bedingung, int msHoechstens)
{
    return m_st->WartenBis(
        suchtab("lblVertragStatus"),
        [&](const QJsonObject& z) {
            m_letzterStatus = z["text"].toString();
            return bedingung(m_letzterStatus);
        },
        msHoechstens);
}

// The order matters: the server must run before its database is made, the connection row needs the
// port and path from the env file, and the program starts last so that it finds the finished
// settings.
void TestServerausfall::initTestCase()
{
    FIREBIRD_ERFORDERLICH();
    m_umgebung = std::make_unique<Testumgebung>();
    m_zustand = m_umgebung->Datei("firebird");
    QVERIFY(skript("firebird-server", {"start"}));
    QVERIFY(skript("tirvo-testdb", {}));

    // A demo program folder whose TIRVO connection goes to that server.
    QProcess demo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ABLAVO_BUILD", qEnvironmentVariable("ABLAVO_BUILD_DIR"));
    demo.setProcessEnvironment(env);
    demo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString ordner = m_umgebung->Datei("programm");
    demo.start(QuellDatei("scripts/demo-data"), {ordner});
    QVERIFY(demo.waitForFinished(240000));
    QCOMPARE(demo.exitCode(), 0);
    {
        // The inner block ends the life of db and q before removeDatabase is called; Qt warns
        // about a connection still in use otherwise.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "einstellungen");
        db.setDatabaseName(QDir(ordner).filePath("AblavoTIRVO.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        q.prepare("update tirvoconn set ServerIP='127.0.0.1', dbport=?, ServerDBPfad=?, vendorlib='', dbpw=?, "
                  "tirvover='4', connstreigen=''");
        q.addBindValue(umgebungswert("ABLAVO_FB_PORT"));
        q.addBindValue(umgebungswert("ABLAVO_FB_TIRVO_DB"));
        // The same password that skript hands to the server scripts.
        q.addBindValue(firebirdtest::Kennwort());
        QVERIFY(q.exec());
        db.close();
    }
    QSqlDatabase::removeDatabase("einstellungen");

    // Twelve random hex digits keep the control channels of test runs at the same time apart.
    const QString steuerName = "ablavo-steuerung-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    m_programm = std::make_unique<QProcess>();
    QProcessEnvironment umwelt = QProcessEnvironment::systemEnvironment();
    umwelt.insert("QT_QPA_PLATFORM", "offscreen");
    umwelt.insert("ABLAVO_PROGRAMMORDNER", ordner);
    umwelt.insert("ABLAVO_TEST_ANMELDEN", "Benutzer 1");
    umwelt.insert("ABLAVO_TEST_ZUSTAND", QDir(ordner).filePath("zustand.json"));
    umwelt.insert("ABLAVO_TEST_MELDUNGEN", QDir(ordner).filePath("meldungen.txt"));
    umwelt.insert("ABLAVO_TEST_STEUERUNG", steuerName);
    m_programm->setProcessEnvironment(umwelt);
    m_programm->setWorkingDirectory(ordner);
    m_programm->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    registry::SchreibeString(QStringLiteral("UpdateCheckURL"), {}); // the program asks no update server
    m_programm->start(Programm("AblavoTIRVO"));
    m_st = std::make_unique<Programmsteuerung>();
    QVERIFY(m_st->Verbinden(steuerName));
    // Typing starts once the form takes input (its defaults are read).
    QVERIFY(m_st->WartenBis(suchtab("editVertragsnummer"),
                            [](const QJsonObject& z) { return z["found"].toBool() && z["enabled"].toBool(); }, 60000));
}

void TestServerausfall::cleanupTestCase()
{
    // Both checks are for a set-up that ended early: then there may be no process to end, or no
    // state folder and so no server to stop. The program ends before its server does.
    if (m_programm)
        Programmsteuerung::Beenden(*m_programm, m_st.get());
    if (!m_zustand.isEmpty())
        skript("firebird-server", {"stop"});
}

void TestServerausfall::serverWegUndWieder()
{
    // "Keine Treffer!" ends with "Treffer!" as well and has to be excluded by name; "3 Treffer!"
    // counts as a hit.
    const auto treffer = [](const QString& s) { return s.endsWith("Treffer!") && s != "Keine Treffer!"; };
    // Right after it appears the form may still start its pages afresh once; the first search is typed again then.
    bool erste = false;
    for (int versuch = 0; versuch < 3 && !erste; ++versuch) {
        // Emptying the field first makes the repeated "KF" a real change of text on the second and
        // third try.
        QVERIFY(m_st->Ausfuehren("setText", suchtab("editVertragsnummer"), {{"text", ""}}));
        QVERIFY(m_st->Ausfuehren("setText", suchtab("editVertragsnummer"), {{"text", "KF"}}));
        erste = statusWird(treffer, 10000);
    }
    QVERIFY2(erste, qPrintable(m_letzterStatus));

    // The server comes back on this same port, since the running program keeps the connection
    // settings written during set-up.
    const QString port = umgebungswert("ABLAVO_FB_PORT");
    QVERIFY(skript("firebird-server", {"stop"}));
    QVERIFY(m_st->Ausfuehren("setText", suchtab("editVertragsnummer"), {{"text", "KF-1"}}));
    // Waits for a final text that is neither a hit count nor "Keine Treffer!". A text with an
    // ellipsis is passed over and the wait goes on.
    QVERIFY2(statusWird([](const QString& s) { return !s.isEmpty() && !s.endsWith("Treffer!") && !s.contains("…"); }),
             qPrintable(m_letzterStatus));
    QVERIFY2(m_letzterStatus.contains("Server 127.0.0.1, Port " + port), qPrintable(m_letzterStatus));

    QVERIFY(skript("firebird-server", {"start", port}));
    QVERIFY(m_st->Ausfuehren("setText", suchtab("editVertragsnummer"), {{"text", "KF"}}));
    QVERIFY2(statusWird(treffer), qPrintable(m_letzterStatus));
}

// No GUI application is needed here: the windows belong to the child process.
QTEST_GUILESS_MAIN(TestServerausfall)
#include "tst_serverausfall.moc"

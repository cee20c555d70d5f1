/*
 * Runs the update check against a local HTTP test server and compares the messages shown, the
 * request sent and the files left behind. initTestCase prepares the TDM object and stores the
 * server's address under UpdateCheckURL. The tests share this server, the message recorder and the
 * window, so those that start a check first set the server's reply and then call pruefen, which
 * waits until the check reports its end.
 */
#include "maintenance/formupdateinfo.h"
#include "maintenance/onlineupdate.h"
#include "maintenance/updateantwort.h"
#include "platform/registry.h"
#include "settings/dm.h"
#include "tests/testsupport/httptestserver.h"
#include "tests/testsupport/testumgebung.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

class TestOnlineUpdate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_dm.ComputerdatenErmitteln();
        QString fehler;
        QVERIFY2(m_dm.Erzeugen({}, &fehler), qPrintable(fehler));
        // The pointer refers to a member of this fixture, so cleanupTestCase sets it back to null
        // before the fixture is destroyed.
        DM = &m_dm;
        m_dm.SetPC();
        registry::SchreibeString("UpdateCheckURL", m_server.Adresse() + "/Download/updatea.php");
    }
    void cleanupTestCase() { DM = nullptr; }

    void antworten_data();
    void antworten();
    void anfrageNenntArbeitsplatz();
    void ohneAdresseKeinePruefung();

private:
    // The spy is connected before the check starts and counts only signals that arrive during
    // wait, so Fertig has to come from the event loop, not from within Pruefen itself. The check
    // object is local and ends with this call. A failed QVERIFY leaves only this helper; the
    // calling test goes on.
    void pruefen(bool manuell)
    {
        OnlineUpdate update([this]() -> TformUpdateInfo& { return m_fenster; });
        QSignalSpy fertig(&update, &OnlineUpdate::Fertig);
        update.Pruefen(manuell);
        QVERIFY(fertig.wait(10000));
    }

    Testumgebung m_umgebung;
    TDM m_dm;
    HttpTestserver m_server;
    TformUpdateInfo m_fenster;
};

void TestOnlineUpdate::antworten_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("antwort");
    QTest::addColumn<bool>("manuell");
    QTest::addColumn<QString>("meldung"); // empty: nothing shown
    const QString aktuell = "Für Ihre Software ist kein Update verfügbar.\nSie arbeiten mit der aktuellsten Version (03.710)!";
    QTest::newRow("aktuell, manuell") << 200 << QByteArray("Die Version ist aktuell") << true << aktuell;
    QTest::newRow("aktuell, beim Start") << 200 << QByteArray("Die Version ist aktuell") << false << "";
    // A 200 reply with neither the up-to-date text nor a file list stays silent, even in a manual
    // check.
    QTest::newRow("weder noch") << 200 << QByteArray("Wartung") << true << "";
    QTest::newRow("Serverfehler, manuell") << 500 << QByteArray("x") << true
                                           << "Die Prüfung auf ein Update ist fehlgeschlagen:\nDer Server antwortet mit dem Status 500.";
    QTest::newRow("Serverfehler, beim Start") << 500 << QByteArray("x") << false << "";
    // The reply gives the target as C:\Windows\+ and the message quotes it without the plus sign.
    QTest::newRow("Ziel außerhalb") << 200 << QByteArray("Datei:1#x.dll#a#b#c#d#http://h/x#C:\\Windows\\+#") << true
                                    << "Die Update-Datei \"x.dll\" mit dem Ziel \"C:\\Windows\\\" läge außerhalb des Programmordners.";
}

void TestOnlineUpdate::antworten()
{
    QFETCH(int, status);
    QFETCH(QByteArray, antwort);
    QFETCH(bool, manuell);
    QFETCH(QString, meldung);
    // The recorder is shared by all rows, so texts from the row before would otherwise count here.
    m_umgebung.Meldungen().Leeren();
    m_server.Setzen("/Download/updatea.php", {status, antwort, false, false});
    pruefen(manuell);
    // Comparing the whole list also catches a message that is shown twice.
    QCOMPARE(m_umgebung.Meldungen().GezeigteTexte(), meldung.isEmpty() ? QStringList() : QStringList{meldung});
    QCOMPARE(QDir(m_umgebung.Datei("")).entryList({"*.avtirvo"}, QDir::Files), QStringList());
}

void TestOnlineUpdate::anfrageNenntArbeitsplatz()
{
    m_server.Setzen("/Download/updatea.php", {200, "Die Version ist aktuell", false, false});
    pruefen(false);
    const QUrlQuery anfrage(QUrl(m_server.Anfragen().last()));
    // The expected values use the same cipher function and key, so the comparison fixes which
    // value travels in which parameter.
    const QByteArray schluessel = OnlineUpdate::Schluessel();
    QCOMPARE(anfrage.queryItemValue("p1"), wartung::UpdateChiffre(m_dm.PCID, schluessel));
    QCOMPARE(anfrage.queryItemValue("p2"), wartung::UpdateChiffre(m_dm.PCName, schluessel));
    QCOMPARE(anfrage.queryItemValue("p3"), wartung::UpdateChiffre(m_dm.PCUserName, schluessel));
    QCOMPARE(anfrage.queryItemValue("p4"), wartung::UpdateChiffre("03.710", schluessel));
    QCOMPARE(anfrage.queryItemValue("p5"), wartung::UpdateChiffre("0", schluessel));
}

void TestOnlineUpdate::ohneAdresseKeinePruefung()
{
    registry::SchreibeString("UpdateCheckURL", {});
    const qsizetype vorher = m_server.Anfragen().size();
    OnlineUpdate update([this]() -> TformUpdateInfo& { return m_fenster; });
    update.Pruefen(true);
    QVERIFY(!update.Laeuft());
    // Running the event loop for a moment gives a request sent by mistake time to reach the server
    // before the count is compared.
    QTest::qWait(100);
    QCOMPARE(m_server.Anfragen().size(), vorher);
    // The setting outlives this test, so the address is put back.
    registry::SchreibeString("UpdateCheckURL", m_server.Adresse() + "/Download/updatea.php");
}

QTEST_MAIN(TestOnlineUpdate)
#include "tst_onlineupdate.moc"

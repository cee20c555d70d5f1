/*
 * Checks the start sequence that runs once the main window is shown: connection check, settings
 * tables, login and the first page. Protokoll takes the place of the main window, writes down the
 * steps asked of it and gives prepared answers, so a test compares the returned result, the order
 * of steps and the messages shown. Each test gets a fresh environment, settings database and login
 * state from init. The parameter "nv" skips the connection check, which lets many tests run
 * without a database server; tests that need TIRVO tables call tirvoKopie first and then use the
 * one named connection.
 */
#include "app/startablauf.h"
#include "platform/meldungen.h"
#include "settings/benutzer.h"
#include "settings/dm.h"
#include "tests/testsupport/firebirdtest.h"
#include "tests/testsupport/testumgebung.h"
#include "tirvo/tirvoconn.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {

// The false keeps database() from opening a closed connection by itself; the caller gets it as it
// stands.
QSqlDatabase tirvoConn()
{
    return QSqlDatabase::database(QString::fromLatin1(tirvo::VerbindungsName), false);
}

// Stands in for the main window: records the steps and answers the connection checks and the login.
class Protokoll final : public startablauf::StartUmgebung
{
public:
    // Keeps references only, so it must not outlive the test's TDM and Anmeldestand. As a local
    // variable of a test function it is gone before cleanup resets them.
    explicit Protokoll(TDM& dm, Anmeldestand& anmeldung) : m_dm(dm), m_anmeldung(anmeldung) {}

    // The steps in the order they were asked for. TIRVOConn, TirvoExpPfad, Titel and TitelSetzen
    // leave no entry, so the expected lists do not contain them.
    QStringList schritte;
    // Each CheckTIRVOConn takes one answer from the front, and once the list is empty every
    // further check fails. {false, true} means the first check fails and the second succeeds.
    QList<bool> verbindungsAntworten{true};
    // Set to false, it plays a user who cancels the login dialog.
    bool anmelden = true;
    QString titel = "Ablavo für TIRVO Version 03.710";

    void VersionshistorieLaden() override { schritte << "Versionshistorie"; }
    void WartepanelZeigen() override { schritte << "Wartepanel zeigen"; }
    void WartepanelVerbergen() override { schritte << "Wartepanel verbergen"; }
    void OberflaecheZeichnen() override { schritte << "zeichnen"; }
    bool CheckTIRVOConn() override
    {
        schritte << "CheckTIRVOConn";
        return verbindungsAntworten.isEmpty() ? false : verbindungsAntworten.takeFirst();
    }
    QSqlDatabase TIRVOConn() override { return tirvoConn(); }
    void VerbindungsfensterModal() override { schritte << "Verbindungsfenster"; }
    void EigeneDateienUebernehmen() override { schritte << "eigene Dateien"; }
    // This path turns up again as expverz of the user that the first start creates.
    QString TirvoExpPfad() override { return "/eingang"; }
    bool Anmeldedialog() override
    {
        schritte << "Anmeldung";
        if (!anmelden)
            return false;
        // The login uses the real Anmeldestand and looks up the user in the settings database. It
        // therefore succeeds only if the start has created the benutzer table and its row before
        // asking for the login.
        QSqlQuery q = m_dm.Abfrage("select id from benutzer where benutzername = 'Benutzer 1'");
        return q.next() && m_anmeldung.Anmelden(q.value(0));
    }
    void EingangAufraeumen() override { schritte << "Eingang aufräumen"; }
    QString Titel() override { return titel; }
    void TitelSetzen(const QString& t) override { titel = t; }
    // The bool is formatted as a number, giving "Einstellbuttons 1" or "Einstellbuttons 0".
    void EinstellButtonsAnwenden(bool zeigen) override { schritte << QString("Einstellbuttons %1").arg(zeigen); }
    void SuchtabZeigen() override { schritte << "Suchtab"; }

private:
    TDM& m_dm;
    Anmeldestand& m_anmeldung;
};

} // namespace

class TestStartablauf : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cleanupTestCase();
    void verbindungspruefungAus_data();
    void verbindungspruefungAus();
    void ersterStart();
    void zweiterStartLegtNichtsAn();
    void unvollstaendigeTabellen_data();
    void unvollstaendigeTabellen();
    void autozuordnung();
    void autozuordnungVorhanden_data();
    void autozuordnungVorhanden();
    void ohneVerbindungspruefung();
    void verbindungErstImZweitenVersuch();
    void keineVerbindung();
    void anmeldungAbgebrochen();
    void mitDateinameUndAlleAusloggen();
    void einstellButtons_data();
    void einstellButtons();

private:
    bool tirvoKopie();
    QStringList tabelle(const QString& sql);

    std::unique_ptr<Testumgebung> m_umgebung;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<Anmeldestand> m_anmeldung;
    // Collects the database copies of the whole run. They are deleted in cleanupTestCase and not
    // after each test, as the server may still hold the previous one.
    QStringList m_kopien;
};

// The login state is built on the TDM, so the settings database has to be created first.
// AlleAusloggen starts switched off; mitDateinameUndAlleAusloggen turns it on itself.
void TestStartablauf::init()
{
    m_umgebung = std::make_unique<Testumgebung>();
    m_dm = std::make_unique<TDM>();
    m_dm->ComputerdatenErmitteln();
    QString fehler;
    QVERIFY2(m_dm->Erzeugen({}, &fehler), qPrintable(fehler));
    m_dm->AlleAusloggen = false;
    m_anmeldung = std::make_unique<Anmeldestand>(*m_dm);
}

// Takes down in the reverse order of init, so that nothing outlives what it was built on.
void TestStartablauf::cleanup()
{
    m_anmeldung.reset();
    m_dm.reset();
    m_umgebung.reset();
}

// Makes a new copy of the TIRVO database and points the named connection at it. On failure it
// prints the reason as a warning and returns false, which the callers check with QVERIFY.
bool TestStartablauf::tirvoKopie()
{
    // A database of its own each time: the server keeps the previous one attached for a while.
    static int nummer = 0;
    QString fehler;
    // Process id and counter make the name unique across parallel runs and repeated calls: the
    // third copy of process 4711 is tirvo_startablauf_4711_3.fdb.
    const QString pfad =
        firebirdtest::TirvoKopieAnlegen(QString("tirvo_startablauf_%1_%2.fdb").arg(getpid()).arg(++nummer), &fehler);
    // The copy is noted before connecting, so the file is removed at the end even if the
    // connection fails.
    if (!pfad.isEmpty())
        m_kopien << pfad;
    if (pfad.isEmpty() || !firebirdtest::TirvoVerbinden(pfad, &fehler)) {
        qWarning("%s", qPrintable(fehler));
        return false;
    }
    return true;
}

void TestStartablauf::cleanupTestCase()
{
    // The connection is closed and removed before the files are deleted. tirvoConn() gives only a
    // temporary here, so no handle is left when removeDatabase runs.
    tirvoConn().close();
    QSqlDatabase::removeDatabase(QString::fromLatin1(tirvo::VerbindungsName));
    for (const QString& kopie : m_kopien)
        QFile::remove(kopie);
}

// Turns each row into one string with '|' between the fields. NULL and an empty text both come out
// as nothing: "Benutzer 1|/eingang||benutzer1" has an empty pcid.
QStringList TestStartablauf::tabelle(const QString& sql)
{
    QStringList zeilen;
    QSqlQuery q = m_dm->Abfrage(sql);
    while (q.next()) {
        QStringList felder;
        for (int i = 0; i < q.record().count(); ++i)
            felder << q.value(i).toString();
        zeilen << felder.join('|');
    }
    return zeilen;
}

// Only the exact lower-case "nv" switches the check off, at whatever position it stands; other
// spellings and longer words containing it do not.
void TestStartablauf::verbindungspruefungAus_data()
{
    QTest::addColumn<QStringList>("parameter");
    QTest::addColumn<bool>("aus");
    QTest::newRow("keine") << QStringList{} << false;
    QTest::newRow("nv") << QStringList{"/tmp/a.pdf", "nv"} << true;
    QTest::newRow("NV") << QStringList{"NV"} << false;
    QTest::newRow("Nv") << QStringList{"Nv"} << false;
    QTest::newRow("nv als Teil") << QStringList{"nvx", "-nv"} << false;
}

void TestStartablauf::verbindungspruefungAus()
{
    QFETCH(QStringList, parameter);
    QFETCH(bool, aus);
    QCOMPARE(startablauf::VerbindungspruefungAus(parameter), aus);
}

// A start with an empty parameter list on new settings: the check runs, the tables are filled and
// the login name is added to the title. Sorting by id also fixes the order in which the ten
// document types are inserted, the empty one first.
void TestStartablauf::ersterStart()
{
    FIREBIRD_ERFORDERLICH();
    QVERIFY(tirvoKopie());
    Protokoll p(*m_dm, *m_anmeldung);
    QCOMPARE(startablauf::NachDemAnzeigen(p, *m_dm, *m_anmeldung, {}), startablauf::Ergebnis::Angemeldet);
    QCOMPARE(p.schritte, (QStringList{"Versionshistorie", "Wartepanel zeigen", "zeichnen", "CheckTIRVOConn",
                                      "Wartepanel verbergen", "Anmeldung", "Eingang aufräumen", "Suchtab"}));
    QCOMPARE(p.titel, QString("Ablavo für TIRVO Version 03.710 Angemeldet als Benutzer 1"));
    QCOMPARE(tabelle("select doktyp from dokumententypen order by id"),
             (QStringList{"", "ANGEBOT", "ANTRAG", "BESTÄTIGUNG", "KÜNDIGUNGSBESTÄTIGUNG", "LETZTER_NACHTRAG", "POLICE",
                          "SCHADENMELDUNG", "STÖRFALL", "VORABINFORMATIONEN"}));
    QCOMPARE(tabelle("select benutzername, expverz, pcid, userverz from benutzer"),
             QStringList{"Benutzer 1|/eingang||benutzer1"});
    QVERIFY(m_umgebung->Meldungen().Gezeigt().isEmpty());
}

// Creating the tables again must keep what the user changed: POLICE must not come back beside
// "GEÄNDERT", and the changed path must stay. Comparing the ids as well would reveal rows deleted
// and inserted anew.
void TestStartablauf::zweiterStartLegtNichtsAn()
{
    startablauf::EinstellungstabellenAnlegen(*m_dm, "/eingang");
    m_dm->Ausfuehren("update dokumententypen set doktyp = 'GEÄNDERT' where doktyp = 'POLICE'");
    m_dm->Ausfuehren("update benutzer set expverz = '/anders'");
    const QStringList typen = tabelle("select id, doktyp from dokumententypen order by id");
    startablauf::EinstellungstabellenAnlegen(*m_dm, "/eingang");
    QCOMPARE(tabelle("select id, doktyp from dokumententypen order by id"), typen);
    QCOMPARE(tabelle("select benutzername, expverz from benutzer"), QStringList{"Benutzer 1|/anders"});
}

// Missing columns are added and the start goes on. A benutzer table without id is not repaired,
// and the login depends on that id.
void TestStartablauf::unvollstaendigeTabellen_data()
{
    QTest::addColumn<QStringList>("schaden");
    QTest::addColumn<QString>("meldung"); // empty: the start repairs it and logs in
    QTest::newRow("benutzer ohne Anmeldespalten")
        << QStringList{"create table benutzer (id INTEGER PRIMARY KEY AUTOINCREMENT, benutzername varchar(100))",
                       "insert into benutzer (benutzername) values ('Benutzer 1')"}
        << "";
    QTest::newRow("dokumententypen ohne doktyp")
        << QStringList{"create table dokumententypen (id INTEGER PRIMARY KEY AUTOINCREMENT, x int)"} << "";
    QTest::newRow("benutzer ohne id")
        << QStringList{"create table benutzer (benutzername varchar(100), eingeloggt int)",
                       "insert into benutzer (benutzername, eingeloggt) values ('Benutzer 1', 0)"}
        << "Die Tabelle benutzer der Einstellungsdatenbank";
}

void TestStartablauf::unvollstaendigeTabellen()
{
    QFETCH(QStringList, schaden);
    QFETCH(QString, meldung);
    // The damage is done before the start, which then meets tables that exist but are incomplete.
    for (const QString& sql : schaden)
        m_dm->Abfrage(sql);
    Protokoll p(*m_dm, *m_anmeldung);
    const startablauf::Ergebnis e = startablauf::NachDemAnzeigen(p, *m_dm, *m_anmeldung, {"nv"});
    if (meldung.isEmpty()) {
        QCOMPARE(e, startablauf::Ergebnis::Angemeldet);
        QCOMPARE(m_anmeldung->LoginName(), QString("Benutzer 1"));
        QVERIFY(m_dm->SpalteExistiert("dokumententypen", "doktyp"));
        QVERIFY(m_umgebung->Meldungen().Gezeigt().isEmpty());
        return;
    }
    // the start ends with the message instead of a window that cannot log in
    QCOMPARE(e, startablauf::Ergebnis::EinstellungenFehlerhaft);
    QVERIFY(!p.schritte.contains("Anmeldung"));
    // Checked before first() is called below, which needs a list that is not empty.
    QCOMPARE(m_umgebung->Meldungen().Gezeigt().size(), 1);
    QVERIFY2(m_umgebung->Meldungen().Gezeigt().first().text.contains(meldung),
             qPrintable(m_umgebung->Meldungen().Gezeigt().first().text));
}

// The fixed time shows the stored form: 5 March 2024, 7:08:09 becomes "05.03.2024" and "07:08:09",
// with leading zeros. The second call must return false, because the entry is there by then.
void TestStartablauf::autozuordnung()
{
    FIREBIRD_ERFORDERLICH();
    QVERIFY(tirvoKopie());
    const QDateTime jetzt(QDate(2024, 3, 5), QTime(7, 8, 9));
    QVERIFY(startablauf::AutozuordnungSicherstellen(tirvoConn(), jetzt));
    QSqlQuery q(tirvoConn());
    QVERIFY(q.exec("select BEARBDAT, BEARBZEIT, BEARBEITER, USER_NAME, CACHABLE, \"NAME\", READONLY, VAL_CHAR, "
                   "VAL_TYP from registry where mainkey = 'SYSTEM/DMS'"));
    QVERIFY(q.next());
    QStringList werte;
    for (int i = 0; i < 9; ++i)
        werte << q.value(i).toString();
    QCOMPARE(werte, (QStringList{"05.03.2024", "07:08:09", "SYSTEM", "", "N", "AUTOZUORDNUNG", "N", "JA", "0"}));
    QVERIFY(!q.next());
    QVERIFY(!startablauf::AutozuordnungSicherstellen(tirvoConn(), jetzt));
}

void TestStartablauf::autozuordnungVorhanden_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("AUTOZUORDNUNG") << "AUTOZUORDNUNG";
    QTest::newRow("anderer Name") << "ETWAS";
}

// One row under SYSTEM/DMS is enough to stop the insertion, even if it has another name. Its value
// NEIN must survive, and no second row may appear.
void TestStartablauf::autozuordnungVorhanden()
{
    FIREBIRD_ERFORDERLICH();
    QFETCH(QString, name);
    QVERIFY(tirvoKopie());
    QSqlQuery q(tirvoConn());
    QVERIFY(q.exec(QString("insert into registry (MAINKEY, \"NAME\", VAL_CHAR) values ('SYSTEM/DMS', '%1', 'NEIN')")
                       .arg(name)));
    QVERIFY(tirvoConn().commit() || true);
    QVERIFY(!startablauf::AutozuordnungSicherstellen(tirvoConn(), QDateTime::currentDateTime()));
    QVERIFY(q.exec("select \"NAME\", VAL_CHAR from registry where mainkey = 'SYSTEM/DMS'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString() + q.value(1).toString(), name + "NEIN");
    QVERIFY(!q.next());
}

// Without the check the wait panel is still shown and hidden, but the redrawing and CheckTIRVOConn
// drop out.
void TestStartablauf::ohneVerbindungspruefung()
{
    Protokoll p(*m_dm, *m_anmeldung);
    QCOMPARE(startablauf::NachDemAnzeigen(p, *m_dm, *m_anmeldung, {"nv"}), startablauf::Ergebnis::Angemeldet);
    QCOMPARE(p.schritte, (QStringList{"Versionshistorie", "Wartepanel zeigen", "Wartepanel verbergen", "Anmeldung",
                                      "Eingang aufräumen", "Suchtab"}));
}

// Passes "NV" on purpose, which does not switch the check off. After the first failure the message
// and the connection window follow, and then a second check decides whether the start goes on.
void TestStartablauf::verbindungErstImZweitenVersuch()
{
    Protokoll p(*m_dm, *m_anmeldung);
    p.verbindungsAntworten = {false, true};
    QCOMPARE(startablauf::NachDemAnzeigen(p, *m_dm, *m_anmeldung, {"NV"}), startablauf::Ergebnis::Angemeldet);
    QCOMPARE(p.schritte, (QStringList{"Versionshistorie", "Wartepanel zeigen", "zeichnen", "CheckTIRVOConn",
                                      "Wartepanel verbergen", "zeichnen", "Verbindungsfenster", "CheckTIRVOConn",
                                      "Wartepanel verbergen", "Anmeldung", "Eingang aufräumen", "Suchtab"}));
    const auto& gezeigt = m_umgebung->Meldungen().Gezeigt();
    QCOMPARE(gezeigt.size(), 1);
    QCOMPARE(gezeigt[0].text, QString("Es konnte keine Verbindung zur TIRVO-Datenbank hergestellt werden. Im Bitte "
                                      "tragen Sie im folgenden Fenster die notwendigen Daten ein bzw. installieren Sie "
                                      "den notwendigen ODBC-Treiber."));
    QCOMPARE(gezeigt[0].hilfeKontext, 1000);
    QCOMPARE(gezeigt[0].art, MeldungsArt::Information);
}

// After the second failure the start ends at once: the check is the last step, and the settings
// tables have not been created yet.
void TestStartablauf::keineVerbindung()
{
    Protokoll p(*m_dm, *m_anmeldung);
    p.verbindungsAntworten = {false, false};
    QCOMPARE(startablauf::NachDemAnzeigen(p, *m_dm, *m_anmeldung, {}), startablauf::Ergebnis::KeineVerbindung);
    QCOMPARE(p.schritte.last(), QString("CheckTIRVOConn"));
    QCOMPARE(m_umgebung->Meldungen().GezeigteTexte().last(),
             QString("Die Verbindung konnte nicht erfolgreich geprüft werden! Das Programm wird beendet."));
    QVERIFY(!m_dm->TabelleExistiert("benutzer"));
}

// A cancelled login is the last step: neither the inbox clean-up nor the search page follows, and
// the title stays without a user name.
void TestStartablauf::anmeldungAbgebrochen()
{
    Protokoll p(*m_dm, *m_anmeldung);
    p.anmelden = false;
    QCOMPARE(startablauf::NachDemAnzeigen(p, *m_dm, *m_anmeldung, {"nv"}), startablauf::Ergebnis::NichtAngemeldet);
    QCOMPARE(p.schritte.last(), QString("Anmeldung"));
    QCOMPARE(p.titel, QString("Ablavo für TIRVO Version 03.710"));
}

// The start with a file name adds the step "eigene Dateien" just before the login. The user is
// already marked as logged in, and with AlleAusloggen set the login must still succeed.
void TestStartablauf::mitDateinameUndAlleAusloggen()
{
    startablauf::EinstellungstabellenAnlegen(*m_dm, "/eingang");
    m_dm->Ausfuehren("update benutzer set eingeloggt = 1");
    Protokoll p(*m_dm, *m_anmeldung);
    m_dm->MitDateinameGestartet = true;
    m_dm->AlleAusloggen = true;
    QCOMPARE(startablauf::NachDemAnzeigen(p, *m_dm, *m_anmeldung, {"nv"}), startablauf::Ergebnis::Angemeldet);
    QCOMPARE(p.schritte, (QStringList{"Versionshistorie", "Wartepanel zeigen", "Wartepanel verbergen", "eigene Dateien",
                                      "Anmeldung", "Eingang aufräumen", "Suchtab"}));
}

// Without the line in the user's settings text the buttons are left alone, so no step is expected;
// 1 and 0 are each passed on.
void TestStartablauf::einstellButtons_data()
{
    QTest::addColumn<QString>("einst");
    QTest::addColumn<QStringList>("erwartet");
    QTest::newRow("ohne Zeile") << "" << QStringList{};
    QTest::newRow("1") << "TIRVOMainEinstBtn=1\r\n" << QStringList{"Einstellbuttons 1"};
    QTest::newRow("0") << "TIRVOMainEinstBtn=0\r\n" << QStringList{"Einstellbuttons 0"};
}

void TestStartablauf::einstellButtons()
{
    QFETCH(QString, einst);
    QFETCH(QStringList, erwartet);
    startablauf::EinstellungstabellenAnlegen(*m_dm, "/eingang");
    // Has to come before the update, which writes to the benutzereinst column.
    benutzer::BenutzereinstSicherstellen(*m_dm);
    m_dm->Ausfuehren("update benutzer set benutzereinst = ?", {einst});
    Protokoll p(*m_dm, *m_anmeldung);
    startablauf::NachDemAnzeigen(p, *m_dm, *m_anmeldung, {"nv"});
    // Only the steps about these buttons count here; the rest of the sequence is covered by other
    // tests.
    QCOMPARE(p.schritte.filter("Einstellbuttons"), erwartet);
}

// Protokoll opens no windows, so the tests get by without a GUI application.
QTEST_GUILESS_MAIN(TestStartablauf)
#include "tst_startablauf.moc"

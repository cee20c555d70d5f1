/*
 * Tests login state, saving of user names and the takeover of users from TIRVO, each on a new
 * settings database with the single user "Benutzer 1". The tests add rows with zeile(), act
 * through Anmeldestand or the functions in benutzer::, and read the result back from the table
 * with spalte() and eingeloggt(), so they check what was stored and not just what the objects
 * report. Message boxes are recorded by Testumgebung and compared as well.
 */
#include "platform/meldungen.h"
#include "settings/benutzer.h"
#include "settings/dm.h"
#include "settings/verzeichnisse.h"
#include "tests/testsupport/firebirdtest.h"
#include "tests/testsupport/testumgebung.h"
#include "tirvo/tirvoconn.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {
QSqlDatabase tirvoConn()
{
    // With false the connection is handed out as it is, without an attempt to open it.
    return QSqlDatabase::database(QString::fromLatin1(tirvo::VerbindungsName), false);
}
} // namespace

class TestBenutzer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void anmelden();
    void schonEingeloggt();
    void maskeLeerenBeimAnmelden_data();
    void maskeLeerenBeimAnmelden();
    void maskeLeerenGespeichert();
    void logoutUndAlleAusloggen();
    void speichernErlaubt_data();
    void speichernErlaubt();
    void uebernahmeAusTirvo();
    void uebernahmeOhneVerbindung();

private:
    QVariant id(const QString& name);
    int eingeloggt(const QString& name);
    QString spalte(const QString& name, const char* spalte);
    void zeile(const QString& name, int eingeloggt, const QString& expverz, const QVariant& einst = {});

    std::unique_ptr<Testumgebung> m_umgebung;
    std::unique_ptr<TDM> m_dm;
};

void TestBenutzer::init()
{
    m_umgebung = std::make_unique<Testumgebung>();
    m_dm = std::make_unique<TDM>();
    m_dm->ComputerdatenErmitteln();
    QString fehler;
    QVERIFY2(m_dm->Erzeugen({}, &fehler), qPrintable(fehler));
    // Creates the row "Benutzer 1" with the directory "/eingang", which several tests expect.
    // zeile() names the column benutzereinst in its insert, so both calls must precede the test
    // bodies.
    benutzer::TabelleMitErsterZeileAnlegen(*m_dm, QStringLiteral("/eingang"));
    benutzer::BenutzereinstSicherstellen(*m_dm);
}

void TestBenutzer::cleanup()
{
    m_dm.reset();
    m_umgebung.reset();
}

// Gives an invalid QVariant if there is no such user, the same value that speichernErlaubt passes
// for a row not yet saved.
QVariant TestBenutzer::id(const QString& name)
{
    QSqlQuery q = m_dm->Abfrage("select id from benutzer where benutzername = ?", {name});
    return q.next() ? q.value(0) : QVariant();
}

// toInt turns NULL and the "<fehlt>" of spalte() into 0, so 0 alone does not prove that the user
// exists.
int TestBenutzer::eingeloggt(const QString& name)
{
    return spalte(name, "eingeloggt").toInt();
}

QString TestBenutzer::spalte(const QString& name, const char* spalte)
{
    // A column name can't be bound as a parameter, so it is put into the SQL text; callers pass
    // fixed names only. "<fehlt>" tells a missing row from an empty or NULL value, which gives an
    // empty string.
    QSqlQuery q = m_dm->Abfrage(QString("select %1 from benutzer where benutzername = ?").arg(spalte), {name});
    return q.next() ? q.value(0).toString() : QString("<fehlt>");
}

void TestBenutzer::zeile(const QString& name, int eingeloggt, const QString& expverz, const QVariant& einst)
{
    // Without einst an invalid QVariant is bound, which is stored as NULL.
    m_dm->Ausfuehren("insert into benutzer (benutzername, eingeloggt, expverz, benutzereinst) values (?, ?, ?, ?)",
                     {name, eingeloggt, expverz, einst});
}

void TestBenutzer::anmelden()
{
    Anmeldestand stand(*m_dm);
    QVERIFY(stand.Anmelden(id("Benutzer 1")));
    QCOMPARE(stand.LoginName(), QString("Benutzer 1"));
    QCOMPARE(stand.ExpPfad(), QString("/eingang"));
    QCOMPARE(eingeloggt("Benutzer 1"), 1);
    // The login time is the current one, so only its form is checked: dd.mm.yyyy hh:mm:ss.
    QVERIFY(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                .match(spalte("Benutzer 1", "lastlogin"))
                .hasMatch());
    QVERIFY(m_umgebung->Meldungen().Gezeigt().isEmpty());
}

void TestBenutzer::schonEingeloggt()
{
    zeile("Anna", 1, "/a");
    // A fixed old time makes it visible if a refused login were to write to the row after all.
    m_dm->Ausfuehren("update benutzer set lastlogin = '01.01.2020 08:00:00' where benutzername = 'Anna'");
    Anmeldestand stand(*m_dm);
    QVERIFY(!stand.Anmelden(id("Anna")));
    QCOMPARE(m_umgebung->Meldungen().GezeigteTexte(),
             QStringList{"Dieser Benutzer ist schon eingeloggt. Bitte wählen Sie einen anderen Namen!"});
    // A refused login leaves the object without a user, too.
    QVERIFY(stand.LoginName().isEmpty());
    QCOMPARE(eingeloggt("Anna"), 1);
    QCOMPARE(spalte("Anna", "lastlogin"), QString("01.01.2020 08:00:00"));
}

void TestBenutzer::maskeLeerenBeimAnmelden_data()
{
    QTest::addColumn<QVariant>("einst");
    QTest::addColumn<bool>("maskeLeeren");
    QTest::addColumn<QStringList>("fensterEinstellungen");
    // Only the value 1 switches the option on; a missing line, 0 or other text such as "ja" means
    // off. The text is split at its line breaks, and the one at the end gives no extra empty
    // entry.
    QTest::newRow("leer") << QVariant() << false << QStringList{};
    QTest::newRow("ohne Zeile") << QVariant("TIRVOMainEinstBtn=0\r\n") << false << QStringList{"TIRVOMainEinstBtn=0"};
    QTest::newRow("eins") << QVariant("TIRVOInfoWS=2\r\nTIRVOMaskeLeeren=1\r\n") << true
                          << QStringList{"TIRVOInfoWS=2", "TIRVOMaskeLeeren=1"};
    QTest::newRow("null") << QVariant("TIRVOMaskeLeeren=0") << false << QStringList{"TIRVOMaskeLeeren=0"};
    QTest::newRow("anderer Wert") << QVariant("TIRVOMaskeLeeren=ja") << false << QStringList{"TIRVOMaskeLeeren=ja"};
}

void TestBenutzer::maskeLeerenBeimAnmelden()
{
    QFETCH(QVariant, einst);
    QFETCH(bool, maskeLeeren);
    QFETCH(QStringList, fensterEinstellungen);
    zeile("Bea", 0, "/b", einst);
    Anmeldestand stand(*m_dm);
    QVERIFY(stand.Anmelden(id("Bea")));
    QCOMPARE(stand.MaskeLeeren(), maskeLeeren);
    // Login puts the user's lines into the TDM, not into Anmeldestand, so they outlive the login
    // object.
    QCOMPARE(m_dm->FensterEinstellungen, fensterEinstellungen);
}

void TestBenutzer::maskeLeerenGespeichert()
{
    zeile("Bea", 0, "/b", "TIRVOMainEinstBtn=0\r\n");
    {
        Anmeldestand stand(*m_dm);
        QVERIFY(stand.Anmelden(id("Bea")));
        stand.SetMaskeLeeren(true);
        // SetMaskeLeeren writes to the row at once, before any logout. The missing line is
        // appended and the other setting stays.
        QCOMPARE(spalte("Bea", "benutzereinst"), QString("TIRVOMainEinstBtn=0\r\nTIRVOMaskeLeeren=1\r\n"));
        // Without this the second login below would be refused, because the row would still be
        // marked as logged in.
        stand.Logout();
    }
    // Empties what the first login left in the TDM, so that the second one has to get the value
    // from the table.
    m_dm->FensterEinstellungen.clear();
    Anmeldestand wieder(*m_dm);
    QVERIFY(wieder.Anmelden(id("Bea")));
    QVERIFY(wieder.MaskeLeeren());
    wieder.SetMaskeLeeren(false);
    // An existing line is changed in place: the 1 becomes 0 and no second line is added.
    QCOMPARE(spalte("Bea", "benutzereinst"), QString("TIRVOMainEinstBtn=0\r\nTIRVOMaskeLeeren=0\r\n"));
}

void TestBenutzer::logoutUndAlleAusloggen()
{
    zeile("Anna", 1, "/a");
    zeile("Bea", 0, "/b");
    Anmeldestand stand(*m_dm);
    QVERIFY(stand.Anmelden(id("Bea")));
    stand.Logout();
    QCOMPARE(eingeloggt("Bea"), 0);
    // Logout resets only the user of this object; AlleAusloggen below resets the others too.
    QCOMPARE(eingeloggt("Anna"), 1);
    stand.AlleAusloggen();
    QCOMPARE(eingeloggt("Anna"), 0);
    QCOMPARE(eingeloggt("Benutzer 1"), 0);
}

void TestBenutzer::speichernErlaubt_data()
{
    QTest::addColumn<QString>("zeile");  // the row being saved, empty for a new one
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("erlaubt");
    QTest::newRow("neue Zeile, neuer Name") << "" << "Carla" << true;
    QTest::newRow("neue Zeile, vorhandener Name") << "" << "Anna" << false;
    // Names are compared without regard to case, umlauts included: "JÜRGEN" collides with
    // "Jürgen". The row being saved is left out of the comparison, so "Anna" may keep her name but
    // can't take the one of another row.
    QTest::newRow("neue Zeile, Name in anderer Schreibweise") << "" << "ANNA" << false;
    QTest::newRow("Umlaut in anderer Schreibweise") << "" << "JÜRGEN" << false;
    QTest::newRow("unveränderte Zeile") << "Anna" << "Anna" << true;
    QTest::newRow("Zeile umbenannt") << "Anna" << "Annabell" << true;
    QTest::newRow("Zeile auf anderen Namen umbenannt") << "Anna" << "Jürgen" << false;
}

void TestBenutzer::speichernErlaubt()
{
    QFETCH(QString, zeile);
    QFETCH(QString, name);
    QFETCH(bool, erlaubt);
    // The fetched variable zeile hides the method of the same name, hence this->.
    this->zeile("Anna", 0, "/a");
    this->zeile("Jürgen", 0, "/j");
    const QVariant eigene = zeile.isEmpty() ? QVariant() : id(zeile);
    QCOMPARE(benutzer::SpeichernErlaubt(*m_dm, name, eigene), erlaubt);
    QCOMPARE(m_umgebung->Meldungen().GezeigteTexte(),
             erlaubt ? QStringList{} : QStringList{"Ein Benutzer mit diesem Namen existiert bereits! Speichern nicht möglich!"});
}

void TestBenutzer::uebernahmeAusTirvo()
{
    FIREBIRD_ERFORDERLICH();
    QString fehler;
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
    // ANNA's directory differs only in letter case and stays as it is.
    zeile("ANNA", 0, "c:\\tirvoscan\\anna");
    m_umgebung->Meldungen().Antworten(Knopf::Ja);
    // The rows below show how directories are chosen: for BERND and CLARA the standard directory
    // is entered and not the one passed here, while JÜRGEN gets his own from TIRVO with its
    // trailing blank kept.
    const int geschrieben = benutzer::AusTirvoUebernehmen(*m_dm, tirvoConn(), "/konfiguriert");
    QVERIFY(geschrieben > 0);
    QCOMPARE(spalte("ANNA", "expverz"), QString("c:\\tirvoscan\\anna"));
    QCOMPARE(spalte("BERND", "expverz"), verzeichnisse::StandardEingang());
    QCOMPARE(spalte("CLARA", "expverz"), verzeichnisse::StandardEingang());
    QCOMPARE(spalte("JÜRGEN", "expverz"), QString("D:\\Eingang\\Jürgen "));
    // Users that are newly taken over start as logged out.
    QCOMPARE(spalte("BERND", "eingeloggt"), QString("0"));
    QCOMPARE(spalte("Benutzer 1", "expverz"), QString("/eingang"));
    QCOMPARE(m_umgebung->Meldungen().GezeigteTexte(),
             QStringList{"Möchten Sie wirklich alle Benutzernamen und Verzeichnisse aus TIRVO übernehmen?"});

    QSqlQuery anzahl = m_dm->Abfrage("select count(*) from benutzer");
    anzahl.next();
    const int zeilen = anzahl.value(0).toInt();
    // A second comparison finds nothing to write. ANNA doesn't count either, although her
    // directory still differs in case, and no rows are added.
    QCOMPARE(benutzer::Abgleichen(*m_dm, tirvoConn(), "/konfiguriert"), 0);
    anzahl = m_dm->Abfrage("select count(*) from benutzer");
    anzahl.next();
    QCOMPARE(anzahl.value(0).toInt(), zeilen);
}

void TestBenutzer::uebernahmeOhneVerbindung()
{
    auto& m = m_umgebung->Meldungen();
    m.Antworten(Knopf::Nein);
    // The question comes before the check of the connection: after "Nein" it is the only message,
    // and only "Ja" leads to the error text. Both end with -1 and leave just "Benutzer 1" in the
    // table.
    QCOMPARE(benutzer::AusTirvoUebernehmen(*m_dm, QSqlDatabase(), "/x"), -1);
    QCOMPARE(m.Gezeigt().size(), 1);
    m.Antworten(Knopf::Ja);
    QCOMPARE(benutzer::AusTirvoUebernehmen(*m_dm, QSqlDatabase(), "/x"), -1);
    QCOMPARE(m.GezeigteTexte().last(), QString("Sie müssen erst eine Verbindung zur TIRVO Datenbank herstellen!"));
    QSqlQuery anzahl = m_dm->Abfrage("select count(*) from benutzer");
    anzahl.next();
    QCOMPARE(anzahl.value(0).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestBenutzer)
#include "tst_benutzer.moc"

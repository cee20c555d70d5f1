/*
 * Tests the directory settings: loading and saving the fields through the registry, deriving the
 * paths in use from them, and filling the table verzeichnisse from TIRVO. The field tests work on
 * a plain Felder object and the registry, the others on a new settings database per test. That
 * database starts without the table, so tests that write to it call TabelleSicherstellen first.
 */
#include "platform/registry.h"
#include "settings/dm.h"
#include "settings/verzeichnisse.h"
#include "tests/testsupport/firebirdtest.h"
#include "tests/testsupport/testumgebung.h"
#include "tirvo/tirvoconn.h"

#include <QDir>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {
QSqlDatabase tirvoConn()
{
    // The false asks for the connection without opening it.
    return QSqlDatabase::database(QString::fromLatin1(tirvo::VerbindungsName), false);
}
} // namespace

class TestVerzeichnisse : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void ladenBehaeltFelderOhneWert();
    void ladenUeberschreibtUngespeichertes();
    void speichernUndLaden();
    void tirvoExpPfad_data();
    void tirvoExpPfad();
    void pdfPfade_data();
    void pdfPfade();
    void tabelleWirdAngelegt();
    void uebernahmeAusTirvo();
    void uebernahmeOhneVerbindung();
    void tirvoBenutzer();

private:
    std::unique_ptr<Testumgebung> m_umgebung;
    std::unique_ptr<TDM> m_dm;
};

void TestVerzeichnisse::init()
{
    m_umgebung = std::make_unique<Testumgebung>();
    m_dm = std::make_unique<TDM>();
    m_dm->ComputerdatenErmitteln();
    QString fehler;
    QVERIFY2(m_dm->Erzeugen({}, &fehler), qPrintable(fehler));
}

void TestVerzeichnisse::cleanup()
{
    // The TDM is released before the environment that it was set up in.
    m_dm.reset();
    m_umgebung.reset();
}

void TestVerzeichnisse::ladenBehaeltFelderOhneWert()
{
    verzeichnisse::Felder felder;
    QCOMPARE(felder.tirvoExpPfad, verzeichnisse::StandardEingang());
#ifndef Q_OS_WIN
    QCOMPARE(felder.tirvoExpPfad, QDir::home().filePath("TIRVOScan"));
#endif
    felder.pdfImpPfad = "/getippt";
    felder.mehrereVerz = true;
    // Nothing is stored yet. Laden then leaves the texts as they are, typed ones included, but
    // sets mehrereVerz to false even though it was true.
    verzeichnisse::Laden(felder);
    QCOMPARE(felder.tirvoExpPfad, verzeichnisse::StandardEingang());
    QCOMPARE(felder.pdfImpPfad, QString("/getippt"));
    QVERIFY(!felder.mehrereVerz);
}

void TestVerzeichnisse::ladenUeberschreibtUngespeichertes()
{
    registry::SchreibeString("PDFImpPfad", "/gespeichert");
    verzeichnisse::Felder felder;
    felder.pdfImpPfad = "/getippt";
    // A stored value wins over a typed one that was not saved.
    verzeichnisse::Laden(felder);
    QCOMPARE(felder.pdfImpPfad, QString("/gespeichert"));
}

void TestVerzeichnisse::speichernUndLaden()
{
    // The values go by the order of the members: tirvoExpPfad, pdfImpPfad, pdfVerzImpPfad,
    // mehrereVerz.
    verzeichnisse::Felder felder{"/eingang", "/pdf", "/verz", true};
    verzeichnisse::Speichern(felder);
    // The switch is stored as the number 1; the default -1 would show that nothing was written.
    QCOMPARE(registry::LeseInteger("MehrereVerz", -1), 1);
    verzeichnisse::Felder gelesen;
    verzeichnisse::Laden(gelesen);
    QCOMPARE(gelesen.tirvoExpPfad, QString("/eingang"));
    QCOMPARE(gelesen.pdfImpPfad, QString("/pdf"));
    QCOMPARE(gelesen.pdfVerzImpPfad, QString("/verz"));
    QVERIFY(gelesen.mehrereVerz);
}

void TestVerzeichnisse::tirvoExpPfad_data()
{
    QTest::addColumn<QString>("feld");
    QTest::addColumn<QString>("expPfad");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("Feld") << "C:\\TIRVOScan" << "" << "C:\\TIRVOScan";
    QTest::newRow("ein Backslash") << "C:\\TIRVOScan\\" << "" << "C:\\TIRVOScan";
    // Just one separator is cut off at the end, so of two backslashes one remains.
    QTest::newRow("zwei Backslashes") << "C:\\TIRVOScan\\\\" << "" << "C:\\TIRVOScan\\";
    // A path of the user takes precedence over the field and is shortened in the same way.
    QTest::newRow("Benutzer vor Feld") << "C:\\TIRVOScan" << "D:\\Anna\\" << "D:\\Anna";
    QTest::newRow("leerer Pfad") << "" << "" << "";
#ifndef Q_OS_WIN
    // The forward slash as separator is tested only outside Windows.
    QTest::newRow("Schrägstrich") << "/srv/eingang/" << "" << "/srv/eingang";
#endif
}

void TestVerzeichnisse::tirvoExpPfad()
{
    QFETCH(QString, feld);
    QFETCH(QString, expPfad);
    QFETCH(QString, erwartet);
    verzeichnisse::Felder felder;
    felder.tirvoExpPfad = feld;
    QCOMPARE(verzeichnisse::TirvoExpPfad(felder, expPfad), erwartet);
}

void TestVerzeichnisse::pdfPfade_data()
{
    QTest::addColumn<QString>("feld");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("gesetzt") << "/daten/pdf/" << "/daten/pdf";
    // An empty or blank field falls back to the document directory passed in, "/home/dok/", which
    // loses its trailing slash as well.
    QTest::newRow("leer") << "" << "/home/dok";
    QTest::newRow("nur Blanks") << "   " << "/home/dok";
}

void TestVerzeichnisse::pdfPfade()
{
    QFETCH(QString, feld);
    QFETCH(QString, erwartet);
    verzeichnisse::Felder felder;
    felder.pdfImpPfad = feld;
    felder.pdfVerzImpPfad = feld;
    // Both paths follow the same rule, so one set of data serves for both.
    QCOMPARE(verzeichnisse::PDFImportPfad(felder, "/home/dok/"), erwartet);
    QCOMPARE(verzeichnisse::PDFVerzImportPfad(felder, "/home/dok/"), erwartet);
}

void TestVerzeichnisse::tabelleWirdAngelegt()
{
    // Creating the database does not create this table; the tests below depend on that.
    QVERIFY(!m_dm->TabelleExistiert("verzeichnisse"));
    verzeichnisse::TabelleSicherstellen(*m_dm);
    QVERIFY(m_dm->TabelleExistiert("verzeichnisse"));
    QSqlQuery q = m_dm->Abfrage("select * from verzeichnisse order by bezeichnung");
    QVERIFY(!q.next());
    // A repeated call must get along with the existing table; an exception here would fail the
    // test.
    verzeichnisse::TabelleSicherstellen(*m_dm);
}

void TestVerzeichnisse::uebernahmeAusTirvo()
{
    FIREBIRD_ERFORDERLICH();
    QString fehler;
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
    verzeichnisse::TabelleSicherstellen(*m_dm);
    // Differs from the directory in TIRVO only in case, so the row must keep this spelling.
    m_dm->Ausfuehren("insert into verzeichnisse (bezeichnung, verzeichnis) values ('ANNA', 'c:\\tirvoscan\\ANNA')");
    QVERIFY(verzeichnisse::AusTirvoUebernehmen(*m_dm, tirvoConn()) > 0);
    // Unlike the takeover of users, this one asks nothing and reports nothing on success.
    QVERIFY(m_umgebung->Meldungen().Gezeigt().isEmpty());
    QStringList zeilen;
    QSqlQuery q = m_dm->Abfrage("select bezeichnung, verzeichnis from verzeichnisse order by bezeichnung");
    while (q.next())
        zeilen << q.value(0).toString() + "=" + q.value(1).toString();
    const QString standard = verzeichnisse::StandardEingang();
    // BERND has only blanks as his directory in TIRVO, see tirvoBenutzer, and so gets the standard
    // one. The trailing blank in JÜRGEN's path is kept.
    QCOMPARE(zeilen.mid(0, 4), (QStringList{"ANNA=c:\\tirvoscan\\ANNA", "BERND=" + standard, "CLARA=" + standard,
                                            "JÜRGEN=D:\\Eingang\\Jürgen "}));
    // Everything matches after the takeover, so a second comparison writes nothing.
    QCOMPARE(verzeichnisse::Abgleichen(*m_dm, tirvoConn()), 0);
}

void TestVerzeichnisse::uebernahmeOhneVerbindung()
{
    QCOMPARE(verzeichnisse::AusTirvoUebernehmen(*m_dm, QSqlDatabase()), -1);
    QCOMPARE(m_umgebung->Meldungen().GezeigteTexte(),
             QStringList{"Sie müssen erst eine Verbindung zur TIRVO Datenbank herstellen!"});
    // The connection is checked before the table is created, so a failed call leaves no empty
    // table behind.
    QVERIFY(!m_dm->TabelleExistiert("verzeichnisse"));
}

void TestVerzeichnisse::tirvoBenutzer()
{
    FIREBIRD_ERFORDERLICH();
    QString fehler;
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
    const QStringList namen = verzeichnisse::TirvoBenutzernamen(tirvoConn());
    QCOMPARE(namen.mid(0, 4), (QStringList{"ANNA", "BERND", "CLARA", "JÜRGEN"}));
    // A user appears once in the list.
    QCOMPARE(namen.count("ANNA"), 1);
    bool gefunden = false;
    // The directory comes back untrimmed, here three blanks; replacing it by the standard one is
    // left to the takeover. gefunden tells a user without a usable directory from one who doesn't
    // exist.
    QCOMPARE(verzeichnisse::TirvoDmsDir(tirvoConn(), "BERND", &gefunden), QString("   "));
    QVERIFY(gefunden);
    verzeichnisse::TirvoDmsDir(tirvoConn(), "NIEMAND", &gefunden);
    QVERIFY(!gefunden);
}

QTEST_GUILESS_MAIN(TestVerzeichnisse)
#include "tst_verzeichnisse.moc"

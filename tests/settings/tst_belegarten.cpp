/*
 * Tests the document type functions against a settings database that each test gets anew and empty
 * of types. The tests call the functions in belegarten::, then read the table back through
 * belegarten() and compare the message boxes that Testumgebung has recorded. Answers to questions
 * are queued before the call, because the question comes up inside it. Tests that need real TIRVO
 * data connect through firebirdtest first and then fetch that connection by its name.
 */
#include "platform/meldungen.h"
#include "settings/belegarten.h"
#include "settings/dm.h"
#include "tests/testsupport/firebirdtest.h"
#include "tests/testsupport/testumgebung.h"
#include "tirvo/tirvoconn.h"

#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {
QSqlDatabase tirvoConn()
{
    // The false stops Qt from opening a closed connection here; the caller gets it in the state
    // TirvoVerbinden left it.
    return QSqlDatabase::database(QString::fromLatin1(tirvo::VerbindungsName), false);
}
} // namespace

class TestBelegarten : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void frage_data();
    void frage();
    void einfuegenOhneDoppelte();
    void uebernahmeAusTirvo();
    void uebernahmeAbgelehnt_data();
    void uebernahmeAbgelehnt();
    void uebernahmeOhneVerbindung();

private:
    QStringList belegarten();

    std::unique_ptr<Testumgebung> m_umgebung;
    std::unique_ptr<TDM> m_dm;
};

void TestBelegarten::init()
{
    m_umgebung = std::make_unique<Testumgebung>();
    m_dm = std::make_unique<TDM>();
    m_dm->ComputerdatenErmitteln();
    QString fehler;
    QVERIFY2(m_dm->Erzeugen({}, &fehler), qPrintable(fehler));
    // The checks count rows and expect an empty table after a refusal, so no rows may be left over
    // from creating the database.
    m_dm->Ausfuehren("delete from belegarten");
}

void TestBelegarten::cleanup()
{
    // Reverse order of init: the database object goes first, while the environment it was created
    // in still exists.
    m_dm.reset();
    m_umgebung.reset();
}

QStringList TestBelegarten::belegarten()
{
    QStringList liste;
    QSqlQuery q = m_dm->Abfrage("select Belegart from belegarten order by belegart");
    while (q.next())
        liste << q.value(0).toString();
    return liste;
}

void TestBelegarten::frage_data()
{
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<QString>("erwartet");
    QStringList zwanzig;
    for (int i = 1; i <= 20; ++i)
        zwanzig << QString("E%1").arg(i);
    const QString kopf = "Sollen die folgenden Werte als Belegarten in Ablavo übernommen werden?";
    // Up to 20 entries are listed in full. From 21 on a line with the total is added, the list
    // stops at E20 and the text ends with a line break.
    QTest::newRow("eins") << 1 << kopf + "\n\nE1";
    QTest::newRow("zwanzig") << 20 << kopf + "\n\n" + zwanzig.join('\n');
    QTest::newRow("einundzwanzig") << 21
                                   << kopf + "\nEs wurden 21 Einträge gefunden. Die ersten 20 sind:\n\n" +
                                          zwanzig.join('\n') + "\n";
}

void TestBelegarten::frage()
{
    QFETCH(int, anzahl);
    QFETCH(QString, erwartet);
    QStringList eintraege;
    for (int i = 1; i <= anzahl; ++i)
        eintraege << QString("E%1").arg(i);
    QCOMPARE(belegarten::UebernahmeFrage(eintraege), erwartet);
}

void TestBelegarten::einfuegenOhneDoppelte()
{
    m_dm->Ausfuehren("insert into belegarten (Belegart) values ('ÄNDERUNG')");
    // Two of five are inserted: "Police" and "Nachtrag". "änderung" matches the existing
    // "ÄNDERUNG", so case is ignored for umlauts too, and "POLICE" and the second "Police" repeat
    // an entry of the same call.
    const int anzahl = belegarten::Einfuegen(*m_dm, {"Police", "änderung", "Nachtrag", "POLICE", "Police"});
    QCOMPARE(anzahl, 2);
    QCOMPARE(belegarten(), (QStringList{"Nachtrag", "Police", "ÄNDERUNG"}));
}

void TestBelegarten::uebernahmeAusTirvo()
{
    FIREBIRD_ERFORDERLICH();
    QString fehler;
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
    // Subjects first, then titles, each by name; "Adressänderung" is in two subject lists.
    const QStringList eintraege = belegarten::TirvoEintraege(tirvoConn());
    // The list keeps duplicates; they are dropped only on insertion.
    QCOMPARE(eintraege.mid(0, 2), (QStringList{"Adressänderung", "Adressänderung"}));
    QVERIFY(eintraege.contains("Beitragsanpassung"));
    QVERIFY(eintraege.indexOf("Police") > eintraege.indexOf("Beitragsanpassung"));
    // The order is checked only if the test data has this title at all.
    QVERIFY(!eintraege.contains("Zweitschrift") || eintraege.indexOf("Zweitschrift") > eintraege.indexOf("Police"));
    QVERIFY(!eintraege.contains("Ohne Schrägstrich"));

    m_dm->Ausfuehren("insert into belegarten (Belegart) values ('POLICE')");
    auto& m = m_umgebung->Meldungen();
    m.Antworten(Knopf::Ja);
    const int anzahl = belegarten::AusTirvoUebernehmen(*m_dm, tirvoConn());
    // Two entries fall away: the second "Adressänderung", and "Police", which is already there as
    // "POLICE".
    QCOMPARE(anzahl, static_cast<int>(eintraege.size()) - 2);
    QCOMPARE(m.GezeigteTexte().size(), 2);
    // The question shows the raw list, including the entries that will be skipped.
    QCOMPARE(m.GezeigteTexte()[0], belegarten::UebernahmeFrage(eintraege));
    QCOMPARE(m.Gezeigt()[0].knoepfe, Knopf::Ja | Knopf::Nein | Knopf::Abbrechen);
    QCOMPARE(m.GezeigteTexte()[1], QString("Es wurden %1 Belegarten übernommen.").arg(anzahl));
    QCOMPARE(belegarten().count("Adressänderung"), 1);
    // The existing spelling "POLICE" stays and no second one is added beside it.
    QVERIFY(!belegarten().contains("Police"));

    m.Leeren();
    m.Antworten(Knopf::Ja);
    // On a second run everything exists already, yet the question and the report with 0 still
    // appear.
    QCOMPARE(belegarten::AusTirvoUebernehmen(*m_dm, tirvoConn()), 0);
    QCOMPARE(m.GezeigteTexte().last(), QString("Es wurden 0 Belegarten übernommen."));
}

void TestBelegarten::uebernahmeAbgelehnt_data()
{
    QTest::addColumn<Knopf>("antwort");
    QTest::newRow("nein") << Knopf::Nein;
    QTest::newRow("abbrechen") << Knopf::Abbrechen;
}

void TestBelegarten::uebernahmeAbgelehnt()
{
    FIREBIRD_ERFORDERLICH();
    QFETCH(Knopf, antwort);
    QString fehler;
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
    m_umgebung->Meldungen().Antworten(antwort);
    // -1 means nothing was attempted, as opposed to 0 for a run that found nothing new. "Nein" and
    // "Abbrechen" count the same, and no report follows the question.
    QCOMPARE(belegarten::AusTirvoUebernehmen(*m_dm, tirvoConn()), -1);
    QCOMPARE(m_umgebung->Meldungen().Gezeigt().size(), 1);
    QVERIFY(belegarten().isEmpty());
}

void TestBelegarten::uebernahmeOhneVerbindung()
{
    // A default-constructed QSqlDatabase is invalid. The connection is checked before the
    // question, so the error is the only message.
    QCOMPARE(belegarten::AusTirvoUebernehmen(*m_dm, QSqlDatabase()), -1);
    QCOMPARE(m_umgebung->Meldungen().GezeigteTexte(),
             QStringList{"Werte konnten nicht geladen werden. Ist die TIRVO-Verbindung eingerichtet?"});
}

QTEST_GUILESS_MAIN(TestBelegarten)
#include "tst_belegarten.moc"

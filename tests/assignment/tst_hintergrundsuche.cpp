// The searches' road to the TIRVO database on their worker threads: the list opens with its first rows while the
// rest is fetched, a newer text overtakes an older one, and every way a search can fail ends with a German text
// instead of an empty list (a failing statement, a text TIRVO cannot hold, a database that does not answer, a
// connection that is gone and comes back). A small TCP relay between the searches and the Firebird test server
// (tests/testsupport) plays the silent network and the stopped server.
#include "assignment/hintergrundsuche.h"
#include "tests/testsupport/firebirdtest.h"
#include "tests/testsupport/tirvorelais.h"
#include "tirvo/suchbefehle.h"
#include "tirvo/tirvoconn.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

struct Beobachter
{
    QList<int> geoeffnetBei; // rows in the list when it opened
    QList<bool> liefNoch;    // whether the search was still fetching then
    QStringList fertig;      // the end of each search, "" for success
    Beobachter(Hintergrundsuche& suche)
    {
        QObject::connect(&suche, &Hintergrundsuche::Geoeffnet, [this, &suche] {
            geoeffnetBei << suche.Liste()->Anzahl();
            liefNoch << suche.Laeuft();
        });
        QObject::connect(&suche, &Hintergrundsuche::Fertig, [this](const QString& f) { fertig << f; });
    }
};

constexpr int VieleZeilen = 200000;

} // namespace

class TestHintergrundsuche : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void ersteZeilenSofort();
    void neuererTextBrichtAb();
    void fehlschlagenderBefehl();
    void vieleFormenZugleich();
    void suchtextHinweis_data();
    void suchtextHinweis();
    void keineAntwort();
    void verbindungWegUndWieder();

private:
    QString m_viele; // a database with a table of VieleZeilen rows
};

void TestHintergrundsuche::initTestCase()
{
    FIREBIRD_ERFORDERLICH();
    QString fehler;
    m_viele = firebirdtest::LeereDatenbankAnlegen(QStringLiteral("hintergrundsuche_viele.fdb"), &fehler);
    QVERIFY2(!m_viele.isEmpty(), qPrintable(fehler));
    QVERIFY2(firebirdtest::TirvoVerbinden(m_viele, &fehler), qPrintable(fehler));
    QSqlQuery q(tirvo::TIRVOConn());
    QVERIFY(q.exec(QStringLiteral("create table VIELE (NR integer not null, VNR varchar(30))")));
    QVERIFY2(q.exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                                   "insert into VIELE values (:i, 'KF-' || :i); i = i + 1; end end")
                        .arg(VieleZeilen)),
             qPrintable(q.lastError().text()));
}

void TestHintergrundsuche::cleanup()
{
    QString fehler;
    QVERIFY2(firebirdtest::TirvoVerbinden(m_viele, &fehler), qPrintable(fehler));
}

void TestHintergrundsuche::ersteZeilenSofort()
{
    Trefferliste liste(tListe::Vertraege);
    Hintergrundsuche suche(&liste);
    Beobachter b(suche);
    suche.Starten(QStringLiteral("select NR, VNR from VIELE"));
    QTRY_COMPARE_WITH_TIMEOUT(b.fertig.size(), 1, 60000);
    // The list opened once with the first screen while the rest was still fetched, and then filled up.
    QCOMPARE(b.geoeffnetBei, QList<int>{Hintergrundsuche::ErsteZeilen});
    QCOMPARE(b.liefNoch, QList<bool>{true});
    QCOMPARE(b.fertig, QStringList{QString()});
    QCOMPARE(liste.Anzahl(), VieleZeilen);
    QCOMPARE(liste.Wert(VieleZeilen - 1, QStringLiteral("VNR")).toString(),
             QStringLiteral("KF-%1").arg(VieleZeilen - 1));

    // A short result opens and ends at once.
    suche.Starten(QStringLiteral("select NR from VIELE where NR < 3"));
    QTRY_COMPARE(b.fertig.size(), 2);
    QCOMPARE(b.geoeffnetBei.last(), 3);
    QCOMPARE(b.liefNoch.last(), false);
}

void TestHintergrundsuche::neuererTextBrichtAb()
{
    Trefferliste liste(tListe::Vertraege);
    Hintergrundsuche suche(&liste);
    Beobachter b(suche);
    // The newer text comes while the older one's rows are still arriving: nothing of the older one follows.
    QObject::connect(&suche, &Hintergrundsuche::Geoeffnet, this, [&] {
        if (b.geoeffnetBei.size() == 1)
            suche.Starten(QStringLiteral("select NR, VNR from VIELE where NR between 10 and 13"));
    });
    suche.Starten(QStringLiteral("select NR, VNR from VIELE"));
    QTRY_COMPARE_WITH_TIMEOUT(b.fertig.size(), 1, 60000);
    QTest::qWait(300);
    QCOMPARE(b.fertig, QStringList{QString()});
    QCOMPARE(liste.Anzahl(), 4);
    QCOMPARE(liste.Wert(0, QStringLiteral("NR")).toInt(), 10);

    // A statement overtaken before its first rows delivers nothing at all.
    suche.Starten(QStringLiteral("select a.NR from VIELE a cross join VIELE b"));
    suche.Starten(QStringLiteral("select 1 from RDB$DATABASE"));
    QTRY_VERIFY(!suche.Laeuft());
    QTest::qWait(100);
    QCOMPARE(liste.Anzahl(), 1);
}

void TestHintergrundsuche::fehlschlagenderBefehl()
{
    Trefferliste liste(tListe::Vertraege);
    Hintergrundsuche suche(&liste);
    Beobachter b(suche);
    suche.Starten(QStringLiteral("select NR from GIBTSNICHT"));
    QTRY_COMPARE(b.fertig.size(), 1);
    QVERIFY(b.geoeffnetBei.isEmpty());
    QVERIFY2(b.fertig.first().startsWith(QStringLiteral("Fehler in der TIRVO-Datenbank: ")), qPrintable(b.fertig.first()));
    QVERIFY2(b.fertig.first().contains(QStringLiteral("GIBTSNICHT")), qPrintable(b.fertig.first()));

    TirvoAbfragen abfragen;
    const Treffer t = abfragen.Abfragen(QStringLiteral("select NR from GIBTSNICHT"));
    QVERIFY(t.fehler.contains(QStringLiteral("GIBTSNICHT")));
    QCOMPARE(abfragen.Abfragen(QStringLiteral("select count(*) from VIELE")).zeilen.value(0).value(0).toInt(),
             VieleZeilen);
}

// The searches of all four assignment forms right after the connection was opened: each opens its own connection
// at once (as the forms do before they take input), and each first search answers.
void TestHintergrundsuche::vieleFormenZugleich()
{
    QString fehler;
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
    std::vector<std::unique_ptr<Trefferliste>> listen;
    std::vector<std::unique_ptr<Hintergrundsuche>> suchen;
    for (int i = 0; i < 12; ++i) {
        listen.push_back(std::make_unique<Trefferliste>(tListe::Vertraege));
        suchen.push_back(std::make_unique<Hintergrundsuche>(listen.back().get()));
    }
    for (auto& s : suchen)
        QVERIFY(s->Vorbereiten());
    QStringList enden;
    for (auto& s : suchen) {
        QObject::connect(s.get(), &Hintergrundsuche::Fertig, this, [&](const QString& f) { enden << f; });
        s->Starten(tirvo::VertragSuche(QStringLiteral("KF"), QString()));
    }
    QTRY_COMPARE(enden.size(), 12);
    QCOMPARE(enden, QStringList(12, QString()));
    for (auto& l : listen)
        QVERIFY(l->Anzahl() > 0);
}

void TestHintergrundsuche::suchtextHinweis_data()
{
    QTest::addColumn<QString>("getippt");
    QTest::addColumn<QString>("hinweis"); // empty: the text is searched
    const QString anfang = QStringLiteral("Der Suchtext enthält Zeichen, die in TIRVO nicht vorkommen können: ");
    QTest::newRow("euro") << QStringLiteral("KF-€") << anfang + QStringLiteral("€");
    QTest::newRow("emoji, once") << QStringLiteral("M\U0001F600ller\U0001F600") << anfang + QStringLiteral("\U0001F600");
    QTest::newRow("CJK") << QStringLiteral("東京") << anfang + QStringLiteral("東 京");
    QTest::newRow("mixed") << QStringLiteral("a€b東") << anfang + QStringLiteral("€ 東");
    QTest::newRow("umlauts and Latin-1") << QStringLiteral("Müller ß é ÿ ½") << QString();
    QTest::newRow("quote and wildcard") << QStringLiteral("O'B*") << QString();
    QTest::newRow("empty") << QString() << QString();
    // Contract numbers: VNR and VNR_NORM hold 30 characters in the test database.
    const QString zuLang = QStringLiteral("Der Suchtext für „Vertragsnummer“ ist länger, als TIRVO in diesem Feld "
                                          "speichert (höchstens 30 Zeichen).");
    QTest::newRow("as long as the column") << QString(30, QLatin1Char('7')) << QString();
    QTest::newRow("one character longer") << QString(31, QLatin1Char('7')) << zuLang;
    QTest::newRow("wildcards count for none") << QString(30, QLatin1Char('7')) + QStringLiteral("**") << QString();
    QTest::newRow("umlauts count once") << QString(31, QChar(0xFC)) << zuLang;
    // Longer than a literal may be on the connection: never reaches the database.
    QTest::newRow("20000 characters") << QString(20000, QLatin1Char('K')) << zuLang;
    QTest::newRow("foreign characters first") << QString(40, QLatin1Char('K')) + QStringLiteral("€")
                                              << anfang + QStringLiteral("€");
}

void TestHintergrundsuche::suchtextHinweis()
{
    QFETCH(QString, getippt);
    QFETCH(QString, hinweis);
    QString fehler;
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
    const Treffer metadaten = Abfragen(tirvo::TIRVOConn(), tirvo::Spaltenlaengen::Abfrage());
    QVERIFY2(metadaten.fehler.isEmpty(), qPrintable(metadaten.fehler));
    tirvo::Spaltenlaengen laengen;
    laengen.Uebernehmen(metadaten.zeilen);
    const QList<tirvo::Suchspalte> spalten = {{"VERTRAG", "VNR", "Vertragsnummer"},
                                              {"VERTRAG", "VNR_NORM", "Vertragsnummer"}};
    const std::optional<QString> gefunden = tirvo::SuchtextHinweis(getippt, spalten, laengen);
    QCOMPARE(gefunden.value_or(QString()), hinweis);
    // On the database the text is searched (no rows) or it never gets there: never the driver's text.
    Trefferliste liste(tListe::Vertraege);
    Hintergrundsuche suche(&liste);
    Beobachter b(suche);
    suche.Starten(tirvo::VertragSuche(getippt, QStringLiteral("Alle Stati")), gefunden);
    QTRY_COMPARE(b.fertig.size(), 1);
    QCOMPARE(b.fertig.first(), hinweis);
    QCOMPARE(liste.Offen(), hinweis.isEmpty());
}

void TestHintergrundsuche::keineAntwort()
{
    Relais relais;
    QVERIFY(relais.Lauschen());
    QVERIFY(uberRelaisVerbinden(relais.Port()));
    Trefferliste liste(tListe::Vertraege);
    Hintergrundsuche suche(&liste);
    suche.SetFristMs(700);
    QVERIFY(suche.Vorbereiten());
    TirvoAbfragen abfragen;
    abfragen.SetFristMs(700);
    QVERIFY(abfragen.Vorbereiten());
    Beobachter b(suche);
    const QString meldung = QStringLiteral("Die TIRVO-Datenbank antwortet nicht. (Server 127.0.0.1, Port %1)")
                                .arg(relais.Port());

    relais.Einfrieren(true);
    suche.Starten(tirvo::VertragSuche(QStringLiteral("KF"), QString()));
    QTRY_COMPARE_WITH_TIMEOUT(b.fertig, QStringList{meldung}, 5000);
    QVERIFY(!suche.Laeuft());
    QElapsedTimer uhr;
    uhr.start();
    QCOMPARE(abfragen.Abfragen(QStringLiteral("select 1 from RDB$DATABASE")).fehler, meldung);
    QVERIFY(uhr.elapsed() < 3000);

    // The answer that comes late is dropped; the next search works (with a deadline that a loaded machine keeps).
    relais.Einfrieren(false);
    suche.SetFristMs(suchzeiten::StandardFristMs);
    abfragen.SetFristMs(suchzeiten::StandardFristMs);
    QTest::qWait(500);
    QVERIFY(!liste.Offen());
    QCOMPARE(b.fertig.size(), 1);
    suche.Starten(tirvo::VertragSuche(QStringLiteral("KF"), QString()));
    QTRY_COMPARE(b.fertig.size(), 2);
    QCOMPARE(b.fertig.last(), QString());
    QVERIFY(liste.Anzahl() > 0);
    // The waited queries' connection may still be draining the late answer on a loaded machine.
    QTRY_COMPARE_WITH_TIMEOUT(abfragen.Abfragen(QStringLiteral("select 1 from RDB$DATABASE")).zeilen.size(), 1, 10000);
}

void TestHintergrundsuche::verbindungWegUndWieder()
{
    Relais relais;
    QVERIFY(relais.Lauschen());
    QVERIFY(uberRelaisVerbinden(relais.Port()));
    Trefferliste liste(tListe::Vertraege);
    Hintergrundsuche suche(&liste);
    QVERIFY(suche.Vorbereiten());
    Beobachter b(suche);

    // The server goes: the search says so, naming the server and the cause, and does not fall silent.
    relais.Trennen();
    suche.Starten(tirvo::VertragSuche(QStringLiteral("KF"), QString()));
    QTRY_COMPARE_WITH_TIMEOUT(b.fertig.size(), 1, 10000);
    const QString text = b.fertig.first();
    QVERIFY2(text.startsWith(QStringLiteral("Die TIRVO-Datenbank kann nicht geöffnet werden (Server 127.0.0.1, Port %1): ")
                                 .arg(relais.Port())),
             qPrintable(text));
    QVERIFY(!liste.Offen());

    // It is back: the next search opens the connection again and finds the rows.
    QVERIFY(relais.Lauschen(relais.Port()));
    suche.Starten(tirvo::VertragSuche(QStringLiteral("KF"), QString()));
    QTRY_COMPARE_WITH_TIMEOUT(b.fertig.size(), 2, 10000);
    QCOMPARE(b.fertig.last(), QString());
    QVERIFY(liste.Anzahl() > 0);
}

QTEST_GUILESS_MAIN(TestHintergrundsuche)
#include "tst_hintergrundsuche.moc"

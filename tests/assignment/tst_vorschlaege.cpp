// Numbers found in a document's text and the TIRVO records they name, against the Firebird test database.
#include "assignment/vorschlaege.h"

#include "assignment/vorschlagssuche.h"
#include "tests/testsupport/firebirdtest.h"
#include "tests/testsupport/tirvorelais.h"
#include "tirvo/lesebefehl.h"
#include "tirvo/tirvoconn.h"

#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace vorschlaege;

// The tests for finding numbers work on plain strings and run without a database. The others ask
// for Firebird at their start and share the connection that initTestCase sets up, so a test that
// redirects it has to connect it back.
class TestVorschlaege : public QObject
{
    Q_OBJECT
private slots:
    void nummernFinden_data();
    void nummernFinden();
    void grosseTexte();
    void initTestCase();
    void nachschlagen_data();
    void nachschlagen();
    void fremdeZeichenOhneFehler();
    void vieleStapelEineAnweisung();
    void spaeterAngelegterVertrag();
    void lesebefehlUmlauteUndNull();
    void eingefrorenerServerHaeltDasEndeNicht();
    void nachVerbindungsabbruch();
};

namespace {

// Keeps order and repeats, which lets grosseTexte compare the length of the list with the number
// of distinct entries.
QStringList normalformen(const QList<Fund>& funde)
{
    QStringList n;
    for (const Fund& f : funde)
        n << f.normal;
    return n;
}

QString art(Art a) { return ArtText(a); }

// Gives entries such as "Vertrag:V000001" in the order of the proposals, so comparing the lists
// checks the ranking as well as the records.
QStringList kennungen(const QList<Vorschlag>& vorschlaege)
{
    QStringList ist;
    for (const Vorschlag& v : vorschlaege)
        ist << art(v.art) + ':' + v.id;
    return ist;
}

} // namespace

// Numbers in "enthalten" must be found and those in "nicht" must not. Further finds are allowed,
// so an empty "enthalten" does not claim that the text yields nothing.
void TestVorschlaege::nummernFinden_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("enthalten");
    QTest::addColumn<QStringList>("nicht");
    // Dots, hyphens, slashes and the line break drop out of the normal form, so KF-123.456/ and 78
    // join to KF12345678. The word before the number and the date after it stay out.
    QTest::newRow("Trenner und Zeilenumbruch")
        << "Versicherungsschein-Nr. KF-123.456/\n78 vom 01.02.2024" << QStringList{"KF12345678"}
        << QStringList{"01022024", "VERSICHERUNGSSCHEINNR"};
    // A blank may group one number or separate two, so the whole 12345678 is expected along with
    // the partial runs 12345 and 345678.
    QTest::newRow("Blanks in der Nummer")
        << "Ihre Vertragsnummer 12 345 678 bitte angeben" << QStringList{"12345678", "12345", "345678"}
        << QStringList{"VERTRAGSNUMMER12"};
    QTest::newRow("Unterstrich und Schrägstrich") << "Az. HR_2020/0815." << QStringList{"HR20200815"} << QStringList{};
    QTest::newRow("zu kurz, zu wenig Ziffern") << "Nr 12, Abt. AB-CD-1, Seite 3" << QStringList{}
                                                << QStringList{"NR12", "12", "ABCD1"};
    // Nr. 2024-0315 has the digits of a date but is not written as one, so it must remain. The
    // short, slashed and hyphenated day-first dates must not appear.
    QTest::newRow("Datum bleibt draußen") << "am 2024-03-15 und 15.3.24, 01/02/2024 oder 3-4-2025, Nr. 2024-0315"
                                          << QStringList{"20240315"}
                                          << QStringList{"15324", "01022024", "342025"};
    // A letter's bank account, phone numbers and amounts name no record, nor do pieces of them.
    QTest::newRow("IBAN in Vierergruppen und am Stück")
        << "IBAN DE12 3456 7890 1234 5678 90, AT611904300234573201 und Vertrag 12 345 678" << QStringList{"12345678"}
        << QStringList{"DE12", "3456", "34567890", "789012345678", "DE12345678901234567890", "611904300234573201",
                       "AT611904300234573201"};
    // DE12 3456 7890 has 12 characters where a German IBAN has 22, so it counts as an ordinary
    // number. The form expected for XY stops at 20 characters, before the last group 90.
    QTest::newRow("IBAN-artig, aber zu kurz oder unbekanntes Land")
        << "Nr. DE12 3456 7890 und XY12 3456 7890 1234 5678 90" << QStringList{"DE1234567890", "XY123456789012345678"}
        << QStringList{};
    // The contract number follows the fax number directly and must still be found, so leaving out
    // a phone number may not swallow what comes after the next word.
    QTest::newRow("Telefon und Fax")
        << "Telefon 0711 123456, Tel.: 0711/98765-0, Fax: 089 445566 Vertrag 44556677"
        << QStringList{"44556677"} << QStringList{"0711", "0711123456", "123456", "0711987650", "089445566"};
    // Dots alone do not make an amount: 12.345.678 is kept as a number, while 1.234,56 and 500,-
    // are recognised by what follows the comma.
    QTest::newRow("Beträge") << "Beitrag 1.234,56 EUR, Selbstbeteiligung 500,- und 12.345.678 laut Police"
                             << QStringList{"12345678"} << QStringList{"1234", "500"};
    QTest::newRow("Zeichen außerhalb von Latin-1") << "Nummer 4711€ und К-1234" << QStringList{} << QStringList{"К1234"};
}

void TestVorschlaege::nummernFinden()
{
    QFETCH(QString, text);
    QFETCH(QStringList, enthalten);
    QFETCH(QStringList, nicht);
    const QStringList gefunden = normalformen(NummernFinden({text}));
    for (const QString& n : enthalten)
        QVERIFY2(gefunden.contains(n), qPrintable(n + " fehlt in " + gefunden.join(',')));
    for (const QString& n : nicht)
        QVERIFY2(!gefunden.contains(n), qPrintable(n + " in " + gefunden.join(',')));
}

void TestVorschlaege::grosseTexte()
{
    // One line of 1 MB and 100,000 number-like tokens: bounded, each normal form once.
    QString zeile;
    // The counter is padded to five digits, from AB-00000 to AB-99999, so no two tokens are equal
    // and the limit below is certain to be reached.
    for (int i = 0; i < 100000; ++i)
        zeile += QStringLiteral("AB-%1 ").arg(i, 5, 10, QLatin1Char('0'));
    // The second argument caps the finds: 100,000 candidates come back as exactly 20,000, and the
    // set below shows that none of them is a repeat.
    const QList<Fund> funde = NummernFinden({zeile}, 20000);
    QCOMPARE(funde.size(), 20000);
    const QStringList normale = normalformen(funde);
    QCOMPARE(QSet<QString>(normale.begin(), normale.end()).size(), 20000);

    // The letters O and l stand where digits belong. The normal form keeps them as read, in
    // capitals, while gefundenOcr holds the corrected spelling with its separators. Pages count
    // from 1, and the excerpt marks the spelling of the text, not the corrected one.
    const QList<Fund> ocr = NummernFinden({QStringLiteral("Schaden S-2O24-0l7 gemeldet")});
    QVERIFY(!ocr.isEmpty());
    QCOMPARE(ocr.first().normal, QStringLiteral("S2O240L7"));
    QCOMPARE(ocr.first().gefundenOcr, QStringLiteral("S-2024-017"));
    QCOMPARE(ocr.first().seite, 1);
    QVERIFY2(ocr.first().auszug.contains(QStringLiteral("»S-2O24-0l7«")), qPrintable(ocr.first().auszug));
}

void TestVorschlaege::initTestCase()
{
    // Returning instead of failing matters here: QtTest runs no test function after a failed
    // initTestCase, and the number tests can do without Firebird.
    if (!firebirdtest::Verfuegbar())
        return;
    QString fehler;
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
}

void TestVorschlaege::nachschlagen_data()
{
    QTest::addColumn<QStringList>("seiten");
    QTest::addColumn<QStringList>("kennzeichen");
    QTest::addColumn<QStringList>("erwartet"); // "Art:TIRVOIDNR" in rank order

    QTest::newRow("Vertrag mit Trennern und Zeilenumbruch, Gesellschaft im Text")
        << QStringList{"Nordstern Versicherung AG\nIhr Vertrag KF-123.456/\n78"} << QStringList{}
        << QStringList{"Vertrag:V000001"};
    QTest::newRow("Vertrag in Normalform, Schaden und Kunde")
        << QStringList{"Seite eins", "Schaden S-2024-101 zu Vertrag WG201912, Kunde K000004"} << QStringList{}
        << QStringList{"Schaden:S000004", "Vertrag:V000008", "Kunde:K000004"};
    // The number as read names no record; the claim is reached through the corrected spelling
    // S-2024-017.
    QTest::newRow("Erkennungsfehler O und l") << QStringList{"Schadennummer S-2O24-0l7"} << QStringList{}
                                             << QStringList{"Schaden:S000002"};
    QTest::newRow("Historie zählt nicht") << QStringList{"alter Vertrag KF-000.001"} << QStringList{} << QStringList{};
    // Number plates are handed over in a list of their own, next to the numbers found in the text.
    // The record they lead to is a contract, listed under the kind Kfz.
    QTest::newRow("Kennzeichen aus der Kennzeichensuche")
        << QStringList{"Amtliches Kennzeichen K-OB 123"} << QStringList{"K-OB 123"} << QStringList{"Kfz:V000003"};
    // Finding nothing is a success with an empty list, not an error.
    QTest::newRow("unbekannte Nummern") << QStringList{"Rechnung 99-88-77-66, Kunde X999999"} << QStringList{"ZZ-Z 999"}
                                        << QStringList{};
}

void TestVorschlaege::nachschlagen()
{
    FIREBIRD_ERFORDERLICH();
    QFETCH(QStringList, seiten);
    QFETCH(QStringList, kennzeichen);
    QFETCH(QStringList, erwartet);
    QList<Vorschlag> vorschlaege;
    QString fehler;
    // The return value tells whether the look-up worked, separately from whether it found
    // anything, so rows that expect no proposal pass through here as well.
    QVERIFY2(Nachschlagen(tirvo::TIRVOConn(), NummernFinden(seiten), kennzeichen, seiten, vorschlaege, {}, &fehler),
             qPrintable(fehler));
    QCOMPARE(kennungen(vorschlaege), erwartet);
    if (!vorschlaege.isEmpty()) {
        QVERIFY(!vorschlaege.first().Kurztext().isEmpty());
        QVERIFY(!vorschlaege.first().suchwert.isEmpty());
        QVERIFY2(vorschlaege.first().auszug.contains(QStringLiteral("»")), qPrintable(vorschlaege.first().auszug));
    }
}

void TestVorschlaege::fremdeZeichenOhneFehler()
{
    FIREBIRD_ERFORDERLICH();
    // Quotes, wildcards and NUL end up in literals or outside the numbers; nothing reaches TIRVO unquoted.
    const QStringList seiten{QString("Nr. BH'2020-1 und 12%34_56 und 77") + QChar(0) + "88 sowie 1'2'3'4 €5678",
                             QStringLiteral("Kennzeichen")};
    QList<Vorschlag> vorschlaege;
    QString fehler;
    // Quote, percent sign and NUL also go in as number plates, a second way into the query besides
    // the numbers. Success without an error text is what counts, not which proposals come back.
    QVERIFY2(Nachschlagen(tirvo::TIRVOConn(), NummernFinden(seiten), {"K-'OB 1", "%", QString(QChar(0))}, seiten,
                          vorschlaege, {}, &fehler),
             qPrintable(fehler));
    QVERIFY(fehler.isEmpty());
}

void TestVorschlaege::vieleStapelEineAnweisung()
{
    FIREBIRD_ERFORDERLICH();
    // Thousands of unknown numbers before the known ones fill several batches of the one kept statement; what a
    // later batch finds comes as from a short text, and the statement serves the next text as well.
    QString viel;
    // The five-digit counter makes each of the 3000 numbers different, so none of them drops out
    // as a repeat before the batches are filled.
    for (int i = 0; i < 3000; ++i)
        viel += QStringLiteral("AZ-%1/%2 ").arg(i, 5, 10, QLatin1Char('0')).arg(i % 97);
    const QStringList seiten{viel, QStringLiteral("Schaden S-2024-101 zu Vertrag WG201912, Kunde K000004, K-OB 123")};
    Nachschlagwerk werk(tirvo::TIRVOConn());
    // The same expectation stands twice so that the second pass runs on a statement already used.
    // Ranking goes by kind, not by position: the plate comes last in the text but ranks before the
    // customer.
    for (const QStringList& erwartet : {QStringList{"Schaden:S000004", "Vertrag:V000008", "Kfz:V000003", "Kunde:K000004"},
                                        QStringList{"Schaden:S000004", "Vertrag:V000008", "Kfz:V000003", "Kunde:K000004"}}) {
        QList<Vorschlag> vorschlaege;
        QString fehler;
        QVERIFY2(werk.Nachschlagen(NummernFinden(seiten), {"K-OB 123"}, seiten, vorschlaege, {}, &fehler),
                 qPrintable(fehler));
        QCOMPARE(kennungen(vorschlaege), erwartet);
        // Index 2 is the Kfz proposal. Its page and excerpt must point to the second page although
        // thousands of numbers fill the first.
        QCOMPARE(vorschlaege.at(2).seite, 2);
        QVERIFY2(vorschlaege.at(2).auszug.contains(QStringLiteral("»K-OB 123«")), qPrintable(vorschlaege.at(2).auszug));
    }
    // A third look-up with the same object must return the contract of this short text alone, with
    // nothing left over from the long one.
    QList<Vorschlag> vorschlaege;
    const QStringList kurz{QStringLiteral("Nordstern Versicherung AG\nIhr Vertrag KF-123.456/\n78")};
    QVERIFY(werk.Nachschlagen(NummernFinden(kurz), {}, kurz, vorschlaege));
    QCOMPARE(kennungen(vorschlaege), QStringList{"Vertrag:V000001"});
}

void TestVorschlaege::spaeterAngelegterVertrag()
{
    FIREBIRD_ERFORDERLICH();
    // The worker keeps its statement for all documents of a session: a contract another workstation enters
    // meanwhile is proposed for the next document.
    // A database of its own: the shared one's oldest active transaction belongs to whichever test runs beside.
    QString fehler;
    const QString kopie = firebirdtest::TirvoKopieAnlegen(QStringLiteral("vorschlaege_spaeter.fdb"), &fehler);
    QVERIFY2(!kopie.isEmpty(), qPrintable(fehler));
    QVERIFY2(firebirdtest::TirvoVerbinden(kopie, &fehler), qPrintable(fehler));
    // Runs even when a check below returns early, so later tests get the shared database again.
    // Being declared before werk, it switches the connection after werk has been destroyed.
    const auto gemeinsame = qScopeGuard([] { firebirdtest::TirvoVerbinden(nullptr); });
    const QStringList seiten{QStringLiteral("Ihr neuer Vertrag ZQ-998.877/66")};
    Nachschlagwerk werk(tirvo::TIRVOConn());
    QList<Vorschlag> vorschlaege;
    // This look-up has to come before the insert: it puts the kept statement to use while the
    // contract does not exist yet.
    QVERIFY(werk.Nachschlagen(NummernFinden(seiten), {}, seiten, vorschlaege));
    QVERIFY(vorschlaege.isEmpty());
    // Declared before andere and q so that it runs after both are gone. Qt wants no open handle or
    // query on a connection when it is removed.
    const auto aufraeumen = qScopeGuard([] { QSqlDatabase::removeDatabase(QStringLiteral("andere")); });
    QSqlDatabase andere = QSqlDatabase::cloneDatabase(tirvo::TIRVOConn(), QStringLiteral("andere"));
    QVERIFY(andere.open());
    QSqlQuery q(andere);
    // VNR_NORM holds the normal form that the text's ZQ-998.877/66 yields. IS_HISTORIE is 0
    // because historic contracts are not proposed. Without an explicit transaction the insert is
    // committed at once, so the other connection can see it.
    QVERIFY2(q.exec(QStringLiteral("insert into VERTRAG (TIRVOIDNR, KEY, VNR, VNR_NORM, GES, IS_HISTORIE) values "
                                   "('V-NEU-1', 'K000001', 'ZQ-998.877/66', 'ZQ99887766', 'Nordstern', 0)")),
             qPrintable(q.lastError().text()));
    QVERIFY(werk.Nachschlagen(NummernFinden(seiten), {}, seiten, vorschlaege));
    QCOMPARE(kennungen(vorschlaege), QStringList{"Vertrag:V-NEU-1"});

    // Nor does the kept statement hold back TIRVO's garbage collection: the oldest active transaction moves past it.
    qint64 verbindung = 0;
    {
        // The inner block ends this query before the transactions are counted, so that it does not
        // add one of its own to the connection under test.
        QSqlQuery eigene(tirvo::TIRVOConn());
        QVERIFY(eigene.exec(QStringLiteral("select current_connection from rdb$database")) && eigene.next());
        verbindung = eigene.value(0).toLongLong();
    }
    // Counts the transactions of the look-up's connection that are not older than the oldest
    // active one. Zero means that the kept statement holds none that garbage collection would have
    // to wait for.
    QVERIFY(q.exec(QStringLiteral("select count(*) from MON$TRANSACTIONS t, MON$DATABASE d "
                                  "where t.MON$ATTACHMENT_ID = %1 and t.MON$TRANSACTION_ID >= d.MON$OLDEST_ACTIVE")
                       .arg(verbindung)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

void TestVorschlaege::lesebefehlUmlauteUndNull()
{
    FIREBIRD_ERFORDERLICH();
    // Values go in and come out as the attachment speaks (UTF-8), whatever the columns' own character set.
    QString fehler;
    auto befehl = tirvo::Lesebefehl::Vorbereiten(
        tirvo::TIRVOConn(),
        QStringLiteral("select cast(? as varchar(20) character set ISO8859_1), cast(null as varchar(5)), 42 "
                       "from rdb$database"),
        &fehler);
    QVERIFY2(befehl, qPrintable(fehler));
    QVERIFY2(befehl->Ausfuehren({QStringLiteral("ÄÖÜ-ßé 12")}, &fehler), qPrintable(fehler));
    QVERIFY(befehl->Naechste(&fehler));
    QCOMPARE(befehl->Text(0), QStringLiteral("ÄÖÜ-ßé 12"));
    // A NULL reads as an empty string, and the integer 42 comes back as text.
    QCOMPARE(befehl->Text(1), QString());
    QCOMPARE(befehl->Text(2), QStringLiteral("42"));
    // Naechste returns false at the end of the rows as well as on failure; the empty error text
    // tells that this was the end.
    QVERIFY(!befehl->Naechste(&fehler));
    QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
}

void TestVorschlaege::eingefrorenerServerHaeltDasEndeNicht()
{
    FIREBIRD_ERFORDERLICH();
    Relais relais;
    QVERIFY(relais.Lauschen());
    QVERIFY(uberRelaisVerbinden(relais.Port()));
    const Dokumenttext text{{QStringLiteral("Ihr Vertrag KF-123.456/78")}, {}};
    // The text is captured by value, so the reader has its own copy and does not depend on this
    // function's variables.
    const auto leser = [text] { return text; };
    const QString verbindung = QString::fromLatin1(tirvo::VerbindungsName);
    {
        // Held by pointer so that the test can choose the moment of destruction and time it.
        auto suche = std::make_unique<Vorschlagssuche>(verbindung);
        suche->SetFristMs(300);
        QSignalSpy fertig(suche.get(), &Vorschlagssuche::Fertig);
        suche->Starten(QStringLiteral("a.pdf"), leser, true);
        // The first search must be complete before the relay freezes, so that the second one meets
        // a connection already open.
        QVERIFY(fertig.wait(10000));
        QCOMPARE(kennungen(suche->Vorschlaege()), QStringList{"Vertrag:V000001"});

        // The server holds the next look-up on the open connection: the form's end does not wait for it.
        relais.Einfrieren(true);
        suche->Starten(QStringLiteral("b.pdf"), leser, true);
        // Waits until the relay really holds data back. Destroying the search earlier could catch
        // it before its query was sent, and the short time would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(relais.HaeltZurueck(), 10000);
        QElapsedTimer uhr;
        uhr.start();
        suche.reset();
        QVERIFY2(uhr.elapsed() < 3000, qPrintable(QString::number(uhr.elapsed())));
        relais.Einfrieren(false);
    }
    // The late answer goes nowhere; the next form's look-ups work.
    Vorschlagssuche danach(verbindung);
    QSignalSpy fertig(&danach, &Vorschlagssuche::Fertig);
    danach.Starten(QStringLiteral("c.pdf"), leser, true);
    QVERIFY(fertig.wait(10000));
    QCOMPARE(kennungen(danach.Vorschlaege()), QStringList{"Vertrag:V000001"});
    QString fehler;
    // Connects directly again, as the relay ends with this function and later tests could not
    // reach the database through it.
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
}

QTEST_GUILESS_MAIN(TestVorschlaege)
void TestVorschlaege::nachVerbindungsabbruch()
{
    FIREBIRD_ERFORDERLICH();
    // The server went away between two documents (restarted, network cut): the next document's look-up makes its
    // connection anew instead of failing on the dead one for the rest of the session.
    Relais relais;
    QVERIFY(relais.Lauschen());
    // The port is kept because the relay has to return under the same number, where the
    // connection's settings still point.
    const quint16 port = relais.Port();
    QVERIFY(uberRelaisVerbinden(port));
    // Declared after the relay, so the direct connection is restored while the relay still exists,
    // also when a check fails halfway.
    const auto zurueck = qScopeGuard([] {
        QString fehler;
        QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
    });
    const Dokumenttext text{{QStringLiteral("Ihr Vertrag KF-123.456/78")}, {}};
    const auto leser = [text] { return text; };
    Vorschlagssuche suche(QString::fromLatin1(tirvo::VerbindungsName));
    QSignalSpy fertig(&suche, &Vorschlagssuche::Fertig);
    // One search object handles both documents. The connection is cut between them, after the
    // first search has used it, so the second result can only come over a new one.
    for (const QString& datei : {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}) {
        if (datei == QLatin1String("b.pdf")) {
            relais.Trennen();
            QVERIFY(relais.Lauschen(port));
        }
        suche.Starten(datei, leser, true);
        QVERIFY(fertig.wait(10000));
        QCOMPARE(kennungen(suche.Vorschlaege()), QStringList{"Vertrag:V000001"});
        fertig.clear();
    }
}

#include "tst_vorschlaege.moc"

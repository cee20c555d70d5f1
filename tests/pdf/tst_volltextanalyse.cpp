/*
 * Checks how number plates and dates are picked out of plain text, and how misspelt plate codes
 * are corrected from a database table. Most tests use a Volltextanalyse without a database, pass
 * it text through FindeKennzeichen or TextSetzen plus a search call, and compare the public result
 * lists, including order and duplicates. The tests that need the table create a Testumgebung first
 * and then open a TDM through oeffnen, so the environment outlives the database object.
 */
#include "pdf/volltextanalyse.h"
#include "settings/dm.h"
#include "tests/testsupport/testumgebung.h"

#include <QLocale>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

class TestVolltextanalyse : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void findeKennzeichen_data();
    void findeKennzeichen();
    void kennzeichenSuchen_data();
    void kennzeichenSuchen();
    void datumSuchen_data();
    void datumSuchen();
    void korrekturAusEinstellungen();
    void ohneKorrekturtabelle();
    void kennzeichenEinlesen();

private:
    std::unique_ptr<TDM> oeffnen();
};

// US English puts the month before the day, so any reading by the default locale would show up as
// a wrong or missing date in datumSuchen.
void TestVolltextanalyse::initTestCase()
{
    // Dates are read by their fixed pattern, whatever the machine's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// A failed Erzeugen only prints a warning and the object is returned all the same, so
// korrekturAusEinstellungen checks the connection itself.
std::unique_ptr<TDM> TestVolltextanalyse::oeffnen()
{
    auto dm = std::make_unique<TDM>();
    QString fehler;
    if (!dm->Erzeugen({}, &fehler))
        qWarning("%s", qPrintable(fehler));
    return dm;
}

void TestVolltextanalyse::findeKennzeichen_data()
{
    QTest::addColumn<QString>("stueck");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("mit bindestrich") << "HH-AB 123" << "HH-AB 123";
    // Whatever separates the first two groups, the result has a hyphen there and a blank before
    // the digits.
    QTest::newRow("ohne bindestrich") << "HH AB 123" << "HH-AB 123";
    QTest::newRow("bindestrich mit blanks") << "HH - AB 123" << "HH-AB 123";
    QTest::newRow("doppelpunkt und wort") << ": HH-AB 123 Tarif" << "HH-AB 123";
    QTest::newRow("wort davor") << "Nr. HH-AB 123" << "HH-AB 123";
    QTest::newRow("berlin") << "B-XY 1234" << "B-XY 1234";
    QTest::newRow("kurz") << "M-A 1" << "M-A 1";
    QTest::newRow("dreistelliger kreis") << "FRI-A 12" << "FRI-A 12";
    // With a letter after the digits the inner blank is dropped and a blank ends the entry
    // instead: "KS-AB 12H" becomes "KS-AB12H ".
    QTest::newRow("ein buchstabe am ende") << "KS-AB 12H" << "KS-AB12H ";
    // From here on the expected value is empty, meaning that no entry at all is added;
    // findeKennzeichen turns it into an empty list.
    QTest::newRow("drei buchstaben") << "HH-ABC 123" << "";
    QTest::newRow("ziffer zuerst") << "1H-AB 12" << "";
    // Four letters put the hyphen in fifth place, which is too far; three, as in "FRI-A 12" above,
    // are still taken.
    QTest::newRow("bindestrich an stelle 5") << "XXXX-AB 1" << "";
    QTest::newRow("zwei buchstaben am ende") << "HH-A 12AB" << "";
    QTest::newRow("ohne ziffer") << "HH-AB" << "";
    QTest::newRow("ohne buchstabe") << "12-34 56" << "";
    QTest::newRow("zu lang") << "HH-AB 12345678" << "";
    // Lower case is not recognised at this level; KennzeichenSuchen(true) converts the text for
    // that.
    QTest::newRow("klein") << "hh-ab 123" << "";
    QTest::newRow("leer") << "" << "";
    QTest::newRow("nur bindestriche") << "-1-A-" << "";
}

void TestVolltextanalyse::findeKennzeichen()
{
    QFETCH(QString, stueck);
    QFETCH(QString, erwartet);
    Volltextanalyse analyse(nullptr);
    analyse.FindeKennzeichen(stueck);
    QCOMPARE(analyse.lbKennzeichen, erwartet.isEmpty() ? QStringList() : QStringList{erwartet});
    // Without a database there is no correction table, and the field stays 0.
    QCOMPARE(analyse.MitKfzKzTabelle, 0);
}

void TestVolltextanalyse::kennzeichenSuchen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("gross");
    QTest::addColumn<QStringList>("erwartet");
    // Long enough that a plate with no keyword before it is no longer picked up; the row "langer
    // text" relies on this.
    const QString fuelltext = QString(320, QLatin1Char('x'));
    // Duplicates are kept, and a plate can be found in several ways: alone in a short text it
    // gives one entry, after "Kennzeichen" two, after "Amtliches Kennzeichen" three.
    QTest::newRow("drei stichworte") << "Amtliches Kennzeichen: HH-AB 123" << true
                                     << QStringList{"HH-AB 123", "HH-AB 123", "HH-AB 123"};
    QTest::newRow("klein ohne umwandlung") << "Kennzeichen hh-ab 123" << false << QStringList{};
    QTest::newRow("klein mit umwandlung") << "Kennzeichen hh-ab 123" << true << QStringList{"HH-AB 123", "HH-AB 123"};
    QTest::newRow("abkuerzung") << "akz: HH-AB 123" << false << QStringList{"HH-AB 123", "HH-AB 123", "HH-AB 123"};
    QTest::newRow("versichertes fahrzeug")
        << "Versichertes Fahrzeug M-A 1" << false << QStringList{"M-A 1", "M-A 1"};
    QTest::newRow("kurzer text") << "HH-AB 123" << false << QStringList{"HH-AB 123"};
    QTest::newRow("langer text") << fuelltext + "\r\nHH-AB 123" << false << QStringList{};
    // The plate stands on the second line as in the row before, but little text precedes it, so it
    // is found without a keyword.
    QTest::newRow("zweite zeile kurz") << "Hallo\r\nHH-AB 123\r\n" << false << QStringList{"HH-AB 123"};
    // The order is first, second, first, second: the whole text is gone through once and then
    // again, not plate by plate.
    QTest::newRow("stichwort zweimal") << "Kennz. HH-AB 1 Kennz. M-A 2" << false
                                       << QStringList{"HH-AB 1", "M-A 2", "HH-AB 1", "M-A 2"};
}

void TestVolltextanalyse::kennzeichenSuchen()
{
    QFETCH(QString, text);
    QFETCH(bool, gross);
    QFETCH(QStringList, erwartet);
    Volltextanalyse analyse(nullptr);
    analyse.TextSetzen(text);
    analyse.KennzeichenSuchen(gross);
    QCOMPARE(analyse.lbKennzeichen, erwartet);
    // Reset has to drop both the text and the hits, so that the object can be used for another
    // document.
    analyse.Reset();
    QVERIFY(analyse.Zeilen().isEmpty() && analyse.lbKennzeichen.isEmpty());
}

void TestVolltextanalyse::datumSuchen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("erwartet");
    // The month needs two digits, so 15.3.2021 is passed over; only the day may have one.
    QTest::newRow("einstelliger monat") << "Datum 01.02.2020 und 15.3.2021" << 0 << QStringList{"01.02.2020"};
    // A one-digit day keeps the blank before it, so the entry still has ten characters.
    QTest::newRow("einstelliger tag") << "am 3.12.2021 bis" << 0 << QStringList{" 3.12.2021"};
    // As soon as a date with a four-digit year is found, those with two digits are left out.
    // Alone, as in the next row, 31.12.19 is taken and widened to 2019.
    QTest::newRow("vierstellig geht vor") << "Rechnung vom 31.12.19, Zahlung bis 15.01.2020" << 0
                                          << QStringList{"15.01.2020"};
    QTest::newRow("zweistellig") << "x 31.12.19 y" << 0 << QStringList{"31.12.2019"};
    QTest::newRow("betrag") << "Betrag 1.234,56 EUR am 05.06.2021" << 0 << QStringList{"05.06.2021"};
    // Both fit the pattern, but February has no 31st day and there is no month 13.
    QTest::newRow("ungueltig") << "am 31.02.2020 und 12.13.2020" << 0 << QStringList{};
    QTest::newRow("ueber zeilen") << "A 03.03.2021\r\nB 01.01.2020\r\nC 05.05.2022" << 0
                                  << QStringList{"03.03.2021", "01.01.2020", "05.05.2022"};
    // Option 0 lists every date in text order, 1 keeps only the earliest and 2 only the latest.
    QTest::newRow("fruehestes") << "A 03.03.2021 B 01.01.2020 C 05.05.2022" << 1 << QStringList{"01.01.2020"};
    QTest::newRow("spaetestes") << "A 03.03.2021 B 01.01.2020 C 05.05.2022" << 2 << QStringList{"05.05.2022"};
    // Both spellings mean the same day, so the result shows which one was kept: the first, with
    // its blank.
    QTest::newRow("gleiche, erstes gewinnt") << "A  1.01.2020 B 01.01.2020" << 1 << QStringList{" 1.01.2020"};
    // A dot in the first two places of the walk ends it.
    QTest::newRow("punkt vorn") << "1. Mahnung vom 01.01.2020" << 0 << QStringList{};
    // Surplus dots after a date do not end the walk, so the second date is still reached.
    QTest::newRow("punkte nach datum") << "x 01.01.2020.... 02.02.2021" << 0 << QStringList{"01.01.2020", "02.02.2021"};
    QTest::newRow("leer") << "" << 0 << QStringList{};
}

void TestVolltextanalyse::datumSuchen()
{
    QFETCH(QString, text);
    QFETCH(int, option);
    QFETCH(QStringList, erwartet);
    Volltextanalyse analyse(nullptr);
    analyse.TextSetzen(text);
    analyse.DatumSuchen(option);
    QCOMPARE(analyse.lbDatum, erwartet);
}

void TestVolltextanalyse::korrekturAusEinstellungen()
{
    Testumgebung umgebung;
    auto dm = oeffnen();
    QVERIFY(dm->DBConnMain().isOpen());
    Volltextanalyse analyse(dm.get());
    analyse.FindeKennzeichen(QStringLiteral("MUE-X 9"));
    // The field is 1 when the correction table could be used.
    QCOMPARE(analyse.MitKfzKzTabelle, 1);
    QVERIFY(analyse.KzListeOrg.size() > 700);
    // Each wrong spelling needs its right code, so the two lists must be equally long.
    QCOMPARE(analyse.KzListeOrg.size(), analyse.KzListeFalsch.size());
    // A correct code stays as it is.
    analyse.FindeKennzeichen(QStringLiteral("MÜ-X 9"));
    analyse.FindeKennzeichen(QStringLiteral("HH-X 9"));
    // Each call adds its hit to the list: MUE is corrected, MÜ and HH stay, and the repeated plate
    // is kept.
    QCOMPARE(analyse.lbKennzeichen, (QStringList{"MÜ-X 9", "MÜ-X 9", "HH-X 9"}));

    analyse.TextSetzen(QStringLiteral("Kennzeichen: MUE-AB 12"));
    analyse.AllesLesen();
    // The first entry is the new plate, so the three hits from above are gone. value(0) gives an
    // empty string if nothing was found, where at(0) would abort or read past the end.
    QCOMPARE(analyse.lbKennzeichen.value(0), QStringLiteral("MÜ-AB 12"));
}

void TestVolltextanalyse::ohneKorrekturtabelle()
{
    Testumgebung umgebung;
    auto dm = oeffnen();
    // Dropped before the analysis is created: a missing table must only cost the correction, and
    // the plate is still found as written.
    dm->Ausfuehren(QStringLiteral("drop table tkfzkennzeichen"));
    Volltextanalyse analyse(dm.get());
    analyse.FindeKennzeichen(QStringLiteral("MUE-X 9"));
    QCOMPARE(analyse.MitKfzKzTabelle, 0);
    QCOMPARE(analyse.lbKennzeichen, QStringList{"MUE-X 9"});
}

void TestVolltextanalyse::kennzeichenEinlesen()
{
    Testumgebung umgebung;
    auto dm = oeffnen();
    const QString liste = QuellDatei(QStringLiteral("settings/daten/kfz-unterscheidungszeichen.txt"));
    // The second pass reads the same list into the filled table. The row count must not grow, so
    // the import has to replace the old rows.
    for (int durchgang = 0; durchgang < 2; ++durchgang) {
        const KennzeichenEingelesen ergebnis = KfzKennzeichenEinlesen(*dm, liste);
        QCOMPARE(ergebnis.codes, 722);
        QVERIFY(ergebnis.varianten > 0);
        QSqlQuery q = dm->Abfrage(QStringLiteral("select count(*) from kfzkennzeichen"));
        QVERIFY(q.next());
        // Each code and each variant takes one row, so the two counts add up to the size of the
        // table.
        QCOMPARE(q.value(0).toInt(), ergebnis.codes + ergebnis.varianten);
    }
    QSqlQuery q = dm->Abfrage(QStringLiteral("select kennz from kfzkennzeichen where kennzfalsch = ?"), {QStringLiteral("MUE")});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("MÜ"));

    // A list file that cannot be read is reported by an exception, not by a result with zero
    // codes.
    QVERIFY_THROWS_EXCEPTION(DatenbankFehler, KfzKennzeichenEinlesen(*dm, umgebung.Datei(QStringLiteral("fehlt.txt"))));
}

// Creates a QCoreApplication only, so these tests run without a display.
QTEST_GUILESS_MAIN(TestVolltextanalyse)
#include "tst_volltextanalyse.moc"

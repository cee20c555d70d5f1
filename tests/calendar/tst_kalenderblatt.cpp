/*
 * Checks the month sheet of TKalenderBlatt: which day stands in which cell, the week numbers,
 * colours and names of the cells, date parsing, and the results for a changed month, year, country
 * or window position. The grid tests build a fresh blatt, pick the month with setDatum() and read
 * the cells back through Zelle(), TagDerZelle() and NamenDerZelle(). Row 0 is the heading and
 * column 0 holds the week number, so days start at row 1, column 1. The helpers turn that grid
 * into strings or look up a day's cell.
 */
#include "calendar/kalenderblatt.h"

#include <QtTest>

namespace F = KalenderFarbe;

namespace {

// The comparison of names is exact, so a name expected with this no-break space would not match
// one ending in an ordinary blank.
const QString NBSP = QString(QChar(0x00A0));

// The day texts of rows 1 to 6, one string per row with "." for an empty cell.
QStringList tagesZeilen(TKalenderBlatt& blatt)
{
    QStringList zeilen;
    for (int zeile = 1; zeile < TKalenderBlatt::Zeilen; ++zeile) {
        QStringList zellen;
        // Column 0 is left out because it holds the week number, which wochen() collects
        // separately.
        for (int spalte = 1; spalte < TKalenderBlatt::Spalten; ++spalte) {
            const QString text = blatt.Zelle(zeile, spalte).text;
            // The dot keeps empty cells countable in the joined row: "30 . . . . . ." shows that
            // the 30th is a Monday and the rest of the row is blank.
            zellen << (text.isEmpty() ? QStringLiteral(".") : text);
        }
        zeilen << zellen.join(QLatin1Char(' '));
    }
    return zeilen;
}

QStringList wochen(TKalenderBlatt& blatt)
{
    QStringList kw;
    for (int zeile = 1; zeile < TKalenderBlatt::Zeilen; ++zeile)
        kw << blatt.Zelle(zeile, 0).text;
    return kw;
}

// Row and column of a day of the shown month.
std::pair<int, int> zelleVon(TKalenderBlatt& blatt, int tag)
{
    // Empty cells give an invalid date and are skipped, so the hit belongs to the shown month. A
    // day the month lacks yields {-1, -1}; the callers use the result unchecked, so pass only days
    // that exist.
    for (int zeile = 1; zeile < TKalenderBlatt::Zeilen; ++zeile)
        for (int spalte = 1; spalte < TKalenderBlatt::Spalten; ++spalte)
            if (blatt.TagDerZelle(zeile, spalte).isValid() && blatt.TagDerZelle(zeile, spalte).day() == tag)
                return {zeile, spalte};
    return {-1, -1};
}

} // namespace

class TestKalenderBlatt : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() before each test function and each data row. The reset goes to the class
    // and not to an object, so building a new blatt in a test does not stand in for it.
    void init() { THolidays::NamenZuruecksetzen(); }

    void september2024();
    void februar2024();
    // Qt Test pairs a slot ending in _data with the slot of the same name and runs that one once
    // per row, so both names must change together.
    void wochennummern_data();
    void wochennummern();
    void farben_data();
    void farben();
    void kopfzeile();
    void heuteRingAuchAufGewaehltemTag();
    void persoenlicherFeiertagRot();
    void namenDerZelle();
    void datumSchreiben();
    void monatWechseln_data();
    void monatWechseln();
    void jahrEingabe_data();
    void jahrEingabe();
    void nation();
    void fensterposition_data();
    void fensterposition();
};

void TestKalenderBlatt::september2024()
{
    TKalenderBlatt blatt;
    QVERIFY(blatt.setDatum(QStringLiteral("15.09.2024")));
    QCOMPARE(blatt.MonatsTitel(), QStringLiteral("September 2024"));
    // The 1st is a Sunday, so it fills only the last cell of row 1 and pushes the 30th into row 6.
    // This month therefore needs all six rows.
    QCOMPARE(tagesZeilen(blatt),
             QStringList({". . . . . . 1", "2 3 4 5 6 7 8", "9 10 11 12 13 14 15", "16 17 18 19 20 21 22",
                          "23 24 25 26 27 28 29", "30 . . . . . ."}));
    // Row 1 holds only Sunday the 1st, which still belongs to the week that began on Monday 26
    // August, hence 35.
    QCOMPARE(wochen(blatt), QStringList({"35", "36", "37", "38", "39", "40"}));
    QCOMPARE(blatt.TagDerZelle(1, 7), QDate(2024, 9, 1));
    QCOMPARE(blatt.TagDerZelle(6, 1), QDate(2024, 9, 30));
    QVERIFY(!blatt.TagDerZelle(6, 2).isValid());
}

void TestKalenderBlatt::februar2024()
{
    TKalenderBlatt blatt;
    QVERIFY(blatt.setDatum(QStringLiteral("29.02.2024")));
    QCOMPARE(blatt.MonatsTitel(), QStringLiteral("Februar 2024"));
    QCOMPARE(tagesZeilen(blatt), QStringList({". . . 1 2 3 4", "5 6 7 8 9 10 11", "12 13 14 15 16 17 18",
                                              "19 20 21 22 23 24 25", "26 27 28 29 . . .", ". . . . . . ."}));
    // Row 6 has no day of February, so its week number is empty too.
    QCOMPARE(wochen(blatt), QStringList({"5", "6", "7", "8", "9", ""}));
    // Valentinstag and Aschermittwoch share the 14th; the later table entry names it.
    blatt.setHeute(QDate(2000, 1, 1));
    const auto [zeile, spalte] = zelleVon(blatt, 14);
    QCOMPARE(blatt.NamenDerZelle(zeile, spalte), std::pair(QString(), QStringLiteral("Aschermittwoch")));
    QCOMPARE(blatt.Zelle(zeile, spalte).schrift, F::Blau);
    // The 1st is a Thursday, so three empty cells precede it. The 29th is then the 32nd cell: row
    // 5, column 4.
    const KalenderZelle gewaehlt = blatt.Zelle(5, 4);
    QCOMPARE(gewaehlt.text, QStringLiteral("29"));
    QCOMPARE(gewaehlt.hintergrund, F::Gelb);
    QCOMPARE(gewaehlt.schrift, F::Schwarz);
    // Cells after the 29th have no day but keep the colours of their column: white ground, grey
    // for Saturday, red for Sunday.
    QCOMPARE(blatt.Zelle(5, 5).hintergrund, F::Weiss);
    QCOMPARE(blatt.Zelle(5, 6).schrift, F::Grau);
    QCOMPARE(blatt.Zelle(5, 7).schrift, F::Rot);
}

void TestKalenderBlatt::wochennummern_data()
{
    QTest::addColumn<QString>("datum");
    QTest::addColumn<QStringList>("kw");
    QTest::newRow("Januar 2024 beginnt Montag") << "10.01.2024" << QStringList{"1", "2", "3", "4", "5", ""};
    // 1 January 2021 is a Friday, and its week counts as the 53rd of 2020. The numbers therefore
    // drop from 53 to 1 within the sheet.
    QTest::newRow("Januar 2021 in KW 53") << "10.01.2021" << QStringList{"53", "1", "2", "3", "4", ""};
    // Starts on a Monday and has 28 days, so rows 5 and 6 stay empty and carry no number.
    QTest::newRow("Februar 2027 in vier Zeilen") << "10.02.2027" << QStringList{"5", "6", "7", "8", "", ""};
    // 30 and 31 December 2024 lie in the first week of 2025, so 1 follows 52.
    QTest::newRow("Dezember 2024 endet in KW 1")
        << "10.12.2024" << QStringList{"48", "49", "50", "51", "52", "1"};
    // Starts on a Sunday: 1 day in row 1, 28 in rows 2 to 5 and 2 in row 6.
    QTest::newRow("Maerz 2026 sechs Zeilen")
        << "10.03.2026" << QStringList{"9", "10", "11", "12", "13", "14"};
}

void TestKalenderBlatt::wochennummern()
{
    QFETCH(QString, datum);
    QFETCH(QStringList, kw);
    TKalenderBlatt blatt;
    QVERIFY(blatt.setDatum(datum));
    QCOMPARE(wochen(blatt), kw);
}

void TestKalenderBlatt::farben_data()
{
    QTest::addColumn<QString>("monat");
    QTest::addColumn<int>("tag");
    QTest::addColumn<quint32>("schrift");
    // The rows fix which colour wins when several apply. Sunday red beats holiday and special day,
    // while both of those beat the grey of a Saturday. Each month is given by its 1st, which makes
    // day 1 the selected one.
    QTest::newRow("Werktag") << "01.09.2024" << 10 << F::Schwarz;
    QTest::newRow("Samstag") << "01.09.2024" << 21 << F::Grau;
    QTest::newRow("Sonntag") << "01.09.2024" << 1 << F::Rot;
    QTest::newRow("Sondertag Montag") << "01.09.2024" << 23 << F::Blau;
    QTest::newRow("Sondertag Sonntag") << "01.09.2024" << 8 << F::Rot;
    QTest::newRow("Feiertag Donnerstag") << "01.10.2024" << 3 << F::Hellrot;
    QTest::newRow("Feiertag Freitag") << "01.03.2024" << 29 << F::Hellrot;
    QTest::newRow("Feiertag Sonntag") << "01.03.2024" << 31 << F::Rot;
    QTest::newRow("gewaehlter Samstag") << "01.12.2029" << 1 << F::Grau;
    QTest::newRow("Feiertag Samstag") << "01.12.2027" << 25 << F::Hellrot;
    QTest::newRow("Sondertag Samstag") << "01.12.2029" << 22 << F::Blau;
}

void TestKalenderBlatt::farben()
{
    QFETCH(QString, monat);
    QFETCH(int, tag);
    QFETCH(quint32, schrift);
    TKalenderBlatt blatt;
    // A today far away from every month in the table keeps the ring off the tested cells, as the
    // last check expects.
    blatt.setHeute(QDate(2000, 1, 1));
    QVERIFY(blatt.setDatum(monat));
    const auto [zeile, spalte] = zelleVon(blatt, tag);
    const KalenderZelle zelle = blatt.Zelle(zeile, spalte);
    QCOMPARE(zelle.schrift, schrift);
    // The selection changes only the ground. The 1st, selected by setDatum(), is yellow yet keeps
    // its grey or red writing; other days stay white.
    QCOMPARE(zelle.hintergrund, tag == 1 ? F::Gelb : F::Weiss);
    QVERIFY(!zelle.heuteRing);
}

void TestKalenderBlatt::kopfzeile()
{
    TKalenderBlatt blatt;
    QVERIFY(blatt.setDatum(QStringLiteral("01.09.2024")));
    const QStringList erwartet{"KW", "Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    for (int spalte = 0; spalte < TKalenderBlatt::Spalten; ++spalte) {
        const KalenderZelle zelle = blatt.Zelle(0, spalte);
        QCOMPARE(zelle.text, erwartet.at(spalte));
        QCOMPARE(zelle.hintergrund, F::Silber);
        // Only the Sunday heading is coloured; "Sa" stays black although Saturday's day cells are
        // grey.
        QCOMPARE(zelle.schrift, spalte == 7 ? F::Rot : F::Schwarz);
    }
    QCOMPARE(blatt.Zelle(3, 0).hintergrund, F::Silber);
    QCOMPARE(blatt.Zelle(3, 0).schrift, F::Schwarz);
}

void TestKalenderBlatt::heuteRingAuchAufGewaehltemTag()
{
    TKalenderBlatt blatt;
    blatt.setHeute(QDate(2024, 9, 10));
    QVERIFY(blatt.setDatum(QStringLiteral("10.09.2024")));
    // September 2024 has six empty cells before the 1st, so the 10th is the 16th cell: row 3,
    // column 2.
    KalenderZelle zelle = blatt.Zelle(3, 2);
    QCOMPARE(zelle.text, QStringLiteral("10"));
    QVERIFY(zelle.heuteRing);
    QCOMPARE(zelle.hintergrund, F::Gelb);
    // Selecting the 11th moves the yellow ground away, but the ring stays on the 10th because
    // setDatum() leaves today alone.
    QVERIFY(blatt.setDatum(QStringLiteral("11.09.2024")));
    zelle = blatt.Zelle(3, 2);
    QVERIFY(zelle.heuteRing);
    QCOMPARE(zelle.hintergrund, F::Weiss);
    QVERIFY(!blatt.Zelle(3, 3).heuteRing);
    QCOMPARE(blatt.Heute(), QStringLiteral("10.09.2024"));
    QCOMPARE(blatt.HeuteBeschriftung(), QStringLiteral("Heute (10.09.2024)"));
}

void TestKalenderBlatt::persoenlicherFeiertagRot()
{
    TKalenderBlatt blatt;
    // With this setting Easter Monday, 1 April 2024, comes out in Rot, whereas farben() expects
    // Hellrot for weekday holidays.
    blatt.Feiertage().setPersonalHoliday(QStringLiteral("          X"));
    // An entry is day and month, an equals sign and the name, without a year. The name comes back
    // in the first half of the pair, where public holidays stand too.
    blatt.Feiertage().setPrivateHolidayList({QStringLiteral("03.04.=Betriebsausflug")});
    QVERIFY(blatt.setDatum(QStringLiteral("20.04.2024")));
    const auto ostermontag = zelleVon(blatt, 1);
    QCOMPARE(blatt.Zelle(ostermontag.first, ostermontag.second).schrift, F::Rot);
    const auto ausflug = zelleVon(blatt, 3);
    QCOMPARE(blatt.Zelle(ausflug.first, ausflug.second).schrift, F::Rot);
    QCOMPARE(blatt.NamenDerZelle(ausflug.first, ausflug.second).first, QStringLiteral("Betriebsausflug"));
}

void TestKalenderBlatt::namenDerZelle()
{
    TKalenderBlatt blatt;
    QVERIFY(blatt.setDatum(QStringLiteral("01.10.2024")));
    const auto einheit = zelleVon(blatt, 3);
    // The first half of the pair names a holiday, the second a special day such as Erntedankfest;
    // the unused half is an empty string.
    QCOMPARE(blatt.NamenDerZelle(einheit.first, einheit.second),
             std::pair("Tag der deutschen Einheit" + NBSP, QString()));
    const auto erntedank = zelleVon(blatt, 6);
    QCOMPARE(blatt.NamenDerZelle(erntedank.first, erntedank.second),
             std::pair(QString(), QStringLiteral("Erntedankfest")));
    // October 2024 starts on a Tuesday, so (1, 1) is an empty cell, and (0, 3) is a heading. Both
    // must give empty names.
    QCOMPARE(blatt.NamenDerZelle(1, 1), std::pair(QString(), QString()));
    QCOMPARE(blatt.NamenDerZelle(0, 3), std::pair(QString(), QString()));
    // A typed year before the calculator's first day shows no names rather than the last day's.
    QVERIFY(blatt.setDatum(QStringLiteral("01.10.1850")));
    // 1 October 1850 is a Tuesday as well, so this cell does hold a day.
    QCOMPARE(blatt.NamenDerZelle(1, 2), std::pair(QString(), QString()));
}

void TestKalenderBlatt::datumSchreiben()
{
    TKalenderBlatt blatt;
    QVERIFY(blatt.setDatum(QStringLiteral("05.03.2024")));
    QCOMPARE(blatt.MyDate().Tag, QStringLiteral("05"));
    QCOMPARE(blatt.MyDate().Monat, QStringLiteral("03"));
    QCOMPARE(blatt.MyDate().Jahr, QStringLiteral("2024"));
    QCOMPARE(blatt.OkBeschriftung(), QStringLiteral("05.03.2024  "));
    QCOMPARE(blatt.MonatsTitel(), QStringLiteral("März 2024"));
    // Only existing dates written as dd.MM.yyyy with leading zeros are accepted. A refused text
    // must leave the previous date untouched, in its text form and as a QDate.
    for (const char* falsch : {"31.02.2024", "", "  .  .    ", "5.3.2024", "2024-03-05"}) {
        QVERIFY2(!blatt.setDatum(QString::fromLatin1(falsch)), falsch);
        QCOMPARE(blatt.Datum(), QStringLiteral("05.03.2024"));
        QCOMPARE(blatt.dDate(), QDate(2024, 3, 5));
    }
}

void TestKalenderBlatt::monatWechseln_data()
{
    QTest::addColumn<QString>("von");
    QTest::addColumn<int>("monate");
    QTest::addColumn<QDate>("nach");
    // A day the target month lacks falls back to that month's last day: the 31st becomes the 29th
    // in February 2024 and the 28th in 2023.
    QTest::newRow("31.01. vor") << "31.01.2024" << 1 << QDate(2024, 2, 29);
    QTest::newRow("31.03. zurueck") << "31.03.2024" << -1 << QDate(2024, 2, 29);
    QTest::newRow("31.01.2023 vor") << "31.01.2023" << 1 << QDate(2023, 2, 28);
    QTest::newRow("Jahreswechsel vor") << "15.12.2024" << 1 << QDate(2025, 1, 15);
    QTest::newRow("Jahreswechsel zurueck") << "15.01.2024" << -1 << QDate(2023, 12, 15);
}

void TestKalenderBlatt::monatWechseln()
{
    QFETCH(QString, von);
    QFETCH(int, monate);
    QFETCH(QDate, nach);
    TKalenderBlatt blatt;
    QVERIFY(blatt.setDatum(von));
    QCOMPARE(blatt.MonatVerschoben(monate), nach);
}

void TestKalenderBlatt::jahrEingabe_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("nach");
    // An invalid QDate means there is nothing to change to: the text is incomplete, not a number,
    // or the year already shown.
    QTest::newRow("drei Zeichen") << "202" << QDate();
    QTest::newRow("gezeigtes Jahr") << "2024" << QDate();
    QTest::newRow("ausserhalb der Pfeile") << "2031" << QDate(2031, 2, 28);
    QTest::newRow("Schaltjahr") << "2028" << QDate(2028, 2, 29);
    QTest::newRow("kein Jahr") << "20x4" << QDate();
}

void TestKalenderBlatt::jahrEingabe()
{
    QFETCH(QString, text);
    QFETCH(QDate, nach);
    TKalenderBlatt blatt;
    QVERIFY(blatt.setDatum(QStringLiteral("29.02.2024")));
    QCOMPARE(blatt.JahrEingabe(text), nach);
    // JahrEingabe() and MitMonat() only compute a date. Had the input 2031 been applied, this
    // would give 29 April 2031, and an applied April would show in the next line's blatt.
    QCOMPARE(blatt.MitMonat(4), QDate(2024, 4, 29));
    QCOMPARE(blatt.MitMonat(2), QDate(2024, 2, 29));
}

void TestKalenderBlatt::nation()
{
    TKalenderBlatt blatt;
    QCOMPARE(blatt.Nation(), QStringLiteral("D"));
    QVERIFY(blatt.setNation(QStringLiteral("A")));
    QCOMPARE(blatt.Feiertage().Land(), THolidays::rOesterreich);
    // An unknown code is refused and the country set before stays in force.
    QVERIFY(!blatt.setNation(QStringLiteral("F")));
    QCOMPARE(blatt.Feiertage().Land(), THolidays::rOesterreich);
    QVERIFY(blatt.setNation(QStringLiteral("CH")));
    QCOMPARE(blatt.Feiertage().Land(), THolidays::rSchweiz);
    QVERIFY(blatt.setNation(QStringLiteral("D")));
    QCOMPARE(blatt.Feiertage().Land(), THolidays::rDeutschland);
}

void TestKalenderBlatt::fensterposition_data()
{
    QTest::addColumn<QRect>("bildschirm");
    QTest::addColumn<QPoint>("maus");
    QTest::addColumn<QPoint>("fenster");
    const QRect hd(0, 0, 1920, 1080);
    // The window normally opens 30 pixels below the mouse at the same x.
    QTest::newRow("frei") << hd << QPoint(100, 100) << QPoint(100, 130);
    // Too far right, x becomes the right edge minus 360: 1920 - 360 = 1560.
    QTest::newRow("rechts") << hd << QPoint(1600, 100) << QPoint(1560, 130);
    QTest::newRow("rechte Grenze") << hd << QPoint(1550, 730) << QPoint(1550, 760);
    // One pixel lower than the row above, y jumps to the bottom edge minus 330: 1080 - 330 = 750.
    // At 730 it is still 760, so this is no plain limit at 750.
    QTest::newRow("unten") << hd << QPoint(100, 731) << QPoint(100, 750);
    // The edges include the screen's own origin: 1920 + 1280 - 360 = 2840 and 1024 - 330 = 694.
    QTest::newRow("zweiter Bildschirm")
        << QRect(1920, 0, 1280, 1024) << QPoint(3100, 900) << QPoint(2840, 694);
}

void TestKalenderBlatt::fensterposition()
{
    QFETCH(QRect, bildschirm);
    QFETCH(QPoint, maus);
    QFETCH(QPoint, fenster);
    QCOMPARE(TKalenderBlatt::Fensterposition(maus, bildschirm), fenster);
}

// Runs without a GUI application. The .moc include below is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestKalenderBlatt)
#include "tst_kalenderblatt.moc"

/*
 * Checks the calculator that gives a date its holiday and special day names for Germany, Austria
 * or Switzerland. Setting a date looks the day up in a table that is computed per year and reused
 * until the year changes; names, flags and signals follow from that lookup. A personal mask of
 * holiday numbers and a list of private days can override the names, and a trailing no-break space
 * marks a legal holiday. The name table is static and changed by some settings, so it is reset
 * before every test. Easter, on which many days depend, is compared with two separate
 * calculations.
 */
#include "calendar/holidays.h"

#include <QSignalSpy>
#include <QtTest>

// Lets the enums nested in THolidays be used as column types in the data tables.
Q_DECLARE_METATYPE(THolidays::TLand)
Q_DECLARE_METATYPE(THolidays::TRegion)

namespace {

// Ends the name of a legal holiday. Names from the personal mask or the private list come without
// it, so a comparison with or without NBSP also checks where the name came from.
const QString NBSP = QString(QChar(0x00A0));

// Anonymous Gregorian computation (Meeus/Jones/Butcher), independent of Gauss's rule.
QDate osternGregorianisch(int y)
{
    // a is the position in the 19-year moon cycle. b and c split the year into century and rest; d
    // and e do the same with the century, because only every fourth century year is a leap year.
    const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4;
    // The 32 keeps the dividend from going below zero, since h is at most 29 and k at most 3; in
    // C++ the remainder of a negative number would be negative.
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    // Month and day come from one sum. For 2024, h = 4, l = 5 and m = 0 give 123: 123 / 31 is
    // month 3, and the remainder 30 plus 1 is the 31st.
    const int monat = (h + l - 7 * m + 114) / 31;
    const int tag = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(y, monat, tag);
}

// Gauss's rule with the constants of 1900 to 2099, as earlier versions computed every year.
QDate osternMitFestenKonstanten(int jahr)
{
    // For 2024, a = (190 + 24) % 30 = 4 and b = (0 + 4 + 24 + 5) % 7 = 5, so d = 22 + 4 + 5 = 31
    // and Easter is 31 March.
    const int a = (19 * (jahr % 19) + 24) % 30;
    const int b = (2 * (jahr % 4) + 4 * (jahr % 7) + 6 * a + 5) % 7;
    const int d = 22 + a + b;
    // d counts days from the start of March, so values above 31 run on into April: 57 is 26 April.
    QDate ostern = d > 31 ? QDate(jahr, 4, d - 31) : QDate(jahr, 3, d);
    // The two exceptions of the rule, each moving Easter a week earlier. 26 April is always moved,
    // 25 April only under the extra conditions, so it can remain a valid result.
    if (ostern == QDate(jahr, 4, 26))
        ostern = QDate(jahr, 4, 19);
    else if (ostern == QDate(jahr, 4, 25) && a == 28 && b == 6 && jahr % 19 > 10)
        ostern = QDate(jahr, 4, 18);
    return ostern;
}

// Shorthand for the tables. Text that doesn't fit the pattern gives an invalid QDate, not an error
// here, so a typing mistake shows up later in the test that uses it.
QDate datum(const char* text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// Tests build their own THolidays objects. What these share is the static name table, which makes
// the reset below necessary.
class TestHolidays : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every slot and every data row. Setting Austria or a personal mask changes names
    // for all objects, so without this reset the results would depend on the order of the tests.
    void init() { THolidays::NamenZuruecksetzen(); }

    void startzustand();
    void ostersonntag_data();
    void ostersonntag();
    void ostersonntagWieGregorianisch();
    void muttertag_data();
    void muttertag();
    void tage_data();
    void tage();
    void regionaleFeiertage_data();
    void regionaleFeiertage();
    void spaeterEingefuehrt_data();
    void spaeterEingefuehrt();
    void persoenlicheFeiertage();
    void persoenlicheMaskeLeer();
    void privateFeiertage();
    void ereignisse();
    void ungueltigesDatum_data();
    void ungueltigesDatum();
    void neuberechnungNurBeiJahreswechsel();
    void oesterreichKuerztNamenDauerhaft();
};

// A new object is usable at once: it stands on today, has Germany and Sachsen-Anhalt set and has
// computed its year exactly once.
void TestHolidays::startzustand()
{
    THolidays h;
    QCOMPARE(h.Region(), THolidays::rSachsenAnhalt);
    QCOMPARE(h.Land(), THolidays::rDeutschland);
    QVERIFY(h.PersonalHoliday().isEmpty());
    QVERIFY(h.PrivateHolidayList().isEmpty());
    QCOMPARE(h.Date(), QDate::currentDate());
    QCOMPARE(h.JahrBerechnungen(), 1);
}

// Ordinary years, then years in which one of the two exceptions of the rule applies.
void TestHolidays::ostersonntag_data()
{
    QTest::addColumn<int>("jahr");
    QTest::addColumn<QDate>("ostern");
    QTest::newRow("2008") << 2008 << QDate(2008, 3, 23);
    QTest::newRow("2011") << 2011 << QDate(2011, 4, 24);
    QTest::newRow("2019") << 2019 << QDate(2019, 4, 21);
    QTest::newRow("2024") << 2024 << QDate(2024, 3, 31);
    // 25 April stays here: with a = 29 and b = 5 the condition a == 28 && b == 6 of
    // osternMitFestenKonstanten() is not met.
    QTest::newRow("2038") << 2038 << QDate(2038, 4, 25);
    // With a = 29 and b = 6 the sum is 57, that is 26 April, which is moved to the 19th.
    QTest::newRow("1981 26.4. wird 19.4.") << 1981 << QDate(1981, 4, 19);
    QTest::newRow("2076 26.4. wird 19.4.") << 2076 << QDate(2076, 4, 19);
    // With a = 28, b = 6 and 1954 % 19 = 16, all conditions of the second exception hold and 25
    // April becomes the 18th.
    QTest::newRow("1954 25.4. wird 18.4.") << 1954 << QDate(1954, 4, 18);
    QTest::newRow("2049 25.4. wird 18.4.") << 2049 << QDate(2049, 4, 18);
}

void TestHolidays::ostersonntag()
{
    QFETCH(int, jahr);
    QFETCH(QDate, ostern);
    QCOMPARE(THolidays::Ostersonntag(jahr), ostern);
    // Checks the same day through an object as well, so the static function and the table of the
    // year must agree.
    THolidays h;
    h.setDate(ostern);
    QCOMPARE(h.HolidayName(), QStringLiteral("Ostersonntag") + NBSP);
}

// Normally the second Sunday in May. The last two rows test the count at the start of the month:
// after a Sunday on 30 April it is the 14th, with a Sunday on 1 May already the 8th.
void TestHolidays::muttertag_data()
{
    QTest::addColumn<int>("jahr");
    QTest::addColumn<QDate>("muttertag");
    // Easter on 23 March puts Whit Sunday on 11 May, 49 days later. That would be the second
    // Sunday in May too, so Mother's Day moves to the 4th.
    QTest::newRow("2008 Pfingstsonntag eine Woche frueher") << 2008 << QDate(2008, 5, 4);
    QTest::newRow("2024") << 2024 << QDate(2024, 5, 12);
    QTest::newRow("30.4. Sonntag") << 2023 << QDate(2023, 5, 14);
    QTest::newRow("1.5. Sonntag") << 2022 << QDate(2022, 5, 8);
}

void TestHolidays::muttertag()
{
    QFETCH(int, jahr);
    QFETCH(QDate, muttertag);
    QCOMPARE(THolidays::Muttertag(jahr), muttertag);
}

void TestHolidays::ostersonntagWieGregorianisch()
{
    // 1583 is the first full year of the Gregorian calendar. The loop stops at the first
    // difference and reports the year.
    for (int jahr = 1583; jahr <= 4099; ++jahr)
        QVERIFY2(THolidays::Ostersonntag(jahr) == osternGregorianisch(jahr),
                 qPrintable(QString::number(jahr)));
    // The constants 24 and 5 are right for these two centuries only, so this comparison has to
    // stay within 1900 to 2099.
    for (int jahr = 1900; jahr <= 2099; ++jahr)
        QVERIFY2(THolidays::Ostersonntag(jahr) == osternMitFestenKonstanten(jahr),
                 qPrintable(QString::number(jahr)));
    // Outside 1900 to 2099 the fixed constants were a day or weeks off; the holidays follow the right Easter.
    THolidays h;
    // Dates outside that range, looked up through an object, show that the table of the year uses
    // the general Easter too.
    h.setDate(QDate(2100, 3, 28));
    QCOMPARE(h.HolidayName(), "Ostersonntag" + NBSP);
    h.setDate(QDate(1899, 4, 2));
    QCOMPARE(h.HolidayName(), "Ostersonntag" + NBSP);
    // Easter 2200 is 6 April; 49 days later is 25 May.
    h.setDate(QDate(2200, 5, 25));
    QCOMPARE(h.HolidayName(), "Pfingstsonntag" + NBSP);
}

// A row names the holiday and the special day expected for a date in a country. In these rows at
// most one of them is filled, and two empty texts stand for a day without a name.
void TestHolidays::tage_data()
{
    QTest::addColumn<THolidays::TLand>("land");
    QTest::addColumn<QDate>("tag");
    QTest::addColumn<QString>("feiertag");
    QTest::addColumn<QString>("sondertag");
    const auto D = THolidays::rDeutschland, A = THolidays::rOesterreich, CH = THolidays::rSchweiz;

    // Christmas Day 2022 is itself a Sunday, so the fourth Advent is a week earlier, on the 18th.
    // The next rows count back from there: three weeks to the first Advent, four to Totensonntag,
    // five to Volkstrauertag, with Buß- und Bettag on the Wednesday in between.
    QTest::newRow("4. Advent 2022") << D << datum("18.12.2022") << ""
                                    << "4. Advent";
    QTest::newRow("1. Advent 2022") << D << datum("27.11.2022") << ""
                                    << "1. Advent";
    QTest::newRow("Totensonntag 2022") << D << datum("20.11.2022") << "Totensonntag" + NBSP << "";
    QTest::newRow("Volkstrauertag 2022") << D << datum("13.11.2022") << "Volkstrauertag" + NBSP << "";
    QTest::newRow("Buss- und Bettag 2022")
        << D << datum("16.11.2022") << "Buß- und Bettag (Sachsen)" + NBSP << "";
    // Later table entries name a day shared with an earlier one.
    QTest::newRow("4. Advent auf Winteranfang") << D << datum("22.12.2024") << ""
                                                << "Winteranfang";
    // The same date in two countries: a legal holiday in Germany, merely a special day in Austria.
    // The country decides which of the two names is filled.
    QTest::newRow("3.10. Deutschland")
        << D << datum("03.10.2024") << "Tag der deutschen Einheit" + NBSP << "";
    QTest::newRow("3.10. Oesterreich") << A << datum("03.10.2024") << ""
                                       << "Nationalfeiertag Deutschland";
    // Mother's Day moved to 4 May in 2008 and meets St. Florian there; the later table entry gives
    // the name. The 2009 row shows Mother's Day without such a clash.
    QTest::newRow("Muttertag 2008 auf St. Florian") << D << datum("04.05.2008") << ""
                                                    << "St. Florian";
    QTest::newRow("Muttertag 2009") << D << datum("10.05.2009") << ""
                                    << "Muttertag";
    QTest::newRow("Pfingstsonntag 2008") << D << datum("11.05.2008") << "Pfingstsonntag" + NBSP << "";
    // Ascension is 39 days after Easter, which in 2008 is 1 May. Two holidays meet, and Ascension
    // gives the name.
    QTest::newRow("Himmelfahrt auf 1. Mai") << D << datum("01.05.2008") << "Christi Himmelfahrt" + NBSP << "";
    QTest::newRow("Karfreitag auf Fruehlingsanfang") << D << datum("21.03.2008") << "Karfreitag" + NBSP << "";
    // Good Friday is not in the Swiss mask (see regionaleFeiertage_data), so the beginning of
    // spring shows through on the same date.
    QTest::newRow("Fruehlingsanfang Schweiz") << CH << datum("21.03.2008") << ""
                                              << "Frühlingsanfang";
    // The carnival days count back from Easter, 31 March 2024: 52 days to 8 February, 48 to
    // Rosenmontag and 46 to Ash Wednesday.
    QTest::newRow("Weiberfastnacht 2024") << D << datum("08.02.2024") << ""
                                          << "Weiberfastnacht";
    QTest::newRow("Rosenmontag 2024") << D << datum("12.02.2024") << ""
                                      << "Rosenmontag";
    // In 2024 Ash Wednesday falls on Valentine's Day and takes the name; the next row uses 2023,
    // when the date is free.
    QTest::newRow("Aschermittwoch 2024") << D << datum("14.02.2024") << ""
                                         << "Aschermittwoch";
    QTest::newRow("Valentinstag") << D << datum("14.02.2023") << ""
                                  << "Valentinstag";
    QTest::newRow("Erntedank 2024") << D << datum("06.10.2024") << ""
                                    << "Erntedankfest";
    // The first Sunday in October can be the 1st itself, the earliest possible date.
    QTest::newRow("Erntedank am 1.10.") << D << datum("01.10.2023") << ""
                                        << "Erntedankfest";
    QTest::newRow("Sommeranfang") << D << datum("21.06.2024") << ""
                                  << "Sommmeranfang";
    // 60 days after Easter. The name lists the states, because the German table holds holidays
    // that apply in some states only.
    QTest::newRow("Fronleichnam 2024")
        << D << datum("30.05.2024") << "Fronleichnam (BW, BY, HE, NRW, RP, Saarland)" + NBSP << "";
    QTest::newRow("Mariae Empfaengnis D") << D << datum("08.12.2023") << ""
                                          << "Mariä Empfängnis";
    QTest::newRow("Mariae Empfaengnis A") << A << datum("08.12.2023") << "Mariä Empfängnis" + NBSP << "";
    QTest::newRow("St. Florian A") << A << datum("04.05.2024") << "St. Florian, Kärnten" + NBSP << "";
    QTest::newRow("St. Florian D") << D << datum("04.05.2024") << ""
                                   << "St. Florian";
    QTest::newRow("Allerheiligen A") << A << datum("01.11.2024") << "Allerheiligen" + NBSP << "";
    QTest::newRow("Nationalfeiertag A")
        << A << datum("26.10.2024") << "Nationalfeiertag Österreich" + NBSP << "";
    QTest::newRow("Nationalfeiertag CH")
        << CH << datum("01.08.2024") << "Nationalfeiertag Schweiz" + NBSP << "";
    QTest::newRow("1.8. Deutschland") << D << datum("01.08.2024") << ""
                                      << "Nationalfeiertag Schweiz";
    // Neither a holiday nor a special day for Switzerland, though it is a holiday number in other
    // masks.
    QTest::newRow("2. Weihnachtstag CH") << CH << datum("26.12.2024") << ""
                                         << "";
    QTest::newRow("Himmelfahrt CH") << CH << datum("09.05.2024") << "Christi Himmelfahrt" + NBSP << "";
    // Day 366 of a leap year, the last possible entry of the table; the next row checks day 365 of
    // an ordinary year.
    QTest::newRow("Silvester Schaltjahr") << D << datum("31.12.2024") << ""
                                          << "Silvester";
    QTest::newRow("Silvester") << D << datum("31.12.2023") << ""
                               << "Silvester";
    QTest::newRow("29.2.") << D << datum("29.02.2024") << ""
                           << "";
    QTest::newRow("Heilige 3 Koenige")
        << D << datum("06.01.2024") << "Heilige 3 Könige (BW, BY, SAnh.)" + NBSP << "";
    // Holidays single states introduced later exist from their first year on.
    QTest::newRow("Frauentag 2019") << D << datum("08.03.2019") << "Internationaler Frauentag (BE, MV)" + NBSP
                                    << "";
    QTest::newRow("8.3.2018") << D << datum("08.03.2018") << ""
                              << "";
    QTest::newRow("Frauentag Oesterreich") << A << datum("08.03.2024") << ""
                                           << "";
    QTest::newRow("Weltkindertag 2019") << D << datum("20.09.2019") << "Weltkindertag (TH)" + NBSP << "";
    QTest::newRow("20.9.2018") << D << datum("20.09.2018") << ""
                               << "";
    // Berlin's 8 May applies to 2020 and 2025, not to all years from 2020 on, as the row for 2021
    // shows.
    QTest::newRow("8.5.2020") << D << datum("08.05.2020") << "Tag der Befreiung (BE)" + NBSP << "";
    QTest::newRow("8.5.2025") << D << datum("08.05.2025") << "Tag der Befreiung (BE)" + NBSP << "";
    QTest::newRow("8.5.2021") << D << datum("08.05.2021") << ""
                              << "";
}

void TestHolidays::tage()
{
    QFETCH(THolidays::TLand, land);
    QFETCH(QDate, tag);
    QFETCH(QString, feiertag);
    QFETCH(QString, sondertag);
    THolidays h;
    // The country is set before the date, so that the lookup for the tested day already uses its
    // rules.
    h.setLand(land);
    h.setDate(tag);
    QCOMPARE(h.HolidayName(), feiertag);
    QCOMPARE(h.SpecialdayName(), sondertag);
    // The flags must follow the names: a day counts as a holiday exactly when its holiday name is
    // not empty.
    QCOMPARE(h.IsHoliday(), !feiertag.isEmpty());
    QCOMPARE(h.IsSpecialday(), !sondertag.isEmpty());
}

// The numbers are positions in the mask, counted from 1. They are the same numbers Feiertagsname()
// takes and Tagescode() adds to 100 for a personal holiday.
void TestHolidays::regionaleFeiertage_data()
{
    QTest::addColumn<THolidays::TLand>("land");
    QTest::addColumn<THolidays::TRegion>("region");
    QTest::addColumn<QList<int>>("nummern");
    const auto D = THolidays::rDeutschland;
    // Common to all German states in this table. Number 4 is missing on purpose: it comes in with
    // bis15, or not at all.
    const QList<int> basis{1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    const QList<int> bis15{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // Bavaria is passed as the region but has no effect: its numbers 3, 5 and 6 are absent from
    // the Austrian list.
    QTest::newRow("Oesterreich") << THolidays::rOesterreich << THolidays::rBayern
                                 << QList<int>{1, 2, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 21, 23};
    QTest::newRow("Schweiz") << THolidays::rSchweiz << THolidays::rNone << QList<int>{1, 2, 7, 12, 22};
    QTest::newRow("BW") << D << THolidays::rBadenWuertenberg << bis15 + QList<int>{16};
    QTest::newRow("Bayern") << D << THolidays::rBayern << bis15 + QList<int>{16};
    for (auto [name, region] :
         {std::pair{"Berlin", THolidays::rBerlin}, std::pair{"Bremen", THolidays::rBremen},
          std::pair{"Hamburg", THolidays::rHamburg}, std::pair{"Niedersachsen", THolidays::rNiedersachsen},
          std::pair{"SH", THolidays::rSchleswigHolstein}})
        QTest::newRow(name) << D << region << basis;
    QTest::newRow("Brandenburg") << D << THolidays::rBrandenburg << basis + QList<int>{18};
    QTest::newRow("MV") << D << THolidays::rMecklenburgVorpommern << basis + QList<int>{18};
    QTest::newRow("Hessen") << D << THolidays::rHessen << basis + QList<int>{15};
    QTest::newRow("NRW") << D << THolidays::rNordrheinWestfalen << bis15;
    QTest::newRow("RP") << D << THolidays::rRheinlandPfalz << bis15;
    QTest::newRow("Saarland") << D << THolidays::rSaarland << bis15 + QList<int>{17};
    QTest::newRow("Sachsen") << D << THolidays::rSachsen << basis + QList<int>{18, 19};
    QTest::newRow("Sachsen-Anhalt") << D << THolidays::rSachsenAnhalt << basis + QList<int>{16, 18};
    QTest::newRow("Thueringen") << D << THolidays::rThueringen << basis + QList<int>{18};
    // Germany without a state has no mask at all. The result is an empty string, not 23 blanks.
    QTest::newRow("Deutschland ohne Region") << D << THolidays::rNone << QList<int>{};
}

void TestHolidays::regionaleFeiertage()
{
    QFETCH(THolidays::TLand, land);
    QFETCH(THolidays::TRegion, region);
    QFETCH(QList<int>, nummern);
    const QString maske = THolidays::GetRegionaleFeiertage(land, region);
    QList<int> markiert;
    // A mark at index i stands for holiday number i + 1; whatever is not a blank counts as marked.
    for (int i = 0; i < maske.size(); ++i)
        if (maske.at(i) != QLatin1Char(' '))
            markiert << i + 1;
    QCOMPARE(markiert, nummern);
    // A mask has 23 places or is empty. Below, trimmed() can drop blanks at the end only, because
    // each list that isn't empty starts with number 1.
    QCOMPARE(maske.size(), nummern.isEmpty() ? 0 : 23);
    // Before the first day a state added, its mask of the year is the same.
    QCOMPARE(THolidays::GetRegionaleFeiertage(land, region, 2016).trimmed(), maske.trimmed());
}

// The rows sit on either side of the year in which a state gained a day, since a wrong start year
// shows up there. An empty text means that the state's mask does not contain the day.
void TestHolidays::spaeterEingefuehrt_data()
{
    QTest::addColumn<THolidays::TRegion>("region");
    QTest::addColumn<QDate>("tag");
    QTest::addColumn<QString>("feiertag"); // empty: no holiday in that state

    // Written without the no-break space, as the names are read through a personal mask.
    const QString reformation = QStringLiteral("Reformationstag (BB, MV, Sachsen, S-Anh., TH)");
    const QString frauentag = QStringLiteral("Internationaler Frauentag (BE, MV)");
    // These four states share the rule: no Reformation Day in 2016, but from 2018 on, with 2030
    // showing that it has no end.
    for (auto [name, region] :
         {std::pair{"HH", THolidays::rHamburg}, std::pair{"HB", THolidays::rBremen},
          std::pair{"NI", THolidays::rNiedersachsen}, std::pair{"SH", THolidays::rSchleswigHolstein}}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 Reformationstag 2016").arg(name)))
            << region << datum("31.10.2016") << "";
        QTest::newRow(qPrintable(QStringLiteral("%1 Reformationstag 2018").arg(name)))
            << region << datum("31.10.2018") << reformation;
        QTest::newRow(qPrintable(QStringLiteral("%1 Reformationstag 2030").arg(name)))
            << region << datum("31.10.2030") << reformation;
    }
    // For 2017 only: the rows for 2018 in Bavaria and 2016 in Berlin expect nothing again, while
    // Brandenburg has the day in 2016 already.
    QTest::newRow("BY 31.10.2017 einmalig") << THolidays::rBayern << datum("31.10.2017") << reformation;
    QTest::newRow("BE 31.10.2017 einmalig") << THolidays::rBerlin << datum("31.10.2017") << reformation;
    QTest::newRow("BY 31.10.2018") << THolidays::rBayern << datum("31.10.2018") << "";
    QTest::newRow("BE 31.10.2016") << THolidays::rBerlin << datum("31.10.2016") << "";
    QTest::newRow("BB 31.10.2016 wie immer") << THolidays::rBrandenburg << datum("31.10.2016") << reformation;

    QTest::newRow("BE Frauentag 2018") << THolidays::rBerlin << datum("08.03.2018") << "";
    QTest::newRow("BE Frauentag 2019") << THolidays::rBerlin << datum("08.03.2019") << frauentag;
    // The start year belongs to the state, not to the holiday: Berlin has the day from 2019,
    // Mecklenburg-Vorpommern from 2023, though the name lists both.
    QTest::newRow("MV Frauentag 2022") << THolidays::rMecklenburgVorpommern << datum("08.03.2022") << "";
    QTest::newRow("MV Frauentag 2023")
        << THolidays::rMecklenburgVorpommern << datum("08.03.2023") << frauentag;
    QTest::newRow("BB Frauentag 2023") << THolidays::rBrandenburg << datum("08.03.2023") << "";

    QTest::newRow("TH Weltkindertag 2018") << THolidays::rThueringen << datum("20.09.2018") << "";
    QTest::newRow("TH Weltkindertag 2019")
        << THolidays::rThueringen << datum("20.09.2019") << "Weltkindertag (TH)";
    QTest::newRow("SN Weltkindertag 2019") << THolidays::rSachsen << datum("20.09.2019") << "";

    // The years next to 2020 and 2025 must stay free, which rules out a simple "from 2020 on".
    for (const char* tag : {"08.05.2019", "08.05.2021", "08.05.2024", "08.05.2026"})
        QTest::newRow(qPrintable(QStringLiteral("BE %1").arg(QLatin1String(tag))))
            << THolidays::rBerlin << datum(tag) << "";
    QTest::newRow("BE 08.05.2020") << THolidays::rBerlin << datum("08.05.2020") << "Tag der Befreiung (BE)";
    QTest::newRow("BE 08.05.2025") << THolidays::rBerlin << datum("08.05.2025") << "Tag der Befreiung (BE)";
    QTest::newRow("BB 08.05.2020") << THolidays::rBrandenburg << datum("08.05.2020") << "";
}

// A state's mask of the year, used as the personal mask, marks exactly that state's holidays of that year.
void TestHolidays::spaeterEingefuehrt()
{
    QFETCH(THolidays::TRegion, region);
    QFETCH(QDate, tag);
    QFETCH(QString, feiertag);
    THolidays h;
    // The date comes first and the mask is built for its year. With the mask of another year, a
    // day introduced later would be missing or wrongly marked.
    h.setDate(tag);
    h.setPersonalHoliday(THolidays::GetRegionaleFeiertage(THolidays::rDeutschland, region, tag.year()));
    // Codes above 100 stand for a holiday marked in the personal mask. The name would not do for
    // this check: on 31.10.2018 Bavaria's mask has no mark, yet the legal name of the day is still
    // reported.
    QCOMPARE(h.Tagescode(tag.dayOfYear()) > 100, !feiertag.isEmpty());
    if (!feiertag.isEmpty())
        QCOMPARE(h.HolidayName(), feiertag);
}

// A marked holiday loses its no-break space, an unmarked one remains a legal holiday. A new mask
// replaces the old one entirely.
void TestHolidays::persoenlicheFeiertage()
{
    THolidays h;
    h.setDate(datum("01.01.2024"));
    h.setPersonalHoliday(THolidays::GetRegionaleFeiertage(THolidays::rDeutschland, THolidays::rBayern));
    // A personal holiday carries no no-break space, so the calendar can tell it from a legal one.
    h.setDate(datum("06.01.2024"));
    QCOMPARE(h.HolidayName(), QStringLiteral("Heilige 3 Könige (BW, BY, SAnh.)"));
    // 6 January is day 6 of the year, and its code is 100 plus holiday number 16.
    QCOMPARE(h.Tagescode(6), 116);
    h.setDate(datum("31.10.2024"));
    // Number 18 is not in Bavaria's mask, so Reformation Day keeps its legal form.
    QCOMPARE(h.HolidayName(), "Reformationstag (BB, MV, Sachsen, S-Anh., TH)" + NBSP);
    // Applies to holidays outside the country as well, and renames St. Florian.
    h.setPersonalHoliday(QStringLiteral("                   x"));
    // The input has 19 blanks and a lower-case x. It is stored as a capital X and filled up to 23
    // places: 19 + 1 + 3.
    QCOMPARE(h.PersonalHoliday(), QString(19, QLatin1Char(' ')) + "X" + QString(3, QLatin1Char(' ')));
    h.setDate(datum("04.05.2024"));
    QCOMPARE(h.HolidayName(), QStringLiteral("St. Florian"));
    // Read from the static table: the short name now applies to all objects, until
    // NamenZuruecksetzen() is called.
    QCOMPARE(THolidays::Feiertagsname(20), QStringLiteral("St. Florian"));
    // The second mask doesn't mark number 16, so 6 January is back to its legal name.
    h.setDate(datum("06.01.2024"));
    QCOMPARE(h.HolidayName(), "Heilige 3 Könige (BW, BY, SAnh.)" + NBSP);
}

void TestHolidays::persoenlicheMaskeLeer()
{
    THolidays h;
    h.setDate(datum("06.01.2024"));
    // Sixteen marks are just enough to reach number 16, Epiphany. A mask may be shorter than 23
    // characters.
    h.setPersonalHoliday(QStringLiteral("XXXXXXXXXXXXXXXX"));
    QCOMPARE(h.HolidayName(), QStringLiteral("Heilige 3 Könige (BW, BY, SAnh.)"));
    QSignalSpy feiertag(&h, &THolidays::OnHoliday);
    // Blanks alone switch the personal holidays off. The current day is looked up again at once,
    // so name and signal change without a call of setDate().
    h.setPersonalHoliday(QStringLiteral("   "));
    QCOMPARE(h.HolidayName(), "Heilige 3 Könige (BW, BY, SAnh.)" + NBSP);
    QCOMPARE(feiertag.size(), 1);
    // After these masks number 20 has its short form, whereas the Austrian row in tage_data()
    // expects "St. Florian, Kärnten" after a reset.
    QCOMPARE(THolidays::Feiertagsname(20), QStringLiteral("St. Florian"));
}

void TestHolidays::privateFeiertage()
{
    THolidays h;
    // An entry is day and month, an equals sign and the name. It carries no year, so it is found
    // in 2031 as well as in 2024.
    h.setPrivateHolidayList({QStringLiteral("24.12.=Betriebsruhe"), QStringLiteral("15.03.=Jubiläum")});
    QSignalSpy feiertag(&h, &THolidays::OnHoliday);
    QSignalSpy sondertag(&h, &THolidays::OnSpecialday);
    h.setDate(datum("24.12.2031"));
    // A private day fills the holiday name but leaves the special day's name in place, so both are
    // set on 24 December. It emits no OnHoliday, while OnSpecialday still comes.
    QCOMPARE(h.HolidayName(), QStringLiteral("Betriebsruhe"));
    QCOMPARE(h.SpecialdayName(), QStringLiteral("Heiligabend"));
    QCOMPARE(feiertag.size(), 0);
    QCOMPARE(sondertag.size(), 1);
    h.setDate(datum("15.03.2024"));
    QCOMPARE(h.HolidayName(), QStringLiteral("Jubiläum"));
    QVERIFY(h.IsHoliday());
    h.setDate(datum("16.03.2024"));
    // The day after has no entry, so the flag must fall back and not keep the state of the 15th.
    QVERIFY(!h.IsHoliday());
}

void TestHolidays::ereignisse()
{
    THolidays h;
    // The spies are attached after construction, so they count the setDate() calls of this test
    // and not the initial lookup for today.
    QSignalSpy feiertag(&h, &THolidays::OnHoliday);
    QSignalSpy sondertag(&h, &THolidays::OnSpecialday);
    h.setDate(datum("25.12.2024"));
    QCOMPARE(feiertag.size(), 1);
    // The signal carries the sending object first and the name second, so one receiver can serve
    // several calendars.
    QCOMPARE(feiertag.at(0).at(0).value<THolidays*>(), &h);
    QCOMPARE(feiertag.at(0).at(1).toString(), "1. Weihnachtstag" + NBSP);
    h.setDate(datum("24.12.2024"));
    QCOMPARE(sondertag.size(), 1);
    QCOMPARE(sondertag.at(0).at(1).toString(), QStringLiteral("Heiligabend"));
    h.setDate(datum("27.12.2024"));
    // 27 December has no name: the counts stay at one, and both names are emptied instead of
    // keeping those of the previous day.
    QCOMPARE(feiertag.size(), 1);
    QCOMPARE(sondertag.size(), 1);
    QVERIFY(h.HolidayName().isEmpty());
    QVERIFY(h.SpecialdayName().isEmpty());
}

// An invalid QDate and dates up to 30.12.1899 are refused; the following day is the first one
// accepted, as the test checks at its end.
void TestHolidays::ungueltigesDatum_data()
{
    QTest::addColumn<QDate>("wert");
    QTest::newRow("ungueltig") << QDate();
    QTest::newRow("Nullpunkt") << QDate(1899, 12, 30);
    QTest::newRow("davor") << QDate(1800, 1, 1);
}

void TestHolidays::ungueltigesDatum()
{
    QFETCH(QDate, wert);
    THolidays h;
    h.setDate(datum("25.12.2024"));
    // Attached after the valid date, so the count starts with the refused value.
    QSignalSpy ungueltig(&h, &THolidays::OnInvalidDate);
    h.setDate(wert);
    QCOMPARE(ungueltig.size(), 1);
    // A refused date changes nothing: the day and its name stay those of the last valid call.
    QCOMPARE(h.Date(), datum("25.12.2024"));
    QCOMPARE(h.HolidayName(), "1. Weihnachtstag" + NBSP);
    // The first day allowed raises no further signal and is looked up normally, although it needs
    // the table of 1899.
    h.setDate(QDate(1899, 12, 31));
    QCOMPARE(ungueltig.size(), 1);
    QCOMPARE(h.SpecialdayName(), QStringLiteral("Silvester"));
}

// The table is computed again when the year differs from the previous one, not for every date. The
// counter makes that visible.
void TestHolidays::neuberechnungNurBeiJahreswechsel()
{
    THolidays h;
    h.setDate(datum("01.01.2024"));
    // Taken as a starting value, because the object was already computed for today and the number
    // reached here depends on the year of the test run.
    const int berechnet = h.JahrBerechnungen();
    h.setDate(datum("31.12.2024"));
    h.setDate(datum("29.02.2024"));
    // Moving back and forth within 2024 leaves the table as it is, the last day of the leap year
    // included.
    QCOMPARE(h.JahrBerechnungen(), berechnet);
    h.setDate(datum("01.01.2025"));
    QCOMPARE(h.JahrBerechnungen(), berechnet + 1);
    QCOMPARE(h.HolidayName(), "Neujahr" + NBSP);
    // Easter moves with the year: 31.03. is Easter Sunday in 2024 only.
    h.setDate(datum("31.03.2025"));
    QVERIFY(!h.IsHoliday());
    // Going back needs the old year computed again; leftovers of 2025 would lose Easter Sunday
    // here.
    h.setDate(datum("31.03.2024"));
    QCOMPARE(h.HolidayName(), "Ostersonntag" + NBSP);
}

// Austria replaces names that list German states by short ones. The change is made in the static
// table, so it survives the return to Germany and reaches objects created afterwards.
void TestHolidays::oesterreichKuerztNamenDauerhaft()
{
    THolidays h;
    h.setDate(datum("01.11.2024"));
    h.setLand(THolidays::rOesterreich);
    QCOMPARE(h.HolidayName(), "Allerheiligen" + NBSP);
    h.setLand(THolidays::rDeutschland);
    QCOMPARE(h.HolidayName(), "Allerheiligen" + NBSP);
    // A new object that was never set to Austria still gets the short names, both for Mariä
    // Himmelfahrt and for Reformation Day.
    THolidays andere;
    andere.setDate(datum("15.08.2024"));
    QCOMPARE(andere.HolidayName(), "Mariä Himmelfahrt" + NBSP);
    andere.setDate(datum("31.10.2024"));
    QCOMPARE(andere.HolidayName(), "Reformationstag" + NBSP);
}

// Dates and signals need no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestHolidays)
#include "tst_holidays.moc"

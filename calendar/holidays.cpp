/*
 * Works out the holidays and special days of a year for Germany, Austria and Switzerland and names
 * the one that falls on a given date. The calculation fills m_codes, one number per day of the
 * year, from the static date rules, the country and the personal mask; setDate() then only looks
 * up the code, sets the names and emits the signals. The table holds a single year, so it is
 * rebuilt when the year changes and by each setter that affects it. The holiday names are shared
 * by all objects and altered by setLand() and setPersonalHoliday(), until NamenZuruecksetzen()
 * restores them.
 */
#include "calendar/holidays.h"

#include <algorithm>
#include <initializer_list>

namespace {

// A no-break space that setDate() appends to the names of built-in holidays (codes 1 to 99) but
// not to those from the personal mask. Code comparing m_holidayName with Feiertagsname() has to
// allow for it.
const QChar Festtagszeichen(0x00A0);

// Names as the calendar shows them; kept at most 45 characters long.
std::array<QString, THolidays::AnzahlFeiertage + 1> standardFeiertage()
{
    // The empty first entry makes the index equal to the holiday number. The order is tied to
    // Feiertagsdatum() and to the positions in the region masks, so new names belong at the end.
    return {QString(),
            QStringLiteral("Neujahr"),
            QStringLiteral("Maifeiertag"),
            QStringLiteral("Tag der deutschen Einheit"),
            QStringLiteral("Allerheiligen (BW, BY, NRW, RP, Saarland)"),
            QStringLiteral("Totensonntag"),
            QStringLiteral("Volkstrauertag"),
            QStringLiteral("1. Weihnachtstag"),
            QStringLiteral("2. Weihnachtstag"),
            QStringLiteral("Karfreitag"),
            QStringLiteral("Ostersonntag"),
            QStringLiteral("Ostermontag"),
            QStringLiteral("Christi Himmelfahrt"),
            QStringLiteral("Pfingstsonntag"),
            QStringLiteral("Pfingstmontag"),
            QStringLiteral("Fronleichnam (BW, BY, HE, NRW, RP, Saarland)"),
            QString::fromUtf8("Heilige 3 Könige (BW, BY, SAnh.)"),
            QString::fromUtf8("Mariä Himmelfahrt (Saarland, Teile von BY)"),
            QStringLiteral("Reformationstag (BB, MV, Sachsen, S-Anh., TH)"),
            QString::fromUtf8("Buß- und Bettag (Sachsen)"),
            QString::fromUtf8("St. Florian, Kärnten"),
            QString::fromUtf8("Nationalfeiertag Österreich"),
            QStringLiteral("Nationalfeiertag Schweiz"),
            QString::fromUtf8("Mariä Empfängnis"),
            QStringLiteral("Internationaler Frauentag (BE, MV)"),
            QStringLiteral("Weltkindertag (TH)"),
            QStringLiteral("Tag der Befreiung (BE)")};
}

// One writable table for the whole process: a name changed through one object changes for all of
// them.
std::array<QString, THolidays::AnzahlFeiertage + 1>& feiertage()
{
    static std::array<QString, THolidays::AnzahlFeiertage + 1> namen = standardFeiertage();
    return namen;
}

// Numbered separately from the holidays: Mariä Empfängnis is 14 here and 23 there. In the day
// table these numbers are stored negated.
const std::array<QString, THolidays::AnzahlSondertage + 1>& sondertage()
{
    // "Sommmeranfang" is written as users know it from earlier versions.
    static const std::array<QString, THolidays::AnzahlSondertage + 1> namen = {
        QString(),
        QString::fromUtf8("Mariä Lichtmeß"),
        QStringLiteral("Valentinstag"),
        QStringLiteral("Weiberfastnacht"),
        QStringLiteral("Rosenmontag"),
        QStringLiteral("Fastnacht"),
        QStringLiteral("Aschermittwoch"),
        QString::fromUtf8("Mariä Verkündigung"),
        QStringLiteral("Palmsonntag"),
        QStringLiteral("Gründonnerstag"),
        QStringLiteral("Muttertag"),
        QStringLiteral("Peter und Paul"),
        QString::fromUtf8("Mariä Geburt"),
        QStringLiteral("Erntedankfest"),
        QString::fromUtf8("Mariä Empfängnis"),
        QStringLiteral("Silvester"),
        QStringLiteral("1. Advent"),
        QStringLiteral("2. Advent"),
        QStringLiteral("3. Advent"),
        QStringLiteral("4. Advent"),
        QStringLiteral("Heiligabend"),
        QString::fromUtf8("Frühlingsanfang"),
        QStringLiteral("Sommmeranfang"),
        QStringLiteral("Herbstanfang"),
        QStringLiteral("Winteranfang"),
        QStringLiteral("St. Florian"),
        QString::fromUtf8("Nationalfeiertag Österreich"),
        QStringLiteral("Nationalfeiertag Schweiz"),
        QStringLiteral("Nationalfeiertag Deutschland")};
    return namen;
}

} // namespace

THolidays::THolidays(QObject* parent) : QObject(parent)
{
    // Gives m_date a valid value from the start; the setters read its year to rebuild the table.
    setDate(QDate::currentDate());
}

QDate THolidays::Ostersonntag(int jahr)
{
    // Gauss's rule with the Gregorian century terms; for 1900 to 2099 they are the constants 24 and 5.
    const int jahrhundert = jahr / 100;
    // For 2024: the century is 20, mondkorrektur 173 / 25 = 6, m = 24, n = 5. Then a = (19 * 10 +
    // 24) % 30 = 4, b = (0 + 4 + 24 + 5) % 7 = 5 and d = 31, which is 31 March. Values above 31
    // run on into April: 2025 gives d = 51, so 20 April.
    const int mondkorrektur = (13 + 8 * jahrhundert) / 25;
    const int m = (15 - mondkorrektur + jahrhundert - jahrhundert / 4) % 30;
    const int n = (4 + jahrhundert - jahrhundert / 4) % 7;
    const int a = (19 * (jahr % 19) + m) % 30;
    const int b = (2 * (jahr % 4) + 4 * (jahr % 7) + 6 * a + n) % 7;
    const int d = 22 + a + b;
    QDate ostern = d > 31 ? QDate(jahr, 4, d - 31) : QDate(jahr, 3, d);
    // The two exceptions of the rule, where the plain sum comes out a week late. 1981 yields a =
    // 29, b = 6, so 26 April, and becomes 19 April; 1954 yields a = 28, b = 6, so 25 April, and
    // becomes 18 April.
    if (ostern.month() == 4 && ostern.day() == 26)
        ostern = QDate(jahr, 4, 19);
    else if (ostern.month() == 4 && ostern.day() == 25 && a == 28 && b == 6 && (11 * m + 11) % 30 < 19)
        ostern = QDate(jahr, 4, 18);
    return ostern;
}

// Goes back to the Sunday before 25 December. dayOfWeek() is 7 on a Sunday, so when Christmas Day
// is a Sunday the result is 18 December and not the day itself; in 2024, a Wednesday, it is 22
// December.
QDate THolidays::VierterAdvent(int jahr)
{
    const QDate weihnachten(jahr, 12, 25);
    return weihnachten.addDays(-weihnachten.dayOfWeek());
}

QDate THolidays::Rosenmontag(int jahr)
{
    return Ostersonntag(jahr).addDays(-48);
}

// Takes the last Sunday of April and adds two weeks, which is the second Sunday in May; % 7 lets
// 30 April count when it is a Sunday itself. If Whit Sunday falls on that day it moves a week
// forward: in 2008 both are 11 May, so the result is 4 May.
QDate THolidays::Muttertag(int jahr)
{
    const QDate ende(jahr, 4, 30);
    const QDate muttertag = ende.addDays(-(ende.dayOfWeek() % 7) + 14);
    if (muttertag == Ostersonntag(jahr).addDays(49))
        return muttertag.addDays(-7);
    return muttertag;
}

// The dates hold for any country or region; the selection happens in jahrBerechnen(). An invalid
// date means that the holiday does not exist in that year or the number is unknown, and setzen()
// skips it.
QDate THolidays::Feiertagsdatum(int nummer, int jahr)
{
    const auto ostern = [jahr](int tage) { return Ostersonntag(jahr).addDays(tage); };
    const auto advent = [jahr](int tage) { return VierterAdvent(jahr).addDays(tage); };
    switch (nummer) {
    case 1:
        return QDate(jahr, 1, 1);
    case 2:
        return QDate(jahr, 5, 1);
    case 3:
        return QDate(jahr, 10, 3);
    case 4:
        return QDate(jahr, 11, 1);
    case 5:
        // The first Advent Sunday is 21 days before the fourth, so -28 is the Sunday before it: 24
        // November in 2024.
        return advent(-28);
    case 6:
        return advent(-35);
    case 7:
        return QDate(jahr, 12, 25);
    case 8:
        return QDate(jahr, 12, 26);
    case 9:
        return ostern(-2);
    case 10:
        return ostern(0);
    case 11:
        return ostern(1);
    case 12:
        return ostern(39);
    case 13:
        return ostern(49);
    case 14:
        return ostern(50);
    case 15:
        return ostern(60);
    case 16:
        return QDate(jahr, 1, 6);
    case 17:
        return QDate(jahr, 8, 15);
    case 18:
        return QDate(jahr, 10, 31);
    case 19:
        // The Wednesday before the Sunday of number 5: in 2024 22 December less 32 days is 20
        // November.
        return advent(-32);
    case 20:
        return QDate(jahr, 5, 4);
    case 21:
        return QDate(jahr, 10, 26);
    case 22:
        return QDate(jahr, 8, 1);
    case 23:
        return QDate(jahr, 12, 8);
    case 24:
        return jahr >= 2019 ? QDate(jahr, 3, 8) : QDate();
    case 25:
        return jahr >= 2019 ? QDate(jahr, 9, 20) : QDate();
    case 26:
        return jahr == 2020 || jahr == 2025 ? QDate(jahr, 5, 8) : QDate();
    default:
        return {};
    }
}

// Carnival days count from Rosenmontag, Advent Sundays back from the fourth. The starts of the
// seasons (21 to 24) are fixed calendar dates, not the astronomical ones of the year.
QDate THolidays::Sondertagsdatum(int nummer, int jahr)
{
    const auto rosen = [jahr](int tage) { return Rosenmontag(jahr).addDays(tage); };
    const auto advent = [jahr](int tage) { return VierterAdvent(jahr).addDays(tage); };
    switch (nummer) {
    case 1:
        return QDate(jahr, 2, 2);
    case 2:
        return QDate(jahr, 2, 14);
    case 3:
        return rosen(-4);
    case 4:
        return rosen(0);
    case 5:
        return rosen(1);
    case 6:
        return rosen(2);
    case 7:
        return QDate(jahr, 3, 25);
    case 8:
        return Ostersonntag(jahr).addDays(-7);
    case 9:
        return Ostersonntag(jahr).addDays(-3);
    case 10:
        return Muttertag(jahr);
    case 11:
        return QDate(jahr, 6, 29);
    case 12:
        return QDate(jahr, 9, 8);
    case 13: {
        const QDate oktober(jahr, 10, 1);
        // First Sunday in October: 1 October 2024 is a Tuesday (2), so 5 days are added, giving 6
        // October. A Sunday adds 0.
        return oktober.addDays((7 - oktober.dayOfWeek()) % 7);
    }
    case 14:
        return QDate(jahr, 12, 8);
    case 15:
        return QDate(jahr, 12, 31);
    case 16:
        return advent(-21);
    case 17:
        return advent(-14);
    case 18:
        return advent(-7);
    case 19:
        return advent(0);
    case 20:
        return QDate(jahr, 12, 24);
    case 21:
        return QDate(jahr, 3, 21);
    case 22:
        return QDate(jahr, 6, 21);
    case 23:
        return QDate(jahr, 9, 23);
    case 24:
        return QDate(jahr, 12, 22);
    case 25:
        return QDate(jahr, 5, 4);
    case 26:
        return QDate(jahr, 10, 26);
    case 27:
        return QDate(jahr, 8, 1);
    case 28:
        return QDate(jahr, 10, 3);
    default:
        return {};
    }
}

QString THolidays::Feiertagsname(int nummer)
{
    return nummer >= 1 && nummer <= AnzahlFeiertage ? feiertage()[static_cast<size_t>(nummer)] : QString();
}

QString THolidays::Sondertagsname(int nummer)
{
    return nummer >= 1 && nummer <= AnzahlSondertage ? sondertage()[static_cast<size_t>(nummer)] : QString();
}

// Affects the names only; m_holidayName keeps its text until the next setDate().
void THolidays::NamenZuruecksetzen()
{
    feiertage() = standardFeiertage();
}

// Position n - 1 of the mask stands for holiday n, and any character but a blank marks it: the B
// for Brandenburg is at position 17, holiday 18. These texts are 23 characters long, so holidays
// 24 to 26 can only come from the version with a year. The region matters for Germany alone; rNone
// gives an empty mask.
QString THolidays::GetRegionaleFeiertage(TLand land, TRegion region)
{
    if (land == rOesterreich)
        return QStringLiteral("XX X  XXXXXXXXXXX   X X");
    if (land == rSchweiz)
        return QStringLiteral("XX    X    X         X ");
    switch (region) {
    case rBadenWuertenberg:
    case rBayern:
        return QStringLiteral("XXXXXXXXXXXXXXXX       ");
    case rBerlin:
    case rBremen:
    case rHamburg:
    case rNiedersachsen:
    case rSchleswigHolstein:
        return QStringLiteral("XXX XXXXXXXXXX         ");
    case rBrandenburg:
    case rMecklenburgVorpommern:
        return QStringLiteral("XXX XXXXXXXXXX   B     ");
    case rHessen:
        return QStringLiteral("XXX XXXXXXXXXXX        ");
    case rNordrheinWestfalen:
    case rRheinlandPfalz:
        return QStringLiteral("XXXXXXXXXXXXXXX        ");
    case rSaarland:
        return QStringLiteral("XXXXXXXXXXXXXXX X      ");
    case rSachsen:
        return QStringLiteral("XXX XXXXXXXXXX   XX    ");
    case rSachsenAnhalt:
        return QStringLiteral("XXX XXXXXXXXXX X X     ");
    case rThueringen:
        return QStringLiteral("XXX XXXXXXXXXX   X     ");
    case rNone:
        break;
    }
    return {};
}

// Adds to the basic mask the holidays that depend on the year and clears none. For Berlin in 2020
// it marks 24 and 26, in 2021 only 24.
QString THolidays::GetRegionaleFeiertage(TLand land, TRegion region, int jahr)
{
    QString maske = GetRegionaleFeiertage(land, region);
    if (land != rDeutschland || region == rNone)
        return maske;
    // The basic mask ends at 23 characters; without the padding, marking 24 to 26 would write past
    // its end.
    maske = maske.leftJustified(AnzahlFeiertage, QLatin1Char(' '));
    const auto markieren = [&maske](int nummer) { maske[nummer - 1] = QLatin1Char('X'); };
    const auto eine = [region](std::initializer_list<TRegion> regionen) {
        return std::find(regionen.begin(), regionen.end(), region) != regionen.end();
    };
    // The 500th anniversary of the Reformation was a holiday in every state.
    if (jahr == 2017 || (jahr >= 2018 && eine({rHamburg, rBremen, rNiedersachsen, rSchleswigHolstein})))
        markieren(18);
    if ((jahr >= 2019 && region == rBerlin) || (jahr >= 2023 && region == rMecklenburgVorpommern))
        markieren(24);
    if (jahr >= 2019 && region == rThueringen)
        markieren(25);
    if ((jahr == 2020 || jahr == 2025) && region == rBerlin)
        markieren(26);
    return maske;
}

// The codes: 0 is an ordinary day, 1 to 26 a built-in holiday, 101 to 126 a holiday from the
// personal mask, and a negative number a special day.
int THolidays::Tagescode(int tagImJahr) const
{
    return tagImJahr >= 1 && tagImJahr <= 366 ? m_codes[static_cast<size_t>(tagImJahr)] : 0;
}

// A later entry replaces an earlier one on the same day, so the order of calls decides which name
// wins. Invalid dates are dropped here, which lets the callers loop over holidays that a year does
// not have.
void THolidays::setzen(const QDate& tag, int code)
{
    if (tag.isValid())
        m_codes[static_cast<size_t>(tag.dayOfYear())] = code;
}

// Entered in rising order of precedence: special days, common holidays, those of the country, then
// the mask. So 3 October is first -28 and in Germany becomes 3. Within a list the later number
// wins: on 1 May 2008, also Ascension Day, code 12 replaces 2.
void THolidays::jahrBerechnen(int jahr)
{
    ++m_berechnungen;
    m_jahr = jahr;
    m_codes.fill(0);
    for (int n = 1; n <= AnzahlSondertage; ++n)
        setzen(Sondertagsdatum(n, jahr), -n);
    for (int n : {1, 2, 7, 12})
        setzen(Feiertagsdatum(n, jahr), n);
    switch (m_land) {
    case rDeutschland:
        // Includes holidays kept only in some states, whatever the region; the German names list
        // those states in brackets.
        for (int n : {3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 24, 25, 26})
            setzen(Feiertagsdatum(n, jahr), n);
        break;
    case rOesterreich:
        for (int n : {4, 8, 9, 10, 11, 13, 14, 15, 16, 17, 20, 21, 23})
            setzen(Feiertagsdatum(n, jahr), n);
        break;
    case rSchweiz:
        setzen(Feiertagsdatum(22, jahr), 22);
        break;
    }
    if (!m_personalHoliday.isEmpty()) {
        for (int n = 1; n <= AnzahlFeiertage && n <= m_personalHoliday.size(); ++n) {
            // Holidays the mask leaves blank keep the code entered above. With only position 3
            // marked, 1 November in Germany gets 104, while 3 October stays 3.
            if (m_personalHoliday.at(n - 1) != QLatin1Char(' '))
                setzen(Feiertagsdatum(n, jahr), 100 + n);
        }
    }
}

void THolidays::setDate(const QDate& value)
{
    // A refused date leaves the old date and both names as they were.
    if (!value.isValid() || value <= QDate(1899, 12, 30)) {
        emit OnInvalidDate(this);
        return;
    }
    m_date = value;
    // Only a change of year rebuilds the table, which is why the setters call jahrBerechnen()
    // themselves.
    if (value.year() != m_jahr)
        jahrBerechnen(value.year());
    m_holidayName.clear();
    m_specialdayName.clear();
    const int code = Tagescode(value.dayOfYear());
    if (code >= 1 && code <= 99) {
        m_holidayName = Feiertagsname(code) + Festtagszeichen;
        emit OnHoliday(this, m_holidayName);
    } else if (code > 99) {
        m_holidayName = Feiertagsname(code - 100);
        emit OnHoliday(this, m_holidayName);
    } else if (code < 0) {
        m_specialdayName = Sondertagsname(-code);
        emit OnSpecialday(this, m_specialdayName);
    }
    // Entries have the form "05.07.=Sommerfest", with the dot after the month as part of the key.
    // The first match replaces the holiday name, while a special day's name stays. The signals are
    // already out by then and carry the name from the table.
    const QString schluessel = value.toString(QStringLiteral("dd.MM."));
    for (const QString& zeile : m_privateHolidayList) {
        const qsizetype gleich = zeile.indexOf(QLatin1Char('='));
        if (gleich >= 0 && zeile.left(gleich) == schluessel) {
            m_holidayName = zeile.mid(gleich + 1);
            break;
        }
    }
}

void THolidays::setLand(TLand land)
{
    m_land = land;
    if (land == rOesterreich || land == rSchweiz) {
        for (QString& name : feiertage()) {
            // Cuts the list of German states: "Allerheiligen (BW, BY, NRW, RP, Saarland)" becomes
            // "Allerheiligen". The shared names stay cut after a switch back to Germany, until
            // NamenZuruecksetzen() is called.
            const qsizetype klammer = name.indexOf(QLatin1Char('('));
            if (klammer >= 0)
                name = name.left(klammer).trimmed().left(MaxNamenslaenge);
        }
    }
    // The year has not changed, so setDate() alone would keep the table of the old country. The
    // call after it renews the names and emits the signals again.
    jahrBerechnen(m_date.year());
    setDate(m_date);
}

void THolidays::setRegion(TRegion region)
{
    m_region = region;
    jahrBerechnen(m_date.year());
    setDate(m_date);
}

void THolidays::setPersonalHoliday(const QString& maske)
{
    m_personalHoliday = maske;
    // A blank mask marks nothing, so the holidays of the country apply alone; setLand() rebuilds
    // the table for that.
    if (maske.trimmed().isEmpty()) {
        setLand(m_land);
        return;
    }
    feiertage()[20] = QStringLiteral("St. Florian");
    // Pads a short mask with blanks but does not cut a long one. Every other character becomes X,
    // so "1 b" is stored as "X X" followed by blanks.
    QString normiert = maske.leftJustified(Maskenlaenge, QLatin1Char(' '));
    for (QChar& zeichen : normiert) {
        if (zeichen != QLatin1Char(' '))
            zeichen = QLatin1Char('X');
    }
    m_personalHoliday = normiert;
    jahrBerechnen(m_date.year());
    setDate(m_date);
}

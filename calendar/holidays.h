#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>

// Legal holidays of Germany, Austria and Switzerland and notable days that are no holidays ("special days"),
// with their German names. A whole year is computed at once into a table of day codes; every query after that
// is a look-up, which is what a calendar needs when it asks for each of its cells.
class THolidays final : public QObject
{
    Q_OBJECT
public:
    enum TLand
    {
        rDeutschland,
        rOesterreich,
        rSchweiz
    };
    Q_ENUM(TLand)
    enum TRegion
    {
        rBadenWuertenberg,
        rBayern,
        rBerlin,
        rBrandenburg,
        rBremen,
        rHamburg,
        rHessen,
        rMecklenburgVorpommern,
        rNiedersachsen,
        rNordrheinWestfalen,
        rRheinlandPfalz,
        rSaarland,
        rSachsen,
        rSachsenAnhalt,
        rSchleswigHolstein,
        rThueringen,
        rNone
    };
    Q_ENUM(TRegion)

    // Holidays 24 to 26 were introduced by single states after the first 23; each exists from its first year
    // on.
    static constexpr int AnzahlFeiertage = 26;
    // A personal mask is padded to the length of the first 23 holidays.
    static constexpr int Maskenlaenge = 23;
    static constexpr int AnzahlSondertage = 28;
    static constexpr int MaxNamenslaenge = 45;

    explicit THolidays(QObject* parent = nullptr);

    QDate Date() const { return m_date; }
    void setDate(const QDate& value);

    TLand Land() const { return m_land; }
    void setLand(TLand land);
    TRegion Region() const { return m_region; }
    void setRegion(TRegion region);
    QString PersonalHoliday() const { return m_personalHoliday; }
    void setPersonalHoliday(const QString& maske);
    // Lines "DD.MM.=name"; a matching line names that day as a holiday in every year.
    QStringList PrivateHolidayList() const { return m_privateHolidayList; }
    void setPrivateHolidayList(const QStringList& liste) { m_privateHolidayList = liste; }

    // A legal holiday's name ends in a no-break space; personal and private holidays have none.
    QString HolidayName() const { return m_holidayName; }
    QString SpecialdayName() const { return m_specialdayName; }
    bool IsHoliday() const { return !m_holidayName.isEmpty(); }
    bool IsSpecialday() const { return !m_specialdayName.isEmpty(); }

    // Code of a day of the computed year: 0 nothing, 1..26 legal holiday, 101..126 personal holiday,
    // -1..-28 special day.
    int Tagescode(int tagImJahr) const;
    // How often a year table has been computed; lets callers see that moving within a year is a look-up.
    int JahrBerechnungen() const { return m_berechnungen; }

    // The mask of the first 23 holidays, as it held before 2017.
    static QString GetRegionaleFeiertage(TLand land, TRegion region);
    // The mask of a German state in a given year, with the holidays it introduced later from their first year
    // (and the one-off days); for earlier years, other countries and rNone the same marks as above.
    static QString GetRegionaleFeiertage(TLand land, TRegion region, int jahr);
    static QDate Ostersonntag(int jahr);
    static QDate VierterAdvent(int jahr);
    static QDate Rosenmontag(int jahr);
    static QDate Muttertag(int jahr);
    // Invalid for a year in which the holiday did not exist.
    static QDate Feiertagsdatum(int nummer, int jahr);
    static QDate Sondertagsdatum(int nummer, int jahr);
    // The shared name tables (1-based); the country and the personal mask may shorten names for the whole
    // run.
    static QString Feiertagsname(int nummer);
    static QString Sondertagsname(int nummer);
    // Back to the names at program start (tests use several countries in one run).
    static void NamenZuruecksetzen();

signals:
    void OnHoliday(THolidays* sender, const QString& name);
    void OnSpecialday(THolidays* sender, const QString& name);
    void OnInvalidDate(THolidays* sender);

private:
    void jahrBerechnen(int jahr);
    void setzen(const QDate& tag, int code);

    QDate m_date;
    int m_jahr = 0;
    std::array<int, 367> m_codes{};
    TLand m_land = rDeutschland;
    TRegion m_region = rSachsenAnhalt;
    QString m_personalHoliday;
    QStringList m_privateHolidayList;
    QString m_holidayName;
    QString m_specialdayName;
    int m_berechnungen = 0;
};

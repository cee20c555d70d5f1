/*
 * Models a date picker: one chosen date fills a grid of six week rows, which is then read cell by
 * cell. setDatum parses the text, stores the date and refills the grid; Zelle joins the stored
 * text and day with colours, asking the holiday calculator for names. Until a first successful
 * setDatum the grid holds just its weekday headings.
 */
#include "calendar/kalenderblatt.h"

#include "common/standardproceduren.h"
#include "calendar/kalendernamen.h"

namespace {

const QString Datumsformat = QStringLiteral("dd.MM.yyyy");

QDate mitTag(int jahr, int monat, int tag)
{
    // The first exists in every month, so it can supply the length: 29 February 2024 moved to 2023
    // gives min(29, 28), the 28th. A month outside 1 to 12 has length 0 and yields an invalid
    // date.
    const QDate erster(jahr, monat, 1);
    return QDate(jahr, monat, qMin(tag, erster.daysInMonth()));
}

} // namespace

TKalenderBlatt::TKalenderBlatt()
{
    m_feiertage.setLand(THolidays::rDeutschland);
    sNation = QStringLiteral("D");
    setHeute(QDate::currentDate());
    // Written once; monatFuellen starts at row 1 and leaves these headings alone.
    for (int spalte = 1; spalte < Spalten; ++spalte)
        m_texte[0][static_cast<size_t>(spalte)] = WochentagKurz(spalte);
    m_texte[0][0] = QStringLiteral("KW");
}

bool TKalenderBlatt::setDatum(const QString& text)
{
    const QDate datum = QDate::fromString(text, Datumsformat);
    if (!datum.isValid())
        return false;
    m_dDate = datum;
    sDatum = text;
    m_myDate.Jahr = datum.toString(QStringLiteral("yyyy"));
    m_myDate.Monat = datum.toString(QStringLiteral("MM"));
    m_myDate.Tag = datum.toString(QStringLiteral("dd"));
    // Works from m_dDate, so the new date has to be stored first.
    monatFuellen();
    return true;
}

bool TKalenderBlatt::setNation(const QString& nation)
{
    if (nation == QLatin1String("A"))
        m_feiertage.setLand(THolidays::rOesterreich);
    else if (nation == QLatin1String("CH"))
        m_feiertage.setLand(THolidays::rSchweiz);
    else if (nation == QLatin1String("D"))
        m_feiertage.setLand(THolidays::rDeutschland);
    else
        return false;
    sNation = nation;
    return true;
}

void TKalenderBlatt::setHeute(const QDate& heute)
{
    m_heute = heute;
    sHeute = heute.toString(Datumsformat);
}

QDate TKalenderBlatt::MitMonat(int monat) const
{
    return mitTag(m_dDate.year(), monat, m_dDate.day());
}

QDate TKalenderBlatt::MitJahr(int jahr) const
{
    return mitTag(jahr, m_dDate.month(), m_dDate.day());
}

QDate TKalenderBlatt::JahrEingabe(const QString& text) const
{
    // An invalid result tells the caller to keep the current date.
    if (text.size() != 4 || text == m_myDate.Jahr)
        return {};
    bool zahl = false;
    const int jahr = text.toInt(&zahl);
    if (!zahl || jahr < 1)
        return {};
    return MitJahr(jahr);
}

QString TKalenderBlatt::MonatsTitel() const
{
    return MonatsName(m_dDate.month()) + QLatin1Char(' ') + m_myDate.Jahr;
}

void TKalenderBlatt::monatFuellen()
{
    const int jahr = m_dDate.year();
    const int monat = m_dDate.month();
    const QDate erster(jahr, monat, 1);
    // With 30 days starting on a Wednesday, f is 3 and the count starts at -2: Monday and Tuesday
    // get -1 and 0 and stay empty, Wednesday gets 1.
    const int f = erster.dayOfWeek();
    const int n = erster.daysInMonth();
    int zaehler = 1 - f; // the count of the cell before Monday of row 1
    // After the inner loop zaehler stands at the row's Sunday; up to n + 6 its Monday is still in
    // the month. In that 30-day month row 5 ends at 33 and takes the week of the 30th, while row 6
    // ends at 40, beyond 36, and gets none.
    for (int zeile = 1; zeile < Zeilen; ++zeile) {
        auto& texte = m_texte[static_cast<size_t>(zeile)];
        auto& tage = m_tage[static_cast<size_t>(zeile)];
        for (int spalte = 1; spalte < Spalten; ++spalte) {
            ++zaehler;
            const bool tag = zaehler >= 1 && zaehler <= n;
            texte[static_cast<size_t>(spalte)] = tag ? QString::number(zaehler) : QString();
            tage[static_cast<size_t>(spalte)] = tag ? QDate(jahr, monat, zaehler) : QDate();
        }
        // A row carries the week of its last day in the month; a row without days carries none.
        texte[0] = zaehler >= 1 && zaehler <= n + 6
                       ? QString::number(KalenderWoche(QDate(jahr, monat, qMin(zaehler, n))))
                       : QString();
    }
}

QDate TKalenderBlatt::TagDerZelle(int zeile, int spalte) const
{
    if (zeile < 1 || zeile >= Zeilen || spalte < 1 || spalte >= Spalten)
        return {};
    return m_tage[static_cast<size_t>(zeile)][static_cast<size_t>(spalte)];
}

KalenderZelle TKalenderBlatt::Zelle(int zeile, int spalte)
{
    // Later assignments override earlier ones: a special day replaces Saturday grey, a holiday
    // replaces both, and column 7 ends up red whatever the day is, heading included.
    KalenderZelle zelle;
    if (zeile < 0 || zeile >= Zeilen || spalte < 0 || spalte >= Spalten)
        return zelle;
    zelle.text = m_texte[static_cast<size_t>(zeile)][static_cast<size_t>(spalte)];
    if (zeile == 0 || spalte == 0)
        zelle.hintergrund = KalenderFarbe::Silber;
    if (spalte == 6 && zeile > 0)
        zelle.schrift = KalenderFarbe::Grau;
    zelle.datum = TagDerZelle(zeile, spalte);
    if (zelle.datum.isValid()) {
        if (zelle.datum == m_dDate)
            zelle.hintergrund = KalenderFarbe::Gelb;
        zelle.heuteRing = zelle.datum == m_heute;
        const auto [feiertag, sondertag] = NamenDerZelle(zeile, spalte);
        if (!sondertag.isEmpty())
            zelle.schrift = KalenderFarbe::Blau;
        if (!feiertag.isEmpty())
            zelle.schrift = feiertag.contains(QChar(0x00A0)) ? KalenderFarbe::Hellrot : KalenderFarbe::Rot;
    }
    if (spalte == 7)
        zelle.schrift = KalenderFarbe::Rot;
    return zelle;
}

std::pair<QString, QString> TKalenderBlatt::NamenDerZelle(int zeile, int spalte)
{
    const QDate tag = TagDerZelle(zeile, spalte);
    // Days before the calculator's first day have no names; asking it would leave the last day's names
    // standing.
    if (!tag.isValid() || tag <= QDate(1899, 12, 30))
        return {};
    // Moves the shared calculator to this day; both names are read from that state, so the order
    // matters.
    m_feiertage.setDate(tag);
    return {m_feiertage.HolidayName(), m_feiertage.SpecialdayName()};
}

QPoint TKalenderBlatt::Fensterposition(const QPoint& maus, const QRect& bildschirm)
{
    // Worked out relative to the screen's corner, which is added back at the end so that other
    // monitors work too. On a width of 1920, x = 1600 exceeds 1550 and becomes 1560.
    const int x = maus.x() - bildschirm.left();
    const int y = maus.y() - bildschirm.top();
    const int links = x > bildschirm.width() - 370 ? bildschirm.width() - 360 : x;
    const int oben = y > bildschirm.height() - 350 ? bildschirm.height() - 330 : y + 30;
    return {bildschirm.left() + links, bildschirm.top() + oben};
}

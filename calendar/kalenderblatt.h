#pragma once

#include "calendar/holidays.h"

#include <QDate>
#include <QPoint>
#include <QRect>
#include <QString>
#include <array>

// Colours as 0xRRGGBB, so the sheet stays free of the GUI libraries.
namespace KalenderFarbe {
constexpr quint32 Schwarz = 0x000000;
constexpr quint32 Weiss = 0xFFFFFF;
constexpr quint32 Silber = 0xC0C0C0;
constexpr quint32 Grau = 0x808080;
constexpr quint32 Gelb = 0xFFFF00;
constexpr quint32 Blau = 0x0000FF;
constexpr quint32 Rot = 0xFF0000;
constexpr quint32 Hellrot = 0xFFA3A3;
} // namespace KalenderFarbe

struct KalenderZelle
{
    QString text;
    QDate datum; // invalid for header, week numbers and empty cells
    quint32 hintergrund = KalenderFarbe::Weiss;
    quint32 schrift = KalenderFarbe::Schwarz;
    bool heuteRing = false; // a red ring around the cell, drawn over the background
};

// Everything the date picker shows, without painting: the chosen date, the month grid with week numbers and
// the colours of each cell, and the names of a day. The window only draws what this returns.
class TKalenderBlatt final
{
public:
    static constexpr int Spalten = 8;
    static constexpr int Zeilen = 7;

    struct TMyDate
    {
        QString Tag;
        QString Monat;
        QString Jahr;
    };

    TKalenderBlatt();

    // Text "DD.MM.YYYY"; false (and nothing changed) when it is no such date.
    bool setDatum(const QString& text);
    QString Datum() const { return sDatum; }
    QDate dDate() const { return m_dDate; }
    const TMyDate& MyDate() const { return m_myDate; }

    // "D", "A" or "CH"; any other value changes nothing and gives false.
    bool setNation(const QString& nation);
    QString Nation() const { return sNation; }

    void setHeute(const QDate& heute);
    QString Heute() const { return sHeute; }

    THolidays& Feiertage() { return m_feiertage; }

    // The chosen date moved by whole months; a day the target month lacks becomes its last day.
    QDate MonatVerschoben(int monate) const { return m_dDate.addMonths(monate); }
    // The chosen date in another month or year of the same day, clamped to the month's last day.
    QDate MitMonat(int monat) const;
    QDate MitJahr(int jahr) const;
    // Typed text of the year field: the new date once it holds four characters other than the shown year.
    QDate JahrEingabe(const QString& text) const;

    QString MonatsTitel() const;
    QString OkBeschriftung() const { return sDatum + QStringLiteral("  "); }
    QString HeuteBeschriftung() const { return QStringLiteral("Heute (") + sHeute + QLatin1Char(')'); }

    // The cell at row 0..6, column 0..7 with its colours; asks the holiday calculator for day cells.
    KalenderZelle Zelle(int zeile, int spalte);
    // The day of a cell, invalid when the cell shows no day.
    QDate TagDerZelle(int zeile, int spalte) const;
    // Holiday and special-day name of the cell's day; both empty for other cells.
    std::pair<QString, QString> NamenDerZelle(int zeile, int spalte);

    // Top-left corner of the window for a mouse position on a screen of the given geometry.
    static QPoint Fensterposition(const QPoint& maus, const QRect& bildschirm);

private:
    void monatFuellen();

    THolidays m_feiertage;
    QDate m_dDate;
    QString sDatum;
    TMyDate m_myDate;
    QString sHeute;
    QDate m_heute;
    QString sNation;
    std::array<std::array<QString, Spalten>, Zeilen> m_texte{};
    std::array<std::array<QDate, Spalten>, Zeilen> m_tage{};
};

#pragma once

#include "calendar/kalenderblatt.h"

#include <QDialog>
#include <QPoint>
#include <QSpinBox>

class QLabel;
class QListWidget;
class QPushButton;

// The month grid of the date picker; draws the sheet's cells and reports the cell under the mouse.
class TKalenderGitter final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ZellenBreite = 25;
    static constexpr int ZellenHoehe = 20;

    explicit TKalenderGitter(TKalenderBlatt& blatt, QWidget* parent = nullptr);
    // Cell at a point of the widget; {-1, -1} outside.
    static std::pair<int, int> ZelleBei(const QPoint& punkt);
    static QRect ZellenRechteck(int zeile, int spalte);

signals:
    void ZelleUeberfahren(int zeile, int spalte);
    void ZelleGeklickt(int zeile, int spalte);
    void ZelleDoppelGeklickt(int zeile, int spalte);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TKalenderBlatt& m_blatt;
};

// Year field: the arrows step within 1950 to 2020, a typed four-digit year is taken as it is.
class TJahrFeld final : public QSpinBox
{
    Q_OBJECT
public:
    static constexpr int PfeilMin = 1950;
    static constexpr int PfeilMax = 2020;

    explicit TJahrFeld(QWidget* parent = nullptr);
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
};

// Modal date picker "Kalender": one month with week numbers, holidays and special days.
class TformKalender2015 final : public QDialog
{
    Q_OBJECT
public:
    explicit TformKalender2015(QWidget* parent = nullptr);

    // "DD.MM.YYYY"; writing moves the window to that date or reports "Datum ungültig!" and keeps the old one.
    QString Datum() const { return m_blatt.Datum(); }
    void setDatum(const QString& text);
    // "D", "A" or "CH".
    QString Nation() const { return m_blatt.Nation(); }
    void setNation(const QString& nation);

    // Opens the picker modally near the mouse with `datum` (today when invalid). True and `datum` set to the
    // chosen day when the user confirmed.
    bool Waehlen(QDate& datum, const QPoint& mausPosition);
    // The same for the text of a date field: a text with a blank (an unfilled field) opens on today.
    bool Waehlen(QString& datum, const QPoint& mausPosition);

    TKalenderBlatt& Blatt() { return m_blatt; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnZurueckClick();
    void btnVorClick();
    void btnHeuteClick();
    void lbMonatClick(int zeile);
    void editJahrChange(const QString& text);
    void gridKalenderMouseMove(int zeile, int spalte);
    void gridKalenderClick(int zeile, int spalte);
    void gridKalenderDblClick(int zeile, int spalte);
    void datumSetzen(const QDate& datum);

    TKalenderBlatt m_blatt;
    QPoint m_maus;
    bool m_mausGesetzt = false;
    bool m_anzeigen = false; // true while the controls are updated from the date

    QPushButton* btnZurueck = nullptr;
    QPushButton* btnVor = nullptr;
    QLabel* lblMonat = nullptr;
    TKalenderGitter* gridKalender = nullptr;
    QListWidget* lbMonat = nullptr;
    TJahrFeld* editJahr = nullptr;
    QLabel* lblFeiertag = nullptr;
    QLabel* lblSondertag = nullptr;
    QPushButton* btnHeute = nullptr;
    QPushButton* btnOK = nullptr;
};

#pragma once

#include <QString>
#include <QStringList>

// What the composer window shows and checks, without the window.

// The size label of the attachment list (`GroesseDerAnhaengeBerechnen`).
struct Anlagenanzeige
{
    bool sichtbar = false;
    QString text;
    QString farbe; // "green", "teal", "red"
};
Anlagenanzeige GroesseDerAnhaengeBerechnen(const QStringList& pfade);

// The status line while the data is written.
QString Fortschrittstext(qint64 bisher, qint64 erwartet);
// The bar's value: bisher / erwartet * 100, cut to a whole number (0 when nothing is expected).
int Fortschrittsprozent(qint64 bisher, qint64 erwartet);

// Steps 1 and 2 of "Mail senden": the German error for a recipient that cannot be used, else empty.
QString EmpfaengerFehler(const QString& empfaenger, bool blindkopieSichtbar);

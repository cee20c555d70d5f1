/*
 * Works out the composer's texts, colours and checks from plain values, without touching a widget.
 */
#include "mail/komposition.h"

#include <QFileInfo>

Anlagenanzeige GroesseDerAnhaengeBerechnen(const QStringList& pfade)
{
    qint64 summe = 0;
    for (const QString& pfad : pfade) {
        const QFileInfo info(pfad);
        // A missing or unreadable file counts as -1; alone it makes the sum -1, which hides the
        // label.
        summe += info.isFile() && info.isReadable() ? info.size() : -1;
    }
    Anlagenanzeige a;
    a.sichtbar = summe > 0;
    QString groesse;
    // Decimal units, cut off: 9999 stays "9999 Bytes", 10000 gives "10 KBytes", 1500000 "1500
    // KBytes" in teal, 10000000 "10 MB" in red.
    if (summe <= 9999) {
        groesse = QStringLiteral("%1 Bytes").arg(summe);
        a.farbe = QStringLiteral("green");
    } else if (summe <= 9999999) {
        groesse = QStringLiteral("%1 KBytes").arg(summe / 1000);
        a.farbe = summe > 999999 ? QStringLiteral("teal") : QStringLiteral("green");
    } else {
        groesse = QStringLiteral("%1 MB").arg(summe / 1000000);
        a.farbe = QStringLiteral("red");
    }
    a.text = QStringLiteral("Anlagen: %1, Größe: %2").arg(pfade.size()).arg(groesse);
    return a;
}

QString Fortschrittstext(qint64 bisher, qint64 erwartet)
{
    // `bisher` alone picks the unit for both numbers: 2048 of 5000 reads "2 von 4 kBytes".
    if (bisher < 1024)
        return QStringLiteral("Mail wird gesendet. Bisher übertragen: %1 von %2 Bytes").arg(bisher).arg(erwartet);
    return QStringLiteral("Mail wird gesendet. Bisher übertragen: %1 von %2 kBytes").arg(bisher / 1024).arg(erwartet / 1024);
}

int Fortschrittsprozent(qint64 bisher, qint64 erwartet)
{
    if (erwartet <= 0)
        return 0;
    // Held to 0..100, as more than expected may be sent: 150 of 100 gives 100.
    return static_cast<int>(qBound(qint64(0), bisher * 100 / erwartet, qint64(100)));
}

QString EmpfaengerFehler(const QString& empfaenger, bool blindkopieSichtbar)
{
    if (empfaenger.trimmed().isEmpty())
        return QStringLiteral("Bitte geben Sie einen Empfänger an!");
    // With the blind copy field visible, only emptiness is checked.
    if (!blindkopieSichtbar && (!empfaenger.contains(QLatin1Char('@')) || !empfaenger.contains(QLatin1Char('.'))))
        return QStringLiteral("Ungültige Empfängeradresse!");
    return {};
}

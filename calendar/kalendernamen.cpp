/*
 * Looks up German calendar names in two fixed tables. Each table is built on the first call and
 * kept for later ones.
 */
#include "calendar/kalendernamen.h"

#include <array>

QString MonatsName(int monat)
{
    static const std::array<QString, 12> namen = {
        QStringLiteral("Januar"),  QStringLiteral("Februar"),  QString::fromUtf8("März"),
        QStringLiteral("April"),   QStringLiteral("Mai"),      QStringLiteral("Juni"),
        QStringLiteral("Juli"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("Oktober"), QStringLiteral("November"), QStringLiteral("Dezember")};
    // The range check comes before the index is formed, so 0 or 13 never reaches the array; month
    // 3 reads element 2.
    return monat >= 1 && monat <= 12 ? namen[static_cast<size_t>(monat - 1)] : QString();
}

QString WochentagKurz(int wochentag)
{
    static const std::array<QString, 7> namen = {
        QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"), QStringLiteral("Do"),
        QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("So")};
    return wochentag >= 1 && wochentag <= 7 ? namen[static_cast<size_t>(wochentag - 1)] : QString();
}

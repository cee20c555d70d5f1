#pragma once

#include "assignment/zuordnungshost.h"

#include <QStringList>

// The host of a form under test: records what the form asks of it, in order, and gives it an inbox.
class Hostdouble final : public Zuordnungshost
{
public:
    QStringList aufrufe;
    QString eingang;
    void DateiZeigen(const QString& fileName) override { aufrufe << QStringLiteral("DateiZeigen ") + fileName; }
    void DateiVerbergen() override { aufrufe << QStringLiteral("DateiVerbergen"); }
    bool VorBelegzuordnung(QString& fileName) override
    {
        aufrufe << QStringLiteral("VorBelegzuordnung ") + fileName;
        return true;
    }
    void KfzKzSuchen() override { aufrufe << QStringLiteral("KfzKzSuchen"); }
    void NachBelegzuordnung() override { aufrufe << QStringLiteral("NachBelegzuordnung"); }
    QString TirvoExpPfad() override
    {
        aufrufe << QStringLiteral("TirvoExpPfad");
        return eingang;
    }
};

#pragma once

#include "assignment/zuordnungshost.h"

#include <QStringList>

#include <functional>

// The host of a form under test: records what the form asks of it, in order, and gives it an inbox.
class Hostdouble final : public Zuordnungshost
{
public:
    QStringList aufrufe;
    QString eingang;
    // The text the shown document carries (none unless set).
    Dokumenttext text;
    bool mitText = false;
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
    std::function<Dokumenttext()> DokumenttextLeser(const QString&) override
    {
        if (!mitText)
            return {};
        return [t = text] { return t; };
    }
};

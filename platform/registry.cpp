/*
 * Reads and writes named per-user values through QSettings, opening a short-lived settings object
 * for each access; a changed value is flushed when that object is destroyed at the end of the
 * statement. One shared path chooses the store: while it is empty the native one is used,
 * otherwise that INI file.
 */
#include "platform/registry.h"

#include <QProcessEnvironment>

namespace registry {
namespace {

QString& umgelenkteDatei()
{
    // The environment is read once, on first use; afterwards the path changes only through the
    // returned reference.
    static QString datei = qEnvironmentVariable("ABLAVO_REGISTRY_DATEI");
    return datei;
}

std::unique_ptr<QSettings> oeffnen()
{
    if (!umgelenkteDatei().isEmpty())
        return std::make_unique<QSettings>(umgelenkteDatei(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kestrova GmbH"),
                                       QStringLiteral("AblavoTIRVO"));
}

} // namespace

QString Speicherort()
{
    return oeffnen()->fileName();
}

void SpeicherortUmlenken(const QString& iniDatei)
{
    umgelenkteDatei() = iniDatei;
}

QString LeseString(const QString& name, const QString& vorgabe)
{
    return oeffnen()->value(name, vorgabe).toString();
}

void SchreibeString(const QString& name, const QString& wert)
{
    oeffnen()->setValue(name, wert);
}

int LeseInteger(const QString& name, int vorgabe)
{
    bool ok = false;
    // Stored text that is no number, such as "abc", yields the caller's default instead of 0.
    const int wert = oeffnen()->value(name, vorgabe).toInt(&ok);
    return ok ? wert : vorgabe;
}

void SchreibeInteger(const QString& name, int wert)
{
    oeffnen()->setValue(name, wert);
}

bool LeseBool(const QString& name, bool vorgabe)
{
    return LeseInteger(name, vorgabe ? 1 : 0) != 0;
}

void SchreibeBool(const QString& name, bool wert)
{
    SchreibeInteger(name, wert ? 1 : 0);
}

bool WertExistiert(const QString& name)
{
    return oeffnen()->contains(name);
}

} // namespace registry

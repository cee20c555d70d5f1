#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// Per-user values of the program. On Windows they live under HKEY_CURRENT_USER\Software\Kestrova GmbH\AblavoTIRVO,
// elsewhere in the native settings file of that organisation and product. Integers and yes/no values are numbers.
namespace registry {

inline constexpr auto ProductRegKey = "\\Software\\Kestrova GmbH\\AblavoTIRVO\\";

// The file the values live in on this machine (empty on Windows, where the registry itself is used).
QString Speicherort();

// Tests and the demo point the values at a file of their own (INI format).
void SpeicherortUmlenken(const QString& iniDatei);

QString LeseString(const QString& name, const QString& vorgabe = {});
void SchreibeString(const QString& name, const QString& wert);
int LeseInteger(const QString& name, int vorgabe = 0);
void SchreibeInteger(const QString& name, int wert);
bool LeseBool(const QString& name, bool vorgabe = false);
void SchreibeBool(const QString& name, bool wert);
bool WertExistiert(const QString& name);

} // namespace registry

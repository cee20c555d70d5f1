#pragma once

#include <QString>

// Names that come from outside (attachment names, content ids, subjects that become file names, dropped names)
// and become files in one of the program's folders. Whatever such a name says, the file stays in that folder.
namespace aussenname {

// The name as a plain file name: only its last path component ("/" and "\" both separate), with ":", NUL and
// control characters made "_", at most 200 characters (the extension kept); "", "." and ".." (also after trimming)
// become `ersatz`.
QString Bereinigt(const QString& name, const QString& ersatz);

// The path of the cleaned name in `ordner`, empty when it would still not lie directly in that folder.
QString PfadIn(const QString& ordner, const QString& name, const QString& ersatz);

} // namespace aussenname

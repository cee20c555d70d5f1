#pragma once

#include <QString>

// The settings tables are created and extended with the statements the program has always used (Jet SQL).
// This is the one place where they are turned into the dialect of the database that actually holds them.
enum class EinstellungsBackend { SQLite, Firebird };

namespace jetsql {

QString Uebersetzen(const QString& jetStatement, EinstellungsBackend backend);

} // namespace jetsql

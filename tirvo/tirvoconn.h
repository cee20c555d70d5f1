#pragma once

#include <QSqlDatabase>
#include <QString>

// All reads of the TIRVO database go through one Qt SQL connection of this name (QIBASE on the Firebird client
// library, or QODBC for an agency's own connection string).
namespace tirvo {

inline constexpr auto VerbindungsName = "TIRVOConn";

// The connection; invalid until the connection set-up has opened it.
QSqlDatabase TIRVOConn();

} // namespace tirvo

#pragma once

#include <QSqlDatabase>
#include <QString>

#include <ibase.h>

#include <optional>

// What the direct calls of the Firebird client share (the memo stream, the session's look-ups).
namespace tirvo {

// Qt's Firebird driver hands out the client's handle of its attachment by value; none for another driver.
std::optional<isc_db_handle> NativerHandle(const QSqlDatabase& db);

// The client's messages of a status vector, in one line.
QString IscText(const ISC_STATUS* status);

} // namespace tirvo

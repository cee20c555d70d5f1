/*
 * Takes the client handle out of a Qt connection and turns status vectors into text for direct
 * client calls.
 */
#include "tirvo/iscbasis.h"

#include <QSqlDriver>
#include <QVariant>

#include <array>

namespace tirvo {

std::optional<isc_db_handle> NativerHandle(const QSqlDatabase& db)
{
    if (db.driverName() != QLatin1String("QIBASE") || !db.driver())
        return std::nullopt;
    const QVariant h = db.driver()->handle();
    // The metatype must match exactly before the cast below; a handle of 0 also counts as none.
    if (!h.isValid() || h.metaType() != QMetaType::fromType<isc_db_handle>())
        return std::nullopt;
    const auto wert = *static_cast<const isc_db_handle*>(h.constData());
    return wert ? std::optional<isc_db_handle>(wert) : std::nullopt;
}

QString IscText(const ISC_STATUS* status)
{
    QString text;
    std::array<char, 512> puffer{};
    const ISC_STATUS* s = status;
    // Each call moves s on to the next message and returns 0 after the last.
    while (fb_interpret(puffer.data(), puffer.size(), &s) > 0) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QString::fromUtf8(puffer.data());
    }
    return text;
}

} // namespace tirvo

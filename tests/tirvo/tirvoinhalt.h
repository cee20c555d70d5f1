#pragma once

#include "tirvo/tirvoconn.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QVariant>

#include <zlib.h>

// A document's content as TIRVO means it, read without the view's code: the whole column MEMO through Qt's driver,
// inflated in one piece when COMPRESSION is "1". Empty when the row or its content is missing.
inline QByteArray TirvoInhalt(const QString& id)
{
    QSqlQuery q(tirvo::TIRVOConn());
    q.prepare(QStringLiteral("select MEMO, COMPRESSION from BRIEFE where TIRVOIDNR = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return {};
    const QByteArray roh = q.value(0).toByteArray();
    if (q.value(1).toString() != QLatin1String("1"))
        return roh;
    QByteArray aus(16 * 1024 * 1024, Qt::Uninitialized);
    uLongf laenge = uLongf(aus.size());
    if (uncompress(reinterpret_cast<Bytef*>(aus.data()), &laenge, reinterpret_cast<const Bytef*>(roh.constData()),
                   uLong(roh.size())) != Z_OK)
        return {};
    aus.resize(qsizetype(laenge));
    return aus;
}

/*
 * Packs query rows into flat byte strings and serves them to a table view cell by cell.
 * ZeilePacken writes the fields of a row one after another, and Wert finds a cell again by walking
 * over the lengths of the fields before it. Beginnen sets the columns and drops the old rows, so
 * it comes before the first Anhaengen of a result. data() builds the shown text from Wert on each
 * call and stores nothing unpacked.
 */
#include "maintenance/ergebnismodell.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QtEndian>

namespace sqldirekt {

namespace {

// Per field: a tag byte, the length (4 bytes), the content.
enum Kennung : char
{
    Null = 0,
    Text = 1,
    Bytes = 2
};

void feldAnhaengen(QByteArray& zeile, Kennung k, const QByteArray& inhalt)
{
    char kopf[5];
    kopf[0] = k;
    // Little-endian on both sides, since feldStelle and Wert read the length back from offset 1
    // behind the tag.
    qToLittleEndian<quint32>(quint32(inhalt.size()), kopf + 1);
    zeile.append(kopf, 5);
    zeile.append(inhalt);
}

// Start of field `spalte` in `zeile`, or -1.
qsizetype feldStelle(const QByteArray& zeile, int spalte)
{
    qsizetype stelle = 0;
    for (int i = 0; i < spalte; ++i) {
        if (stelle + 5 > zeile.size())
            return -1;
        stelle += 5 + qFromLittleEndian<quint32>(zeile.constData() + stelle + 1);
    }
    // With a text "ab" and a null the fields start at 0 and 7 and the row has 12 bytes. Column 2
    // would start at 12 and need a head up to 17, so it gives -1.
    return stelle + 5 <= zeile.size() ? stelle : -1;
}

} // namespace

QByteArray ZeilePacken(const QSqlQuery& q, int spalten)
{
    QByteArray zeile;
    for (int i = 0; i < spalten; ++i) {
        const QVariant v = q.value(i);
        if (v.isNull())
            feldAnhaengen(zeile, Null, {});
        else if (v.metaType().id() == QMetaType::QByteArray)
            feldAnhaengen(zeile, Bytes, v.toByteArray());
        else if (v.metaType().id() == QMetaType::QDateTime)
            feldAnhaengen(zeile, Text,
                          v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")).toUtf8());
        else if (v.metaType().id() == QMetaType::QDate)
            feldAnhaengen(zeile, Text, v.toDate().toString(QStringLiteral("dd.MM.yyyy")).toUtf8());
        else
            feldAnhaengen(zeile, Text, v.toString().toUtf8());
    }
    // The row is kept as long as the result is shown, so the spare capacity left by appending is
    // given back.
    zeile.squeeze();
    return zeile;
}

void Ergebnismodell::Beginnen(const QSqlRecord& spalten)
{
    beginResetModel();
    m_spalten = spalten;
    m_zeilen.clear();
    endResetModel();
}

void Ergebnismodell::Anhaengen(const QList<QByteArray>& zeilen)
{
    if (zeilen.isEmpty())
        return;
    // The last row is inclusive: 200 rows added to 500 announce 500 to 699. An empty packet would
    // announce an end before its start, hence the return above.
    beginInsertRows({}, int(m_zeilen.size()), int(m_zeilen.size() + zeilen.size() - 1));
    m_zeilen.append(zeilen);
    endInsertRows();
}

void Ergebnismodell::Leeren()
{
    Beginnen(QSqlRecord());
}

QVariant Ergebnismodell::Wert(int zeile, int spalte) const
{
    if (zeile < 0 || zeile >= m_zeilen.size())
        return {};
    const QByteArray& z = m_zeilen[zeile];
    const qsizetype stelle = feldStelle(z, spalte);
    if (stelle < 0)
        return {};
    const auto laenge = qsizetype(qFromLittleEndian<quint32>(z.constData() + stelle + 1));
    const QByteArray inhalt = z.mid(stelle + 5, laenge);
    switch (z[stelle]) {
    case Text:
        return QString::fromUtf8(inhalt);
    case Bytes:
        return inhalt;
    default:
        return {};
    }
}

int Ergebnismodell::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_zeilen.size());
}

int Ergebnismodell::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_spalten.count();
}

QVariant Ergebnismodell::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const QVariant v = Wert(index.row(), index.column());
    if (v.metaType().id() == QMetaType::QByteArray)
        return QStringLiteral("(BLOB)");
    // A long memo shows its beginning; the memo pane shows all of it.
    const QString text = v.toString();
    return text.size() > 200 ? text.left(200) + QStringLiteral(" …") : text;
}

QVariant Ergebnismodell::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_spalten.fieldName(section);
    return section + 1;
}

} // namespace sqldirekt

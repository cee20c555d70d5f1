#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QSqlRecord>
#include <QVariant>

class QSqlQuery;

// The result grid of "SQL Direkt". A million rows must fit: each row is kept as one packed byte string (texts
// in UTF-8, bytes as they are), packed on the worker thread; the grid unpacks only what it shows.
namespace sqldirekt {

// The current row of `q` packed.
QByteArray ZeilePacken(const QSqlQuery& q, int spalten);

class Ergebnismodell final : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void Beginnen(const QSqlRecord& spalten);
    void Anhaengen(const QList<QByteArray>& zeilen);
    void Leeren();

    const QSqlRecord& Spalten() const { return m_spalten; }
    // Text as QString, bytes as QByteArray, a null value as an invalid QVariant.
    QVariant Wert(int zeile, int spalte) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QSqlRecord m_spalten;
    QList<QByteArray> m_zeilen;
};

} // namespace sqldirekt

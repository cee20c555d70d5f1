#include "assignment/dateiliste.h"

#include <QDir>

Dateiliste::Dateiliste(QObject* parent) : QAbstractListModel(parent) {}

int Dateiliste::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Anzahl();
}

QVariant Dateiliste::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Anzahl())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return QDir::toNativeSeparators(m_pfade.at(index.row()));
    return {};
}

QString Dateiliste::Pfad(int index) const
{
    return index >= 0 && index < Anzahl() ? m_pfade.at(index) : QString();
}

bool Dateiliste::Enthaelt(const QString& pfad) const
{
    return m_index.contains(schluessel(pfad));
}

int Dateiliste::IndexVon(const QString& pfad) const
{
    if (!Enthaelt(pfad))
        return -1;
    const QString k = schluessel(pfad);
    for (int i = 0; i < Anzahl(); ++i)
        if (schluessel(m_pfade.at(i)) == k)
            return i;
    return -1;
}

bool Dateiliste::Hinzufuegen(const QString& pfad)
{
    return Hinzufuegen(QStringList{pfad}) == 1;
}

int Dateiliste::Hinzufuegen(const QStringList& pfade)
{
    QStringList neu;
    for (const QString& p : pfade) {
        const QString k = schluessel(p);
        if (p.isEmpty() || m_index.contains(k))
            continue;
        m_index.insert(k, 1);
        neu << p;
    }
    if (neu.isEmpty())
        return 0;
    beginInsertRows({}, Anzahl(), Anzahl() + static_cast<int>(neu.size()) - 1);
    m_pfade += neu;
    endInsertRows();
    emit Geaendert();
    return static_cast<int>(neu.size());
}

void Dateiliste::Entfernen(int index)
{
    if (index < 0 || index >= Anzahl())
        return;
    const QString k = schluessel(m_pfade.at(index));
    if (--m_index[k] <= 0)
        m_index.remove(k);
    beginRemoveRows({}, index, index);
    m_pfade.removeAt(index);
    endRemoveRows();
    int neuerIndex = m_itemIndex;
    if (index == m_itemIndex)
        neuerIndex = -1;
    else if (index < m_itemIndex)
        --neuerIndex;
    emit Geaendert();
    SetItemIndex(neuerIndex);
}

void Dateiliste::Leeren()
{
    if (m_pfade.isEmpty())
        return;
    beginResetModel();
    m_pfade.clear();
    m_index.clear();
    endResetModel();
    emit Geaendert();
    SetItemIndex(-1);
}

void Dateiliste::SetItemIndex(int index)
{
    if (index < -1 || index >= Anzahl())
        index = -1;
    if (index == m_itemIndex)
        return;
    m_itemIndex = index;
    emit ItemIndexGeaendert(index);
}

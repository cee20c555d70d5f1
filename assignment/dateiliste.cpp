/*
 * Serves file paths to item views from three stores kept in step: the paths as given, their
 * comparison keys at the same positions, and a hash set of those keys for duplicate tests.
 * Additions without keys compute them first, then meet in the overload that takes both lists. A
 * change to one store must reach the others in the same step. On removal, Geaendert goes out
 * before the selection is adjusted and announced.
 */
#include "assignment/dateiliste.h"

#include <QDir>
#include <QFileInfo>
#include <QVarLengthArray>

size_t qHash(const PfadOhneGrossKlein& schluessel, size_t seed)
{
    // Plain ASCII paths are folded on the stack: filling a list from a large folder must not allocate a folded
    // copy of every path. The result equals the hash of the folded string, so both ways meet in one set.
    const QString& pfad = schluessel.pfad;
    QVarLengthArray<char16_t, 512> gefaltet(pfad.size());
    for (qsizetype i = 0; i < pfad.size(); ++i) {
        const char16_t c = pfad.at(i).unicode();
        // One non-ASCII character sends the whole path through Unicode folding, because such
        // characters can fold to ASCII: the Kelvin sign U+212A becomes k and must hash like k.
        if (c >= 0x80)
            return qHash(pfad.toCaseFolded(), seed);
        gefaltet[i] = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    }
    return qHash(QStringView(gefaltet.constData(), gefaltet.size()), seed);
}

Dateiliste::Dateiliste(QObject* parent) : QAbstractListModel(parent) {}

int Dateiliste::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so an entry has no rows below it.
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

QString Dateiliste::Schluessel(const QString& pfad)
{
    const QFileInfo info(pfad);
    const QString echt = info.canonicalFilePath();
    return echt.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : echt;
}

bool Dateiliste::Enthaelt(const QString& pfad) const
{
    return !pfad.isEmpty() && m_index.contains({Schluessel(pfad)});
}

int Dateiliste::IndexVon(const QString& pfad) const
{
    // The hash lookup settles a miss at once; only a listed path pays for the linear scan that
    // finds its position.
    if (!Enthaelt(pfad))
        return -1;
    const QString schluessel = Schluessel(pfad);
    for (int i = 0; i < Anzahl(); ++i)
        if (m_schluessel.at(i).compare(schluessel, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool Dateiliste::Hinzufuegen(const QString& pfad)
{
    return Hinzufuegen(QStringList{pfad}) == 1;
}

int Dateiliste::Hinzufuegen(const QStringList& pfade)
{
    QStringList dateien;
    QStringList schluessel;
    for (const QString& p : pfade) {
        if (p.isEmpty())
            continue;
        const QFileInfo info(p);
        // A path that does not exist passes; only existing non-files are skipped.
        if (info.exists() && !info.isFile())
            continue;
        dateien << p;
        schluessel << Schluessel(p);
    }
    return Hinzufuegen(dateien, schluessel);
}

int Dateiliste::Hinzufuegen(const QStringList& pfade, const QStringList& schluessel)
{
    Q_ASSERT(pfade.size() == schluessel.size());
    QStringList neu;
    QStringList neueSchluessel;
    neu.reserve(pfade.size());
    m_index.reserve(m_index.size() + pfade.size());
    for (qsizetype i = 0; i < pfade.size(); ++i) {
        const QString& schluesselVon = schluessel.at(i).isEmpty() ? pfade.at(i) : schluessel.at(i);
        if (pfade.at(i).isEmpty() || m_index.contains({schluesselVon}))
            continue;
        // Entered at once, so a repeat later in the same batch is caught by the test above.
        m_index.insert({schluesselVon});
        neu << pfade.at(i);
        neueSchluessel << schluesselVon;
    }
    // An empty insertion would give beginInsertRows a last row before its first, so nothing is
    // announced.
    if (neu.isEmpty())
        return 0;
    beginInsertRows({}, Anzahl(), Anzahl() + static_cast<int>(neu.size()) - 1);
    m_pfade += neu;
    m_schluessel += neueSchluessel;
    endInsertRows();
    emit Geaendert();
    return static_cast<int>(neu.size());
}

void Dateiliste::Entfernen(int index)
{
    if (index < 0 || index >= Anzahl())
        return;
    // Uses the stored key, because the file may have been moved or deleted since and would now
    // yield another one.
    m_index.remove({m_schluessel.at(index)});
    beginRemoveRows({}, index, index);
    m_pfade.removeAt(index);
    m_schluessel.removeAt(index);
    endRemoveRows();
    // With entry 3 selected, removing entry 1 makes the selection 2; an unselected list stays at
    // -1.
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
    m_schluessel.clear();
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

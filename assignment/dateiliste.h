#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QStringList>

// A path as a key that ignores letter case (Unicode case folding, as the comparison of paths does).
struct PfadOhneGrossKlein
{
    QString pfad;
    friend bool operator==(const PfadOhneGrossKlein& a, const PfadOhneGrossKlein& b)
    {
        return a.pfad.compare(b.pfad, Qt::CaseInsensitive) == 0;
    }
};
size_t qHash(const PfadOhneGrossKlein& schluessel, size_t seed = 0);

// The file list of the assignment form: full paths in order, one per document, and the selected entry.
// "Already listed" compares canonical paths (links, ".", ".." and doubled separators resolved), so one file
// under several spellings is listed once, and ignores letter case; a hash index keeps that test constant-time,
// so filling the list with a directory of tens of thousands of files stays linear. An existing entry that is
// no regular file (a folder, a pipe, a device) is never listed: showing it would wait for ever.
class Dateiliste final : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit Dateiliste(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int Anzahl() const { return static_cast<int>(m_pfade.size()); }
    QString Pfad(int index) const;
    const QStringList& Pfade() const { return m_pfade; }
    bool Enthaelt(const QString& pfad) const;
    int IndexVon(const QString& pfad) const;

    // Appends a path unless it is listed already; true when it was added.
    bool Hinzufuegen(const QString& pfad);
    // Appends the paths not yet listed (also skipping repeats within `pfade`); returns how many were added.
    int Hinzufuegen(const QStringList& pfade);
    // The same for regular files whose canonical paths are known already (a directory walk knows them cheaply);
    // an empty key stands for the path itself.
    int Hinzufuegen(const QStringList& pfade, const QStringList& schluessel);

    // The key of "already listed": the canonical path, or the cleaned absolute path of a file that is not there.
    static QString Schluessel(const QString& pfad);
    // Removes one entry. Removing the selected entry leaves nothing selected; entries above it shift the
    // selection with them.
    void Entfernen(int index);
    void Leeren();

    // -1: nothing selected.
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);
    QString Ausgewaehlt() const { return Pfad(m_itemIndex); }

signals:
    // Entries were added or removed.
    void Geaendert();
    void ItemIndexGeaendert(int index);

private:
    QStringList m_pfade;
    QStringList m_schluessel; // of each entry, as it was when the entry was added
    QSet<PfadOhneGrossKlein> m_index;
    int m_itemIndex = -1;
};

#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>

// The record lists of the six pages and the process lists.
enum class tListe
{
    Kunden,
    KundenVertraege,
    Vertraege,
    KfzVertraege,
    Gesellschaften,
    Schaeden,
    Vorgaenge,
    VorgangsListe
};

struct ListenSpalte
{
    QString titel;
    QString feld; // column of the statement, upper case
    bool geld = false;
};
const QList<ListenSpalte>& ListenSpalten(tListe liste);

// Rows of one statement, fetched completely (so they can cross from a worker thread).
struct Treffer
{
    QStringList felder; // upper-case column names
    QList<QVariantList> zeilen;
    QString fehler; // the database layer's text when the statement failed
};
// Runs a statement on a connection and fetches every row. `abbrechen`, when given, is asked between rows;
// once it answers true the fetch stops and the result is incomplete (the caller discards it).
Treffer Abfragen(QSqlDatabase db, const QString& sql, const std::function<bool()>& abbrechen = {});

// "###,##0.00" with German separators.
QString GeldFormat(const QVariant& wert);

Q_DECLARE_METATYPE(Treffer)

class Trefferliste final : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit Trefferliste(tListe liste, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    tListe Liste() const { return m_liste; }
    // Open: a statement's rows are shown (possibly none). Closed: the list shows nothing.
    bool Offen() const { return m_offen; }
    void Oeffnen(const Treffer& treffer);
    // Further rows of the statement the list was opened with.
    void Anhaengen(const QList<QVariantList>& zeilen);
    void Schliessen();
    int Anzahl() const { return static_cast<int>(m_treffer.zeilen.size()); }
    QVariant Wert(int zeile, const QString& feld) const;
    // A row with every column by its upper-case name; empty for a row that does not exist.
    QVariantMap Zeile(int zeile) const;

private:
    tListe m_liste;
    QList<ListenSpalte> m_spalten;
    QList<int> m_spaltenIndex;
    Treffer m_treffer;
    bool m_offen = false;
};

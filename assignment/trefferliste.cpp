/*
 * Runs a search statement and offers its rows as a table model. `Abfragen` copies the result into
 * a `Treffer` of upper-cased field names and rows. `Oeffnen` takes that over and maps each display
 * column to a field position by name, so a statement may order its fields freely and return more
 * than the list shows. `data` reads through this map, while `Wert` and `Zeile` reach fields by
 * name, shown or not. `Anhaengen` adds rows only between `Oeffnen` and `Schliessen`.
 */
#include "assignment/trefferliste.h"

#include <QDate>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Titles are read as UTF-8 because they contain umlauts. `feld` must be in upper case, since it is
// compared exactly with the upper-cased names of the result.
ListenSpalte s(const char* titel, const char* feld, bool geld = false)
{
    return {QString::fromUtf8(titel), QString::fromLatin1(feld), geld};
}

} // namespace

// The lists are built on the first call and live until the program ends, so the returned reference
// stays valid.
const QList<ListenSpalte>& ListenSpalten(tListe liste)
{
    static const QList<ListenSpalte> kunden = {s("Kunde", "VNAME"), s("Straße", "VN_STR"), s("PLZ", "VN_PLZ"),
                                               s("Ort", "VN_ORT"), s("Kl", "KLASSE")};
    static const QList<ListenSpalte> kundenVertraege = {
        s("Vertragsnummer", "VNR"), s("Risiko", "RISIKO"),
        s("Gesellschaft", "GES"),   s("TYP", "TYP"),
        s("Status", "STATUS"),      s("Prämie", "PRAEMIE", true),
        s("Zahlung", "ZAHLUNG"),    s("JPrämie", "JPRAEMIE", true)};
    static const QList<ListenSpalte> vertraege = {s("Vertragsnummer", "VNR"),
                                                  s("TYP", "TYP"),
                                                  s("Status", "STATUS"),
                                                  s("Kunde", "VNAME"),
                                                  s("Kl.", "KLASSE"),
                                                  s("Straße", "VN_STR"),
                                                  s("PLZ", "VN_PLZ"),
                                                  s("Ort", "VN_ORT"),
                                                  s("Gesellschaft", "GES"),
                                                  s("RISIKO", "RISIKO"),
                                                  s("Prämie", "PRAEMIE", true),
                                                  s("Zahlung", "ZAHLUNG"),
                                                  s("JPrämie", "JPRAEMIE", true)};
    static const QList<ListenSpalte> kfz = {s("Kennzeichen", "KFZ102"),
                                            s("Kunde", "VNAME"),
                                            s("Kl.", "KLASSE"),
                                            s("Straße", "VN_STR"),
                                            s("PLZ", "VN_PLZ"),
                                            s("Ort", "VN_ORT"),
                                            s("VNR", "VNR"),
                                            s("Status", "STATUS"),
                                            s("Gesellschaft", "GES"),
                                            s("Prämie", "PRAEMIE", true),
                                            s("Zahlung", "ZAHLUNG"),
                                            s("JPrämie", "JPRAEMIE", true)};
    static const QList<ListenSpalte> gesell = {
        s("Gesellschaft", "GSNAME"), s("Straße", "GS_STR"),     s("PLZ", "GS_PLZ"),       s("Ort", "GS_ORT"),
        s("GesName1", "GS_NAME1"),   s("GesName2", "GS_NAME2"), s("GesName3", "GS_NAME3")};
    static const QList<ListenSpalte> schaeden = {s("S_NR", "SCHADNR"),    s("Eig. S-NR", "SCHADNR_I"),
                                                 s("Vorgang", "VORGANG"), s("Status", "STATUS"),
                                                 s("Schadentag", "TAG"),  s("Kunde", "VNAME"),
                                                 s("Straße", "VN_STR"),   s("PLZ", "VN_PLZ"),
                                                 s("Ort", "VN_ORT"),      s("Vertragsnummer", "VNR"),
                                                 s("TYP", "TYP"),         s("Gesellschaft", "GES")};
    static const QList<ListenSpalte> vorgaenge = {s("V_NR", "NUMMER"), s("Betreff", "GRUND"),
                                                  s("Fortschritt", "FORTSCHRITT"), s("Typ", "VORGANGTYP")};
    static const QList<ListenSpalte> vorgangsListe = {s("Vorgangsnr.", "NUMMER"), s("Datum ", "DATUM"),
                                                      s("Betreff", "GRUND"), s("Fortschritt", "FORTSCHRITT"),
                                                      s("Typ", "VORGANGTYP")};
    switch (liste) {
    case tListe::Kunden:
        return kunden;
    case tListe::KundenVertraege:
        return kundenVertraege;
    case tListe::Vertraege:
        return vertraege;
    case tListe::KfzVertraege:
        return kfz;
    case tListe::Gesellschaften:
        return gesell;
    case tListe::Schaeden:
        return schaeden;
    case tListe::Vorgaenge:
        return vorgaenge;
    // Leaves the switch for the return below it, which gives the function a result on every path.
    case tListe::VorgangsListe:
        break;
    }
    return vorgangsListe;
}

// If the statement fails, only `fehler` is filled. An error while fetching leaves the rows read so
// far beside the error text, and a cancelled query returns its rows without any sign of the
// cancellation.
Treffer Abfragen(QSqlDatabase db, const QString& sql, const std::function<bool()>& abbrechen)
{
    Treffer t;
    QSqlQuery q(db);
    // Rows are read once from first to last and copied, so the driver need not keep earlier ones
    // for going back.
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        t.fehler = q.lastError().text();
        return t;
    }
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        t.felder << r.fieldName(i).toUpper();
    qsizetype n = 0;
    while (q.next()) {
        // Asks on every 256th row only, to keep the callback cheap. The row just fetched is
        // dropped on cancelling: a stop at the first question returns 255 rows.
        if (abbrechen && (++n & 0xFF) == 0 && abbrechen())
            break;
        QVariantList zeile;
        zeile.reserve(r.count());
        for (int i = 0; i < r.count(); ++i)
            zeile << q.value(i);
        t.zeilen << zeile;
    }
    // `next` returns false on an error as well as at the end, so only this check tells a
    // broken-off result from a complete one.
    if (q.lastError().isValid())
        t.fehler = q.lastError().text();
    return t;
}

QString GeldFormat(const QVariant& wert)
{
    // A null amount stays an empty cell instead of becoming "0,00".
    if (wert.isNull() || !wert.isValid())
        return {};
    bool ok = false;
    const double d = wert.toDouble(&ok);
    // Text that is not a number is shown unchanged.
    if (!ok)
        return wert.toString();
    static const QLocale deutsch(QLocale::German, QLocale::Germany);
    // 1234.5 becomes "1.234,50".
    return deutsch.toString(d, 'f', 2);
}

Trefferliste::Trefferliste(tListe liste, QObject* parent)
    : QAbstractTableModel(parent), m_liste(liste), m_spalten(ListenSpalten(liste))
{
}

int Trefferliste::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : Anzahl();
}

int Trefferliste::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_spalten.size());
}

QVariant Trefferliste::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= Anzahl())
        return {};
    // -1 stands for a column whose field the result lacks, and also for a closed list, whose map
    // is empty; the cell then stays blank.
    const int i = m_spaltenIndex.value(index.column(), -1);
    if (i < 0)
        return {};
    const QVariant v = m_treffer.zeilen.at(index.row()).at(i);
    if (m_spalten.at(index.column()).geld)
        return GeldFormat(v);
    // Only pure dates get the German form; a value with a time of day goes through `toString`
    // below.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    return v.toString();
}

QVariant Trefferliste::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_spalten.size())
        return m_spalten.at(section).titel;
    return QAbstractTableModel::headerData(section, o, role);
}

void Trefferliste::Oeffnen(const Treffer& treffer)
{
    beginResetModel();
    m_treffer = treffer;
    // The map has one entry per display column. For the customer list and the fields TIRVOIDNR,
    // VNAME, VN_PLZ it becomes 1, -1, 2, -1, -1.
    m_spaltenIndex.clear();
    for (const ListenSpalte& sp : m_spalten)
        m_spaltenIndex << static_cast<int>(m_treffer.felder.indexOf(sp.feld));
    m_offen = true;
    endResetModel();
}

// Each new row must hold its values in the field order given to `Oeffnen`, because cells are read
// by position.
void Trefferliste::Anhaengen(const QList<QVariantList>& zeilen)
{
    if (!m_offen || zeilen.isEmpty())
        return;
    // The last row number is inclusive: 50 rows added to 100 are announced as 100 to 149. An empty
    // batch would put the last before the first, hence the early return above.
    beginInsertRows({}, Anzahl(), Anzahl() + static_cast<int>(zeilen.size()) - 1);
    m_treffer.zeilen += zeilen;
    endInsertRows();
}

void Trefferliste::Schliessen()
{
    beginResetModel();
    m_treffer = {};
    m_spaltenIndex.clear();
    // Rows that arrive after closing are now ignored by `Anhaengen`. The columns stay, so the
    // headings remain visible.
    m_offen = false;
    endResetModel();
}

// An unknown field and a row out of range both give an invalid QVariant; the case of `feld` does
// not matter.
QVariant Trefferliste::Wert(int zeile, const QString& feld) const
{
    if (zeile < 0 || zeile >= Anzahl())
        return {};
    const int i = static_cast<int>(m_treffer.felder.indexOf(feld.toUpper()));
    return i < 0 ? QVariant() : m_treffer.zeilen.at(zeile).at(i);
}

// Goes through the fields backwards because `insert` replaces an existing key: with a name at
// positions 3 and 9, the value at 3 is written last and stays. `Wert` agrees, since `indexOf`
// finds the first position.
QVariantMap Trefferliste::Zeile(int zeile) const
{
    QVariantMap m;
    if (zeile < 0 || zeile >= Anzahl())
        return m;
    // Where a statement names a column twice (VERTRAG.KEY), the first occurrence counts.
    for (int i = static_cast<int>(m_treffer.felder.size()) - 1; i >= 0; --i)
        m.insert(m_treffer.felder.at(i), m_treffer.zeilen.at(zeile).at(i));
    return m;
}

/*
 * Learns document types from the words of documents and proposes a type for a new one. MerkmaleAus
 * turns a text into bucket counts; BeispielSpeichern stores them as an example and adds them to
 * the sums of their type in lernklassen. ModellLaden builds a Modell from these sums, and
 * Vorschlagen scores a new document's counts against every type in it. In the database the counts
 * are text, written by Verpacken and read by Entpacken. TabellenSicherstellen has to run before
 * the first BeispielSpeichern, which expects both tables.
 */
#include "assignment/doktyplernen.h"

#include "settings/dm.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace doktyplernen {

namespace {

// FNV-1a over the word's UTF-16 code units: the same bucket in every process and on every system.
quint32 fach(QStringView wort)
{
    // The 32-bit product wraps around, which the hash relies on. Stored counts are keyed by this
    // result, so another hash or another value of Faecher would make old learning data meaningless
    // for new documents.
    quint32 h = 2166136261u;
    for (const QChar c : wort) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h % Faecher;
}

// Bytes per pair: four for the bucket, four for its count.
constexpr qsizetype PaarGroesse = 8;

// Atomic, so that Stand() can be read on one thread while another changes the learning data. It
// starts at 0 in each process, so only a difference between two readings says anything.
std::atomic<quint64> g_stand{0};

} // namespace

quint64 Stand() { return g_stand.load(); }

Merkmale MerkmaleAus(const QString& text)
{
    Merkmale m;
    const QString klein = text.toLower();
    qsizetype anfang = -1;
    // Runs one step past the last character: there buchstabe is false, which closes a word that
    // ends with the text.
    for (qsizetype i = 0; i <= klein.size(); ++i) {
        const bool buchstabe = i < klein.size() && klein.at(i).isLetter();
        if (buchstabe && anfang < 0)
            anfang = i;
        if (!buchstabe && anfang >= 0) {
            // "Die KFZ-Nr. 12" counts "die" and "kfz"; "nr" is too short, and the digits belong to
            // no word.
            if (i - anfang >= 3)
                ++m[fach(QStringView(klein).mid(anfang, i - anfang))];
            anfang = -1;
        }
    }
    return m;
}

QString Verpacken(const Merkmale& merkmale)
{
    // In bucket order, so that the same counts always give the same text.
    QList<quint32> faecher = merkmale.keys();
    std::sort(faecher.begin(), faecher.end());
    QByteArray bytes(faecher.size() * PaarGroesse, Qt::Uninitialized);
    char* p = bytes.data();
    for (const quint32 f : faecher) {
        qToLittleEndian<quint32>(f, p);
        qToLittleEndian<quint32>(merkmale.value(f), p + 4);
        p += PaarGroesse;
    }
    return QString::fromLatin1(bytes.toBase64());
}

Merkmale Entpacken(const QString& gepackt)
{
    // Tolerates damaged text: an incomplete pair at the end is ignored, a bucket outside the range
    // is dropped, and a repeated bucket adds up. An empty text gives empty counts.
    const QByteArray bytes = QByteArray::fromBase64(gepackt.toLatin1());
    Merkmale m;
    m.reserve(bytes.size() / PaarGroesse);
    for (qsizetype i = 0; i + PaarGroesse <= bytes.size(); i += PaarGroesse) {
        const quint32 f = qFromLittleEndian<quint32>(bytes.constData() + i);
        if (f < Faecher)
            m[f] += qFromLittleEndian<quint32>(bytes.constData() + i + 4);
    }
    return m;
}

// Takes one document's counts as well as the finished sums of a type, for which `beispiele` says
// how many documents they cover. The word total is computed from the counts, so it always matches
// them.
void Modell::Hinzufuegen(const QString& typ, const Merkmale& merkmale, qint64 beispiele)
{
    Klasse& k = m_klassen[typ];
    k.beispiele += beispiele;
    m_beispiele += beispiele;
    for (auto it = merkmale.cbegin(); it != merkmale.cend(); ++it) {
        k.zaehler[it.key()] += it.value();
        k.woerter += it.value();
    }
}

std::optional<Vorschlag> Modell::Vorschlagen(const Merkmale& merkmale, double schwelle) const
{
    // With a single type the probability would come out as 1 for every document, whatever its
    // words.
    if (m_klassen.size() < 2 || merkmale.isEmpty())
        return std::nullopt;
    // Log-probabilities with add-one smoothing over all buckets; the shares come from their differences.
    QList<std::pair<QString, double>> werte;
    for (auto k = m_klassen.cbegin(); k != m_klassen.cend(); ++k) {
        // Each of the Faecher buckets gets one count extra, so the divisor grows by Faecher and
        // the bucket probabilities of a type still add up to 1. Without the extra count, one word
        // new to a type would mean log(0) and rule that type out entirely.
        const double nenner = std::log(static_cast<double>(k->woerter) + Faecher);
        // Starts with the share of this type among all examples, so frequent types have a head
        // start when the words say little.
        double s = std::log(static_cast<double>(k->beispiele) / static_cast<double>(m_beispiele));
        for (auto it = merkmale.cbegin(); it != merkmale.cend(); ++it)
            s += it.value() * (std::log(static_cast<double>(k->zaehler.value(it.key())) + 1.0) - nenner);
        werte.append({k.key(), s});
    }
    const auto besten = std::max_element(werte.cbegin(), werte.cend(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
    // The scores are large negative numbers, and exp() of them directly would be 0. Relative to
    // the best one they stay usable: scores of -1000 and -1001 give 1 + 0.37 = 1.37 and a
    // probability of 0.73, enough for the default threshold of 0.6. The best type itself adds 1,
    // so the division is always defined.
    double summe = 0;
    for (const auto& w : werte)
        summe += std::exp(w.second - besten->second);
    const double sicherheit = 1.0 / summe;
    if (sicherheit < schwelle)
        return std::nullopt;
    return Vorschlag{besten->first, sicherheit};
}

void TabellenSicherstellen(TDM& dm)
{
    const std::pair<const char*, const char*> tabellen[] = {
        {"lernbeispiele", "Create Table lernbeispiele (id AUTOINCREMENT CONSTRAINT PK_lernbeispiele PRIMARY KEY, "
                          "belegart varchar(255), merkmale memo, angelegt DateTime)"},
        {"lernklassen", "Create Table lernklassen (belegart varchar(255), beispiele int, woerter int, zaehler memo)"}};
    for (const auto& [name, ddl] : tabellen)
        if (!dm.TabelleExistiert(QLatin1String(name)))
            dm.TabelleAnlegen(QLatin1String(name), {QLatin1String(ddl)}, {});
}

void BeispielSpeichern(QSqlDatabase db, const QString& typ, const QString& text)
{
    const Merkmale merkmale = MerkmaleAus(text);
    // Decided before the transaction begins, so an example without type or words takes no lock and
    // leaves Stand() unchanged.
    if (typ.trimmed().isEmpty() || merkmale.isEmpty())
        return;
    // Turns each failed statement into an exception, so that the catch block below undoes the
    // whole example.
    const auto ausfuehren = [&db](const QString& sql, const QVariantList& werte) {
        QSqlQuery q(db);
        if (!q.prepare(sql))
            throw DatenbankFehler(QStringLiteral("Die Lerndaten konnten nicht gespeichert werden.\n%1").arg(q.lastError().text()));
        for (const QVariant& w : werte)
            q.addBindValue(w);
        if (!q.exec())
            throw DatenbankFehler(QStringLiteral("Die Lerndaten konnten nicht gespeichert werden.\n%1").arg(q.lastError().text()));
        return q;
    };
    // SQLite: the write lock from the start, so that another workstation adding the same type at the same moment
    // waits for this one instead of failing between read and write.
    const bool sqlite = db.driverName() == QLatin1String("QSQLITE");
    const bool transaktion = sqlite ? QSqlQuery(db).exec(QStringLiteral("begin immediate")) : db.transaction();
    try {
        ausfuehren(QStringLiteral("insert into lernbeispiele (belegart, merkmale, angelegt) values (?, ?, ?)"),
                   {typ, Verpacken(merkmale), QDateTime::currentDateTime()});
        Modell::Klasse k;
        QSqlQuery q = ausfuehren(QStringLiteral("select beispiele, woerter, zaehler from lernklassen where belegart = ?"),
                                 {typ});
        // Reading, adding and writing back happen in one transaction, so that the sums and the
        // example row change together. The result also decides between update and insert, which
        // keeps one row per type.
        const bool vorhanden = q.next();
        if (vorhanden) {
            k.beispiele = q.value(0).toLongLong();
            k.woerter = q.value(1).toLongLong();
            k.zaehler = Entpacken(q.value(2).toString());
        }
        // Ends the select before the same table is written, so that no open cursor holds on to it.
        q.finish();
        ++k.beispiele;
        for (auto it = merkmale.cbegin(); it != merkmale.cend(); ++it) {
            k.zaehler[it.key()] += it.value();
            k.woerter += it.value();
        }
        if (vorhanden)
            ausfuehren(QStringLiteral("update lernklassen set beispiele = ?, woerter = ?, zaehler = ? where belegart = ?"),
                       {k.beispiele, k.woerter, Verpacken(k.zaehler), typ});
        else
            ausfuehren(QStringLiteral("insert into lernklassen (belegart, beispiele, woerter, zaehler) values (?, ?, ?, ?)"),
                       {typ, k.beispiele, k.woerter, Verpacken(k.zaehler)});
    } catch (...) {
        // Ends only a transaction that was begun here, by the same means that began it.
        if (transaktion)
            sqlite ? void(QSqlQuery(db).exec(QStringLiteral("rollback"))) : void(db.rollback());
        throw;
    }
    if (transaktion && !(sqlite ? QSqlQuery(db).exec(QStringLiteral("commit")) : db.commit()))
        throw DatenbankFehler(QStringLiteral("Die Lerndaten konnten nicht gespeichert werden."));
    // Raised only after the commit, so a model loaded because of the new number already contains
    // the example.
    ++g_stand;
}

// Without the table the model stays empty, and Vorschlagen then proposes nothing. The column
// woerter is not read, as Hinzufuegen adds it up again from the counts.
Modell ModellLaden(TDM& dm)
{
    Modell modell;
    if (!dm.TabelleExistiert(QStringLiteral("lernklassen")))
        return modell;
    QSqlQuery q = dm.Abfrage(QStringLiteral("select belegart, beispiele, zaehler from lernklassen"));
    while (q.next())
        modell.Hinzufuegen(q.value(0).toString(), Entpacken(q.value(2).toString()), q.value(1).toLongLong());
    return modell;
}

void Loeschen(TDM& dm)
{
    // In a database that has never learned anything the deletes would otherwise fail for lack of
    // the tables.
    TabellenSicherstellen(dm);
    dm.Ausfuehren(QStringLiteral("delete from lernbeispiele"));
    dm.Ausfuehren(QStringLiteral("delete from lernklassen"));
    ++g_stand;
}

} // namespace doktyplernen

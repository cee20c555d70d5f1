/*
 * Keeps lists of connection strings and statements in database tables, and one target string as a
 * per-user value. Reading the tables goes through zeilen, which pairs the stored text of a row
 * with its clear form. The writers use these pairs to find out what is new, what still has to be
 * sealed and which row to delete. Strings are compared in clear, while updates and deletes address
 * a row by its stored text.
 */
#include "maintenance/sqldirektlisten.h"

#include "platform/registry.h"
#include "settings/dm.h"
#include "tirvo/tirvoverbindung.h"

#include <QSqlQuery>
#include <QVariant>

namespace sqldirekt {

namespace {

struct Zeile
{
    QString gespeichert;
    QString klar;
};

// A failed sealing throws before the caller reaches its insert, update or registry write, so the
// clear text is not stored in its place.
QString versiegelt(const QString& klar)
{
    geheimnisse::Siegel siegel = DM->Siegel();
    QString fehler;
    const std::optional<QString> s = tirvo::PasswortVersiegeln(klar, siegel, &fehler);
    if (!s)
        throw DatenbankFehler(fehler);
    return *s;
}

// When opening fails, the stored text itself is the result and the error text is dropped, so such
// a row stays in the list instead of ending the read.
QString geoeffnet(const QString& gespeichert)
{
    QString fehler;
    return tirvo::PasswortOeffnen(gespeichert, DM->Siegel(), &fehler).value_or(gespeichert);
}

// The column name decides the treatment: ConnString values are opened, while for other columns
// both halves of the pair hold the same text.
QList<Zeile> zeilen(const QString& tabelle, const QString& spalte)
{
    QList<Zeile> z;
    if (!DM->TabelleExistiert(tabelle))
        return z;
    QSqlQuery q = DM->Abfrage(QStringLiteral("select ") + spalte + QStringLiteral(" from ") + tabelle);
    while (q.next()) {
        const QString wert = q.value(0).toString();
        z.append({wert, spalte == QLatin1String("ConnString") ? geoeffnet(wert) : wert});
    }
    return z;
}

bool enthalten(const QList<Zeile>& z, const QString& klar)
{
    for (const Zeile& zeile : z)
        if (zeile.klar.compare(klar, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void anlegen(const QString& tabelle, const QString& spalte)
{
    if (!DM->TabelleExistiert(tabelle))
        DM->TabelleAnlegen(tabelle,
                           {QStringLiteral("create table ") + tabelle + QStringLiteral(" (") + spalte +
                            QStringLiteral(" varChar(255)) ")},
                           {});
}

} // namespace

QStringList VerbindungenLesen(const QString& tabelle)
{
    QStringList l;
    for (const Zeile& z : zeilen(tabelle, QStringLiteral("ConnString")))
        l << z.klar;
    return l;
}

void VerbindungenErgaenzen(const QString& tabelle, const QStringList& verbindungen)
{
    anlegen(tabelle, QStringLiteral("ConnString"));
    QList<Zeile> da = zeilen(tabelle, QStringLiteral("ConnString"));
    for (const Zeile& z : std::as_const(da)) {
        // Only a row whose passwords still stand in clear changes.
        if (z.gespeichert != z.klar || !verbindungen.contains(z.klar, Qt::CaseInsensitive))
            continue;
        const QString neu = versiegelt(z.klar);
        // Sealing may give back the same text, and then there is nothing to update.
        if (neu != z.gespeichert)
            DM->Ausfuehren(QStringLiteral("update ") + tabelle +
                               QStringLiteral(" set ConnString = ? where ConnString = ?"),
                           {neu, z.gespeichert});
    }
    for (const QString& v : verbindungen) {
        if (v.trimmed().isEmpty() || enthalten(da, v))
            continue;
        DM->Ausfuehren(QStringLiteral("insert into ") + tabelle + QStringLiteral(" (ConnString) values (?)"),
                       {versiegelt(v)});
        // The new string joins the list in memory, so a repeat within the same call is skipped:
        // "A" followed by "a" gives one insert. The stored half can stay empty because enthalten
        // looks at the clear half.
        da.append({QString(), v});
    }
}

void VerbindungEntfernen(const QString& tabelle, const QString& verbindung)
{
    // The clear form picks the row and its stored form goes into the delete, as the table may hold
    // sealed text. Letter case counts here, unlike when adding.
    for (const Zeile& z : zeilen(tabelle, QStringLiteral("ConnString")))
        if (z.klar == verbindung)
            DM->Ausfuehren(QStringLiteral("delete from ") + tabelle + QStringLiteral(" where ConnString = ?"),
                           {z.gespeichert});
}

QStringList AbfragenLesen()
{
    QStringList l;
    for (const Zeile& z : zeilen(QStringLiteral("abfragenliste"), QStringLiteral("Abfrage")))
        l << z.klar;
    return l;
}

void AbfragenSpeichern(const QStringList& abfragen)
{
    anlegen(QStringLiteral("abfragenliste"), QStringLiteral("Abfrage"));
    QList<Zeile> da = zeilen(QStringLiteral("abfragenliste"), QStringLiteral("Abfrage"));
    for (const QString& a : abfragen) {
        if (a.trimmed().isEmpty() || enthalten(da, a))
            continue;
        DM->Ausfuehren(QStringLiteral("insert into abfragenliste (Abfrage) values (?)"), {a});
        da.append({a, a});
    }
}

QString ZielDBLesen()
{
    return geoeffnet(registry::LeseString(QStringLiteral("ZielDB"), {}));
}

void ZielDBSchreiben(const QString& verbindung)
{
    registry::SchreibeString(QStringLiteral("ZielDB"), versiegelt(verbindung));
}

} // namespace sqldirekt

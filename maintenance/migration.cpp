/*
 * Copies tables from one database into another through Qt SQL. MigrationAusfuehren first creates
 * every requested target table with anlegen, and only then fills them with uebernehmen, which
 * reads the source in batches and lets stapelSchreiben insert the rows. A Zaehler carries row
 * count, error count and paging position from batch to batch of one table. Messages, errors and
 * progress go out through the Migrationsrueckmeldung callbacks; the first failure or a set cancel
 * flag ends the whole run with false.
 */
#include "maintenance/migration.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace sqldirekt {

namespace {

// Time prefix for log lines; the trailing blank in the format separates it from the text.
QString jetzt()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss "));
}

// The source's first row, opened with the first statement the database takes.
bool ersteZeileOeffnen(QSqlDatabase& db, const QString& tabelle, QSqlRecord* satz)
{
    // Databases differ in how they limit a result to one row, so the candidates are tried in turn
    // until one executes. An empty table still counts as opened, because the record then carries
    // the field definitions without values.
    for (const QString& sql : ErsteZeileBefehle(tabelle)) {
        QSqlQuery q(db);
        if (q.exec(sql)) {
            q.next();
            *satz = q.record();
            return true;
        }
    }
    return false;
}

// Columns of the source's non-primary-key indices.
QStringList indexSpalten(QSqlDatabase& db, Quelltyp quelle, const QString& tabelle)
{
    QStringList spalten;
    QSqlQuery q(db);
    if (quelle == Quelltyp::Firebird) {
        // The left join keeps indices that belong to no constraint; their constraint type is null,
        // hence the explicit null test. Indices of foreign keys and unique constraints are
        // included too. trim removes the blanks that pad names in Firebird's system tables.
        q.prepare(QStringLiteral("select trim(s.RDB$FIELD_NAME) from RDB$INDEX_SEGMENTS s join RDB$INDICES i "
                                 "on i.RDB$INDEX_NAME = "
                                 "s.RDB$INDEX_NAME left join RDB$RELATION_CONSTRAINTS c on c.RDB$INDEX_NAME "
                                 "= i.RDB$INDEX_NAME where "
                                 "i.RDB$RELATION_NAME = ? and (c.RDB$CONSTRAINT_TYPE is null or "
                                 "c.RDB$CONSTRAINT_TYPE <> 'PRIMARY KEY')"));
        q.addBindValue(tabelle);
    } else if (quelle == Quelltyp::MySQL) {
        // MUL marks the first column of a non-unique index. Columns whose key is PRI or UNI are
        // not returned.
        q.prepare(QStringLiteral(
            "select COLUMN_NAME from information_schema.COLUMNS where TABLE_SCHEMA = database() "
            "and TABLE_NAME = ? and COLUMN_KEY = 'MUL'"));
        q.addBindValue(tabelle);
    } else {
        // For other sources the list is empty, so anlegen creates no indices for them.
        return spalten;
    }
    if (q.exec())
        while (q.next())
            spalten << q.value(0).toString();
    return spalten;
}

// Creates one empty target table from the structure of the source table, plus single-column
// indices if requested. Returns false after reporting an error when the source can't be read, a
// field type has no counterpart or the target refuses the statement.
bool anlegen(QSqlDatabase& quelle, QSqlDatabase& ziel, const Migrationsauftrag& a, const QString& tabelle,
             const Migrationsrueckmeldung& melden)
{
    const QString zielName = ZielTabellenname(tabelle, a.optionen);
    // An existing target table is dropped together with its rows. The result is ignored because
    // the statement also fails when there is no such table yet.
    QSqlQuery(ziel).exec(QStringLiteral("DROP TABLE ") + zielName);
    if (quelle.record(tabelle).isEmpty()) {
        melden.fehler(QStringLiteral("Fehler beim Auslesen der Feldnamen der Quelltabelle (") + tabelle +
                      QStringLiteral(")."));
        return false;
    }
    QSqlRecord satz;
    if (!ersteZeileOeffnen(quelle, tabelle, &satz)) {
        melden.fehler(QStringLiteral("Problem beim Öffnen der Quelltabelle! (") + tabelle + u')');
        return false;
    }
    const Anlegebefehl b = CreateTableBefehl(
        tabelle, FelderAus(satz, quelle.driverName(), FirebirdTextblobs(quelle, tabelle)), a.optionen);
    // An empty statement is the sign that a source field could not be mapped to a target type.
    if (b.sql.isEmpty()) {
        melden.fehler(QStringLiteral("Unbekannter Datentyp in der Quelltabelle! (") + tabelle + u')');
        return false;
    }
    QSqlQuery q(ziel);
    if (!q.exec(b.sql)) {
        melden.fehler(QStringLiteral("Fehler beim Anlegen der Tabelle!(") + tabelle +
                      QStringLiteral(")\nMeldung: ") + q.lastError().text() +
                      QStringLiteral("\nSQL-Befehl:\n") + b.sql);
        return false;
    }
    if (a.indices) {
        for (const QString& spalte : indexSpalten(quelle, a.quelle, tabelle)) {
            // The index uses the converted field name, as the target column may be named
            // differently from the source column.
            const QString feld = ZielFeldname(spalte, a.optionen);
            QSqlQuery(ziel).exec(QStringLiteral("create index ix") + feld + QStringLiteral(" on ") +
                                 zielName + u'(' + feld + QStringLiteral(") "));
            melden.protokoll(jetzt() + QStringLiteral("Tabelle ") + tabelle +
                             QStringLiteral(", Index angelegt: ix") + feld);
        }
    }
    melden.protokoll(jetzt() + QStringLiteral("Tabelle ") + tabelle + QStringLiteral(" angelegt."));
    return true;
}

// Running state for one table. uebernehmen starts a fresh one per table and passes it through all
// batches, so the counts and the last key value continue across them.
struct Zaehler
{
    int zeilen = 0;
    int fehler = 0;
    int autoSpalte = -1;    // the auto-increment column of the source rows, if the source pages by it
    qint64 letzterWert = 0; // its value in the last row written
};

// Writes the rows of `q` into the target; false when the target refuses its insert statement.
bool stapelSchreiben(QSqlQuery& q, QSqlDatabase& ziel, const Migrationsauftrag& a, const QString& tabelle,
                     int durchgang, Zaehler& z, const std::atomic_bool& abbruch,
                     const Migrationsrueckmeldung& melden)
{
    const QSqlRecord satz = q.record();
    QStringList namen;
    QStringList platz;
    // Names and placeholders are built in the order of the source record, so position i means the
    // same field in the column list, the placeholders and the bindings below.
    for (int i = 0; i < satz.count(); ++i) {
        namen << ZielFeldname(satz.fieldName(i), a.optionen);
        platz << QStringLiteral("?");
    }
    QSqlQuery einfuegen(ziel);
    // Prepared once per batch and executed per row with new bindings.
    if (!einfuegen.prepare(QStringLiteral("insert into ") + ZielTabellenname(tabelle, a.optionen) +
                           QStringLiteral(" (") + namen.join(u',') + QStringLiteral(") values (") +
                           platz.join(u',') + u')')) {
        melden.fehler(QStringLiteral("Fehler beim Anlegen der Tabelle!(") + tabelle +
                      QStringLiteral(")\nMeldung: ") + einfuegen.lastError().text());
        return false;
    }
    // Grouping the inserts in a transaction avoids a commit for every row.
    ziel.transaction();
    int imStapel = 0;
    // The flag is tested before the next row is fetched. A cancelled batch leaves the loop
    // normally, so the rows written so far are still committed below; the caller then checks the
    // flag itself.
    while (!abbruch && q.next()) {
        ++z.zeilen;
        ++imStapel;
        if (z.autoSpalte >= 0)
            z.letzterWert = q.value(z.autoSpalte).toLongLong();
        for (int i = 0; i < satz.count(); ++i)
            einfuegen.bindValue(i, Zielwert(q.value(i)));
        if (!einfuegen.exec()) {
            // The row is written without the values the target refuses.
            ++z.fehler;
            for (int i = 0; i < satz.count(); ++i)
                einfuegen.bindValue(i, QVariant());
            einfuegen.exec();
        }
        if (z.zeilen % 100 == 0)
            melden.fortschritt(QStringLiteral("Satz %1 von %2, Durchgang %3, Fehler %4")
                                   .arg(z.zeilen)
                                   .arg(z.zeilen)
                                   .arg(durchgang)
                                   .arg(z.fehler),
                               imStapel, 1000);
        // Commits every 1000 rows to keep transactions small, also when a table arrives in a
        // single pass. With 2500 rows in one pass, commits follow rows 1000 and 2000, and the
        // final commit below takes the remaining 500.
        if (z.zeilen % 1000 == 0) {
            ziel.commit();
            ziel.transaction();
        }
    }
    ziel.commit();
    return true;
}

// Fills one target table that anlegen has already created, either completely or with the first
// 1000 rows. Returns false if a source statement fails, the insert can't be prepared or the run is
// cancelled.
bool uebernehmen(QSqlDatabase& quelle, QSqlDatabase& ziel, const Migrationsauftrag& a, const QString& tabelle,
                 const std::atomic_bool& abbruch, const Migrationsrueckmeldung& melden)
{
    const bool alle = a.umfang == Migrationsauftrag::Umfang::Alle;
    melden.protokoll(
        jetzt() + (alle ? QStringLiteral("Daten aus Tabelle ") + tabelle + QStringLiteral(" übernehmen ...")
                        : QStringLiteral("Die ersten 1000 Sätze aus Tabelle ") + tabelle +
                              QStringLiteral(" übernehmen ...")));
    const QString zielName = ZielTabellenname(tabelle, a.optionen);
    // SQL Server rejects explicit values for identity columns unless this is on. It allows the
    // setting for only one table per session, so it is switched off again after the copy, before
    // the next table needs it.
    if (a.optionen.ziel == Quelltyp::MSSQL)
        QSqlQuery(ziel).exec(QStringLiteral("SET IDENTITY_INSERT ") + zielName + QStringLiteral(" ON"));
    Zaehler z;
    // Batches of 1000: Firebird and MySQL sources page by row counts, Access and MSSQL ones by their
    // auto-increment field; an Access or MSSQL table without one comes in one go.
    QString autoFeld;
    // Takes the first auto-increment field of the table; the name stays empty if there is none.
    if (alle && (a.quelle == Quelltyp::Access || a.quelle == Quelltyp::MSSQL)) {
        const QSqlRecord satz = quelle.record(tabelle);
        for (int i = 0; i < satz.count() && autoFeld.isEmpty(); ++i)
            if (satz.field(i).isAutoValue())
                autoFeld = satz.fieldName(i);
    }
    const bool blaettern =
        alle && (a.quelle == Quelltyp::Firebird || a.quelle == Quelltyp::MySQL || !autoFeld.isEmpty());
    // durchgang counts from 0 for the paging statement, while the progress text shows it from 1.
    for (int durchgang = 0;; ++durchgang) {
        const QString sql = !alle                 ? Erste1000Befehl(a.quelle, tabelle, a.where, a.order)
                            : !autoFeld.isEmpty() ? AutowertStapelbefehl(tabelle, autoFeld, z.letzterWert)
                            : blaettern ? Stapelbefehl(a.quelle, tabelle, a.where, a.order, durchgang)
                                        : Stapelbefehl(a.quelle, tabelle, a.where, a.order, 0);
        // Remembered to detect below whether this batch moved the key forward.
        const qint64 letzterDavor = z.letzterWert;
        QSqlQuery q(quelle);
        // Must be set before exec. The rows are read once from front to back, so the driver need
        // not cache the result.
        q.setForwardOnly(true);
        if (!q.exec(sql)) {
            melden.fehler(QStringLiteral("Problem beim Öffnen der Quelltabelle! (") + tabelle + u')');
            return false;
        }
        z.autoSpalte = autoFeld.isEmpty() ? -1 : q.record().indexOf(autoFeld);
        const int vorher = z.zeilen;
        if (!stapelSchreiben(q, ziel, a, tabelle, durchgang + 1, z, abbruch, melden))
            return false;
        if (abbruch)
            return false;
        // A batch with fewer than 1000 rows is the last one. 2500 rows take three passes (1000,
        // 1000, 500); 2000 rows also take three, the third being empty. If the key value has not
        // changed, the next statement would be the same again, so the loop stops to avoid
        // repeating it forever.
        if (!blaettern || z.zeilen - vorher < 1000 || (!autoFeld.isEmpty() && z.letzterWert == letzterDavor))
            break;
    }
    melden.fortschritt(QStringLiteral("Satz %1 von %1, Fehler %2").arg(z.zeilen).arg(z.fehler), 0, 0);
    if (a.optionen.ziel == Quelltyp::MSSQL)
        QSqlQuery(ziel).exec(QStringLiteral("SET IDENTITY_INSERT ") + zielName + QStringLiteral(" OFF"));
    melden.protokoll(jetzt() +
                     (alle ? QStringLiteral("Daten aus Tabelle ") + tabelle + QStringLiteral(" übernommen.")
                           : QStringLiteral("Die ersten 1000 Sätze aus Tabelle ") + tabelle +
                                 QStringLiteral(" übernommen.")));
    return true;
}

} // namespace

// Raises dates before 1799-01-01 to that day, and passes nulls and other types through unchanged.
// A date of 1650-05-03 becomes 1799-01-01, while 1799-01-02 stays as it is. Date-times on or
// before the limit day also lose their time of day: 1799-01-01 14:30 becomes 1799-01-01 00:00.
QVariant Zielwert(const QVariant& wert)
{
    static const QDate Grenze(1799, 1, 1);
    if (wert.metaType().id() == QMetaType::QDate && !wert.isNull() && wert.toDate() <= Grenze)
        return Grenze;
    if (wert.metaType().id() == QMetaType::QDateTime && !wert.isNull() && wert.toDateTime().date() <= Grenze)
        return QDateTime(Grenze, QTime(0, 0));
    return wert;
}

// Returns true only if every table went through; an empty table list therefore succeeds unless
// nothing else is asked. Tables created or filled before a failure stay in the target, since
// nothing is rolled back here.
bool MigrationAusfuehren(QSqlDatabase& quelle, QSqlDatabase& ziel, const Migrationsauftrag& auftrag,
                         const std::atomic_bool& abbruch, const Migrationsrueckmeldung& melden)
{
    // All tables are created before any data is copied, so a structure that can't be transferred
    // ends the run before the first row is written.
    for (const QString& tabelle : auftrag.tabellen)
        if (abbruch || !anlegen(quelle, ziel, auftrag, tabelle, melden))
            return false;
    if (auftrag.umfang == Migrationsauftrag::Umfang::Anlegen)
        return true;
    for (const QString& tabelle : auftrag.tabellen)
        if (abbruch || !uebernehmen(quelle, ziel, auftrag, tabelle, abbruch, melden))
            return false;
    return true;
}

} // namespace sqldirekt

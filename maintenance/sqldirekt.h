#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QSqlDatabase;
class QSqlRecord;

// What the window "SQL Direkt" computes: labels of data types, the database type of a connection string, the
// field description, the statements of the searches and of the table copy into another database.
namespace sqldirekt {

// The German label of a data type or heading ("String" -> "Zeichen"); keys ignore letter case. Unknown keys
// come back as they are.
QString Anzeigetext(const QString& schluessel);

// "unbekannt", "ACCESS" (.MDB), "ACCESS 12" (.ACCDB) or "Firebird" (.FDB and FIREBIRD), judged in upper case.
QString DatenbankTypAus(const QString& connStr);

enum class Standardknopf
{
    Unveraendert,
    Oeffnen,
    Ausfuehren
};
// "sel…" opens, "upd…"/"del…" executes (trimmed, any letter case).
Standardknopf StandardknopfFuer(const QString& befehl);

// The data types the tool tells apart, named as the display texts name them.
enum class Feldart
{
    String,
    WideString,
    FixedChar,
    Smallint,
    Integer,
    Word,
    Largeint,
    Float,
    Currency,
    BCD,
    FMTBcd,
    Date,
    Time,
    DateTime,
    TimeStamp,
    Bytes,
    VarBytes,
    AutoInc,
    Blob,
    Memo,
    WideMemo,
    Boolean,
    Unknown
};
QString FeldartSchluessel(Feldart art);

struct Feld
{
    QString name;
    Feldart art = Feldart::Unknown;
    int groesse = 0; // characters or bytes; 0 when the type has none
};

// The fields of a result as the tool sees them; `treiber` the Qt driver of the connection it came from. The
// Firebird driver tells text blobs from binary ones in no way: `textblobs` names them (FirebirdTextblobs).
QList<Feld> FelderAus(const QSqlRecord& satz, const QString& treiber, const QStringList& textblobs = {});
// The text blob columns of a Firebird table; none for other databases.
QStringList FirebirdTextblobs(const QSqlDatabase& db, const QString& tabelle);

// The description of "FeldInfo": header line, then one line per field; with TD tags as HTML table rows.
QStringList FeldInfo(const QList<Feld>& felder, bool tdTags);

// The statements that open a table's first row, in the order they are tried.
QStringList ErsteZeileBefehle(const QString& tabelle);

// ---- Searches ----
enum class Quelltyp
{
    Access,
    MySQL,
    MSSQL,
    Firebird
};

// The value as SQL literal of the search: text with doubled quotes inside like '%…%', a number only when it
// is one (no value otherwise).
std::optional<QString> SuchBedingung(const QString& feld, const QString& wert, bool zahl);
// "Im Feld": select FIELD from "TABLE" where CONDITION.
QString ImFeldBefehl(const QString& tabelle, const QString& feld, const QString& bedingung);
// "Alle Felder": the fields searched in one table, empty when none fits the value's kind.
QStringList SuchfelderAllerFelder(const QList<Feld>& felder, bool zahl);
// The first-row statement of "Alle Felder" for the source type (or the plain one after a failure).
QString AlleFelderBefehl(std::optional<Quelltyp> quelle, const QString& tabelle,
                         const QStringList& bedingungen);

// ---- Table copy into another database ----
struct Migrationsoptionen
{
    Quelltyp ziel = Quelltyp::Access;
    bool idFeld = false;   // "Feld ID mit Primärindex hinzufügen"
    bool tVorsatz = false; // "Ein "T" vor jeden Tabellenamen setzen"
    bool fVorsatz = false; // "Ein "F" vor jeden Feldnamen setzen"
};

QString ZielTabellenname(const QString& tabelle, const Migrationsoptionen& o);
QString ZielFeldname(const QString& feld, const Migrationsoptionen& o);
// The target column type; no value for a type the target cannot take.
std::optional<QString> ZielTyp(const Feld& feld, Quelltyp ziel);

struct Anlegebefehl
{
    QString sql;       // empty when a field has an unknown type
    QString unbekannt; // that field's name
};
Anlegebefehl CreateTableBefehl(const QString& tabelle, const QList<Feld>& felder,
                               const Migrationsoptionen& o);

// Statements reading the source in batches of 1000 (nummer: batches read so far); `where`/`order` as the user
// wrote them.
QString Stapelbefehl(Quelltyp quelle, const QString& tabelle, const QString& where, const QString& order,
                     int nummer);
// Access and MSSQL sources page by their auto-increment field: the next 1000 rows after its last value.
QString AutowertStapelbefehl(const QString& tabelle, const QString& feld, qint64 letzterWert);
// The first 1000 rows.
QString Erste1000Befehl(Quelltyp quelle, const QString& tabelle, const QString& where, const QString& order);

// ---- Blob ----
// Inflates a zlib stream into `datei` (written in blocks of 4096 bytes under a temporary name, in place only
// when complete). false with a German text when the content is no complete zlib stream or the file cannot be
// written.
bool BlobEntpacktSpeichern(const QByteArray& blob, const QString& datei, QString* fehler);

} // namespace sqldirekt

/*
 * Builds the SQL texts and labels of the tool for several database kinds, and unpacks compressed
 * blobs into files. FelderAus() turns a driver's record into a list of Feld; field display, search
 * and CREATE TABLE all work from that list, so a wrong Feldart there shows up in each of them. The
 * statements are returned as text for the caller to run; FirebirdTextblobs() is the one function
 * here that queries a database. Apart from the label table, built once, nothing is kept between
 * calls.
 */
#include "maintenance/sqldirekt.h"

#include <QHash>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <zlib.h>

namespace sqldirekt {

namespace {

// key=text, as the tool has always labelled types and headings.
constexpr const char* Texte[] = {
    "ADT=ADT-Feld",
    "Array=Array",
    "AutoInc=Autowert Int 32",
    "BCD=BCD",
    "Beschreibung=Beschreibung",
    "Blob=BLOB",
    "Boolean=Ja/Nein",
    "Bytes=Bytes fest",
    "Currency=Währung",
    "DataSet=Datenmenge",
    "Date=Datum",
    "DatenbankTyp=Datenbanktyp",
    "DateTime=Datum und Zeit",
    "DBaseOle=dBase-OLE",
    "DSaetze=Datensätze",
    "DSatz=Datensatz",
    "Err=Fehler",
    "Feldlaenge=Feldlänge",
    "Feldname=Feldname",
    "Feldnamen=Feldnamen",
    "Feldtyp=Feldtyp",
    "FixedChar=Zeichen fest",
    "Float=Gleitkomma",
    "FMTBcd=FMT-BCD",
    "FmtMemo=Formatiertes Memo",
    "Graphic=Grafik",
    "Guid=GUID",
    "IDispatch=IDispatch",
    "Integer=Int 32",
    "Interface=Schnittstelle",
    "KeineG=Keine Gesellschaft gefunden",
    "KeineK=Keine Kunden gefunden",
    "KeinenG=Keinen Gesellschaftseintrag gefunden",
    "keinenK=Keinen Kundeneintrag gefunden",
    "Laenge=Länge",
    "Largeint=Int 64",
    "Memo=Textmemo",
    "OraBlob=Oracle-BLOB",
    "OraClob=Oracle-CLOB",
    "ParadoxOle=Paradox-OLE",
    "Reference=Referenz",
    "Smallint=Int 16",
    "Time=Zeit",
    "TimeStamp=Zeitstempel",
    "TypedBinary=Binär typisiert",
    "String=Zeichen",
    "Unknown=Unbekannt",
    "VarBytes=Bytes variabel",
    "Variant=Variant",
    "WideMemo=Textmemo Unicode",
    "WideString=Zeichen Unicode",
    "Word=Int 16 ohne Vorzeichen",
};

// Filled at the first call and kept until the program ends, so the returned reference stays valid.
const QHash<QString, QString>& texte()
{
    static const QHash<QString, QString> tabelle = [] {
        QHash<QString, QString> t;
        for (const char* zeile : Texte) {
            const QString z = QString::fromUtf8(zeile);
            const qsizetype gleich = z.indexOf(u'=');
            // Keys are stored in lower case because Anzeigetext() looks them up that way:
            // "AutoInc=Autowert Int 32" is found under "autoinc". The split is at the first "=",
            // so a text may hold further ones.
            t.insert(z.left(gleich).toLower(), z.mid(gleich + 1));
        }
        return t;
    }();
    return tabelle;
}

// FelderAus() asks this to decide whether to fill groesse, FeldInfo() whether to print it or "-".
// Both must use the same answer, or a length of 0 would be shown for types that have none.
bool hatGroesse(Feldart art)
{
    return art == Feldart::String || art == Feldart::WideString || art == Feldart::FixedChar ||
           art == Feldart::Bytes || art == Feldart::VarBytes;
}

QString zahlLiteral(const QString& wert)
{
    bool zahl = false;
    const QString w = wert.trimmed();
    w.toDouble(&zahl);
    return zahl ? w : QString();
}

} // namespace

// A key without a label comes back unchanged, so a gap in the table shows as the key and not as an
// empty text.
QString Anzeigetext(const QString& schluessel)
{
    return texte().value(schluessel.toLower(), schluessel);
}

QString DatenbankTypAus(const QString& connStr)
{
    const QString s = connStr.toUpper();
    if (s.contains(QLatin1String(".ACCDB")))
        return QStringLiteral("ACCESS 12");
    if (s.contains(QLatin1String(".MDB")))
        return QStringLiteral("ACCESS");
    // Firebird needs both the file ending and the word in the string; an .fdb path alone gives
    // "unbekannt".
    if (s.contains(QLatin1String(".FDB")) && s.contains(QLatin1String("FIREBIRD")))
        return QStringLiteral("Firebird");
    return QStringLiteral("unbekannt");
}

// Three letters after trimming decide, in either case: "  UPDATE x" gives Ausfuehren, "Select"
// gives Oeffnen, and "insert" leaves the default button as it is.
Standardknopf StandardknopfFuer(const QString& befehl)
{
    const QString b = befehl.trimmed().toLower();
    if (b.startsWith(QLatin1String("upd")) || b.startsWith(QLatin1String("del")))
        return Standardknopf::Ausfuehren;
    if (b.startsWith(QLatin1String("sel")))
        return Standardknopf::Oeffnen;
    return Standardknopf::Unveraendert;
}

QString FeldartSchluessel(Feldart art)
{
    // The enum value is the index, so the names must stand in the order of Feldart; a new value
    // needs its name at the same place, or the labels shift.
    static const char* const Namen[] = {
        "String",   "WideString", "FixedChar", "Smallint", "Integer",  "Word",     "Largeint",  "Float",
        "Currency", "BCD",        "FMTBcd",    "Date",     "Time",     "DateTime", "TimeStamp", "Bytes",
        "VarBytes", "AutoInc",    "Blob",      "Memo",     "WideMemo", "Boolean",  "Unknown"};
    return QString::fromLatin1(Namen[static_cast<int>(art)]);
}

// The list is empty for other drivers and also when the query fails, so the caller cannot tell
// "none" from "not readable".
QStringList FirebirdTextblobs(const QSqlDatabase& db, const QString& tabelle)
{
    QStringList namen;
    if (db.driverName() != QLatin1String("QIBASE"))
        return namen;
    QSqlQuery q(db);
    // Firebird stores system names padded with blanks; without trim() they would not equal the
    // record's field names in FelderAus().
    q.prepare(QStringLiteral("select trim(r.RDB$FIELD_NAME) from RDB$RELATION_FIELDS r join RDB$FIELDS f on "
                             "f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE where r.RDB$RELATION_NAME = ? and "
                             "f.RDB$FIELD_TYPE = 261 and f.RDB$FIELD_SUB_TYPE = 1"));
    // Bound as a value and compared exactly, so the name must have the case in which Firebird
    // stores it.
    q.addBindValue(tabelle);
    if (q.exec())
        while (q.next())
            namen << q.value(0).toString();
    return namen;
}

QList<Feld> FelderAus(const QSqlRecord& satz, const QString& treiber, const QStringList& textblobs)
{
    // The Firebird client describes text columns in the connection's character set, UTF8 (4 bytes a
    // character).
    const int bytesJeZeichen = treiber == QLatin1String("QIBASE") ? 4 : 1;
    // Texts and bytes without a length the driver tells, or longer than a row may hold, are memos and blobs.
    constexpr int MemoAb = 32768;
    QList<Feld> felder;
    for (int i = 0; i < satz.count(); ++i) {
        const QSqlField f = satz.field(i);
        Feld feld{f.name(), Feldart::Unknown, 0};
        const int laenge = f.length();
        // Firebird blobs come as bytes of the blob id's size.
        constexpr int FirebirdBlobId = 8;
        // Tested before the type switch because the driver's type describes the blob id, not the
        // content. A name in textblobs makes a Memo, any other 8-byte field of Firebird a Blob;
        // groesse stays 0 for both.
        if (textblobs.contains(f.name()) ||
            (bytesJeZeichen == 4 && f.metaType().id() == QMetaType::QByteArray && laenge == FirebirdBlobId)) {
            feld.art = textblobs.contains(f.name()) ? Feldart::Memo : Feldart::Blob;
            felder.append(feld);
            continue;
        }
        switch (f.metaType().id()) {
        case QMetaType::QString:
            // The limit applies to the length as the driver gives it, in bytes for Firebird: 8000
            // characters are 32000 and stay String, 8192 are 32768 and become Memo.
            feld.art = laenge > 0 && laenge < MemoAb ? Feldart::String : Feldart::Memo;
            break;
        case QMetaType::QByteArray:
            feld.art = laenge > 0 && laenge < MemoAb ? Feldart::VarBytes : Feldart::Blob;
            break;
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::SChar:
            feld.art = Feldart::Smallint;
            break;
        case QMetaType::UShort:
        case QMetaType::UChar:
            feld.art = Feldart::Word;
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
            // The auto value mark wins over the width of the integer; AutoInc later makes
            // ZielTyp() pick a key column for Access and MSSQL.
            feld.art = f.isAutoValue() ? Feldart::AutoInc : Feldart::Integer;
            break;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            feld.art = f.isAutoValue() ? Feldart::AutoInc : Feldart::Largeint;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            feld.art = Feldart::Float;
            break;
        case QMetaType::QDate:
            feld.art = Feldart::Date;
            break;
        case QMetaType::QTime:
            feld.art = Feldart::Time;
            break;
        case QMetaType::QDateTime:
            feld.art = Feldart::DateTime;
            break;
        case QMetaType::Bool:
            feld.art = Feldart::Boolean;
            break;
        // The field stays Unknown; it can still be listed, but CreateTableBefehl() will refuse its
        // table.
        default:
            break;
        }
        // Text is counted in characters, bytes as they are: a Firebird text of length 80 gets
        // groesse 20, while 80 VarBytes stay 80.
        if (hatGroesse(feld.art))
            feld.groesse = feld.art == Feldart::String ? laenge / bytesJeZeichen : laenge;
        felder.append(feld);
    }
    return felder;
}

QStringList FeldInfo(const QList<Feld>& felder, bool tdTags)
{
    QStringList zeilen;
    const QStringList kopf{Anzeigetext(QStringLiteral("Feldname")), Anzeigetext(QStringLiteral("Feldtyp")),
                           Anzeigetext(QStringLiteral("Laenge")),
                           Anzeigetext(QStringLiteral("Beschreibung"))};
    // The plain heading leaves out Beschreibung, as the plain rows have no such part.
    zeilen << (tdTags ? QStringLiteral("<tr><td>") + kopf.join(QStringLiteral("</td><td>")) +
                            QStringLiteral("</td></tr>")
                      : kopf.mid(0, 3).join(QStringLiteral(", ")));
    for (const Feld& f : felder) {
        const QString zeile = f.name + QStringLiteral(", ") + Anzeigetext(FeldartSchluessel(f.art)) +
                              QStringLiteral(", ") +
                              (hatGroesse(f.art) ? QString::number(f.groesse) : QStringLiteral("-"));
        // The table row is made from the plain one by turning each ", " into a cell border. The
        // empty cell added at the end stands under Beschreibung, so rows and heading both have
        // four cells.
        zeilen << (tdTags ? QStringLiteral("<tr><td>") +
                                QString(zeile).replace(QStringLiteral(", "), QStringLiteral("</td><td>")) +
                                QStringLiteral("</td><td></td></tr>")
                          : zeile);
    }
    return zeilen;
}

// The same request in the forms different databases understand: TOP, FIRST, limit, and last
// without a limit, which returns all rows of the table.
QStringList ErsteZeileBefehle(const QString& tabelle)
{
    return {QStringLiteral("Select TOP 1 * from ") + tabelle + u' ',
            QStringLiteral("Select FIRST 1 * from ") + tabelle + u' ',
            QStringLiteral("Select * from ") + tabelle + QStringLiteral(" limit 1"),
            QStringLiteral("Select * from ") + tabelle + u' '};
}

// Gives no condition when a number is asked for and the value is none, so the caller must check
// before building a statement. As text, d'or in field F gives F like '%d''or%'; as a number, 12
// gives F=12.
std::optional<QString> SuchBedingung(const QString& feld, const QString& wert, bool zahl)
{
    // The value is data, never statement text: quotes are doubled, a "number" must be one.
    if (!zahl)
        return feld + QStringLiteral(" like '%") + QString(wert).replace(u'\'', QStringLiteral("''")) +
               QStringLiteral("%'");
    const QString z = zahlLiteral(wert);
    if (z.isEmpty())
        return std::nullopt;
    return feld + u'=' + z;
}

// The condition is put in as it stands and may be one that SuchBedingung() returned.
QString ImFeldBefehl(const QString& tabelle, const QString& feld, const QString& bedingung)
{
    return QStringLiteral("select ") + feld + QStringLiteral(" from \"") + tabelle +
           QStringLiteral("\" where ") + bedingung;
}

QStringList SuchfelderAllerFelder(const QList<Feld>& felder, bool zahl)
{
    static const QString Ausgenommen = QStringLiteral("KOMMENTAR;FILTER;USER;NAME");
    QStringList namen;
    for (const Feld& f : felder) {
        const bool text = f.art == Feldart::String || f.art == Feldart::WideString ||
                          f.art == Feldart::FixedChar || f.art == Feldart::Memo || f.art == Feldart::WideMemo;
        const bool nummer = f.art == Feldart::Smallint || f.art == Feldart::Integer ||
                            f.art == Feldart::Word || f.art == Feldart::Largeint ||
                            f.art == Feldart::AutoInc || f.art == Feldart::Float ||
                            f.art == Feldart::Currency || f.art == Feldart::BCD || f.art == Feldart::FMTBcd;
        // The excluded names count for the text search alone, as the conditional binds the
        // exclusion to its second branch. Fields that are neither text nor number, such as dates
        // and blobs, are never listed.
        if (zahl ? nummer : text && !Ausgenommen.contains(f.name.toUpper()))
            namen << f.name;
    }
    return namen;
}

// Needs at least one condition, since " where " is written in any case. {"A=1", "B=1"} on table T
// gives "Select TOP 1 * from T where A=1 or B=1" for Access. Without a known source no row limit
// is set, because its syntax depends on the database.
QString AlleFelderBefehl(std::optional<Quelltyp> quelle, const QString& tabelle,
                         const QStringList& bedingungen)
{
    const QString wo = QStringLiteral(" * from ");
    const QString bedingung = QStringLiteral(" where ") + bedingungen.join(QStringLiteral(" or "));
    if (!quelle)
        return QStringLiteral("Select") + wo + tabelle + bedingung;
    switch (*quelle) {
    case Quelltyp::Access:
    case Quelltyp::MSSQL:
        return QStringLiteral("Select TOP 1") + wo + tabelle + bedingung;
    case Quelltyp::Firebird:
        return QStringLiteral("Select FIRST 1") + wo + u'"' + tabelle + u'"' + bedingung;
    case Quelltyp::MySQL:
        return QStringLiteral("Select") + wo + tabelle + bedingung + QStringLiteral(" limit 1 ");
    }
    return {};
}

QString ZielTabellenname(const QString& tabelle, const Migrationsoptionen& o)
{
    return (o.tVorsatz ? QStringLiteral("T") : QString()) + tabelle;
}

// The reserved names are compared in upper case but the field keeps its spelling: Name becomes
// FName. MEMO is treated as reserved for an Access target alone.
QString ZielFeldname(const QString& feld, const Migrationsoptionen& o)
{
    if (o.fVorsatz)
        return QStringLiteral("F") + feld;
    // Names the target databases reserve get the prefix anyway.
    const QString gross = feld.toUpper();
    if (QStringLiteral(";FILTER;USER;NAME;KEY;").contains(gross) ||
        (o.ziel == Quelltyp::Access && QStringLiteral(";MEMO;").contains(gross)))
        return QStringLiteral("F") + feld;
    return feld;
}

// nullopt means that the target has no column type for this field; Boolean, FixedChar, TimeStamp
// and Unknown end there. CreateTableBefehl() then gives up the whole table.
std::optional<QString> ZielTyp(const Feld& f, Quelltyp ziel)
{
    const QString groesse = QString::number(f.groesse);
    switch (f.art) {
    case Feldart::String:
    case Feldart::WideString:
        if (ziel == Quelltyp::MSSQL)
            return QStringLiteral("varchar(") + groesse + u')';
        // Outside MSSQL a length of 254 is kept, and 255 or more becomes varchar(255).
        return f.groesse <= 254 ? QStringLiteral("varchar(") + groesse + u')'
                                : QStringLiteral("varchar(255)");
    case Feldart::Smallint:
    case Feldart::Integer:
    case Feldart::Word:
    case Feldart::Largeint:
        return QStringLiteral("int");
    case Feldart::Float:
    case Feldart::Currency:
    case Feldart::BCD:
    case Feldart::FMTBcd:
        return QStringLiteral("float");
    case Feldart::Date:
    case Feldart::Time:
    case Feldart::DateTime:
        return QStringLiteral("datetime");
    case Feldart::Bytes:
        return QStringLiteral("char(") + groesse + u')';
    case Feldart::VarBytes:
        return QStringLiteral("varchar(") + groesse + u')';
    case Feldart::AutoInc:
        switch (ziel) {
        case Quelltyp::Access:
            return QStringLiteral("AUTOINCREMENT CONSTRAINT PK PRIMARY KEY");
        case Quelltyp::MSSQL:
            return QStringLiteral("INT IDENTITY NOT NULL PRIMARY KEY");
        // A plain int for MySQL: there AUTO_INCREMENT is given just to the ID column that
        // CreateTableBefehl() adds.
        case Quelltyp::MySQL:
            return QStringLiteral("int");
        case Quelltyp::Firebird:
            return QString();
        }
        break;
    case Feldart::Blob:
        switch (ziel) {
        case Quelltyp::Access:
            return QStringLiteral("oleobject");
        case Quelltyp::MSSQL:
            return QStringLiteral("varbinary(MAX)");
        case Quelltyp::MySQL:
            return QStringLiteral("MediumBlob");
        case Quelltyp::Firebird:
            return QString();
        }
        break;
    case Feldart::Memo:
    case Feldart::WideMemo:
        switch (ziel) {
        case Quelltyp::Access:
            return QStringLiteral("memo");
        case Quelltyp::MSSQL:
            return QStringLiteral("nvarchar(MAX)");
        case Quelltyp::MySQL:
            return QStringLiteral("longtext");
        case Quelltyp::Firebird:
            return QString();
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

// Returns either the statement with an empty field name, or an empty statement with the name of
// the field that has no target type. The caller must look at which of the two is filled before
// running it.
Anlegebefehl CreateTableBefehl(const QString& tabelle, const QList<Feld>& felder, const Migrationsoptionen& o)
{
    QString sql = QStringLiteral("CREATE TABLE ") + ZielTabellenname(tabelle, o);
    if (!o.idFeld)
        sql += u'(';
    else if (o.ziel == Quelltyp::Access)
        sql += QStringLiteral("(ID AUTOINCREMENT CONSTRAINT PK PRIMARY KEY ");
    else if (o.ziel == Quelltyp::MSSQL)
        sql += QStringLiteral("(ID INT IDENTITY NOT NULL PRIMARY KEY ");
    else if (o.ziel == Quelltyp::MySQL)
        sql += QStringLiteral("(ID INT(10) AUTO_INCREMENT ");
    else
        sql += u'(';
    for (const Feld& f : felder) {
        const std::optional<QString> typ = ZielTyp(f, o.ziel);
        if (!typ)
            return {QString(), f.name};
        // Each field brings its comma in front, which is right after an ID column; the comma
        // behind a bare bracket is taken out below.
        sql += u',' + ZielFeldname(f.name, o) + u' ' + *typ;
    }
    // MySQL accepts an AUTO_INCREMENT column only as a key, so the key is declared at the end of
    // the column list.
    sql +=
        o.ziel == Quelltyp::MySQL && o.idFeld ? QStringLiteral(", PRIMARY KEY (ID) )") : QStringLiteral(")");
    // Without an ID column the text reads "CREATE TABLE KUNDEN(,NR int)" and becomes "CREATE TABLE
    // KUNDEN(NR int)". With one, "(" is followed by "ID" and nothing matches. Type sizes such as
    // "varchar(20)" cannot match either.
    const qsizetype erstes = sql.indexOf(QLatin1String("(,"));
    if (erstes >= 0)
        sql.replace(erstes, 2, QStringLiteral("("));
    return {sql, QString()};
}

namespace {

// Takes the condition without the keyword; a blank one gives nothing, so no empty "where" reaches
// the statement. ordnung() does the same for "order by".
QString wo(const QString& where)
{
    return where.trimmed().isEmpty() ? QString() : QStringLiteral(" where ") + where.trimmed();
}

QString ordnung(const QString& order)
{
    return order.trimmed().isEmpty() ? QString() : QStringLiteral(" order by ") + order.trimmed();
}

} // namespace

// nummer counts from 0 in steps of 1000 rows: batch 3 is "first 1000 skip 3000" for Firebird and
// "limit 3000,1000" for MySQL. SQL promises no row order by itself, so an order is what keeps the
// batches from overlapping.
QString Stapelbefehl(Quelltyp quelle, const QString& tabelle, const QString& where, const QString& order,
                     int nummer)
{
    const QString rest = wo(where) + ordnung(order);
    switch (quelle) {
    case Quelltyp::Firebird:
        return (nummer == 0 ? QStringLiteral("Select first 1000 * from \"")
                            : QStringLiteral("Select first 1000 skip %1 * from \"").arg(nummer * 1000)) +
               tabelle + QStringLiteral("\" ") + rest;
    case Quelltyp::MySQL:
        return QStringLiteral("Select * from ") + tabelle + rest +
               (nummer == 0 ? QStringLiteral(" limit 1000 ")
                            : QStringLiteral(" limit %1,1000 ").arg(nummer * 1000));
    case Quelltyp::Access:
    case Quelltyp::MSSQL:
        // nummer has no effect here: the statement selects all matching rows at once. Reading
        // these sources in pieces is what AutowertStapelbefehl() offers.
        return QStringLiteral("Select * from ") + tabelle + QStringLiteral("  ") + rest;
    }
    return {};
}

// Continues behind the last key instead of counting rows: with 5000 as the last value read, it
// asks for NR>5000. The ascending order is essential, because the last row of a batch then holds
// the highest key, which is the next letzterWert. The text uses TOP, so it suits Access and MSSQL.
QString AutowertStapelbefehl(const QString& tabelle, const QString& feld, qint64 letzterWert)
{
    return QStringLiteral("Select top 1000 * from ") + tabelle + QStringLiteral("  where ") + feld + u'>' +
           QString::number(letzterWert) + QStringLiteral(" order by ") + feld;
}

// The row limit sits where each database wants it: TOP or FIRST before the columns, limit behind
// where and order by.
QString Erste1000Befehl(Quelltyp quelle, const QString& tabelle, const QString& where, const QString& order)
{
    const QString rest = wo(where) + ordnung(order);
    switch (quelle) {
    case Quelltyp::Access:
    case Quelltyp::MSSQL:
        return QStringLiteral("Select TOP 1000 * from ") + tabelle + u' ' + rest;
    case Quelltyp::Firebird:
        return QStringLiteral("Select FIRST 1000 * from \"") + tabelle + QStringLiteral("\" ") + rest;
    case Quelltyp::MySQL:
        return QStringLiteral("Select * from ") + tabelle + rest + QStringLiteral(" limit 1000");
    }
    return {};
}

// Expects a complete zlib stream with its header. fehler must not be null, as each failure writes
// to it. QSaveFile collects the output in a temporary file, so a file already at datei keeps its
// content unless everything succeeds.
bool BlobEntpacktSpeichern(const QByteArray& blob, const QString& datei, QString* fehler)
{
    constexpr int Block = 4096;
    // Zeroed because inflateInit() reads the allocator and input fields; null allocators select
    // zlib's own.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        *fehler = QStringLiteral("Der Entpacker lässt sich nicht starten.");
        return false;
    }
    QSaveFile aus(datei);
    if (!aus.open(QIODevice::WriteOnly)) {
        inflateEnd(&z);
        *fehler = QStringLiteral("Die Datei %1 lässt sich nicht schreiben: %2").arg(datei, aus.errorString());
        return false;
    }
    // zlib declares the input pointer without const but does not write through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(blob.constData()));
    z.avail_in = static_cast<uInt>(blob.size());
    char puffer[Block];
    int status = Z_OK;
    // Each pass fills the buffer once: 10000 unpacked bytes come out as 4096, 4096 and 1808.
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(puffer);
        z.avail_out = Block;
        status = inflate(&z, Z_NO_FLUSH);
        // Damaged data leaves the loop before anything of this pass is written. An empty blob ends
        // here too, since inflate() can make no progress.
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        // The final piece arrives together with Z_STREAM_END, so it has to be written before the
        // loop condition is tested.
        const qint64 n = Block - qint64(z.avail_out);
        if (aus.write(puffer, n) != n) {
            // Used as a mark for a failed write, so that the message below names the file and not
            // the blob.
            status = Z_ERRNO;
            break;
        }
        // A full buffer may mean that inflate() still holds output, so used-up input alone is no
        // reason to stop; with room left, nothing more can come.
        if (status == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            status = Z_BUF_ERROR; // the stream ends before its end mark
            break;
        }
    }
    inflateEnd(&z);
    // The end mark is the sole proof of a complete stream; anything else discards the temporary
    // file.
    if (status != Z_STREAM_END) {
        aus.cancelWriting();
        *fehler =
            status == Z_ERRNO
                ? QStringLiteral("Die Datei %1 lässt sich nicht schreiben: %2").arg(datei, aus.errorString())
                : QStringLiteral("Der Blobinhalt ist kein vollständiger zlib-Datenstrom.");
        return false;
    }
    // Puts the finished file in place under its real name; this step can still fail, so success is
    // reported only after it.
    if (!aus.commit()) {
        *fehler = QStringLiteral("Die Datei %1 lässt sich nicht schreiben: %2").arg(datei, aus.errorString());
        return false;
    }
    return true;
}

} // namespace sqldirekt

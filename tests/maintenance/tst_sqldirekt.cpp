// The logic of "SQL Direkt": database type of a connection string, default button, field description of real
// tables, search statements, the target tables of the table copy, and the blob saved as a file.
#include "maintenance/migration.h"
#include "maintenance/sqldirekt.h"
#include "tests/testsupport/firebirdtest.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
using namespace sqldirekt;

// Makes the enum usable as a column type in the data tables below. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(sqldirekt::Quelltyp)

namespace {

// Gives a braced list a definite type, so it can be appended to another list with + in anlegen.
QList<Feld> felder(std::initializer_list<Feld> l)
{
    return QList<Feld>(l);
}

// qCompress puts the length in front of a zlib stream.
QByteArray gepackt(const QByteArray& daten)
{
    // Those first four bytes hold the unpacked length. Without them the rest is the bare zlib
    // stream that the blob tests hand over.
    return qCompress(daten).mid(4);
}

} // namespace

// Qt Test calls each _data slot first and then runs the slot of the same name once per row. Slots
// without a _data partner run once.
class TestSqlDirekt : public QObject
{
    Q_OBJECT
private slots:
    void datenbankTyp_data();
    void datenbankTyp();
    void standardknopf_data();
    void standardknopf();
    void anzeigetexte();
    void feldInfoFirebird();
    void feldInfoSqlite();
    void anlegen_data();
    void anlegen();
    void suchBedingung_data();
    void suchBedingung();
    void alleFelder();
    void stapel_data();
    void stapel();
    void zielwert_data();
    void zielwert();
    void blob_data();
    void blob();
};

void TestSqlDirekt::datenbankTyp_data()
{
    QTest::addColumn<QString>("connStr");
    QTest::addColumn<QString>("typ");
    QTest::newRow("Access") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\a\\AblavoTIRVO.mdb"
                            << "ACCESS";
    // The ACE provider is told apart from the older Jet provider and gets a type name of its own.
    QTest::newRow("Access 12") << "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=c:\\x.accdb"
                               << "ACCESS 12";
    QTest::newRow("Firebird") << "Driver=Firebird/InterBase(r) driver;Dbname=srv:/db/tirvo.fdb"
                              << "Firebird";
    // The .fdb ending alone doesn't make it Firebird; compared with the row above, only the driver
    // entry is missing.
    QTest::newRow("fdb ohne Treiber") << "Dbname=srv:/db/tirvo.fdb"
                                      << "unbekannt";
    QTest::newRow("ODBC") << "DSN=Lager;UID=x"
                          << "unbekannt";
}

void TestSqlDirekt::datenbankTyp()
{
    QFETCH(QString, connStr);
    QTEST(DatenbankTypAus(connStr), "typ");
}

void TestSqlDirekt::standardknopf_data()
{
    QTest::addColumn<QString>("befehl");
    QTest::addColumn<int>("knopf");
    // Leading blanks and upper case don't matter, and in the next row neither does a leading line
    // break. The enum is stored as int so that the column needs no metatype for it.
    QTest::newRow("select") << "  SELECT * from kunde" << int(Standardknopf::Oeffnen);
    QTest::newRow("update") << "\nUpdate kunde set x=1" << int(Standardknopf::Ausfuehren);
    QTest::newRow("delete") << "delete from kunde" << int(Standardknopf::Ausfuehren);
    // An insert changes data too, yet it leaves the default button as it was, just like an empty
    // command.
    QTest::newRow("insert") << "insert into kunde values (1)" << int(Standardknopf::Unveraendert);
    QTest::newRow("leer") << "" << int(Standardknopf::Unveraendert);
}

void TestSqlDirekt::standardknopf()
{
    QFETCH(QString, befehl);
    QTEST(int(StandardknopfFuer(befehl)), "knopf");
}

void TestSqlDirekt::anzeigetexte()
{
    QCOMPARE(Anzeigetext("string"), QString("Zeichen"));
    QCOMPARE(Anzeigetext("INTEGER"), QString("Int 32"));
    QCOMPARE(Anzeigetext("Feldlaenge"), QString("Feldlänge"));
    QCOMPARE(Anzeigetext("KEINENK"), QString("Keinen Kundeneintrag gefunden"));
    // A text without a translation comes back unchanged.
    QCOMPARE(Anzeigetext("Unbekannter Schlüssel"), QString("Unbekannter Schlüssel"));
}

void TestSqlDirekt::feldInfoFirebird()
{
    FIREBIRD_ERFORDERLICH();
    QString fehler;
    const QString pfad = firebirdtest::LeereDatenbankAnlegen("sqldirekt_feldinfo", &fehler);
    QVERIFY2(!pfad.isEmpty(), qPrintable(fehler));
    {
        // The inner block destroys the connection and query objects before removeDatabase is
        // called with their name. The SQLite test below uses the same connection name, so it has
        // to be free again by then.
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "feldinfo");
        db.setHostName(firebirdtest::Server());
        db.setPort(firebirdtest::Port());
        db.setDatabaseName(pfad);
        db.setUserName("SYSDBA");
        db.setPassword(firebirdtest::Kennwort());
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        // The table covers one column for each kind of display text. ORT has its own character set
        // while NAME takes the database default; the expected lengths 40 and 30 are the declared
        // ones in both cases.
        QVERIFY(q.exec("create table VERTRAG (NR integer, NAME varchar(40), BETRAG double precision, "
                       "BEGINN date, NOTIZ blob sub_type text, DATEN blob sub_type binary, ANZAHL bigint, "
                       "ORT varchar(30) character set ISO8859_1)"));
        QVERIFY(q.exec(
            "insert into VERTRAG values (1, 'Müller', 1.5, '2026-01-04', 'Notiz', x'00ff', 5, 'Köln')"));
        // ErsteZeileBefehle returns several spellings of "first row only". Firebird opens the
        // second one, index 1, and the SQLite test shows that the third works there.
        QVERIFY(q.exec(ErsteZeileBefehle("VERTRAG")[1]));
        QVERIFY(q.next());
        // NOTIZ and DATEN are both blobs. The names found by FirebirdTextblobs are handed to
        // FelderAus so that NOTIZ can appear as Textmemo and DATEN as BLOB.
        const QStringList zeilen =
            FeldInfo(FelderAus(q.record(), db.driverName(), FirebirdTextblobs(db, "VERTRAG")), false);
        QCOMPARE(zeilen, QStringList({"Feldname, Feldtyp, Länge", "NR, Int 32, -", "NAME, Zeichen, 40",
                                      "BETRAG, Gleitkomma, -", "BEGINN, Datum, -", "NOTIZ, Textmemo, -",
                                      "DATEN, BLOB, -", "ANZAHL, Int 64, -", "ORT, Zeichen, 30"}));
        // With true the same fields come as HTML table rows with a fourth column for the
        // description, which is empty for NAME.
        const QStringList td =
            FeldInfo(FelderAus(q.record(), db.driverName(), FirebirdTextblobs(db, "VERTRAG")), true);
        QCOMPARE(td.first(),
                 QString("<tr><td>Feldname</td><td>Feldtyp</td><td>Länge</td><td>Beschreibung</td></tr>"));
        // Index 0 is the heading and index 1 is NR, so NAME stands at index 2.
        QCOMPARE(td[2], QString("<tr><td>NAME</td><td>Zeichen</td><td>40</td><td></td></tr>"));
    }
    QSqlDatabase::removeDatabase("feldinfo");
}

void TestSqlDirekt::feldInfoSqlite()
{
    QTemporaryDir ordner;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "feldinfo");
        db.setDatabaseName(ordner.filePath("x.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("create table abfragenliste (Abfrage varChar(255), Nr integer, Wert double)"));
        QVERIFY(q.exec("insert into abfragenliste values ('select 1', 1, 0.5)"));
        // SQLite has no TOP and no FIRST: the third statement of the row is the one that opens.
        const QStringList befehle = ErsteZeileBefehle("abfragenliste");
        QVERIFY(!q.exec(befehle[0]));
        QVERIFY(!q.exec(befehle[1]));
        QVERIFY(q.exec(befehle[2]));
        QVERIFY(q.next());
        // The varChar(255) column is expected as Textmemo without a length, whereas Firebird's
        // varchar(40) above shows Zeichen and 40. FelderAus gets no list of text blobs here.
        QCOMPARE(FeldInfo(FelderAus(q.record(), db.driverName()), false),
                 QStringList({"Feldname, Feldtyp, Länge", "Abfrage, Textmemo, -", "Nr, Int 32, -",
                              "Wert, Gleitkomma, -"}));
    }
    QSqlDatabase::removeDatabase("feldinfo");
}

void TestSqlDirekt::anlegen_data()
{
    // The columns id, t and f are passed on as the copy options: id adds an automatic key column,
    // t puts a T before the table name and f puts an F before the field names.
    QTest::addColumn<Quelltyp>("ziel");
    QTest::addColumn<bool>("id");
    QTest::addColumn<bool>("t");
    QTest::addColumn<bool>("f");
    QTest::addColumn<QString>("sql");
    // With both prefixes KUNDE becomes TKUNDE, and NR, KEY, TEXT and NOTIZ become FNR, FKEY, FTEXT
    // and FNOTIZ.
    QTest::newRow("Access T und F")
        << Quelltyp::Access << false << true << true
        << "CREATE TABLE TKUNDE(FNR int,FKEY varchar(20),FTEXT varchar(255),FNOTIZ memo)";
    // Even without the field prefix KEY is renamed to FKEY, while the other names stay. TEXT has
    // 300 characters in the source and is cut to varchar(255) here.
    QTest::newRow("Access KEY und MEMO")
        << Quelltyp::Access << false << false << false
        << "CREATE TABLE KUNDE(NR int,FKEY varchar(20),TEXT varchar(255),NOTIZ memo)";
    QTest::newRow("Access mit ID") << Quelltyp::Access << true << false << false
                                   << "CREATE TABLE KUNDE(ID AUTOINCREMENT CONSTRAINT PK PRIMARY KEY ,NR "
                                      "int,FKEY varchar(20),TEXT varchar(255),"
                                      "NOTIZ memo)";
    // MSSQL keeps the full 300 characters, and the memo field becomes nvarchar(MAX).
    QTest::newRow("MSSQL 300 Zeichen")
        << Quelltyp::MSSQL << true << false << false
        << "CREATE TABLE KUNDE(ID INT IDENTITY NOT NULL PRIMARY KEY ,NR int,FKEY "
           "varchar(20),TEXT varchar(300),NOTIZ nvarchar(MAX))";
    // MySQL names the primary key at the end of the statement, whereas Access and MSSQL declare it
    // directly at the ID column.
    QTest::newRow("MySQL mit ID")
        << Quelltyp::MySQL << true << false << false
        << "CREATE TABLE KUNDE(ID INT(10) AUTO_INCREMENT ,NR int,FKEY varchar(20),TEXT "
           "varchar(255),NOTIZ longtext, PRIMARY KEY (ID) )";
    QTest::newRow("Firebird ohne Memotyp")
        << Quelltyp::Firebird << false << false << false
        << "CREATE TABLE KUNDE(NR int,FKEY varchar(20),TEXT varchar(255),NOTIZ )";
}

void TestSqlDirekt::anlegen()
{
    QFETCH(Quelltyp, ziel);
    QFETCH(bool, id);
    QFETCH(bool, t);
    QFETCH(bool, f);
    // The source fields are chosen for their special cases: a name that is always changed, a text
    // longer than 255 characters and a memo whose type differs between the targets.
    const QList<Feld> quelle = felder({{"NR", Feldart::Integer, 0},
                                       {"KEY", Feldart::String, 20},
                                       {"TEXT", Feldart::String, 300},
                                       {"NOTIZ", Feldart::Memo, 0}});
    const Anlegebefehl b = CreateTableBefehl("KUNDE", quelle, {ziel, id, t, f});
    QTEST(b.sql, "sql");
    // An empty list of unknown fields means that every source type could be translated; sql is
    // only filled in that case.
    QVERIFY(b.unbekannt.isEmpty());

    // A Boolean field stops the copy: no statement, the field is named.
    const Anlegebefehl mitJaNein =
        CreateTableBefehl("KUNDE", quelle + felder({{"AKTIV", Feldart::Boolean, 0}}), {ziel, id, t, f});
    QVERIFY(mitJaNein.sql.isEmpty());
    QCOMPARE(mitJaNein.unbekannt, QString("AKTIV"));
}

void TestSqlDirekt::suchBedingung_data()
{
    QTest::addColumn<QString>("wert");
    QTest::addColumn<bool>("zahl");
    QTest::addColumn<QString>("bedingung"); // "-": refused
    QTest::newRow("Text") << "Müller" << false << "NAME like '%Müller%'";
    // Each apostrophe is doubled, so the whole input stays inside the quoted search text: O'Neil'
    // becomes O''Neil'' and the rest is searched for literally.
    QTest::newRow("Text mit Hochkomma")
        << "O'Neil'; drop table x --" << false << "NAME like '%O''Neil''; drop table x --%'";
    // Blanks around a number are dropped, and the value goes into the condition without quotes.
    QTest::newRow("Zahl") << " 42 " << true << "NAME=42";
    QTest::newRow("Kommazahl") << "1.5" << true << "NAME=1.5";
    // Numbers can't be protected by quotes, so input that isn't purely a number gives no condition
    // at all.
    QTest::newRow("keine Zahl") << "1 or 1=1" << true << "-";
}

void TestSqlDirekt::suchBedingung()
{
    QFETCH(QString, wert);
    QFETCH(bool, zahl);
    QFETCH(QString, bedingung);
    const std::optional<QString> b = SuchBedingung("NAME", wert, zahl);
    // A refused value arrives as an empty optional and is turned into "-" for the comparison.
    QCOMPARE(b.value_or("-"), bedingung);
}

void TestSqlDirekt::alleFelder()
{
    const QList<Feld> f = felder({{"NAME1", Feldart::String, 40},
                                  {"NAME", Feldart::String, 40},
                                  {"KOMMENTAR", Feldart::Memo, 0},
                                  {"NOTIZ", Feldart::Memo, 0},
                                  {"NR", Feldart::Integer, 0},
                                  {"BETRAG", Feldart::Float, 0},
                                  {"BEGINN", Feldart::Date, 0}});
    // The text search takes NAME1 and NOTIZ but leaves out NAME and KOMMENTAR, although their
    // types are the same. The number search takes integer and float fields; the date field BEGINN
    // appears in neither list.
    QCOMPARE(SuchfelderAllerFelder(f, false), QStringList({"NAME1", "NOTIZ"}));
    QCOMPARE(SuchfelderAllerFelder(f, true), QStringList({"NR", "BETRAG"}));
    const QStringList b{"NR=4", "BETRAG=4"};
    // The conditions are joined with "or", and one hit is enough. Each database spells that limit
    // differently: FIRST 1 for Firebird, TOP 1 for MSSQL, a trailing limit 1 for MySQL. Without a
    // known type there is no limit. Of these four only the Firebird form quotes the table name.
    QCOMPARE(AlleFelderBefehl(Quelltyp::Firebird, "KUNDE", b),
             QString("Select FIRST 1 * from \"KUNDE\" where NR=4 or BETRAG=4"));
    QCOMPARE(AlleFelderBefehl(Quelltyp::MSSQL, "KUNDE", b),
             QString("Select TOP 1 * from KUNDE where NR=4 or BETRAG=4"));
    QCOMPARE(AlleFelderBefehl(Quelltyp::MySQL, "KUNDE", b),
             QString("Select * from KUNDE where NR=4 or BETRAG=4 limit 1 "));
    QCOMPARE(AlleFelderBefehl(std::nullopt, "KUNDE", b),
             QString("Select * from KUNDE where NR=4 or BETRAG=4"));
    // This command takes no database type and quotes the table name in any case.
    QCOMPARE(ImFeldBefehl("KUNDE", "NAME", "NAME like '%a%'"),
             QString("select NAME from \"KUNDE\" where NAME like '%a%'"));
}

void TestSqlDirekt::stapel_data()
{
    QTest::addColumn<Quelltyp>("quelle");
    QTest::addColumn<int>("nummer");
    QTest::addColumn<QString>("sql");
    // Batches are numbered from 0 and hold 1000 rows; the first one needs no skip.
    QTest::newRow("Firebird erster")
        << Quelltyp::Firebird << 0
        << "Select first 1000 * from \"KUNDE\"  where IS_HISTORIE=0 order by TIRVOIDNR";
    // Number 2 skips the two batches before it: 2 * 1000 = 2000 rows. Skipping is only reliable
    // because each batch is sorted by the same column.
    QTest::newRow("Firebird dritter")
        << Quelltyp::Firebird << 2
        << "Select first 1000 skip 2000 * from \"KUNDE\"  where IS_HISTORIE=0 order by TIRVOIDNR";
    // MySQL writes the offset before the row count, so number 1 gives limit 1000,1000.
    QTest::newRow("MySQL zweiter")
        << Quelltyp::MySQL << 1
        << "Select * from KUNDE where IS_HISTORIE=0 order by TIRVOIDNR limit 1000,1000 ";
}

void TestSqlDirekt::stapel()
{
    QFETCH(Quelltyp, quelle);
    QFETCH(int, nummer);
    QTEST(Stapelbefehl(quelle, "KUNDE", "IS_HISTORIE=0", "TIRVOIDNR", nummer), "sql");
    // Here the next batch starts after the last ID already read instead of skipping rows. With
    // 4711 it takes the next 1000 rows whose ID is greater, and ordering by ID is what makes the
    // last value a valid place to continue.
    QCOMPARE(AutowertStapelbefehl("KUNDE", "ID", 4711),
             QString("Select top 1000 * from KUNDE  where ID>4711 order by ID"));
}

void TestSqlDirekt::zielwert_data()
{
    QTest::addColumn<QVariant>("quelle");
    QTest::addColumn<QVariant>("ziel");
    // The earliest date that is passed on. Anything before it is raised to this day; the day
    // itself and later dates stay as they are.
    const QDate grenze(1799, 1, 1);
    QTest::newRow("1700") << QVariant(QDate(1700, 1, 1)) << QVariant(grenze);
    QTest::newRow("Grenze") << QVariant(grenze) << QVariant(grenze);
    QTest::newRow("danach") << QVariant(QDate(1799, 1, 2)) << QVariant(QDate(1799, 1, 2));
    // A moment before the limit loses its time as well: 1 May 1650, 12:00 becomes 1 January 1799,
    // 0:00.
    QTest::newRow("Zeitpunkt 1650") << QVariant(QDateTime(QDate(1650, 5, 1), QTime(12, 0)))
                                    << QVariant(QDateTime(grenze, QTime(0, 0)));
    // A null date must stay null and not be raised to the limit.
    QTest::newRow("ohne Datum") << QVariant(QMetaType(QMetaType::QDate))
                                << QVariant(QMetaType(QMetaType::QDate));
    // Text that merely looks like an early date is not converted.
    QTest::newRow("Text") << QVariant("01.01.1700") << QVariant("01.01.1700");
}

void TestSqlDirekt::zielwert()
{
    QFETCH(QVariant, quelle);
    QTEST(Zielwert(quelle), "ziel");
}

void TestSqlDirekt::blob_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<QByteArray>("inhalt"); // empty: refused
    // The products differ from number to number and add up to more than 180,000 bytes of text, so
    // unpacking has to go through many blocks. The largest, 19999 * 7919 = 158372081, still fits
    // an int.
    QByteArray gross;
    for (int i = 0; i < 20000; ++i)
        gross += QByteArray::number(i * 7919) + ' ';
    QTest::newRow("Text") << gepackt("%PDF-1.4 Dokument") << QByteArray("%PDF-1.4 Dokument");
    QTest::newRow("viele Blöcke") << gepackt(gross) << gross;
    // Data that isn't packed is refused, not saved as it stands, even though it begins like a PDF.
    QTest::newRow("kein zlib") << QByteArray("%PDF-1.4 ungepackt") << QByteArray();
    // The first 200 bytes are a valid beginning without the end of the stream. Unpacking may
    // already have produced data by then, yet the result must count as a failure.
    QTest::newRow("abgeschnitten") << gepackt(gross).left(200) << QByteArray();
    QTest::newRow("leer") << QByteArray() << QByteArray();
}

void TestSqlDirekt::blob()
{
    QFETCH(QByteArray, blob);
    QFETCH(QByteArray, inhalt);
    QTemporaryDir ordner;
    const QString datei = ordner.filePath("blob.pdf");
    QString fehler;
    const bool gut = BlobEntpacktSpeichern(blob, datei, &fehler);
    // Empty expected content stands for a refusal, so success is expected exactly when the row
    // names some content.
    QCOMPARE(gut, !inhalt.isEmpty());
    if (!gut) {
        QVERIFY(!fehler.isEmpty());
        // After a refusal no file may remain, not even a partly written one.
        QVERIFY(!QFile::exists(datei));
        return;
    }
    QFile f(datei);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), inhalt);
}

// No test here needs a widget, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestSqlDirekt)
#include "tst_sqldirekt.moc"

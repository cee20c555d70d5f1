/*
 * Runs the program's shared settings database, held either in an SQLite file in the program folder
 * or on a Firebird server, along with the workstation's identity and its folder of temporary
 * files. Erzeugen chooses the place, takes the program lock for SQLite, connects, and has missing
 * tables and columns added before anything else reads them. Statements then go through Abfrage on
 * the main connection, or through Ausfuehren, which first translates Jet SQL. Work that may wait
 * for a lock runs on a second connection tied to a single pool thread. ComputerdatenErmitteln must
 * run before SetPC, DateiZaehlen and TempPfad, which use the names and the id it finds. The
 * destructor takes everything down in reverse, background connection first and lock last.
 */
#include "settings/dm.h"

#include "common/warten.h"
#include "platform/programmordner.h"
#include "settings/kennzeichenliste.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlError>
#include <QSqlRecord>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <optional>

// Null while no data module is registered; the destructor sets it back to null only when it still
// points at the object being destroyed.
TDM* DM = nullptr;

namespace {

// Erzeugen replaces DBNAME with the native path of the database and keeps the result in ConnStr.
// The connection made in verbinden does not use this string; it takes its settings from m_ort.
constexpr auto ConnStrVorlage =
    "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=DBNAME;Mode=Share Deny None;Jet OLEDB:System "
    "database=\"\";Jet OLEDB:Registry Path=\"\";Jet OLEDB:Engine Type=5;Jet OLEDB:Database Locking Mode=1;Jet "
    "OLEDB:Global Partial Bulk Ops=2;Jet OLEDB:Global Bulk Transactions=1;Jet OLEDB:New Database Password=\"\";Jet "
    "OLEDB:Create System Database=False;Jet OLEDB:Encrypt Database=False;Jet OLEDB:Don't Copy Locale on "
    "Compact=False;Jet OLEDB:Compact Without Replica Repair=False;Jet OLEDB:SFP=False;";

// Goes into the Dateiname column of the first einstellungen row, so it applies only to a newly
// created table.
constexpr auto AnfangsSchema = "<@TZ_@><@belegart@><@nachname@><@vorname@><@vertragsnummer@><@datum@>";

// The tables installed with the database, with the columns the program relies on (Jet SQL types).
struct InstallierteTabelle
{
    // ersteZeilenSchreiben compares this name letter for letter, so a changed spelling must be
    // changed there too or the new table starts without rows.
    const char* name;
    std::initializer_list<Spalte> spalten;
    // Null when the table needs no index. It runs only together with the create statement, so a
    // table that already exists does not receive it.
    const char* index;
};
// A column appended to an entry here reaches existing databases at their next start, because
// installierteTabellenPruefen adds whatever is lacking. Columns are matched by name only; a
// changed type has no effect on a column already present.
const InstallierteTabelle InstallierteTabellen[] = {
    {"belegarten", {{"Belegart", "varchar(255)"}}, nullptr},
    {"einstellungen",
     {{"Dateiname", "memo"},
      {"MitBeldat", "int"},
      {"SelectKunde", "memo"},
      {"SelectVertrag", "memo"},
      {"SelectKFZVertrag", "memo"},
      {"IniInhaltVertrag", "memo"},
      {"IniInhaltKunde", "memo"}},
     nullptr},
    {"tirvoconn", {{"ServerIP", "varchar(255)"}, {"ServerDBPfad", "varchar(255)"}}, nullptr},
    {"pcs", {{"pcid", "varchar(255)"}, {"PCName", "varchar(255)"}, {"psum", "int"}, {"LastLogin", "varchar(50)"}}, nullptr},
    {"tkfzkennzeichen",
     {{"kennz", "varchar(4)"}, {"kennzfalsch", "varchar(5)"}},
     "create index ixtkennzf on tkfzkennzeichen(kennzfalsch)"},
};

// Read with fromUtf8 when written, because of the umlaut in one of the names.
const char* const AnfangsBelegarten[] = {"Antrag",  "Police",        "Nachtrag",  "Rechnung",
                                         "Kündigung", "Schadenmeldung", "Schriftverkehr", "Vollmacht"};

QString zeitText(const QDateTime& t)
{
    return t.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// Qt keeps connections in one list for the whole process, keyed by name. The counter gives each
// TDM its own name, DBConnMain_0, then DBConnMain_1, so that a second object does not replace the
// connection of the first.
std::atomic<int> verbindungsZaehler{0};

// How long a statement waits for a lock another program holds on the settings database before it gives up.
constexpr int SperrFristMs = 10000;
// A count that meets concurrent counts (busy workstations, update conflicts on a server) goes again, but not for
// ever: a few lock waits at most. SQLite refuses at once, without waiting, where waiting could deadlock two
// writers, so under many concurrent counts the tries come quickly; the time bound is the one that matters.
constexpr int ZaehlVersuche = 2000;
// Three lock waits make 30 seconds. The clock is read only after a failed attempt, so an attempt
// begun at 29 seconds may still use up its own wait.
constexpr int ZaehlFristMs = 3 * SperrFristMs;
// A wait shorter than this passes unnoticed; a longer one is shown.
constexpr int WartehinweisNachMs = 400;

// Judges by the message text, since both drivers have to be covered by one test. SQLite's
// "database is locked", for example, matches through "lock".
bool sperrFehler(const QSqlError& e)
{
    static const QRegularExpression muster(QStringLiteral("deadlock|conflict|lock|busy"),
                                           QRegularExpression::CaseInsensitiveOption);
    return muster.match(e.text()).hasMatch();
}

// A lock gets a message asking the user to try again, without the SQL; any other error shows the
// statement, since there the text helps to find the cause. The query must still hold its last
// error when it is passed in.
DatenbankFehler statementFehler(const QSqlQuery& q, const QString& sql, const QString& datenbank)
{
    if (sperrFehler(q.lastError()))
        return DatenbankFehler(QStringLiteral("Die Einstellungsdatenbank %1 ist von einem anderen Programm gesperrt. "
                                              "Bitte versuchen Sie es in einigen Augenblicken noch einmal.\n\n%2")
                                   .arg(datenbank, q.lastError().text()));
    return DatenbankFehler(
        QStringLiteral("Fehler in der Einstellungsdatenbank:\n%1\n\n%2").arg(q.lastError().text(), sql.trimmed()));
}

// One statement per count; a lock of another program, or on a server concurrent counts from other workstations
// (update conflicts), go again a bounded number of times within a bounded time.
std::optional<DatenbankFehler> zaehlen(QSqlDatabase& db, const QString& pcid, const QString& datenbank)
{
    // The increment happens inside the database, so two workstations counting at once cannot
    // overwrite each other's value. An update that finds no row counts as success, so SetPC must
    // have created the row beforehand.
    const QString sql = QStringLiteral("update pcs set psum=psum+1 where pcid=? ");
    QElapsedTimer uhr;
    uhr.start();
    for (int versuch = 0;; ++versuch) {
        QSqlQuery q(db);
        q.prepare(sql);
        q.addBindValue(pcid);
        if (q.exec())
            return std::nullopt;
        // Errors other than locks end the loop at once, as repeating them would change nothing.
        if (versuch + 1 >= ZaehlVersuche || uhr.elapsed() >= ZaehlFristMs || !sperrFehler(q.lastError()))
            return statementFehler(q, sql, datenbank);
        // Pauses of 2 to 11 ms, depending on the attempt, keep competing programs from retrying in
        // step.
        QThread::msleep(2 + versuch % 10);
    }
}

} // namespace

// The presence of the server configuration file decides: without it the backend keeps its default
// and the database file lies in the program folder. With it, each missing entry falls back to the
// value given beside its key, except the database path, which then stays empty.
EinstellungsOrt EinstellungsOrt::AusProgrammordner()
{
    EinstellungsOrt ort;
    const QString konfig = programmordner::Datei(QString::fromLatin1(TDM::ServerKonfiguration));
    if (!QFileInfo::exists(konfig)) {
        ort.datei = programmordner::Datei(QString::fromLatin1(TDM::DatenbankDatei));
        return ort;
    }
    QSettings ini(konfig, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Firebird"));
    ort.backend = EinstellungsBackend::Firebird;
    ort.server = ini.value(QStringLiteral("Server"), QStringLiteral("localhost")).toString();
    ort.port = ini.value(QStringLiteral("Port"), 3050).toInt();
    ort.datei = ini.value(QStringLiteral("Datenbank")).toString();
    ort.benutzer = ini.value(QStringLiteral("Benutzer"), QStringLiteral("SYSDBA")).toString();
    // The password is kept out of the shared file: it comes from the workstation's environment.
    ort.kennwort = qEnvironmentVariable("ABLAVO_EINSTELLUNGSSERVER_KENNWORT");
    return ort;
}

TDM::TDM() : m_verbindungsName(QStringLiteral("DBConnMain_%1").arg(verbindungsZaehler++)) {}

// Derived from the main connection's name, so it is as unique as that one. The destructor and
// hintergrundDatenbank must arrive at the same name, or the connection would not be found for
// closing.
QString TDM::hintergrundVerbindung() const
{
    return m_verbindungsName + QStringLiteral("_hintergrund");
}

TDM::~TDM()
{
    if (m_hintergrund) {
        // The name is worked out here and captured by value, so the task on the pool thread reads
        // no member of the object being destroyed.
        const QString name = hintergrundVerbindung();
        // On the thread the connection belongs to (waiting on a future could run it on this one), then the pool
        // ends with its thread.
        m_hintergrund->start([name] {
            {
                // The inner block ends the handle before removeDatabase; Qt warns that a
                // connection is still in use when a handle to it survives.
                QSqlDatabase db = QSqlDatabase::database(name, false);
                if (db.isValid())
                    db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
        // Destroying the pool waits for its tasks. With one thread they run in the order they were
        // queued, so work from NebenbeiAusfuehren finishes before the connection is closed.
        m_hintergrund.reset();
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_verbindungsName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_verbindungsName);
    tempOrdnerAufraeumen();
    m_sperre.Freigeben();
    if (DM == this)
        DM = nullptr;
}

// Returns false with the reason in `fehler`, which may be null. The lock comes before the
// connection because it tells whether this program is alone; on Firebird that question needs an
// open connection and is therefore asked after verbinden.
bool TDM::Erzeugen(const QStringList& programmParameter, QString* fehler)
{
    m_ort = EinstellungsOrt::AusProgrammordner();
    ConnStr = QString::fromLatin1(ConnStrVorlage);

    // Workstations that share a database server need not share a folder: there the server tells who else runs.
    if (m_ort.backend == EinstellungsBackend::SQLite) {
        QString sperrFehlerText;
        if (!m_sperre.Belegen(programmordner::Datei(QString::fromLatin1(SperrDatei)), &sperrFehlerText)) {
            if (fehler)
                *fehler = QStringLiteral("Der Programmordner %1 kann nicht beschrieben werden.\n%2")
                              .arg(QDir::toNativeSeparators(programmordner::Pfad()), sperrFehlerText);
            return false;
        }
        // True when no other program held the lock, so logins still recorded in the database
        // cannot belong to a running one.
        AlleAusloggen = m_sperre.WarAllein();
    }

    ConnStr.replace(QStringLiteral("DBNAME"), QDir::toNativeSeparators(m_ort.datei));
    if (!verbinden(fehler))
        return false;
    if (m_ort.backend == EinstellungsBackend::Firebird) {
        try {
            AlleAusloggen = AndereProgrammeAngemeldet() == 0;
        } catch (const DatenbankFehler& e) {
            if (fehler)
                *fehler = e.Text();
            return false;
        }
    }

    MitDateinameGestartet = false;
    // The first parameter that names an existing file settles it; a directory does not count.
    for (const QString& p : programmParameter) {
        if (QFileInfo(p).isFile()) {
            MitDateinameGestartet = true;
            break;
        }
    }
    FoxitBenutzen = false;
    FensterEinstellungen.clear();
    return true;
}

// Works in a fixed order: create a missing SQLite file, register and open the connection, wait out
// a foreign lock, then check the tables. Each failure runs through `scheitern`, which closes the
// connection and puts the database's name in front of the cause.
bool TDM::verbinden(QString* fehler)
{
    const QString name = QDir::toNativeSeparators(m_ort.datei);
    auto scheitern = [&](const QString& ursache) {
        if (fehler)
            *fehler = QStringLiteral("Die Einstellungsdatenbank %1 kann nicht geöffnet werden.\n%2").arg(name, ursache);
        QSqlDatabase::database(m_verbindungsName, false).close();
        return false;
    };

    // Has to come before open(), because SQLite would otherwise create an empty file under the
    // final name.
    if (m_ort.backend == EinstellungsBackend::SQLite && !QFileInfo::exists(m_ort.datei)) {
        QString anlegeFehler;
        if (!neueDatenbankAnlegen(&anlegeFehler))
            return scheitern(anlegeFehler);
    }

    QSqlDatabase db;
    if (m_ort.backend == EinstellungsBackend::SQLite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_verbindungsName);
        db.setDatabaseName(m_ort.datei);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SperrFristMs));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_verbindungsName);
        db.setHostName(m_ort.server);
        db.setPort(m_ort.port);
        db.setDatabaseName(m_ort.datei);
        db.setUserName(m_ort.benutzer);
        db.setPassword(m_ort.kennwort);
    }
    if (!db.open())
        return scheitern(db.lastError().text());
    // The first read waits for a lock another program holds: on a worker thread, so that the start shows it.
    if (m_ort.backend == EinstellungsBackend::SQLite) {
        // The second connection is cloned from the main one, so this works only once the main one
        // has been registered with its file name and timeout.
        const auto gesperrt = aufEigenerVerbindung([](QSqlDatabase& probe, const QString& datenbank) {
            QSqlQuery q(probe);
            const QString sql = QStringLiteral("select count(*) from sqlite_master");
            return q.exec(sql) ? std::nullopt : std::optional<DatenbankFehler>(statementFehler(q, sql, datenbank));
        });
        if (gesperrt)
            return scheitern(gesperrt->Text());
    }

    try {
        // Opening an SQLite file succeeds even when it is no database; the first statement tells.
        if (m_ort.backend == EinstellungsBackend::SQLite)
            Abfrage(QStringLiteral("select count(*) from sqlite_master"));
        else
            // Marks this attachment as one of the program, for the count of the others; the function runs when
            // its row is fetched.
            Abfrage(QStringLiteral("select rdb$set_context('USER_SESSION', '%1', '1') from rdb$database")
                        .arg(QLatin1String(ProgrammKennung)))
                .next();
        installierteTabellenPruefen();
    } catch (const DatenbankFehler& e) {
        return scheitern(e.Text());
    }
    return true;
}

// Returns true when a database file stands at the final path afterwards, whichever workstation put
// it there. The random part of the temporary name keeps two workstations that start together from
// writing into the same file.
bool TDM::neueDatenbankAnlegen(QString* fehler)
{
    // Built under a temporary name and renamed when complete: a failed start leaves no half-made database.
    const QString neu = m_ort.datei + QStringLiteral(".neu-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString verbindung = m_verbindungsName + QStringLiteral("_neu");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), verbindung);
        db.setDatabaseName(neu);
        if (!db.open()) {
            if (fehler)
                *fehler = db.lastError().text();
        } else {
            // DBConnMain looks the connection up by this member, so swapping the name sends all
            // table creation into the new file. It must be put back before anyone uses the main
            // connection again.
            const QString gemerkt = m_verbindungsName;
            m_verbindungsName = verbindung;
            try {
                installierteTabellenPruefen();
                ok = true;
            } catch (const DatenbankFehler& e) {
                if (fehler)
                    *fehler = e.Text();
            }
            m_verbindungsName = gemerkt;
            db.close();
        }
    }
    // The file has to be closed and its connection gone before the rename, since Windows refuses
    // to rename a file that is open.
    QSqlDatabase::removeDatabase(verbindung);
    // QFile::rename does not overwrite an existing file. If another workstation has renamed its
    // copy first, this one fails, the existing file is used and the copy is removed below.
    if (ok && !QFile::rename(neu, m_ort.datei)) {
        ok = QFileInfo::exists(m_ort.datei); // another workstation was faster
        if (!ok && fehler)
            *fehler = QStringLiteral("Die neue Datenbankdatei kann nicht angelegt werden.");
    }
    QFile::remove(neu);
    return ok;
}

// An existing table only gets missing columns; a new one gets columns, index and first rows
// together. A table the users have emptied therefore stays empty and is not filled again at the
// next start.
void TDM::installierteTabellenPruefen()
{
    for (const InstallierteTabelle& t : InstallierteTabellen) {
        const QString name = QString::fromLatin1(t.name);
        if (TabelleExistiert(name)) {
            SpaltenErgaenzen(name, t.spalten);
            continue;
        }
        QStringList spalten;
        for (const Spalte& s : t.spalten)
            spalten << QStringLiteral("%1 %2").arg(QLatin1String(s.name), QLatin1String(s.typ));
        // For tirvoconn this gives "create table tirvoconn (ServerIP varchar(255), ServerDBPfad
        // varchar(255))", still in Jet types, which Ausfuehren translates for the backend.
        QStringList ddl{QStringLiteral("create table %1 (%2)").arg(name, spalten.join(QStringLiteral(", ")))};
        if (t.index)
            ddl << QString::fromLatin1(t.index);
        TabelleAnlegen(name, ddl, [&] { ersteZeilenSchreiben(name); });
    }
}

// Called only for a table just created. The table pcs has no branch and starts empty; SetPC adds a
// row for each workstation.
void TDM::ersteZeilenSchreiben(const QString& tabelle)
{
    if (tabelle == QLatin1String("belegarten")) {
        for (const char* belegart : AnfangsBelegarten)
            Ausfuehren(QStringLiteral("insert into belegarten (Belegart) values (?)"), {QString::fromUtf8(belegart)});
    } else if (tabelle == QLatin1String("einstellungen")) {
        Ausfuehren(QStringLiteral("insert into einstellungen (Dateiname, MitBeldat) values (?, ?)"),
                   {QString::fromLatin1(AnfangsSchema), 1});
    } else if (tabelle == QLatin1String("tirvoconn")) {
        Ausfuehren(QStringLiteral("insert into tirvoconn (ServerIP, ServerDBPfad) values (?, ?)"), {QString(), QString()});
    } else if (tabelle == QLatin1String("tkfzkennzeichen")) {
        for (const KennzeichenZeile& z : KennzeichenlisteAusgeliefert().zeilen)
            Ausfuehren(QStringLiteral("insert into tkfzkennzeichen (kennz, kennzfalsch) values (?, ?)"),
                       {z.kennz, z.kennzfalsch});
    }
}

DatenbankFehler TDM::tabellenFehler(const QString& tabelle, const QString& ursache) const
{
    return DatenbankFehler(QStringLiteral("Die Tabelle %1 der Einstellungsdatenbank %2 fehlt oder ist unvollständig und "
                                          "kann nicht ergänzt werden.\n%3")
                               .arg(tabelle, QDir::toNativeSeparators(m_ort.datei), ursache));
}

// The statements are written in Jet SQL and translated by Ausfuehren. `ersteZeilen` may be empty,
// and a DatenbankFehler it throws is passed on with the table's name in front.
void TDM::TabelleAnlegen(const QString& tabelle, const QStringList& jetDdl, const std::function<void()>& ersteZeilen)
{
    QSqlDatabase db = DBConnMain();
    // The table itself is committed before its rows: Firebird uses a new table only after the DDL's commit.
    db.transaction();
    try {
        for (const QString& sql : jetDdl)
            Ausfuehren(sql);
        db.commit();
        db.transaction();
        if (ersteZeilen)
            ersteZeilen();
        db.commit();
    } catch (const DatenbankFehler& e) {
        db.rollback();
        throw tabellenFehler(tabelle, e.Text());
    }
}

// Names are compared without regard to case because Firebird stores unquoted names in capitals:
// MitBeldat comes back as MITBELDAT and must not be added a second time. For a table that does not
// exist the list is empty, so the first alter statement fails and is reported with the table's
// name.
void TDM::SpaltenErgaenzen(const QString& tabelle, std::initializer_list<Spalte> spalten)
{
    // Read once: every start checks each installed table.
    const QStringList vorhanden = spaltennamen(tabelle);
    for (const Spalte& s : spalten) {
        const QString name = QString::fromLatin1(s.name);
        if (vorhanden.contains(name, Qt::CaseInsensitive))
            continue;
        try {
            Ausfuehren(QStringLiteral("alter table %1 add %2 %3").arg(tabelle, name, QLatin1String(s.typ)));
        } catch (const DatenbankFehler& e) {
            throw tabellenFehler(tabelle, e.Text());
        }
    }
}

int TDM::AndereProgrammeAngemeldet()
{
    // The monitoring tables show the attachments of the same database user; each program marked its own at connect.
    QSqlQuery q = Abfrage(QStringLiteral("select count(*) from mon$attachments a join mon$context_variables v on "
                                         "v.mon$attachment_id = a.mon$attachment_id where v.mon$variable_name = ? "
                                         "and a.mon$attachment_id <> current_connection"),
                          {QString::fromLatin1(ProgrammKennung)});
    return q.next() ? q.value(0).toInt() : 0;
}

// The false keeps Qt from opening a closed connection on the quiet. If none is registered under
// the name, the handle is invalid.
QSqlDatabase TDM::DBConnMain() const
{
    return QSqlDatabase::database(m_verbindungsName, false);
}

// For SQL written in the Jet dialect. Abfrage passes its text on unchanged, so statements given to
// it directly must already suit the backend in use.
void TDM::Ausfuehren(const QString& jetSql, const QVariantList& parameter)
{
    Abfrage(jetsql::Uebersetzen(jetSql, m_ort.backend), parameter);
}

// Values are bound to the question marks in order. A failed prepare leaves `ok` false and so ends
// in the same exception as a failed exec. The returned query stands before its first row, so
// callers need next() before value().
QSqlQuery TDM::Abfrage(const QString& sql, const QVariantList& parameter)
{
    QSqlQuery q(DBConnMain());
    bool ok = false;
    if (parameter.isEmpty()) {
        ok = q.exec(sql);
    } else if (q.prepare(sql)) {
        for (const QVariant& p : parameter)
            q.addBindValue(p);
        ok = q.exec();
    }
    if (!ok)
        throw statementFehler(q, sql, QDir::toNativeSeparators(m_ort.datei));
    return q;
}

bool TDM::TabelleExistiert(const QString& tabelle) const
{
    const QStringList tabellen = DBConnMain().tables(QSql::Tables);
    return tabellen.contains(tabelle, Qt::CaseInsensitive);
}

// The record is requested under the spelling the database itself reports, so callers may write the
// table name in any case. An unknown table yields an empty list, not an error.
QStringList TDM::spaltennamen(const QString& tabelle) const
{
    QSqlDatabase db = DBConnMain();
    QString name = tabelle;
    for (const QString& t : db.tables(QSql::Tables)) {
        if (t.compare(tabelle, Qt::CaseInsensitive) == 0)
            name = t;
    }
    const QSqlRecord satz = db.record(name);
    QStringList namen;
    for (int i = 0; i < satz.count(); ++i)
        namen << satz.fieldName(i);
    return namen;
}

bool TDM::SpalteExistiert(const QString& tabelle, const QString& spalte) const
{
    return spaltennamen(tabelle).contains(spalte, Qt::CaseInsensitive);
}

geheimnisse::Siegel TDM::Siegel() const
{
    return geheimnisse::Siegel(programmordner::Datei(QString::fromLatin1(SchluesselDatei)));
}

// The name is built at the first call and then kept, so PCUserName and PCName must be filled by
// then. User "User 1" on "PC.A" gives the folder User1PCA_tmp. The folder is created again on each
// call if it has gone, and the closing slash lets callers append a file name directly.
QString TDM::TempPfad()
{
    if (m_tempPfad.isEmpty()) {
        QString ordner = PCUserName + PCName + QStringLiteral("_tmp");
        ordner.remove(QLatin1Char(' ')).remove(QLatin1Char('.'));
        m_tempPfad = QDir(programmordner::Pfad()).filePath(ordner) + QLatin1Char('/');
    }
    QDir().mkpath(m_tempPfad);
    return m_tempPfad;
}

namespace {

// The number before the first dot as decimal digits without leading zeros; nothing when it is no number or below
// zero. Numbers are kept as digit strings: a file named by the largest number of any width still gets a successor.
std::optional<QString> nummer(const QString& datei)
{
    // "007.pdf" gives "7", "+12.txt" gives "12", and "a1.pdf" gives nothing.
    QString teil = datei.section(QLatin1Char('.'), 0, 0).trimmed();
    if (teil.startsWith(QLatin1Char('+')))
        teil.remove(0, 1);
    if (teil.isEmpty() || !std::all_of(teil.cbegin(), teil.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    // The last digit stays, so "000" becomes "0" and not an empty string. Without the trimming,
    // kleiner would take "007" for larger than "12".
    while (teil.size() > 1 && teil.startsWith(QLatin1Char('0')))
        teil.remove(0, 1);
    return teil;
}

// With no leading zeros the longer number is the larger one, and equal lengths compare digit by
// digit: "99" is below "100", "120" below "121".
bool kleiner(const QString& a, const QString& b)
{
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Carries from the right: "199" turns to "190", "100" and then "200". When all digits were nines,
// as in "999", the loop leaves "000" and a 1 is put in front.
QString plusEins(QString zahl)
{
    for (qsizetype i = zahl.size() - 1; i >= 0; --i) {
        if (zahl[i] != QLatin1Char('9')) {
            zahl[i] = QChar(zahl[i].unicode() + 1);
            return zahl;
        }
        zahl[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + zahl;
}

} // namespace

// Takes the highest number among files of the same extension and adds one, so each extension
// counts separately: 00012.pdf leads to 00013.pdf, an empty folder to 00001. Five digits are a
// minimum, and 99999 is followed by 100000. The file itself is not created, so a second call
// returns the same name until the caller has written it.
QString TDM::NeuerTempdateiname(QString ext)
{
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    const QString pfad = TempPfad();
    QString hoechste = QStringLiteral("0");
    const QStringList dateien = QDir(pfad).entryList({QStringLiteral("*.") + ext}, QDir::Files | QDir::Hidden);
    for (const QString& datei : dateien) {
        if (const std::optional<QString> wert = nummer(datei); wert && kleiner(hoechste, *wert))
            hoechste = *wert;
    }
    return pfad + plusEins(hoechste).rightJustified(5, QLatin1Char('0')) + QLatin1Char('.') + ext;
}

// A known workstation only gets a new LastLogin and keeps its count. A new row starts psum at 0
// because adding 1 to null would leave null, and zaehlen would never get beyond it.
void TDM::SetPC()
{
    const QString jetzt = zeitText(QDateTime::currentDateTime());
    QSqlQuery q = Abfrage(QStringLiteral("select pcid from pcs where pcid = ?"), {PCID});
    if (q.next())
        Ausfuehren(QStringLiteral("update pcs set LastLogin = ? where pcid = ?"), {jetzt, PCID});
    else
        Ausfuehren(QStringLiteral("insert into pcs (pcid, PCName, psum, LastLogin) values (?, ?, 0, ?)"),
                   {PCID, PCName, jetzt});
}

// Waits for the count to finish. The worker hands its error back as a value, and it is thrown here
// on the caller's thread.
void TDM::DateiZaehlen()
{
    const QString pcid = PCID;
    if (auto fehler = aufEigenerVerbindung(
            [&pcid](QSqlDatabase& db, const QString& datenbank) { return zaehlen(db, pcid, datenbank); }))
        throw *fehler;
}

// Blocks the caller until `arbeit` has run on the pool thread. `arbeit` must use the connection it
// is given, since Qt allows a connection only on the thread that created it.
std::optional<DatenbankFehler> TDM::aufEigenerVerbindung(
    const std::function<std::optional<DatenbankFehler>(QSqlDatabase&, const QString&)>& arbeit)
{
    const QString datenbank = QDir::toNativeSeparators(m_ort.datei);
    QTimer hinweis;
    hinweis.setSingleShot(true);
    hinweis.setInterval(WartehinweisNachMs);
    // Fires only when events are processed during the wait. Work done within 300 ms stops the
    // timer unseen; work of two seconds brings the notice after 400 ms.
    QObject::connect(&hinweis, &QTimer::timeout, [this, &datenbank] {
        if (Wartehinweis)
            Wartehinweis(QStringLiteral("Warte auf die Einstellungsdatenbank %1 …").arg(datenbank));
    });
    hinweis.start();
    hintergrundBereitstellen();
    const std::function<QSqlDatabase()> verbindung = hintergrundDatenbank();
    const std::optional<DatenbankFehler> fehler =
        ImHintergrund(m_hintergrund.get(), [&]() -> std::optional<DatenbankFehler> {
            QSqlDatabase db = verbindung();
            if (!db.isOpen())
                return DatenbankFehler(QStringLiteral("Die Einstellungsdatenbank %1 kann nicht geöffnet werden.\n%2")
                                           .arg(datenbank, db.lastError().text()));
            return arbeit(db, datenbank);
        });
    // A timer no longer active has fired, so the notice is showing and Wartehinweis is called once
    // more to end it.
    if (hinweis.isActive())
        hinweis.stop();
    else if (Wartehinweis)
        Wartehinweis({});
    return fehler;
}

// Returns at once and reports no failure, so it suits only work whose loss does no harm. `arbeit`
// runs later and must not refer to the caller's local variables. It shares the one thread with
// DateiZaehlen, so long work here delays a count.
void TDM::NebenbeiAusfuehren(std::function<void(QSqlDatabase&)> arbeit)
{
    hintergrundBereitstellen();
    m_hintergrund->start([verbindung = hintergrundDatenbank(), arbeit = std::move(arbeit)] {
        QSqlDatabase db = verbindung();
        if (!db.isOpen())
            return;
        // An exception leaving a pool task would end the whole program.
        try {
            arbeit(db);
        } catch (...) {
        }
    });
}

void TDM::hintergrundBereitstellen()
{
    if (m_hintergrund)
        return;
    // One thread that never ends keeps the connection for every count of the run.
    m_hintergrund = std::make_unique<QThreadPool>();
    m_hintergrund->setMaxThreadCount(1);
    m_hintergrund->setExpiryTimeout(-1);
}

std::function<QSqlDatabase()> TDM::hintergrundDatenbank() const
{
    // The name and file of the main connection are read here on the calling thread; the returned
    // function runs on the pool thread, where the main connection's handle may not be used.
    return [name = hintergrundVerbindung(), hauptverbindung = m_verbindungsName,
            hauptdatei = DBConnMain().databaseName()] {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // If the main connection now points to another file, the clone is outdated. Its handle is
        // cleared first so that removeDatabase finds it unused.
        if (db.isValid() && db.databaseName() != hauptdatei) {
            db = {};
            QSqlDatabase::removeDatabase(name);
        }
        // Cloning by name is the form Qt provides for a connection that belongs to another thread.
        // Opening may fail, so callers check isOpen() on the result.
        if (!db.isValid())
            db = QSqlDatabase::cloneDatabase(hauptverbindung, name);
        if (!db.isOpen())
            db.open();
        return db;
    };
}

// USERNAME is what Windows sets, USER what Unix systems set; with neither, the user name stays
// empty.
void TDM::ComputerdatenErmitteln()
{
    PCName = QSysInfo::machineHostName();
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    PCUserName = env.value(QStringLiteral("USERNAME"), env.value(QStringLiteral("USER")));
    PCID = ErmittlePCID();
}

// Does nothing if TempPfad was never called. Only files with a dot after the first character go:
// 00001.pdf is removed, while "notes" and ".hidden" stay, as do subfolders and the folder itself.
void TDM::tempOrdnerAufraeumen()
{
    if (m_tempPfad.isEmpty())
        return;
    const QStringList eintraege = QDir(m_tempPfad).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : eintraege) {
        if (name.indexOf(QLatin1Char('.'), 1) > 0)
            QFile::remove(QDir(m_tempPfad).filePath(name));
    }
}

// The result is the key of the workstation's row in pcs, so it must be the same at every start.
// Where the system offers no machine id, a hash of the host name stands in, and renaming the
// computer then produces a new row.
QString ErmittlePCID()
{
    QByteArray id = QSysInfo::machineUniqueId();
    if (id.isEmpty())
        id = QCryptographicHash::hash(QSysInfo::machineHostName().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QString::fromLatin1(id);
}

// Completes a two-digit year while a date is being typed: "01.02.24" with the cursor at 8 becomes
// "01.02.2024" with the cursor at 10. It acts only when the cursor stands at the end of exactly
// eight characters, so editing in the middle changes nothing.
MaskEditStand MaskEditCheckJahr(const MaskEditStand& stand)
{
    const QString getrimmt = stand.text.trimmed();
    if (stand.cursor != getrimmt.length() || getrimmt.length() != 8)
        return stand;
    bool zahl = false;
    const int jahr = getrimmt.mid(6, 2).toInt(&zahl);
    // 19 and 20 may be the first half of a year typed in full, such as 1987 or 2024, so the text
    // is left alone until the user goes on.
    if (!zahl || jahr == 19 || jahr == 20)
        return stand;
    return {getrimmt.left(6) + QString::number(jahr + 2000), stand.cursor + 2};
}

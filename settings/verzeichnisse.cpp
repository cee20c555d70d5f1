/*
 * Keeps the directory settings in the registry and the named target directories in the table
 * verzeichnisse, which it fills from the users of the TIRVO database. The path functions work only
 * on a Felder that Laden has filled beforehand, and apply the fallbacks at that point, so the
 * stored values stay as entered. TIRVO is only read here, and writes go to the settings database
 * through TDM. Database errors on the TIRVO side leave as DatenbankFehler, with the statement in
 * the text.
 */
#include "settings/verzeichnisse.h"

#include "platform/meldungen.h"
#include "platform/registry.h"
#include "settings/benutzer.h"
#include "settings/dm.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

namespace verzeichnisse {
namespace {

// Values are bound to the question marks in list order. When prepare fails, exec is skipped, so
// lastError still holds the reason from prepare.
QSqlQuery tirvoAbfrage(const QSqlDatabase& tirvo, const QString& sql, const QVariantList& parameter = {})
{
    QSqlQuery q(tirvo);
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    for (const QVariant& p : parameter)
        q.addBindValue(p);
    ok = ok && q.exec();
    if (!ok)
        throw DatenbankFehler(QStringLiteral("Fehler in der TIRVO-Datenbank:\n%1\n\n%2").arg(q.lastError().text(), sql));
    return q;
}

// A path of blanks alone counts as not set and gives way to the documents folder. The trimming
// serves this test only; a set path keeps its blanks.
QString mitVorgabe(const QString& pfad, const QString& eigeneDateien)
{
    return OhneSchlussTrenner(pfad.trimmed().isEmpty() ? eigeneDateien : pfad);
}

} // namespace

QString StandardEingang()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\TIRVOScan");
#else
    return QDir::toNativeSeparators(QDir::home().filePath(QStringLiteral("TIRVOScan")));
#endif
}

void Laden(Felder& felder)
{
    // The check for existence comes first so that a missing value does not wipe the default
    // already in the field, such as StandardEingang in tirvoExpPfad.
    auto lesen = [](const char* name, QString& feld) {
        const QString n = QString::fromLatin1(name);
        if (registry::WertExistiert(n))
            feld = registry::LeseString(n);
    };
    lesen(RegTirvoExpPfad, felder.tirvoExpPfad);
    lesen(RegPDFImpPfad, felder.pdfImpPfad);
    lesen(RegPDFVerzImpPfad, felder.pdfVerzImpPfad);
    felder.mehrereVerz = registry::LeseBool(QString::fromLatin1(RegMehrereVerz), false);
}

void Speichern(const Felder& felder)
{
    registry::SchreibeString(QString::fromLatin1(RegTirvoExpPfad), felder.tirvoExpPfad);
    registry::SchreibeString(QString::fromLatin1(RegPDFImpPfad), felder.pdfImpPfad);
    registry::SchreibeString(QString::fromLatin1(RegPDFVerzImpPfad), felder.pdfVerzImpPfad);
    registry::SchreibeBool(QString::fromLatin1(RegMehrereVerz), felder.mehrereVerz);
}

QString OhneSchlussTrenner(const QString& pfad)
{
    // Off Windows the two tests differ, so a path typed with backslashes loses its last one there
    // too.
    if (pfad.endsWith(QLatin1Char('\\')) || pfad.endsWith(QDir::separator()))
        return pfad.left(pfad.size() - 1);
    return pfad;
}

// The user's own inbox wins over the one saved for the workstation as soon as it is not empty.
QString TirvoExpPfad(const Felder& felder, const QString& expPfad)
{
    return OhneSchlussTrenner(expPfad.isEmpty() ? felder.tirvoExpPfad : expPfad);
}

QString PDFImportPfad(const Felder& felder, const QString& eigeneDateien)
{
    return mitVorgabe(felder.pdfImpPfad, eigeneDateien);
}

QString PDFVerzImportPfad(const Felder& felder, const QString& eigeneDateien)
{
    return mitVorgabe(felder.pdfVerzImpPfad, eigeneDateien);
}

void TabelleSicherstellen(TDM& dm)
{
    if (!dm.TabelleExistiert(QStringLiteral("verzeichnisse")))
        dm.Ausfuehren(QStringLiteral("create table verzeichnisse (id AUTOINCREMENT CONSTRAINT PK_Verz PRIMARY KEY, "
                                     "bezeichnung varchar(100), verzeichnis varchar(255)) "));
}

QStringList TirvoBenutzernamen(const QSqlDatabase& tirvo)
{
    QStringList namen;
    // USER is a reserved word in SQL, so the table name has to stand in quotes.
    QSqlQuery q = tirvoAbfrage(tirvo, QStringLiteral("select username from \"USER\" order by username"));
    while (q.next())
        namen.append(q.value(0).toString());
    return namen;
}

// The flag separates an unknown user from one whose DMS_DIR is empty, since both can come back as
// an empty string. It may be null.
QString TirvoDmsDir(const QSqlDatabase& tirvo, const QString& username, bool* gefunden)
{
    QSqlQuery q = tirvoAbfrage(tirvo, QStringLiteral("select DMS_DIR from \"USER\" where username = ?"), {username});
    const bool da = q.next();
    if (gefunden)
        *gefunden = da;
    return da ? q.value(0).toString() : QString();
}

// Goes through the TIRVO users once, adds a row for each unknown name and corrects directories
// that differ. Rows whose name TIRVO does not know stay untouched. The count is one of statements:
// a new user with a directory adds 2, one for the insert and one for the update.
int Abgleichen(TDM& dm, const QSqlDatabase& tirvo)
{
    TabelleSicherstellen(dm);
    // Queried before the first row is written, so a failing TIRVO query leaves the existing rows
    // as they were.
    QSqlQuery tirvoBenutzer =
        tirvoAbfrage(tirvo, QStringLiteral("select username, DMS_DIR from \"USER\" order by username"));
    struct Zeile
    {
        QVariant id;
        QString bezeichnung;
        QString verzeichnis;
    };
    QList<Zeile> zeilen;
    QSqlQuery q = dm.Abfrage(QStringLiteral("select id, bezeichnung, verzeichnis from verzeichnisse order by bezeichnung"));
    while (q.next())
        zeilen.append({q.value(0), q.value(1).toString(), q.value(2).toString()});

    int geschrieben = 0;
    while (tirvoBenutzer.next()) {
        const QString name = tirvoBenutzer.value(0).toString();
        const QString verzeichnis = benutzer::TirvoVerzeichnis(tirvoBenutzer.value(1).toString());
        qsizetype gefunden = -1;
        for (qsizetype i = 0; i < zeilen.size(); ++i) {
            if (zeilen[i].bezeichnung == name) {
                gefunden = i;
                break;
            }
        }
        if (gefunden < 0) {
            dm.Ausfuehren(QStringLiteral("insert into verzeichnisse (bezeichnung) values (?)"), {name});
            ++geschrieben;
            // The database assigns the id, so it is read back for the update below; the highest id
            // under this name is the row just inserted.
            QSqlQuery neu = dm.Abfrage(QStringLiteral("select max(id) from verzeichnisse where bezeichnung = ?"), {name});
            neu.next();
            zeilen.append({neu.value(0), name, QString()});
            gefunden = zeilen.size() - 1;
        }
        // Taken only after the append above, which could move the list's elements and leave an
        // earlier reference dangling.
        Zeile& z = zeilen[gefunden];
        // Case is ignored, so C:\Scan against c:\scan causes no write. A new row starts with an
        // empty directory and is updated only when TIRVO supplies one.
        if (z.verzeichnis.toLower() != verzeichnis.toLower()) {
            dm.Ausfuehren(QStringLiteral("update verzeichnisse set verzeichnis = ? where id = ?"), {verzeichnis, z.id});
            z.verzeichnis = verzeichnis;
            ++geschrieben;
        }
    }
    return geschrieben;
}

// The result -1 means nothing was attempted, whereas 0 means the table already matched.
int AusTirvoUebernehmen(TDM& dm, const QSqlDatabase& tirvo)
{
    if (!tirvo.isValid() || !tirvo.isOpen()) {
        meldungen().Information(QString::fromUtf8(benutzer::MeldungKeineTirvoVerbindung));
        return -1;
    }
    return Abgleichen(dm, tirvo);
}

} // namespace verzeichnisse

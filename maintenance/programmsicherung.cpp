/*
 * Collects the files of the program folder into a list of ZIP entries and leaves the packing to
 * ZipSchreiben(). The settings database goes in as a copy made in a temporary folder through a
 * read-only SQLite connection of its own. A failed copy or target folder ends the run before an
 * archive is begun.
 */
#include "maintenance/programmsicherung.h"

#include "maintenance/zipschreiben.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

namespace wartung {

namespace {

// VACUUM INTO writes a complete copy of the database as it is at one moment, whoever else writes to it.
bool datenbankKopieren(const QString& datenbank, const QString& kopie, QString* fehler)
{
    // A unique name keeps this connection apart from others in the process, since Qt replaces a
    // connection of the same name.
    const QString verbindung = QStringLiteral("sicherung-") + QUuid::createUuid().toString(QUuid::Id128);
    bool gut = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), verbindung);
        db.setDatabaseName(datenbank);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery q(db);
            gut = q.exec(QStringLiteral("VACUUM INTO '%1'").arg(QString(kopie).replace(u'\'', QStringLiteral("''"))));
            if (!gut && fehler)
                *fehler = QDir::toNativeSeparators(datenbank) + QStringLiteral(": ") + q.lastError().text();
        } else if (fehler) {
            *fehler = QDir::toNativeSeparators(datenbank) + QStringLiteral(": ") + db.lastError().text();
        }
        // The block ends here so that db and q are gone before removeDatabase(), which needs the
        // connection unused.
        db.close();
    }
    QSqlDatabase::removeDatabase(verbindung);
    return gut;
}

} // namespace

QString SicherungsName(const QString& version, const QDate& tag)
{
    QString v = version;
    // Version "7.1 2" gives "BackupV712-" and then the day.
    v.remove(u'.').remove(u' ');
    return QStringLiteral("BackupV") + v + u'-' + tag.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".ZIP");
}

bool ProgrammdateienSichern(const QString& programmOrdner, const QString& einstellungsDatenbank, const QString& archiv,
                            std::atomic<int>* fortschritt, QString* fehler)
{
    // Must live until ZipSchreiben() returns: its destructor deletes the folder with the database
    // copy the entry points to.
    QTemporaryDir arbeit;
    QList<ZipEintrag> eintraege;
    const QFileInfo datenbank(einstellungsDatenbank);
    const QFileInfo archivInfo(archiv);
    const QFileInfoList dateien =
        QDir(programmOrdner).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& d : dateien) {
        // An archive lying in the program folder must not be packed into itself.
        if (d == archivInfo || d.suffix().compare(QLatin1String("ldb"), Qt::CaseInsensitive) == 0)
            continue;
        // The database's own journal files: the copy below is consistent without them.
        if (!einstellungsDatenbank.isEmpty() && d.fileName().startsWith(datenbank.fileName() + u'-'))
            continue;
        if (!einstellungsDatenbank.isEmpty() && d == datenbank) {
            const QString kopie = arbeit.filePath(d.fileName());
            if (!datenbankKopieren(d.absoluteFilePath(), kopie, fehler))
                return false;
            // Read from the copy but stored under the database's own file name.
            eintraege.append({kopie, d.fileName()});
            continue;
        }
        eintraege.append({d.absoluteFilePath(), d.fileName()});
    }
    if (!QDir().mkpath(archivInfo.absolutePath())) {
        if (fehler)
            *fehler = QStringLiteral("Der Ordner %1 kann nicht angelegt werden.")
                          .arg(QDir::toNativeSeparators(archivInfo.absolutePath()));
        return false;
    }
    return ZipSchreiben(archiv, eintraege, fortschritt, fehler);
}

} // namespace wartung

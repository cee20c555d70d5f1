/*
 * Maintains the table benutzer: its creation and missing columns, the take-over of users and their
 * directories from TIRVO, and the login state. Abgleichen compares the TIRVO users with a snapshot
 * of the table and writes the differences, asking SpeichernErlaubt before each write so that names
 * stay unique apart from letter case. Anmeldestand relies on that uniqueness, since after login it
 * addresses its row by name. Window settings live as "name=value" lines in
 * m_dm.FensterEinstellungen; Anmelden loads them from the column benutzereinst and
 * FenstereinstellungenSpeichern writes them back.
 */
#include "settings/benutzer.h"

#include "platform/meldungen.h"
#include "settings/dm.h"
#include "settings/verzeichnisse.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace benutzer {
namespace {

QSqlQuery tirvoAbfrage(const QSqlDatabase& tirvo, const QString& sql)
{
    QSqlQuery q(tirvo);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DatenbankFehler(QStringLiteral("Fehler in der TIRVO-Datenbank:\n%1\n\n%2").arg(q.lastError().text(), sql));
    return q;
}

// One row of benutzer as held in memory during Abgleichen; the id stays a QVariant so that it can
// be bound to the update unchanged.
struct Zeile
{
    QVariant id;
    QString name;
    QString expverz;
};

QList<Zeile> alleZeilen(TDM& dm)
{
    QList<Zeile> zeilen;
    QSqlQuery q = dm.Abfrage(QStringLiteral("select id, benutzername, expverz from benutzer order by benutzername"));
    while (q.next())
        zeilen.append({q.value(0), q.value(1).toString(), q.value(2).toString()});
    return zeilen;
}

} // namespace

// Must run before any statement that names benutzereinst, because neither the create statement nor
// the column list in SpaltenSicherstellen contains that column.
void BenutzereinstSicherstellen(TDM& dm)
{
    if (!dm.SpalteExistiert(QStringLiteral("benutzer"), QStringLiteral("benutzereinst")))
        dm.Ausfuehren(QStringLiteral("Alter Table benutzer add benutzereinst memo "));
}

// Pass a null `eigeneId` for a row not yet inserted; then any row with the name counts as a
// duplicate. With row 3 named "Müller", the name "MÜLLER" is allowed for id 3 but refused for a
// null id or id 4. A refusal has already shown its message, so callers just skip the write.
bool SpeichernErlaubt(TDM& dm, const QString& name, const QVariant& eigeneId)
{
    // Compared here rather than in SQL: the embedded database folds only ASCII letters.
    int andere = 0;
    QSqlQuery q = dm.Abfrage(QStringLiteral("select id, benutzername from benutzer"));
    while (q.next()) {
        if (q.value(1).toString().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (eigeneId.isNull() || q.value(0).toLongLong() != eigeneId.toLongLong())
            ++andere;
    }
    if (andere > 0) {
        meldungen().Information(QString::fromUtf8(MeldungDoppelterName));
        return false;
    }
    return true;
}

// The first row is named "Benutzer 1", has the user directory "benutzer1", starts logged out and
// takes the configured inbox path.
void TabelleMitErsterZeileAnlegen(TDM& dm, const QString& tirvoExpPfad)
{
    dm.TabelleAnlegen(QStringLiteral("benutzer"),
                      {QStringLiteral("Create Table benutzer (id AUTOINCREMENT CONSTRAINT PK_benutzer PRIMARY KEY,  "
                                      "benutzername varchar(100),  expverz varchar(255),  lastlogin varchar(50),  "
                                      "eingeloggt int, pcid varchar(255),  userverz varchar(255) ) ")},
                      [&] {
                          dm.Ausfuehren(QStringLiteral("insert into benutzer (benutzername, expverz, eingeloggt, "
                                                       "pcid, userverz) values (?, ?, 0, ?, ?)"),
                                        {QStringLiteral("Benutzer %1").arg(1), tirvoExpPfad, QString(),
                                         QStringLiteral("benutzer%1").arg(1)});
                      });
}

// Names and types repeat those of the create statement above; a column changed in one place has to
// be changed in the other.
void SpaltenSicherstellen(TDM& dm)
{
    dm.SpaltenErgaenzen(QStringLiteral("benutzer"), {{"id", "AUTOINCREMENT CONSTRAINT PK_benutzer PRIMARY KEY"},
                                                     {"benutzername", "varchar(100)"},
                                                     {"expverz", "varchar(255)"},
                                                     {"lastlogin", "varchar(50)"},
                                                     {"eingeloggt", "int"},
                                                     {"pcid", "varchar(255)"},
                                                     {"userverz", "varchar(255)"}});
}

// A directory of blanks only counts as not set. Any other value is returned as stored, surrounding
// blanks included.
QString TirvoVerzeichnis(const QString& dmsDir)
{
    return dmsDir.trimmed().isEmpty() ? verzeichnisse::StandardEingang() : dmsDir;
}

// Returns the number of writes, not of users. A new user is inserted with `tirvoExpPfad` and then
// updated if TIRVO names another directory: with "C:\A" configured and "C:\B" in TIRVO that one
// user adds 2 to the result.
int Abgleichen(TDM& dm, const QSqlDatabase& tirvo, const QString& tirvoExpPfad)
{
    QSqlQuery tirvoBenutzer =
        tirvoAbfrage(tirvo, QStringLiteral("select username, DMS_DIR from \"USER\" order by username"));
    QList<Zeile> zeilen = alleZeilen(dm);
    int geschrieben = 0;
    while (tirvoBenutzer.next()) {
        const QString name = tirvoBenutzer.value(0).toString();
        const QString verzeichnis = TirvoVerzeichnis(tirvoBenutzer.value(1).toString());
        qsizetype gefunden = -1;
        for (qsizetype i = 0; i < zeilen.size(); ++i) {
            if (zeilen[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                gefunden = i;
                break;
            }
        }
        if (gefunden < 0) {
            // A new row starts like one inserted in the grid: not logged in, the configured inbox directory.
            if (!SpeichernErlaubt(dm, name, {}))
                continue;
            dm.Ausfuehren(QStringLiteral("insert into benutzer (benutzername, eingeloggt, expverz) values (?, 0, ?)"),
                          {name, tirvoExpPfad});
            ++geschrieben;
            // The database assigns the id, so the rows are read again to learn it for the update
            // below.
            zeilen = alleZeilen(dm);
            for (qsizetype i = 0; i < zeilen.size(); ++i) {
                if (zeilen[i].name == name)
                    gefunden = i;
            }
            // Without a row under exactly this name there is no id to update; the insert above
            // stays counted.
            if (gefunden < 0)
                continue;
        }
        Zeile& z = zeilen[gefunden];
        // Paths that differ only in letter case count as equal and cause no write.
        if (z.expverz.toLower() != verzeichnis.toLower()) {
            // Passing the row's own id keeps it from counting as its own duplicate. If another row
            // bears the name too, the directory is left as it was.
            if (!SpeichernErlaubt(dm, z.name, z.id))
                continue;
            dm.Ausfuehren(QStringLiteral("update benutzer set expverz = ? where id = ?"), {verzeichnis, z.id});
            // `z` refers into the snapshot, so a later TIRVO user matching the same row is
            // compared with the new directory.
            z.expverz = verzeichnis;
            ++geschrieben;
        }
    }
    return geschrieben;
}

// Returns -1 when the user declines or there is no open connection, 0 when everything already
// matched. A DatenbankFehler from Abgleichen passes through to the caller.
int AusTirvoUebernehmen(TDM& dm, const QSqlDatabase& tirvo, const QString& tirvoExpPfad)
{
    if (meldungen().Frage(QString::fromUtf8(FrageUebernahme), Knopf::Ja | Knopf::Nein | Knopf::Abbrechen) != Knopf::Ja)
        return -1;
    if (!tirvo.isValid() || !tirvo.isOpen()) {
        meldungen().Information(QString::fromUtf8(MeldungKeineTirvoVerbindung));
        return -1;
    }
    return Abgleichen(dm, tirvo, tirvoExpPfad);
}

// The "=" belongs to the compared prefix, so "Breite" does not match a line "Breite2=5". The first
// match wins; "Breite=" gives an empty string, a missing name gives nullopt.
std::optional<QString> Wert(const QStringList& zeilen, const QString& name)
{
    const QString anfang = name + QLatin1Char('=');
    for (const QString& z : zeilen) {
        if (z.startsWith(anfang, Qt::CaseInsensitive))
            return z.mid(anfang.size());
    }
    return std::nullopt;
}

// Changes the first matching line, the one Wert reads, and gives its name the spelling passed in;
// without a match a line is appended.
void WertSetzen(QStringList& zeilen, const QString& name, const QString& wert)
{
    const QString anfang = name + QLatin1Char('=');
    for (QString& z : zeilen) {
        if (z.startsWith(anfang, Qt::CaseInsensitive)) {
            z = anfang + wert;
            return;
        }
    }
    zeilen.append(anfang + wert);
}

} // namespace benutzer

// Before a login the value changes in memory only, since saving then returns without writing.
void Anmeldestand::SetMaskeLeeren(bool wert)
{
    m_maskeLeeren = wert;
    benutzer::WertSetzen(m_dm.FensterEinstellungen, QStringLiteral("TIRVOMaskeLeeren"),
                         wert ? QStringLiteral("1") : QStringLiteral("0"));
    FenstereinstellungenSpeichern();
}

// Both refusals, an unknown id and a user already marked as logged in, return before any member
// changes, so an earlier state survives a failed login.
bool Anmeldestand::Anmelden(const QVariant& id)
{
    benutzer::BenutzereinstSicherstellen(m_dm);
    QSqlQuery q = m_dm.Abfrage(
        QStringLiteral("select benutzername, expverz, eingeloggt, benutzereinst from benutzer where id = ?"), {id});
    if (!q.next())
        return false;
    if (q.value(2).toInt() != 0) {
        meldungen().Information(QString::fromUtf8(benutzer::MeldungSchonEingeloggt));
        return false;
    }
    m_loginName = q.value(0).toString();
    m_expPfad = q.value(1).toString();
    const QString einstellungen = q.value(3).toString();
    m_dm.Ausfuehren(QStringLiteral("update benutzer set eingeloggt = 1, lastlogin = ? where id = ?"),
                    {QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), id});
    // The memo was written from a Windows text control: lines end in CR LF.
    QString text = einstellungen;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Splitting an empty text would give one empty line, hence the separate case.
    m_dm.FensterEinstellungen = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    // Saving ends every line with a line break, so "A=1\r\nB=2\r\n" splits into "A=1", "B=2" and
    // an empty rest, which is dropped here.
    if (!m_dm.FensterEinstellungen.isEmpty() && m_dm.FensterEinstellungen.last().isEmpty())
        m_dm.FensterEinstellungen.removeLast();
    // A missing entry reads as an empty string and so as false.
    m_maskeLeeren = benutzer::Wert(m_dm.FensterEinstellungen, QStringLiteral("TIRVOMaskeLeeren")).value_or(QString()) ==
                    QLatin1String("1");
    return true;
}

void Anmeldestand::Logout()
{
    m_dm.Ausfuehren(QStringLiteral("update benutzer set eingeloggt = 0 where benutzername = ?"), {m_loginName});
}

// Clears the mark for every user, including one left at 1 because Logout never ran; Anmelden would
// otherwise keep refusing that user.
void Anmeldestand::AlleAusloggen()
{
    m_dm.Ausfuehren(QStringLiteral("update benutzer set eingeloggt = 0"));
}

// Writes the whole list, one CR LF after each line, as Anmelden expects it. Without a login name
// there is no row to write to.
void Anmeldestand::FenstereinstellungenSpeichern()
{
    if (m_loginName.isEmpty())
        return;
    benutzer::BenutzereinstSicherstellen(m_dm);
    QString text;
    for (const QString& z : m_dm.FensterEinstellungen)
        text += z + QStringLiteral("\r\n");
    m_dm.Ausfuehren(QStringLiteral("update benutzer set benutzereinst = ? where benutzername = ?"), {text, m_loginName});
}

/*
 * Reads and writes the mail accounts of the settings database and keeps their passwords out of the
 * table in clear. CheckTables has to have run before the accounts are read or saved, since it
 * creates or widens the table. Saving seals each password and writes the row; loading reads the
 * rows and opens the passwords again. A password the user does not want stored takes another path:
 * its column is written empty and the text goes into a mutex-guarded map shared by the whole
 * process, where loading finds it by account number and protocol.
 */
#include "mail/mailkonten.h"

#include "platform/geheimnisse.h"
#include "settings/dm.h"

#include <QHash>
#include <QMutex>
#include <QSqlField>
#include <QSqlRecord>

namespace mailkonten {

namespace {

constexpr auto Tabelle = "mailkonten";

// Passwords of accounts whose "Passwort speichern" is off: for this run only, never in the table.
struct Sitzungspasswoerter
{
    // Guards `werte`; merken and gemerkt hold it for their whole access, so saving and loading may
    // run on different threads.
    QMutex sperre;
    QHash<QString, QString> werte;
};
// The static local is built on first use, which C++ makes thread-safe, and lives until the program
// ends.
Sitzungspasswoerter& sitzung()
{
    static Sitzungspasswoerter s;
    return s;
}
// One key per account and protocol: account 3 gives "3/POP3" and "3/SMTP", so the two passwords of
// an account cannot overwrite each other.
QString sitzungsSchluessel(int lfdNr, const char* art)
{
    return QStringLiteral("%1/%2").arg(lfdNr).arg(QLatin1String(art));
}
// Replaces an earlier entry, so passing an empty password serves to forget the old one.
void merken(int lfdNr, const char* art, const QString& passwort)
{
    QMutexLocker l(&sitzung().sperre);
    sitzung().werte.insert(sitzungsSchluessel(lfdNr, art), passwort);
}
// An unknown key gives an empty string, the same as a forgotten password.
QString gemerkt(int lfdNr, const char* art)
{
    QMutexLocker l(&sitzung().sperre);
    return sitzung().werte.value(sitzungsSchluessel(lfdNr, art));
}

// A database NULL comes back as an empty string, so callers need not tell the two apart.
QString text(const QSqlRecord& r, const char* spalte)
{
    return r.value(QLatin1String(spalte)).toString();
}
// NULL or text that is no number becomes 0.
int zahl(const QSqlRecord& r, const char* spalte)
{
    return r.value(QLatin1String(spalte)).toInt();
}

// Column names as the database reports them (Firebird upper-cases them): the record is looked up without
// regard to letter case, as the Jet engine did.
QSqlRecord ohneGrossKlein(const QSqlRecord& r)
{
    QSqlRecord kopie;
    for (int i = 0; i < r.count(); ++i) {
        QSqlField f = r.field(i);
        f.setName(f.name().toLower());
        kopie.append(f);
    }
    return kopie;
}

} // namespace

// Can run at every start: an existing table is at most widened, and a column already at 255
// characters is left alone.
void CheckTables(TDM& dm)
{
    if (dm.TabelleExistiert(QString::fromLatin1(Tabelle))) {
        // The sealed form is longer than the 20 characters of the first table: Firebird keeps the length.
        if (dm.Backend() == EinstellungsBackend::Firebird) {
            // The catalogue query compares names in upper case, hence toUpper. In the alter
            // statement the name is inserted as text because an identifier cannot be a bound
            // parameter; it comes from this fixed list only.
            for (const char* spalte : {"MkPOP3Passwort", "MkSMTPPasswort"}) {
                QSqlQuery q = dm.Abfrage(QStringLiteral("select f.rdb$character_length from rdb$relation_fields r join "
                                                        "rdb$fields f on f.rdb$field_name = r.rdb$field_source where "
                                                        "r.rdb$relation_name = 'MAILKONTEN' and r.rdb$field_name = ?"),
                                         {QString::fromLatin1(spalte).toUpper()});
                // A length of 20 leads to the alter, 255 does not; a column the catalogue does not
                // list is skipped.
                if (q.next() && q.value(0).toInt() < 255)
                    dm.Ausfuehren(QStringLiteral("alter table mailkonten alter %1 type varchar(255)").arg(QLatin1String(spalte)));
            }
        }
        return;
    }
    dm.TabelleAnlegen(
        QString::fromLatin1(Tabelle),
        {QStringLiteral("Create  Table mailkonten (LfdNr AUTOINCREMENT CONSTRAINT PK_tmailkonten PRIMARY KEY, "
                        "MkUserID int, MkAnmeldungsTyp int, MkBezeichnung varchar(70), MkAbsenderAdresse varchar(70), "
                        "MkAbsenderName varchar(70), MkPOP3Server varchar(70), MkPOP3Port varchar(10), "
                        "MkPOP3Konto varchar(70), MkPOP3Passwort varchar(255), MkSMTPServer varchar(70), "
                        "MkSMTPPort varchar(10), MkSMTPKonto varchar(70), MkSMTPPasswort varchar(255), "
                        "MkMailsLoeschen varchar(1), MkAbruf varchar(1), MkPopPWSpeichern varchar(1), "
                        "MkSMTPPWSpeichern varchar(1), MkStandardKonto varchar(1), MkIMAP4 int, MKPop3SSL int, "
                        "MKImapSSL int, MKSmtpSSL int)")},
        [&] {
            // The default account has no passwords, so Speichern returns from its sealing step
            // before it uses this seal. Its LfdNr of 0 makes Speichern insert a row.
            geheimnisse::Siegel keinSiegel(QString{});
            Mailkonto erste;
            QString unbenutzt;
            Speichern(dm, keinSiegel, erste, &unbenutzt);
        });
}

// `fehler` may be null, in which case unreadable passwords are only left empty. Such an account
// still appears in the result with its other fields.
std::vector<Mailkonto> Laden(TDM& dm, const geheimnisse::Siegel& siegel, QStringList* fehler)
{
    std::vector<Mailkonto> konten;
    QSqlQuery q = dm.Abfrage(QStringLiteral("select * from mailkonten "));
    while (q.next()) {
        const QSqlRecord r = ohneGrossKlein(q.record());
        Mailkonto k;
        k.LfdNr = zahl(r, "lfdnr");
        k.MkUserID = zahl(r, "mkuserid");
        k.MkAnmeldungsTyp = zahl(r, "mkanmeldungstyp");
        k.MkBezeichnung = text(r, "mkbezeichnung");
        k.MkAbsenderAdresse = text(r, "mkabsenderadresse");
        k.MkAbsenderName = text(r, "mkabsendername");
        k.MkPOP3Server = text(r, "mkpop3server");
        k.MkPOP3Port = text(r, "mkpop3port");
        k.MkPOP3Konto = text(r, "mkpop3konto");
        k.MkSMTPServer = text(r, "mksmtpserver");
        k.MkSMTPPort = text(r, "mksmtpport");
        k.MkSMTPKonto = text(r, "mksmtpkonto");
        k.MkMailsLoeschen = text(r, "mkmailsloeschen");
        k.MkAbruf = text(r, "mkabruf");
        k.MkPopPWSpeichern = text(r, "mkpoppwspeichern");
        k.MkSMTPPWSpeichern = text(r, "mksmtppwspeichern");
        k.MkStandardKonto = text(r, "mkstandardkonto");
        k.MkIMAP4 = zahl(r, "mkimap4");
        k.MKPop3SSL = zahl(r, "mkpop3ssl");
        k.MKImapSSL = zahl(r, "mkimapssl");
        k.MKSmtpSSL = zahl(r, "mksmtpssl");
        // Uses the number and the name already read into `k`, so it must run after those fields
        // are set. An empty column falls back to the session's password only when the flag is "N";
        // a filled column is opened whatever the flag says.
        const auto oeffnen = [&](const char* spalte, const char* art, const QString& speichern) {
            const QString gespeichert = text(r, spalte);
            if (gespeichert.isEmpty())
                return speichern == QLatin1String("N") ? gemerkt(k.LfdNr, art) : QString();
            QString ursache;
            const std::optional<QString> klar = siegel.Oeffnen(gespeichert, &ursache);
            if (klar)
                return *klar;
            if (fehler)
                *fehler << QStringLiteral("Das %1-Passwort des Mailkontos \"%2\" kann nicht entschlüsselt werden: %3\n"
                                          "Bitte geben Sie es unter \"Mailkonto einrichten\" neu ein.")
                               .arg(QLatin1String(art), k.MkBezeichnung, ursache);
            return QString();
        };
        k.MkPOP3Passwort = oeffnen("mkpop3passwort", "POP3", k.MkPopPWSpeichern);
        k.MkSMTPPasswort = oeffnen("mksmtppasswort", "SMTP", k.MkSMTPPWSpeichern);
        konten.push_back(std::move(k));
    }
    return konten;
}

// Both passwords are sealed before the database is touched, so a failing seal leaves the row and
// the session's passwords as they were.
bool Speichern(TDM& dm, geheimnisse::Siegel& siegel, Mailkonto& k, QString* fehler)
{
    // Two kinds of empty: an empty string means that nothing is to be stored and is a success,
    // while no value means that sealing failed.
    const auto versiegelt = [&](const QString& passwort, const QString& speichern) -> std::optional<QString> {
        if (speichern == QLatin1String("N") || passwort.isEmpty())
            return QString();
        return siegel.Versiegeln(passwort, fehler);
    };
    const std::optional<QString> pop3 = versiegelt(k.MkPOP3Passwort, k.MkPopPWSpeichern);
    const std::optional<QString> smtp = versiegelt(k.MkSMTPPasswort, k.MkSMTPPWSpeichern);
    if (!pop3 || !smtp)
        return false;
    // Bound by position: the order must match `spalten` below exactly, or values land in the wrong
    // columns. A new column has to be added in both lists.
    const QVariantList werte{k.MkUserID,        k.MkAnmeldungsTyp, k.MkBezeichnung,    k.MkAbsenderAdresse,
                             k.MkAbsenderName,  k.MkPOP3Server,    k.MkPOP3Port,       k.MkPOP3Konto,
                             *pop3,             k.MkSMTPServer,    k.MkSMTPPort,       k.MkSMTPKonto,
                             *smtp,             k.MkMailsLoeschen, k.MkAbruf,          k.MkPopPWSpeichern,
                             k.MkSMTPPWSpeichern, k.MkStandardKonto, k.MkIMAP4,        k.MKPop3SSL,
                             k.MKImapSSL,       k.MKSmtpSSL};
    // The update branch splits this text at comma plus blank, so that separator must stay the same
    // throughout, also where the literals join.
    static const QString spalten = QStringLiteral(
        "MkUserID, MkAnmeldungsTyp, MkBezeichnung, MkAbsenderAdresse, MkAbsenderName, MkPOP3Server, MkPOP3Port, "
        "MkPOP3Konto, MkPOP3Passwort, MkSMTPServer, MkSMTPPort, MkSMTPKonto, MkSMTPPasswort, MkMailsLoeschen, "
        "MkAbruf, MkPopPWSpeichern, MkSMTPPWSpeichern, MkStandardKonto, MkIMAP4, MKPop3SSL, MKImapSSL, MKSmtpSSL");
    if (k.LfdNr == 0) {
        // One placeholder per value: 22 values give 21 times "?, " and a final "?".
        dm.Ausfuehren(QStringLiteral("insert into mailkonten (%1) values (%2)")
                          .arg(spalten, QStringLiteral("?, ").repeated(int(werte.size()) - 1) + QStringLiteral("?")),
                      werte);
        QSqlQuery q = dm.Abfrage(QStringLiteral("select max(LfdNr) from mailkonten"));
        k.LfdNr = q.next() ? q.value(0).toInt() : 0;
    } else {
        QStringList zuweisungen;
        for (const QString& s : spalten.split(QStringLiteral(", ")))
            zuweisungen << s + QStringLiteral(" = ?");
        QVariantList mitNummer = werte;
        // The number goes last because its placeholder stands in the where clause, after all
        // assignments.
        mitNummer << k.LfdNr;
        dm.Ausfuehren(QStringLiteral("update mailkonten set %1 where LfdNr = ?").arg(zuweisungen.join(QStringLiteral(", "))),
                      mitNummer);
    }
    // Runs after the insert because the key needs the final account number. For a flag other than
    // "N" the empty text clears what an earlier save had kept.
    merken(k.LfdNr, "POP3", k.MkPopPWSpeichern == QLatin1String("N") ? k.MkPOP3Passwort : QString());
    merken(k.LfdNr, "SMTP", k.MkSMTPPWSpeichern == QLatin1String("N") ? k.MkSMTPPasswort : QString());
    return true;
}

// Blanks around the number are accepted: " 465 " gives 465. Empty text, "25a", "0" and "70000"
// give no value.
std::optional<int> Port(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace mailkonten

#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TDM;
namespace geheimnisse {
class Siegel;
}

// One row of the settings table `mailkonten`.
struct Mailkonto
{
    int LfdNr = 0;
    int MkUserID = 1;
    int MkAnmeldungsTyp = 1; // 0 none, 1 SMTP login, 2 POP3 login before sending, 3 both
    QString MkBezeichnung;
    QString MkAbsenderAdresse;
    QString MkAbsenderName;
    QString MkPOP3Server;
    QString MkPOP3Port;
    QString MkPOP3Konto;
    QString MkPOP3Passwort; // in clear here; sealed in the table
    QString MkSMTPServer;
    QString MkSMTPPort;
    QString MkSMTPKonto;
    QString MkSMTPPasswort; // in clear here; sealed in the table
    QString MkMailsLoeschen = QStringLiteral("N");
    QString MkAbruf = QStringLiteral("N");
    QString MkPopPWSpeichern = QStringLiteral("J");
    QString MkSMTPPWSpeichern = QStringLiteral("J");
    QString MkStandardKonto = QStringLiteral("J");
    int MkIMAP4 = 0;
    int MKPop3SSL = 0;
    int MKImapSSL = 0;
    int MKSmtpSSL = 0;
};

namespace mailkonten {

// `CheckTables`: creates the table with its first row when it is missing. The password columns are wide enough
// for the sealed form (an older Firebird table is widened).
void CheckTables(TDM& dm);

// "select * from mailkonten ": every account, passwords opened. A password that cannot be opened stays empty and
// a German message naming the account goes to *fehler (one line per account).
std::vector<Mailkonto> Laden(TDM& dm, const geheimnisse::Siegel& siegel, QStringList* fehler);

// Saves the account's row (a new one when LfdNr is 0, which then gets its number). Passwords are sealed; a
// password whose "Passwort speichern" is off is not stored but kept for this run. Throws DatenbankFehler; false
// with a German text in *fehler when the key cannot be used.
bool Speichern(TDM& dm, geheimnisse::Siegel& siegel, Mailkonto& konto, QString* fehler);

// The stored port as a whole number; no value when it is none.
std::optional<int> Port(const QString& text);

} // namespace mailkonten

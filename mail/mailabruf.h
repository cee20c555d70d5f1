#pragma once

#include "mail/mailkonten.h"
#include "mail/mailtransport.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class TDM;

// Mails fetched from the incoming servers of the user's accounts ("Mails von diesem Konto abrufen") into a fetch
// folder, from where the mail import tab takes them as if picked with "EML-Datei".
//  - IMAP: the INBOX, every UID not yet fetched under the mailbox's current UIDVALIDITY; nothing is deleted
//    (fetching sets \Seen). A new UIDVALIDITY fetches the mailbox anew; earlier files stay.
//  - POP3: by UIDL; with "Nach dem Abruf die Mails auf dem Server löschen" a message is deleted once its file is
//    complete and booked, never before.
//  - Messages are fetched in batches. Each message is written into a locked temporary file (a big one as it
//    comes); a batch's files are flushed together, booked as pending under their final names in one transaction,
//    renamed without replacing anything, and booked as fetched with the next batch. A crash at any step neither loses nor doubles a message:
//    a pending booking whose file exists counts as fetched, one without its file is dropped and fetched again.
namespace mailabruf {

// One message's row of the settings table `mailabruf`.
struct Buchung
{
    QString konto;       // see Konto::schluessel
    QString uidValidity; // empty for POP3
    QString uid;
    QString datei;       // the final name of its file
    bool fertig = false; // false: pending, the file may not have its final name yet
};

// Changes to the bookings that take effect together.
struct Aenderungen
{
    std::vector<Buchung> vormerken;    // not booked yet: booked as pending
    std::vector<Buchung> abschliessen; // pending: booked as fetched
    std::vector<Buchung> vergessen;
    bool Leer() const { return vormerken.empty() && abschliessen.empty() && vergessen.empty(); }
};

// Where the fetched UIDs are kept. Throws DatenbankFehler.
class Abrufbuch
{
public:
    virtual ~Abrufbuch() = default;
    virtual std::vector<Buchung> Gebucht(const QString& konto) = 0;
    // All of them or none.
    virtual void Aendern(const Aenderungen& aenderungen) = 0;
};

// The table `mailabruf` of the settings database (created when missing).
class TabellenAbrufbuch final : public Abrufbuch
{
public:
    explicit TabellenAbrufbuch(TDM& dm);
    std::vector<Buchung> Gebucht(const QString& konto) override;
    void Aendern(const Aenderungen& aenderungen) override;

private:
    TDM& m_dm;
};

// Runs every call of `buch` on the thread of `ziel` (the database connection belongs to that thread), waiting
// for it; that thread must keep handling events meanwhile (ImHintergrund does).
class AbrufbuchImThread final : public Abrufbuch
{
public:
    AbrufbuchImThread(QObject* ziel, Abrufbuch& buch) : m_ziel(ziel), m_buch(buch) {}
    std::vector<Buchung> Gebucht(const QString& konto) override;
    void Aendern(const Aenderungen& aenderungen) override;

private:
    void ausfuehren(const std::function<void()>& schritt);
    QObject* const m_ziel;
    Abrufbuch& m_buch;
};

struct Konto
{
    int lfdNr = 0; // the account's row
    QString bezeichnung;
    QString schluessel; // account, protocol, server and login: another server's UIDs are never taken for these
    mailtransport::Server server;
    bool loeschen = false;
};

// The incoming server of an account (POP3 or IMAP4 by `MkIMAP4`); no value with a German text in *fehler when its
// port is not a number or no server is set.
std::optional<Konto> AbrufKonto(const Mailkonto& konto, QString* fehler);
// The accounts with "Mails von diesem Konto abrufen" on (every user works with every account, as when sending); a
// German line per unusable account in *fehler.
std::vector<Konto> AbrufKonten(const std::vector<Mailkonto>& konten, QStringList* fehler);

// The user's fetch folder in the program folder (created when missing), ending without a separator.
QString AbrufOrdner(const QString& benutzer);

// The file name of a fetched message: date, sender address and subject from its header (the fetch time when it
// has no date), made a plain name by the rule for dropped mails, ending ".eml".
QString Dateiname(const QByteArray& kopf, const QDateTime& abrufzeit, const QString& ordner);

// A batch holds at most this many messages.
inline constexpr std::size_t StapelHoechstens = 50;

// Steps where a test stops the fetch as a crash would.
enum class Haltepunkt { VorDemUmbenennen, NachDemUmbenennen, VorDemLoeschen };

struct Optionen
{
    QString ordner;      // the fetch folder
    QString arbeitsplatz; // part of the temporary names
    // After each message has arrived: done of total (on the connection's thread).
    std::function<void(int fertig, int gesamt)> fortschritt;
    // true: stop here without another step (the program ends; a test seam); the next fetch goes on from there, nothing lost or twice.
    std::function<bool(Haltepunkt)> halt;
};

struct Ergebnis
{
    bool ok = false;
    QString fehler;      // German, names the cause; empty when ok
    QStringList dateien; // the files fetched (also those a crash had left booked as pending)
    int geloescht = 0;   // POP3: messages deleted on the server
};

// Fetches the account's new messages. Blocks on the network: call it off the user-interface thread. A database
// fault ends the fetch with its text in `fehler`.
Ergebnis Abrufen(const Konto& konto, Abrufbuch& buch, const Optionen& optionen);

// "Mails abrufen: 3 von 12 (Konto …)"; while the count is not known yet "Mails abrufen (Konto …) ..."
QString Statustext(int fertig, int gesamt, const QString& konto);

// An account's last fetch, in the settings table `mailabrufstand` (created when missing): when it ended and, when
// it failed, the German cause. Both throw DatenbankFehler.
struct Abrufstand
{
    QDateTime zeit;
    QString fehler; // empty: without a fault
};
void StandVermerken(TDM& dm, int lfdNr, const Abrufstand& stand);
std::optional<Abrufstand> StandLesen(TDM& dm, int lfdNr);
// "Letzter Abruf: 21.12.2026 10:15, ohne Fehler", "... Fehler: …", or "Noch nicht abgerufen".
QString StandText(const std::optional<Abrufstand>& stand);

// The per-user value "Mails automatisch abrufen alle … Minuten": the minutes, 0 (the default) for never.
constexpr auto RegistryAutomatischMinuten = "MailabrufMinuten";
inline constexpr int AutomatischWahl[] = {0, 5, 10, 15, 30, 60}; // the choices offered; 0: never
int AutomatischMinuten();
void AutomatischSetzen(int minuten);

// The status line after a fetch in the background, which shows no message: the time, the new mails, and what
// failed (each on one line).
QString HintergrundStatus(const QTime& zeit, int neu, const QStringList& fehler);

} // namespace mailabruf

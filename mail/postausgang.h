#pragma once

#include "mail/mailkonten.h"
#include "mail/mailsenden.h"

#include <QDateTime>
#include <QString>

#include <vector>

class TDM;

// Mails that failed for a passing cause (server down, timeout, a 4xx answer) wait in the settings table
// `postausgang` and are sent again by their workstation, with the same bytes and Message-ID. Off unless the
// per-user value `PostausgangErneutSenden` is on. A row goes once the server has accepted the message; a mail
// that then fails for good (5xx) waits for the user with its cause. The acceptance and the deletion of the row
// are two steps: a crash between them sends the mail a second time.
namespace postausgang {

inline constexpr auto RegistryErneutSenden = "PostausgangErneutSenden";
bool ErneutSenden();
void SetErneutSenden(bool an);

struct Eintrag
{
    int LfdNr = 0;
    QString Arbeitsplatz;
    int KontoNr = 0;
    QString Betreff;
    QString Empfaenger;
    int Versuche = 0;
    QDateTime NaechsterVersuch; // invalid: waits for the user
    QString LetzterFehler;
};

// The table, when missing. Throws DatenbankFehler.
void TabelleSicherstellen(TDM& dm);

// Minutes to wait after the n-th failed try: 1, 2, 5, 10, 30, then hourly.
int WartezeitMinuten(int versuche);

// Stores a built message (its file is read in) with the cause of the failed try. Throws DatenbankFehler.
void Einstellen(TDM& dm, const QString& arbeitsplatz, const Mailkonto& konto, const GebauteMail& mail,
                const QString& nachrichtDatei, const QString& betreff, const QString& fehler, const QDateTime& jetzt);

std::vector<Eintrag> Liste(TDM& dm, const QString& arbeitsplatz);

// Sends the rows of this workstation that are due (all of them with `alle`, "Jetzt senden"). Returns how many
// went out. `tempPfad` holds the message file while it is sent. Throws DatenbankFehler.
int Abarbeiten(TDM& dm, const QString& arbeitsplatz, const std::vector<Mailkonto>& konten, const QString& tempPfad,
               const QDateTime& jetzt, bool alle);

void Loeschen(TDM& dm, int lfdNr);

// "Postausgang: 2 Mails warten, nächster Versuch 14:05"; empty when nothing waits.
QString Status(const std::vector<Eintrag>& eintraege);

} // namespace postausgang

namespace postausgang {
// After a failed send: with the outbox on and a passing cause, the built message goes into the outbox and true is
// returned (the caller reports the cause and that the mail waits). Throws DatenbankFehler.
bool EinstellenFallsVoruebergehend(TDM& dm, const QString& arbeitsplatz, const Mailkonto& konto,
                                   const Sendeergebnis& ergebnis, const QString& nachrichtDatei, const QString& betreff);
} // namespace postausgang

#pragma once

#include <QString>

#include <functional>
#include <memory>

// What the hand-over needs of the mail composer: the window fills itself and sends without the user, and shows
// itself filled when sending fails.
class Mailkomponist
{
public:
    virtual ~Mailkomponist() = default;

    // Caller-driven mode: plain text, fields emptied, caption "Neue Email", the text page, accounts reloaded.
    virtual void FuerVersandVorbereiten() = 0;
    virtual void Fuellen(const QString& text, const QString& empfaenger, const QString& anlage, const QString& betreff) = 0;
    // `AusStapelscanSenden`. `temporaereAnlage` is removed by the composer once the mail is sent or the user
    // discards it; on failure the window stays filled and offers "Mail senden" again. `fortschritt` receives
    // the transfer in percent while it runs.
    virtual bool AusStapelscanSenden(const QString& temporaereAnlage, const std::function<void(int)>& fortschritt) = 0;
};

// Makes the composer for a hand-over; set by the program at start. Without one, no partner mail is sent.
using MailkomponistFabrik = std::function<std::unique_ptr<Mailkomponist>()>;
void MailkomponistFabrikSetzen(MailkomponistFabrik fabrik);
std::unique_ptr<Mailkomponist> NeuerMailkomponist();

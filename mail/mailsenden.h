#pragma once

#include "mail/mailbau.h"
#include "mail/mailkonten.h"
#include "mail/mailtransport.h"

// `SendEMail` without its window: builds the message into its file and sends it through the account.
struct Sendeergebnis
{
    bool gesendet = false;
    bool voruebergehend = false; // a passing cause: server down, timeout, a 4xx answer
    QString meldung;             // German, for the user; empty when sent
    GebauteMail mail;            // envelope and Message-ID of the built message
};

// The mail server of an account, from its columns; no value with a German text when a port is not a number.
std::optional<mailtransport::Server> SmtpServer(const Mailkonto& konto, QString* fehler);
std::optional<mailtransport::Server> Pop3Server(const Mailkonto& konto, QString* fehler);

// Builds the message into `nachrichtDatei` and sends it; the transfer runs on a worker thread while the calling
// thread keeps handling its events. `fortschritt` is called on the worker thread.
Sendeergebnis SendEMail(const MailEntwurf& entwurf, const Mailkonto& konto, const QString& nachrichtDatei,
                        const mailtransport::Fortschritt& fortschritt = {});

// Sends a built message to the SMTP server, after the POP3 login when `pop3` is given.
Sendeergebnis Senden(const GebauteMail& mail, const mailtransport::Server& smtp,
                     const std::optional<mailtransport::Server>& pop3, const QString& nachrichtDatei,
                     const mailtransport::Fortschritt& fortschritt = {});

// Sends an already built message (the same bytes, the same Message-ID) through the account.
Sendeergebnis GebauteMailSenden(const GebauteMail& mail, const Mailkonto& konto, const QString& nachrichtDatei,
                                const mailtransport::Fortschritt& fortschritt = {});

#pragma once

#include "mail/mailbau.h"

#include <QString>

#include <functional>

// The mail servers' transport on libcurl: SMTP for sending, the POP3 login before sending, and the rules every
// connection to a mail server follows (the fetch of mails uses them as well).
//  - TLS 1.2 or newer; certificate and host name are always checked. The registry value `MailZertifikatsdatei`
//    names a PEM file of further trusted certificates (an agency's own mail server, the tests' servers).
//  - With TLS on, the implicit-TLS port (465 for SMTP, 995 for POP3, 993 for IMAP) speaks TLS from the first
//    byte; every other port must offer STARTTLS, there is no fallback to a clear connection.
//  - A server that does not answer the connection within 30 seconds, or stalls for 60, ends the attempt.
namespace mailtransport {

inline constexpr auto RegistryZertifikatsdatei = "MailZertifikatsdatei";
inline constexpr long VerbindungsfristSekunden = 30;
inline constexpr long StillstandSekunden = 60;

enum class Protokoll { SMTP, POP3, IMAP };

struct Server
{
    Protokoll protokoll = Protokoll::SMTP;
    QString host;
    int port = 0;
    bool tls = false;
    bool implizit = false; // TLS from the first byte (see ImplizitesTls); else STARTTLS when `tls`
    QString benutzer; // empty: no login
    QString passwort;
};

// How an attempt ended. `voruebergehend`: worth trying again later (server down, timeout, a 4xx answer).
struct Ergebnis
{
    bool ok = false;
    bool verbunden = false; // the server had accepted the connection (and the login) when it failed
    bool voruebergehend = false;
    long antwortcode = 0;
    QString ursache;        // German, names the cause
};

// The implicit-TLS rule for an account's port.
bool ImplizitesTls(Protokoll protokoll, int port);

// The URL of a server (smtp://, smtps://, pop3://, …) following the TLS rule above.
QString Url(const Server& server);

// Bytes sent so far of the total; called on the sending thread.
using Fortschritt = std::function<void(qint64 gesendet, qint64 gesamt)>;

// Logs in to the POP3 server and out again.
Ergebnis Pop3Anmelden(const Server& server);

// Sends the message file, one connection for this one message.
Ergebnis SmtpSenden(const Server& server, const Umschlag& umschlag, const QString& nachrichtDatei,
                    const Fortschritt& fortschritt = {});

// A new libcurl handle (the library set up once before); for the fetch of mails.
void* NeuerHandle();
// Sets the common rules (TLS, trusted certificates, timeouts, no signals) on a libcurl handle; `fehlerPuffer`
// must hold CURL_ERROR_SIZE bytes and live as long as the handle. For the fetch of mails.
void Grundeinstellungen(void* curl, const Server& server, char* fehlerPuffer);
// The German text for a finished transfer of the handle.
Ergebnis Auswerten(void* curl, int curlCode, const Server& server, const char* fehlerPuffer);

} // namespace mailtransport

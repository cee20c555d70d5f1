/*
 * Turns a draft and a mail account into a sent mail: the account's columns become server settings,
 * the message is built into a file, and that file goes to the SMTP server, after a POP3 login if
 * the account asks for one. `SendEMail` leads to `GebauteMailSenden` and that to `Senden`, so a
 * caller with a built message can enter further down. Failures come back as a result with a text
 * for the user. Separately, the file holds the factory for mail composers.
 */
#include "mail/mailsenden.h"

#include "common/warten.h"
#include "mail/mailkomponist.h"

namespace {

// `fehler` is written only when the text is not a valid port, and `feld` names the wrong column in
// the message.
std::optional<int> portPruefen(const QString& text, const char* feld, const Mailkonto& konto, QString* fehler)
{
    const std::optional<int> port = mailkonten::Port(text);
    if (!port)
        *fehler = QStringLiteral("Der %1 \"%2\" des Mailkontos \"%3\" ist keine gültige Zahl.")
                      .arg(QLatin1String(feld), text, konto.MkBezeichnung);
    return port;
}

// The login type selects the servers: 1 means SMTP only, 2 POP3 only, 3 both; any other value logs
// in to neither.
bool mitSmtpAnmeldung(const Mailkonto& k)
{
    return k.MkAnmeldungsTyp == 1 || k.MkAnmeldungsTyp == 3;
}
bool mitPop3Anmeldung(const Mailkonto& k)
{
    return k.MkAnmeldungsTyp == 2 || k.MkAnmeldungsTyp == 3;
}

Sendeergebnis fehlschlag(QString meldung, bool voruebergehend = false)
{
    Sendeergebnis e;
    e.meldung = std::move(meldung);
    e.voruebergehend = voruebergehend;
    return e;
}

} // namespace

std::optional<mailtransport::Server> SmtpServer(const Mailkonto& k, QString* fehler)
{
    const std::optional<int> port = portPruefen(k.MkSMTPPort, "SMTP-Port", k, fehler);
    if (!port)
        return std::nullopt;
    mailtransport::Server s;
    s.protokoll = mailtransport::Protokoll::SMTP;
    s.host = k.MkSMTPServer.trimmed();
    s.port = *port;
    s.tls = k.MKSmtpSSL == 1;
    // With TLS on, port 465 means encryption from the first byte; another port such as 587 starts
    // in plain text and must switch to TLS.
    s.implizit = mailtransport::ImplizitesTls(s.protokoll, s.port);
    // Without an SMTP login the user name stays empty, and the transport then sets no credentials
    // at all.
    if (mitSmtpAnmeldung(k)) {
        s.benutzer = k.MkSMTPKonto;
        s.passwort = k.MkSMTPPasswort;
    }
    return s;
}

std::optional<mailtransport::Server> Pop3Server(const Mailkonto& k, QString* fehler)
{
    const std::optional<int> port = portPruefen(k.MkPOP3Port, "POP3-Port", k, fehler);
    if (!port)
        return std::nullopt;
    mailtransport::Server s;
    s.protokoll = mailtransport::Protokoll::POP3;
    s.host = k.MkPOP3Server.trimmed();
    s.port = *port;
    s.tls = k.MKPop3SSL == 1;
    s.implizit = mailtransport::ImplizitesTls(s.protokoll, s.port);
    // Set without a condition, because this connection is made for nothing but the login.
    s.benutzer = k.MkPOP3Konto;
    s.passwort = k.MkPOP3Passwort;
    return s;
}

Sendeergebnis Senden(const GebauteMail& mail, const mailtransport::Server& smtp,
                     const std::optional<mailtransport::Server>& pop3, const QString& datei,
                     const mailtransport::Fortschritt& fortschritt)
{
    // Some servers accept mail only from a client that has just logged in by POP3, so this comes
    // first, and a failed login ends the sending.
    if (pop3) {
        const mailtransport::Ergebnis p = ImHintergrund([&] { return mailtransport::Pop3Anmelden(*pop3); });
        if (!p.ok)
            return fehlschlag(QStringLiteral("Fehler beim Verbinden mit POP3-Konto!\n") + p.ursache, p.voruebergehend);
    }
    const mailtransport::Ergebnis s =
        ImHintergrund([&] { return mailtransport::SmtpSenden(smtp, mail.umschlag, datei, fortschritt); });
    Sendeergebnis e;
    // Filled on failure too, so that the same message can be handed to `GebauteMailSenden` again.
    e.mail = mail;
    e.gesendet = s.ok;
    e.voruebergehend = s.voruebergehend;
    if (!s.ok)
        e.meldung = s.verbunden ? s.ursache : QStringLiteral("Fehler beim Verbinden mit SMTP-Konto!\n") + s.ursache;
    return e;
}

Sendeergebnis GebauteMailSenden(const GebauteMail& mail, const Mailkonto& konto, const QString& datei,
                                const mailtransport::Fortschritt& fortschritt)
{
    QString fehler;
    const std::optional<mailtransport::Server> smtp = SmtpServer(konto, &fehler);
    if (!smtp)
        return fehlschlag(fehler);
    std::optional<mailtransport::Server> pop3;
    if (mitPop3Anmeldung(konto)) {
        pop3 = Pop3Server(konto, &fehler);
        if (!pop3)
            return fehlschlag(fehler);
    }
    return Senden(mail, *smtp, pop3, datei, fortschritt);
}

Sendeergebnis SendEMail(const MailEntwurf& entwurf, const Mailkonto& konto, const QString& datei,
                        const mailtransport::Fortschritt& fortschritt)
{
    // Works on a copy, because the sender fields of the draft are replaced by those of the
    // account.
    MailEntwurf e = entwurf;
    e.absenderAdresse = konto.MkAbsenderAdresse;
    e.absenderName = konto.MkAbsenderName.trimmed().isEmpty() ? QString() : SetzeAnfuehrungszeichen(konto.MkAbsenderName);
    QString fehler;
    // Ports first: a wrong account field is named before anything is built.
    if (!SmtpServer(konto, &fehler) || (mitPop3Anmeldung(konto) && !Pop3Server(konto, &fehler)))
        return fehlschlag(fehler);
    const std::optional<GebauteMail> gebaut = ImHintergrund([&] { return MailBauen(e, datei, &fehler); });
    if (!gebaut)
        return fehlschlag(fehler);
    return GebauteMailSenden(*gebaut, konto, datei, fortschritt);
}

namespace {
MailkomponistFabrik& fabrik()
{
    // Created on first use, so a factory can be set even while other static objects are still
    // being initialised.
    static MailkomponistFabrik f;
    return f;
}
} // namespace

void MailkomponistFabrikSetzen(MailkomponistFabrik f)
{
    fabrik() = std::move(f);
}

std::unique_ptr<Mailkomponist> NeuerMailkomponist()
{
    // Without a factory the caller gets null.
    return fabrik() ? fabrik()() : nullptr;
}

/*
 * Sends mails by SMTP and logs in to POP3 servers through libcurl, and turns curl's result codes
 * and the servers' answers into German causes. Both transfers take the same path: create a handle,
 * apply `Grundeinstellungen`, add the options of the protocol, perform, let `Auswerten` judge the
 * result, clean up. The error buffer passed to the settings is written during the transfer and
 * read by `Auswerten`, so it has to live that long. Whether TLS starts with the connection or
 * through an upgrade depends on the port.
 */
#include "mail/mailtransport.h"

#include "mail/curlbibliothek.h"
#include "platform/registry.h"

#include <QFile>

#include <mutex>

namespace mailtransport {

using curlbibliothek::curl;

namespace {

void curlStarten()
{
    // Transfers run on worker threads, so two may arrive here together; the global setup of curl
    // must have finished once before any handle is made.
    static std::once_flag einmal;
    std::call_once(einmal, [] { curl().global_init(CURL_GLOBAL_DEFAULT); });
}

int impliziterPort(Protokoll p)
{
    switch (p) {
    case Protokoll::SMTP:
        return 465;
    case Protokoll::POP3:
        return 995;
    case Protokoll::IMAP:
        return 993;
    }
    // Matches no usable port, so an unlisted protocol never counts as implicit TLS.
    return 0;
}

// The schemes ending in "s" make curl start TLS right at the connect; the others begin in plain
// text.
const char* schema(Protokoll p, bool implizit)
{
    switch (p) {
    case Protokoll::SMTP:
        return implizit ? "smtps" : "smtp";
    case Protokoll::POP3:
        return implizit ? "pop3s" : "pop3";
    case Protokoll::IMAP:
        return implizit ? "imaps" : "imap";
    }
    return "smtp";
}

bool implizitesTls(const Server& s)
{
    // Both are needed: port 465 with TLS switched off in the account still gives the plain "smtp"
    // scheme.
    return s.tls && s.implizit;
}

// Owns a curl string list. Appending copies the text, so temporaries may be passed, but curl keeps
// only the pointer to the list itself: the object must outlive the transfer that uses it.
struct Liste
{
    curl_slist* kopf = nullptr;
    ~Liste() { curl().slist_free_all(kopf); }
    void anhaengen(const QByteArray& wert) { kopf = curl().slist_append(kopf, wert.constData()); }
};

struct Lesen
{
    QFile* datei;
    // Set once curl asks for message data; `SmtpSenden` uses it to tell a break during the
    // transfer from a failure before it.
    bool begonnen = false;
};

size_t lesen(char* puffer, size_t groesse, size_t anzahl, void* nutzer)
{
    auto* l = static_cast<Lesen*>(nutzer);
    l->begonnen = true;
    const qint64 n = l->datei->read(puffer, static_cast<qint64>(groesse * anzahl));
    // Returning 0 tells curl that the message is complete. A read error must therefore abort, or a
    // truncated mail would be sent as a whole one.
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

int fortschrittMelden(void* nutzer, curl_off_t, curl_off_t, curl_off_t gesamt, curl_off_t gesendet)
{
    const auto* f = static_cast<const Fortschritt*>(nutzer);
    if (*f)
        (*f)(gesendet, gesamt);
    // Any other value than 0 would make curl abort the transfer.
    return 0;
}

QString protokollName(Protokoll p)
{
    switch (p) {
    case Protokoll::SMTP:
        return QStringLiteral("SMTP");
    case Protokoll::POP3:
        return QStringLiteral("POP3");
    case Protokoll::IMAP:
        return QStringLiteral("IMAP4");
    }
    return {};
}

bool voruebergehenderCode(long code)
{
    // A 450 may succeed later, while a 550 is final.
    return code >= 400 && code < 500;
}

} // namespace

bool ImplizitesTls(Protokoll protokoll, int port)
{
    return port == impliziterPort(protokoll);
}

QString Url(const Server& s)
{
    return QStringLiteral("%1://%2:%3").arg(QLatin1String(schema(s.protokoll, implizitesTls(s))), s.host).arg(s.port);
}

// The caller owns the handle and has to clean it up.
void* NeuerHandle()
{
    curlStarten();
    return curl().easy_init();
}

void Grundeinstellungen(void* handle, const Server& s, char* fehlerPuffer)
{
    curlStarten();
    CURL* c = static_cast<CURL*>(handle);
    // curl writes here only when it has a message, so the buffer starts empty for `Auswerten` to
    // read.
    fehlerPuffer[0] = 0;
    curl().easy_setopt(c, CURLOPT_ERRORBUFFER, fehlerPuffer);
    // curl copies string options, so the temporary byte arrays here and below may go away at once.
    curl().easy_setopt(c, CURLOPT_URL, Url(s).toUtf8().constData());
    // Keeps curl from using signals for its timeouts, which would not work safely with several
    // threads.
    curl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT, VerbindungsfristSekunden);
    // Gives up when less than one byte per second moves for `StillstandSekunden`. There is no
    // limit on the total time, so a large mail over a slow line can still finish.
    curl().easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl().easy_setopt(c, CURLOPT_LOW_SPEED_TIME, StillstandSekunden);
    curl().easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl().easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate matches the server name.
    curl().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // `CURLUSESSL_ALL` makes the transfer fail when the server offers no STARTTLS, instead of
    // going on unencrypted with the password.
    if (s.tls && !implizitesTls(s))
        curl().easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    const QString zusatz = registry::LeseString(QString::fromLatin1(RegistryZertifikatsdatei));
    // A certificate file named in the registry takes the place of curl's default one.
    if (!zusatz.isEmpty())
        curl().easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(zusatz).constData());
#ifdef Q_OS_WIN
    // Lets curl accept the certificate authorities of the Windows store as well.
    curl().easy_setopt(c, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
    if (!s.benutzer.isEmpty()) {
        curl().easy_setopt(c, CURLOPT_USERNAME, s.benutzer.toUtf8().constData());
        curl().easy_setopt(c, CURLOPT_PASSWORD, s.passwort.toUtf8().constData());
    }
}

// Judges in two stages: the switch handles curl codes that explain themselves, and what it leaves
// without a cause is decided by the server's answer code. `code` must come from the last transfer
// on this handle.
Ergebnis Auswerten(void* handle, int code, const Server& s, const char* fehlerPuffer)
{
    CURL* c = static_cast<CURL*>(handle);
    Ergebnis e;
    curl().easy_getinfo(c, CURLINFO_RESPONSE_CODE, &e.antwortcode);
    if (code == CURLE_OK) {
        e.ok = e.verbunden = true;
        return e;
    }
    const QString detail = QString::fromUtf8(fehlerPuffer);
    const QString wo = QStringLiteral("%1:%2").arg(s.host).arg(s.port);
    const QString name = protokollName(s.protokoll);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        e.ursache = QStringLiteral("Der Servername \"%1\" ist unbekannt.").arg(s.host);
        e.voruebergehend = true;
        break;
    case CURLE_COULDNT_CONNECT:
        e.ursache = QStringLiteral("Der %1-Server %2 ist nicht erreichbar (keine Verbindung möglich).").arg(name, wo);
        e.voruebergehend = true;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        e.ursache = QStringLiteral("Der %1-Server %2 antwortet nicht (Zeitüberschreitung).").arg(name, wo);
        e.voruebergehend = true;
        break;
    case CURLE_LOGIN_DENIED:
        e.ursache = QStringLiteral("Die Anmeldung am %1-Server wurde abgelehnt: Benutzername oder Passwort ist falsch.").arg(name);
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        // curl reports a wrong host name and an untrusted issuer with the same code, so only the
        // wording of its message tells them apart.
        if (detail.contains(QStringLiteral("name"), Qt::CaseInsensitive))
            e.ursache = QStringLiteral("Das Zertifikat des %1-Servers gehört nicht zum Servernamen \"%2\".").arg(name, s.host);
        else
            e.ursache = QStringLiteral("Das Zertifikat des %1-Servers %2 ist nicht vertrauenswürdig.").arg(name, wo);
        break;
    case CURLE_USE_SSL_FAILED:
        e.ursache = QStringLiteral("Der %1-Server %2 bietet keine Verschlüsselung (STARTTLS) an. Ohne Verschlüsselung "
                                   "wird nicht gesendet; bitte prüfen Sie Port und SSL-Einstellung des Mailkontos.")
                        .arg(name, wo);
        break;
    case CURLE_SSL_CONNECT_ERROR:
        e.ursache = QStringLiteral("Die verschlüsselte Verbindung zum %1-Server %2 kam nicht zustande (%3).").arg(name, wo, detail);
        break;
    case CURLE_URL_MALFORMAT:
        e.ursache = QStringLiteral("Die Serveradresse \"%1\" ist ungültig.").arg(s.host);
        break;
    case CURLE_READ_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
        e.ursache = QStringLiteral("Die Mail-Datei konnte nicht gelesen werden.");
        break;
    default:
        break;
    }
    // Every cause set in the switch counts as not connected; `SmtpSenden` corrects this when the
    // message was already under way.
    e.verbunden = e.ursache.isEmpty();
    if (!e.ursache.isEmpty())
        return e;
    // Refused by the server after connecting: its answer code tells the cause.
    if (e.antwortcode == 552) {
        e.ursache = QStringLiteral("Die Mail ist größer, als der %1-Server annimmt (Antwort 552).").arg(name);
    } else if (e.antwortcode == 535 || e.antwortcode == 534) {
        e.ursache = QStringLiteral("Die Anmeldung am %1-Server wurde abgelehnt: Benutzername oder Passwort ist falsch.").arg(name);
        // A refused login is reported like a failed connection, so `Senden` puts its line about
        // connecting in front of the cause.
        e.verbunden = false;
    } else if (e.antwortcode >= 400) {
        e.ursache = QStringLiteral("Der %1-Server hat die Mail abgelehnt (Antwort %2): %3").arg(name).arg(e.antwortcode).arg(detail);
        // An answer of 451 is marked as passing, 554 is not.
        e.voruebergehend = voruebergehenderCode(e.antwortcode);
    } else if (code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING
               || code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_PARTIAL_FILE) {
        e.ursache = QStringLiteral("Der %1-Server %2 hat die Verbindung während der Übertragung getrennt.").arg(name, wo);
        e.voruebergehend = true;
    } else {
        // Uses curl's general text for the code when the error buffer stayed empty.
        e.ursache = QStringLiteral("Fehler der %1-Verbindung zu %2: %3").arg(name, wo,
            detail.isEmpty() ? QString::fromUtf8(curl().easy_strerror(static_cast<CURLcode>(code))) : detail);
        e.voruebergehend = true;
    }
    return e;
}

Ergebnis Pop3Anmelden(const Server& s)
{
    curlStarten();
    CURL* c = curl().easy_init();
    char fehler[CURL_ERROR_SIZE];
    Grundeinstellungen(c, s, fehler);
    // curl logs in before it sends any command, so a harmless NOOP is enough to test the account.
    // Together with NOBODY it keeps curl from listing or fetching mails.
    curl().easy_setopt(c, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl().easy_setopt(c, CURLOPT_NOBODY, 1L);
    const CURLcode code = curl().easy_perform(c);
    Ergebnis e = Auswerten(c, code, s, fehler);
    curl().easy_cleanup(c);
    return e;
}

Ergebnis SmtpSenden(const Server& s, const Umschlag& umschlag, const QString& nachrichtDatei, const Fortschritt& fortschritt)
{
    curlStarten();
    QFile datei(nachrichtDatei);
    // Opened before any handle exists, so an unreadable file ends here without a connection.
    if (!datei.open(QIODevice::ReadOnly)) {
        Ergebnis e;
        e.ursache = QStringLiteral("Die Mail-Datei %1 kann nicht gelesen werden: %2").arg(nachrichtDatei, datei.errorString());
        return e;
    }
    CURL* c = curl().easy_init();
    char fehler[CURL_ERROR_SIZE];
    Grundeinstellungen(c, s, fehler);
    // The sender's domain names this side in the greeting, never the workstation's name.
    const QByteArray domain = umschlag.absender.mid(umschlag.absender.indexOf('@') + 1);
    curl().easy_setopt(c, CURLOPT_URL, (Url(s) + QLatin1Char('/') + QString::fromUtf8(domain.isEmpty() ? "localhost" : domain))
                                         .toUtf8().constData());
    curl().easy_setopt(c, CURLOPT_MAIL_FROM, ('<' + umschlag.absender + '>').constData());
    Liste empfaenger;
    for (const QByteArray& an : umschlag.empfaenger)
        empfaenger.anhaengen('<' + an + '>');
    curl().easy_setopt(c, CURLOPT_MAIL_RCPT, empfaenger.kopf);
    Lesen leser{&datei};
    curl().easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl().easy_setopt(c, CURLOPT_READFUNCTION, lesen);
    curl().easy_setopt(c, CURLOPT_READDATA, &leser);
    // The size gives the progress callback its total and lets curl announce it to the server.
    curl().easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(datei.size()));
    curl().easy_setopt(c, CURLOPT_XFERINFOFUNCTION, fortschrittMelden);
    curl().easy_setopt(c, CURLOPT_XFERINFODATA, &fortschritt);
    curl().easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl().easy_perform(c);
    Ergebnis e = Auswerten(c, code, s, fehler);
    // The message was already being sent and no refusal came: for example, the line drops after
    // the 354 that invites the data. That counts as connected and worth another try, whatever
    // `Auswerten` decided. Answers from 400 on keep their own verdict, and a local read error
    // keeps its text.
    if (!e.ok && leser.begonnen && e.antwortcode < 400) {
        e.verbunden = true;
        if (code != CURLE_READ_ERROR && code != CURLE_ABORTED_BY_CALLBACK)
            e.ursache = QStringLiteral("Der SMTP-Server %1:%2 hat die Verbindung während der Übertragung getrennt.").arg(s.host).arg(s.port);
        e.voruebergehend = true;
    }
    // Runs while the recipient list, the reader and the error buffer still exist, since the handle
    // points to them.
    curl().easy_cleanup(c);
    return e;
}

} // namespace mailtransport

// Driver of the mail benchmarks.
//   ablavo_mail bauen ANLAGE ZIEL                       one message with the attachment built into ZIEL
//   ablavo_mail vorbereiten ANZAHL ANLAGE ORDNER        the messages the anchor sends, ORDNER/NNN.eml
//   ablavo_mail senden ANZAHL ANLAGE ORDNER HOST PORT   SendEMail per message (STARTTLS + login), one connection each
// The login comes from ABLAVO_MAIL_BENUTZER / ABLAVO_MAIL_PASSWORT, the trusted CA from ABLAVO_MAIL_CA.
#include "mail/mailbau.h"
#include "mail/mailsenden.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Runs one of three jobs chosen by the first argument: building a single message, building a
// numbered series, or sending a series. Every job gets its drafts from entwurf, which fills the
// same text around one attachment, so messages differ only in the number in recipient and subject.
// Errors go through fehler, whose return value 1 becomes the exit code, and the first failed
// message ends the run.
MailEntwurf entwurf(const QString& anlage, int nummer)
{
    MailEntwurf e;
    e.empfaenger = QStringLiteral("partner%1@kunde.example").arg(nummer);
    e.absenderAdresse = QStringLiteral("agentur@agentur.example");
    e.absenderName = QStringLiteral("\"Agentur Müller\"");
    e.betreff = QStringLiteral("Dokument %1 für Sie").arg(nummer);
    e.text = QStringLiteral("Sehr geehrter Vertriebspartner,\n\nals Anlage erhalten Sie ein Dokument.\n\nMit freundlichen Grüßen");
    e.anlagen = {anlage};
    return e;
}

int fehler(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 4 && a[1] == QLatin1String("bauen")) {
        QString f;
        return MailBauen(entwurf(a[2], 1), a[3], &f) ? 0 : fehler(f);
    }
    if (a.size() < 5)
        return fehler(QStringLiteral("Aufruf: ablavo_mail bauen|vorbereiten|senden …"));
    // Text that is not a number gives 0, so the loops below do nothing and the exit code is 0.
    const int anzahl = a[2].toInt();
    const QString anlage = a[3];
    const QDir ordner(a[4]);
    if (a[1] == QLatin1String("vorbereiten")) {
        for (int i = 0; i < anzahl; ++i) {
            QString f;
            // The index is padded to three digits so that names sort in sending order: 7 becomes
            // 007.eml.
            if (!MailBauen(entwurf(anlage, i), ordner.filePath(QStringLiteral("%1.eml").arg(i, 3, 10, QLatin1Char('0'))), &f))
                return fehler(f);
        }
        return 0;
    }
    if (a[1] == QLatin1String("senden") && a.size() == 7) {
        QTemporaryDir registryOrdner;
        // The redirection has to come before the write below, so that the CA setting lands in the
        // temporary folder, which is removed when this block ends.
        registry::SpeicherortUmlenken(registryOrdner.filePath(QStringLiteral("registry.ini")));
        registry::SchreibeString(QString::fromLatin1(mailtransport::RegistryZertifikatsdatei), qEnvironmentVariable("ABLAVO_MAIL_CA"));
        Mailkonto k;
        k.MkBezeichnung = QStringLiteral("Benchmark");
        k.MkAbsenderAdresse = QStringLiteral("agentur@agentur.example");
        k.MkAbsenderName = QStringLiteral("Agentur Müller");
        k.MkSMTPServer = a[5];
        k.MkSMTPPort = a[6];
        k.MkSMTPKonto = qEnvironmentVariable("ABLAVO_MAIL_BENUTZER");
        k.MkSMTPPasswort = qEnvironmentVariable("ABLAVO_MAIL_PASSWORT");
        k.MKSmtpSSL = 1;
        for (int i = 0; i < anzahl; ++i) {
            // All messages are given the same file path here, unlike the numbered files of the
            // preparing job.
            const Sendeergebnis s = SendEMail(entwurf(anlage, i), k, ordner.filePath(QStringLiteral("senden.eml")));
            if (!s.gesendet)
                return fehler(s.meldung);
        }
        return 0;
    }
    return fehler(QStringLiteral("Aufruf: ablavo_mail bauen|vorbereiten|senden …"));
}

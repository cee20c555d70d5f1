// Driver of the mail benchmarks.
//   erzeugen DIR N      N mails with a text, an HTML part and two attachments into DIR
//   gross DATEI MB      one mail with an attachment of MB megabytes (its Base64 also as DATEI.b64)
//   ansicht DIR TEMP    every mail of DIR through the viewer's logic, TEMP its temporary folder
//   roh DIR             every mail of DIR parsed by GMime, each part decoded into a null stream
//   anlage DATEI ZIEL   the mail's attachment decoded into the file ZIEL
#include "mail/mailansicht.h"

#include <gmime/gmime.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>

#include <cstdio>
#include <cstring>

namespace {

// Cuts the Base64 text into lines of 76 characters, each with its line end, the last one included.
// 4096 bytes give 5464 characters, thus 71 full lines and one of 68. The reserve adds two
// characters per 76 as an estimate; the array still grows if that falls short.
QByteArray base64Zeilen(const QByteArray& daten, const char* zeilenende = "\r\n")
{
    const QByteArray b64 = daten.toBase64();
    QByteArray zeilen;
    zeilen.reserve(b64.size() + b64.size() / 38);
    for (qsizetype i = 0; i < b64.size(); i += 76)
        zeilen += b64.mid(i, 76) + zeilenende;
    return zeilen;
}

// The fixed seed gives the same bytes on every run, so runs stay comparable. Bytes are filled four
// at a time, so the size should be a multiple of 4, as it is for both callers.
QByteArray zufall(qsizetype groesse)
{
    QByteArray b(groesse, Qt::Uninitialized);
    QRandomGenerator zufall(4711);
    for (qsizetype i = 0; i + 4 <= b.size(); i += 4) {
        const quint32 w = zufall.generate();
        memcpy(b.data() + i, &w, 4);
    }
    return b;
}

// Builds a multipart/mixed mail around a multipart/alternative with text and HTML, followed by an
// inline image that the HTML refers to by its Content-ID, and the PDF attachment. The number n
// appears only in the subject. base64Zeilen ends with a line break, which the boundary after it
// needs in order to start its own line. The image is just the first 4096 bytes of the attachment.
QByteArray mail(int n, const QByteArray& anlage)
{
    return "From: \"=?ISO-8859-1?Q?J=FCrgen?= Alt\" <j@alt.de>\r\nTo: Anna <a@x.de>\r\nSubject: =?UTF-8?Q?Schaden_" +
           QByteArray::number(n) + "_f=C3=BCr_Vertrag?=\r\nDate: Mon, 21 Dec 2026 10:11:12 +0100\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=AUSSEN\r\n\r\n--AUSSEN\r\n"
           "Content-Type: multipart/alternative; boundary=INNEN\r\n\r\n--INNEN\r\n"
           "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
           "Sehr geehrte Damen und Herren,=0D=0Aanbei die Unterlagen f=FCr den Schaden.\r\n--INNEN\r\n"
           "Content-Type: text/html; charset=utf-8\r\n\r\n<html><head><meta http-equiv=\"Content-Type\" "
           "content=\"text/html; charset=utf-8\"></head><body><p>Sehr geehrte Damen und Herren,</p>"
           "<img src=\"cid:bild@x\"></body></html>\r\n--INNEN--\r\n--AUSSEN\r\n"
           "Content-Type: image/png\r\nContent-ID: <bild@x>\r\nContent-Disposition: inline\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" + base64Zeilen(anlage.left(4096)) + "--AUSSEN\r\n"
           "Content-Type: application/pdf; name=\"Rechnung.pdf\"\r\nContent-Disposition: attachment; "
           "filename=\"Rechnung.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Zeilen(anlage) +
           "--AUSSEN--\r\n";
}

// Replaces an existing file; a short write counts as failure.
bool schreiben(const QString& pfad, const QByteArray& inhalt)
{
    QFile f(pfad);
    return f.open(QIODevice::WriteOnly) && f.write(inhalt) == inhalt.size();
}

// Only *.eml files directly in the folder are taken, sorted by name, so every run reads them in
// the same order.
QStringList mails(const QString& ordner)
{
    QStringList pfade;
    for (const QString& name : QDir(ordner).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name))
        pfade << QDir(ordner).filePath(name);
    return pfade;
}

// Callback for g_mime_message_foreach. Writing a part's content wrapper undoes its transfer
// encoding, which is the work to be measured. Multiparts need no branch, since their children are
// visited on their own; an attached message is not descended into and is therefore written whole.
// The content belongs to the part and is not released here.
void nullDekodieren(GMimeObject*, GMimeObject* teil, gpointer nullstrom)
{
    if (GMIME_IS_PART(teil)) {
        if (GMimeDataWrapper* inhalt = g_mime_part_get_content(GMIME_PART(teil)))
            g_mime_data_wrapper_write_to_stream(inhalt, static_cast<GMimeStream*>(nullstrom));
    } else if (GMIME_IS_MESSAGE_PART(teil)) {
        g_mime_object_write_to_stream(teil, nullptr, static_cast<GMimeStream*>(nullstrom));
    }
}

} // namespace

// Exit code 2 means a wrong call, 1 a failed step. The size test covers a.at(1) and a.at(2); modes
// with a fourth argument check for it themselves.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3)
        return 2;
    const QString art = a.at(1);
    if (art == QLatin1String("erzeugen") && a.size() == 4) {
        QDir().mkpath(a.at(2));
        // One attachment serves all mails, so its random bytes are generated only once.
        const QByteArray anlage = zufall(60 * 1024);
        // Five digits with leading zeros (00012.eml) keep name order equal to number order up to
        // 99999.
        for (int i = 0; i < a.at(3).toInt(); ++i)
            if (!schreiben(QDir(a.at(2)).filePath(QStringLiteral("%1.eml").arg(i, 5, 10, QLatin1Char('0'))), mail(i, anlage)))
                return 1;
        return 0;
    }
    if (art == QLatin1String("gross") && a.size() == 4) {
        // toLongLong keeps the product in 64 bits: 3000 MB are 3145728000 bytes, too many for an
        // int.
        const QByteArray anlage = zufall(a.at(3).toLongLong() * 1024 * 1024);
        // The .b64 file has plain "\n" line ends, unlike the mail, and is written only if the mail
        // was.
        return schreiben(a.at(2), mail(0, anlage)) && schreiben(a.at(2) + QStringLiteral(".b64"), base64Zeilen(anlage, "\n"))
                   ? 0
                   : 1;
    }
    if (art == QLatin1String("ansicht") && a.size() == 4) {
        // One viewer object handles all mails in turn; the first error ends the run.
        mailansicht::Mailansicht ansicht;
        ansicht.TempPfad = QDir(a.at(3)).absolutePath() + u'/';
        for (const QString& pfad : mails(a.at(2))) {
            ansicht.sMessageFileName = pfad;
            if (!ansicht.ChangeMail().fehler.isEmpty())
                return 1;
        }
        return 0;
    }
    if (art == QLatin1String("roh")) {
        // GMime has to be initialised before any other call to it.
        g_mime_init();
        GMimeStream* nullstrom = g_mime_stream_null_new();
        for (const QString& pfad : mails(a.at(2))) {
            GMimeStream* strom = g_mime_stream_fs_open(QFile::encodeName(pfad).constData(), O_RDONLY, 0, nullptr);
            GMimeParser* leser = g_mime_parser_new_with_stream(strom);
            GMimeMessage* m = g_mime_parser_construct_message(leser, nullptr);
            if (!m)
                return 1;
            g_mime_message_foreach(m, nullDekodieren, nullstrom);
            // The parser holds its own reference to the stream, so message, parser and stream are
            // each released once per mail, and memory does not grow with the folder.
            g_object_unref(m);
            g_object_unref(leser);
            g_object_unref(strom);
        }
        g_object_unref(nullstrom);
        return 0;
    }
    if (art == QLatin1String("anlage") && a.size() == 4) {
        QString fehler;
        const std::optional<Mailnachricht> m = Mailnachricht::Laden(a.at(2), &fehler);
        if (!m)
            return 1;
        // A target left by an earlier run is removed first, so it cannot pass for this run's
        // result.
        QFile::remove(a.at(3));
        // Looks for the attachment name that mail() sets and saves the first match; a mail without
        // it ends with 1.
        for (const Mailteil& teil : m->Teile())
            if (teil.Dateiname() == QLatin1String("Rechnung.pdf"))
                return teil.Speichern(a.at(3), &fehler) ? 0 : 1;
        return 1;
    }
    return 2;
}

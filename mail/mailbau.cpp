#include "mail/mailbau.h"

#include "mail/base64zeilen.h"
#include "mail/gmimeobjekt.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUuid>

#include <gmime/gmime.h>
// After GMime's headers: its calls go to the library loaded on first use.
#include "mail/gmimeumleitung.h"

#include <memory>
#include <vector>

namespace {

// A header value stays one line: control characters (a line break typed or pasted, or carried in by a
// placeholder value) become blanks before the value is encoded.
QString einzeilig(QString wert)
{
    for (QChar& c : wert) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    }
    return wert;
}

bool passtInLatin1(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xff)
            return false;
    }
    return true;
}

QByteArray mitLf(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.toUtf8();
}

// A text part: ISO-8859-1 where the text fits, UTF-8 where it does not (no character becomes "?"); always
// quoted-printable, so that no line is too long for a server.
GMimePart* textteil(const char* untertyp, const QString& text)
{
    const bool latin1 = passtInLatin1(text);
    QByteArray bytes = mitLf(text);
    if (latin1) {
        QString normal = QString::fromUtf8(bytes);
        bytes = normal.toLatin1();
    }
    GMimePart* teil = g_mime_part_new_with_type("text", untertyp);
    GMimeContentType* typ = g_mime_object_get_content_type(GMIME_OBJECT(teil));
    g_mime_content_type_set_parameter(typ, "charset", latin1 ? "iso-8859-1" : "utf-8");
    auto strom = GObjekt<GMimeStream>::uebernehmen(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<gsize>(bytes.size())));
    GMimeDataWrapper* inhalt = g_mime_data_wrapper_new_with_stream(strom.get(), GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(teil, inhalt);
    g_object_unref(inhalt);
    g_mime_part_set_content_encoding(teil, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    return teil;
}

// An attachment part whose content is the marker line standing in for its Base64 lines: marked as already
// encoded, it is copied as it is.
GMimePart* anlage(const QString& pfad, const QByteArray& platzhalter)
{
    static const QMimeDatabase mimeDb;
    const QByteArray typ = mimeDb.mimeTypeForFile(pfad, QMimeDatabase::MatchExtension).name().toLatin1();
    const qsizetype strich = typ.indexOf('/');
    GMimePart* teil = strich > 0
        ? g_mime_part_new_with_type(typ.left(strich).constData(), typ.mid(strich + 1).constData())
        : g_mime_part_new_with_type("application", "octet-stream");
    const QByteArray zeile = platzhalter + '\n';
    auto strom = GObjekt<GMimeStream>::uebernehmen(
        g_mime_stream_mem_new_with_buffer(zeile.constData(), static_cast<gsize>(zeile.size())));
    GMimeDataWrapper* inhalt = g_mime_data_wrapper_new_with_stream(strom.get(), GMIME_CONTENT_ENCODING_BASE64);
    g_mime_part_set_content(teil, inhalt);
    g_object_unref(inhalt);
    g_mime_part_set_content_encoding(teil, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(GMIME_OBJECT(teil), GMIME_DISPOSITION_ATTACHMENT);
    g_mime_part_set_filename(teil, QFileInfo(pfad).fileName().toUtf8().constData());
    return teil;
}

// The message as GMime writes it, in CR LF format.
QByteArray rahmenSchreiben(GMimeMessage* m)
{
    GMimeFormatOptions* format = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
    g_mime_format_options_set_param_encoding_method(format, GMIME_PARAM_ENCODING_METHOD_RFC2231);
    auto strom = GObjekt<GMimeStream>::uebernehmen(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(m), format, strom.get());
    g_mime_format_options_free(format);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(strom.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), static_cast<qsizetype>(bytes->len));
}

// Writes the frame with each attachment's Base64 lines in the place of its marker line, the attachments in order.
bool nachrichtSchreiben(const QByteArray& rahmen, const QByteArray& platzhalter,
                        const std::vector<std::unique_ptr<QFile>>& anlagen, QFile& ziel)
{
    const QByteArray marke = platzhalter + "\r\n";
    qsizetype von = 0;
    for (const std::unique_ptr<QFile>& anlage : anlagen) {
        const qsizetype stelle = rahmen.indexOf(marke, von);
        if (stelle < 0 || ziel.write(rahmen.constData() + von, stelle - von) != stelle - von
            || !base64zeilen::Schreiben(*anlage, ziel))
            return false;
        von = stelle + marke.size();
    }
    return ziel.write(rahmen.constData() + von, rahmen.size() - von) == rahmen.size() - von;
}

// The bare addresses of an address list, for the envelope; false when the text holds none.
bool adressenSammeln(InternetAddressList* liste, QList<QByteArray>& ziel)
{
    bool gefunden = false;
    const int anzahl = internet_address_list_length(liste);
    for (int i = 0; i < anzahl; ++i) {
        InternetAddress* a = internet_address_list_get_address(liste, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
            const char* adresse = internet_address_mailbox_get_idn_addr(INTERNET_ADDRESS_MAILBOX(a));
            if (adresse && *adresse) {
                ziel << QByteArray(adresse);
                gefunden = true;
            }
        } else if (INTERNET_ADDRESS_IS_GROUP(a)) {
            gefunden |= adressenSammeln(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), ziel);
        }
    }
    return gefunden;
}

InternetAddressList* adressliste(const QString& text)
{
    return internet_address_list_parse(nullptr, text.toUtf8().constData());
}

QByteArray messageIdFuer(const QString& absender)
{
    QString domain = absender.section(QLatin1Char('@'), 1).trimmed();
    if (domain.isEmpty())
        domain = QStringLiteral("ablavo.invalid");
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' + domain.toUtf8();
}

const char* xPrioritaet(int prioritaet)
{
    if (prioritaet > 0)
        return "1 (Highest)";
    if (prioritaet < 0)
        return "5 (Lowest)";
    return "3 (Normal)";
}

} // namespace

QString SetzeAnfuehrungszeichen(QString name)
{
    if (!name.startsWith(QLatin1Char('"')))
        name.prepend(QLatin1Char('"'));
    if (name.size() < 2 || !name.endsWith(QLatin1Char('"')))
        name.append(QLatin1Char('"'));
    return name;
}

bool AdresseZulaessig(const QString& feld, const QString& adressen, QString* fehler)
{
    for (const QChar c : adressen) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0) {
            *fehler = QStringLiteral("Das Feld \"%1\" enthält einen Zeilenumbruch oder ein Steuerzeichen. "
                                     "Die Mail wird so nicht gesendet.")
                          .arg(feld);
            return false;
        }
    }
    return true;
}

HtmlMitBildern LokaleBilderSammeln(const QString& html)
{
    HtmlMitBildern ergebnis{html, {}};
    QList<QPair<QString, QString>> gefunden; // path, quoted value as it stood
    QString rest = html;
    QString klein = rest.toLower();
    for (qsizetype img = klein.indexOf(QStringLiteral("<img")); img >= 0; img = klein.indexOf(QStringLiteral("<img"))) {
        rest = rest.mid(img + 1);
        klein = klein.mid(img + 1);
        const qsizetype src = klein.indexOf(QStringLiteral("src=\""));
        if (src < 0)
            break;
        rest = rest.mid(src + 5);
        klein = klein.mid(src + 5);
        const qsizetype ende = rest.indexOf(QLatin1Char('"'));
        if (ende < 0)
            break;
        const QString wert = rest.left(ende);
        if (wert.toLower().contains(QStringLiteral("http://")))
            continue;
        QString pfad = wert;
        pfad.remove(QStringLiteral("file://"), Qt::CaseInsensitive);
        if (QFileInfo(pfad).isFile())
            gefunden.append({pfad, QLatin1Char('"') + wert + QLatin1Char('"')});
    }
    for (const auto& [pfad, wert] : gefunden) {
        ergebnis.html.replace(wert, QLatin1Char('"') + QFileInfo(pfad).fileName() + QLatin1Char('"'));
        if (!ergebnis.bilder.contains(pfad))
            ergebnis.bilder << pfad;
    }
    return ergebnis;
}

std::optional<GebauteMail> MailBauen(const MailEntwurf& e, const QString& zielDatei, QString* fehler)
{
    GMimeStarten();
    if (!AdresseZulaessig(QStringLiteral("Empfänger"), e.empfaenger, fehler)
        || !AdresseZulaessig(QStringLiteral("Blindkopie an"), e.blindkopie, fehler)
        || !AdresseZulaessig(QStringLiteral("Abs. Mailadresse"), e.absenderAdresse, fehler))
        return std::nullopt;

    GebauteMail gebaut;
    auto an = GObjekt<InternetAddressList>::uebernehmen(adressliste(e.empfaenger));
    const bool mitEmpfaenger = an && adressenSammeln(an.get(), gebaut.umschlag.empfaenger);
    if (!e.blindkopie.trimmed().isEmpty()) {
        auto bcc = GObjekt<InternetAddressList>::uebernehmen(adressliste(e.blindkopie));
        if (!bcc || !adressenSammeln(bcc.get(), gebaut.umschlag.empfaenger)) {
            *fehler = QStringLiteral("Die Blindkopie-Adresse \"%1\" ist ungültig.").arg(e.blindkopie);
            return std::nullopt;
        }
    }
    if (!mitEmpfaenger) {
        *fehler = QStringLiteral("Die Empfängeradresse \"%1\" ist ungültig.").arg(e.empfaenger);
        return std::nullopt;
    }
    const QString absender = e.absenderAdresse.trimmed();
    gebaut.umschlag.absender = absender.toUtf8();

    auto nachricht = GObjekt<GMimeMessage>::uebernehmen(g_mime_message_new(FALSE));
    GMimeMessage* m = nachricht.get();
    // The display name comes quoted (`SetzeAnfuehrungszeichen`); GMime quotes and encodes it itself.
    QString anzeigename = einzeilig(e.absenderName).trimmed();
    if (anzeigename.size() >= 2 && anzeigename.startsWith(QLatin1Char('"')) && anzeigename.endsWith(QLatin1Char('"')))
        anzeigename = anzeigename.mid(1, anzeigename.size() - 2);
    const QByteArray name = anzeigename.toUtf8();
    g_mime_message_add_mailbox(m, GMIME_ADDRESS_TYPE_FROM, name.constData(), gebaut.umschlag.absender.constData());
    g_mime_message_add_mailbox(m, GMIME_ADDRESS_TYPE_REPLY_TO, nullptr, gebaut.umschlag.absender.constData());
    internet_address_list_append(g_mime_message_get_addresses(m, GMIME_ADDRESS_TYPE_TO), an.get());
    g_mime_message_set_subject(m, einzeilig(e.betreff).toUtf8().constData(), nullptr);
    GDateTime* jetzt = g_date_time_new_now_local();
    g_mime_message_set_date(m, jetzt);
    g_date_time_unref(jetzt);
    gebaut.messageId = messageIdFuer(absender);
    g_mime_message_set_message_id(m, gebaut.messageId.constData());
    g_mime_object_set_header(GMIME_OBJECT(m), "X-Priority", xPrioritaet(e.prioritaet), nullptr);
    g_mime_object_set_header(GMIME_OBJECT(m), "MIME-Version", "1.0", nullptr);

    auto gemischt = GObjekt<GMimeMultipart>::uebernehmen(g_mime_multipart_new_with_subtype("mixed"));
    QStringList bilder;
    auto hinzu = [&](GMimePart* teil) {
        g_mime_multipart_add(gemischt.get(), GMIME_OBJECT(teil));
        g_object_unref(teil);
    };
    if (!e.html.trimmed().isEmpty()) {
        const HtmlMitBildern h = LokaleBilderSammeln(e.html);
        bilder = h.bilder;
        hinzu(textteil("html", h.html));
    } else {
        hinzu(textteil("plain", e.text.trimmed().isEmpty() ? QStringLiteral("Email ohne Text") : e.text));
    }
    QStringList anlagen = e.anlagen;
    for (const QString& bild : bilder) {
        if (!anlagen.contains(bild))
            anlagen << bild;
    }
    // GMime writes the message's frame with a marker line (of a new random id, so that no text holds it) in the
    // place of each attachment's content; the attachments' lines then go in between, read from their files while
    // the message is written, never held in memory as a whole. GMime's own Base64 encoder and its line-end filter
    // took most of the time of a large attachment.
    const QByteArray platzhalter = "Ablavo-Anlage-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    std::vector<std::unique_ptr<QFile>> dateien;
    for (const QString& pfad : anlagen) {
        auto datei = std::make_unique<QFile>(pfad);
        if (!datei->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            *fehler = QStringLiteral("Die Anlage %1 kann nicht gelesen werden.").arg(pfad);
            return std::nullopt;
        }
        dateien.push_back(std::move(datei));
        hinzu(anlage(pfad, platzhalter));
    }
    g_mime_message_set_mime_part(m, GMIME_OBJECT(gemischt.get()));

    // Under a name of its own until complete. The file is the sender's working copy, not a document, so it is not
    // forced to the disk (that alone would cost more than building the message).
    const QString teil = zielDatei + QStringLiteral(".teil");
    const QString schreibfehler = QStringLiteral("Die Mail kann nicht in die Datei %1 geschrieben werden: %2");
    QFile ziel(teil);
    if (!ziel.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *fehler = schreibfehler.arg(zielDatei, ziel.errorString());
        return std::nullopt;
    }
    const bool geschrieben = nachrichtSchreiben(rahmenSchreiben(m), platzhalter, dateien, ziel);
    ziel.close();
    if (!geschrieben) {
        ziel.remove();
        *fehler = QStringLiteral("Die Mail kann nicht in die Datei %1 geschrieben werden (eine Anlage ist nicht "
                                 "lesbar oder der Datenträger ist voll).")
                      .arg(zielDatei);
        return std::nullopt;
    }
    QFile::remove(zielDatei);
    if (!ziel.rename(zielDatei)) {
        *fehler = schreibfehler.arg(zielDatei, ziel.errorString());
        ziel.remove();
        return std::nullopt;
    }
    gebaut.groesse = QFileInfo(zielDatei).size();
    return gebaut;
}

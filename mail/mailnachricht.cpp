/*
 * Parses mails with GMime into a flat list of parts and hands out header values, texts,
 * attachments and addresses as Qt values. Loading from a file and from bytes both end in `lesen`,
 * which keeps the message, its source stream, the offset where the body starts and the line-end
 * style for later calls. A part points at an object inside the message tree, so a file name set on
 * it is written when the whole mail is saved. Header values are taken raw and go through the
 * mailtext helpers instead of GMime's own decoding.
 */
#include "mail/mailnachricht.h"

#include "platform/mailtext.h"

#include <gmime/gmime.h>
// After GMime's headers: its calls go to the library loaded on first use.
#include "mail/gmimeumleitung.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>

// Adds one reference. GLib expects a valid object here, so callers must not pass null.
void GObjektReferenz(void* objekt)
{
    g_object_ref(objekt);
}

// Gives back one reference and thereby destroys the object when it was the last one; null is not
// allowed here either.
void GObjektFreigeben(void* objekt)
{
    g_object_unref(objekt);
}

void GMimeStarten()
{
    // Several threads may parse their first mail at the same moment; `call_once` lets one of them
    // initialise GMime while the others wait until that is done.
    static std::once_flag einmal;
    std::call_once(einmal, [] { g_mime_init(); });
}

namespace {

// Multiparts nested deeper than this are not looked into (a crafted mail could nest thousands).
constexpr int HoechsteTiefe = 40;

QString kopfwert(GMimeHeader* kopf)
{
    // The raw value keeps encoded words as they stand; GMime's own value is only the fallback for
    // a header without a raw form. The raw form still has its folds and the blank after the colon,
    // hence the unfolding and trimming.
    const char* roh = g_mime_header_get_raw_value(kopf);
    if (!roh)
        roh = g_mime_header_get_value(kopf);
    return mailtext::OhneZeichensatz(mailtext::Entfalten(QByteArray(roh ? roh : ""))).trimmed();
}

QString kopfname(GMimeHeader* kopf)
{
    // Header names are ASCII by the mail standard, and Latin-1 turns a stray byte into one
    // character instead of failing.
    return QString::fromLatin1(g_mime_header_get_name(kopf));
}

// The first match wins when a header occurs more than once. A missing header and an empty one both
// give an empty string, so callers cannot tell them apart.
QString kopfSuchen(GMimeHeaderList* liste, const QString& name)
{
    if (!liste)
        return {};
    const int anzahl = g_mime_header_list_get_count(liste);
    for (int i = 0; i < anzahl; ++i) {
        GMimeHeader* kopf = g_mime_header_list_get_header_at(liste, i);
        if (kopfname(kopf).compare(name, Qt::CaseInsensitive) == 0)
            return kopfwert(kopf);
    }
    return {};
}

// A formatted header line with its byte offset in the source, so that lines from two header lists
// can be merged back into file order.
struct Kopfzeile
{
    gint64 stelle;
    QString zeile;
};

void kopfzeilenSammeln(GMimeHeaderList* liste, QList<Kopfzeile>* zeilen)
{
    if (!liste)
        return;
    const int anzahl = g_mime_header_list_get_count(liste);
    for (int i = 0; i < anzahl; ++i) {
        GMimeHeader* kopf = g_mime_header_list_get_header_at(liste, i);
        const gint64 stelle = g_mime_header_get_offset(kopf);
        // A header without a known place in the source reports a negative offset; the largest
        // value sorts it behind all headers that have one.
        zeilen->append({stelle < 0 ? std::numeric_limits<gint64>::max() : stelle,
                        kopfname(kopf) + u'=' + kopfwert(kopf)});
    }
}

QString mimeTyp(GMimeObject* objekt)
{
    GMimeContentType* typ = g_mime_object_get_content_type(objekt);
    if (!typ)
        return {};
    char* text = g_mime_content_type_get_mime_type(typ);
    const QString ergebnis = QString::fromUtf8(text).toLower();
    // GMime allocates this string for the caller, so it is freed once the Qt copy exists.
    g_free(text);
    return ergebnis;
}

QByteArray stromInhalt(GMimeStream* strom)
{
    // The byte array belongs to the stream and goes away with it, so the bytes are copied out.
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(strom));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), static_cast<qsizetype>(bytes->len));
}

// The decoded content of a leaf part in memory.
QByteArray teilInhalt(GMimePart* teil)
{
    GMimeDataWrapper* inhalt = g_mime_part_get_content(teil);
    if (!inhalt)
        return {};
    auto strom = GObjekt<GMimeStream>::uebernehmen(g_mime_stream_mem_new());
    // Writing through the data wrapper undoes the transfer encoding (base64, quoted-printable);
    // its inner stream holds the still encoded bytes.
    g_mime_data_wrapper_write_to_stream(inhalt, strom.get());
    return stromInhalt(strom.get());
}

// `objekt` must be a leaf part, since it is cast without a check. The charset is read from the raw
// Content-Type header, and without that parameter an empty name goes to `Dekodieren`.
QString teilText(GMimeObject* objekt)
{
    const QString typ = kopfSuchen(g_mime_object_get_header_list(objekt), QStringLiteral("Content-Type"));
    return mailtext::Dekodieren(teilInhalt(GMIME_PART(objekt)),
                                mailtext::Parameter(typ, QStringLiteral("charset")).toLatin1());
}

// Writes into a stream over an open file; the file stays the caller's.
bool inDateiSchreiben(QFileDevice& datei, const std::function<gint64(GMimeStream*)>& schreiben)
{
    // The file stream writes through without a buffer of its own; its flush would only add an fsync, which the
    // callers that need one (the write-back) do on their own.
    auto strom = GObjekt<GMimeStream>::uebernehmen(g_mime_stream_fs_new(datei.handle()));
    // The stream would otherwise close the descriptor when it is released, while the Qt file
    // object still uses it.
    g_mime_stream_fs_set_owner(GMIME_STREAM_FS(strom.get()), FALSE);
    // Only a negative count is a failure; zero bytes is a valid result for an empty part.
    return schreiben(strom.get()) >= 0;
}

QString ohneKommentar(QString text, QString* kommentar)
{
    const qsizetype auf = text.indexOf(u'(');
    const qsizetype zu = text.lastIndexOf(u')');
    if (auf >= 0 && zu > auf) {
        *kommentar = text.mid(auf + 1, zu - auf - 1).trimmed();
        text.remove(auf, zu - auf + 1);
    }
    return text.trimmed();
}

Mailadresse adresseLesen(QString teil)
{
    teil = teil.trimmed();
    // A group ("Empfänger: a@x, b@y;") contributes its members.
    const qsizetype doppelpunkt = teil.indexOf(u':');
    if (doppelpunkt >= 0 && !teil.left(doppelpunkt).contains(u'@') && !teil.left(doppelpunkt).contains(u'<') &&
        !teil.left(doppelpunkt).contains(u'"'))
        teil = teil.mid(doppelpunkt + 1).trimmed();
    // The last member of a group carries the closing semicolon. For an empty group such as
    // "undisclosed-recipients:;" nothing remains after this, and the caller drops the entry.
    if (teil.endsWith(u';'))
        teil.chop(1);
    Mailadresse a;
    // The last brackets are taken because a quoted display name may contain angle brackets of its
    // own.
    const qsizetype auf = teil.lastIndexOf(u'<');
    const qsizetype zu = teil.lastIndexOf(u'>');
    if (auf >= 0 && zu > auf) {
        a.adresse = teil.mid(auf + 1, zu - auf - 1).trimmed();
        QString name = teil.left(auf).trimmed();
        // The length check keeps a single quote character from counting as both the opening and
        // the closing one.
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"')) {
            name = name.mid(1, name.size() - 2);
            name.replace(QStringLiteral("\\\""), QStringLiteral("\""));
            name.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        }
        a.name = name;
    } else {
        a.adresse = ohneKommentar(teil, &a.name);
    }
    return a;
}

} // namespace

QList<Mailadresse> AdressenLesen(const QString& kopfwert)
{
    QList<Mailadresse> adressen;
    QString teil;
    bool inAnfuehrung = false;
    int spitz = 0;
    int rund = 0;
    auto abschliessen = [&] {
        Mailadresse a = adresseLesen(teil);
        // Pieces without an address, as from a doubled or trailing comma, are dropped; an empty
        // header therefore gives an empty list.
        if (!a.adresse.isEmpty())
            adressen.append(a);
        teil.clear();
    };
    for (qsizetype i = 0; i < kopfwert.size(); ++i) {
        const QChar c = kopfwert.at(i);
        if (inAnfuehrung) {
            // A backslash takes the next character along, so an escaped quote does not end the
            // quoted text. Both characters are kept here, because `adresseLesen` removes the
            // escapes later.
            if (c == u'\\' && i + 1 < kopfwert.size()) {
                teil += c;
                teil += kopfwert.at(++i);
                continue;
            }
            if (c == u'"')
                inAnfuehrung = false;
        } else if (c == u'"') {
            inAnfuehrung = true;
        } else if (c == u'<') {
            ++spitz;
        } else if (c == u'>') {
            // A stray closing bracket must not push the depth to -1: the comma test asks for
            // exactly 0, and the following commas would no longer separate addresses.
            spitz = qMax(0, spitz - 1);
        } else if (c == u'(') {
            ++rund;
        } else if (c == u')') {
            rund = qMax(0, rund - 1);
        } else if (c == u',' && spitz == 0 && rund == 0) {
            abschliessen();
            continue;
        }
        teil += c;
    }
    // The last address has no comma behind it.
    abschliessen();
    return adressen;
}

// --- Mailteil -------------------------------------------------------------------------------------------------

QString Mailteil::Kopf(const QString& name) const
{
    return kopfSuchen(g_mime_object_get_header_list(m_objekt.get()), name);
}

QStringList Mailteil::Kopfzeilen() const
{
    // The header list is already in the order of the part, so the collected offsets are not needed
    // for sorting here.
    QList<Kopfzeile> zeilen;
    kopfzeilenSammeln(g_mime_object_get_header_list(m_objekt.get()), &zeilen);
    QStringList ergebnis;
    for (const Kopfzeile& z : zeilen)
        ergebnis << z.zeile;
    return ergebnis;
}

QString Mailteil::ContentType() const
{
    return mimeTyp(m_objekt.get());
}

QString Mailteil::Text() const
{
    // Attached messages and multiparts have no text of their own and give an empty string. The
    // type is not checked, so the content of any leaf part is decoded as text.
    return GMIME_IS_PART(m_objekt.get()) ? teilText(m_objekt.get()) : QString();
}

QString Mailteil::Dateiname() const
{
    // An empty "filename" counts as missing, and the "name" of the Content-Type takes its place.
    const QString name = mailtext::Parameter(ContentDisposition(), QStringLiteral("filename"));
    return name.isEmpty() ? mailtext::Parameter(Kopf(QStringLiteral("Content-Type")), QStringLiteral("name")) : name;
}

// Changes the object inside the message tree, so a later `Mailnachricht::Speichern` writes the new
// name. For leaf parts GMime sets both the disposition and the type parameter in one call; other
// objects, such as attached messages, need the two set one by one.
void Mailteil::SetDateiname(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    if (GMIME_IS_PART(m_objekt.get())) {
        g_mime_part_set_filename(GMIME_PART(m_objekt.get()), utf8.constData());
    } else {
        g_mime_object_set_content_disposition_parameter(m_objekt.get(), "filename", utf8.constData());
        g_mime_object_set_content_type_parameter(m_objekt.get(), "name", utf8.constData());
    }
}

bool Mailteil::Speichern(const QString& pfad, QString* fehler) const
{
    QFile datei(pfad);
    // `NewOnly` makes the open fail when the name is already taken. The removal after a failed
    // write relies on this: it can only hit a file that this call created.
    if (!datei.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *fehler = datei.errorString();
        return false;
    }
    const bool ok = inDateiSchreiben(datei, [this](GMimeStream* strom) { return inhaltSchreiben(strom); });
    if (!ok) {
        *fehler = datei.errorString();
        datei.close();
        datei.remove();
        return false;
    }
    datei.close();
    return true;
}

// Writes a leaf part decoded, an attached message as a complete mail without the headers of the
// part around it, and anything else with its own headers. Returns the number of bytes or a
// negative value on failure; a part without content counts as 0 bytes and leads to an empty file.
qint64 Mailteil::inhaltSchreiben(GMimeStream* strom) const
{
    GMimeObject* objekt = m_objekt.get();
    if (GMIME_IS_PART(objekt)) {
        GMimeDataWrapper* inhalt = g_mime_part_get_content(GMIME_PART(objekt));
        return inhalt ? g_mime_data_wrapper_write_to_stream(inhalt, strom) : 0;
    }
    if (GMIME_IS_MESSAGE_PART(objekt)) {
        GMimeMessage* nachricht = g_mime_message_part_get_message(GMIME_MESSAGE_PART(objekt));
        return nachricht ? g_mime_object_write_to_stream(GMIME_OBJECT(nachricht), nullptr, strom) : 0;
    }
    return g_mime_object_write_to_stream(objekt, nullptr, strom);
}

// Runs the cheap tests first (kind and mode of the file, its size, the encoded length), and only
// then reads both contents into memory. Any error on the way counts as different.
bool Mailteil::InhaltGleich(const QString& pfad) const
{
    // Pictures of the HTML view are small; the comparison holds the decoded content in memory.
    constexpr qint64 hoechstens = 4 * 1024 * 1024;
    // One look at the entry itself (a link is not the plain file asked for), with the mode bits, which also decide
    // whether anyone may run it.
    namespace fs = std::filesystem;
    const fs::path eintrag(pfad.toStdU16String());
    std::error_code fehler;
    const fs::file_status status = fs::symlink_status(eintrag, fehler);
    constexpr fs::perms ausfuehrbar = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    if (fehler || !fs::is_regular_file(status) || (status.permissions() & ausfuehrbar) != fs::perms::none)
        return false;
    const std::uintmax_t groesse = fs::file_size(eintrag, fehler);
    if (fehler || groesse > static_cast<std::uintmax_t>(hoechstens))
        return false;
    GMimeObject* objekt = m_objekt.get();
    if (!GMIME_IS_PART(objekt))
        return false;
    // Encoded, a content is never much shorter than decoded: a far longer part cannot match.
    GMimeDataWrapper* inhalt = g_mime_part_get_content(GMIME_PART(objekt));
    GMimeStream* kodiert = inhalt ? g_mime_data_wrapper_get_stream(inhalt) : nullptr;
    // For a file of 3000 bytes the limit is 2 * 3000 + 1024 = 7024 encoded bytes; base64 needs
    // 4000 plus line breaks, so a match passes. No content or an unknown length gives -1 and
    // counts as different.
    const gint64 kodiertLaenge = kodiert ? g_mime_stream_length(kodiert) : -1;
    if (kodiertLaenge < 0 || kodiertLaenge > 2 * static_cast<gint64>(groesse) + 1024)
        return false;
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        return false;
    auto strom = GObjekt<GMimeStream>::uebernehmen(g_mime_stream_mem_new());
    return inhaltSchreiben(strom.get()) >= 0 && stromInhalt(strom.get()) == datei.readAll();
}

// An attached message is written out to bytes and parsed again, so the result has a message and a
// stream of its own, and changes to it do not reach this mail. A leaf part is decoded first and
// its content parsed as a mail. Other kinds give no value.
std::optional<Mailnachricht> Mailteil::AlsNachricht() const
{
    GMimeObject* objekt = m_objekt.get();
    if (GMIME_IS_MESSAGE_PART(objekt)) {
        GMimeMessage* nachricht = g_mime_message_part_get_message(GMIME_MESSAGE_PART(objekt));
        if (!nachricht)
            return std::nullopt;
        return Mailnachricht::AusBytes([nachricht] {
            auto strom = GObjekt<GMimeStream>::uebernehmen(g_mime_stream_mem_new());
            g_mime_object_write_to_stream(GMIME_OBJECT(nachricht), nullptr, strom.get());
            return stromInhalt(strom.get());
        }());
    }
    if (GMIME_IS_PART(objekt))
        return Mailnachricht::AusBytes(teilInhalt(GMIME_PART(objekt)));
    return std::nullopt;
}

// --- Mailnachricht --------------------------------------------------------------------------------------------

std::optional<Mailnachricht> Mailnachricht::Laden(const QString& pfad, QString* fehler)
{
    // Must come before the first stream is created, not just before parsing.
    GMimeStarten();
    const QFileInfo info(pfad);
    if (!info.exists() || !info.isFile()) {
        *fehler = QStringLiteral("Die Mail-Datei %1 existiert nicht.").arg(pfad);
        return std::nullopt;
    }
    const QString lesefehler = QStringLiteral("Die Mail-Datei %1 kann nicht gelesen werden: %2");
    GObjekt<GMimeStream> strom;
    QByteArray anfang;
    // A mail of ordinary size is read in one go and parsed in memory (a file stream seeks and reads again for every
    // 4 KB the parser takes); a large one is parsed from its file, so that memory stays small.
    constexpr qint64 AmStueck = 4 * 1024 * 1024;
    if (info.size() <= AmStueck) {
        QFile datei(pfad);
        if (!datei.open(QIODevice::ReadOnly)) {
            *fehler = lesefehler.arg(pfad, datei.errorString());
            return std::nullopt;
        }
        const QByteArray bytes = datei.readAll();
        anfang = bytes.left(4096);
        // The memory stream copies the buffer, so `bytes` may go out of scope while the parsed
        // message still reads from the stream.
        strom = GObjekt<GMimeStream>::uebernehmen(
            g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<gsize>(bytes.size())));
    } else {
        GError* gfehler = nullptr;
        strom = GObjekt<GMimeStream>::uebernehmen(
            g_mime_stream_fs_open(QFile::encodeName(pfad).constData(), O_RDONLY, 0, &gfehler));
        if (!strom) {
            *fehler = lesefehler.arg(pfad, QString::fromUtf8(gfehler ? gfehler->message : ""));
            g_clear_error(&gfehler);
            return std::nullopt;
        }
        anfang.resize(4096);
        const gssize gelesen = g_mime_stream_read(strom.get(), anfang.data(), static_cast<size_t>(anfang.size()));
        // A failed read returns -1 and is treated like an empty beginning.
        anfang.truncate(qMax<gssize>(gelesen, 0));
        // The read above moved the stream forward; without the reset the parser would start behind
        // the first 4096 bytes and miss the headers.
        g_mime_stream_reset(strom.get());
    }
    // The line ends of the file, from its first line (the parser keeps header lines without their CR).
    const qsizetype zeilenende = anfang.indexOf('\n');
    // In "Subject: x\r\n" the LF is at index 11 and the CR at 10, so the mail counts as CR LF. The
    // test for greater than 0 covers both a missing LF (-1) and an LF as the very first byte,
    // which has nothing before it.
    std::optional<Mailnachricht> nachricht = lesen(strom, zeilenende > 0 && anfang.at(zeilenende - 1) == '\r');
    if (!nachricht)
        *fehler = QStringLiteral("Die Datei %1 ist keine lesbare Mail.").arg(pfad);
    return nachricht;
}

std::optional<Mailnachricht> Mailnachricht::AusBytes(const QByteArray& bytes)
{
    GMimeStarten();
    auto strom = GObjekt<GMimeStream>::uebernehmen(
        g_mime_stream_mem_new_with_buffer(bytes.constData(),
                                          static_cast<gsize>(bytes.size())));
    // The same line-end test as in `Laden`, here over all the bytes.
    const qsizetype zeilenende = bytes.indexOf('\n');
    return lesen(strom, zeilenende > 0 && bytes.at(zeilenende - 1) == '\r');
}

// Expects the stream to stand at the start of the mail. A body that is not a multipart leaves the
// part list empty; callers then get the content through `Text()`.
std::optional<Mailnachricht> Mailnachricht::lesen(GObjekt<GMimeStream> strom, bool crlf)
{
    auto leser = GObjekt<GMimeParser>::uebernehmen(g_mime_parser_new_with_stream(strom.get()));
    auto nachricht = GObjekt<GMimeMessage>::uebernehmen(g_mime_parser_construct_message(leser.get(), nullptr));
    if (!nachricht)
        return std::nullopt;
    Mailnachricht m;
    m.m_nachricht = nachricht;
    // `Text()` cuts the body out of this stream when there is no leaf part to decode.
    m.m_strom = strom;
    m.m_crlf = crlf;
    // Has to be asked while the parser exists, because it is released at the end of this function.
    m.m_rumpfAnfang = g_mime_parser_get_headers_end(leser.get());
    GMimeObject* rumpf = g_mime_message_get_mime_part(nachricht.get());
    if (rumpf && GMIME_IS_MULTIPART(rumpf)) {
        GMimeMultipart* mehrteilig = GMIME_MULTIPART(rumpf);
        const int anzahl = g_mime_multipart_get_count(mehrteilig);
        for (int i = 0; i < anzahl; ++i)
            m.teileSammeln(g_mime_multipart_get_part(mehrteilig, i), 1);
    }
    return m;
}

// Walks depth first, so the parts land in `m_teile` in the order of the mail. A multipart with
// children adds no entry for itself. Children of the top-level body start at depth 1, so
// multiparts at depths 1 to 39 are opened, and one at depth 40 is kept as a single entry with the
// default kind `Sonstiges`.
void Mailnachricht::teileSammeln(GMimeObject* objekt, int tiefe)
{
    Mailteil teil;
    teil.m_objekt = GObjekt<GMimeObject>::teilen(objekt);
    if (GMIME_IS_MULTIPART(objekt) && tiefe < HoechsteTiefe) {
        GMimeMultipart* mehrteilig = GMIME_MULTIPART(objekt);
        const int anzahl = g_mime_multipart_get_count(mehrteilig);
        if (anzahl > 0) {
            for (int i = 0; i < anzahl; ++i)
                teileSammeln(g_mime_multipart_get_part(mehrteilig, i), tiefe + 1);
            return;
        }
        teil.m_art = Mailteil::Art::Sonstiges;
    } else if (GMIME_IS_MESSAGE_PART(objekt)) {
        teil.m_art = Mailteil::Art::Anhang;
    } else if (GMIME_IS_PART(objekt)) {
        // Only text without a file name and without an attachment disposition is body text. A
        // text/plain part with name="a.txt" in its Content-Type is therefore an attachment.
        const bool text = teil.ContentType().startsWith(QLatin1String("text/")) && teil.Dateiname().isEmpty() &&
                          !teil.ContentDisposition().toUpper().contains(QLatin1String("ATTACHMENT"));
        teil.m_art = text ? Mailteil::Art::Text : Mailteil::Art::Anhang;
    }
    m_teile.append(teil);
}

QString Mailnachricht::Kopf(const QString& name) const
{
    // GMime keeps content headers such as Content-Type with the top-level body, so a name that the
    // message itself lacks, or has only with an empty value, is looked up there.
    const QString wert = kopfSuchen(g_mime_object_get_header_list(GMIME_OBJECT(m_nachricht.get())), name);
    if (!wert.isEmpty())
        return wert;
    GMimeObject* rumpf = g_mime_message_get_mime_part(m_nachricht.get());
    return rumpf ? kopfSuchen(g_mime_object_get_header_list(rumpf), name) : QString();
}

QStringList Mailnachricht::Kopfzeilen() const
{
    QList<Kopfzeile> zeilen;
    kopfzeilenSammeln(g_mime_object_get_header_list(GMIME_OBJECT(m_nachricht.get())), &zeilen);
    if (GMimeObject* rumpf = g_mime_message_get_mime_part(m_nachricht.get()))
        kopfzeilenSammeln(g_mime_object_get_header_list(rumpf), &zeilen);
    // The headers come from two lists but may be interleaved in the file: Subject at 0 and To at
    // 60 from the message, Content-Type at 20 from the body. The offsets restore that order, and
    // the stable sort keeps headers without an offset in the order they were collected.
    std::stable_sort(zeilen.begin(), zeilen.end(),
                     [](const Kopfzeile& a, const Kopfzeile& b) { return a.stelle < b.stelle; });
    QStringList ergebnis;
    for (const Kopfzeile& z : zeilen)
        ergebnis << z.zeile;
    return ergebnis;
}

std::optional<Mailadresse> Mailnachricht::Absender() const
{
    // Of several From addresses only the first is used.
    const QList<Mailadresse> von = AdressenLesen(Kopf(QStringLiteral("From")));
    if (von.isEmpty())
        return std::nullopt;
    return von.first();
}

QDateTime Mailnachricht::Gesendet() const
{
    // The date belongs to the message and is not released here.
    GDateTime* datum = g_mime_message_get_date(m_nachricht.get());
    if (!datum)
        return {};
    // Going through seconds since 1970 takes the mail's own zone into account: 10:00 +0200 becomes
    // 08:00 UTC and is then given in local time.
    return QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(datum));
}

QString Mailnachricht::ContentType() const
{
    GMimeObject* rumpf = g_mime_message_get_mime_part(m_nachricht.get());
    return rumpf ? mimeTyp(rumpf) : QString();
}

QString Mailnachricht::Text() const
{
    GMimeObject* rumpf = g_mime_message_get_mime_part(m_nachricht.get());
    if (!rumpf)
        return {};
    if (GMIME_IS_PART(rumpf))
        return teilText(rumpf);
    // The body as it stands after the headers (the parser found no parts in it).
    auto rest = GObjekt<GMimeStream>::uebernehmen(g_mime_stream_substream(m_strom.get(), m_rumpfAnfang, -1));
    auto puffer = GObjekt<GMimeStream>::uebernehmen(g_mime_stream_mem_new());
    g_mime_stream_write_to_stream(rest.get(), puffer.get());
    QByteArray bytes = stromInhalt(puffer.get());
    // Drops only the one blank line between headers and body, for either line end; further blank
    // lines belong to the text.
    if (bytes.startsWith("\r\n"))
        bytes.remove(0, 2);
    else if (bytes.startsWith('\n'))
        bytes.remove(0, 1);
    return mailtext::OhneZeichensatz(bytes);
}

bool Mailnachricht::Speichern(const QString& pfad, QString* fehler) const
{
    // Writing beside the target also matters for a large mail saved to the path it was loaded
    // from: its contents are still read from that file during the write.
    QSaveFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly)) {
        *fehler = datei.errorString();
        return false;
    }
    GMimeMessage* nachricht = m_nachricht.get();
    // The parser keeps header lines without their CR; they are written back with the file's own line ends.
    GMimeFormatOptions* format = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(format, m_crlf ? GMIME_NEWLINE_FORMAT_DOS : GMIME_NEWLINE_FORMAT_UNIX);
    const bool ok = inDateiSchreiben(datei, [nachricht, format](GMimeStream* strom) {
        return g_mime_object_write_to_stream(GMIME_OBJECT(nachricht), format, strom);
    });
    // The lambda above holds the plain pointer, so the options are freed only after the write has
    // finished.
    g_mime_format_options_free(format);
    // `commit()` is the step that replaces the target. It runs only after a complete write, and on
    // failure the temporary file is discarded.
    if (!ok || !datei.commit()) {
        *fehler = datei.errorString();
        datei.cancelWriting();
        return false;
    }
    return true;
}

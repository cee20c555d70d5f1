/*
 * Turns a saved mail file into what a mail window shows: header rows, body text, an HTML file in a
 * temporary folder, and the list of attachments. ChangeMail does this in one run: it loads the
 * mail, repairs it if needed, fills the header area, passes the parts in order to textteil and
 * anhang, and writes changed part names back at the end. HTML is written in windows-1252 with its
 * "cid:" prefixes removed, so pictures are found as plain files in the same folder. The loaded
 * mail stays in TempMsg, from which attachments are later saved on demand. LinkPruefen and
 * RessourcenDatei decide which addresses and files the shown HTML may reach.
 */
#include "mail/mailansicht.h"

#include "platform/aussenname.h"
#include "platform/mailtext.h"
#include "platform/windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mailansicht {

namespace {

const QString Sterne = QString(57, u'*');

QString gross(const QString& text)
{
    return text.toUpper();
}

// The test also matches a plain "utf-8" outside an encoded word; encoded words in other character
// sets, such as windows-1252, do not match, and their blanks stay ordinary ones.
bool enthaeltKodierteWoerter(const QString& text)
{
    const QString g = gross(text);
    return g.contains(QLatin1String("=?ISO-")) || g.contains(QLatin1String("UTF-8"));
}

// Step 4's treatment: blanks between encoded words survive as no-break spaces.
QString kodierteWoerterDekodieren(QString text)
{
    // This must come before decoding: afterwards the markers that enthaeltKodierteWoerter looks
    // for are gone.
    if (enthaeltKodierteWoerter(text))
        text.replace(u' ', QChar(0x00A0));
    return mailtext::KopfDekodieren(text);
}

bool istUtf8Kopf(const QString& contentType, const QString& charset)
{
    return gross(contentType).contains(QLatin1String("UTF-8")) || gross(charset).contains(QLatin1String("UTF-8"));
}

// A reference src="cid:bild1" becomes src="bild1", which RessourcenDatei then looks up as a file
// name in the temporary folder.
QString ohneCid(QString text)
{
    static const QRegularExpression cid(QStringLiteral("cid:"), QRegularExpression::CaseInsensitiveOption);
    return text.remove(cid);
}

// Looks at the last path component alone: "a.b/c" has no ending, while "name." and ".txt" count as
// having one. Without a separator lastIndexOf gives -1, so mid starts at 0 and takes the whole
// name.
bool hatEndung(const QString& name)
{
    const QString letzter = name.mid(qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1);
    return letzter.contains(u'.');
}

// The result keeps its dot, "mail.wkm" gives ".wkm", so comparisons must include it; a name
// without a dot gives an empty string.
QString endung(const QString& name)
{
    const QString letzter = name.mid(qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1);
    const qsizetype punkt = letzter.lastIndexOf(u'.');
    return punkt < 0 ? QString() : letzter.mid(punkt);
}

QString ohneSpitzeKlammern(QString text)
{
    return text.remove(u'<').remove(u'>');
}

// The index is the part's zero-based position in the mail, so the first part would be "Anlage0".
QString anlageName(int index)
{
    return QStringLiteral("Anlage") + QString::number(index);
}

void kopfzeilenSechs(QStringList& ziel, const char* typzeile)
{
    ziel << QString() << Sterne << QStringLiteral("*********  Header zum Nachrichtenteil   *****************")
         << QString::fromLatin1(typzeile) << Sterne << QString();
}

// The view's own scratch file: nobody else reads it, so it needs no durable write.
bool schreiben1252(const QString& pfad, const QString& text)
{
    QFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = windows1252::Kodieren(text);
    return datei.write(bytes) == bytes.size();
}

// A mail marked read-only stays as it is, also for a user the system would let write it anyway.
bool schreibbar(const QString& pfad)
{
    const QFileInfo info(pfad);
    return info.isWritable() && (info.permissions() & QFileDevice::WriteOwner);
}

// "wnkSend*.HTML" in any letter case, as the file names of the system the program comes from are compared.
template <typename Zeichen>
bool passtHtmlMuster(const std::basic_string<Zeichen>& name)
{
    constexpr std::string_view anfang = "wnksend";
    constexpr std::string_view schluss = ".html";
    // The minimum of 7 + 5 = 12 characters keeps the two comparisons from overlapping.
    // "wnkSend.HTML" passes with nothing in between; the caller then drops it because its number
    // cannot be read.
    if (name.size() < anfang.size() + schluss.size())
        return false;
    // Folds ASCII letters only, so the result does not depend on the locale.
    auto gleich = [](Zeichen z, char klein) {
        return z == Zeichen(klein) || (klein >= 'a' && klein <= 'z' && z == Zeichen(klein - 'a' + 'A'));
    };
    for (std::size_t i = 0; i < anfang.size(); ++i)
        if (!gleich(name[i], anfang[i]))
            return false;
    const std::size_t ab = name.size() - schluss.size();
    for (std::size_t i = 0; i < schluss.size(); ++i)
        if (!gleich(name[ab + i], schluss[i]))
            return false;
    return true;
}

// The outcome of the last name scan of a temporary folder and the folder's time after the viewers' last writes
// there. While that time stands, no file has come or gone since, and a scan would find the same highest number.
struct HtmlNamenStand
{
    QString ordner;
    // The highest number in use; the next file gets this plus one.
    qlonglong hoechste = 0;
    std::filesystem::file_time_type zeit;
};

// Guards htmlNamenStand, which all Mailansicht objects of the process share.
QMutex htmlNamenSperre;
HtmlNamenStand htmlNamenStand;

// No value when the time cannot be read, for instance because the folder is missing; compared with
// a stored time this counts as different and leads to a new scan.
std::optional<std::filesystem::file_time_type> ordnerZeit(const QString& ordner)
{
    std::error_code fehler;
    const auto zeit = std::filesystem::last_write_time(std::filesystem::path(ordner.toStdU16String()), fehler);
    return fehler ? std::nullopt : std::optional(zeit);
}

// The number is padded to at least five digits: 7 gives "wnkSend00007.HTML", 123456 stays
// "wnkSend123456.HTML". The folder is simply put in front, so tempPfad must end with a separator.
QString htmlDateiname(const QString& tempPfad, qlonglong nummer)
{
    return tempPfad + QStringLiteral("wnkSend%1.HTML").arg(nummer, 5, 10, QLatin1Char('0'));
}

} // namespace

// Undoes up to three layers of UTF-8 that was read as windows-1252. "Ã¼" encodes to the bytes C3
// BC, which decode as UTF-8 to "ü"; in the next round "ü" is the single byte FC, which is not
// valid UTF-8, so the loop ends and "ü" is returned. Text that was already right fails in the
// first round and comes back unchanged.
QString MyUtf8ToAnsi(const QString& text)
{
    // Plain ASCII reads the same in every step: there is nothing to repair.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text;
    QString ergebnis = text;
    for (int i = 0; i < 3; ++i) {
        const QByteArray bytes = windows1252::Kodieren(ergebnis);
        // Text with characters beyond the code page was never read byte by byte: nothing to repair.
        if (windows1252::Dekodieren(bytes) != ergebnis)
            break;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString dekodiert = utf8(bytes);
        if (utf8.hasError() || dekodiert.isEmpty())
            break;
        // The trip through the code page confines the text to what windows-1252 can represent, the
        // form the next round and the written HTML file work with.
        ergebnis = windows1252::Dekodieren(windows1252::Kodieren(dekodiert));
    }
    return ergebnis;
}

QString NeuerHTMLDateiname(const QString& tempPfad)
{
    // Every shown mail leaves its file here until the program ends, so the folder grows with the session: a plain
    // listing with a character test per name keeps each call cheap; only names that fit are looked at closely.
    qlonglong hoechste = 0;
    std::error_code fehler;
    // The error_code forms do not throw: a missing or unreadable folder just ends the loop, and
    // the result is then number 1.
    for (std::filesystem::directory_iterator it(std::filesystem::path(tempPfad.toStdU16String()), fehler), ende;
         !fehler && it != ende; it.increment(fehler)) {
        const std::filesystem::path name = it->path().filename();
        std::error_code typFehler;
        // The name test stands first because asking for the file type may cost a system call per
        // entry.
        if (!passtHtmlMuster(name.native()) || !it->is_regular_file(typFehler))
            continue;
        bool zahl = false;
        // mid(7) cuts off "wnkSend" and section takes what stands before the first dot:
        // "wnkSend00012.HTML" gives 12, so the new name carries 00013. Gaps below the highest
        // number are not filled.
        const qlonglong wert = QString::fromStdU16String(name.u16string()).mid(7).section(u'.', 0, 0).toLongLong(&zahl);
        if (zahl && wert > hoechste)
            hoechste = wert;
    }
    return htmlDateiname(tempPfad, hoechste + 1);
}

// Makes the character set named in the HTML agree with the windows-1252 bytes that htmlSchreiben
// will write. The list may hold the whole text as one string on entry; on return it holds one
// entry per line, with each meta tag beginning a line.
void CodierungEntfernen(QStringList& HTMLStrings)
{
    QString text = HTMLStrings.join(u'\n');
    for (qsizetype i = text.indexOf(QLatin1String("<meta"), 0, Qt::CaseInsensitive); i >= 0;
         i = text.indexOf(QLatin1String("<meta"), i + 6, Qt::CaseInsensitive))
        text.insert(i, u'\n');
    HTMLStrings = text.split(u'\n');

    static const QRegularExpression umlaute(QStringLiteral("[äÄöÖüÜß]"));
    // Readable umlauts show that the text has already been decoded, so a UTF-8 declaration would
    // make a viewer misread the file. The declaration is renamed and the meta tag stays;
    // HtmlDateiText later turns "ISO 8859-1" into "ISO-8859-1".
    if ((text.contains(QLatin1String("UTF-8")) || text.contains(QLatin1String("utf-8"))) && text.contains(umlaute)) {
        static const QRegularExpression utf8(QStringLiteral("UTF-8"), QRegularExpression::CaseInsensitiveOption);
        for (QString& zeile : HTMLStrings)
            zeile.replace(utf8, QStringLiteral("ISO 8859-1"));
        return;
    }

    for (qsizetype i = 0; i < HTMLStrings.size(); ++i) {
        const QString g = gross(HTMLStrings.at(i));
        if (g.contains(QLatin1String("META")) && (g.contains(QLatin1String("HTTP-EQUIV=CONTENT-TYPE")) ||
                                                  g.contains(QLatin1String("HTTP-EQUIV=\"CONTENT-TYPE\"")))) {
            // The tag may run over several lines: those without ">" are removed, and the line
            // holding it keeps what follows. Text in front of the tag is not lost, because the tag
            // was put on its own line above. The index stays put, since removeAt moves the next
            // line up.
            while (i < HTMLStrings.size() && !HTMLStrings.at(i).contains(u'>'))
                HTMLStrings.removeAt(i);
            if (i < HTMLStrings.size())
                HTMLStrings[i] = HTMLStrings.at(i).mid(HTMLStrings.at(i).indexOf(u'>') + 1);
            break;
        }
        // The search ends with the head, so a similar text in the body is left alone.
        if (g.contains(QLatin1String("</HEAD")))
            break;
    }

    // In UTF-8 "ö" is C3 B6, and B6 read as windows-1252 is "¶". The sign therefore hints at UTF-8
    // still undecoded in the text; written as windows-1252 it gives the original bytes again, and
    // the inserted tag declares them as UTF-8.
    if (HTMLStrings.join(u'\n').contains(QChar(0x00B6))) {
        for (qsizetype i = 0; i < HTMLStrings.size(); ++i) {
            if (gross(HTMLStrings.at(i)).contains(QLatin1String("<HEAD"))) {
                HTMLStrings.insert(i + 1,
                                   QStringLiteral("<meta http-equiv=\"content-type\" content=\"text/html;charset=utf-8\">"));
                break;
            }
        }
    }
}

// Gives a multipart mail that lacks a boundary one that fits the marker line already in its text.
// The untouched mail stays beside it as ".bak"; QFile::copy does not overwrite, so an existing
// backup makes the call fail before the mail is changed.
bool TextanhangReparieren(const QString& mailDatei, QString* fehler)
{
    const QString sicherung = mailDatei + QStringLiteral(".bak");
    if (!QFile::copy(mailDatei, sicherung)) {
        *fehler = QStringLiteral("Die Sicherung %1 kann nicht angelegt werden.").arg(sicherung);
        return false;
    }
    QFile quelle(sicherung);
    if (!quelle.open(QIODevice::ReadOnly)) {
        *fehler = quelle.errorString();
        return false;
    }
    // QSaveFile replaces the mail only at commit, so a failure on the way leaves the old file in
    // place.
    QSaveFile ziel(mailDatei);
    if (!ziel.open(QIODevice::WriteOnly)) {
        *fehler = ziel.errorString();
        return false;
    }
    bool ersterDurchgang = true;
    while (!quelle.atEnd()) {
        QByteArray zeile = quelle.readLine();
        // The end of the text before CR and LF, so the parameter is inserted inside the header
        // line and the line keeps its own line ending.
        qsizetype ende = zeile.size();
        while (ende > 0 && (zeile.at(ende - 1) == '\n' || zeile.at(ende - 1) == '\r'))
            --ende;
        const QByteArray inhalt = zeile.left(ende);
        if (ersterDurchgang) {
            // A MIME delimiter line is "--" followed by the boundary. The marker starts with seven
            // dashes, so the boundary is given five, and the existing line becomes the delimiter.
            // The parameter goes to each line naming Content-Type before that marker.
            if (inhalt.toUpper().contains("CONTENT-TYPE"))
                zeile.insert(ende, "; boundary=\"----- Start of text attachment -------\"");
            if (inhalt == "------- Start of text attachment -------")
                ersterDurchgang = false;
        } else if (inhalt.contains("------- End of text attachment -------")) {
            continue;
        }
        ziel.write(zeile);
    }
    // Failed writes are not checked one by one: QSaveFile remembers them, and commit then returns
    // false.
    if (!ziel.commit()) {
        *fehler = ziel.errorString();
        return false;
    }
    return true;
}

// Reads an HTML file's bytes by the character set its meta tag names, or as windows-1252 when none
// is found. The first decoding serves to find the tag, which is possible because its characters
// are ASCII.
QString HtmlDateiText(const QByteArray& bytes)
{
    static const QRegularExpression zeichensatz(QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_:.+ -]*[A-Za-z0-9])"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QString vorlaeufig = windows1252::Dekodieren(bytes);
    const QRegularExpressionMatch m = zeichensatz.match(vorlaeufig);
    if (!m.hasMatch())
        return vorlaeufig;
    QByteArray name = m.captured(1).toLatin1();
    // The pattern allows blanks within the name because CodierungEntfernen writes "ISO 8859-1";
    // with the hyphen it is the usual name "ISO-8859-1".
    name.replace(' ', '-');
    return mailtext::Dekodieren(bytes, name);
}

// Sorts an address three ways: blank and cancelled pages and files below the temporary folder stay
// in the viewer, http, https and mailto go to the system, and any other scheme or local file is
// blocked.
Linkziel LinkPruefen(const QUrl& adresse, const QString& tempPfad)
{
    const QString text = adresse.toString();
    if (text == QLatin1String("about:blank") || gross(text).contains(QLatin1String("NAVCANCL")))
        return Linkziel::ImBetrachter;
    if (adresse.isLocalFile() || adresse.scheme().isEmpty()) {
        const QString pfad = adresse.isLocalFile() ? adresse.toLocalFile() : text;
        // The closing slash makes the prefix test end at a folder border: with "/tmp/a/" the file
        // "/tmp/ab/x" does not match. cleanPath resolves ".." on both sides first.
        const QString ordner = QDir::cleanPath(QDir(tempPfad).absolutePath()) + u'/';
        if (QDir::cleanPath(QFileInfo(pfad).absoluteFilePath()).startsWith(ordner, Qt::CaseInsensitive))
            return Linkziel::ImBetrachter;
        return Linkziel::Gesperrt;
    }
    const QString schema = adresse.scheme().toLower();
    if (schema == QLatin1String("http") || schema == QLatin1String("https") || schema == QLatin1String("mailto"))
        return Linkziel::System;
    return Linkziel::Gesperrt;
}

// Gives the local file for a picture or similar reference in the HTML, or an empty string when it
// must not or cannot be loaded. Addresses with a scheme other than file are refused, so showing a
// mail fetches nothing from the network through this function.
QString RessourcenDatei(const QUrl& adresse, const QString& tempPfad)
{
    QString pfad;
    if (adresse.isLocalFile()) {
        pfad = adresse.toLocalFile();
    } else if (adresse.scheme().isEmpty()) {
        // A former "cid:" reference or a plain name: the saved part's name follows the same rule.
        pfad = aussenname::PfadIn(tempPfad, QUrl::fromPercentEncoding(adresse.toString().toUtf8()), QString());
    } else {
        return {};
    }
    if (pfad.isEmpty())
        return {};
    // Canonical paths have links and ".." resolved. The file's real folder must equal the
    // temporary folder itself, so files in subfolders and links leading elsewhere are refused; a
    // missing folder gives an empty path and refuses everything.
    const QString ordner = QFileInfo(tempPfad).canonicalFilePath();
    const QFileInfo info(pfad);
    if (ordner.isEmpty() || !info.isFile() || info.canonicalPath() != ordner)
        return {};
    return info.canonicalFilePath();
}

// --- ChangeMail -----------------------------------------------------------------------------------------------

struct Mailansicht::Lauf
{
    Anzeige anzeige;
    // Set when a part gets a new name; ChangeMail then saves the mail once after all parts.
    bool zurueckschreiben = false;
    // The HTML file's name was free when this mail began; only a file this run wrote can stand there.
    bool htmlGeschrieben = false;
};

// Uses the same PfadIn as RessourcenDatei, so a part stored here is found there under the name the
// HTML uses. The result can be empty, which callers must check before writing.
QString Mailansicht::tempDatei(const QString& name, int index) const
{
    return aussenname::PfadIn(TempPfad, name, anlageName(index));
}

// Tries up to five times with a pause of 250 ms, because a file still held open may not be
// removable at once. In the worst case this blocks the calling thread for about 1.25 seconds, then
// gives up without a message.
void Mailansicht::htmlDateiLoeschen()
{
    for (int versuch = 0; QFile::exists(sHTMLTempFileName) && versuch < 5; ++versuch) {
        QFile::remove(sHTMLTempFileName);
        if (QFile::exists(sHTMLTempFileName))
            QThread::msleep(250);
    }
}

void Mailansicht::htmlSchreiben(Lauf& lauf, const QString& text)
{
    // With several HTML parts the last one stays: each write removes the file of the one before,
    // all under the same name.
    if (lauf.htmlGeschrieben)
        htmlDateiLoeschen();
    lauf.htmlGeschrieben = schreiben1252(sHTMLTempFileName, text);
}

// The order matters: characters are repaired first, then "cid:" is removed and the declared
// character set adjusted, and the file is written last. HTMLStrings keeps the result, in which
// anhang searches for the names of later attachments.
void Mailansicht::htmlVorbereiten(Lauf& lauf, const QString& text, bool utf8)
{
    lauf.anzeige.htmlSichtbar = true;
    HTMLStrings = QStringList{ohneCid(utf8 ? MyUtf8ToAnsi(text) : text)};
    CodierungEntfernen(HTMLStrings);
    htmlSchreiben(lauf, HTMLStrings.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    lauf.anzeige.aktiv = Reiter::Html;
}

void Mailansicht::textteil(Lauf& lauf, const Mailteil& teil)
{
    Anzeige& a = lauf.anzeige;
    kopfzeilenSechs(a.mailHeader, "*********  Typ: Text                    *****************");
    a.mailHeader << teil.Kopfzeilen();
    const bool utf8 = istUtf8Kopf(teil.Kopf(QStringLiteral("Content-Type")), teil.Kopf(QStringLiteral("Charset")));
    const QString text = teil.Text();
    if (!gross(teil.ContentType()).contains(QLatin1String("HTML"))) {
        // Several text parts are joined in one view with a line of stars between them.
        if (!a.text.isEmpty())
            a.text += QStringLiteral("\n\n***********************\n\n");
        a.text += utf8 ? MyUtf8ToAnsi(text) : text;
    } else {
        htmlVorbereiten(lauf, text, utf8);
        // The HTML source fills the text view only when no text came before it, so a preceding
        // plain version is not overwritten.
        if (a.text.isEmpty())
            a.text = text;
    }
}

// Handles one attachment in stages A to D; `erledigt` means that an earlier stage has dealt with
// the part, and the later ones then skip it. A name invented on the way is set on the part itself,
// so that AnlageBereitstellen can find it by the name listed in `anlagen`.
void Mailansicht::anhang(Lauf& lauf, Mailteil& teil, int index)
{
    Anzeige& a = lauf.anzeige;
    kopfzeilenSechs(a.mailHeader, "*********  Typ: Anhang                  *****************");
    a.mailHeader << teil.Kopfzeilen();
    const QString contentType = gross(teil.ContentType());
    const QString typKopf = teil.Kopf(QStringLiteral("Content-Type"));
    bool erledigt = false;
    auto umbenennen = [&](const QString& name) {
        teil.SetDateiname(name);
        lauf.zurueckschreiben = true;
    };
    // An attached message is named after its own subject plus ".wkm"; without a readable message
    // or subject it becomes, for index 2, "Anlage2.wkm".
    auto nachrichtenName = [&] {
        const std::optional<Mailnachricht> innen = teil.AlsNachricht();
        const QString betreff = innen ? mailtext::KopfDekodieren(innen->Betreff()).trimmed() : QString();
        return (betreff.isEmpty() ? anlageName(index) : betreff) + QStringLiteral(".wkm");
    };
    // Returns true when the file at the path holds this part's bytes afterwards, whether it was
    // kept or written; an empty path gives false.
    auto neuSpeichern = [&](const QString& pfad) {
        QString fehler;
        if (pfad.isEmpty())
            return false;
        // The file of an earlier mail under the same name stays only when it holds this part's bytes.
        if (teil.InhaltGleich(pfad))
            return true;
        QFile::remove(pfad);
        return teil.Speichern(pfad, &fehler);
    };

    // A. file name and content id
    QString name = teil.Dateiname();
    if (!name.isEmpty()) {
        if (!hatEndung(name) && contentType.contains(QLatin1String("TEXT/PLAIN"))) {
            name += QStringLiteral(".txt");
            umbenennen(name);
        }
        if (gross(endung(name)) == QLatin1String(".WKM")) {
            const QString neu = nachrichtenName();
            // Renaming only on a real difference spares the mail file a rewrite each time it is
            // shown.
            if (neu != name) {
                name = neu;
                umbenennen(name);
            }
        }
        a.mailHeader << QStringLiteral("Fileanhang, Dateiname: ") + name;
        a.anlagen << name;
        // The HTML may refer to the attachment by its plain file name, so the file must be there
        // before the viewer asks for it. This works for HTML parts that come before the
        // attachment, as HTMLStrings holds only what has been handled so far.
        if (HTMLStrings.join(u'\n').contains(name))
            neuSpeichern(tempDatei(name, index));
        erledigt = true;
    }
    const QString contentId = teil.Kopf(QStringLiteral("content-id"));
    // A part without a file name is treated as inline too, whatever its disposition says.
    const bool inline_ = gross(teil.ContentDisposition()).contains(QLatin1String("INLINE")) || name.isEmpty();
    if (inline_ || !contentId.isEmpty()) {
        if (contentType.contains(QLatin1String("MESSAGE")))
            umbenennen(nachrichtenName());
        // From here on `name` holds the content id, no longer the file name; stage B reads the
        // file name again.
        name = contentId;
        if (!name.isEmpty()) {
            // "<bild1>" loses its brackets and so matches what ohneCid leaves of "cid:bild1" in
            // the HTML. A nameless part stored this way counts as an embedded picture and does not
            // appear in `anlagen`; if writing fails, the later stages still list it.
            const QString cidDatei = tempDatei(ohneSpitzeKlammern(contentId), index);
            a.mailHeader << QStringLiteral("Fileanhang, CIDFile: ") + cidDatei;
            // Written anew for every mail: a file of an earlier mail under the same id is another picture.
            if (neuSpeichern(cidDatei))
                erledigt = true;
        }
    }

    // B. applications
    if (gross(typKopf).contains(QLatin1String("APPLICATION/")) && !erledigt) {
        a.mailHeader << QStringLiteral("Application-Anhang: ") + name;
        name = teil.Dateiname();
        if (name.trimmed().isEmpty()) {
            QString wert = mailtext::KopfDekodieren(typKopf);
            const qsizetype stelle = gross(wert).indexOf(QLatin1String("NAME="));
            // Without a name parameter the header's type is no name ("application/pdf" would become a path).
            wert = stelle < 0 ? QString() : wert.mid(stelle + 5);
            // From application/pdf; name="a.pdf" the value is "a.pdf" with its quotes, which are
            // cut off here. The size test keeps a lone quote from counting as both start and end.
            if (wert.size() >= 2 && wert.startsWith(u'"') && wert.endsWith(u'"'))
                wert = wert.mid(1, wert.size() - 2);
            name = wert.isEmpty() ? anlageName(index) : wert;
            // The type supplies a missing ending: an application/pdf part without any name at
            // index 2 becomes "Anlage2.PDF".
            if (!hatEndung(name)) {
                const QString g = gross(typKopf);
                const std::pair<const char*, const char*> endungen[] = {
                    {"MSWORD", ".DOC"}, {"PDF", ".PDF"}, {"RTF", ".RTF"}, {"VND.MS-EXCEL", ".XLS"},
                    {"VND.MS-POWERPOINT", ".PPT"}, {"ZIP", ".ZIP"}};
                for (const auto& [typ, anhaengen] : endungen)
                    if (g.contains(QLatin1String(typ)))
                        name += QLatin1String(anhaengen);
            }
            umbenennen(name);
        }
        a.anlagen << name;
        erledigt = true;
    }

    // C. inline parts without a name of their own
    if (!erledigt && gross(teil.ContentDisposition()).contains(QLatin1String("INLINE"))) {
        neuSpeichern(tempDatei(ohneSpitzeKlammern(contentId), index));
        if (!teil.Dateiname().isEmpty())
            a.anlagen << teil.Dateiname();
        erledigt = true;
    }

    // D. everything else
    if (!erledigt) {
        // The last resort, so that the part can be listed and opened by name: "Anlage3.txt" for
        // plain text, otherwise "Anlage3".
        if (teil.Dateiname().trimmed().isEmpty())
            umbenennen(anlageName(index) +
                       (contentType.contains(QLatin1String("TEXT/PLAIN")) ? QStringLiteral(".txt") : QString()));
        a.anlagen << teil.Dateiname();
    }
}

// Reads sMessageFileName and builds the whole display from it. If loading or repairing fails, the
// result carries only `fehler`; lesser problems go to `meldungen` and the mail is still shown.
// TempMsg, HTMLStrings, sMailBetreff and sHTMLTempFileName are set anew for the other methods.
Anzeige Mailansicht::ChangeMail()
{
    Lauf lauf;
    Anzeige& a = lauf.anzeige;
    // Old HTML would make anhang save attachments for the wrong mail, and an old TempMsg would go
    // on offering the previous mail's attachments after a failed load.
    HTMLStrings.clear();
    TempMsg.reset();

    // 2. load and repair
    QString fehler;
    TempMsg = Mailnachricht::Laden(sMessageFileName, &fehler);
    if (!TempMsg) {
        a.fehler = fehler;
        return lauf.anzeige;
    }
    // Repairs only a multipart mail in which no parts were found although the marker line is in
    // its text. An existing ".bak" shows that a repair was begun before, so the mail is not
    // altered a second time.
    if (gross(TempMsg->Kopf(QStringLiteral("Content-Type"))).contains(QLatin1String("MULTIPART")) &&
        TempMsg->Teile().isEmpty() &&
        TempMsg->Text().contains(QLatin1String("------- Start of text attachment -------")) &&
        !QFile::exists(sMessageFileName + QStringLiteral(".bak"))) {
        if (!TextanhangReparieren(sMessageFileName, &fehler)) {
            a.fehler = QStringLiteral("Die Mail-Datei %1 kann nicht repariert werden: %2").arg(sMessageFileName, fehler);
            TempMsg.reset();
            return lauf.anzeige;
        }
        // The mail must be read again, as the parts appear only with the boundary now in the file.
        TempMsg = Mailnachricht::Laden(sMessageFileName, &fehler);
        if (!TempMsg) {
            a.fehler = fehler;
            return lauf.anzeige;
        }
    }
    Mailnachricht& msg = *TempMsg;
    const QString contentTypeKopf = msg.Kopf(QStringLiteral("Content-Type"));

    // 3. The temporary folder made here serves every file of this mail.
    QDir().mkpath(TempPfad);
    sHTMLTempFileName = naechsterHtmlDateiname();

    // 4. subject
    sMailBetreff = msg.Betreff();
    // Raw UTF-8 is repaired before the encoded words are decoded, so that the repair does not
    // touch text that decoding has already made right.
    if (gross(contentTypeKopf).contains(QLatin1String("UTF-8")))
        sMailBetreff = MyUtf8ToAnsi(sMailBetreff);
    sMailBetreff = kodierteWoerterDekodieren(sMailBetreff);
    a.betreffzeile = QStringLiteral("Betreff: ") + sMailBetreff;
    a.titel = QStringLiteral("Mailansicht: ") + sMailBetreff;

    // 5. header area
    const QString leer = QStringLiteral(" ");
    if (const std::optional<Mailadresse> von = msg.Absender()) {
        a.kopfbereich.append({QStringLiteral("Von:"), von->adresse});
        if (!von->name.isEmpty())
            a.kopfbereich.append({QString(), kodierteWoerterDekodieren(von->name)});
    } else {
        a.kopfbereich.append({QStringLiteral("Von:"), QString()});
    }
    // A row of blanks separates two groups; a row with an empty label continues the one above it.
    a.kopfbereich.append({leer, leer});
    // Drops repeated addresses without regard to letter case; the first occurrence stays, with its
    // name and its place in the order.
    auto verschieden = [](const QList<Mailadresse>& liste) {
        QList<Mailadresse> ergebnis;
        QSet<QString> gesehen;
        for (const Mailadresse& m : liste) {
            if (gesehen.contains(m.adresse.toLower()))
                continue;
            gesehen.insert(m.adresse.toLower());
            ergebnis.append(m);
        }
        return ergebnis;
    };
    auto adressen = [](const QList<Mailadresse>& liste) {
        QStringList teile;
        for (const Mailadresse& m : liste)
            teile << m.adresse;
        return teile.join(QStringLiteral(", "));
    };
    const QList<Mailadresse> an = verschieden(msg.An());
    a.kopfbereich.append({QStringLiteral("An:"), adressen(an)});
    if (std::any_of(an.begin(), an.end(), [](const Mailadresse& m) { return !m.name.isEmpty(); })) {
        QString namen;
        for (const Mailadresse& m : an) {
            if (!namen.isEmpty())
                namen += QStringLiteral(", ");
            namen += kodierteWoerterDekodieren(m.name);
        }
        a.kopfbereich.append({QString(), namen});
    }
    a.kopfbereich.append({leer, leer});
    const QDateTime gesendet = msg.Gesendet();
    a.kopfbereich.append({QStringLiteral("Gesendet:"),
                          gesendet.isValid() ? gesendet.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QString()});
    const QList<Mailadresse> antwort = verschieden(msg.AntwortAn());
    if (!antwort.isEmpty())
        a.kopfbereich.append({QStringLiteral("Antwort an:"), adressen(antwort)});

    // 6. "Mail Header"
    a.mailHeader << QString() << Sterne << QStringLiteral("*********     Header der Nachricht      *****************")
                 << Sterne << QString() << msg.Kopfzeilen();

    // 7. - 9. body
    a.text.clear();
    if (!gross(contentTypeKopf).contains(QLatin1String("MULTIPART"))) {
        // The text tab is the default here; htmlVorbereiten switches to the HTML tab.
        a.aktiv = Reiter::Text;
        const bool utf8 = istUtf8Kopf(contentTypeKopf, msg.Kopf(QStringLiteral("Charset")));
        const QString text = msg.Text();
        if (!gross(msg.ContentType()).contains(QLatin1String("HTML"))) {
            a.text = utf8 ? MyUtf8ToAnsi(text) : text;
        } else {
            htmlVorbereiten(lauf, text, utf8);
            if (a.text.isEmpty())
                a.text = text;
        }
    } else if (msg.Teile().isEmpty()) {
        a.text = msg.Text();
        a.meldungen << QStringLiteral("Für die Multipart-Mail ist kein \"boundary\" definiert!\nDie Mail wird nicht "
                                      "korrekt angezeigt!");
    }

    // 10. parts
    QList<Mailteil> teile = msg.Teile();
    // The index counts all parts, not just attachments. AnlageBereitstellen counts the same way,
    // so both pass the same fallback name to tempDatei.
    for (int i = 0; i < teile.size(); ++i) {
        Mailteil& teil = teile[i];
        switch (teil.art()) {
        case Mailteil::Art::Anhang:
            anhang(lauf, teil, i);
            break;
        case Mailteil::Art::Text:
            textteil(lauf, teil);
            break;
        case Mailteil::Art::Sonstiges:
            a.mailHeader << QStringLiteral("///////////////////") << QStringLiteral("Unbekannter Nachrichtenteil")
                         << QStringLiteral("///////////////////");
            break;
        }
    }
    // The names given above stay with the mail: written once, never over a mail the user may not change.
    if (lauf.zurueckschreiben && schreibbar(sMessageFileName)) {
        if (!msg.Speichern(sMessageFileName, &fehler))
            a.meldungen << QStringLiteral("Die Namen der Anlagen konnten nicht in der Mail-Datei %1 gespeichert "
                                          "werden: %2")
                               .arg(sMessageFileName, fehler);
    }

    // 11. finish
    if (!a.htmlSichtbar && gross(a.text).contains(QLatin1String("<HTML"))) {
        a.htmlSichtbar = true;
        htmlSchreiben(lauf, ohneCid(a.text));
        a.aktiv = Reiter::Html;
    }
    // Must follow the last write to the folder: each new file changes the folder's time, and a
    // time noted earlier would force the next mail to scan again.
    htmlNamenMerken(lauf.htmlGeschrieben);
    return lauf.anzeige;
}

// Avoids the scan when the folder is the same and its time unchanged. The lock is held to the end,
// also during a scan, because `s` refers to the shared state.
QString Mailansicht::naechsterHtmlDateiname() const
{
    QMutexLocker sperre(&htmlNamenSperre);
    const HtmlNamenStand& s = htmlNamenStand;
    if (s.ordner == TempPfad && ordnerZeit(TempPfad) == s.zeit) {
        const QString name = htmlDateiname(TempPfad, s.hoechste + 1);
        // File times can be coarse, so a file created just after the time was noted may not show
        // in it; if the name is taken, the scan decides.
        if (!QFile::exists(name))
            return name;
    }
    return NeuerHTMLDateiname(TempPfad);
}

// Notes the highest number in use. After "wnkSend00013.HTML" was written it is 13 and the next
// mail gets 14; if nothing was written it is 12, and 13 is offered again.
void Mailansicht::htmlNamenMerken(bool geschrieben) const
{
    const std::optional<std::filesystem::file_time_type> zeit = ordnerZeit(TempPfad);
    QMutexLocker sperre(&htmlNamenSperre);
    if (!zeit) {
        // Without a folder time the note could not be checked later, so it is cleared and the next
        // call scans.
        htmlNamenStand = {};
        return;
    }
    const qlonglong nummer = QFileInfo(sHTMLTempFileName).fileName().mid(7).section(u'.', 0, 0).toLongLong();
    htmlNamenStand = {TempPfad, geschrieben ? nummer : nummer - 1, *zeit};
}

// Saves the attachments with this name to the temporary folder and returns the paths that were
// written. Needs a mail loaded by ChangeMail, otherwise the list is empty; a part that cannot be
// saved is left out.
QStringList Mailansicht::AnlageBereitstellen(const QString& name, QString* fehler)
{
    QStringList pfade;
    if (!TempMsg)
        return pfade;
    QDir().mkpath(TempPfad);
    const QList<Mailteil>& teile = TempMsg->Teile();
    for (int i = 0; i < teile.size(); ++i) {
        const Mailteil& teil = teile.at(i);
        if (teil.art() != Mailteil::Art::Anhang || teil.Dateiname() != name)
            continue;
        const QString pfad = tempDatei(name, i);
        if (pfad.isEmpty())
            continue;
        // An existing file is replaced, as it may belong to another mail or have been changed
        // since.
        QFile::remove(pfad);
        if (teil.Speichern(pfad, fehler))
            pfade << pfad;
    }
    return pfade;
}

// Recognises a PDF by its file name or by its type, so a wrongly declared one is found too. Each
// name is collected once, because AnlageBereitstellen already handles all attachments of that
// name; a failed one is simply absent from the result.
QStringList Mailansicht::PdfAnlagenBereitstellen()
{
    QStringList namen;
    if (TempMsg)
        for (const Mailteil& teil : TempMsg->Teile())
            if (teil.art() == Mailteil::Art::Anhang && !namen.contains(teil.Dateiname()) &&
                (teil.Dateiname().endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ||
                 teil.ContentType() == QLatin1String("application/pdf")))
                namen << teil.Dateiname();
    QStringList pfade;
    for (const QString& name : namen) {
        QString fehler;
        pfade += AnlageBereitstellen(name, &fehler);
    }
    return pfade;
}

} // namespace mailansicht

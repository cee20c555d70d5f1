/*
 * Turns the data of a drop into a TDropRec whose lists run parallel to Files. ProcessDrop takes
 * the first source that matches: on Windows the native file list, then text/uri-list, a file group
 * descriptor and last message/rfc822. The latter two yield virtual files, which get a cleaned name
 * and a free path in the target folder and are written only in the state dsDrop. On Windows their
 * contents come from the native data object, lent by a converter through a thread-local pointer.
 * Failures to write are collected as texts in Fehler, and the remaining items are still processed.
 */
#include "platform/dropdaten.h"

#include "platform/aussenname.h"
#include "platform/mailtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

#ifdef Q_OS_WIN
#include "platform/win32/datenobjekt.h"

#include <QWindowsMimeConverter>

#include <objidl.h>
#endif

namespace dropdaten {

namespace {

// The record sizes follow from it: 72 + 260 = 332 for 8-bit names and 72 + 2 * 260 = 592 for
// UTF-16 names.
constexpr qsizetype NamensFeld = 72; // offset of cFileName in both record layouts
// Largest piece passed to one write call, 1 MiB.
constexpr qsizetype Block = 0x100000;

const QString Erlaubt = QStringLiteral("._0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");

// Qt on Windows offers a native format that has no MIME type under this wrapped name, so a lookup
// has to try both spellings.
QString qtFormat(const char* name)
{
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1String(name));
}

// The plain name wins over the wrapped one. An empty result can mean a missing format or empty
// contents; hatFormat tells the two apart.
QByteArray formatDaten(const QMimeData& daten, const char* name)
{
    for (const QString& format : {QString::fromLatin1(name), qtFormat(name)})
        if (daten.hasFormat(format))
            return daten.data(format);
    return {};
}

bool hatFormat(const QMimeData& daten, const char* name)
{
    return daten.hasFormat(QString::fromLatin1(name)) || daten.hasFormat(qtFormat(name));
}

// Appends to both lists at once, so that index i means the same entry in Files and MailInfos.
// FileTypes follows at the end of ProcessDrop.
void eintragen(TDropRec& rec, const QString& pfad, const TOlMailItem& mail = {})
{
    rec.Files << pfad;
    rec.MailInfos << mail;
}

// Header lines of a message up to its first blank line, unfolded: name (lower case) -> raw value.
QHash<QByteArray, QByteArray> kopfzeilen(const QByteArray& nachricht)
{
    QHash<QByteArray, QByteArray> kopf;
    QByteArray name;
    // The earlier of the two blank line forms ends the header, so the body is not split into
    // lines. Without a blank line the whole message counts as header.
    qsizetype ende = nachricht.size();
    for (const char* leerzeile : {"\r\n\r\n", "\n\n"})
        if (const qsizetype stelle = nachricht.indexOf(leerzeile); stelle >= 0)
            ende = qMin(ende, stelle);
    const QList<QByteArray> zeilen = nachricht.left(ende).split('\n');
    for (QByteArray zeile : zeilen) {
        if (zeile.endsWith('\r'))
            zeile.chop(1);
        if (zeile.isEmpty())
            break;
        // A continuation line is appended with its leading blank: "Subject: a" followed by " b" is
        // stored as " a b".
        if ((zeile.startsWith(' ') || zeile.startsWith('\t')) && !name.isEmpty()) {
            kopf[name] += zeile;
            continue;
        }
        const qsizetype doppelpunkt = zeile.indexOf(':');
        if (doppelpunkt <= 0)
            continue;
        name = zeile.left(doppelpunkt).trimmed().toLower();
        // The first header of a name wins. Clearing name for a repeated one makes its continuation
        // lines drop out instead of growing the first value.
        if (!kopf.contains(name))
            kopf.insert(name, zeile.mid(doppelpunkt + 1));
        else
            name.clear();
    }
    return kopf;
}

#ifdef Q_OS_WIN
const QString Leihformat = QStringLiteral("application/x-ablavo-datenobjekt");
// Set by convertToMime and read by datenobjekt on the same thread. The pointer is borrowed without
// AddRef, so it must not be released or kept beyond the drop.
thread_local IDataObject* geliehen = nullptr;

// Qt hands the native data object of a drag only to its converters, and its own conversion of "FileContents"
// gives the first virtual file at most (mail items come back empty). This converter lends the object to
// ProcessDrop, which reads every item itself while the drop is processed.
class DatenobjektLeiher final : public QWindowsMimeConverter
{
public:
    bool canConvertFromMime(const FORMATETC&, const QMimeData*) const override { return false; }
    bool convertFromMime(const FORMATETC&, const QMimeData*, STGMEDIUM*) const override { return false; }
    QList<FORMATETC> formatsForMime(const QString&, const QMimeData*) const override { return {}; }
    QString mimeForFormat(const FORMATETC&) const override { return {}; }
    bool canConvertToMime(const QString& mime, IDataObject* daten) const override
    {
        // Claims the private format alone, so this converter does not step in for real formats.
        return daten && mime == Leihformat;
    }
    QVariant convertToMime(const QString& mime, IDataObject* daten, QMetaType) const override
    {
        if (mime != Leihformat)
            return {};
        geliehen = daten;
        // Only a filler value; the real result is the pointer left in geliehen.
        return QByteArray("1");
    }
};

// The native data object behind `daten` (valid while the drop is processed), or nullptr when the data did not
// come from a Windows drag.
IDataObject* datenobjekt(const QMimeData& daten)
{
    static DatenobjektLeiher leiher; // registers itself with Qt
    // Reset first, so that a pointer from an earlier drop is not returned when the converter is
    // not asked this time.
    geliehen = nullptr;
    // Called for its side effect: the request for the private format leads Qt to convertToMime.
    daten.data(Leihformat);
    return geliehen;
}

TOlMailItem mailAus(const win32::Mailangaben& angaben)
{
    TOlMailItem mail;
    mail.IsMail = angaben.istMail;
    mail.From = QString::fromStdWString(angaben.von);
    mail.ReplyTo = QString::fromStdWString(angaben.antwortAn);
    mail.Subject = QString::fromStdWString(angaben.betreff);
    mail.Body = QString::fromStdWString(angaben.text);
    return mail;
}

// Writes virtual file `index`; a storage that is no mail message stays listed without a file, as the intake then
// reports it missing.
void nativSchreiben(IDataObject* objekt, int index, const QString& pfad, TDropRec& rec)
{
    win32::Mailangaben angaben;
    unsigned long fehler = 0;
    // Only the outcome Fehler adds no entry, so the record can end up with fewer files than the
    // descriptor has names.
    switch (win32::InhaltSchreiben(objekt, index, pfad.toStdWString(), angaben, fehler)) {
    case win32::Inhalt::Geschrieben:
        eintragen(rec, pfad, mailAus(angaben));
        break;
    case win32::Inhalt::KeineNachricht:
        eintragen(rec, pfad);
        break;
    case win32::Inhalt::Fehler:
        rec.Fehler << QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                          .arg(pfad, qt_error_string(static_cast<int>(fehler)));
        break;
    }
}

// The file drop list read natively (exact UTF-16 paths); false when the data carries none.
bool nativeDateiliste(const QMimeData& daten, TDropRec& rec)
{
    std::vector<std::wstring> pfade;
    if (!win32::DateilisteLesen(datenobjekt(daten), pfade))
        return false;
    for (const std::wstring& pfad : pfade)
        eintragen(rec, QString::fromStdWString(pfad));
    return true;
}
#endif

} // namespace

QStringList DateigruppenNamen(const QByteArray& deskriptor, bool unicode)
{
    QStringList namen;
    // Fewer than four bytes cannot hold the count.
    if (deskriptor.size() < 4)
        return namen;
    const quint32 anzahl = qFromLittleEndian<quint32>(deskriptor.constData());
    const qsizetype groesse = unicode ? DeskriptorGroesseW : DeskriptorGroesseA;
    // The announced count is capped by the records that fit completely. With 1200 bytes of UTF-16
    // records, (1200 - 4) / 592 gives 2, so a count of 5 still yields two names.
    const qsizetype vorhanden = (deskriptor.size() - 4) / groesse;
    for (qsizetype i = 0; i < qMin<qsizetype>(anzahl, vorhanden); ++i) {
        const char* feld = deskriptor.constData() + 4 + i * groesse + NamensFeld;
        if (unicode) {
            QString name;
            // A name ends at its first zero or after 260 units, so an unterminated field does not
            // run into the next record.
            for (int k = 0; k < 260; ++k) {
                const char16_t c = qFromLittleEndian<quint16>(feld + 2 * k);
                if (c == 0)
                    break;
                name += QChar(c);
            }
            namen << name;
        } else {
            // The same limit of 260 holds for the 8-bit form, where a zero byte may be absent as
            // well.
            const QByteArray bytes(feld, static_cast<qsizetype>(qstrnlen(feld, 260)));
            namen << mailtext::Dekodieren(bytes, "windows-1252");
        }
    }
    return namen;
}

QString VirtuellerDateiname(const QString& name, const QString& ordner, const QDateTime& jetzt)
{
    QString ergebnis;
    ergebnis.reserve(name.size());
    // Works on single UTF-16 units: "Angebot (2).pdf" first becomes "Angebot__2_.pdf" and after
    // the folding below "Angebot_2_.pdf".
    for (const QChar c : name)
        ergebnis += Erlaubt.contains(c) ? c : u'_';
    // One pass only halves a run, "____" becoming "__", so it repeats until no pair is left.
    while (ergebnis.contains(QLatin1String("__")))
        ergebnis.replace(QLatin1String("__"), QLatin1String("_"));
    const QString zeit = jetzt.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    if (ergebnis.isEmpty())
        return zeit;
    // A folder of 60 and a name of 190 characters still pass with 250 together. With 191 the time
    // replaces the name, and only the part from the last dot on is kept.
    if (ergebnis.size() + ordner.size() > 250) {
        const qsizetype punkt = ergebnis.lastIndexOf(u'.');
        return zeit + (punkt < 0 ? QString() : ergebnis.mid(punkt));
    }
    return ergebnis;
}

QString FreierPfad(const QString& ordner, const QString& name, const QSet<QString>& vergeben)
{
    const QDir dir(ordner);
    QString pfad = dir.filePath(name);
    const qsizetype punkt = name.lastIndexOf(u'.');
    // A dot in first place does not start an extension: ".profil" is numbered as ".profil_1",
    // while "a.tar.gz" becomes "a.tar_1.gz".
    const QString stamm = punkt > 0 ? name.left(punkt) : name;
    const QString endung = punkt > 0 ? name.mid(punkt) : QString();
    // exists() follows links and is false for one whose target is gone, hence the separate link
    // test; without it such a path would count as free.
    for (int n = 1; vergeben.contains(pfad) || QFileInfo::exists(pfad) || QFileInfo(pfad).isSymLink(); ++n)
        pfad = dir.filePath(stamm + u'_' + QString::number(n) + endung);
    return pfad;
}

QList<QUrl> UriListe(const QByteArray& daten)
{
    QList<QUrl> adressen;
    for (QByteArray zeile : daten.split('\n')) {
        // Trimming also removes the "\r" that splitting at "\n" leaves behind.
        zeile = zeile.trimmed();
        if (zeile.isEmpty() || zeile.startsWith('#'))
            continue;
        const QUrl adresse = QUrl::fromEncoded(zeile);
        if (adresse.isValid())
            adressen << adresse;
    }
    return adressen;
}

TOlMailItem MailkopfLesen(const QByteArray& nachricht)
{
    const QHash<QByteArray, QByteArray> kopf = kopfzeilen(nachricht);
    // Names must be given in lower case, as kopfzeilen stores them. The raw value still has the
    // blank after its colon, hence the trimming; a missing header goes in as empty bytes.
    auto wert = [&](const char* name) {
        return mailtext::KopfDekodieren(mailtext::OhneZeichensatz(kopf.value(name)).trimmed());
    };
    TOlMailItem mail;
    // Set even when no header was found; Received, Size and Body stay empty.
    mail.IsMail = true;
    mail.Subject = wert("subject");
    mail.From = wert("from");
    mail.ReplyTo = wert("reply-to");
    return mail;
}

TFileType DateiArt(const QString& pfad, bool temporaer)
{
    const QFileInfo info(pfad);
    // A path with nothing on disk keeps only this start value. A virtual file that is merely named
    // therefore gives 8, and once written 8 + 1 = 9.
    TFileType art = temporaer ? TFileType{ftTemporary} : TFileType{0};
    if (info.isDir())
        art |= info.isRoot() ? ftVolume : ftDirectory;
    else if (info.isFile())
        art |= ftFile;
    return art;
}

QString VirtuellerOrdner()
{
    // One folder per run, created with only the user's rights; it stays, as the work lists use its files.
    static const std::unique_ptr<QTemporaryDir> ordner = [] {
        auto o = std::make_unique<QTemporaryDir>(QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                                     .filePath(QStringLiteral("AblavoTIRVO-XXXXXX")));
        o->setAutoRemove(false);
        return o;
    }();
    // The folder is attempted once, on the first call, so a failure lasts for the whole run.
    // Callers take the empty string as that failure.
    return ordner->isValid() ? QDir::toNativeSeparators(ordner->path()) + QDir::separator() : QString();
}

// --- TShellDropper --------------------------------------------------------------------------------------------

QString TShellDropper::ordner() const
{
    return Ordner.isEmpty() ? VirtuellerOrdner() : Ordner;
}

QDateTime TShellDropper::jetzt() const
{
    return Jetzt ? Jetzt() : QDateTime::currentDateTime();
}

bool TShellDropper::schreiben(const QString& pfad, const QByteArray& inhalt, TDropRec& rec) const
{
    QFile datei(pfad);
    // NewOnly makes the open fail if something has appeared at the path since FreierPfad looked,
    // so no existing file is overwritten. Only the owner gets access.
    if (!datei.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        rec.Fehler << QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2").arg(pfad, datei.errorString());
        return false;
    }
    // 2.5 MiB go out as 1, 1 and 0.5 MiB. Empty contents skip the loop and leave an empty file.
    for (qsizetype stelle = 0; stelle < inhalt.size(); stelle += Block) {
        if (datei.write(inhalt.constData() + stelle, qMin(Block, inhalt.size() - stelle)) < 0) {
            rec.Fehler << QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(pfad, datei.errorString());
            // The partial file is removed, and the false result keeps its path out of Files.
            datei.close();
            datei.remove();
            return false;
        }
    }
    return true;
}

void TShellDropper::dateigruppe(const QMimeData& daten, TDropState zustand, TDropRec& rec) const
{
    // The 8-bit descriptor is used when both are present. The flag must match the data read,
    // because it selects the record size and the decoding.
    const bool unicode = !hatFormat(daten, "FileGroupDescriptor");
    const QStringList namen =
        DateigruppenNamen(formatDaten(daten, unicode ? "FileGroupDescriptorW" : "FileGroupDescriptor"), unicode);
    const QString ziel = ordner();
    if (ziel.isEmpty()) {
        rec.Fehler << QStringLiteral("Der temporäre Ordner für abgelegte Dateien kann nicht angelegt werden.");
        return;
    }
#ifdef Q_OS_WIN
    // Fetched only for the actual drop, as naming needs no contents. If it is null, the portable
    // path below takes over.
    IDataObject* const objekt = zustand == TDropState::dsDrop ? datenobjekt(daten) : nullptr;
#endif
    // Portable data offers the contents of its first item only.
    const QByteArray inhalt = formatDaten(daten, "FileContents");
    // During a drop each item is handled completely before the next path is chosen, so a file just
    // written pushes a later one of the same name to "_1".
    for (int i = 0; i < namen.size(); ++i) {
        const QString name = aussenname::Bereinigt(VirtuellerDateiname(namen.at(i), ziel, jetzt()), QString());
        // The time steps in when the cleaning leaves no name at all.
        const QString pfad = FreierPfad(ziel, name.isEmpty() ? jetzt().toString(QStringLiteral("yyyyMMdd_HHmmss")) : name);
        if (zustand != TDropState::dsDrop) {
            eintragen(rec, pfad);
            continue;
        }
#ifdef Q_OS_WIN
        if (objekt) {
            nativSchreiben(objekt, i, pfad, rec);
            continue;
        }
#endif
        // Without a native object only item 0 can have contents. Asking for the format, not for
        // the size of inhalt, lets an empty file still be written.
        if (i > 0 || !hatFormat(daten, "FileContents")) {
            rec.Fehler << QStringLiteral("Der Inhalt von %1 wurde beim Ablegen nicht mitgeliefert.").arg(namen.at(i));
            continue;
        }
        if (schreiben(pfad, inhalt, rec))
            eintragen(rec, pfad);
    }
}

void TShellDropper::nachricht(const QByteArray& bytes, TDropState zustand, TDropRec& rec) const
{
    const QString ziel = ordner();
    if (ziel.isEmpty()) {
        rec.Fehler << QStringLiteral("Der temporäre Ordner für abgelegte Dateien kann nicht angelegt werden.");
        return;
    }
    const TOlMailItem mail = MailkopfLesen(bytes);
    const QString betreff = mail.Subject.trimmed();
    // An empty subject gets its ending after the call, since ".eml" alone would count as a
    // complete name and no time would be put in. "Re: Angebot" becomes "Re_Angebot.eml".
    const QString name = betreff.isEmpty() ? VirtuellerDateiname(QString(), ziel, jetzt()) + QStringLiteral(".eml")
                                           : VirtuellerDateiname(betreff + QStringLiteral(".eml"), ziel, jetzt());
    const QString pfad = FreierPfad(ziel, name);
    // Outside dsDrop the short circuit skips the writing and the path is only announced; in dsDrop
    // the entry depends on the write succeeding.
    if (zustand != TDropState::dsDrop || schreiben(pfad, bytes, rec))
        eintragen(rec, pfad, mail);
}

TDropRec TShellDropper::ProcessDrop(const QMimeData& daten, TDropState zustand) const
{
    TDropRec rec;
    // Stays true for virtual files; the two branches that list existing files clear it. DateiArt
    // turns it into ftTemporary.
    bool temporaer = true;
#ifdef Q_OS_WIN
    // The else before #endif binds to the if that follows it, so no statement may come between
    // them. Elsewhere the chain starts with that second if.
    if (nativeDateiliste(daten, rec)) {
        temporaer = false;
    } else
#endif
    if (daten.hasFormat(QStringLiteral("text/uri-list"))) {
        temporaer = false;
        for (const QUrl& adresse : UriListe(daten.data(QStringLiteral("text/uri-list")))) {
            if (adresse.isLocalFile()) {
                eintragen(rec, QDir::toNativeSeparators(adresse.toLocalFile()));
            } else if (rec.URL.isEmpty()) {
                // Only the first address that is not a local file is kept.
                rec.URL = adresse.toString();
            }
        }
        // If files came along as well, URL stays filled but the source remains dsShell.
        if (rec.Files.isEmpty() && !rec.URL.isEmpty())
            rec.DropSource = TDropSource::dsURL;
    } else if (hatFormat(daten, "FileGroupDescriptor") || hatFormat(daten, "FileGroupDescriptorW")) {
        dateigruppe(daten, zustand, rec);
    } else if (daten.hasFormat(QStringLiteral("message/rfc822"))) {
        nachricht(daten.data(QStringLiteral("message/rfc822")), zustand, rec);
    }
    // Must run after the branches above, because DateiArt looks at the disk and has to find the
    // virtual files already written.
    for (const QString& pfad : std::as_const(rec.Files))
        rec.FileTypes << DateiArt(pfad, temporaer);
    return rec;
}

} // namespace dropdaten

/*
 * Collects the PDF files of a folder tree, builds the messages about the result, stores the window
 * bounds in the registry and supplies the checks behind a hidden service menu. PdfDateienSuchen
 * seeds the set of visited folders and passes one result object through the recursion, in walkUnix
 * where Q_OS_UNIX is defined and in walk elsewhere. Found paths and their keys are parallel lists,
 * so both must grow together. Bounds travel from FensterplatzSpeichern through the registry to
 * FensterplatzLesen and on into Anwenden. The key sequence keeps its state in its object from one
 * key release to the next.
 */
#include "app/hauptfenster.h"

#include "platform/registry.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <climits>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#endif

namespace hauptfenster {
namespace {

QString ordnerUnlesbar(int fehlerNr)
{
    switch (fehlerNr) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Der Ordner kann nicht gelesen werden: keine Berechtigung.");
    case ENAMETOOLONG:
        return QStringLiteral("Der Pfad ist zu lang.");
    default:
        return QStringLiteral("Der Ordner kann nicht gelesen werden (Fehler %1).").arg(fehlerNr);
    }
}

const QString NameNichtDarstellbar =
    QStringLiteral("Der Name enthält Zeichen, die das Dateisystem nicht darstellen kann.");

void ablehnen(PdfFunde& funde, const QString& pfad, const QString& grund)
{
    funde.abgelehnt.append(QDir::toNativeSeparators(pfad) + QStringLiteral(": ") + grund);
}

#ifdef Q_OS_UNIX
bool nurAscii(const char* name)
{
    for (; *name; ++name)
        if (static_cast<unsigned char>(*name) >= 0x80)
            return false;
    return true;
}

// The length test guards the pointer arithmetic, which would otherwise start before a short name.
// A file called just ".pdf" counts, and so does "A.PDF".
bool istPdfName(const char* name)
{
    const std::size_t laenge = std::strlen(name);
    return laenge >= 4 && strcasecmp(name + laenge - 4, ".pdf") == 0;
}

// The same walk on the directory listing itself: the entry types come with the listing, so a folder of ten
// thousand documents costs no look at each file, and only the names that are kept become strings. `echt` is the
// folder's canonical path: a plain file's canonical path is `echt` and its name, only a link needs a look.
void walkUnix(const QString& pfad, const QString& echt, bool tief, PdfFunde& funde, QSet<QString>& besucht,
              std::atomic<int>* gefunden)
{
    DIR* ordner = opendir(QFile::encodeName(pfad).constData());
    if (!ordner) {
        // errno is read as an argument, before ablehnen builds strings that could overwrite it.
        ablehnen(funde, pfad, ordnerUnlesbar(errno));
        return;
    }
    const QChar trenner = QDir::separator();
    const qsizetype pfadLaenge = QFile::encodeName(pfad).size();
    // Spelt canonically already (the common case): the paths are their own keys.
    const bool kanonisch = pfad.size() == echt.size() + 1 && pfad.startsWith(echt);
    while (const dirent* eintrag = readdir(ordner)) {
        const char* name = eintrag->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        const bool pdf = istPdfName(name);
        const bool vielleichtOrdner = eintrag->d_type == DT_DIR || eintrag->d_type == DT_LNK
                                   || eintrag->d_type == DT_UNKNOWN;
        // Drops entries before any decoding or stat. A name ending in .pdf passes even with a
        // leading dot; a folder passes when subfolders are wanted and it is not hidden. A folder
        // named x.pdf passes too and is sorted out by its type below.
        if (!pdf && !(tief && name[0] != '.' && vielleichtOrdner))
            continue;
        // Links count as what they point to; a broken link is neither file nor folder.
        bool istOrdner = eintrag->d_type == DT_DIR;
        bool istDatei = eintrag->d_type == DT_REG;
        const bool verweis = eintrag->d_type == DT_LNK || eintrag->d_type == DT_UNKNOWN;
        if (verweis) {
            // Flags of 0 let fstatat follow a link, so the mode is that of the target. If the call
            // fails, both flags turn false and the entry drops out without a message.
            struct stat info{};
            const bool da = fstatat(dirfd(ordner), name, &info, 0) == 0;
            istOrdner = da && S_ISDIR(info.st_mode);
            istDatei = da && S_ISREG(info.st_mode);
        }
        const QString dekodiert = QFile::decodeName(name);
        // Bytes that are invalid in the file system's encoding are replaced while decoding, so
        // encoding again gives a different name and the path would not lead back to the file. Pure
        // ASCII skips this round trip.
        const bool darstellbar = nurAscii(name) || QFile::encodeName(dekodiert) == QByteArray(name);
        if (istDatei && pdf) {
            // Pipes, devices and folders named *.pdf are no documents: opening a pipe would wait for ever.
            if (!darstellbar) {
                ablehnen(funde, pfad + dekodiert, NameNichtDarstellbar);
            } else if (pfadLaenge + static_cast<qsizetype>(std::strlen(name)) >= PATH_MAX) {
                // PATH_MAX counts encoded bytes including the final zero, hence >=: with a limit
                // of 4096, a path of 4095 bytes is taken and one of 4096 is refused.
                ablehnen(funde, pfad + dekodiert, QStringLiteral("Der Pfad ist zu lang."));
            } else {
                funde.pfade.append(pfad + dekodiert);
                // With pfad "/a/b/" and echt "/a/b" the key stays empty. If "/a" is a link to
                // "/x", echt is "/x/b" and c.pdf gets the key "/x/b/c.pdf". An entry that is
                // itself a link is resolved on its own, since its target may lie anywhere.
                funde.schluessel.append(verweis      ? QFileInfo(pfad + dekodiert).canonicalFilePath()
                                        : kanonisch ? QString()
                                                    : echt + QLatin1Char('/') + dekodiert);
                // Relaxed order is enough for a bare counter. It publishes nothing else, so
                // another thread may show the number but must not read funde because of it.
                if (gefunden)
                    gefunden->fetch_add(1, std::memory_order_relaxed);
            }
        } else if (istOrdner && tief && name[0] != '.') {
            if (!darstellbar) {
                ablehnen(funde, pfad + dekodiert, NameNichtDarstellbar);
                continue;
            }
            const QString unterordner = pfad + dekodiert + trenner;
            const QString unterEcht = verweis ? QFileInfo(unterordner).canonicalFilePath()
                                              : echt + QLatin1Char('/') + dekodiert;
            if (besucht.contains(unterEcht))
                continue;
            // Marked before the descent, so a link further down that leads back here is already
            // known.
            besucht.insert(unterEcht);
            walkUnix(unterordner, unterEcht, tief, funde, besucht, gefunden);
        }
    }
    closedir(ordner);
}
#endif

// Counterpart of walkUnix for platforms without Q_OS_UNIX. It has no errno to pass on, so an
// unreadable folder is reported as EACCES, and it stores a canonical key for each file it finds.
[[maybe_unused]] void walk(const QString& pfad, bool tief, PdfFunde& funde, QSet<QString>& besucht,
                           std::atomic<int>* gefunden)
{
    if (!QFileInfo(pfad).isReadable()) {
        ablehnen(funde, pfad, ordnerUnlesbar(EACCES));
        return;
    }
    QDirIterator it(pfad, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QChar trenner = QDir::separator();
    while (it.hasNext()) {
        // The entry's type comes with the directory listing; only folders cost a further look.
        const QFileInfo info = it.nextFileInfo();
        const QString name = info.fileName();
        if (!info.isDir()) {
            if (info.isFile() && name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
                funde.pfade.append(pfad + name);
                funde.schluessel.append(info.canonicalFilePath());
                if (gefunden)
                    gefunden->fetch_add(1, std::memory_order_relaxed);
            }
        } else if (tief && !name.startsWith(QLatin1Char('.'))) {
            // A link back up the tree would otherwise never end the walk: each real folder is walked once.
            const QString echt = info.canonicalFilePath();
            if (besucht.contains(echt))
                continue;
            besucht.insert(echt);
            walk(pfad + name + trenner, tief, funde, besucht, gefunden);
        }
    }
}

constexpr const char* AusgelieferteServiceRechner[] = {"KESTROVA-SERVICE1", "KESTROVA-SERVICE2"};

} // namespace

PdfFunde PdfDateienSuchen(const QString& pfad, bool mitUnterverzeichnissen, std::atomic<int>* gefunden)
{
    PdfFunde funde;
    QSet<QString> besucht;
    // Empty if the folder does not exist; the walk then reports the folder as refused. Marking the
    // start folder keeps a link inside the tree from walking it again.
    const QString echt = QFileInfo(pfad).canonicalFilePath();
    besucht.insert(echt);
#ifdef Q_OS_UNIX
    walkUnix(pfad, echt, mitUnterverzeichnissen, funde, besucht, gefunden);
#else
    walk(pfad, mitUnterverzeichnissen, funde, besucht, gefunden);
#endif
    return funde;
}

QString NichtUebernommenMeldung(const QStringList& abgelehnt)
{
    // 23 entries give 20 lines and "... und 3 weitere."; exactly 20 give no tail. An empty list
    // still yields the heading.
    constexpr qsizetype Hoechstens = 20;
    QString text = QStringLiteral("Diese Einträge wurden nicht übernommen:");
    for (qsizetype i = 0; i < abgelehnt.size() && i < Hoechstens; ++i)
        text += QLatin1Char('\n') + abgelehnt.at(i);
    if (abgelehnt.size() > Hoechstens)
        text += QStringLiteral("\n... und %1 weitere.").arg(abgelehnt.size() - Hoechstens);
    return text;
}

QString KeinePdfMeldung(const QString& pfad)
{
    return QStringLiteral("Im Verzeichnis\n%1\nwurden keine PDF-Dateien gefunden.\nDieses Funktion sucht nur nach "
                          "PDF-Dateien!")
        .arg(pfad);
}

void FensterplatzSpeichern(const Fensterplatz& platz)
{
    // Bounds stored earlier stay in the registry; FensterplatzLesen does not look at them while
    // AVMax is 1.
    if (platz.maximiert) {
        registry::SchreibeInteger(QStringLiteral("AVMax"), 1);
        return;
    }
    registry::SchreibeInteger(QStringLiteral("AVMax"), 0);
    registry::SchreibeInteger(QStringLiteral("AVHeight"), platz.rahmen.height());
    registry::SchreibeInteger(QStringLiteral("AVWidth"), platz.rahmen.width());
    registry::SchreibeInteger(QStringLiteral("AVLeft"), platz.rahmen.left());
    registry::SchreibeInteger(QStringLiteral("AVTop"), platz.rahmen.top());
}

std::optional<GespeicherterPlatz> FensterplatzLesen()
{
    if (!registry::WertExistiert(QStringLiteral("AVMax")))
        return std::nullopt;
    GespeicherterPlatz platz;
    if (registry::LeseInteger(QStringLiteral("AVMax")) == 1) {
        platz.maximieren = true;
        return platz;
    }
    // An AVMax other than 0 or 1 gives a result without any bounds, so Anwenden changes nothing.
    if (registry::LeseInteger(QStringLiteral("AVMax")) != 0)
        return platz;
    auto lesen = [](const char* name) -> std::optional<int> {
        const QString n = QString::fromLatin1(name);
        if (!registry::WertExistiert(n))
            return std::nullopt;
        return registry::LeseInteger(n);
    };
    platz.links = lesen("AVLeft");
    platz.oben = lesen("AVTop");
    platz.hoehe = lesen("AVHeight");
    platz.breite = lesen("AVWidth");
    return platz;
}

QRect Anwenden(const GespeicherterPlatz& platz, QRect rahmen)
{
    // moveLeft and moveTop keep the size, where setLeft would stretch the rectangle. From 100,100
    // with 800x600, links 50 and breite 1000 lead to 50,100 with 1000x600.
    if (platz.links)
        rahmen.moveLeft(*platz.links);
    if (platz.oben)
        rahmen.moveTop(*platz.oben);
    if (platz.hoehe)
        rahmen.setHeight(*platz.hoehe);
    if (platz.breite)
        rahmen.setWidth(*platz.breite);
    return rahmen;
}

QStringList ServiceRechner()
{
    const QString wert = registry::LeseString(QStringLiteral("ServiceRechner"));
    // The existence of the value decides, not its text: a present but empty value gives an empty
    // list, not the shipped one. "A;;B" gives two names.
    if (registry::WertExistiert(QStringLiteral("ServiceRechner")))
        return wert.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList liste;
    for (const char* name : AusgelieferteServiceRechner)
        liste.append(QString::fromLatin1(name));
    return liste;
}

bool IstServiceRechner(const QString& pcName)
{
    for (const QString& name : ServiceRechner()) {
        // Stored names may have spaces around them, as ServiceRechner does not trim; pcName is
        // compared as passed.
        if (name.trimmed().compare(pcName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The whole text is compared, so "XPRUVAN" does not match, and a wrong letter spoils the attempt
// until Ctrl is released. Keys above 0xFF, such as function keys, neither extend nor clear the
// text while Ctrl alone is held.
bool Tastenfolge::Losgelassen(int taste, bool strg, bool umschalt, bool alt)
{
    // Releasing Ctrl itself ends the state "Ctrl held".
    if (strg && !umschalt && !alt && taste != Qt::Key_Control) {
        if (taste > 0 && taste <= 0xFF)
            m_sTest += QChar(taste);
    } else {
        m_sTest.clear();
    }
    return m_sTest == QLatin1String(Folge);
}

} // namespace hauptfenster

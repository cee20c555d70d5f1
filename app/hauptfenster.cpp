#include "app/hauptfenster.h"

#include "platform/registry.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#endif

namespace hauptfenster {
namespace {

#ifdef Q_OS_UNIX
bool istPdfName(const char* name)
{
    const std::size_t laenge = std::strlen(name);
    return laenge >= 4 && strcasecmp(name + laenge - 4, ".pdf") == 0;
}

// The same walk on the directory listing itself: the entry types come with the listing, so a folder of ten
// thousand documents costs no look at each file, and only the names that are kept become strings.
void walkUnix(const QString& pfad, bool tief, QStringList& dateien, QSet<QString>& besucht, std::atomic<int>* gefunden)
{
    DIR* ordner = opendir(QFile::encodeName(pfad).constData());
    if (!ordner)
        return;
    const QChar trenner = QDir::separator();
    while (const dirent* eintrag = readdir(ordner)) {
        const char* name = eintrag->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        bool istOrdner = eintrag->d_type == DT_DIR;
        if (eintrag->d_type == DT_UNKNOWN || eintrag->d_type == DT_LNK) {
            // Links count as what they point to; a broken link is no folder.
            struct stat info{};
            istOrdner = fstatat(dirfd(ordner), name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        if (!istOrdner) {
            if (istPdfName(name)) {
                dateien.append(pfad + QFile::decodeName(name));
                if (gefunden)
                    gefunden->fetch_add(1, std::memory_order_relaxed);
            }
        } else if (tief && name[0] != '.') {
            const QString unterordner = pfad + QFile::decodeName(name) + trenner;
            const QString echt = QFileInfo(unterordner).canonicalFilePath();
            if (besucht.contains(echt))
                continue;
            besucht.insert(echt);
            walkUnix(unterordner, tief, dateien, besucht, gefunden);
        }
    }
    closedir(ordner);
}
#endif

[[maybe_unused]] void walk(const QString& pfad, bool tief, QStringList& dateien, QSet<QString>& besucht, std::atomic<int>* gefunden)
{
    QDirIterator it(pfad, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QChar trenner = QDir::separator();
    while (it.hasNext()) {
        // The entry's type comes with the directory listing; only folders cost a further look.
        const QFileInfo info = it.nextFileInfo();
        const QString name = info.fileName();
        if (!info.isDir()) {
            if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
                dateien.append(pfad + name);
                if (gefunden)
                    gefunden->fetch_add(1, std::memory_order_relaxed);
            }
        } else if (tief && !name.startsWith(QLatin1Char('.'))) {
            // A link back up the tree would otherwise never end the walk: each real folder is walked once.
            const QString echt = info.canonicalFilePath();
            if (besucht.contains(echt))
                continue;
            besucht.insert(echt);
            walk(pfad + name + trenner, tief, dateien, besucht, gefunden);
        }
    }
}

constexpr const char* AusgelieferteServiceRechner[] = {"KESTROVA-SERVICE1", "KESTROVA-SERVICE2"};

} // namespace

QStringList PdfDateienSuchen(const QString& pfad, bool mitUnterverzeichnissen, std::atomic<int>* gefunden)
{
    QStringList dateien;
    QSet<QString> besucht;
    besucht.insert(QFileInfo(pfad).canonicalFilePath());
#ifdef Q_OS_UNIX
    walkUnix(pfad, mitUnterverzeichnissen, dateien, besucht, gefunden);
#else
    walk(pfad, mitUnterverzeichnissen, dateien, besucht, gefunden);
#endif
    return dateien;
}

QString KeinePdfMeldung(const QString& pfad)
{
    return QStringLiteral("Im Verzeichnis\n%1\nwurden keine PDF-Dateien gefunden.\nDieses Funktion sucht nur nach "
                          "PDF-Dateien!")
        .arg(pfad);
}

void FensterplatzSpeichern(const Fensterplatz& platz)
{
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
        if (name.trimmed().compare(pcName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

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

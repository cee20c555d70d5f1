/*
 * Unpacks an archive in two passes. The first reads the directory, normalises and checks each name
 * and collects the entries; one bad entry ends the call while the disk is still untouched. The
 * second writes the collected entries in archive order and adds up the inflated bytes over the
 * whole archive. A failure in this pass leaves files already written behind, so the target should
 * be a folder the caller can throw away.
 */
#include "maintenance/zipentpacken.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>
#include <zip.h>

namespace wartung {

namespace {

struct Eintrag
{
    zip_uint64_t index = 0;
    QString name;
    bool ordner = false;
};

bool namePruefen(QString& name)
{
    // Changes the caller's string, so the later path building works on the same form that was
    // checked. It must come first: "\\server\x" is caught by the leading slash only after the
    // replacement.
    name.replace(u'\\', u'/');
    if (name.isEmpty() || name.startsWith(u'/') || (name.size() >= 2 && name.at(1) == u':'))
        return false;
    for (const QString& teil : name.split(u'/', Qt::SkipEmptyParts)) {
        if (teil == u".." || teil == u"." || teil.contains(u':'))
            return false;
    }
    return true;
}

bool sonderEintrag(zip_t* zip, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attribute = 0;
    // An entry whose attributes cannot be read counts as special and is refused.
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attribute) != 0)
        return true;
    if (system != ZIP_OPSYS_UNIX)
        return false;
    // For Unix entries the upper 16 bits hold the file mode. Mode 0100644 is a regular file and
    // passes, 0120777 is a symbolic link and does not; 0 means that no type was recorded.
    const mode_t art = (attribute >> 16) & S_IFMT;
    return art != 0 && art != S_IFREG && art != S_IFDIR;
}

} // namespace

bool ZipEntpacken(const QString& archiv, const QString& zielOrdner, qint64 hoechstGroesse, QString* fehler)
{
    const auto scheitern = [&](const QString& grund) {
        if (fehler)
            *fehler = grund;
        return false;
    };
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(archiv).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip)
        return scheitern(QStringLiteral("Das Update-Archiv %1 ist beschädigt.").arg(QDir::toNativeSeparators(archiv)));
    struct Schliessen
    {
        zip_t* z;
        // Closes the archive on every return path without writing anything to it.
        ~Schliessen() { zip_discard(z); }
    } schliessen{zip};

    QList<Eintrag> eintraege;
    QSet<QString> namen;
    const zip_int64_t anzahl = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < anzahl; ++i) {
        const char* roh = zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        Eintrag e{zip_uint64_t(i), QString::fromUtf8(roh ? roh : ""), false};
        const QString angezeigt = e.name;
        if (!namePruefen(e.name) || sonderEintrag(zip, e.index))
            return scheitern(QStringLiteral("Das Update-Archiv enthält einen unzulässigen Eintrag: %1").arg(angezeigt));
        // The trailing slash marks a folder and must be read from e.name, because cleanPath
        // removes it.
        e.ordner = e.name.endsWith(u'/');
        // "Daten/A.txt" and "daten/a.TXT" share one key, as they would be one file where letter
        // case does not count. A folder "x/" and a file "x" collide as well.
        const QString schluessel = QDir::cleanPath(e.name).toLower();
        if (namen.contains(schluessel))
            return scheitern(QStringLiteral("Das Update-Archiv enthält den Eintrag %1 doppelt.").arg(angezeigt));
        namen.insert(schluessel);
        eintraege.append(e);
    }

    qint64 gesamt = 0;
    QByteArray puffer(1 << 16, '\0');
    const QDir ziel(zielOrdner);
    for (const Eintrag& e : std::as_const(eintraege)) {
        const QString pfad = ziel.filePath(QDir::cleanPath(e.name));
        if (e.ordner) {
            ziel.mkpath(QDir::cleanPath(e.name));
            continue;
        }
        ziel.mkpath(QFileInfo(pfad).path());
        zip_file_t* quelle = zip_fopen_index(zip, e.index, 0);
        QFile aus(pfad);
        if (!quelle || !aus.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            if (quelle)
                zip_fclose(quelle);
            return scheitern(QStringLiteral("Der Eintrag %1 des Update-Archivs kann nicht entpackt werden.").arg(e.name));
        }
        bool gut = true;
        zip_int64_t gelesen = 0;
        while (gut && (gelesen = zip_fread(quelle, puffer.data(), zip_uint64_t(puffer.size()))) > 0) {
            gesamt += gelesen;
            // The total is tested before the write: with a limit of 100000, the first full block
            // of 65536 is written, the second raises the total to 131072 and is not.
            gut = gesamt <= hoechstGroesse && aus.write(puffer.constData(), gelesen) == gelesen;
        }
        zip_fclose(quelle);
        // Tested before the general failure, so that going over the limit gets its own message.
        if (gesamt > hoechstGroesse)
            return scheitern(QStringLiteral("Das Update-Archiv ist entpackt größer als %1 MB und wird nicht verwendet.")
                                 .arg(hoechstGroesse / (1024 * 1024)));
        // A negative count is a read or checksum error, while 0 is the normal end of the entry.
        if (!gut || gelesen < 0 || !aus.flush())
            return scheitern(QStringLiteral("Der Eintrag %1 des Update-Archivs kann nicht entpackt werden: %2")
                                 .arg(e.name, aus.errorString()));
    }
    return true;
}

} // namespace wartung

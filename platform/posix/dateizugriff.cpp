#include "platform/dateizugriff.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <linux/fs.h>
#endif

namespace dateizugriff {

namespace {

constexpr qint64 Kopierblock = 4 * 1024 * 1024;

// The longest file name the common file systems take.
constexpr qsizetype NameGrenze = 255;

QByteArray lokal(const QString& pfad) { return QFile::encodeName(pfad); }

int fd(Datei datei) { return static_cast<int>(datei); }

Dateistand ausStat(const struct stat& st)
{
    Dateistand s;
    s.geraet = static_cast<quint64>(st.st_dev);
    s.knoten = static_cast<quint64>(st.st_ino);
    s.groesse = static_cast<qint64>(st.st_size);
    s.aenderungNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    s.regulaer = S_ISREG(st.st_mode);
    return s;
}

// Whether `offen` is (still) the file under `pfad`.
bool selbeDatei(int offen, const char* pfad)
{
    struct stat a {};
    struct stat b {};
    return ::fstat(offen, &a) == 0 && ::lstat(pfad, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool StandLesen(const QString& pfad, Dateistand& stand, int* fehlerNr)
{
    struct stat st {};
    if (::stat(lokal(pfad).constData(), &st) != 0) {
        if (fehlerNr)
            *fehlerNr = errno;
        return false;
    }
    stand = ausStat(st);
    return true;
}

bool Vorhanden(const QString& pfad)
{
    struct stat st {};
    return ::lstat(lokal(pfad).constData(), &st) == 0;
}

// The file is locked before anyone can see it, so nobody clearing up takes it for the leftover of a writer that
// is gone: made without a name, locked, then linked under its name (which fails when the name exists). Where the
// file system cannot do that, it is created and locked at once; someone clearing up who got in between removes
// it, and it is made again.
int GesperrtAnlegen(const QString& name, Datei& datei)
{
    datei = Keine;
    const QByteArray pfad = lokal(name);
#ifdef Q_OS_LINUX
    const QByteArray ordner = lokal(QFileInfo(name).path());
    const int namenlos = ::open(ordner.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (namenlos >= 0) {
        ::flock(namenlos, LOCK_EX | LOCK_NB);
        char verweis[64];
        std::snprintf(verweis, sizeof verweis, "/proc/self/fd/%d", namenlos);
        if (::linkat(AT_FDCWD, verweis, AT_FDCWD, pfad.constData(), AT_SYMLINK_FOLLOW) == 0) {
            datei = namenlos;
            return 0;
        }
        const int fehlerNr = errno;
        ::close(namenlos);
        if (fehlerNr != ENOENT) // ENOENT: no /proc; the plain way below
            return fehlerNr;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return errno;
    }
#endif
    bool verdraengt = false;
    for (int versuch = 0; versuch < 100; ++versuch) {
        const int neu = ::open(pfad.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (neu < 0) {
            if (errno == EEXIST && verdraengt) {
                ::usleep(1000); // the one clearing up is about to remove it
                continue;
            }
            return errno;
        }
        // Where the file system has no locks, nobody can tell that this writer is gone and the file stays.
        const bool gesperrt = ::flock(neu, LOCK_EX | LOCK_NB) == 0;
        if ((gesperrt && selbeDatei(neu, pfad.constData())) || (!gesperrt && errno != EWOULDBLOCK)) {
            datei = neu;
            return 0;
        }
        ::close(neu);
        verdraengt = true;
    }
    return EEXIST;
}

int QuelleOeffnen(const QString& pfad, Datei& datei, Dateistand& stand)
{
    datei = Keine;
    // Without O_NONBLOCK opening a pipe would wait for a writer that may never come.
    const int offen = ::open(lokal(pfad).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (offen < 0)
        return errno;
    struct stat st {};
    if (::fstat(offen, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int fehlerNr = S_ISREG(st.st_mode) ? errno : KeineGewoehnlicheDatei;
        ::close(offen);
        return fehlerNr;
    }
    stand = ausStat(st);
    ::fcntl(offen, F_SETFL, ::fcntl(offen, F_GETFL) & ~O_NONBLOCK);
    datei = offen;
    return 0;
}

int Schreiben(Datei datei, const char* daten, qint64 laenge)
{
    while (laenge > 0) {
        const ssize_t n = ::write(fd(datei), daten, static_cast<size_t>(laenge));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        daten += n;
        laenge -= n;
    }
    return 0;
}

int Lesen(Datei datei, char* daten, qint64 laenge, qint64& gelesen)
{
    for (;;) {
        const ssize_t n = ::read(fd(datei), daten, static_cast<size_t>(laenge));
        if (n < 0 && errno == EINTR)
            continue;
        gelesen = n < 0 ? 0 : n;
        return n < 0 ? errno : 0;
    }
}

int Kopieren(Datei ein, Datei aus, const Kopierschritte& schritte, qint64& kopiert, bool& beiQuelle)
{
    beiQuelle = false;
#ifdef Q_OS_LINUX
    // In-kernel copy; a file system that refuses it at once falls back to read and write.
    for (bool erster = true;; erster = false) {
        if (const int nr = schritte.vorBlock ? schritte.vorBlock() : 0)
            return nr;
        const ssize_t n = ::copy_file_range(fd(ein), nullptr, fd(aus), nullptr, static_cast<size_t>(Kopierblock), 0);
        if (n == 0)
            return 0;
        if (n > 0) {
            kopiert += n;
            if (schritte.nachBlock)
                schritte.nachBlock(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (erster && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL))
            break;
        return errno;
    }
#endif
    return BlockweiseKopieren(ein, aus, schritte, kopiert, beiQuelle);
}

void Anstossen(Datei datei, qint64 von, qint64 bis)
{
#ifdef Q_OS_LINUX
    if (datei != Keine && bis > von)
        ::sync_file_range(fd(datei), von, bis - von, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(datei);
    Q_UNUSED(von);
    Q_UNUSED(bis);
#endif
}

int Sichern(Datei datei, qint64 aenderungMs)
{
    if (aenderungMs >= 0) {
        struct timespec zeiten[2];
        zeiten[0].tv_sec = 0;
        zeiten[0].tv_nsec = UTIME_OMIT;
        zeiten[1].tv_sec = static_cast<time_t>(aenderungMs / 1000);
        zeiten[1].tv_nsec = static_cast<long>((aenderungMs % 1000) * 1000000);
        ::futimens(fd(datei), zeiten);
    }
    return ::fsync(fd(datei)) == 0 ? 0 : errno;
}

int Schliessen(Datei datei) { return datei == Keine || ::close(fd(datei)) == 0 ? 0 : errno; }

int UmbenennenOhneErsetzen(const QString& von, const QString& nach)
{
    const QByteArray alt = lokal(von);
    const QByteArray neu = lokal(nach);
#ifdef Q_OS_LINUX
    if (::renameat2(AT_FDCWD, alt.constData(), AT_FDCWD, neu.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    // Without an atomic "no replace" rename: a hard link fails on an existing name.
    if (::link(alt.constData(), neu.constData()) == 0) {
        ::unlink(alt.constData());
        return 0;
    }
    if (errno == EEXIST || Vorhanden(nach))
        return EEXIST;
    return ::rename(alt.constData(), neu.constData()) == 0 ? 0 : errno;
}

int Loeschen(const QString& pfad) { return ::unlink(lokal(pfad).constData()) == 0 ? 0 : errno; }

Datei VerwaistOeffnen(const QString& pfad)
{
    const QByteArray name = lokal(pfad);
    const int offen = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (offen < 0)
        return Keine;
    struct stat st {};
    if (::fstat(offen, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(offen, LOCK_EX | LOCK_NB) != 0
        || !selbeDatei(offen, name.constData())) {
        ::close(offen);
        return Keine;
    }
    return offen;
}

QStringList NamenIn(const QString& ordner, const QString& praefix, const QString& endung)
{
    QStringList namen;
    DIR* verzeichnis = ::opendir(lokal(ordner).constData());
    if (!verzeichnis)
        return namen;
    const QByteArray vorn = lokal(praefix);
    const QByteArray hinten = lokal(endung);
    while (const dirent* e = ::readdir(verzeichnis)) {
        // Only the names asked for become strings.
        const std::size_t laenge = std::strlen(e->d_name);
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0
            || laenge < static_cast<std::size_t>(vorn.size() + hinten.size())
            || std::memcmp(e->d_name, vorn.constData(), static_cast<std::size_t>(vorn.size())) != 0
            || std::memcmp(e->d_name + laenge - hinten.size(), hinten.constData(), static_cast<std::size_t>(hinten.size())) != 0)
            continue;
        namen << QFile::decodeName(QByteArray(e->d_name, static_cast<qsizetype>(laenge)));
    }
    ::closedir(verzeichnis);
    return namen;
}

qsizetype NamensLaenge(const QString& name) { return lokal(name).size(); }

qsizetype NameHoechstens(const QString& ordner)
{
    const long n = ::pathconf(lokal(ordner).constData(), _PC_NAME_MAX);
    return n > 0 && n < NameGrenze ? n : NameGrenze;
}

void OrdnerSichern(const QString& ordner)
{
    const int offen = ::open(lokal(ordner).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (offen >= 0) {
        ::fsync(offen);
        ::close(offen);
    }
}

} // namespace dateizugriff

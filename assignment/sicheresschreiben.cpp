#include "assignment/sicheresschreiben.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <linux/fs.h>
#endif

namespace sicheresschreiben {

namespace {

#ifdef ABLAVO_TEST_HOOKS
int g_fehlerNr = 0;
int g_nach = 0;

bool eingespeist(int& nr)
{
    if (g_fehlerNr == 0)
        return false;
    if (g_nach-- > 0)
        return false;
    nr = g_fehlerNr;
    g_fehlerNr = 0;
    return true;
}

std::function<void(const char*)>& beiHalt()
{
    static std::function<void(const char*)> f;
    return f;
}
#else
bool eingespeist(int&) { return false; }
#endif

QByteArray lokal(const QString& pfad) { return QFile::encodeName(pfad); }

constexpr qint64 Kopierblock = 4 * 1024 * 1024;

// The longest file name the common file systems take (bytes on Linux, UTF-16 units on Windows).
constexpr qsizetype NameHoechstens = 255;

const QLatin1String TempPraefix("~");
const QLatin1String TempEndung(".ablavo");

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

// FNV-1a: a checksum that is the same in every process (Qt's hash is seeded per process).
quint64 pruefsumme(const QByteArray& bytes)
{
    quint64 h = 14695981039346656037ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

QString tempDateiname(const QString& basis)
{
    const QString voll = TempPraefix + basis + TempEndung;
    if (lokal(voll).size() <= NameHoechstens)
        return voll;
    const QString summe = QStringLiteral("~%1").arg(pruefsumme(lokal(basis)), 16, 16, QLatin1Char('0'));
    const qsizetype rest = NameHoechstens - lokal(TempPraefix + summe + TempEndung).size();
    QString anfang;
    for (qsizetype i = 0; i < basis.size();) {
        const qsizetype n = basis.at(i).isHighSurrogate() && i + 1 < basis.size() ? 2 : 1;
        const QString zeichen = basis.mid(i, n);
        if (lokal(anfang + zeichen).size() > rest)
            break;
        anfang += zeichen;
        i += n;
    }
    return TempPraefix + anfang + summe + TempEndung;
}

qsizetype nameHoechstens(const QString& ordner)
{
    const long n = ::pathconf(lokal(ordner).constData(), _PC_NAME_MAX);
    return n > 0 && n < NameHoechstens ? n : NameHoechstens;
}

// All names in the folder.
QStringList namenIn(int ordnerFd)
{
    QStringList namen;
    const int fd = ::dup(ordnerFd);
    DIR* ordner = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!ordner) {
        if (fd >= 0)
            ::close(fd);
        return namen;
    }
    ::rewinddir(ordner);
    while (const dirent* e = ::readdir(ordner)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            namen << QFile::decodeName(e->d_name);
    }
    ::closedir(ordner);
    return namen;
}

// Whether `fd` is (still) the file under `name`.
bool selbeDatei(int fd, int ordnerFd, const char* name)
{
    struct stat offen {};
    struct stat jetzt {};
    return ::fstat(fd, &offen) == 0 && ::fstatat(ordnerFd, name, &jetzt, AT_SYMLINK_NOFOLLOW) == 0
        && jetzt.st_dev == offen.st_dev && jetzt.st_ino == offen.st_ino;
}

// Opens the temporary file `name` and takes its lock when its writer is gone; -1 while a writer holds it or
// when it is no regular file of its own.
int verwaistSperren(int ordnerFd, const QByteArray& name)
{
    const int fd = ::openat(ordnerFd, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0
        || !selbeDatei(fd, ordnerFd, name.constData())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The side file that a writer gone between its two renames left under its final name: `basis` + ".ini" whose
// claim is `claim`, when no document of that base name exists beside it. Empty when there is none.
QString verwaisteSeitendatei(const QStringList& namen, const QString& claim)
{
    const QLatin1String ini(".ini");
    for (const QString& name : namen) {
        if (!name.endsWith(ini) || tempDateiname(name.chopped(ini.size())) != claim)
            continue;
        const QString basis = name.chopped(ini.size());
        for (const QString& anderer : namen) {
            if (anderer == name)
                continue;
            const bool dokument = anderer == basis
                               || (anderer.startsWith(basis + QLatin1Char('.'))
                                   && !anderer.mid(basis.size() + 1).contains(QLatin1Char('.')));
            if (dokument)
                return {};
        }
        return name;
    }
    return {};
}

// Creates `pfad` exclusively and locked; -1 with `fehlerNr` (EEXIST when the name is taken). The file is locked
// before anyone can see it, so nobody clearing up takes it for the leftover of a writer that is gone: made
// without a name, locked, then linked under its name (which fails when the name exists). Where the file system
// cannot do that, it is created and locked at once; someone clearing up who got in between removes it, and it
// is made again.
int gesperrtAnlegen(const QByteArray& pfad, int& fehlerNr)
{
#ifdef Q_OS_LINUX
    const QByteArray ordner = lokal(QFileInfo(QFile::decodeName(pfad)).path());
    const int namenlos = ::open(ordner.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (namenlos >= 0) {
        ::flock(namenlos, LOCK_EX | LOCK_NB);
        char verweis[64];
        std::snprintf(verweis, sizeof verweis, "/proc/self/fd/%d", namenlos);
        if (::linkat(AT_FDCWD, verweis, AT_FDCWD, pfad.constData(), AT_SYMLINK_FOLLOW) == 0)
            return namenlos;
        fehlerNr = errno;
        ::close(namenlos);
        if (fehlerNr != ENOENT) // ENOENT: no /proc; the plain way below
            return -1;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        fehlerNr = errno;
        return -1;
    }
#endif
    bool verdraengt = false;
    for (int versuch = 0; versuch < 100; ++versuch) {
        const int fd = ::open(pfad.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            fehlerNr = errno;
            if (fehlerNr == EEXIST && verdraengt) {
                ::usleep(1000); // the one clearing up is about to remove it
                continue;
            }
            return -1;
        }
        // Where the file system has no locks, nobody can tell that this writer is gone and the file stays.
        const bool gesperrt = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if ((gesperrt && selbeDatei(fd, AT_FDCWD, pfad.constData())) || (!gesperrt && errno != EWOULDBLOCK))
            return fd;
        ::close(fd);
        verdraengt = true;
    }
    fehlerNr = EEXIST;
    return -1;
}

} // namespace

#ifdef ABLAVO_TEST_HOOKS
void FehlerEinspeisen(int fehlerNr, int nach)
{
    g_fehlerNr = fehlerNr;
    g_nach = nach;
}

void HaltepunktSetzen(std::function<void(const char*)> f) { beiHalt() = std::move(f); }

void Haltepunkt(const char* name)
{
    if (const auto& f = beiHalt())
        f(name);
}
#else
void Haltepunkt(const char*) {}
#endif

QString Ursache(int fehlerNr)
{
    switch (fehlerNr) {
    case KeineGewoehnlicheDatei:
        return QStringLiteral("Das ist keine gewöhnliche Datei (sondern ein Ordner, eine Pipe oder ein Gerät).");
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("Der Datenträger ist voll.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Keine Berechtigung zum Schreiben in das Zielverzeichnis.");
    case EROFS:
        return QStringLiteral("Das Zielverzeichnis ist schreibgeschützt.");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Das Zielverzeichnis existiert nicht.");
    case EEXIST:
        return QStringLiteral("Die Zieldatei existiert bereits.");
    case EIO:
        return QStringLiteral("Fehler beim Zugriff auf den Datenträger.");
    case ENAMETOOLONG:
        return QStringLiteral("Der Dateiname ist zu lang.");
    default:
        return QStringLiteral("Fehler %1: %2").arg(fehlerNr).arg(QString::fromLocal8Bit(std::strerror(fehlerNr)));
    }
}

QString QuellUrsache(const QString& datei, int fehlerNr)
{
    const QString name = QDir::toNativeSeparators(datei);
    if (fehlerNr == ENOENT)
        return QStringLiteral("Die Quelldatei %1 existiert nicht.").arg(name);
    if (fehlerNr == EACCES || fehlerNr == EPERM)
        return QStringLiteral("Keine Berechtigung zum Lesen der Quelldatei %1.").arg(name);
    if (fehlerNr == KeineGewoehnlicheDatei)
        return QStringLiteral("Die Quelldatei %1 ist keine gewöhnliche Datei (sondern ein Ordner, eine Pipe oder ein "
                              "Gerät) und kann nicht übergeben werden.")
            .arg(name);
    return QStringLiteral("Die Quelldatei %1 kann nicht gelesen werden: %2").arg(name, Ursache(fehlerNr));
}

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

int QuelleOeffnen(const QString& pfad, Dateistand& stand, int& fehlerNr)
{
    // Without O_NONBLOCK opening a pipe would wait for a writer that may never come.
    const int fd = ::open(lokal(pfad).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fehlerNr = errno;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        fehlerNr = S_ISREG(st.st_mode) ? errno : KeineGewoehnlicheDatei;
        ::close(fd);
        return -1;
    }
    stand = ausStat(st);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool Quelllesung::Unveraendert(const QString& pfad) const
{
    Dateistand jetzt;
    return StandLesen(pfad, jetzt) && jetzt == stand && gelesen == stand.groesse;
}

QString QuelleVeraendert(const QString& datei)
{
    return QStringLiteral("Die Quelldatei %1 hat sich während der Übergabe verändert; sie wird wohl noch "
                          "geschrieben.\n\nEs wurde nichts übergeben, die Quelldatei bleibt erhalten. Bitte übergeben "
                          "Sie sie noch einmal, wenn sie fertig ist.")
        .arg(QDir::toNativeSeparators(datei));
}

QString TempName(const QString& ordner, const QString& basis)
{
    return ordner + QLatin1Char('/') + tempDateiname(basis);
}

QString Kandidat(const QString& zielname, int n)
{
    return n == 0 ? zielname : zielname + QLatin1Char('_') + QString::number(n);
}

TempDatei::~TempDatei() { Verwerfen(); }

bool TempDatei::fehler(int nr)
{
    m_fehler = nr;
    return false;
}

// Large files start their way to the disk while they are still being written, so the flush at the end has
// little left to wait for.
void TempDatei::rueckschreibenAnstossen(qint64 neu)
{
    m_geschrieben += neu;
#ifdef Q_OS_LINUX
    constexpr qint64 Schritt = 8 * 1024 * 1024;
    if (m_geschrieben - m_angestossen >= Schritt) {
        ::sync_file_range(m_fd, m_angestossen, m_geschrieben - m_angestossen, SYNC_FILE_RANGE_WRITE);
        m_angestossen = m_geschrieben;
    }
#endif
}

void TempDatei::Anstossen()
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0 && m_geschrieben > m_angestossen) {
        ::sync_file_range(m_fd, m_angestossen, m_geschrieben - m_angestossen, SYNC_FILE_RANGE_WRITE);
        m_angestossen = m_geschrieben;
    }
#endif
}

bool TempDatei::Anlegen(const QString& pfad)
{
    Verwerfen();
    m_fehler = 0;
    m_fertig = false;
    m_gesichert = false;
    m_mtime = -1;
    m_geschrieben = 0;
    m_angestossen = 0;
    m_quelle = {};
    int nr = 0;
    if (eingespeist(nr))
        return fehler(nr);
    const int fd = gesperrtAnlegen(lokal(pfad), nr);
    if (fd < 0)
        return fehler(nr);
    m_fd = fd;
    m_pfad = pfad;
    return true;
}

bool TempDatei::Schreiben(const char* daten, qint64 laenge)
{
    int nr = 0;
    if (eingespeist(nr))
        return fehler(nr);
    while (laenge > 0) {
        const ssize_t n = ::write(m_fd, daten, static_cast<size_t>(laenge));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fehler(errno);
        }
        daten += n;
        laenge -= n;
        rueckschreibenAnstossen(n);
    }
    return true;
}

bool TempDatei::Kopieren(const QString& quelle)
{
    m_quellfehler = false;
    m_quelle = {};
    int oeffnungsfehler = 0;
    const int ein = QuelleOeffnen(quelle, m_quelle.stand, oeffnungsfehler);
    if (ein < 0) {
        m_quellfehler = true;
        return fehler(oeffnungsfehler);
    }
    if (m_mtime < 0)
        m_mtime = m_quelle.stand.AenderungMs();
    bool ok = true;
#ifdef Q_OS_LINUX
    // In-kernel copy; a filesystem that refuses it at once falls back to read and write.
    for (bool erster = true;; erster = false) {
        int nr = 0;
        if (eingespeist(nr)) {
            ::close(ein);
            return fehler(nr);
        }
        const ssize_t n = ::copy_file_range(ein, nullptr, m_fd, nullptr, static_cast<size_t>(Kopierblock), 0);
        if (n == 0) {
            ::close(ein);
            return true;
        }
        if (n > 0) {
            m_quelle.gelesen += n;
            rueckschreibenAnstossen(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (erster && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL))
            break;
        const int fnr = errno;
        ::close(ein);
        return fehler(fnr);
    }
#endif
    QByteArray puffer(static_cast<qsizetype>(Kopierblock), Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(ein, puffer.data(), static_cast<size_t>(puffer.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_quellfehler = true;
            ok = fehler(errno);
            break;
        }
        if (n == 0)
            break;
        if (!Schreiben(puffer.constData(), n)) {
            ok = false;
            break;
        }
        m_quelle.gelesen += n;
    }
    ::close(ein);
    return ok;
}

bool TempDatei::Sichern()
{
    if (m_fd < 0)
        return fehler(EBADF);
    int nr = 0;
    if (eingespeist(nr))
        return fehler(nr);
    if (m_mtime >= 0) {
        struct timespec zeiten[2];
        zeiten[0].tv_sec = 0;
        zeiten[0].tv_nsec = UTIME_OMIT;
        zeiten[1].tv_sec = static_cast<time_t>(m_mtime / 1000);
        zeiten[1].tv_nsec = static_cast<long>((m_mtime % 1000) * 1000000);
        ::futimens(m_fd, zeiten);
    }
    if (::fsync(m_fd) != 0)
        return fehler(errno);
    m_gesichert = true;
    return true;
}

bool TempDatei::Abschliessen(const QString& ziel)
{
    if (!m_gesichert && !Sichern())
        return false;
    const QByteArray von = lokal(m_pfad);
    const QByteArray nach = lokal(ziel);
    auto fertig = [this] {
        // Closing releases the lock only now that the file has its final name.
        m_fertig = true;
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 || fehler(errno);
    };
#ifdef Q_OS_LINUX
    if (::renameat2(AT_FDCWD, von.constData(), AT_FDCWD, nach.constData(), RENAME_NOREPLACE) == 0)
        return fertig();
    if (errno != EINVAL && errno != ENOSYS)
        return fehler(errno);
#endif
    // Without an atomic "no replace" rename: a hard link fails on an existing name.
    if (::link(von.constData(), nach.constData()) == 0) {
        ::unlink(von.constData());
        return fertig();
    }
    if (errno == EEXIST || Vorhanden(ziel))
        return fehler(EEXIST);
    if (::rename(von.constData(), nach.constData()) != 0)
        return fehler(errno);
    return fertig();
}

void TempDatei::Verwerfen()
{
    // Removed while still locked, so nobody takes it for the leftover of a writer that is gone.
    if (!m_fertig && !m_pfad.isEmpty())
        ::unlink(lokal(m_pfad).constData());
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_pfad.clear();
    m_fertig = false;
    m_gesichert = false;
}

int Aufraeumen(const QString& ordner)
{
    DIR* verzeichnis = ::opendir(lokal(ordner).constData());
    if (!verzeichnis)
        return 0;
    const int ordnerFd = ::dirfd(verzeichnis);
    std::vector<QByteArray> temps;
    while (const dirent* e = ::readdir(verzeichnis)) {
        // Only the names of our temporary files become strings; an inbox may hold thousands of documents.
        const std::size_t laenge = std::strlen(e->d_name);
        if (e->d_name[0] == '~' && laenge > 7 && std::memcmp(e->d_name + laenge - 7, ".ablavo", 7) == 0)
            temps.emplace_back(e->d_name, static_cast<qsizetype>(laenge));
    }
    int entfernt = 0;
    QStringList namen;
    bool namenGelesen = false;
    for (const QByteArray& temp : temps) {
        const int fd = verwaistSperren(ordnerFd, temp);
        if (fd < 0)
            continue;
        if (!namenGelesen) {
            namen = namenIn(ordnerFd);
            namenGelesen = true;
        }
        const QString seitendatei = verwaisteSeitendatei(namen, QFile::decodeName(temp));
        if (!seitendatei.isEmpty())
            ::unlinkat(ordnerFd, lokal(seitendatei).constData(), 0);
        if (::unlinkat(ordnerFd, temp.constData(), 0) == 0)
            ++entfernt;
        ::close(fd);
    }
    ::closedir(verzeichnis);
    return entfernt;
}

bool Beanspruchen(const QString& zielname, const QStringList& endungen, Anspruch& anspruch, TempDatei& temp)
{
    const QFileInfo info(zielname);
    const QString ordner = info.path();
    const QString name = info.fileName();
    Aufraeumen(ordner);
    const qsizetype hoechstens = nameHoechstens(ordner);
    auto belegt = [&](const QString& basis) {
        for (const QString& endung : endungen)
            if (Vorhanden(basis + endung))
                return true;
        return false;
    };
    for (int n = 0;; ++n) {
        const QString basis = Kandidat(zielname, n);
        for (const QString& endung : endungen) {
            // The final names count, not the temporary one (which is shortened where needed).
            if (lokal(Kandidat(name, n) + endung).size() > hoechstens) {
                temp.Verwerfen();
                return temp.fehler(ENAMETOOLONG);
            }
        }
        if (belegt(basis))
            continue;
        if (!temp.Anlegen(TempName(ordner, Kandidat(name, n)))) {
            if (temp.FehlerNr() == EEXIST)
                continue; // another workstation is writing this name right now
            return false;
        }
        // It may have been finished between the look and the claim.
        if (belegt(basis)) {
            temp.Verwerfen();
            continue;
        }
        anspruch.basis = basis;
        anspruch.nummer = n;
        return true;
    }
}

void OrdnerSichern(const QString& ordner)
{
    const int fd = ::open(lokal(ordner).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace sicheresschreiben

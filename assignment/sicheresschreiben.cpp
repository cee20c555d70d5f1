#include "assignment/sicheresschreiben.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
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
#else
bool eingespeist(int&) { return false; }
#endif

QByteArray lokal(const QString& pfad) { return QFile::encodeName(pfad); }

constexpr qint64 Kopierblock = 4 * 1024 * 1024;

} // namespace

#ifdef ABLAVO_TEST_HOOKS
void FehlerEinspeisen(int fehlerNr, int nach)
{
    g_fehlerNr = fehlerNr;
    g_nach = nach;
}
#endif

QString Ursache(int fehlerNr)
{
    switch (fehlerNr) {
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
    return QStringLiteral("Die Quelldatei %1 kann nicht gelesen werden: %2").arg(name, Ursache(fehlerNr));
}

QString TempName(const QString& ordner, const QString& basis)
{
    return ordner + QLatin1Char('/') + QLatin1Char('~') + basis + QStringLiteral(".ablavo");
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
    m_mtime = -1;
    m_geschrieben = 0;
    m_angestossen = 0;
    int nr = 0;
    if (eingespeist(nr))
        return fehler(nr);
    const int fd = ::open(lokal(pfad).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return fehler(errno);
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
    const int ein = ::open(lokal(quelle).constData(), O_RDONLY | O_CLOEXEC);
    if (ein < 0) {
        m_quellfehler = true;
        return fehler(errno);
    }
    struct stat st {};
    if (::fstat(ein, &st) != 0) {
        const int nr = errno;
        ::close(ein);
        return fehler(nr);
    }
    if (m_mtime < 0)
        m_mtime = static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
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
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fehler(errno);
    return true;
}

bool TempDatei::Abschliessen(const QString& ziel)
{
    if (m_fd >= 0 && !Sichern())
        return false;
    const QByteArray von = lokal(m_pfad);
    const QByteArray nach = lokal(ziel);
#ifdef Q_OS_LINUX
    if (::renameat2(AT_FDCWD, von.constData(), AT_FDCWD, nach.constData(), RENAME_NOREPLACE) == 0) {
        m_fertig = true;
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return fehler(errno);
#endif
    // Without an atomic "no replace" rename: a hard link fails on an existing name.
    if (::link(von.constData(), nach.constData()) == 0) {
        ::unlink(von.constData());
        m_fertig = true;
        return true;
    }
    if (errno == EEXIST)
        return fehler(EEXIST);
    if (QFileInfo::exists(ziel))
        return fehler(EEXIST);
    if (::rename(von.constData(), nach.constData()) != 0)
        return fehler(errno);
    m_fertig = true;
    return true;
}

void TempDatei::Verwerfen()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_fertig && !m_pfad.isEmpty())
        ::unlink(lokal(m_pfad).constData());
    m_pfad.clear();
    m_fertig = false;
}

bool Beanspruchen(const QString& zielname, const QStringList& endungen, Anspruch& anspruch, TempDatei& temp)
{
    const QFileInfo info(zielname);
    const QString ordner = info.path();
    const QString name = info.fileName();
    auto belegt = [&](const QString& basis) {
        for (const QString& endung : endungen)
            if (QFileInfo::exists(basis + endung))
                return true;
        return false;
    };
    for (int n = 0;; ++n) {
        const QString basis = Kandidat(zielname, n);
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

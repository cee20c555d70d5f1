#include "platform/dateisperre.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

Dateisperre::~Dateisperre()
{
    Freigeben();
}

#ifdef Q_OS_WIN

bool Dateisperre::Belegen(const QString& pfad, QString* fehler)
{
    Freigeben();
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(pfad.utf16()), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (fehler)
            *fehler = QStringLiteral("Die Sperrdatei %1 kann nicht geöffnet werden (Fehler %2).")
                          .arg(pfad)
                          .arg(GetLastError());
        return false;
    }
    OVERLAPPED ov{};
    m_warAllein = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov);
    if (m_warAllein)
        UnlockFileEx(h, 0, 1, 0, &ov);
    // Windows cannot downgrade in place; the short gap only lets a racing start believe it is alone too.
    LockFileEx(h, 0, 0, 1, 0, &ov);
    m_handle = h;
    return true;
}

void Dateisperre::Freigeben()
{
    if (m_handle) {
        CloseHandle(static_cast<HANDLE>(m_handle));
        m_handle = nullptr;
    }
}

#else

namespace {

bool sperren(int fd, short art)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = art;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    // Open-file-description locks: held per open file, not per process, so two holders inside one process
    // (tests) see each other as well.
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

} // namespace

bool Dateisperre::Belegen(const QString& pfad, QString* fehler)
{
    Freigeben();
    const QByteArray name = QFile::encodeName(pfad);
    m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        if (fehler)
            *fehler = QStringLiteral("Die Sperrdatei %1 kann nicht geöffnet werden: %2")
                          .arg(pfad, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Exclusive succeeds only when nobody else holds the marker; turning it into a shared lock is atomic.
    m_warAllein = sperren(m_fd, F_WRLCK);
    if (!sperren(m_fd, F_RDLCK)) {
        // Someone is switching from exclusive to shared right now; their shared lock will admit ours.
        for (int versuch = 0; versuch < 100 && !sperren(m_fd, F_RDLCK); ++versuch)
            usleep(10000);
    }
    return true;
}

void Dateisperre::Freigeben()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

#endif

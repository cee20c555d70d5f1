#include "platform/dateisperre.h"

#include <QDir>
#include <QFile>

#ifndef Q_OS_WIN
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
    const unsigned long code = win32::SperreBelegen(QDir::toNativeSeparators(pfad).toStdWString(), m_sperre);
    m_warAllein = m_sperre.warAllein;
    if (code != 0 && fehler)
        *fehler = QStringLiteral("Die Sperrdatei %1 kann nicht geöffnet werden (Fehler %2).").arg(pfad).arg(code);
    return code == 0;
}

void Dateisperre::Freigeben()
{
    win32::SperreFreigeben(m_sperre);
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

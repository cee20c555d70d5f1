#include "platform/beendensignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN

// Windows ends a session through window messages, which Qt turns into a regular close.
void BeiSitzungsende(std::function<void()>) {}

#else

namespace {

int signalPaar[2] = {-1, -1};

void signalBehandeln(int)
{
    const char x = 1;
    // Only async-signal-safe work here: wake the event loop.
    [[maybe_unused]] const auto n = ::write(signalPaar[0], &x, 1);
}

} // namespace

void BeiSitzungsende(std::function<void()> beenden)
{
    if (signalPaar[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPaar) != 0)
        return;
    // The application owns the notifier, so it goes with it at the end.
    auto* melder = new QSocketNotifier(signalPaar[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(melder, &QSocketNotifier::activated, melder, [melder, beenden] {
        char x = 0;
        [[maybe_unused]] const auto n = ::read(signalPaar[1], &x, 1);
        melder->setEnabled(false);
        beenden();
    });
    struct sigaction sa = {};
    sa.sa_handler = signalBehandeln;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

#endif

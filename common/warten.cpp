/*
 * Three ways to let time pass: two keep the calling thread's events flowing, by polling or in a
 * nested event loop, and one blocks the thread outright.
 */
#include "common/warten.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

void Wait(int Milliseconds)
{
    // A negative duration would make a deadline that never expires.
    QDeadlineTimer frist(Milliseconds);
    while (!frist.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(qMax<qint64>(1, frist.remainingTime())));
        QThread::yieldCurrentThread();
        QThread::msleep(1);
    }
}

void Pause(int Milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(qMax(0, Milliseconds)));
}

bool WartenBis(const std::function<bool()>& fertig, int fristMs)
{
    if (fertig())
        return true;
    QEventLoop schleife;
    QTimer takt;
    QObject::connect(&takt, &QTimer::timeout, &schleife, [&] {
        if (fertig())
            schleife.quit();
    });
    takt.start(5);
    QTimer frist;
    frist.setSingleShot(true);
    QObject::connect(&frist, &QTimer::timeout, &schleife, &QEventLoop::quit);
    frist.start(fristMs);
    schleife.exec(QEventLoop::ExcludeUserInputEvents);
    // Asked once more, so that work finished just at the deadline still counts.
    return fertig();
}

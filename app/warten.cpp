/*
 * Two ways to let time pass: Wait keeps dispatching events until its deadline, while Pause blocks
 * the thread and treats negative values as zero.
 */
#include "app/warten.h"

#include <QDeadlineTimer>
#include <QThread>

void Wait(int Milliseconds)
{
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

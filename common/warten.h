#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <type_traits>
#include <utility>

// Waiting without freezing the window.
//  - Wait(ms): the caller continues after ms milliseconds; meanwhile the window keeps handling its events.
//  - Pause(ms): blocks the thread; only for places that must not let other events in.
//  - ImHintergrund(f): a blocking library call (OCR, PDF text, SMTP, a directory walk) runs on a worker thread
//    while this thread waits in an event loop; the steps around it keep their order.

void Wait(int Milliseconds);
void Pause(int Milliseconds);
// Waits in an event loop until `fertig` holds or `fristMs` have passed; true when it holds. For work left running
// on its own (a probe that may never return), unlike ImHintergrund, which always waits for the end.
bool WartenBis(const std::function<bool()>& fertig, int fristMs);

// On a thread of `pool` (work that must stay on one thread, such as a database connection, brings a pool of one).
template <typename Funktion>
auto ImHintergrund(QThreadPool* pool, Funktion&& f) -> std::invoke_result_t<Funktion>
{
    using Ergebnis = std::invoke_result_t<Funktion>;
    QFuture<Ergebnis> zukunft = QtConcurrent::run(pool, std::forward<Funktion>(f));
    if (!zukunft.isFinished()) {
        QFutureWatcher<Ergebnis> waechter;
        QEventLoop schleife;
        QObject::connect(&waechter, &QFutureWatcher<Ergebnis>::finished, &schleife, &QEventLoop::quit);
        waechter.setFuture(zukunft);
        if (!zukunft.isFinished())
            schleife.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if constexpr (std::is_void_v<Ergebnis>)
        zukunft.waitForFinished();
    else
        return zukunft.result();
}

template <typename Funktion>
auto ImHintergrund(Funktion&& f) -> std::invoke_result_t<Funktion>
{
    return ImHintergrund(QThreadPool::globalInstance(), std::forward<Funktion>(f));
}

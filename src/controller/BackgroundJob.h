#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <stop_token>
#include <utility>

namespace zt3 {

// Queues `step` on the main thread's event loop, where it runs only while `receiver`
// still exists and no stop was requested. The step is queued on the application object,
// which outlives every job, so a worker thread never touches the receiver; the pointer is
// only read on the main thread. Callable from any thread.
template <typename Receiver, typename Step>
void deliverOnMainThread(QPointer<Receiver> receiver, std::stop_token stop, Step step)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver = std::move(receiver), stop = std::move(stop), step = std::move(step)]() mutable {
            if (receiver && !stop.stop_requested())
                step();
        },
        Qt::QueuedConnection);
}

// Runs `work` on the thread pool and hands its outcome to `deliver` on the main thread,
// unless `receiver` is gone or a stop was requested by then; the work itself always runs
// to its end. `work` runs on copies only and catches what it throws; `deliver` may use
// the receiver. Called on the main thread.
template <typename Receiver, typename Work, typename Deliver>
void runInBackground(Receiver* receiver, Work work, Deliver deliver, std::stop_token stop = {})
{
    // The pointer is made here, where the receiver lives, and read only back there.
    QThreadPool::globalInstance()->start(
        [receiver = QPointer(receiver), work = std::move(work), deliver = std::move(deliver), stop]() mutable {
            deliverOnMainThread(receiver, stop,
                [deliver = std::move(deliver), outcome = work()]() mutable { deliver(std::move(outcome)); });
        });
}

} // namespace zt3

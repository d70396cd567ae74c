#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace zt3 {

// Queues `step` on the main thread's event loop. Background jobs hand their outcome back
// this way: the application object outlives every job, so queuing never touches the
// controller off the main thread; the step checks its own QPointer when it runs.
template <typename Step>
void queueOnMainThread(Step&& step)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<Step>(step), Qt::QueuedConnection);
}

} // namespace zt3

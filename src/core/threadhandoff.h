#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <mutex>
#include <type_traits>
#include <utility>

// Qt's event queue orders a thread that posts a call before the call's run on the receiving
// thread, but with locks inside the Qt libraries, which are not built with the race detector
// and which it therefore cannot see. The lock below it does see: held while the call is
// posted and taken first by the posted call, it orders what the caller wrote before posting
// (the posted functor and everything it holds) before what the call reads and frees.
std::mutex &threadHandOffLock();

// Runs call on the thread of context: at once when that is this thread, otherwise posted
// behind every event and queued signal already posted to that thread.
template <class Call>
void runOnThreadOf(QObject *context, Call &&call)
{
    if (QThread::currentThread() == context->thread()) {
        call();
        return;
    }
    std::lock_guard<std::mutex> handOff(threadHandOffLock());
    QMetaObject::invokeMethod(
        context,
        [posted = std::decay_t<Call>(std::forward<Call>(call))]() mutable {
            { std::lock_guard<std::mutex> handedOver(threadHandOffLock()); }
            posted();
        },
        Qt::QueuedConnection);
}

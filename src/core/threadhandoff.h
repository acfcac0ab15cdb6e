#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <mutex>
#include <type_traits>
#include <utility>

// Whether this build runs under ThreadSanitizer (gcc defines the first, clang answers the second).
#if defined(__SANITIZE_THREAD__)
#define TAVOLEX_RACE_DETECTOR_BUILD 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TAVOLEX_RACE_DETECTOR_BUILD 1
#endif
#endif

// Not a correctness lock. Qt's event queue already orders a thread that posts a call before the
// call's run on the receiving thread, with locks inside the Qt libraries; those are not built
// with the race detector, which therefore cannot see that order and reports the posted functor
// (and what it holds) as a race. Under ThreadSanitizer only, this lock is held while the call is
// posted and taken first by the posted call, so that the detector sees the order Qt gives. Other
// builds post without it.
std::mutex &raceDetectorHandOffLock();

// Runs call on the thread of context: at once when that is this thread, otherwise posted
// behind every event and queued signal already posted to that thread.
template <class Call>
void runOnThreadOf(QObject *context, Call &&call)
{
    if (QThread::currentThread() == context->thread()) {
        call();
        return;
    }
#ifdef TAVOLEX_RACE_DETECTOR_BUILD
    std::lock_guard<std::mutex> handOff(raceDetectorHandOffLock());
    QMetaObject::invokeMethod(
        context,
        [posted = std::decay_t<Call>(std::forward<Call>(call))]() mutable {
            { std::lock_guard<std::mutex> handedOver(raceDetectorHandOffLock()); }
            posted();
        },
        Qt::QueuedConnection);
#else
    QMetaObject::invokeMethod(context, std::decay_t<Call>(std::forward<Call>(call)), Qt::QueuedConnection);
#endif
}

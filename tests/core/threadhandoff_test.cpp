#include "core/threadhandoff.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "support/coreapplication.h"

namespace {

// Writes down, on its own thread, each posted event and each call it is handed.
class Receiver : public QObject
{
public:
    std::vector<std::string> seen;

protected:
    bool event(QEvent *e) override
    {
        // The event is allocated on the posting thread; the hand-off lock orders it for the
        // race detector, as it does for the calls.
        { std::lock_guard<std::mutex> handedOver(raceDetectorHandOffLock()); }
        if (e->type() == QEvent::User) {
            seen.push_back("event");
            return true;
        }
        return QObject::event(e);
    }
};

// The client thread posts queued signals and handed-over calls to a window in turn; a call
// must come behind what was posted before it, on the window's thread, with what it carries.
TEST(ThreadHandOff, ACallFromAnotherThreadRunsOnTheContextsThreadInTheOrderPosted)
{
    coreApplication();
    Receiver receiver;
    const auto mainThread = QThread::currentThread();
    bool allOnMainThread = true;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) {
            {
                std::lock_guard<std::mutex> handOff(raceDetectorHandOffLock());
                QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
            }
            runOnThreadOf(&receiver, [&, text = "call " + std::to_string(i)] {
                allOnMainThread = allOnMainThread && QThread::currentThread() == mainThread;
                receiver.seen.push_back(text);
            });
        }
    });
    QDeadlineTimer deadline(60000);
    while (receiver.seen.size() < 100 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();

    ASSERT_EQ(receiver.seen.size(), 100u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(receiver.seen[2 * i], "event");
        EXPECT_EQ(receiver.seen[2 * i + 1], "call " + std::to_string(i));
    }
    EXPECT_TRUE(allOnMainThread);
}

TEST(ThreadHandOff, ACallOnTheContextsOwnThreadRunsAtOnce)
{
    coreApplication();
    Receiver receiver;
    bool ran = false;
    runOnThreadOf(&receiver, [&] { ran = true; });
    EXPECT_TRUE(ran);
}

} // namespace

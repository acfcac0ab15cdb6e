/*
 * Checks starting, joining and stopping threads with two small subclasses: one polls a flag that
 * the test sets, the other loops until ShouldTerminate() returns true. Their flags and counters
 * are atomic because Main() and the test body use them from different threads.
 */
#include "core/thread.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

// Runs until told to stop, counting how often it was started.
class PollingThread : public Thread
{
public:
    std::atomic<int> starts{0};
    std::atomic<bool> release{false};

protected:
    void Main() override
    {
        ++starts;
        while (!release)
            Msleep(1);
    }
};

class StopOnSignalThread : public Thread
{
public:
    std::atomic<int> loops{0};
    // Lets the test use up a signal on its own thread, without Main() running.
    bool shouldTerminateOnce() { return ShouldTerminate(); }

protected:
    void Main() override
    {
        while (!ShouldTerminate())
            ++loops, Msleep(1);
    }
};

TEST(Thread, JoinOfNeverStartedThreadSucceedsAtOnce)
{
    PollingThread t;
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(t.Join(0));
    EXPECT_TRUE(t.Join(Thread::WaitForever));
}

TEST(Thread, TimedOutJoinLeavesThreadRunningAndLaterJoinSucceeds)
{
    PollingThread t;
    t.Run();
    t.Run(); // a second Run while running starts nothing
    EXPECT_FALSE(t.Join(0));
    EXPECT_FALSE(t.Join(20));
    EXPECT_TRUE(t.IsRunning());
    // Main() loops until this is set, so the join below would otherwise time out.
    t.release = true;
    EXPECT_TRUE(t.Join(5000));
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.starts, 1);
    EXPECT_TRUE(t.Join(0));
}

TEST(Thread, IsRunningUntilJoinedAndRunAgainAfterJoin)
{
    PollingThread t;
    t.release = true;
    t.Run();
    // Waits up to about a second for Main() to begin.
    for (int i = 0; i < 500 && t.starts == 0; ++i)
        Thread::Msleep(2);
    EXPECT_TRUE(t.IsRunning()); // Main has returned or is returning: not yet joined
    // Join(0) never waits; it succeeds once Main has returned.
    bool joined = false;
    for (int i = 0; i < 5000 && !(joined = t.Join(0)); ++i)
        Thread::Msleep(1);
    EXPECT_TRUE(joined);
    EXPECT_FALSE(t.IsRunning());
    t.Run();
    EXPECT_TRUE(t.Join(5000));
    EXPECT_EQ(t.starts, 2);
}

TEST(Thread, EachSignalAllowsExactlyOneTrueShouldTerminate)
{
    StopOnSignalThread t;
    t.SignalTermination();
    t.SignalTermination();
    EXPECT_TRUE(t.shouldTerminateOnce());
    EXPECT_TRUE(t.shouldTerminateOnce());
    // Both signals are spent by now, so no leftover one stops the thread started below.
    EXPECT_FALSE(t.shouldTerminateOnce());

    t.Run();
    // This may come before Main() makes its first check, and must not be lost then.
    t.SignalTermination();
    EXPECT_TRUE(t.Join(5000));
}

} // namespace

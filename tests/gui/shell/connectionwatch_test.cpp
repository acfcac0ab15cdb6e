#include <gtest/gtest.h>

#include <QSignalSpy>

#include "support/guiapplication.h"
#include "gui/qt/shell/connectionwatch.h"
#include "support/manualclock.h"

namespace
{

class ConnectionWatchTest : public ::testing::Test
{
protected:
    QApplication *app = guiApplication();
    ManualClock clock;
    ScopedMonotonicClock installed{clock};
    ConnectionWatch watch;
    QSignalSpy lost{&watch, &ConnectionWatch::connectionLost};

    // Moves the clock by one heartbeat interval and runs the tick the timer would run.
    void tick()
    {
        clock.advanceMilliseconds(ConnectionWatch::HeartbeatIntervalMs);
        watch.heartbeatCheck();
    }
};

TEST_F(ConnectionWatchTest, IdleUntilTheServerIsHeard)
{
    EXPECT_FALSE(watch.isActive());
    for (int i = 0; i < 20; ++i)
        tick();
    EXPECT_EQ(lost.count(), 0);

    watch.serverActivity();
    EXPECT_TRUE(watch.isActive());
    EXPECT_TRUE(watch.heartbeatTimer().isActive());
    EXPECT_EQ(watch.heartbeatTimer().interval(), 30000);
}

TEST_F(ConnectionWatchTest, ASilentServerIsLostOnTheThirdMissBetween240And270Seconds)
{
    watch.serverActivity();
    int seconds = 0;
    while (lost.count() == 0 && seconds < 600) {
        tick();
        seconds += 30;
    }
    ASSERT_EQ(lost.count(), 1);
    EXPECT_GE(seconds, 240);
    EXPECT_LE(seconds, 270);
    EXPECT_FALSE(watch.isActive());
    EXPECT_FALSE(watch.heartbeatTimer().isActive());

    // Lost once: the watch stays idle until a new connection is heard.
    for (int i = 0; i < 20; ++i)
        tick();
    EXPECT_EQ(lost.count(), 1);
}

TEST_F(ConnectionWatchTest, ActivityBetweenTicksClearsTheMisses)
{
    watch.serverActivity();
    for (int i = 0; i < 7; ++i)
        tick(); // 210 s of silence: one miss
    EXPECT_EQ(watch.missedHeartbeats(), 1);
    watch.serverActivity();
    tick();
    EXPECT_EQ(watch.missedHeartbeats(), 0);
    for (int i = 0; i < 7; ++i)
        tick();
    EXPECT_EQ(lost.count(), 0);
}

TEST_F(ConnectionWatchTest, StopResetsAndSilencesTheWatch)
{
    watch.serverActivity();
    for (int i = 0; i < 8; ++i)
        tick();
    EXPECT_EQ(watch.missedHeartbeats(), 2);
    watch.stop();
    EXPECT_EQ(watch.missedHeartbeats(), 0);
    for (int i = 0; i < 20; ++i)
        tick();
    EXPECT_EQ(lost.count(), 0);
}

TEST_F(ConnectionWatchTest, OnlyAConnectionInUseIsWatched)
{
    bool inUse = true;
    watch.setConnectionInUse([&] { return inUse; });
    watch.serverActivity();
    for (int i = 0; i < 7; ++i)
        tick();
    ASSERT_EQ(watch.missedHeartbeats(), 1);

    // The connection ends without a word to the watch: its next tick stops it quietly.
    inUse = false;
    tick();
    EXPECT_FALSE(watch.isActive());
    EXPECT_FALSE(watch.heartbeatTimer().isActive());
    EXPECT_EQ(watch.missedHeartbeats(), 0);

    // A report queued before the end does not wake it.
    watch.serverActivity();
    EXPECT_FALSE(watch.isActive());
    for (int i = 0; i < 20; ++i)
        tick();
    EXPECT_EQ(lost.count(), 0);

    // The next connection is watched from its first report on.
    inUse = true;
    watch.serverActivity();
    EXPECT_TRUE(watch.isActive());
    EXPECT_EQ(watch.missedHeartbeats(), 0);
}

} // namespace

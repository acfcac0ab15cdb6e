/*
 * Steps a stopwatch through its states on a clock moved by hand, where exact values can be
 * expected, then runs one on the system clock, where only lower bounds hold.
 */
#include "core/stopwatch.h"
#include "core/thread.h"

#include "support/manualclock.h"

#include <gtest/gtest.h>

namespace {

TEST(Stopwatch, MeasuresMicrosecondsSinceStartOnTheInstalledClock)
{
    ManualClock clock;
    ScopedMonotonicClock installed(clock);

    Stopwatch watch;
    EXPECT_FALSE(watch.isRunning());
    clock.advanceSeconds(5);
    EXPECT_EQ(watch.elapsed(), 0);

    watch.start();
    EXPECT_TRUE(watch.isRunning());
    clock.advanceMicroseconds(1500);
    EXPECT_EQ(watch.elapsed(), 1500);
    clock.advanceMilliseconds(2);
    // 1500 + 2000: reading the elapsed time does not restart the measurement.
    EXPECT_EQ(watch.elapsed(), 3500);

    watch.start(); // already running: the start stays
    clock.advanceMicroseconds(500);
    // 3500 + 500, still counted from the first start.
    EXPECT_EQ(watch.elapsed(), 4000);

    watch.restart();
    EXPECT_EQ(watch.elapsed(), 0);
    clock.advanceMicroseconds(10);
    EXPECT_EQ(watch.elapsed(), 10);

    watch.reset();
    EXPECT_FALSE(watch.isRunning());
    EXPECT_EQ(watch.elapsed(), 0);
    clock.advanceSeconds(1);
    watch.start(); // a reset stopwatch starts from now
    clock.advanceMicroseconds(7);
    EXPECT_EQ(watch.elapsed(), 7);
}

TEST(Stopwatch, GrowsOnTheSystemClock)
{
    Stopwatch watch;
    watch.restart();
    Thread::Msleep(5);
    const int64_t first = watch.elapsed();
    // At least 5 ms in microseconds; there is no upper bound because a sleep may last longer than
    // asked.
    EXPECT_GE(first, 5000);
    Thread::Msleep(1);
    EXPECT_GT(watch.elapsed(), first);
}

} // namespace

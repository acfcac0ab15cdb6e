#pragma once

#include <cstdint>

// The clock behind every duration (stopwatches, timers, locks): monotonic, so that a
// change of the system time or of daylight-saving time moves nothing. A test installs its
// own clock with ScopedMonotonicClock and moves it by hand.
class MonotonicClock
{
public:
    virtual ~MonotonicClock();
    virtual int64_t nowMicroseconds() const = 0;

    // Microseconds on the installed clock, else on the system's monotonic clock.
    static int64_t now();
    // Installs a clock for every thread (nullptr goes back to the system clock). The caller
    // keeps it alive and safe to read from every thread while installed.
    static void setOverride(MonotonicClock *clock);
};

// Installs a clock for its lifetime and restores the previous one afterwards.
class ScopedMonotonicClock
{
public:
    explicit ScopedMonotonicClock(MonotonicClock &clock);
    ~ScopedMonotonicClock();
    ScopedMonotonicClock(const ScopedMonotonicClock &) = delete;
    ScopedMonotonicClock &operator=(const ScopedMonotonicClock &) = delete;

private:
    MonotonicClock *m_previous;
};

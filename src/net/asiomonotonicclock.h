#pragma once

#include <chrono>

#include "core/monotonicclock.h"

// The project's monotonic clock as a clock type for Asio's waitable timers, so that session
// time-outs follow a test's installed clock. After moving a test clock the I/O context must
// be woken (for instance by arming any timer of this clock) to look at its timers again.
struct AsioMonotonicClock
{
    using duration = std::chrono::microseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<AsioMonotonicClock, duration>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept { return time_point(duration(MonotonicClock::now())); }
};

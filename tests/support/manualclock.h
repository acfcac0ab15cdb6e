#pragma once

#include "core/monotonicclock.h"

#include <atomic>
#include <cstdint>

// A clock that moves only when the test moves it; install it with ScopedMonotonicClock
// (core/monotonicclock.h).
class ManualClock : public MonotonicClock
{
public:
    explicit ManualClock(int64_t startMicroseconds = 1000000) : m_now(startMicroseconds) {}

    int64_t nowMicroseconds() const override { return m_now.load(); }
    void advanceMicroseconds(int64_t us) { m_now += us; }
    void advanceMilliseconds(int64_t ms) { m_now += ms * 1000; }
    void advanceSeconds(int64_t s) { m_now += s * 1000000; }

private:
    std::atomic<int64_t> m_now;
};

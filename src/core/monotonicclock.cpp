/*
 * Answers time queries from one process-wide clock pointer, falling back to steady_clock while it
 * is null. Scoped installs remember the pointer they replaced, so nested ones must end in reverse
 * order.
 */
#include "core/monotonicclock.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<MonotonicClock *> g_override{nullptr};
} // namespace

MonotonicClock::~MonotonicClock() = default;

int64_t MonotonicClock::now()
{
    // Pairs with the release store in setOverride, so a thread that sees the clock also sees it
    // fully built.
    if (const MonotonicClock *clock = g_override.load(std::memory_order_acquire))
        return clock->nowMicroseconds();
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void MonotonicClock::setOverride(MonotonicClock *clock)
{
    g_override.store(clock, std::memory_order_release);
}

ScopedMonotonicClock::ScopedMonotonicClock(MonotonicClock &clock) : m_previous(g_override.exchange(&clock)) {}

ScopedMonotonicClock::~ScopedMonotonicClock()
{
    g_override.store(m_previous);
}

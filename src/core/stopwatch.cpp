/*
 * Measures time as the difference between two MonotonicClock::now() readings, so an installed
 * clock drives it too. Both readings must come from the same clock for the difference to mean
 * anything.
 */
#include "core/stopwatch.h"

#include "core/monotonicclock.h"

void Stopwatch::reset()
{
    m_hasStart = false;
    m_running = false;
}

void Stopwatch::start()
{
    if (m_running)
        return;
    if (!m_hasStart) {
        m_start = MonotonicClock::now();
        m_hasStart = true;
    }
    m_running = true;
}

void Stopwatch::restart()
{
    m_start = MonotonicClock::now();
    m_hasStart = true;
    m_running = true;
}

int64_t Stopwatch::elapsed() const
{
    if (!m_running)
        return 0;
    return MonotonicClock::now() - m_start;
}

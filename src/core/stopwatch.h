#pragma once

#include <cstdint>

// A microsecond stopwatch on the monotonic clock (MonotonicClock), embedded by value.
// Not synchronised: its owner guards it when several threads touch it.
class Stopwatch
{
public:
    // Stopped, nothing measured.
    void reset();
    // Starts a stopped stopwatch; a running one keeps its start.
    void start();
    // Starts afresh from now, running.
    void restart();
    // Microseconds since start or restart; 0 when stopped.
    int64_t elapsed() const;
    bool isRunning() const { return m_running; }

private:
    int64_t m_start = 0;
    bool m_hasStart = false;
    bool m_running = false;
};

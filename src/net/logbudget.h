#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// Bounds how many lines one source may write to the error log per window, so that whatever a
// peer sends, and however often it reconnects, it cannot make the server log without end.
// Lines over the bound are counted only; the first line let through in a later window is
// preceded by one that says how many were left out. Any thread.
class LogBudget
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // What one session's connection may log (its faults end it, so a few lines suffice), and
    // what all peers together may, per minute.
    static constexpr unsigned SessionLinesPerMinute = 4;
    static constexpr unsigned PeerLinesPerMinute = 60;

    LogBudget(unsigned linesPerWindow, std::chrono::seconds window, Clock clock = Clock());

    // Writes the line (ended by a newline) when this budget, and then `next` if given, let it
    // through.
    void Error(const std::string &line, LogBudget *next = nullptr);
    uint64_t LeftOut() const;

    // The budget that every peer's lines share.
    static LogBudget &Peers();

private:
    bool Take(std::string &summary);

    const unsigned m_linesPerWindow;
    const std::chrono::seconds m_window;
    const Clock m_clock;
    mutable std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_windowStart;
    bool m_started = false;
    unsigned m_written = 0;
    uint64_t m_leftOutInWindow = 0;
    uint64_t m_leftOut = 0;
};

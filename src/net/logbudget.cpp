#include "net/logbudget.h"

#include "core/loghelper.h"

LogBudget::LogBudget(unsigned linesPerWindow, std::chrono::seconds window, Clock clock)
    : m_linesPerWindow(linesPerWindow), m_window(window),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
}

LogBudget &LogBudget::Peers()
{
    static LogBudget budget(PeerLinesPerMinute, std::chrono::minutes(1));
    return budget;
}

bool LogBudget::Take(std::string &summary)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto now = m_clock();
    if (!m_started || now - m_windowStart >= m_window) {
        m_started = true;
        m_windowStart = now;
        m_written = 0;
        if (m_leftOutInWindow > 0)
            summary = "(" + std::to_string(m_leftOutInWindow) + " more lines of the same kind were left out)\n";
        m_leftOutInWindow = 0;
    }
    if (m_written >= m_linesPerWindow) {
        ++m_leftOutInWindow;
        ++m_leftOut;
        return false;
    }
    ++m_written;
    return true;
}

void LogBudget::Error(const std::string &line, LogBudget *next)
{
    std::string summary;
    if (!Take(summary))
        return;
    if (!summary.empty())
        internal_log_err(summary);
    if (next)
        next->Error(line);
    else
        internal_log_err(line);
}

uint64_t LogBudget::LeftOut() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_leftOut;
}

#include "net/logbudget.h"

#include "core/loghelper.h"
#include "net/workshare.h"

namespace {

std::chrono::steady_clock::time_point SteadyNow()
{
    return std::chrono::steady_clock::now();
}

} // namespace

LogBudget::LogBudget(unsigned linesPerWindow, std::chrono::seconds window, Clock clock, std::string about)
    : m_linesPerWindow(linesPerWindow), m_window(window), m_clock(clock ? std::move(clock) : Clock(SteadyNow)),
      m_about(std::move(about))
{
}

LogBudget &LogBudget::Peers()
{
    static LogBudget budget(PeerLinesPerMinute, std::chrono::minutes(1));
    return budget;
}

LogBudget &LogBudget::Lobby()
{
    static LogBudget budget(LobbyLinesPerMinute, std::chrono::minutes(1));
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
        if (m_leftOutInWindow > 0) {
            summary = "(" + std::to_string(m_leftOutInWindow) + " more lines "
                + (m_about.empty() ? std::string("of the same kind") : "about " + m_about) + " were left out)\n";
        }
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

void LogBudget::Write(bool error, const std::string &line, LogBudget *next)
{
    std::string summary;
    if (!Take(summary))
        return;
    for (const std::string *text : {static_cast<const std::string *>(&summary), &line}) {
        if (text->empty())
            continue;
        if (next)
            next->Write(error, *text, nullptr);
        else if (error)
            internal_log_err(*text);
        else
            internal_log_msg(*text);
    }
}

void LogBudget::Error(const std::string &line, LogBudget *next)
{
    Write(true, line, next);
}

void LogBudget::Message(const std::string &line, LogBudget *next)
{
    Write(false, line, next);
}

uint64_t LogBudget::LeftOut() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_leftOut;
}

bool LogBudget::Expired(std::chrono::steady_clock::time_point now, uint64_t &untold)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_started && now - m_windowStart < m_window)
        return false;
    untold = m_leftOutInWindow;
    m_leftOutInWindow = 0;
    return true;
}

ClientLogBudgets::ClientLogBudgets(unsigned linesPerWindow, std::chrono::seconds window, size_t maxClients,
                                   LogBudget::Clock clock)
    : m_linesPerWindow(linesPerWindow), m_window(window), m_maxClients(maxClients),
      m_clock(clock ? std::move(clock) : LogBudget::Clock(SteadyNow)),
      m_overflow(linesPerWindow, window, m_clock, "addresses beyond the ones followed")
{
}

ClientLogBudgets &ClientLogBudgets::Peers()
{
    static ClientLogBudgets budgets(LogBudget::ClientLinesPerMinute, std::chrono::minutes(1));
    return budgets;
}

void ClientLogBudgets::PeerError(const std::string &address, const std::string &line)
{
    Peers().Error(address, address + " " + line, &LogBudget::Peers());
}

size_t ClientLogBudgets::KnownClients() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clients.size();
}

void ClientLogBudgets::Error(const std::string &address, const std::string &line, LogBudget *next)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ForgetExpired(next);
    Of(address).Error(line, next);
}

void ClientLogBudgets::Message(const std::string &address, const std::string &line, LogBudget *next)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ForgetExpired(next);
    Of(address).Message(line, next);
}

LogBudget &ClientLogBudgets::Of(const std::string &address)
{
    const std::string key = WorkShare::ClientKey(address);
    auto it = m_clients.find(key);
    if (it != m_clients.end())
        return *it->second;
    if (m_clients.size() >= m_maxClients)
        return m_overflow;
    auto budget = std::make_unique<LogBudget>(m_linesPerWindow, m_window, m_clock, key);
    return *m_clients.emplace(key, std::move(budget)).first->second;
}

void ClientLogBudgets::ForgetExpired(LogBudget *next)
{
    // Once a window, the clients quiet for a whole window besides their own, so that one that
    // comes back soon after its window hears of its own left-out lines; while the map is full,
    // once a second at most (the look costs a pass over the map), every client whose window
    // is over.
    const auto now = m_clock();
    const bool full = m_clients.size() >= m_maxClients;
    const auto period = full ? std::chrono::nanoseconds(std::chrono::seconds(1)) : std::chrono::nanoseconds(m_window);
    if (m_forgotten && now - m_forgottenAt < period)
        return;
    m_forgotten = true;
    m_forgottenAt = now;
    const auto over = full ? now : now - m_window;
    uint64_t untold = 0;
    size_t untoldClients = 0;
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        uint64_t left = 0;
        if (!it->second->Expired(over, left)) {
            ++it;
            continue;
        }
        untold += left;
        untoldClients += left > 0;
        it = m_clients.erase(it);
    }
    if (untold == 0)
        return;
    const std::string line = "(" + std::to_string(untold) + " more lines about " + std::to_string(untoldClients)
        + " addresses were left out)\n";
    if (next)
        next->Error(line);
    else
        internal_log_err(line);
}

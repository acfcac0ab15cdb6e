#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

// Bounds how many lines one source may write to the log per window, so that whatever a
// peer sends, and however often it reconnects, it cannot make the server log without end.
// Lines over the bound are counted only; the first line let through in a later window is
// preceded by one that says how many were left out. Any thread.
class LogBudget
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // What one client (all sessions of an address, as the lobby's share counts them) may
    // make the server log per minute: its faults end its sessions and its logins are rare,
    // so a few lines suffice. What all peers together may make it write about their faults,
    // and about what the lobby does at their request (logins, logouts, refusals), per minute:
    // the second is larger, so that a busy server's logins are all told.
    static constexpr unsigned ClientLinesPerMinute = 4;
    static constexpr unsigned PeerLinesPerMinute = 60;
    static constexpr unsigned LobbyLinesPerMinute = 600;

    // `about` names the source in the line that says how many were left out.
    LogBudget(unsigned linesPerWindow, std::chrono::seconds window, Clock clock = Clock(),
              std::string about = std::string());

    // Writes the line (ended by a newline) as an error, or as a message, when this budget,
    // and then `next` if given, let it through.
    void Error(const std::string &line, LogBudget *next = nullptr);
    void Message(const std::string &line, LogBudget *next = nullptr);
    uint64_t LeftOut() const;
    // Whether this budget's window is over at `now`; returns (and forgets) the lines left out in
    // it that no later line has told yet.
    bool Expired(std::chrono::steady_clock::time_point now, uint64_t &untold);

    // The budget that every peer's fault lines share, and the one of the lobby's lines about
    // its players' requests.
    static LogBudget &Peers();
    static LogBudget &Lobby();

private:
    bool Take(std::string &summary);
    void Write(bool error, const std::string &line, LogBudget *next);

    const unsigned m_linesPerWindow;
    const std::chrono::seconds m_window;
    const Clock m_clock;
    const std::string m_about;
    mutable std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_windowStart;
    bool m_started = false;
    unsigned m_written = 0;
    uint64_t m_leftOutInWindow = 0;
    uint64_t m_leftOut = 0;
};

// One LogBudget per client: every session of an address (an IPv4 address, or the /64 of an
// IPv6 one) draws on the same lines, so that a peer that reconnects or opens many sessions
// gets no more of the log. A client's budget is kept while its window runs and a window
// after; it is forgotten then (sooner when the map is full and its window is over), with
// one line that sums what the forgotten clients still had left out, so that the map stays
// bounded whatever the number of addresses. While it is full of running windows, new
// clients share one budget. Any thread.
class ClientLogBudgets
{
public:
    static constexpr size_t DefaultMaxClients = 4096;

    ClientLogBudgets(unsigned linesPerWindow, std::chrono::seconds window, size_t maxClients = DefaultMaxClients,
                     LogBudget::Clock clock = LogBudget::Clock());

    // The line about that address's doing, as an error or as a message, when its client's
    // budget and then `next` let it through.
    void Error(const std::string &address, const std::string &line, LogBudget *next);
    void Message(const std::string &address, const std::string &line, LogBudget *next);
    size_t KnownClients() const;

    // The budgets of the clients of the server's peers.
    static ClientLogBudgets &Peers();
    // A line about what a peer did on one of its sessions, the peer's address first: within
    // that address's budget and then all peers' one.
    static void PeerError(const std::string &address, const std::string &line);

private:
    LogBudget &Of(const std::string &address);
    // Forgets the clients whose window is over; what they left out untold goes to `next`.
    void ForgetExpired(LogBudget *next);

    const unsigned m_linesPerWindow;
    const std::chrono::seconds m_window;
    const size_t m_maxClients;
    const LogBudget::Clock m_clock;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, std::unique_ptr<LogBudget>> m_clients;
    LogBudget m_overflow;
    std::chrono::steady_clock::time_point m_forgottenAt;
    bool m_forgotten = false;
};

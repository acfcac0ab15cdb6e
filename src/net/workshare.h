#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio/io_context.hpp>

// Shares one I/O thread's time among its clients by need. A client is one address (an IPv4
// address, or the /64 of an IPv6 one): all its sessions count as one, and it keeps its
// standing (its recent usage) while it has sessions and for a while after its last one, so
// that neither more connections nor new ones buy more of the thread.
//
// The time a client's work takes is charged to it. Work that waits for the thread is queued
// per client and ordered by fair queuing on a virtual clock, as the kernel's scheduler orders
// its tasks: each turn of a client moves its virtual time on by what it was charged, the
// share's virtual time is the least of the waiting clients', and the next turn goes to the
// waiting client whose virtual time is least (among those level, to the one that used least
// lately). A client that starts to wait is placed no earlier than the share's virtual time,
// so that waiting earns no credit (neither a fresh address nor a client back from a pause gets
// ahead of those who waited). One whose next request came right behind its last turn never
// stopped and keeps all it used, as one whose work kept waiting does. One back from a pause
// is placed at most MaxLead after it: what it used before keeps it behind those level with the
// share, but a player's costly request of a second ago does not put him behind a hundred fresh
// addresses for as long as each of them takes to use as much; and one that used less lately
// than those waiting do on average carries none of it (one still at work: far less), so that
// a player's request or move now and then does not put him behind a round of flooders' turns.
// So whoever has used little lately goes before whoever has used much, however many clients
// flood and however much time the host gives the thread. Nothing is held back while nobody
// else waits, so a client alone on an idle server is served at full speed. Work queued as a
// closed peer's last words goes only when no other work waits.
//
// Usage (what a client was charged, decayed by half every UsageHalfLife) is its standing as
// the server reports it; a client is forgotten once it has no sessions and no standing.
//
// The turns run one at a time from handlers posted to the I/O context, each behind whatever
// that context holds by then (reads, sends, timers), so that the thread's other work keeps
// its place beside the queued turns. Everything here runs on that thread.
class WorkShare : public std::enable_shared_from_this<WorkShare>
{
public:
    using Clock = std::function<std::chrono::nanoseconds()>;
    using Task = std::function<void()>;
    // What the kernel tells of the calling thread: its processor time, and how often it gave
    // up its core (to wait: a sleep, a lock, a blocking call) or had it taken.
    struct ThreadTimes
    {
        std::chrono::nanoseconds cpu{0};
        long waits = 0;
        long preemptions = 0;
    };
    using ThreadClock = std::function<ThreadTimes()>;

    // How fast a client's usage is forgotten: long enough that a flood of short bursts and
    // logins in a loop keep their standing, short enough that a player who fetched many
    // avatars is an ordinary client again a few seconds later.
    static constexpr std::chrono::milliseconds UsageHalfLife{2000};
    // The most a client that starts to wait is placed behind the share's virtual time: about a
    // turn of cheap requests, enough to put one that just used the thread behind those that
    // did not, and to carry no more of an old debt than that.
    static constexpr std::chrono::microseconds MaxLead{50};
    // A client that starts to wait again within this long of its last turn's start never
    // stopped (its next request was read a pass or two of the event loop later): it keeps all
    // it used, as one whose work kept waiting does, rather than at most MaxLead of it. Were
    // its lead bounded at each new wait, every flooder's turn would count as MaxLead whatever
    // it cost, and the share's virtual time would creep behind what the thread does.
    static constexpr std::chrono::milliseconds KeptAtWorkGap{2};
    // A client back from a pause whose usage is below this part of the waiting clients' mean
    // carries no lead (a player who asks now and then among flooders: used less than they do,
    // he goes before them); one still at work, below FarBelowMeanUsage of it (a player among
    // flooders, not one flooder among the others, which must carry their leads: were half of
    // them to come back level with the share after every turn, its virtual time would stand
    // still for them and hold up a client whose requests keep waiting).
    static constexpr double BelowMeanUsage = 1.0;
    static constexpr double FarBelowMeanUsage = 0.25;
    // How often the waiting clients' mean usage, which a lead is measured against, is taken.
    static constexpr std::chrono::milliseconds MeanUsagePeriod{1};
    // Sessions one address may have at once unless the server is configured otherwise: more
    // than a household or a club behind one address opens.
    static constexpr unsigned DefaultSessionsPerAddress = 64;
    // At most one refused connection of an address is logged per this many seconds.
    static constexpr std::chrono::seconds RefusalLogPeriod{10};
    // A client whose sessions end for what they sent (a packet that breaks the rules) and that
    // logs in again at once would have the thread set sessions up and tear them down for it as
    // fast as it can, outside any turn: past FreeFaults faults (decayed as usage is), its
    // logins are spaced by FaultSpacing per fault, at most MaxLoginDelay apart. A flooder that
    // does so keeps a few logins a second; a player whose client once sent a bad packet never
    // waits.
    static constexpr double FreeFaults = 2;
    static constexpr std::chrono::milliseconds FaultSpacing{10};
    static constexpr std::chrono::milliseconds MaxLoginDelay{2000};

    class Client
    {
    public:
        const std::string &Key() const { return m_key; }
        unsigned Sessions() const { return m_sessions; }
        // The number of the last turn of this client's (TurnsRun at the time).
        uint64_t LastTurn() const { return m_lastTurn; }

    private:
        friend class WorkShare;
        explicit Client(std::string key) : m_key(std::move(key)) {}
        std::string m_key;
        unsigned m_sessions = 0;
        // Usage in nanoseconds of work, as it was at m_usageAt.
        double m_usage = 0;
        std::chrono::nanoseconds m_usageAt{0};
        // Its virtual time, in nanoseconds of work divided by its weight.
        double m_virtual = 0;
        double m_weight = 1;
        // Sessions ended for faults, as it was at m_faultsAt; the earliest its next login goes.
        double m_faults = 0;
        std::chrono::nanoseconds m_faultsAt{0};
        std::chrono::nanoseconds m_nextLogin{0};
        std::deque<Task> m_waiting;
        // Turns queued, last words included: a client with any is not forgotten.
        size_t m_queued = 0;
        uint64_t m_lastTurn = 0;
        // When its last turn started (zero: none yet).
        std::chrono::nanoseconds m_lastTurnAt{0};
        uint64_t m_refused = 0;
        bool m_refusalLogged = false;
        std::chrono::nanoseconds m_refusalLoggedAt{0};
    };
    // A session's place in its client, given back (the session count dropped) when the last
    // copy goes.
    using Membership = std::shared_ptr<Client>;

    // Made with std::make_shared: memberships and posted turns refer to it weakly. The
    // thread's clock is read on the thread that runs the turns (see RunNext).
    explicit WorkShare(Clock clock = SteadyNow, ThreadClock threadClock = ThreadNow);
    WorkShare(const WorkShare &) = delete;
    WorkShare &operator=(const WorkShare &) = delete;

    // The turns are posted to this context from now on; without one, RunNext runs them.
    void SetIoContext(boost::asio::io_context *ioContext) { m_io = ioContext; }
    // 0: no bound.
    void SetSessionsPerAddress(unsigned sessions) { m_sessionsPerAddress = sessions; }
    unsigned SessionsPerAddress() const { return m_sessionsPerAddress; }

    // The client an address counts as.
    static std::string ClientKey(const std::string &address);

    // A new session of that address joins its client, or null when the client has as many
    // sessions as the bound allows; refusals are logged, at most one per RefusalLogPeriod
    // per address with the number refused since.
    Membership Admit(const std::string &address);
    // Whether a new session of that address would be refused; a refusal is logged as Admit's.
    bool Refuses(const std::string &address);

    // Charges that much of the thread's time to the client.
    void Charge(Client &client, std::chrono::nanoseconds spent);
    // The same for a client known by its key (Client::Key), if it is still known.
    void Charge(const std::string &clientKey, std::chrono::nanoseconds spent);
    // A client that works for many (the writes of what everyone is told): while it and others
    // wait, it gets that many times the time of each of them. Its usage is what it took.
    void SetWeight(Client &client, double weight) { client.m_weight = weight > 0 ? weight : 1; }
    // The client's usage now, in nanoseconds of work.
    double Usage(const Client &client) const;
    // A session of the client ended for what its peer sent.
    void NoteFault(const std::string &clientKey);
    // The client's faults now (decayed as usage is).
    double Faults(const Client &client) const;
    // How long a login of that address waits from now (zero: none); each call takes the next
    // place in its client's spacing.
    std::chrono::nanoseconds LoginDelay(const std::string &address);
    // How far the client's virtual time is ahead of the share's, in nanoseconds of work: 0 for
    // one level with the waiting.
    double Lead(const Client &client) const;

    // Queues a turn of the client's; a closed peer's last words go behind all else.
    void Queue(Client &client, Task task, bool lastWords = false);
    // The same for a client known by its key (Client::Key); false, and nothing queued, if it
    // is no longer known.
    bool Queue(const std::string &clientKey, Task task, bool lastWords = false);
    // The clients with turns waiting (last words aside).
    size_t WaitingClients() const { return m_ready.size(); }
    // Whether any turn waits.
    bool Busy() const { return !m_ready.empty() || !m_lastWords.empty(); }
    // Runs the next turn in order, if any; returns whether one ran. While turns follow one
    // another, the time the kernel kept the thread from its core since the last one (charges
    // are read on the wall clock, which is cheap) is taken back from the costliest charge made
    // since, at most all of it: else whoever was served when the kernel took the core would be
    // charged for the other thread's time, and a client that keeps requests waiting would wait
    // seconds for it on a host that gives the thread part of a core. Only when the core was
    // taken and the thread did not wait: what the thread waits for in a client's work (a lock,
    // a blocking call) is the client's.
    bool RunNext();

    // Counts a turn of the client's, run from the queue or at once: the order in which the
    // clients were served shows in their LastTurn.
    void CountTurn(Client &client)
    {
        client.m_lastTurn = ++m_turns;
        client.m_lastTurnAt = m_clock();
    }
    uint64_t TurnsRun() const { return m_turns; }

    // Clients known (with sessions, or a standing not yet forgotten), and the one an address
    // counts as, if known.
    size_t KnownClients() const { return m_clients.size(); }
    const Client *Find(const std::string &address) const;

    std::chrono::nanoseconds Now() const { return m_clock(); }
    static std::chrono::nanoseconds SteadyNow();
    // The calling thread's times (a system call: read once per turn).
    static ThreadTimes ThreadNow();
    // Less kept from the thread than this between two turns is the clocks' own difference.
    static constexpr std::chrono::microseconds StolenFloor{20};

private:
    void Leave(Client *client);
    // The client of that address, made if new; null when it is at its bound (logged).
    Client *Admissible(const std::string &address);
    // The part of its lead a client that starts to wait carries: all of it when it is still
    // at work (see KeptAtWorkGap), else at most MaxLead; none when it used less lately than
    // the clients waiting do on average (far less, when at work).
    double CarriedLead(const Client &client);
    void PostTurn();
    // What RunNext takes back of the time the thread was kept from running.
    void SettleStolenTime();
    void Forget(std::chrono::nanoseconds now);

    Clock m_clock;
    ThreadClock m_threadClock;
    boost::asio::io_context *m_io = nullptr;
    unsigned m_sessionsPerAddress = DefaultSessionsPerAddress;
    std::unordered_map<std::string, std::unique_ptr<Client>> m_clients;
    // The clients with turns waiting, in no order; the least used is looked for at each turn.
    std::vector<Client *> m_ready;
    std::deque<std::pair<Client *, Task>> m_lastWords;
    bool m_turnPosted = false;
    uint64_t m_turns = 0;
    // The share's virtual time: the least of the waiting clients', never going back.
    double m_virtual = 0;
    std::chrono::nanoseconds m_forgottenAt{0};
    // Both clocks at the start of the last turn, and whether turns have followed one another
    // since (the thread slept in between otherwise); the costliest charge made since.
    std::chrono::nanoseconds m_turnWall{0};
    ThreadTimes m_turnThread;
    bool m_turnsFollow = false;
    Client *m_costliest = nullptr;
    double m_costliestCharge = 0;
    // The waiting clients' mean usage by weight, as it was at m_meanUsageAt (zero: not yet).
    double m_meanUsage = 0;
    std::chrono::nanoseconds m_meanUsageAt{0};
};

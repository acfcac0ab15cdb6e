#include "net/workshare.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>

#include "core/loghelper.h"

namespace {

// A standing below this is no standing: the client's record may go.
constexpr double ForgottenUsage = 1000; // 1 µs of work
constexpr std::chrono::seconds ForgetPeriod{1};

// A value forgotten by half every UsageHalfLife, as it is after `since`.
double Decayed(double value, std::chrono::nanoseconds since)
{
    if (since <= std::chrono::nanoseconds::zero())
        return value;
    const double halfLives = std::chrono::duration<double>(since)
        / std::chrono::duration<double>(WorkShare::UsageHalfLife);
    return value * std::exp2(-halfLives);
}

} // namespace

WorkShare::WorkShare(Clock clock, ThreadClock threadClock)
    : m_clock(std::move(clock)), m_threadClock(std::move(threadClock))
{
}

std::chrono::nanoseconds WorkShare::SteadyNow()
{
    // Read through the vDSO: no system call, so that charging every turn costs next to nothing.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

WorkShare::ThreadTimes WorkShare::ThreadNow()
{
    ThreadTimes times;
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0)
        return times; // nothing taken away from the core, so nothing is ever taken back
    const auto toNanoseconds = [](const timeval &t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    times.cpu = toNanoseconds(usage.ru_utime) + toNanoseconds(usage.ru_stime);
    times.waits = usage.ru_nvcsw;
    times.preemptions = usage.ru_nivcsw;
    return times;
}

std::string WorkShare::ClientKey(const std::string &address)
{
    boost::system::error_code ec;
    const boost::asio::ip::address parsed = boost::asio::ip::make_address(address, ec);
    if (ec)
        return address;
    if (parsed.is_v4())
        return parsed.to_string();
    const boost::asio::ip::address_v6 v6 = parsed.to_v6();
    if (v6.is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_string();
    // One subscriber gets a /64 at least, and may use every address in it.
    boost::asio::ip::address_v6::bytes_type bytes = v6.to_bytes();
    for (size_t i = 8; i < bytes.size(); ++i)
        bytes[i] = 0;
    return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

WorkShare::Client *WorkShare::Admissible(const std::string &address)
{
    const std::chrono::nanoseconds now = m_clock();
    if (now - m_forgottenAt >= ForgetPeriod)
        Forget(now);
    const std::string key = ClientKey(address);
    std::unique_ptr<Client> &entry = m_clients[key];
    if (!entry)
        entry.reset(new Client(key));
    Client *client = entry.get();
    if (m_sessionsPerAddress == 0 || client->m_sessions < m_sessionsPerAddress)
        return client;
    ++client->m_refused;
    if (!client->m_refusalLogged || now - client->m_refusalLoggedAt >= RefusalLogPeriod) {
        internal_log_err("Refused " + std::to_string(client->m_refused) + " connection(s) from " + key + ": it has "
                         + std::to_string(client->m_sessions) + " sessions, the most one address may have\n");
        client->m_refused = 0;
        client->m_refusalLogged = true;
        client->m_refusalLoggedAt = now;
    }
    return nullptr;
}

bool WorkShare::Refuses(const std::string &address)
{
    return Admissible(address) == nullptr;
}

WorkShare::Membership WorkShare::Admit(const std::string &address)
{
    Client *client = Admissible(address);
    if (!client)
        return nullptr;
    ++client->m_sessions;
    std::weak_ptr<WorkShare> share = weak_from_this();
    return Membership(client, [share](Client *member) {
        if (std::shared_ptr<WorkShare> alive = share.lock())
            alive->Leave(member);
    });
}

const WorkShare::Client *WorkShare::Find(const std::string &address) const
{
    const auto it = m_clients.find(ClientKey(address));
    return it == m_clients.end() ? nullptr : it->second.get();
}

void WorkShare::Leave(Client *client)
{
    if (client->m_sessions > 0)
        --client->m_sessions;
}

void WorkShare::Forget(std::chrono::nanoseconds now)
{
    m_forgottenAt = now;
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        const Client &client = *it->second;
        if (client.m_sessions == 0 && client.m_queued == 0 && Usage(client) < ForgottenUsage && Faults(client) < 0.5
            && client.m_nextLogin <= now) {
            if (m_costliest == &client)
                m_costliest = nullptr;
            it = m_clients.erase(it);
        } else
            ++it;
    }
}

double WorkShare::Usage(const Client &client) const
{
    return Decayed(client.m_usage, m_clock() - client.m_usageAt);
}

double WorkShare::Faults(const Client &client) const
{
    return Decayed(client.m_faults, m_clock() - client.m_faultsAt);
}

void WorkShare::NoteFault(const std::string &clientKey)
{
    const auto it = m_clients.find(clientKey);
    if (it == m_clients.end())
        return;
    Client &client = *it->second;
    client.m_faults = Faults(client) + 1;
    client.m_faultsAt = m_clock();
}

std::chrono::nanoseconds WorkShare::LoginDelay(const std::string &address)
{
    const auto it = m_clients.find(ClientKey(address));
    if (it == m_clients.end())
        return std::chrono::nanoseconds::zero();
    Client &client = *it->second;
    const double faults = Faults(client);
    if (faults <= FreeFaults)
        return std::chrono::nanoseconds::zero();
    const std::chrono::nanoseconds now = m_clock();
    const auto spacing = std::min<std::chrono::nanoseconds>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(FaultSpacing * faults), MaxLoginDelay);
    const std::chrono::nanoseconds at = std::max(now, client.m_nextLogin);
    client.m_nextLogin = at + spacing;
    return at - now;
}

double WorkShare::Lead(const Client &client) const
{
    return client.m_virtual > m_virtual ? client.m_virtual - m_virtual : 0;
}

double WorkShare::CarriedLead(const Client &client)
{
    const std::chrono::nanoseconds now = m_clock();
    const bool atWork =
        client.m_lastTurnAt != std::chrono::nanoseconds::zero() && now - client.m_lastTurnAt < KeptAtWorkGap;
    const double maxLead = static_cast<double>(std::chrono::nanoseconds(MaxLead).count());
    const double lead = atWork ? Lead(client) : std::min(Lead(client), maxLead);
    if (lead <= 0 || m_ready.empty())
        return lead;
    // A client that used less lately than those waiting carries none of its lead: level with
    // the share, he goes before those level with him that used more. A player who asks every
    // few tens of milliseconds among a hundred flooders uses half what each of them does, but
    // his one request may cost more than the share's virtual time moved on since his last
    // (a turn of theirs moves it on by a hundredth of the turn), and any lead put him behind
    // half a round of theirs. A client still at work must be far below the mean: flooders
    // that come back right after each turn carry what they used, else half of them (those
    // below their own mean) would come back level every time. The mean is taken again at most
    // every MeanUsagePeriod: usage changes by halves over seconds, and a client starts to
    // wait at every read.
    if (m_meanUsageAt == std::chrono::nanoseconds::zero() || now - m_meanUsageAt >= MeanUsagePeriod) {
        double waitingUsage = 0;
        for (const Client *waiting : m_ready)
            waitingUsage += Decayed(waiting->m_usage, now - waiting->m_usageAt) / waiting->m_weight;
        m_meanUsage = waitingUsage / static_cast<double>(m_ready.size());
        m_meanUsageAt = now;
    }
    const double usage = Decayed(client.m_usage, now - client.m_usageAt) / client.m_weight;
    return usage < m_meanUsage * (atWork ? FarBelowMeanUsage : BelowMeanUsage) ? 0 : lead;
}

void WorkShare::Charge(Client &client, std::chrono::nanoseconds spent)
{
    if (spent <= std::chrono::nanoseconds::zero())
        return;
    client.m_usage = Usage(client) + static_cast<double>(spent.count());
    client.m_usageAt = m_clock();
    client.m_virtual += static_cast<double>(spent.count()) / client.m_weight;
    if (static_cast<double>(spent.count()) > m_costliestCharge) {
        m_costliest = &client;
        m_costliestCharge = static_cast<double>(spent.count());
    }
}

void WorkShare::SettleStolenTime()
{
    const std::chrono::nanoseconds wall = m_clock();
    const ThreadTimes thread = m_threadClock();
    const std::chrono::nanoseconds stolen = (wall - m_turnWall) - (thread.cpu - m_turnThread.cpu);
    const bool taken = thread.preemptions != m_turnThread.preemptions && thread.waits == m_turnThread.waits;
    if (m_turnsFollow && taken && m_costliest && stolen >= StolenFloor) {
        // One stretch away from the core lands in one piece of work, the costliest by far.
        Client &client = *m_costliest;
        const double back = std::min(static_cast<double>(stolen.count()), m_costliestCharge);
        client.m_usage = std::max(0.0, Usage(client) - back);
        client.m_usageAt = wall;
        client.m_virtual -= back / client.m_weight;
        // One that waits stays level with the share at least, as a waiting client always is.
        if (!client.m_waiting.empty())
            client.m_virtual = std::max(client.m_virtual, m_virtual);
    }
    m_turnWall = wall;
    m_turnThread = thread;
    m_costliest = nullptr;
    m_costliestCharge = 0;
}

void WorkShare::Charge(const std::string &clientKey, std::chrono::nanoseconds spent)
{
    const auto it = m_clients.find(clientKey);
    if (it != m_clients.end())
        Charge(*it->second, spent);
}

void WorkShare::Queue(Client &client, Task task, bool lastWords)
{
    ++client.m_queued;
    if (lastWords) {
        m_lastWords.emplace_back(&client, std::move(task));
    } else {
        if (client.m_waiting.empty()) {
            // Waiting earns nothing; what was used before is carried, within bounds.
            client.m_virtual = m_virtual + CarriedLead(client);
            m_ready.push_back(&client);
        }
        client.m_waiting.push_back(std::move(task));
    }
    PostTurn();
}

bool WorkShare::Queue(const std::string &clientKey, Task task, bool lastWords)
{
    const auto it = m_clients.find(clientKey);
    if (it == m_clients.end())
        return false;
    Queue(*it->second, std::move(task), lastWords);
    return true;
}

bool WorkShare::RunNext()
{
    SettleStolenTime();
    // Set again below once a turn ran; until then the next reading may span a sleep.
    m_turnsFollow = false;
    Task task;
    Client *client = nullptr;
    if (!m_ready.empty()) {
        size_t least = 0;
        double leastLead = Lead(*m_ready[0]);
        double leastUsage = Usage(*m_ready[0]);
        for (size_t i = 1; i < m_ready.size(); ++i) {
            const double lead = Lead(*m_ready[i]);
            if (lead > leastLead)
                continue;
            const double usage = Usage(*m_ready[i]);
            if (lead < leastLead || usage < leastUsage) {
                least = i;
                leastLead = lead;
                leastUsage = usage;
            }
        }
        client = m_ready[least];
        // The share's virtual time moves on to the least of the waiting clients'.
        if (client->m_virtual > m_virtual)
            m_virtual = client->m_virtual;
        task = std::move(client->m_waiting.front());
        client->m_waiting.pop_front();
        if (client->m_waiting.empty()) {
            m_ready[least] = m_ready.back();
            m_ready.pop_back();
        }
    } else if (!m_lastWords.empty()) {
        client = m_lastWords.front().first;
        task = std::move(m_lastWords.front().second);
        m_lastWords.pop_front();
    } else {
        return false;
    }
    --client->m_queued;
    client->m_lastTurnAt = m_clock();
    task();
    // With more turns waiting the next one is posted at once and the thread does not sleep
    // before it: the time between the two is either its own work or stolen from it.
    m_turnsFollow = Busy();
    return true;
}

void WorkShare::PostTurn()
{
    if (!m_io || m_turnPosted || !Busy())
        return;
    m_turnPosted = true;
    std::weak_ptr<WorkShare> weak = weak_from_this();
    boost::asio::post(*m_io, [weak] {
        std::shared_ptr<WorkShare> share = weak.lock();
        if (!share)
            return;
        share->m_turnPosted = false;
        share->RunNext();
        share->PostTurn();
    });
}

/*
 * Keeps name, pattern and address bans in two maps that draw from one id sequence, so a single id
 * is enough to lift a ban of either kind. Adding a ban takes the lock, draws an id, starts a timer
 * unless the duration is 0 and stores the entry; when the timer expires, its handler on the I/O
 * context ends the ban through UnBan. Lookups walk the maps under the same lock. The object must
 * be owned by a shared pointer before a timed ban is added, because the timer takes a weak
 * reference to it.
 */
#include "net/server/serverbanmanager.h"

#include <algorithm>
#include <chrono>

#include "core/loghelper.h"

namespace {
// Name bans and game name words share these flags, so a pattern reads the same in both lists and
// ignores case.
constexpr boost::regex::flag_type PatternFlags = boost::regex::extended | boost::regex::icase;
}

ServerBanManager::ServerBanManager(std::shared_ptr<boost::asio::io_context> ioContext)
    : m_ioContext(std::move(ioContext))
{
}

ServerBanManager::~ServerBanManager() = default;

void ServerBanManager::BanPlayerName(const std::string &playerName, unsigned durationHours)
{
    std::lock_guard<std::mutex> lock(m_banMutex);
    unsigned banId = InternalGetNextBanId();
    NickBan ban;
    ban.nick = playerName;
    // The wait starts before the entry exists, yet its handler cannot miss it: UnBan needs the
    // mutex that is held here until the entry is stored.
    ban.timer = InternalStartBanTimer(banId, durationHours);
    m_banPlayerNameMap[banId] = std::move(ban);
}

void ServerBanManager::BanPlayerRegex(const std::string &playerRegex, unsigned durationHours)
{
    std::lock_guard<std::mutex> lock(m_banMutex);
    unsigned banId = InternalGetNextBanId();
    // The id is already drawn when this throws, so that number is skipped; no timer has been
    // started.
    auto pattern = std::make_shared<boost::regex>(playerRegex, PatternFlags); // may throw: nothing added
    NickBan ban;
    ban.pattern = pattern;
    ban.timer = InternalStartBanTimer(banId, durationHours);
    m_banPlayerNameMap[banId] = std::move(ban);
}

void ServerBanManager::BanIPAddress(const std::string &ipAddress, unsigned durationHours)
{
    std::lock_guard<std::mutex> lock(m_banMutex);
    unsigned banId = InternalGetNextBanId();
    IPBan ban;
    ban.address = ipAddress;
    ban.timer = InternalStartBanTimer(banId, durationHours);
    m_banIPAddressMap[banId] = std::move(ban);
}

bool ServerBanManager::UnBan(unsigned banId)
{
    std::lock_guard<std::mutex> lock(m_banMutex);
    auto cancelAndErase = [banId](auto &map) {
        auto it = map.find(banId);
        if (it == map.end())
            return false;
        // The cancelled wait completes with an error, which TimerRemoveBan ignores. A wait that
        // had already expired still arrives as a success and then finds no entry.
        if (it->second.timer)
            it->second.timer->cancel();
        map.erase(it);
        return true;
    };
    return cancelAndErase(m_banPlayerNameMap) || cancelAndErase(m_banIPAddressMap);
}

std::string ServerBanManager::DurationText(const TimedBan &ban)
{
    if (!ban.timer)
        return std::string();
    // Whole hours are cut off, not rounded: a 24-hour ban listed a minute later shows 23h, and the
    // last hour shows 0h.
    auto remaining = ban.timer->expiry() - AsioMonotonicClock::now();
    return " duration: " + std::to_string(std::chrono::duration_cast<std::chrono::hours>(remaining).count()) + "h";
}

void ServerBanManager::GetBanList(std::list<std::string> &list) const
{
    std::lock_guard<std::mutex> lock(m_banMutex);
    for (const auto &entry : m_banPlayerNameMap) {
        const NickBan &ban = entry.second;
        if (ban.pattern)
            list.push_back(std::to_string(entry.first) + ": (nickRegex) - " + ban.pattern->str() + DurationText(ban));
        else
            list.push_back(std::to_string(entry.first) + ": (nickStr) - " + ban.nick + DurationText(ban));
    }
    for (const auto &entry : m_banIPAddressMap)
        list.push_back(std::to_string(entry.first) + ": (IP) - " + entry.second.address + DurationText(entry.second));
}

void ServerBanManager::ClearBanList()
{
    std::lock_guard<std::mutex> lock(m_banMutex);
    // The waits are not cancelled, since each handler holds its own timer. They expire later and
    // find nothing, because the id counter is not reset and new bans get other numbers.
    m_banPlayerNameMap.clear();
    m_banIPAddressMap.clear();
}

void ServerBanManager::SetAdminPlayerIds(const std::list<unsigned> &adminPlayerIds)
{
    std::lock_guard<std::mutex> lock(m_banMutex);
    m_adminPlayerIds.assign(adminPlayerIds.begin(), adminPlayerIds.end());
    // IsAdminPlayer uses a binary search, which needs this order.
    std::sort(m_adminPlayerIds.begin(), m_adminPlayerIds.end());
}

bool ServerBanManager::IsAdminPlayer(unsigned playerDBId) const
{
    // Id 0 is refused even if the list contains it.
    if (playerDBId == 0)
        return false;
    std::lock_guard<std::mutex> lock(m_banMutex);
    return std::binary_search(m_adminPlayerIds.begin(), m_adminPlayerIds.end(), playerDBId);
}

bool ServerBanManager::IsPlayerBanned(const std::string &playerName) const
{
    std::lock_guard<std::mutex> lock(m_banMutex);
    for (const auto &entry : m_banPlayerNameMap) {
        const NickBan &ban = entry.second;
        // A pattern may match anywhere in the name, a plain ban must equal it exactly: the pattern
        // "bad" catches "MyBadName", the plain name "bad" does not.
        if (ban.pattern ? boost::regex_search(playerName, *ban.pattern) : ban.nick == playerName)
            return true;
    }
    return false;
}

bool ServerBanManager::IsIPAddressBanned(const std::string &ipAddress) const
{
    std::lock_guard<std::mutex> lock(m_banMutex);
    for (const auto &entry : m_banIPAddressMap) {
        // Addresses are compared as text, so two spellings of one IPv6 address count as different.
        if (entry.second.address == ipAddress)
            return true;
    }
    return false;
}

void ServerBanManager::InitGameNameBadWordList(const std::list<std::string> &badWords)
{
    for (const std::string &word : badWords) {
        try {
            m_badGameNames.emplace_back(word, PatternFlags);
        } catch (const std::exception &e) {
            internal_log_err("Game name word list: skipping invalid pattern: " + std::string(e.what()) + "\n");
        }
    }
}

bool ServerBanManager::IsBadGameName(const std::string &gameName) const
{
    for (const boost::regex &pattern : m_badGameNames) {
        if (boost::regex_search(gameName, pattern))
            return true;
    }
    return false;
}

// Uses up the id it returns; the next ban gets a later one. The mutex is not recursive, so code
// that already holds it calls InternalGetNextBanId instead.
unsigned ServerBanManager::GetNextBanId()
{
    std::lock_guard<std::mutex> lock(m_banMutex);
    return InternalGetNextBanId();
}

unsigned ServerBanManager::InternalGetNextBanId()
{
    // The first id is 1, and 0xFFFFFFFF is followed by 1, so 0 is never handed out.
    m_curBanId = m_curBanId == 0xFFFFFFFFu ? 1 : m_curBanId + 1;
    return m_curBanId;
}

std::shared_ptr<ServerBanManager::Timer> ServerBanManager::InternalStartBanTimer(unsigned banId, unsigned durationHours)
{
    if (durationHours == 0)
        return nullptr;
    auto timer = std::make_shared<Timer>(*m_ioContext);
    timer->expires_after(std::chrono::hours(durationHours));
    // A weak reference: a ban may wait for days, and this object owns the I/O context that
    // holds the wait, so a strong one would keep both (and all the server reached from them)
    // alive for good once the server stops.
    std::weak_ptr<ServerBanManager> weakSelf = shared_from_this();
    // The handler also holds the timer, which therefore survives the erasing of its map entry
    // until the wait has completed.
    timer->async_wait([weakSelf, banId, timer](const boost::system::error_code &ec) {
        if (std::shared_ptr<ServerBanManager> self = weakSelf.lock())
            self->TimerRemoveBan(ec, banId, timer);
    });
    return timer;
}

void ServerBanManager::TimerRemoveBan(const boost::system::error_code &ec, unsigned banId, std::shared_ptr<Timer> timer)
{
    // UnBan takes the mutex itself, so it must not be held here.
    if (!ec && timer)
        UnBan(banId);
}

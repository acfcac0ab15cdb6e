#pragma once

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/regex.hpp>
#include <boost/system/error_code.hpp>

#include "net/asiomonotonicclock.h"

// The server's bans (names, name patterns, addresses), its administrators' database ids and
// the patterns that game names must not contain. Bans live in memory only; a timed ban ends
// by its own timer. Every operation may be called from any thread.
class ServerBanManager : public std::enable_shared_from_this<ServerBanManager>
{
public:
    using Timer = boost::asio::basic_waitable_timer<AsioMonotonicClock>;

    explicit ServerBanManager(std::shared_ptr<boost::asio::io_context> ioContext);
    ~ServerBanManager();

    // Durations in hours; 0 is permanent. BanPlayerRegex throws the regex library's error
    // for an invalid pattern and adds nothing.
    void BanPlayerName(const std::string &playerName, unsigned durationHours);
    void BanPlayerRegex(const std::string &playerRegex, unsigned durationHours);
    void BanIPAddress(const std::string &ipAddress, unsigned durationHours);
    bool UnBan(unsigned banId);
    void GetBanList(std::list<std::string> &list) const;
    void ClearBanList();

    void SetAdminPlayerIds(const std::list<unsigned> &adminPlayerIds);
    bool IsAdminPlayer(unsigned playerDBId) const;

    bool IsPlayerBanned(const std::string &playerName) const;
    bool IsIPAddressBanned(const std::string &ipAddress) const;

    // An entry that is not a valid pattern is logged and skipped.
    void InitGameNameBadWordList(const std::list<std::string> &badWords);
    bool IsBadGameName(const std::string &gameName) const;

    unsigned GetNextBanId();

private:
    struct TimedBan
    {
        std::shared_ptr<Timer> timer; // empty for a permanent ban
    };
    struct NickBan : TimedBan
    {
        std::string nick;
        std::shared_ptr<boost::regex> pattern; // set for a pattern ban
    };
    struct IPBan : TimedBan
    {
        std::string address;
    };

    unsigned InternalGetNextBanId(); // caller holds m_banMutex
    std::shared_ptr<Timer> InternalStartBanTimer(unsigned banId, unsigned durationHours); // caller holds m_banMutex
    void TimerRemoveBan(const boost::system::error_code &ec, unsigned banId, std::shared_ptr<Timer> timer);
    static std::string DurationText(const TimedBan &ban);

    std::shared_ptr<boost::asio::io_context> m_ioContext;
    std::map<unsigned, NickBan> m_banPlayerNameMap;
    std::map<unsigned, IPBan> m_banIPAddressMap;
    std::vector<unsigned> m_adminPlayerIds; // sorted
    std::vector<boost::regex> m_badGameNames; // built before the lobby runs, read without the lock
    unsigned m_curBanId = 0;
    mutable std::mutex m_banMutex;
};

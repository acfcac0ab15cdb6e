#pragma once

#include <cstdint>
#include <map>

// A per-player token bucket for one kind of request: a player has `burst` requests in hand,
// and gets one back every `intervalMsec` milliseconds up to that many. A person who acts at
// his own pace never runs dry; a script does at once, and then gets one request per interval.
// Kept as the time at which the player's bucket is full again (none while it is full), so a
// player costs one number while he uses it and nothing afterwards. Times are the monotonic
// clock's microseconds. Lobby thread only.
class RequestRateLimit
{
public:
    RequestRateLimit(unsigned burst, unsigned intervalMsec)
        : m_burst(burst), m_intervalUsec(int64_t(intervalMsec) * 1000)
    {
    }

    // 0 when the request passes: it then takes one from the player's bucket. Otherwise the
    // microseconds until one is back (at least 1), and nothing is taken.
    int64_t Take(unsigned playerId, int64_t nowUsec)
    {
        auto it = m_fullAt.find(playerId);
        const int64_t fullAt = it == m_fullAt.end() || it->second < nowUsec ? nowUsec : it->second;
        const int64_t next = fullAt + m_intervalUsec;
        const int64_t over = next - nowUsec - int64_t(m_burst) * m_intervalUsec;
        if (over > 0)
            return over;
        if (it == m_fullAt.end())
            m_fullAt.emplace(playerId, next);
        else
            it->second = next;
        return 0;
    }

    bool IsOver(unsigned playerId, int64_t nowUsec) { return Take(playerId, nowUsec) != 0; }

    // A player who left the server: his bucket goes with him.
    void Forget(unsigned playerId) { m_fullAt.erase(playerId); }
    unsigned Burst() const { return m_burst; }
    int64_t IntervalUsec() const { return m_intervalUsec; }

private:
    const unsigned m_burst;
    const int64_t m_intervalUsec;
    std::map<unsigned, int64_t> m_fullAt; // player id -> when his bucket is full again
};

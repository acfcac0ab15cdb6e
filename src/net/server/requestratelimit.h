#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

// A per-player limit on one kind of request: at most `count` of them within any `periodSec`
// seconds. Times are the monotonic clock's microseconds. Lobby thread only.
class RequestRateLimit
{
public:
    RequestRateLimit(size_t count, unsigned periodSec) : m_count(count), m_periodUsec(int64_t(periodSec) * 1000000) {}

    // True when this request would pass the limit: it is then not counted. Otherwise it is
    // counted, and false.
    bool IsOver(unsigned playerId, int64_t nowUsec)
    {
        std::deque<int64_t> &times = m_times[playerId];
        while (!times.empty() && nowUsec - times.front() >= m_periodUsec)
            times.pop_front();
        if (times.size() >= m_count)
            return true;
        times.push_back(nowUsec);
        return false;
    }

    // A player who left the server: his counts go with him.
    void Forget(unsigned playerId) { m_times.erase(playerId); }

private:
    const size_t m_count;
    const int64_t m_periodUsec;
    std::map<unsigned, std::deque<int64_t>> m_times; // player id -> times of recent requests
};

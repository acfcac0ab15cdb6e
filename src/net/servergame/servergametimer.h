#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/io_context.hpp>

#include "net/asiomonotonicclock.h"

// One timer of a server table on the lobby's I/O context. Arming replaces the pending wait;
// a handler runs only for the latest arming that was neither cancelled nor replaced, even
// when an older wait had already expired and was queued (Asio would run that one with
// success). The handler itself keeps its table alive.
class ServerGameTimer
{
public:
    explicit ServerGameTimer(boost::asio::io_context &io) : m_timer(io) {}
    ServerGameTimer(const ServerGameTimer &) = delete;
    ServerGameTimer &operator=(const ServerGameTimer &) = delete;

    void Arm(std::chrono::milliseconds delay, std::function<void()> handler)
    {
        const uint64_t generation = ++m_generation;
        m_pending = true;
        m_timer.expires_after(delay);
        m_timer.async_wait([this, generation, handler = std::move(handler)](const boost::system::error_code &ec) {
            if (ec || generation != m_generation)
                return;
            m_pending = false;
            handler();
        });
    }

    void Cancel()
    {
        ++m_generation;
        m_pending = false;
        m_timer.cancel();
    }

    bool IsPending() const { return m_pending; }

private:
    boost::asio::basic_waitable_timer<AsioMonotonicClock> m_timer;
    uint64_t m_generation = 0;
    bool m_pending = false;
};

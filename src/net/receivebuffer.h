#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>

#include "net/netpacketvalidator.h"

class NetPacket;
class SessionData;

// The incoming side of one session: cuts packets out of what arrives, parses and validates
// them and hands the valid ones to the session's owner in arrival order.
//
// One session gets the I/O thread for a bounded turn at a time: what one read brought is
// handled PacketsPerTurn packets per turn, and the next turn is posted behind everything the
// I/O context holds by then (other sessions' reads, the sends, the timers). Nothing more is
// read from the connection until what was read has been handled, so a peer that sends faster
// than it is served fills its own socket, not the server's time or memory. A session that is
// closed, or whose peer hung up, gets none of what it still had queued.
//
// A server's session is also paced over time: the processor time that handling its packets
// takes (parsing included) is charged to it, and it earns WorkPerSecond of it back each
// second, up to WorkBurst. A session in debt gets its next turn from a timer once the debt is
// repaid, so that whatever a peer pipelines and however costly each request is, it makes the
// thread work for it a bounded share of the time, and a few flooders leave the rest to the
// lobby's sends, the tables and everyone else. An honest client stays far within it.
class ReceiveBuffer : public std::enable_shared_from_this<ReceiveBuffer>
{
public:
    // The most packets of one session handled in one turn of the I/O thread. A lobby request
    // takes some microseconds, so a turn stays well under a millisecond, and a session that
    // pipelines hundreds of requests gets no more of the thread than one that sends a few.
    static constexpr size_t PacketsPerTurn = 4;
    // The processor time a paced session may take of the I/O thread per second, and at once.
    static constexpr std::chrono::microseconds WorkPerSecond{25000};
    static constexpr std::chrono::microseconds WorkBurst{5000};
    // A paced session's turn ends early once it has taken this long: a few costly requests
    // (avatars) then hold the others up no longer than a few cheap ones.
    static constexpr std::chrono::microseconds TurnSlice{500};

    // From now on this session's turns are paced at that much processor time per second (a
    // server's sessions; a client's own connection to its server is not).
    void PaceWork(std::chrono::microseconds perSecond = WorkPerSecond)
    {
        m_paced = perSecond.count() > 0;
        m_workPerSecond = perSecond;
    }
    // Processor time charged to this session so far, and how often it waited for its credit.
    std::chrono::nanoseconds WorkCharged() const { return m_workCharged; }
    uint64_t PacedWaits() const { return m_pacedWaits; }

    virtual ~ReceiveBuffer() = default;

    virtual void StartAsyncRead(std::shared_ptr<SessionData> session) = 0;
    virtual void HandleRead(std::shared_ptr<SessionData> session, const boost::system::error_code &error,
                            size_t bytesRead) = 0;
    virtual void HandleMessage(std::shared_ptr<SessionData> session, const std::string &message) = 0;

    // Packets read and not handled yet.
    size_t QueuedPackets() const { return m_readyPackets.size(); }

    // Charges the processor time of its scope's work on the I/O thread to this session: its
    // turns, its reads, and the writes of what its requests made the server send it.
    class ChargedWork
    {
    public:
        explicit ChargedWork(ReceiveBuffer &buffer);
        ~ChargedWork();
        // The processor time taken so far in this scope.
        std::chrono::nanoseconds Elapsed() const;
        ChargedWork(const ChargedWork &) = delete;
        ChargedWork &operator=(const ChargedWork &) = delete;

    private:
        ReceiveBuffer &m_buffer;
        std::chrono::nanoseconds m_start;
    };

    // True while work of this session is being charged (its turn: what is sent to it now
    // answers its own request).
    bool Charging() const { return m_charging.load(std::memory_order_relaxed) > 0; }

    // The one validator of the process, read-only after start-up and shared without a lock.
    static const NetPacketValidator validator;

protected:
    void QueuePacket(std::shared_ptr<NetPacket> packet) { m_readyPackets.push_back(std::move(packet)); }
    // Handles a turn of the queued packets now, unless a turn is posted already; the rest
    // follow in posted turns, and Drained is called once none is left.
    void HandleQueued(const std::shared_ptr<SessionData> &session);
    // The same with the first turn posted too, for a caller that cannot bound how often it
    // is called from one handler.
    void PostQueued(const std::shared_ptr<SessionData> &session);
    // For a read that queued no packet: Drained is called once this session owes no work, now
    // or from a timer while it is in debt, so that input which queues nothing is paced too.
    void WaitForCredit(const std::shared_ptr<SessionData> &session);
    // Everything read is handled: the connection may be read again.
    virtual void Drained(const std::shared_ptr<SessionData> &session) = 0;
    void DropQueued() { m_readyPackets.clear(); }

private:
    void HandleTurn(const std::shared_ptr<SessionData> &session);
    // The next turn: posted behind what is ready, or from a timer while this session is in debt.
    void ContinueLater(const std::shared_ptr<SessionData> &session);
    void RunLaterTurn(const std::shared_ptr<SessionData> &session);
    // The credit's debt now, after what was earned since it was last looked at; zero if none.
    std::chrono::nanoseconds Debt();

    std::deque<std::shared_ptr<NetPacket>> m_readyPackets;
    bool m_turnPosted = false;
    bool m_paced = false;
    std::chrono::microseconds m_workPerSecond = WorkPerSecond;
    std::chrono::nanoseconds m_credit = WorkBurst;
    std::chrono::steady_clock::time_point m_creditAt = std::chrono::steady_clock::now();
    std::chrono::nanoseconds m_workCharged{0};
    uint64_t m_pacedWaits = 0;
    // Read by the senders of a client's own connection on another thread.
    std::atomic<unsigned> m_charging{0};
    std::unique_ptr<boost::asio::steady_timer> m_waitTimer;
};

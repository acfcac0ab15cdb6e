#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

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
class ReceiveBuffer : public std::enable_shared_from_this<ReceiveBuffer>
{
public:
    // The most packets of one session handled in one turn of the I/O thread. A lobby request
    // takes some microseconds, so a turn stays well under a millisecond, and a session that
    // pipelines hundreds of requests gets no more of the thread than one that sends a few.
    static constexpr size_t PacketsPerTurn = 4;

    virtual ~ReceiveBuffer() = default;

    virtual void StartAsyncRead(std::shared_ptr<SessionData> session) = 0;
    virtual void HandleRead(std::shared_ptr<SessionData> session, const boost::system::error_code &error,
                            size_t bytesRead) = 0;
    virtual void HandleMessage(std::shared_ptr<SessionData> session, const std::string &message) = 0;

    // Packets read and not handled yet.
    size_t QueuedPackets() const { return m_readyPackets.size(); }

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
    // Everything read is handled: the connection may be read again.
    virtual void Drained(const std::shared_ptr<SessionData> &session) = 0;
    void DropQueued() { m_readyPackets.clear(); }

private:
    void HandleTurn(const std::shared_ptr<SessionData> &session);
    void PostTurn(const std::shared_ptr<SessionData> &session);

    std::deque<std::shared_ptr<NetPacket>> m_readyPackets;
    bool m_turnPosted = false;
};

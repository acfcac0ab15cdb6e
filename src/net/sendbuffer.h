#pragma once

#include <memory>
#include <mutex>

#include <boost/system/error_code.hpp>

#include "net/asiotypes.h"

class FramedPackets;
class NetPacket;
class SessionData;

// The outgoing side of one session. SenderHelper holds sendMutex around storing a packet and
// starting the next write; the write completions take it themselves.
//
// Storing and writing are two steps: a store only queues the bytes behind those queued
// before, and AsyncSendNextPacket starts a write of everything queued unless one is in
// flight (whose completion then takes them). So a broadcast can queue its bytes for many
// sessions at once and leave the system calls to later handlers, and whatever is queued for
// one session afterwards still leaves behind them.
class SendBuffer : public std::enable_shared_from_this<SendBuffer>
{
public:
    virtual ~SendBuffer() = default;

    virtual void SetCloseAfterSend() = 0;
    virtual void AsyncSendNextPacket(std::shared_ptr<SessionData> session) = 0;
    virtual void InternalStorePacket(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet) = 0;
    // Queues frames that were serialised once for many sessions.
    virtual void InternalStoreFrames(std::shared_ptr<SessionData> session, const FramedPackets &frames) = 0;
    virtual void HandleWrite(std::shared_ptr<TcpSocket> socket, const boost::system::error_code &error) = 0;

    // Caller holds the send mutex. True when queued bytes need a later AsyncSendNextPacket
    // that nobody has arranged yet (no write in flight whose completion would take them, no
    // flush already asked for); the caller then arranges it and the buffer counts it as asked
    // for until FlushTaken.
    virtual bool ClaimFlush() { return false; }
    void FlushTaken() { m_flushClaimed = false; }

    std::mutex &GetSendMutex() { return m_sendMutex; }

protected:
    std::mutex m_sendMutex;
    bool m_flushClaimed = false;
};

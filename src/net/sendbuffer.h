#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <boost/system/error_code.hpp>

#include "net/asiotypes.h"

class FramedPackets;
class NetPacket;
class SessionData;

// Where a send buffer hands a session whose queued broadcast bytes wait for a write: the
// sender's sliced flush handler, which starts those writes a few at a time.
class FlushQueue
{
public:
    virtual ~FlushQueue() = default;
    // Any thread; may be called under the session's send mutex.
    virtual void Add(const std::shared_ptr<SessionData> &session) = 0;
};

// The outgoing side of one session. SenderHelper holds sendMutex around storing a packet and
// starting the next write; the write completions take it themselves.
//
// Storing and writing are two steps: a store only queues the bytes behind those queued
// before, and AsyncSendNextPacket starts a write of everything queued unless one is in
// flight (whose completion then takes them). So a broadcast can queue its bytes for many
// sessions at once and leave the system calls to later handlers, and whatever is queued for
// one session afterwards still leaves behind them.
//
// A write completion starts the next write at once only when a direct packet waits among the
// pending bytes; bytes that only broadcasts queued go back to the flush queue, so that the
// completions of thousands of writes never make thousands of system calls in a row.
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
    // Caller holds the send mutex. The pending bytes include a direct packet: the next write
    // starts as soon as the one in flight completes.
    void MarkUrgent() { m_urgent = true; }
    // Caller holds the send mutex. Where queued bytes go when a write completes with no direct
    // packet pending; without one the completion writes them itself.
    void SetFlushQueue(const std::shared_ptr<FlushQueue> &queue)
    {
        if (m_flushQueue.expired())
            m_flushQueue = queue;
    }

    std::mutex &GetSendMutex() { return m_sendMutex; }

protected:
    // Caller holds the send mutex. Bytes stored for a session during its own turn answer its
    // request: the writes that carry them are charged to it, as the handling was.
    void NoteAnswer(const std::shared_ptr<SessionData> &session);
    // Caller holds the send mutex. Whether what is stored now includes an answer, and forgets it.
    bool TakeAnswer()
    {
        const bool answer = m_answerStored;
        m_answerStored = false;
        return answer;
    }

    // Caller holds the send mutex and knows whether bytes are pending after a completed write.
    // True when they were handed to the flush queue (or it has them already) rather than
    // needing a write now.
    bool DeferToFlushQueue(bool pending, const std::shared_ptr<SessionData> &session)
    {
        if (!pending || m_urgent || !session)
            return false;
        std::shared_ptr<FlushQueue> queue = m_flushQueue.lock();
        if (!queue)
            return false;
        if (!m_flushClaimed) {
            m_flushClaimed = true;
            queue->Add(session);
        }
        return true;
    }

    // Who a failed send is about: the server (logged in full), a peer that did not read or
    // whose connection broke (within its address's and all peers' log budgets, since it may
    // reconnect and do it again at once), or a peer that simply left (a verbose line).
    enum class Blame { Server, Peer, PeerLeft };
    static void LogSendFailure(const SessionData &session, const std::string &what, Blame blame);

    std::mutex m_sendMutex;
    bool m_flushClaimed = false;
    bool m_urgent = false; // a direct packet is among the pending bytes
    bool m_answerStored = false; // an answer to the session's own request is among them
    std::weak_ptr<FlushQueue> m_flushQueue;
};

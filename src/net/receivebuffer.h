#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include <boost/system/error_code.hpp>

#include "net/netpacketvalidator.h"
#include "net/workshare.h"

class NetPacket;
class SessionData;

// The incoming side of one session: cuts packets out of what arrives, parses and validates
// them and hands the valid ones to the session's owner in arrival order.
//
// One session gets the I/O thread for a bounded turn at a time: what one read brought is
// handled PacketsPerTurn packets per turn, and nothing more is read from the connection until
// what was read has been handled, so a peer that sends faster than it is served fills its own
// socket, not the server's time or memory. Without a share the next turn is posted behind
// everything the I/O context holds by then.
//
// A server's session takes part in the thread's share (WorkShare): the time that handling its
// packets takes (parsing included) is charged to its client, its later turns wait in the
// share, and the client that has used least lately goes first. While no other client waits,
// a read's first turn runs at once, so that a client alone is served at full speed.
//
// A peer that has closed its side (a TCP FIN, a websocket close) still has what it sent
// before handled in order, as its last words: at the lowest priority, and at most
// LastWordsBound packets of it once the close is seen; the rest is dropped with the session.
// A session closed by its owner gets none of what it still had queued.
class ReceiveBuffer : public std::enable_shared_from_this<ReceiveBuffer>
{
public:
    // The most packets of one session handled in one turn of the I/O thread. A lobby request
    // takes some microseconds, so a turn stays well under a millisecond, and a session that
    // pipelines hundreds of requests gets no more of the thread than one that sends a few.
    static constexpr size_t PacketsPerTurn = 4;
    // A sliced session's turn ends early once it has taken this long: a few costly requests
    // (avatars) then hold the others up no longer than a few cheap ones.
    static constexpr std::chrono::microseconds TurnSlice{500};
    // The most packets handled for a peer once its close is seen: an honest client's last
    // requests fit (a thousand look-ups), a closed flooder's backlog beyond it is dropped.
    static constexpr size_t LastWordsBound = 1024;

    // From now on this session's turns end at TurnSlice (a server's sessions; a client's own
    // connection to its server is not sliced).
    void PaceWork() { m_sliced = true; }
    // From now on this session's work is charged to its client in that share, its later turns
    // wait there, and its turns are sliced. The membership is held as long as this buffer
    // (without a share too, for the bound of sessions per address).
    void ShareWork(const std::shared_ptr<WorkShare> &share, WorkShare::Membership client)
    {
        m_share = share;
        m_client = std::move(client);
        m_sliced = true;
    }
    // The session is closed: it no longer counts among its client's sessions, whatever still
    // holds it while its connection lingers. Work still charged to it (the end of the turn
    // that closed it) goes to its client's standing all the same.
    void LeaveShare();
    // Queues other work of this session's (outside its turns) as a turn of its client in the
    // share, behind its client's earlier turns; false without a share (or once it left it).
    bool QueueInShare(WorkShare::Task task);
    // Time charged to this session so far.
    std::chrono::nanoseconds WorkCharged() const { return m_workCharged; }
    // The peer has closed its side: what is queued is handled as its last words (bounded, at
    // the lowest priority), and the session is reported closed once they are through. A
    // transport that can read no more (a websocket whose close was received) calls this.
    void PeerClosed(const std::shared_ptr<SessionData> &session);
    // Whether the session should stay open for its last words although its sends failed: its
    // peer has closed its side (a websocket close) and they are not through yet; they are
    // handled at the lowest priority from now on. The session ends with them: after
    // PeerClosed once they are drained, in any case at LastWordsBound.
    bool KeepsLastWords(const std::shared_ptr<SessionData> &session);

    virtual ~ReceiveBuffer() = default;

    virtual void StartAsyncRead(std::shared_ptr<SessionData> session) = 0;
    virtual void HandleRead(std::shared_ptr<SessionData> session, const boost::system::error_code &error,
                            size_t bytesRead) = 0;
    virtual void HandleMessage(std::shared_ptr<SessionData> session, const std::string &message) = 0;

    // Packets read and not handled yet.
    size_t QueuedPackets() const { return m_readyPackets.size(); }

    // Charges the time of its scope's work on the I/O thread to this session and its client:
    // its turns, its reads, and the writes of what its requests made the server send it (read on
    // the steady clock, which costs no system call). A scope opened inside another one (a
    // queued login completed in another session's turn) is charged to its own session only:
    // its time is taken off the outer scope's charge.
    class ChargedWork
    {
    public:
        explicit ChargedWork(ReceiveBuffer &buffer);
        ~ChargedWork();
        // The time taken so far in this scope.
        std::chrono::nanoseconds Elapsed() const;
        ChargedWork(const ChargedWork &) = delete;
        ChargedWork &operator=(const ChargedWork &) = delete;

    private:
        ReceiveBuffer &m_buffer;
        std::chrono::nanoseconds m_start;
        ChargedWork *m_outer;
        std::chrono::nanoseconds m_inner{0};
    };

    // True while work of this session is being charged (its turn: what is sent to it now
    // answers its own request).
    bool Charging() const { return m_charging.load(std::memory_order_relaxed) > 0; }

    // The one validator of the process, read-only after start-up and shared without a lock.
    static const NetPacketValidator validator;

protected:
    // The session ends for what its peer sent: its client's next logins are spaced.
    void NoteFault();
    void QueuePacket(std::shared_ptr<NetPacket> packet) { m_readyPackets.push_back(std::move(packet)); }
    // Handles a turn of the queued packets now, unless a turn is posted already; the rest
    // follow in posted turns, and Drained is called once none is left.
    void HandleQueued(const std::shared_ptr<SessionData> &session);
    // The same with the first turn posted too, for a caller that cannot bound how often it
    // is called from one handler.
    void PostQueued(const std::shared_ptr<SessionData> &session);
    // For a read that queued no packet: Drained is called now, or once this client's turn
    // comes round while others wait for the thread, so that input which queues nothing waits
    // its turn as requests do.
    void WaitForCredit(const std::shared_ptr<SessionData> &session);
    // For a read of a session that is over (a connection that waits for its peer's close):
    // Drained is called once no other work waits for the thread, as a closed peer's last words
    // are handled, so that what such a peer goes on sending never holds up the others.
    void AfterOthers(const std::shared_ptr<SessionData> &session);
    // Everything read is handled: the connection may be read again.
    virtual void Drained(const std::shared_ptr<SessionData> &session) = 0;
    void DropQueued() { m_readyPackets.clear(); }

private:
    void HandleTurn(const std::shared_ptr<SessionData> &session);
    // The next turn: queued in the share, or posted behind what is ready without one.
    void ContinueLater(const std::shared_ptr<SessionData> &session);
    void RunLaterTurn(const std::shared_ptr<SessionData> &session);
    // Looks at the peer's end once per read: a peer that only closed its sending has its
    // queue handled as last words from now on; one that is gone has it dropped and the
    // session reported closed (true).
    bool SeePeerClosed(const std::shared_ptr<SessionData> &session);
    // A closed peer's words beyond the bound: dropped, and the session reported closed.
    // Returns whether it did so.
    bool CutLastWords(const std::shared_ptr<SessionData> &session);
    void Charge(std::chrono::nanoseconds spent);

    std::deque<std::shared_ptr<NetPacket>> m_readyPackets;
    bool m_turnPosted = false;
    bool m_sliced = false;
    // Weak: the share's queue holds this buffer while a turn of it waits there.
    std::weak_ptr<WorkShare> m_share;
    WorkShare::Membership m_client;
    // The client's key once the session has left the share.
    std::string m_leftClient;
    std::chrono::nanoseconds m_workCharged{0};
    bool m_peerClosed = false;
    bool m_lookedSinceRead = false;
    // Set by PeerClosed: nothing more will be read, so the session ends once drained.
    bool m_closeWhenDrained = false;
    size_t m_lastWordsLeft = LastWordsBound;
    // Read by the senders of a client's own connection on another thread.
    std::atomic<unsigned> m_charging{0};
};

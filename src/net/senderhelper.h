#pragma once

#include <chrono>
#include <list>
#include <memory>

#include <boost/asio/io_context.hpp>

#include "net/workshare.h"

class FramedPackets;
class NetPacket;
class SessionData;

// The one way to send to a session: stores packets in the session's send buffer and starts
// the write, under that buffer's mutex. Never throws; a failure is logged, and a packet that
// cannot be queued closes the session (the send buffer sees to that).
//
// Send starts the write at once. Queue, for broadcasts, only stores: the writes of the
// sessions it reached start later, a few at a time, from handlers posted to the helper's I/O
// context (which must be the one that runs those sessions), so that a broadcast to thousands
// of sessions does not hold that thread in one handler for thousands of system calls; bytes
// queued while a session's write is in flight go the same way once it completes. Every
// packet for a session still passes through its one send buffer, so a packet queued and a
// packet sent later to the same session arrive in that order.
class SenderHelper
{
public:
    explicit SenderHelper(std::shared_ptr<boost::asio::io_context> ioContext);

    void Send(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet);
    // The packets go out in list order under one lock; empty entries are skipped.
    void Send(std::shared_ptr<SessionData> session, const std::list<std::shared_ptr<NetPacket>> &packets);
    void Send(std::shared_ptr<SessionData> session, const FramedPackets &frames);
    // Stores the frames; the write follows from a posted handler or the write in flight.
    void Queue(std::shared_ptr<SessionData> session, const FramedPackets &frames);
    // Closes the connection once everything queued has been written.
    void SetCloseAfterSend(std::shared_ptr<SessionData> session);
    // From now on the flushes of what was queued for many sessions also take turns in that
    // share as one client of their own, weighted (FlushWeight) and charged what they take,
    // beside the slice they take at every pass of the thread. Call before the I/O thread runs.
    void ShareFlushes(const std::shared_ptr<WorkShare> &share);
    // The client the flushes are in the share, and its weight there: it writes for many
    // sessions, so while a flooder waits too it gets sixteen times his time in the share (a
    // line to everyone is not held up by the cheap turns of one client, nor by the costly
    // turns of ten), and a player's turn waits for a few slices of it at most.
    static constexpr const char *FlushClient = "lobby broadcasts";
    static constexpr double FlushWeight = 16;
    // The slice the flushes take at every pass of the thread while that many clients wait in
    // the share: a player's turn that waits behind the turns of those clients also waits
    // behind as many of these, one per pass, so together they are kept to FlushPassBudget
    // (0.5 ms each while few clients wait, 50 µs, about one cheap turn, once a hundred do). At
    // 0.5 ms throughout a hundred addresses flooding held a player's look-up at 25-80 ms; at
    // 50 µs throughout four addresses logging in a loop held the line to everyone at 200-240 ms.
    static constexpr std::chrono::microseconds FlushPassBudget{5000};
    static constexpr std::chrono::microseconds FlushPassSliceMin{50};
    static constexpr std::chrono::microseconds FlushPassSliceMax{500};
    static std::chrono::microseconds FlushPassSlice(size_t waitingClients);

private:
    class Flusher;

    std::shared_ptr<boost::asio::io_context> m_ioContext;
    std::shared_ptr<Flusher> m_flusher;
};

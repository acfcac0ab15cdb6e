/*
 * Queues framed packets for one TCP or TLS session and sends them with one asynchronous write at a
 * time. Storing appends to m_pending; starting a write swaps that with the empty m_inFlight, whose
 * blocks the socket reads until the completion clears them and sees to the write of what has
 * gathered since. This state is shared under the send mutex, which the completion takes itself.
 * After the first failure m_failed stays set, so later packets are dropped while the session is
 * being closed.
 */
#include "net/asiosendbuffer.h"

#include <algorithm>
#include <optional>
#include <cstring>
#include <string>

#include <boost/asio/write.hpp>

#include "core/loghelper.h"
#include "net/framedpackets.h"
#include "net/logbudget.h"
#include "net/netpacket.h"
#include "net/receivebuffer.h"
#include "net/sessiondata.h"

namespace {

// Null for a null socket, so that StartWrite and CompleteWrite can test one pointer for both
// transports.
TcpSocket::lowest_layer_type *lowestLayer(const std::shared_ptr<TcpSocket> &socket)
{
    return socket ? &socket->lowest_layer() : nullptr;
}

TcpSocket::lowest_layer_type *lowestLayer(const std::shared_ptr<SslStream> &stream)
{
    return stream ? &stream->lowest_layer() : nullptr;
}

std::string exceptionText(const std::exception &e)
{
    return e.what();
}

} // namespace

// Only sets a mark: the socket is closed by the StartWrite that finds nothing pending, so bytes
// queued before still go out. With no write in flight, it takes a further AsyncSendNextPacket to
// get there.
void AsioSendBuffer::SetCloseAfterSend()
{
    m_closeAfterSend = true;
}

// Drops the waiting bytes and the close mark, but leaves m_failed and m_writing alone: a failed
// buffer stays failed, and a running write stays known until its completion.
void AsioSendBuffer::ClearCounters()
{
    m_pending.Clear();
    // Blocks that a write still reads from go back when it completes.
    if (!m_writing)
        m_inFlight.Clear();
    m_closeAfterSend = false;
    m_urgent = false;
}

// Subtracting from the capacity cannot wrap, because bytes are appended only after this check and
// Size() thus stays within it. With 1048000 bytes pending, 576 more fit and 577 do not.
bool AsioSendBuffer::MakeRoom(size_t size)
{
    return size <= MaxCapacity - m_pending.Size();
}

// The first failure alone is logged and reported; the stores that follow find m_failed set and
// return.
void AsioSendBuffer::FailSession(const std::shared_ptr<SessionData> &session, const std::string &reason, Blame blame)
{
    if (m_failed)
        return;
    m_failed = true;
    LogSendFailure(*session, reason + ", closing session", blame);
    // The caller holds the send mutex; the owner hears of it on the session's thread.
    session->PostReportClosed();
}

void AsioSendBuffer::InternalStorePacket(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet)
{
    // Held weakly: the completion and the failure paths find the session through this without
    // keeping it alive.
    m_session = session;
    if (m_failed || !packet || !packet->GetEnvelope())
        return;
    TavolexMessage &envelope = *packet->GetEnvelope();
    const size_t size = envelope.ByteSizeLong();
    const int type = envelope.messagetype();
    // A peer drops the connection on a frame over the limit, so it is never sent.
    if (size > NetPacket::MaxSize) {
        FailSession(session, FramedPackets::RefusalText(type, size));
        return;
    }
    // The length prefix needs room too: an envelope of 384 bytes takes 388.
    if (!MakeRoom(size + NetPacket::HeaderSize)) {
        FailSession(session, "Send buffer full, cannot queue packet of type " + std::to_string(type), Blame::Peer);
        return;
    }
    FramedPackets::WriteFrame(envelope, size, m_pending.Append(size + NetPacket::HeaderSize));
    NoteAnswer(session);
}

// The frames go in together or not at all. Bytes and a refusal can come in one call: the bytes are
// queued first, then the session fails.
void AsioSendBuffer::InternalStoreFrames(std::shared_ptr<SessionData> session, const FramedPackets &frames)
{
    m_session = session;
    if (m_failed)
        return;
    const std::string &bytes = frames.Bytes();
    if (!bytes.empty() && EncodeToBuf(bytes.data(), bytes.size()) != 0) {
        FailSession(session, "Send buffer full, cannot queue packet of type " + std::to_string(frames.FirstType()),
                    Blame::Peer);
        return;
    }
    NoteAnswer(session);
    if (!frames.Refusal().empty())
        FailSession(session, frames.Refusal());
}

// A write in flight needs no flush, since its completion looks after the pending bytes. The claim
// keeps a second caller from asking for the same flush.
bool AsioSendBuffer::ClaimFlush()
{
    if (m_flushClaimed || m_writing || m_pending.Size() == 0)
        return false;
    m_flushClaimed = true;
    return true;
}

// On -1 the pending bytes are unchanged; failing the session is left to the caller.
int AsioSendBuffer::EncodeToBuf(const void *data, size_t size)
{
    if (!MakeRoom(size))
        return -1;
    m_pending.Append(data, size);
    return 0;
}

// If the session is closed, or its transport is missing or not open, the queued bytes are thrown
// away, since no later write could carry them. An exception ends the same way.
void AsioSendBuffer::AsyncSendNextPacket(std::shared_ptr<SessionData> session)
{
    if (!session)
        return;
    m_session = session;
    try {
        if (session->GetState() == SessionData::SessionStateClosed) {
            ClearCounters();
            return;
        }
        if (session->IsSsl()) {
            std::shared_ptr<SslStream> stream = session->GetSslStream();
            if (stream && stream->lowest_layer().is_open()) {
                AsyncSendNextPacketSsl(stream);
                return;
            }
        } else {
            std::shared_ptr<TcpSocket> socket = session->GetAsioSocket();
            if (socket && socket->is_open()) {
                AsyncSendNextPacket(socket);
                return;
            }
        }
        ClearCounters();
    } catch (const std::exception &e) {
        internal_log_err("Exception in AsyncSendNextPacket: " + exceptionText(e) + "\n");
        ClearCounters();
    } catch (...) {
        internal_log_err("Unknown exception in AsyncSendNextPacket\n");
        ClearCounters();
    }
}

void AsioSendBuffer::AsyncSendNextPacket(std::shared_ptr<TcpSocket> socket)
{
    StartWrite(socket, lowestLayer(socket));
}

void AsioSendBuffer::AsyncSendNextPacketSsl(std::shared_ptr<SslStream> stream)
{
    StartWrite(stream, lowestLayer(stream));
}

template <class Stream>
void AsioSendBuffer::StartWrite(const std::shared_ptr<Stream> &stream, TcpSocket::lowest_layer_type *socket)
{
    if (!stream || !socket || !socket->is_open()) {
        ClearCounters();
        return;
    }
    if (m_writing)
        return; // the pending bytes leave with the next write
    // m_inFlight is empty whenever m_writing is false, so the swap takes all pending bytes in
    // order and leaves an empty m_pending for stores made during the write.
    m_inFlight.Swap(m_pending);
    m_urgent = false;
    m_inFlightAnswer = TakeAnswer();
    if (m_inFlight.Size() == 0) {
        if (m_closeAfterSend) {
            boost::system::error_code ec;
            socket->close(ec);
            m_closeAfterSend = false;
        }
        return;
    }
    const bool isSsl = std::is_same<Stream, SslStream>::value;
    try {
        // The handler owns the buffer and the stream, so the blocks being written outlive a
        // session that goes away before the write completes.
        std::shared_ptr<AsioSendBuffer> self = std::static_pointer_cast<AsioSendBuffer>(shared_from_this());
        boost::asio::async_write(*stream, m_inFlight.Buffers(),
                                 [self, stream](const boost::system::error_code &error, size_t) {
                                     self->WriteDone(stream, error);
                                 });
        // Set after the call in good time: Asio never runs the handler inside async_write, and the
        // completion needs the send mutex that the caller still holds. If async_write throws, the
        // flag stays false.
        m_writing = true;
    } catch (const std::exception &e) {
        m_inFlight.Clear();
        const std::string what = exceptionText(e);
        if (std::shared_ptr<SessionData> session = m_session.lock())
            FailSession(session, std::string("Exception starting async_write ") + (isSsl ? "SSL" : "TCP") + ": " + what);
        else
            internal_log_err(std::string("Exception starting async_write ") + (isSsl ? "SSL" : "TCP") + ": " + what + "\n");
    }
}

// The overloads on the stream type let the one handler in StartWrite reach the virtual method of
// its transport.
void AsioSendBuffer::WriteDone(const std::shared_ptr<TcpSocket> &socket, const boost::system::error_code &error)
{
    HandleWrite(socket, error);
}

void AsioSendBuffer::WriteDone(const std::shared_ptr<SslStream> &stream, const boost::system::error_code &error)
{
    HandleWriteSsl(stream, error);
}

void AsioSendBuffer::HandleWrite(std::shared_ptr<TcpSocket> socket, const boost::system::error_code &error)
{
    CompleteWrite(socket, lowestLayer(socket), error, "HandleWrite");
}

void AsioSendBuffer::HandleWriteSsl(std::shared_ptr<SslStream> stream, const boost::system::error_code &error)
{
    CompleteWrite(stream, lowestLayer(stream), error, "HandleWriteSsl");
}

template <class Stream>
void AsioSendBuffer::CompleteWrite(const std::shared_ptr<Stream> &stream, TcpSocket::lowest_layer_type *socket,
                                   const boost::system::error_code &error, const char *name)
{
    std::shared_ptr<SessionData> session;
    // The session whose answer this write carried pays for its completion and for the write of
    // what waits behind it (on the thread of its receive buffer, which runs the completions).
    std::optional<ReceiveBuffer::ChargedWork> charged;
    std::shared_ptr<ReceiveBuffer> receiver;
    // Read before the lock: while m_writing is set, StartWrite returns before it changes this
    // flag.
    if (m_inFlightAnswer) {
        if (std::shared_ptr<SessionData> asker = m_session.lock())
            receiver = asker->GetReceiveBuffer();
        if (receiver)
            charged.emplace(*receiver);
    }
    try {
        std::unique_lock<std::mutex> lock(m_sendMutex);
        // Reset first, because ClearCounters and StartWrite below both go by it.
        m_writing = false;
        m_inFlight.Clear();
        if (!stream) {
            ClearCounters();
            return;
        }
        if (!error) {
            const bool pending = m_pending.Size() != 0 && !m_closeAfterSend;
            if (pending)
                session = m_session.lock(); // let go of only after the lock
            // StartWrite is wanted even with nothing pending, as it then closes the socket if the
            // close mark is set.
            if (!DeferToFlushQueue(pending, session))
                StartWrite(stream, socket);
            return;
        }
        ClearCounters();
        // The operation was cancelled on this side, for example by closing the socket, so there is
        // no failure to report.
        if (error == boost::asio::error::operation_aborted)
            return;
        session = m_session.lock();
        lock.unlock();
        // The peer's connection broke (it left, or reset it): within its log budget.
        const std::string line = std::string(name) + " error: " + error.message();
        if (session)
            LogSendFailure(*session, line, Blame::Peer);
        else
            LogBudget::Peers().Error(line + "\n");
    } catch (const std::exception &e) {
        internal_log_err(std::string("Exception in ") + name + ": " + exceptionText(e) + "\n");
        // Unwinding has released the lock taken in the try block; a std::mutex must not be locked
        // twice by one thread.
        std::lock_guard<std::mutex> lock(m_sendMutex);
        ClearCounters();
        return;
    }
    // Outside the try: the owner's answer (the client ends its thread by throwing) must escape.
    if (session) {
        if (session->GetState() != SessionData::SessionStateClosed)
            session->ReportClosed();
    } else if (socket && socket->is_open()) {
        // No session is left to report to, so the socket is closed here.
        boost::system::error_code ec;
        socket->close(ec);
    }
}

/*
 * Turns the byte stream of a plain or SSL session into validated packets. A completed read lands
 * in HandleRead, ConsumeBytes adds its bytes to the count in m_inputUsed, and ScanPackets cuts
 * whole frames off the front of m_inputBuf and queues them. The next read waits for Drained, so
 * after a successful read the buffer is not written to while it is being scanned. Broken input
 * ends the session through RefusePeer, and a read that failed for a passing reason is simply
 * started again.
 */
#include "net/asioreceivebuffer.h"

#include <cstring>
#include <string>

#include "core/loghelper.h"
#include "engine/playerdata.h"
#include "net/logbudget.h"
#include "net/netpacket.h"
#include "net/sessiondata.h"

namespace {

std::string sessionPrefix(const SessionData &session)
{
    return "Session " + std::to_string(session.GetId()) + " - ";
}

// A null session counts as closed, so code past this test may dereference the pointer.
bool isClosed(const std::shared_ptr<SessionData> &session)
{
    return !session || session->GetState() == SessionData::SessionStateClosed;
}

bool isTransient(const boost::system::error_code &error)
{
    return error == boost::asio::error::interrupted || error == boost::asio::error::would_block
        || error == boost::asio::error::try_again;
}

} // namespace

void AsioReceiveBuffer::StartAsyncRead(std::shared_ptr<SessionData> session)
{
    if (isClosed(session))
        return;
    const std::string prefix = sessionPrefix(*session);
    if (session->IsSsl()) {
        std::shared_ptr<SslStream> stream = session->GetSslStream();
        if (!stream)
            internal_log_err(prefix + "SSL stream is null, cannot start async read\n");
        else if (!stream->lowest_layer().is_open())
            internal_log_err(prefix + "SSL socket is closed, cannot start async read\n");
        else
            StartRead(*stream, session);
        return;
    }
    std::shared_ptr<TcpSocket> socket = session->GetAsioSocket();
    if (!socket)
        internal_log_err(prefix + "Socket is null, cannot start async read\n");
    else if (!socket->is_open())
        internal_log_err(prefix + "Socket is closed, cannot start async read\n");
    else
        StartRead(*socket, session);
}

template <class Stream>
void AsioReceiveBuffer::StartRead(Stream &stream, const std::shared_ptr<SessionData> &session)
{
    // The completion holds this buffer and the session (and through it the stream).
    std::shared_ptr<ReceiveBuffer> self = shared_from_this();
    // The operation writes straight into the free space whenever data arrives, so m_inputBuf must
    // stay in place and m_inputUsed unchanged until the completion runs. It may deliver any part
    // of a packet, or several at once.
    stream.async_read_some(boost::asio::buffer(FreeSpace(), FreeSpaceSize()),
                           [self, session](const boost::system::error_code &error, size_t bytesRead) {
                               self->HandleRead(session, error, bytesRead);
                           });
}

void AsioReceiveBuffer::HandleRead(std::shared_ptr<SessionData> session, const boost::system::error_code &error,
                                   size_t bytesRead)
{
    // This test comes before the general closed test because closing a socket cancels its pending
    // read: an abort on a closed session is the normal end and passes without a log line.
    if (error == boost::asio::error::operation_aborted) {
        if (isClosed(session))
            return;
        internal_log_err(sessionPrefix(*session) + "read aborted while session still open, closing session\n");
        session->ReportClosed();
        return;
    }
    if (isClosed(session)) {
        internal_log_level("Session " + std::to_string(session ? session->GetId() : 0)
                               + " - HandleRead on closed session, ignoring\n",
                           2);
        return;
    }
    // No bytes were added to m_inputUsed, so the repeated read fills the same free space and a
    // partly received packet is kept.
    if (isTransient(error)) {
        PeerLine(*session, sessionPrefix(*session) + "recv transient error, retrying: " + error.message() + "\n");
        if (!isClosed(session))
            StartAsyncRead(session);
        return;
    }
    // An orderly close by the peer arrives here too, since Asio reports end of file as an error.
    if (error) {
        std::string who;
        if (std::shared_ptr<PlayerData> player = session->GetPlayerData())
            who = " player=\"" + player->GetName() + "\"";
        PeerLine(*session, "Session " + std::to_string(session->GetId()) + " (" + session->GetClientAddr() + who
                         + ") - Connection closed: " + error.message() + "\n");
        session->ReportClosed();
        return;
    }
    // The comparison must come before ConsumeBytes, which raises m_inputUsed by bytesRead.
    if (bytesRead > FreeSpaceSize()) {
        internal_log_err(sessionPrefix(*session) + "Buffer overflow prevented: bytesRead=" + std::to_string(bytesRead)
                         + " available=" + std::to_string(FreeSpaceSize()) + "\n");
        session->ReportClosed();
        return;
    }
    // The next read is started once what this one brought has been handled (Drained).
    ConsumeBytes(session, bytesRead);
}

bool AsioReceiveBuffer::ConsumeBytes(const std::shared_ptr<SessionData> &session, size_t bytesRead)
{
    m_inputUsed += bytesRead;
    {
        // The inner block ends the life of charged before the code below waits for credit or
        // handles packets, so its destructor has already run by then.
        ChargedWork charged(*this);
        ScanPackets(session);
    }
    // ScanPackets may have refused the peer. Good packets queued ahead of the broken one are then
    // not handled from here.
    if (isClosed(session))
        return false;
    // A read that completed no packet is paced as well: the next waits while the session is
    // in debt.
    if (QueuedPackets() == 0)
        WaitForCredit(session);
    else
        HandleQueued(session);
    // Handling the queued packets can close the session as well, so the state is read afresh.
    return !isClosed(session);
}

void AsioReceiveBuffer::Drained(const std::shared_ptr<SessionData> &session)
{
    StartAsyncRead(session);
}

void AsioReceiveBuffer::PeerLine(const SessionData &session, const std::string &line)
{
    // Lines that a peer can provoke go through a budget together with its address, unlike the
    // direct internal_log_err calls for faults on this side.
    ClientLogBudgets::Peers().Error(session.GetClientAddr(), line, &LogBudget::Peers());
}

// The caller must leave its scan at once afterwards, because the buffer now counts as empty. The
// session must not be null.
void AsioReceiveBuffer::RefusePeer(const std::shared_ptr<SessionData> &session, const std::string &reason)
{
    // Whatever followed in the buffer is discarded with the session.
    m_inputUsed = 0;
    NoteFault();
    PeerLine(*session, session->GetClientAddr() + " " + sessionPrefix(*session) + reason + "\n");
    session->ReportClosed();
}

void AsioReceiveBuffer::ScanPackets(const std::shared_ptr<SessionData> &session)
{
    // One read can complete several packets, so the loop runs until less than a header or only
    // part of a frame is left.
    while (m_inputUsed >= NetPacket::HeaderSize) {
        // The length is big-endian and excludes the header: bytes 0, 0, 1, 2 give 258, a frame of
        // HeaderSize + 258 bytes.
        const uint32_t length = (static_cast<uint32_t>(m_inputBuf[0]) << 24) | (static_cast<uint32_t>(m_inputBuf[1]) << 16)
            | (static_cast<uint32_t>(m_inputBuf[2]) << 8) | static_cast<uint32_t>(m_inputBuf[3]);
        // Checked as soon as the header is in, so an oversized packet is refused without waiting
        // for its body.
        if (length == 0 || length > NetPacket::MaxSize) {
            RefusePeer(session, "Invalid packet size: " + std::to_string(length) + " (max: "
                                    + std::to_string(NetPacket::MaxSize) + ") - closing connection");
            return;
        }
        const size_t frameSize = NetPacket::HeaderSize + length;
        if (m_inputUsed < frameSize)
            return; // the rest arrives with a later read
        std::shared_ptr<NetPacket> packet;
        try {
            packet = NetPacket::Create(m_inputBuf + NetPacket::HeaderSize, length);
        } catch (const std::exception &e) {
            RefusePeer(session, std::string("Packet parse error: ") + e.what());
            return;
        }
        // Bytes that are no envelope would leave the stream without a frame boundary to
        // resynchronise on, so they end the session like any other broken packet.
        if (!packet) {
            RefusePeer(session, "Packet parse error: not a valid envelope");
            return;
        }
        // Source and target can overlap, which memmove allows and memcpy does not. With 300 bytes
        // held and a frame of 120, the remaining 180 move to the front and the loop looks at them
        // as the next header.
        std::memmove(m_inputBuf, m_inputBuf + frameSize, m_inputUsed - frameSize);
        m_inputUsed -= frameSize;
        // Only a packet that passes the validator reaches the queue; the first one that fails ends
        // the scan and the session.
        if (!validator.IsValidPacket(*packet)) {
            RefusePeer(session, "Invalid packet: " + std::to_string(packet->GetEnvelope()->messagetype()));
            return;
        }
        QueuePacket(std::move(packet));
    }
}

// Bytes enter through HandleRead instead, so a call here only leaves an error line and the message
// is dropped.
void AsioReceiveBuffer::HandleMessage(std::shared_ptr<SessionData>, const std::string &)
{
    internal_log_err("AsioReceiveBuffer::HandleMessage should never be called because TCP I/O is not message based.\n");
}

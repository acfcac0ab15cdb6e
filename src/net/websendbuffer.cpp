#include "net/websendbuffer.h"

#include <string_view>
#include <system_error>
#include <vector>

#include "core/loghelper.h"
#include "net/asiosendbuffer.h"
#include "net/framedpackets.h"
#include "net/netpacket.h"
#include "net/sessiondata.h"
#include "net/websocketdata.h"
#include "net/websocketendpoint.h"

namespace {
// A block that grew past this after a burst is let go of once it has been sent, so that an
// idle session holds no more than a few broadcasts' worth.
constexpr size_t KeptCapacity = 65536;
} // namespace

void WebSendBuffer::SetCloseAfterSend()
{
    m_closeAfterSend = true;
}

void WebSendBuffer::FailSession(const std::shared_ptr<SessionData> &session, const std::string &reason, Blame blame)
{
    m_closeAfterSend = true;
    if (m_failed)
        return;
    m_failed = true;
    LogSendFailure(*session, reason + ", closing session", blame);
    // The caller holds the send mutex; the owner hears of it on the session's thread.
    session->PostReportClosed();
}

std::shared_ptr<WebSocketData> WebSendBuffer::Endpoint(const std::shared_ptr<SessionData> &session)
{
    std::shared_ptr<WebSocketData> web = session->GetWebData();
    if (!web || !web->endpoint) {
        FailSession(session, "No websocket endpoint to send to");
        return nullptr;
    }
    return web;
}

void WebSendBuffer::SendFailed(const std::shared_ptr<SessionData> &session, const std::string &what,
                               const std::error_code &ec)
{
    // A peer that left while packets were on their way to it is an ordinary end of a session.
    // Any other failure is the peer's too (it does not read, or its connection broke).
    const Blame blame = ec == std::errc::not_connected ? Blame::PeerLeft : Blame::Peer;
    FailSession(session, "Websocket send failed for " + what + ": " + ec.message(), blame);
}

void WebSendBuffer::SendStored(const std::shared_ptr<SessionData> &session)
{
    if (m_stored.empty())
        return;
    if (std::shared_ptr<WebSocketData> web = Endpoint(session)) {
        const size_t header = web->lengthPrefix ? 0 : NetPacket::HeaderSize;
        std::vector<std::string_view> messages;
        const bool whole = FramedPackets::ForEachFrame(m_stored, [&](const char *frame, size_t size) {
            messages.emplace_back(frame + header, size - header);
        });
        std::error_code ec;
        web->endpoint->SendEach(web->handle, messages, ec);
        if (ec)
            SendFailed(session,
                       std::to_string(messages.size()) + " queued packets, the first of type "
                           + std::to_string(m_firstStoredType),
                       ec);
        else if (!whole)
            FailSession(session, "Stored frames cut short after " + std::to_string(messages.size()) + " packets");
    }
    m_stored.clear();
    if (m_stored.capacity() > KeptCapacity)
        std::string().swap(m_stored);
}

bool WebSendBuffer::MakeRoom(const std::shared_ptr<SessionData> &session, size_t size, int type)
{
    // The same bound as a TCP session's send buffer; what is stored leaves within the handler
    // that stored a direct packet, or within milliseconds from the flush handler, so only a
    // session whose flushes never come reaches it.
    if (m_stored.size() + size > AsioSendBuffer::MaxCapacity) {
        FailSession(session, "Send buffer full, cannot queue packet of type " + std::to_string(type), Blame::Peer);
        return false;
    }
    if (m_stored.empty())
        m_firstStoredType = type;
    return true;
}

void WebSendBuffer::InternalStorePacket(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet)
{
    if (!session || m_failed || !packet || !packet->GetEnvelope())
        return;
    const TavolexMessage &envelope = *packet->GetEnvelope();
    const size_t size = envelope.ByteSizeLong();
    const int type = envelope.messagetype();
    // A peer refuses a message over the limit, so it is never sent; what was stored before it
    // still leaves.
    if (size > NetPacket::MaxSize) {
        FailSession(session, FramedPackets::RefusalText(type, size));
        return;
    }
    if (!MakeRoom(session, NetPacket::HeaderSize + size, type))
        return;
    const size_t at = m_stored.size();
    m_stored.resize(at + NetPacket::HeaderSize + size);
    FramedPackets::WriteFrame(envelope, size, reinterpret_cast<unsigned char *>(&m_stored[at]));
    NoteAnswer(session);
}

void WebSendBuffer::InternalStoreFrames(std::shared_ptr<SessionData> session, const FramedPackets &frames)
{
    if (!session || m_failed)
        return;
    const std::string &bytes = frames.Bytes();
    if (!bytes.empty()) {
        if (!MakeRoom(session, bytes.size(), frames.FirstType()))
            return;
        m_stored += bytes;
        NoteAnswer(session);
    }
    // The frames before a refused packet still leave, then the connection is closed.
    if (!frames.Refusal().empty())
        FailSession(session, frames.Refusal());
}

bool WebSendBuffer::ClaimFlush()
{
    if (m_flushClaimed || m_stored.empty())
        return false;
    m_flushClaimed = true;
    return true;
}

void WebSendBuffer::AsyncSendNextPacket(std::shared_ptr<SessionData> session)
{
    if (!session)
        return;
    const bool answer = TakeAnswer();
    SendStored(session);
    std::shared_ptr<WebSocketData> web = session->GetWebData();
    if (!web || !web->endpoint)
        return;
    if (answer)
        web->endpoint->ChargeWriteCompletion(web->handle);
    web->endpoint->Write(web->handle);
    if (!m_closeAfterSend)
        return;
    std::error_code ignored; // a connection that is gone already needs no close
    web->endpoint->Close(web->handle, CloseReason, ignored);
}

void WebSendBuffer::HandleWrite(std::shared_ptr<TcpSocket>, const boost::system::error_code &)
{
}

#include "net/websendbuffer.h"

#include <system_error>

#include "core/loghelper.h"
#include "net/framedpackets.h"
#include "net/netpacket.h"
#include "net/sessiondata.h"
#include "net/websocketdata.h"
#include "net/websocketendpoint.h"

void WebSendBuffer::SetCloseAfterSend()
{
    m_closeAfterSend = true;
}

void WebSendBuffer::FailSession(const std::shared_ptr<SessionData> &session, const std::string &reason)
{
    m_closeAfterSend = true;
    if (m_failed)
        return;
    m_failed = true;
    internal_log_err("Session " + std::to_string(session->GetId()) + " - " + reason + ", closing session\n");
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

void WebSendBuffer::SendMessage(const std::shared_ptr<SessionData> &session, const WebSocketData &web,
                                const std::string &message, int type)
{
    std::error_code ec;
    web.endpoint->Send(web.handle, message, ec);
    if (ec)
        FailSession(session, "Websocket send failed for packet of type " + std::to_string(type) + ": " + ec.message());
}

void WebSendBuffer::InternalStorePacket(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet)
{
    if (!session || m_failed || !packet || !packet->GetEnvelope())
        return;
    std::shared_ptr<WebSocketData> web = Endpoint(session);
    if (!web)
        return;
    const TavolexMessage &envelope = *packet->GetEnvelope();
    const size_t size = envelope.ByteSizeLong();
    const int type = envelope.messagetype();
    // A peer refuses a message over the limit, so it is never sent.
    if (size > NetPacket::MaxSize) {
        FailSession(session, FramedPackets::RefusalText(type, size));
        return;
    }
    const size_t header = web->lengthPrefix ? NetPacket::HeaderSize : 0;
    std::string message(header + size, '\0');
    auto *out = reinterpret_cast<unsigned char *>(&message[0]);
    if (web->lengthPrefix)
        FramedPackets::WriteFrame(envelope, size, out);
    else
        envelope.SerializeWithCachedSizesToArray(out);
    SendMessage(session, *web, message, type);
}

void WebSendBuffer::InternalStoreFrames(std::shared_ptr<SessionData> session, const FramedPackets &frames)
{
    if (!session || m_failed)
        return;
    std::shared_ptr<WebSocketData> web = Endpoint(session);
    if (!web)
        return;
    const size_t header = web->lengthPrefix ? 0 : NetPacket::HeaderSize;
    frames.ForEachFrame([&](const char *frame, size_t size) {
        if (m_failed)
            return;
        // A block holds one packet or a list of one kind, so its first type names it in a log line.
        SendMessage(session, *web, std::string(frame + header, size - header), frames.FirstType());
    });
    if (!m_failed && !frames.Refusal().empty())
        FailSession(session, frames.Refusal());
}

void WebSendBuffer::AsyncSendNextPacket(std::shared_ptr<SessionData> session)
{
    if (!m_closeAfterSend || !session)
        return;
    std::shared_ptr<WebSocketData> web = session->GetWebData();
    if (!web || !web->endpoint)
        return;
    std::error_code ignored; // a connection that is gone already needs no close
    web->endpoint->Close(web->handle, CloseReason, ignored);
}

void WebSendBuffer::HandleWrite(std::shared_ptr<TcpSocket>, const boost::system::error_code &)
{
}

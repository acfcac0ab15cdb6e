#include "net/websendbuffer.h"

#include <system_error>

#include "core/loghelper.h"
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

void WebSendBuffer::InternalStorePacket(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet)
{
    if (!session || m_failed || !packet || !packet->GetEnvelope())
        return;
    std::shared_ptr<WebSocketData> web = session->GetWebData();
    if (!web || !web->endpoint) {
        FailSession(session, "No websocket endpoint to send to");
        return;
    }
    const TavolexMessage &envelope = *packet->GetEnvelope();
    const size_t size = envelope.ByteSizeLong();
    const int type = envelope.messagetype();
    // A peer refuses a message over the limit, so it is never sent.
    if (size > NetPacket::MaxSize) {
        FailSession(session, "Refusing to send packet of type " + std::to_string(type) + " with "
                                 + std::to_string(size) + " bytes (max: " + std::to_string(NetPacket::MaxSize) + ")");
        return;
    }
    const size_t header = web->lengthPrefix ? NetPacket::HeaderSize : 0;
    std::string message(header + size, '\0');
    uint8_t *out = reinterpret_cast<uint8_t *>(&message[0]);
    if (web->lengthPrefix) {
        out[0] = static_cast<uint8_t>(size >> 24);
        out[1] = static_cast<uint8_t>(size >> 16);
        out[2] = static_cast<uint8_t>(size >> 8);
        out[3] = static_cast<uint8_t>(size);
    }
    envelope.SerializeWithCachedSizesToArray(out + header);
    std::error_code ec;
    web->endpoint->Send(web->handle, message, ec);
    if (ec)
        FailSession(session, "Websocket send failed for packet of type " + std::to_string(type) + ": " + ec.message());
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

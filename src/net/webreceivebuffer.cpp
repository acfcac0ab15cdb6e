#include "net/webreceivebuffer.h"

#include "core/loghelper.h"
#include "net/logbudget.h"
#include "net/netpacket.h"
#include "net/sessiondata.h"
#include "net/websocketdata.h"
#include "net/websocketendpoint.h"

namespace {

std::string sessionPrefix(const SessionData &session)
{
    return "Session " + std::to_string(session.GetId()) + " - ";
}

bool isClosed(const std::shared_ptr<SessionData> &session)
{
    return !session || session->GetState() == SessionData::SessionStateClosed;
}

} // namespace

void WebReceiveBuffer::StartAsyncRead(std::shared_ptr<SessionData>)
{
}

void WebReceiveBuffer::HandleRead(std::shared_ptr<SessionData>, const boost::system::error_code &, size_t)
{
    internal_log_err("WebReceiveBuffer::HandleRead should never be called because Websocket I/O is message based.\n");
}

void WebReceiveBuffer::RefusePeer(const std::shared_ptr<SessionData> &session, const std::string &reason)
{
    m_prefixedInput.clear();
    NoteFault();
    // Within its client's and all peers' log budgets.
    ClientLogBudgets::PeerError(session->GetClientAddr(), sessionPrefix(*session) + reason + "\n");
    session->ReportClosed();
}

std::shared_ptr<WebSocketReadGate> WebReceiveBuffer::ReadGateOf(const std::shared_ptr<SessionData> &session)
{
    auto buffer = session ? std::dynamic_pointer_cast<WebReceiveBuffer>(session->GetReceiveBuffer()) : nullptr;
    if (!buffer)
        return nullptr;
    buffer->m_gatedSession = session;
    return buffer;
}

void WebReceiveBuffer::PauseReading(const std::shared_ptr<SessionData> &session)
{
    if (m_readingPaused)
        return;
    std::shared_ptr<WebSocketData> web = session->GetWebData();
    if (web && web->endpoint)
        m_readingPaused = web->endpoint->PauseReading(web->handle);
}

void WebReceiveBuffer::BeforeRead()
{
    std::shared_ptr<SessionData> session = m_gatedSession.lock();
    if (!session)
        return;
    // Whatever this read brings, the next one waits for what it costs.
    PauseReading(session);
    if (isClosed(session))
        ++m_readsAfterEnd;
    m_inGatedRead = true;
    m_readCharge.emplace(*this);
}

void WebReceiveBuffer::AfterRead()
{
    m_readCharge.reset();
    m_inGatedRead = false;
    std::shared_ptr<SessionData> session = m_gatedSession.lock();
    if (!session)
        return;
    if (isClosed(session)) {
        // The library still reads the closing handshake of a session that is over, within a
        // bound and only while nobody else waits for the thread (a refused flooder's backlog
        // would otherwise be read at every pass, ten flooders' at once); past the bound the
        // connection is reset, and the read resumed ends in an error that makes the library
        // report the connection's end.
        DropQueued();
        if (m_readsAfterEnd > ReadsAfterEnd) {
            std::shared_ptr<WebSocketData> web = session->GetWebData();
            if (web && web->endpoint)
                web->endpoint->Abort(web->handle);
            Drained(session);
            return;
        }
        AfterOthers(session);
        return;
    }
    if (QueuedPackets() > 0)
        HandleQueued(session);
    else
        WaitForCredit(session);
}

void WebReceiveBuffer::HandleMessage(std::shared_ptr<SessionData> session, const std::string &message)
{
    if (isClosed(session))
        return;
    std::shared_ptr<WebSocketData> web = session->GetWebData();
    const bool lengthPrefix = web && web->lengthPrefix;
    // The listener refuses larger messages already; a message that gets here all the same is
    // never parsed.
    if (message.size() > WebSocketData::MaxMessageSize(lengthPrefix)) {
        RefusePeer(session, "Invalid websocket message size: " + std::to_string(message.size()) + " (max: "
                                + std::to_string(WebSocketData::MaxMessageSize(lengthPrefix)) + ") - closing connection");
        return;
    }
    std::optional<ChargedWork> charged;
    if (!m_inGatedRead)
        charged.emplace(*this);
    if (lengthPrefix) {
        m_prefixedInput.append(message);
        ScanPrefixedPackets(session);
    } else {
        ProcessPacket(session, message.data(), message.size());
    }
    if (m_inGatedRead)
        return; // the end of the read goes on
    charged.reset();
    if (isClosed(session)) {
        DropQueued();
        return;
    }
    if (QueuedPackets() == 0)
        return;
    // The library delivers every message of the read it is in from one handler: the packets
    // wait here for turns of their own, and the connection is read again once they are
    // handled.
    PostQueued(session);
    PauseReading(session);
}

void WebReceiveBuffer::Drained(const std::shared_ptr<SessionData> &session)
{
    if (!m_readingPaused)
        return;
    m_readingPaused = false;
    std::shared_ptr<WebSocketData> web = session->GetWebData();
    if (web && web->endpoint)
        web->endpoint->ResumeReading(web->handle);
}

void WebReceiveBuffer::ScanPrefixedPackets(const std::shared_ptr<SessionData> &session)
{
    size_t offset = 0;
    while (m_prefixedInput.size() - offset >= NetPacket::HeaderSize) {
        const auto *bytes = reinterpret_cast<const uint8_t *>(m_prefixedInput.data() + offset);
        const uint32_t length = (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16)
            | (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
        if (length == 0 || length > NetPacket::MaxSize) {
            RefusePeer(session, "Invalid websocket packet size: " + std::to_string(length) + " (max: "
                                    + std::to_string(NetPacket::MaxSize) + ") - closing connection");
            return;
        }
        if (m_prefixedInput.size() - offset < NetPacket::HeaderSize + length)
            break; // the next message continues the packet
        const char *packet = m_prefixedInput.data() + offset + NetPacket::HeaderSize;
        offset += NetPacket::HeaderSize + length;
        if (!ProcessPacket(session, packet, length)) {
            m_prefixedInput.clear();
            return;
        }
    }
    m_prefixedInput.erase(0, offset);
}

bool WebReceiveBuffer::ProcessPacket(const std::shared_ptr<SessionData> &session, const char *data, size_t size)
{
    std::shared_ptr<NetPacket> packet;
    try {
        packet = NetPacket::Create(data, size);
    } catch (const std::exception &e) {
        RefusePeer(session, std::string("Packet parse error: ") + e.what() + " - closing connection");
        return false;
    }
    // Bytes that are no envelope end the session, as over TCP.
    if (!packet) {
        RefusePeer(session, "Invalid packet: not a valid envelope - closing connection");
        return false;
    }
    if (!validator.IsValidPacket(*packet)) {
        RefusePeer(session, "Invalid packet: " + std::to_string(packet->GetEnvelope()->messagetype())
                                + " - closing connection");
        return false;
    }
    QueuePacket(std::move(packet));
    return true;
}

#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "lobbytestserver.h"
#include "net/netpacket.h"
#include "net/server/serverlobbythread.h"
#include "net/sessionmanager.h"
#include "net/websocketdata.h"
#include "support/rawpeer.h"
#include "support/rawwebsocket.h"

// A lobby client over a raw connection of any transport, from an address of its choosing:
// logs in as a guest (reading up to the acknowledgement), then writes what a test wants.

enum class Transport { Tcp, Ws, WsPrefixed, Wss };

inline bool IsWeb(Transport transport)
{
    return transport != Transport::Tcp;
}

inline std::string TransportName(Transport transport)
{
    switch (transport) {
    case Transport::Tcp:
        return "Tcp";
    case Transport::Ws:
        return "Ws";
    case Transport::WsPrefixed:
        return "WsPrefixed";
    case Transport::Wss:
        return "Wss";
    }
    return "";
}

// A lobby client over a raw connection that logs in, reading, and then only writes.
class AskingPeer
{
public:
    // From a loopback address of its own when one is given.
    AskingPeer(LobbyTestServer &server, Transport transport, const std::string &from = std::string())
        : m_transport(transport),
          m_peer(IsWeb(transport) ? server.WebSocketPort() : server.Port(), transport == Transport::Wss, from)
    {
        if (IsWeb(transport))
            m_open = RawWebSocket::Open(m_peer, server.WebSocketPort(),
                                        transport == Transport::WsPrefixed ? WebSocketData::LengthPrefixSubprotocol : "");
    }

    // A guest login, answered: the server's answers up to its acknowledgement are read.
    bool Login(const std::string &name)
    {
        if (!m_open || !m_peer.WriteFor(Wire(*MakePacket(GuestInit(name))), std::chrono::seconds(5)))
            return false;
        for (std::shared_ptr<NetPacket> packet; (packet = Next());) {
            if (packet->GetEnvelope()->has_initackmessage())
                return true;
        }
        return false;
    }

    // The packet as this peer writes it.
    std::string Wire(const NetPacket &packet) const
    {
        if (!IsWeb(m_transport))
            return RawPeer::Frame(packet);
        const std::string envelope = packet.ToString();
        return RawWebSocket::Frame(RawWebSocket::Binary,
                                   m_transport == Transport::WsPrefixed ? RawPeer::Frame(envelope) : envelope);
    }

    // An envelope (a packet's bytes without their length) as this peer writes it.
    std::string WireEnvelope(const std::string &envelope) const
    {
        if (!IsWeb(m_transport))
            return RawPeer::Frame(envelope);
        return RawWebSocket::Frame(RawWebSocket::Binary,
                                   m_transport == Transport::WsPrefixed ? RawPeer::Frame(envelope) : envelope);
    }
    // True once the server has ended the connection; a websocket peer answers the server's
    // close frame, as a browser does, so that the closing handshake ends at once.
    bool WaitForEnd(std::chrono::milliseconds timeout)
    {
        if (IsWeb(m_transport)) {
            const auto end = std::chrono::steady_clock::now() + timeout;
            for (bool closed = false; !closed;) {
                int opcode = 0;
                std::string payload;
                while (!closed && RawWebSocket::TakeFrame(m_bytes, opcode, payload))
                    closed = opcode == RawWebSocket::Close;
                if (closed)
                    break;
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
                std::string chunk;
                if (left <= std::chrono::milliseconds(0) || m_peer.ReadSome(chunk, 16384, left))
                    return false;
                m_bytes += chunk;
            }
            m_peer.WriteFor(RawWebSocket::Frame(RawWebSocket::Close, ""), timeout);
        }
        return m_peer.WaitForClose(timeout);
    }

    // All the bytes, or false once the server no longer takes them.
    bool Write(const std::string &bytes) { return m_peer.WriteFor(bytes, std::chrono::seconds(10)); }
    // From now on a write waits while the server does not read.
    void LimitSendBuffer() { m_peer.LimitSendBuffer(65536); }

private:
    // The server's next packet; null after the time-out.
    std::shared_ptr<NetPacket> Next()
    {
        while (m_packets.empty()) {
            std::string chunk;
            if (m_peer.ReadSome(chunk, 16384, std::chrono::seconds(5)))
                return nullptr;
            if (!IsWeb(m_transport)) {
                m_stream += chunk;
            } else {
                m_bytes += chunk;
                int opcode = 0;
                std::string payload;
                while (RawWebSocket::TakeFrame(m_bytes, opcode, payload)) {
                    if (opcode != RawWebSocket::Binary)
                        continue;
                    if (m_transport == Transport::WsPrefixed)
                        m_stream += payload;
                    else if (auto packet = NetPacket::Create(payload.data(), payload.size()))
                        m_packets.push_back(packet);
                }
            }
            while (m_stream.size() >= 4) {
                const auto *p = reinterpret_cast<const unsigned char *>(m_stream.data());
                const size_t size = (size_t(p[0]) << 24) | (size_t(p[1]) << 16) | (size_t(p[2]) << 8) | p[3];
                if (m_stream.size() < 4 + size)
                    break;
                if (auto packet = NetPacket::Create(m_stream.data() + 4, size))
                    m_packets.push_back(packet);
                m_stream.erase(0, 4 + size);
            }
        }
        std::shared_ptr<NetPacket> packet = m_packets.front();
        m_packets.pop_front();
        return packet;
    }

    const Transport m_transport;
    RawPeer m_peer;
    bool m_open = true;
    std::string m_bytes;  // websocket frames not yet whole
    std::string m_stream; // length-prefixed packets not yet whole
    std::deque<std::shared_ptr<NetPacket>> m_packets;
};

// Waits (up to 15 s) until the lobby has no session left.
inline bool WaitForNoSessions(LobbyTestServer &server)
{
    const SessionManager &sessions = server.Lobby().GetLobbySessionManager();
    for (int i = 0; i < 1500 && sessions.GetRawSessionCount() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return sessions.GetRawSessionCount() == 0;
}

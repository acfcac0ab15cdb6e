#pragma once

#include <map>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <websocketpp/common/connection_hdl.hpp>

#include "net/server/serveracceptinterface.h"
#include "net/server/servertlsfiles.h"

class ServerCallback;
class SessionData;

// The websocket listener of the game server, plain or TLS: it tunes every accepted socket as
// the TCP listener does, checks each opening handshake (resource, origin, protocol version),
// selects the length-prefix subprotocol when offered, limits every connection's message size
// to its framing, and turns each opened connection into a lobby session. A peer that pings
// without reading is cut off at the bound of a session's sends. Runs on the lobby's I/O
// context; a TLS listener builds its context once, when it starts to listen.
class ServerAcceptWebHelper : public ServerAcceptInterface
{
public:
    ServerAcceptWebHelper(ServerCallback &callback, std::shared_ptr<boost::asio::io_context> ioContext,
                          const std::string &webSocketResource, const std::string &webSocketOrigin, bool useTls,
                          const ServerTlsFiles &tlsFiles);
    ~ServerAcceptWebHelper() override;

    // A listening failure is logged and reported to the front end with error 8.
    void Listen(unsigned serverPort, bool ipv6, const std::string &logDir,
                std::shared_ptr<ServerLobbyThread> lobby) override;
    void Close() override;

    unsigned short GetLocalPort() const;

    // Whether a handshake's resource and origin are welcome (empty settings accept any).
    static bool IsResourceAccepted(const std::string &configured, const std::string &requested);
    static bool IsOriginAccepted(const std::string &configured, const std::string &requested);
    // The body of the answer (426 Upgrade Required) to a handshake of a draft before version 7.
    static constexpr const char *UnsupportedVersionText = "This server speaks the WebSocket protocol version 13.\n";

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
    ServerCallback &m_callback;
};

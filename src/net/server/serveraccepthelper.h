#pragma once

#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/system/error_code.hpp>

#include "net/server/serveracceptinterface.h"
#include "net/server/serversockets.h"
#include "net/server/servertlsfiles.h"

class ServerCallback;
class TlsHandshakeService;

// The TCP listener of the game server, plain or TLS on the same port. Every accepted socket is
// tuned, the next accept is posted at once (after a pause when the accept failed: see
// AcceptRetry), and (for TLS) the handshake runs under a 12 s time-out before the connection
// becomes a lobby session. Runs on the lobby's I/O context, except for the handshakes' steps:
// they compute on a thread of their own, so that a burst of connecting clients does not hold
// the lobby loop; the finished connection is handed to the lobby thread.
class ServerAcceptHelper : public ServerAcceptInterface, public std::enable_shared_from_this<ServerAcceptHelper>
{
public:
    using tcp = boost::asio::ip::tcp;
    static constexpr unsigned TlsHandshakeTimeoutSec = 12;

    ServerAcceptHelper(ServerCallback &callback, std::shared_ptr<boost::asio::io_context> ioContext, bool useTls,
                       const ServerTlsFiles &tlsFiles);
    ~ServerAcceptHelper() override;

    void Listen(unsigned serverPort, bool ipv6, const std::string &logDir,
                std::shared_ptr<ServerLobbyThread> lobby) override;
    void Close() override;

    // The port actually listened on (useful with port 0), 0 when not listening.
    unsigned short GetLocalPort() const;

private:
    bool CreateTlsContext(std::string &error);
    void StartAccept();
    void HandleAccept(std::shared_ptr<tcp::socket> socket, const boost::system::error_code &ec);
    void StartNextAccept();
    void StartTlsHandshake(std::shared_ptr<tcp::socket> socket);

    std::shared_ptr<boost::asio::io_context> m_ioContext;
    std::shared_ptr<tcp::acceptor> m_acceptor;
    std::shared_ptr<boost::asio::ssl::context> m_sslContext;
    ServerCallback &m_callback;
    const bool m_useTls;
    const ServerTlsFiles m_tlsFiles;
    std::shared_ptr<ServerLobbyThread> m_lobby;
    TlsHandshakeService *m_handshakes = nullptr; // a service of m_ioContext, with TLS only
    AcceptRetry m_retry;
};

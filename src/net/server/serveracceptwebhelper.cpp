#include "net/server/serveracceptwebhelper.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>
#include <websocketpp/config/asio.hpp>
#include <websocketpp/server.hpp>

#include "core/loghelper.h"
#include "engine/servercallback.h"
#include "net/logbudget.h"
#include "net/receivebuffer.h"
#include "net/server/serverlobbythread.h"
#include "net/server/serversockets.h"
#include "net/sessiondata.h"
#include "net/webreceivebuffer.h"
#include "net/websocketdata.h"
#include "net/websocketendpointimpl.h"

namespace {
constexpr int CannotListenErrorId = 8;
}

class ServerAcceptWebHelper::Impl
{
public:
    virtual ~Impl() = default;
    virtual void Listen(unsigned port, bool ipv6) = 0;
    virtual void Close() = 0;
    virtual unsigned short LocalPort() const = 0;
    std::shared_ptr<ServerLobbyThread> m_lobby;
};

namespace {

template <class Server>
class WebImpl : public ServerAcceptWebHelper::Impl
{
public:
    using ConnectionPtr = typename Server::connection_ptr;
    using MessagePtr = typename Server::message_ptr;
    using Endpoint = WebSocketEndpointImpl<Server>;

    WebImpl(std::shared_ptr<boost::asio::io_context> io, const std::string &resource, const std::string &origin,
            const ServerTlsFiles &tlsFiles)
        : m_io(std::move(io)), m_server(std::make_shared<Server>()), m_resource(resource), m_origin(origin),
          m_tlsFiles(tlsFiles), m_retry(*m_io, "Websocket listener")
    {
    }

    ~WebImpl() override
    {
        Close();
        // Handlers hold a plain pointer to this object: none may run after it is gone.
        m_server->set_validate_handler(nullptr);
        m_server->set_open_handler(nullptr);
        m_server->set_close_handler(nullptr);
        m_server->set_fail_handler(nullptr);
        m_server->set_message_handler(nullptr);
        m_server->set_ping_handler(nullptr);
        m_server->set_tcp_pre_init_handler(nullptr);
    }

    void Listen(unsigned port, bool ipv6) override
    {
        m_server->clear_access_channels(websocketpp::log::alevel::all);
        m_server->clear_error_channels(websocketpp::log::elevel::all);
        m_server->init_asio(m_io.get());
        m_server->set_reuse_addr(true);
        m_server->set_validate_handler([this](websocketpp::connection_hdl hdl) { return Validate(hdl); });
        m_server->set_open_handler([this](websocketpp::connection_hdl hdl) { Open(hdl); });
        m_server->set_close_handler([this](websocketpp::connection_hdl hdl) { Closed(hdl); });
        m_server->set_fail_handler([this](websocketpp::connection_hdl hdl) { Failed(hdl); });
        m_server->set_message_handler([this](websocketpp::connection_hdl hdl, MessagePtr msg) { Message(hdl, msg); });
        m_server->set_ping_handler(
            [this](websocketpp::connection_hdl hdl, std::string payload) { return Ping(hdl, payload); });
        m_server->set_tcp_pre_init_handler([this](websocketpp::connection_hdl hdl) { Accepted(hdl); });
        SetTlsInit(m_server.get());
        const unsigned short wirePort = static_cast<unsigned short>(port);
        websocketpp::lib::error_code ec;
        if (ipv6) {
            // Dual stack where the system has IPv6; IPv4 alone where it has not.
            m_server->listen(boost::asio::ip::tcp::endpoint(boost::asio::ip::tcp::v6(), wirePort), ec);
            if (ec) {
                ec.clear();
                m_server->listen(boost::asio::ip::tcp::endpoint(boost::asio::ip::tcp::v4(), wirePort), ec);
            }
        } else {
            m_server->listen(boost::asio::ip::tcp::endpoint(boost::asio::ip::tcp::v4(), wirePort), ec);
        }
        if (ec)
            throw websocketpp::exception(ec);
        StartAccept();
    }

    void Close() override
    {
        m_retry.Cancel();
        websocketpp::lib::error_code ignored;
        if (m_server->is_listening())
            m_server->stop_listening(ignored);
    }

    unsigned short LocalPort() const override
    {
        websocketpp::lib::asio::error_code ec;
        auto endpoint = m_server->get_local_endpoint(ec);
        return ec ? 0 : endpoint.port();
    }

private:
    // The library's own accept loop accepts again at once after a failure, which spins for as
    // long as the process is out of descriptors; this one is the library's with a pause there.
    void StartAccept()
    {
        ConnectionPtr connection = m_server->get_connection();
        if (!connection)
            throw std::runtime_error("cannot create a connection");
        websocketpp::lib::error_code ec;
        std::weak_ptr<void> alive = m_alive;
        m_server->async_accept(
            connection,
            [this, alive, connection](const websocketpp::lib::error_code &error) {
                if (!alive.expired())
                    HandleAccept(connection, error);
            },
            ec);
        if (ec) {
            connection->terminate(websocketpp::lib::error_code());
            throw websocketpp::exception(ec);
        }
    }

    void HandleAccept(const ConnectionPtr &connection, const websocketpp::lib::error_code &ec)
    {
        if (ec) {
            connection->terminate(ec);
            if (ec == websocketpp::error::operation_canceled || !m_server->is_listening())
                return; // the listener was closed
            std::weak_ptr<void> alive = m_alive;
            m_retry.Failed(AcceptFailure(ec), [this, alive] {
                if (!alive.expired())
                    NextAccept();
            });
            return;
        }
        m_retry.Succeeded();
        connection->start();
        NextAccept();
    }

    // The library passes the system's reason on as "Underlying Transport Error"; the reasons
    // that matter here, the process's or the system's limits, are looked up directly.
    static std::string AcceptFailure(const websocketpp::lib::error_code &ec)
    {
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (probe >= 0) {
            ::close(probe);
            return ec.message();
        }
        const int error = errno;
        if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
            return std::strerror(error);
        return ec.message();
    }

    void NextAccept()
    {
        try {
            StartAccept();
        } catch (const std::exception &e) {
            internal_log_err(std::string("Websocket listener: cannot accept any more connections: ") + e.what() + "\n");
        }
    }

    void SetTlsInit(WebSocketServer *) {}
    // One context for every connection of the listener, as the TCP listener has: a listener
    // without its certificate does not listen at all.
    void SetTlsInit(WebSocketTlsServer *server)
    {
        std::shared_ptr<boost::asio::ssl::context> context;
        try {
            context = MakeServerTlsContext(m_tlsFiles);
        } catch (const std::exception &e) {
            throw std::runtime_error("cannot load the TLS certificate " + m_tlsFiles.certFile + " and key "
                                     + m_tlsFiles.keyFile + ": " + e.what());
        }
        server->set_tls_init_handler([context](websocketpp::connection_hdl) { return context; });
    }

    // Right after the accept, before any handshake: the options of every TCP session.
    void Accepted(websocketpp::connection_hdl hdl)
    {
        std::error_code ec;
        ConnectionPtr connection = m_server->get_con_from_hdl(hdl, ec);
        if (ec || !connection)
            return;
        try {
            ConfigureSessionSocket(connection->get_raw_socket());
        } catch (const std::exception &e) {
            internal_log_err(std::string("Websocket: failed to set socket options: ") + e.what() + "\n");
        }
    }

    // The library would answer every ping with a pong, queued behind whatever the peer has
    // not read yet. A peer that pings and never reads would make that queue grow without
    // end: the pongs are queued here instead, counted at what they cost, and at the bound of
    // the session's sends the connection ends.
    bool Ping(websocketpp::connection_hdl hdl, const std::string &payload)
    {
        std::error_code ec;
        ConnectionPtr connection = m_server->get_con_from_hdl(hdl, ec);
        auto it = m_connections.find(hdl);
        // The pings still in the library's read buffer come after the cut as well.
        if (ec || !connection || !connection->get_raw_socket().is_open() || it == m_connections.end())
            return false;
        if (it->second.endpoint->QueuePong(*connection, payload))
            return false;
        const std::string what = " pings without reading the answers (send queue full), closing connection\n";
        if (std::shared_ptr<SessionData> session = it->second.session.lock())
            ClientLogBudgets::PeerError(session->GetClientAddr(),
                                        "Session " + std::to_string(session->GetId()) + " - websocket peer" + what);
        else
            LogBudget::Peers().Error("Websocket peer" + what);
        Endpoint::AbortConnection(*connection);
        return false;
    }

    bool Validate(websocketpp::connection_hdl hdl)
    {
        std::error_code ec;
        ConnectionPtr connection = m_server->get_con_from_hdl(hdl, ec);
        if (ec || !connection)
            return false;
        if (!ServerAcceptWebHelper::IsResourceAccepted(m_resource, connection->get_resource()))
            return false;
        if (!ServerAcceptWebHelper::IsOriginAccepted(m_origin, connection->get_origin()))
            return false;
        // The drafts before version 7 (hixie-76 and older) carry no binary messages, and every
        // packet is one: such a client is told so before it believes itself connected.
        if (connection->get_request_header("Sec-WebSocket-Version").empty()) {
            connection->set_status(websocketpp::http::status_code::upgrade_required);
            connection->replace_header("Sec-WebSocket-Version", "13");
            connection->set_body(ServerAcceptWebHelper::UnsupportedVersionText);
            return false;
        }
        bool lengthPrefix = false;
        for (const std::string &offered : connection->get_requested_subprotocols()) {
            if (offered == WebSocketData::LengthPrefixSubprotocol) {
                connection->select_subprotocol(offered, ec);
                lengthPrefix = !ec;
                break;
            }
        }
        connection->set_max_message_size(WebSocketData::MaxMessageSize(lengthPrefix));
        return true;
    }

    void Open(websocketpp::connection_hdl hdl)
    {
        std::error_code ec;
        ConnectionPtr connection = m_server->get_con_from_hdl(hdl, ec);
        if (ec || !connection || !m_lobby)
            return;
        auto endpoint = std::make_shared<Endpoint>(m_server, connection);
        auto web = std::make_shared<WebSocketData>();
        web->endpoint = endpoint;
        web->handle = hdl;
        web->lengthPrefix = connection->get_subprotocol() == WebSocketData::LengthPrefixSubprotocol;
        const unsigned id = m_lobby->GetNextSessionId();
        auto session = std::make_shared<SessionData>(web, id, m_lobby->GetSessionDataCallback(), *m_io);
        m_connections[hdl] = {session, endpoint};
        // Every read from here on is charged to the session and paced as its share allows.
        connection->SetReadGate(WebReceiveBuffer::ReadGateOf(session));
        typename Server::connection_type *self = connection.get();
        connection->SetLibraryOpen([self] { return self->get_state() == websocketpp::session::state::open; });
        m_lobby->AddConnection(session);
    }

    // A connection the library gave up on before it opened: its handshake failed or timed out,
    // at the TLS or the HTTP stage. Under TLS the library's shutdown waits for the peer's
    // close_notify, and one that never comes would keep the descriptor for as long as the peer
    // keeps its TCP connection: closed here, the descriptor comes back now.
    void Failed(websocketpp::connection_hdl hdl)
    {
        Closed(hdl);
        std::error_code ec;
        if (ConnectionPtr connection = m_server->get_con_from_hdl(hdl, ec)) {
            boost::system::error_code ignored;
            connection->get_raw_socket().close(ignored);
        }
    }

    void Closed(websocketpp::connection_hdl hdl)
    {
        std::error_code ec;
        Endpoint::EndOnceDrained(m_server->get_con_from_hdl(hdl, ec),
                                 std::chrono::seconds(ServerLobbyThread::CloseLingerSec));
        auto it = m_connections.find(hdl);
        if (it == m_connections.end())
            return;
        std::shared_ptr<SessionData> session = it->second.session.lock();
        m_connections.erase(it);
        // What the peer sent before its close is still handled, as its last words.
        if (session)
            session->GetReceiveBuffer()->PeerClosed(session);
    }

    void Message(websocketpp::connection_hdl hdl, MessagePtr message)
    {
        if (message->get_opcode() != websocketpp::frame::opcode::binary)
            return;
        auto it = m_connections.find(hdl);
        if (it == m_connections.end())
            return;
        if (std::shared_ptr<SessionData> session = it->second.session.lock())
            session->GetReceiveBuffer()->HandleMessage(session, message->get_payload());
    }

    std::shared_ptr<boost::asio::io_context> m_io;
    std::shared_ptr<Server> m_server;
    // Every open connection's session, and its record that queues its pongs.
    struct Connection
    {
        std::weak_ptr<SessionData> session;
        std::shared_ptr<Endpoint> endpoint;
    };
    std::map<websocketpp::connection_hdl, Connection, std::owner_less<websocketpp::connection_hdl>> m_connections;
    const std::string m_resource;
    const std::string m_origin;
    const ServerTlsFiles m_tlsFiles;
    AcceptRetry m_retry;
    // The accept loop's handlers run only while this object lives: a connection copies the
    // handlers of its listener when it is made, so a pending accept outlives their reset.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};

} // namespace

ServerAcceptWebHelper::ServerAcceptWebHelper(ServerCallback &callback, std::shared_ptr<boost::asio::io_context> ioContext,
                                             const std::string &webSocketResource, const std::string &webSocketOrigin,
                                             bool useTls, const ServerTlsFiles &tlsFiles)
    : m_callback(callback)
{
    if (useTls)
        m_impl = std::make_unique<WebImpl<WebSocketTlsServer>>(ioContext, webSocketResource, webSocketOrigin, tlsFiles);
    else
        m_impl = std::make_unique<WebImpl<WebSocketServer>>(ioContext, webSocketResource, webSocketOrigin, tlsFiles);
}

ServerAcceptWebHelper::~ServerAcceptWebHelper() = default;

void ServerAcceptWebHelper::Listen(unsigned serverPort, bool ipv6, const std::string &,
                                   std::shared_ptr<ServerLobbyThread> lobby)
{
    m_impl->m_lobby = std::move(lobby);
    try {
        m_impl->Listen(serverPort, ipv6);
    } catch (const std::exception &e) {
        internal_log_err(std::string("Cannot listen for websocket connections: ") + e.what() + "\n");
        m_callback.SignalNetServerError(CannotListenErrorId, 0);
    }
}

void ServerAcceptWebHelper::Close()
{
    m_impl->Close();
}

unsigned short ServerAcceptWebHelper::GetLocalPort() const
{
    return m_impl->LocalPort();
}

bool ServerAcceptWebHelper::IsResourceAccepted(const std::string &configured, const std::string &requested)
{
    return configured.empty() || configured == requested;
}

bool ServerAcceptWebHelper::IsOriginAccepted(const std::string &configured, const std::string &requested)
{
    if (configured.empty())
        return true;
    for (const char *scheme : {"http://", "https://"}) {
        if (requested == scheme + configured || requested == scheme + ("www." + configured))
            return true;
    }
    return false;
}

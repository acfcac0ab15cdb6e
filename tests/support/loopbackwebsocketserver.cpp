/*
 * Runs a websocketpp server on a loopback port and turns its opened connections into sessions for
 * tests. The non-template base holds what both transports share: the I/O context, the port and the
 * session list; a class template adds the plain or TLS server. A connection passes through
 * validation, opening, its messages and its end, and the handlers for these run on the one I/O
 * thread. The connection map is therefore used there without a lock, while the session list is
 * also read by test threads and needs the mutex.
 */
#include "support/loopbackwebsocketserver.h"

#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>

#include "net/receivebuffer.h"
#include "net/sessiondata.h"
#include "net/sessiondatacallback.h"
#include "net/webreceivebuffer.h"
#include "net/websocketdata.h"
#include "net/websocketendpointimpl.h"
#include "support/testca.h"

class LoopbackWebSocketServer::Impl
{
public:
    // Virtual because the outer class destroys a ServerImpl through a pointer to this base, and
    // the derived destructor is what stops and joins the thread.
    virtual ~Impl() = default;

    // Polls every 2 ms and drops the lock while it sleeps, so that Open can append meanwhile. The
    // index counts from 0, so index 0 is the session with id 1. A released session's slot gives
    // null at once, and a time-out of zero gives null without a look at the list.
    std::shared_ptr<SessionData> WaitForSession(size_t index, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_sessions.size() > index)
                    return m_sessions[index];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return nullptr;
    }

    // The posted lambda may capture locals by reference because the caller blocks until it has
    // run. Calling this from the I/O thread would deadlock, as that thread would wait for work
    // that only it can do. The function must not throw: the exception would leave run() and end
    // the process.
    void RunOnIoThread(const std::function<void()> &function)
    {
        std::promise<void> done;
        boost::asio::post(*m_io, [&] {
            function();
            done.set_value();
        });
        done.get_future().wait();
    }

    // As a base member it is built before the derived class's server, which gets a raw pointer to
    // it, and is destroyed after it.
    std::shared_ptr<boost::asio::io_context> m_io = std::make_shared<boost::asio::io_context>();
    unsigned short m_port = 0;
    mutable std::mutex m_mutex;
    // Guarded by m_mutex. Until teardown slots are added or set to null but not removed, which
    // keeps indexes stable and lets the size give the next id.
    std::vector<std::shared_ptr<SessionData>> m_sessions;
};

namespace {

template <class Server>
class ServerImpl : public LoopbackWebSocketServer::Impl
{
public:
    using ConnectionPtr = typename Server::connection_ptr;
    using MessagePtr = typename Server::message_ptr;

    // The order matters: handlers and TLS set-up come before listening, and the thread starts
    // last, so no handler runs while the object is still being set up.
    explicit ServerImpl(SessionDataCallback &callback)
        : m_callback(callback), m_server(std::make_shared<Server>())
    {
        m_server->clear_access_channels(websocketpp::log::alevel::all);
        m_server->clear_error_channels(websocketpp::log::elevel::all);
        m_server->init_asio(m_io.get());
        m_server->set_validate_handler([this](websocketpp::connection_hdl hdl) { return Validate(hdl); });
        m_server->set_open_handler([this](websocketpp::connection_hdl hdl) { Open(hdl); });
        m_server->set_close_handler([this](websocketpp::connection_hdl hdl) { Closed(hdl); });
        m_server->set_fail_handler([this](websocketpp::connection_hdl hdl) { Closed(hdl); });
        m_server->set_message_handler(
            [this](websocketpp::connection_hdl hdl, MessagePtr message) { Message(hdl, message); });
        // The overload is chosen by the server type: it does nothing for the plain server and
        // installs the certificate handler for the TLS one.
        SetTlsInit(m_server.get());
        m_server->listen(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
        boost::system::error_code ec;
        // Listening on port 0 lets the system pick a free port, so the real number can be read
        // only after listen().
        m_port = m_server->get_local_endpoint(ec).port();
        m_server->start_accept();
        m_thread = std::thread([io = m_io] {
            // The guard keeps run() from returning when nothing is pending; otherwise work posted
            // later by RunOnIoThread would wait forever.
            auto work = boost::asio::make_work_guard(*io);
            io->run();
        });
    }

    ~ServerImpl() override
    {
        // Sessions and connections are torn down on the I/O thread, so that no handler is using
        // them at that moment. Stopping the context then ends run() in spite of its work guard,
        // and the server is let go only after the join.
        RunOnIoThread([this] {
            websocketpp::lib::error_code ec;
            m_server->stop_listening(ec);
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto &session : m_sessions) {
                // A slot emptied by ReleaseSession is null.
                if (session)
                    session->SetState(SessionData::SessionStateClosed);
            }
            m_sessions.clear();
            m_connections.clear();
        });
        m_io->stop();
        m_thread.join();
        m_server.reset();
    }

private:
    void SetTlsInit(WebSocketServer *) {}
    void SetTlsInit(WebSocketTlsServer *server)
    {
        // Called for each new connection, which gets a context of its own. The minimum version is
        // set separately because the tls_server method by itself leaves the range of TLS versions
        // open.
        server->set_tls_init_handler([](websocketpp::connection_hdl) {
            auto context = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_server);
            SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
            context->use_certificate_chain_file(TestCa::Instance().serverCertFile);
            context->use_private_key_file(TestCa::Instance().serverKeyFile, boost::asio::ssl::context::pem);
            return context;
        });
    }

    // Runs before the handshake is answered, so the subprotocol selected here goes out in the
    // response. A client that doesn't offer it is still accepted, with the message limit for the
    // other framing.
    bool Validate(websocketpp::connection_hdl hdl)
    {
        ConnectionPtr connection = m_server->get_con_from_hdl(hdl);
        bool lengthPrefix = false;
        for (const std::string &offered : connection->get_requested_subprotocols()) {
            if (offered == WebSocketData::LengthPrefixSubprotocol) {
                connection->select_subprotocol(offered);
                lengthPrefix = true;
                break;
            }
        }
        connection->set_max_message_size(WebSocketData::MaxMessageSize(lengthPrefix));
        return true;
    }

    void Open(websocketpp::connection_hdl hdl)
    {
        ConnectionPtr connection = m_server->get_con_from_hdl(hdl);
        auto web = std::make_shared<WebSocketData>();
        web->endpoint = std::make_shared<WebSocketEndpointImpl<Server>>(m_server, connection);
        web->handle = hdl;
        web->lengthPrefix = connection->get_subprotocol() == WebSocketData::LengthPrefixSubprotocol;
        std::shared_ptr<SessionData> session;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Released slots still count, so ids aren't reused: after two opened sessions the next
            // gets id 3, even if the first has been released.
            session = std::make_shared<SessionData>(web, static_cast<unsigned>(m_sessions.size() + 1), m_callback, *m_io);
        }
        session->SetClientAddr(session->GetRemoteIPAddressFromSocket());
        // Every read from here on is charged to the session and paced as its share allows.
        connection->SetReadGate(WebReceiveBuffer::ReadGateOf(session));
        // The session enters the list last, once its address and read gate are set, so a test
        // woken by WaitForSession gets it fully prepared.
        m_connections[hdl] = session;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sessions.push_back(session);
    }

    // Serves both the close and the fail handler. A connection that failed before it opened has no
    // entry and is ignored. The entry goes before the report, so a second call for the same handle
    // finds nothing.
    void Closed(websocketpp::connection_hdl hdl)
    {
        const auto it = m_connections.find(hdl);
        if (it == m_connections.end())
            return;
        std::shared_ptr<SessionData> session = it->second.lock();
        m_connections.erase(it);
        if (session)
            session->ReportClosed();
    }

    void Message(websocketpp::connection_hdl hdl, MessagePtr message)
    {
        if (message->get_opcode() != websocketpp::frame::opcode::binary)
            return;
        const auto it = m_connections.find(hdl);
        if (it == m_connections.end())
            return;
        // The map doesn't keep sessions alive: once the last owner has let go, later messages are
        // dropped.
        if (std::shared_ptr<SessionData> session = it->second.lock())
            session->GetReceiveBuffer()->HandleMessage(session, message->get_payload());
    }

    SessionDataCallback &m_callback;
    std::shared_ptr<Server> m_server;
    // A connection handle is a weak pointer without an ordering of its own; owner_less compares
    // the control blocks, which stays valid after the connection has expired.
    std::map<websocketpp::connection_hdl, std::weak_ptr<SessionData>, std::owner_less<websocketpp::connection_hdl>>
        m_connections;
    std::thread m_thread;
};

} // namespace

LoopbackWebSocketServer::LoopbackWebSocketServer(SessionDataCallback &callback, bool tls)
{
    if (tls)
        m_impl = std::make_unique<ServerImpl<WebSocketTlsServer>>(callback);
    else
        m_impl = std::make_unique<ServerImpl<WebSocketServer>>(callback);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
LoopbackWebSocketServer::~LoopbackWebSocketServer() = default;

unsigned short LoopbackWebSocketServer::Port() const
{
    return m_impl->m_port;
}

std::shared_ptr<boost::asio::io_context> LoopbackWebSocketServer::IoContext() const
{
    return m_impl->m_io;
}

std::shared_ptr<SessionData> LoopbackWebSocketServer::WaitForSession(size_t index, std::chrono::milliseconds timeout)
{
    return m_impl->WaitForSession(index, timeout);
}

// Counts opened sessions, including those already released.
size_t LoopbackWebSocketServer::SessionCount() const
{
    std::lock_guard<std::mutex> lock(m_impl->m_mutex);
    return m_impl->m_sessions.size();
}

// The slot is set to null, not erased, so later indexes keep their meaning; an index out of range
// is ignored. Waits on the I/O thread, so it must not be called from there.
void LoopbackWebSocketServer::ReleaseSession(size_t index)
{
    m_impl->RunOnIoThread([this, index] {
        std::lock_guard<std::mutex> lock(m_impl->m_mutex);
        if (index < m_impl->m_sessions.size())
            m_impl->m_sessions[index].reset();
    });
}

void LoopbackWebSocketServer::RunOnIoThread(const std::function<void()> &function)
{
    m_impl->RunOnIoThread(function);
}

#include "net/server/serveraccepthelper.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include "core/loghelper.h"
#include "core/tavolexexception.h"
#include "engine/servercallback.h"
#include "net/asiomonotonicclock.h"
#include "net/server/serverlobbythread.h"
#include "net/server/serversockets.h"
#include "net/sessiondata.h"

namespace {
constexpr int CannotListenErrorId = 8;
constexpr int CannotAcceptErrorId = 10;

using HandshakeTimer = boost::asio::basic_waitable_timer<AsioMonotonicClock>;
}

// The thread on which the TLS handshakes of the lobby's listener compute. The handshakes'
// sockets and timers wait in the lobby's I/O context, while every completion of their steps
// is dispatched here. It is a service of that context, so it lives exactly as long as the
// operations that may still be dispatched to it, and it is stopped and joined first when the
// context shuts down; what is still queued here is destroyed before the context's reactor.
class TlsHandshakeService : public boost::asio::execution_context::service
{
public:
    using Executor = boost::asio::io_context::executor_type;
    static inline boost::asio::execution_context::id id;

    explicit TlsHandshakeService(boost::asio::io_context &owner)
        : service(owner), m_guard(boost::asio::make_work_guard(m_io)), m_thread([this] { Run(); })
    {
    }
    ~TlsHandshakeService() override { Stop(); }

    Executor GetExecutor() { return m_io.get_executor(); }

private:
    void shutdown() override { Stop(); }

    void Run()
    {
        while (!m_io.stopped()) {
            try {
                m_io.run();
            } catch (const std::exception &e) {
                internal_log_err(std::string("[TLS-SERVER] Exception in a handshake: ") + e.what() + "\n");
            }
        }
    }

    void Stop()
    {
        m_guard.reset();
        m_io.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    boost::asio::io_context m_io;
    boost::asio::executor_work_guard<Executor> m_guard;
    std::thread m_thread;
};

namespace {
// On the handshake thread, which alone touches the stream until it is handed to the lobby
// thread. Nothing here owns the lobby or its I/O context, so that neither can end on this
// thread.
void RunTlsHandshake(const std::shared_ptr<SslStream> &stream, TlsHandshakeService::Executor executor,
                     const std::weak_ptr<ServerLobbyThread> &lobby, unsigned timeoutSec)
{
    auto done = std::make_shared<std::atomic<bool>>(false); // the handshake is over
    auto timer = std::make_shared<HandshakeTimer>(stream->get_executor());
    timer->expires_after(std::chrono::seconds(timeoutSec));
    timer->async_wait(boost::asio::bind_executor(executor, [done, stream](const boost::system::error_code &ec) {
        if (!ec && !done->load()) {
            boost::system::error_code ignored;
            stream->lowest_layer().close(ignored);
        }
    }));
    stream->async_handshake(
        boost::asio::ssl::stream_base::server,
        boost::asio::bind_executor(executor, [stream, timer, done, lobby](const boost::system::error_code &ec) {
            if (done->exchange(true))
                return;
            timer->cancel();
            if (ec) {
                ERR_clear_error();
                boost::system::error_code ignored;
                stream->lowest_layer().close(ignored);
                return;
            }
            boost::asio::post(stream->get_executor(), [stream, lobby] {
                std::shared_ptr<ServerLobbyThread> owner = lobby.lock();
                if (!owner)
                    return;
                try {
                    auto session = std::make_shared<SessionData>(stream, owner->GetNextSessionId(),
                                                                 owner->GetSessionDataCallback(), owner->GetIOService());
                    owner->AddConnection(session);
                } catch (const std::exception &e) {
                    internal_log_err(std::string("[TLS-SERVER] EXCEPTION while creating/adding session: ") + e.what()
                                     + "\n");
                }
            });
        }));
}
}

ServerAcceptHelper::ServerAcceptHelper(ServerCallback &callback, std::shared_ptr<boost::asio::io_context> ioContext,
                                       bool useTls, const ServerTlsFiles &tlsFiles)
    : m_ioContext(std::move(ioContext)),
      m_acceptor(std::make_shared<tcp::acceptor>(*m_ioContext)),
      m_callback(callback),
      m_useTls(useTls),
      m_tlsFiles(tlsFiles),
      m_retry(*m_ioContext, useTls ? "[TLS-SERVER] TLS listener" : "[TLS-SERVER] TCP listener")
{
}

ServerAcceptHelper::~ServerAcceptHelper() = default;

bool ServerAcceptHelper::CreateTlsContext(std::string &error)
{
    try {
        m_sslContext = MakeServerTlsContext(m_tlsFiles);
        m_handshakes = &boost::asio::use_service<TlsHandshakeService>(*m_ioContext);
        internal_log_msg("TLS context configured.\n");
        return true;
    } catch (const std::exception &e) {
        error = e.what();
        return false;
    }
}

void ServerAcceptHelper::Listen(unsigned serverPort, bool ipv6, const std::string &, std::shared_ptr<ServerLobbyThread> lobby)
{
    m_lobby = std::move(lobby);
    try {
        // Port 0 lets the system choose (tests and tools); other ports below 1024 need privileges.
        if (serverPort != 0 && serverPort < 1024)
            throw ServerException(__FILE__, __LINE__, 3, 0);
        if (m_useTls) {
            std::string error;
            if (!CreateTlsContext(error)) {
                // Without its certificate a TLS listener would only fail every handshake.
                internal_log_err("Cannot load the TLS certificate " + m_tlsFiles.certFile + " and key "
                                 + m_tlsFiles.keyFile + ": " + error + "\n");
                m_callback.SignalNetServerError(CannotListenErrorId, ENOENT);
                return;
            }
        }
        tcp::endpoint endpoint(ipv6 ? tcp::v6() : tcp::v4(), static_cast<unsigned short>(serverPort));
        m_acceptor->open(endpoint.protocol());
        m_acceptor->set_option(tcp::acceptor::reuse_address(true));
        if (ipv6)
            m_acceptor->set_option(boost::asio::ip::v6_only(false));
        m_acceptor->bind(endpoint);
        m_acceptor->listen(128);
        StartAccept();
    } catch (const TavolexException &e) {
        internal_log_err(std::string(e.what()) + "\n");
        m_callback.SignalNetServerError(e.GetErrorId(), e.GetOsErrorCode());
    } catch (const std::exception &) {
        internal_log_err("Cannot bind/listen on port.\n");
        boost::system::error_code ec;
        m_acceptor->close(ec);
        m_callback.SignalNetServerError(CannotListenErrorId, 0);
    }
}

void ServerAcceptHelper::Close()
{
    m_retry.Cancel();
    boost::system::error_code ec;
    m_acceptor->close(ec);
}

unsigned short ServerAcceptHelper::GetLocalPort() const
{
    boost::system::error_code ec;
    if (!m_acceptor->is_open())
        return 0;
    tcp::endpoint endpoint = m_acceptor->local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

void ServerAcceptHelper::StartAccept()
{
    auto socket = std::make_shared<tcp::socket>(*m_ioContext);
    auto self = shared_from_this();
    m_acceptor->async_accept(*socket, [self, socket](const boost::system::error_code &ec) { self->HandleAccept(socket, ec); });
}

void ServerAcceptHelper::StartNextAccept()
{
    if (!m_acceptor || !m_acceptor->is_open()) {
        internal_log_err("[TLS-SERVER] CRITICAL: Acceptor is closed, cannot start next accept\n");
        return;
    }
    try {
        StartAccept();
    } catch (const std::exception &e) {
        // The listener accepts nobody from now on.
        internal_log_err(std::string("[TLS-SERVER] CRITICAL: Failed to start next async_accept: ") + e.what() + "\n");
        m_callback.SignalNetServerError(CannotAcceptErrorId, 0);
    }
}

void ServerAcceptHelper::HandleAccept(std::shared_ptr<tcp::socket> socket, const boost::system::error_code &ec)
{
    if (ec == boost::asio::error::operation_aborted && !m_acceptor->is_open())
        return; // the listener was closed: the server is stopping
    if (ec) {
        // At the process's limits: the next accept after a pause, not at once.
        auto self = shared_from_this();
        m_retry.Failed(ec.message(), [self] { self->StartNextAccept(); });
        return;
    }
    m_retry.Succeeded();
    try {
        socket->non_blocking(true);
        ConfigureSessionSocket(*socket);
    } catch (const std::exception &e) {
        internal_log_err(std::string("[TLS-SERVER] Failed to set socket options: ") + e.what() + "\n");
        StartNextAccept();
        return;
    }
    // The next client is accepted before this one's handshake, so a slow peer delays nobody.
    StartNextAccept();

    if (!m_useTls) {
        try {
            auto session = std::make_shared<SessionData>(socket, m_lobby->GetNextSessionId(),
                                                         m_lobby->GetSessionDataCallback(), *m_ioContext);
            m_lobby->AddConnection(session);
        } catch (const std::exception &e) {
            internal_log_err(std::string("[TLS-SERVER] Exception creating non-TLS session: ") + e.what() + "\n");
            boost::system::error_code ignored;
            socket->close(ignored);
        }
        return;
    }
    // An address at its bound of sessions costs no handshake: the lobby would refuse the
    // session it made, and a TLS connection cannot be told why before it.
    boost::system::error_code addressError;
    const tcp::endpoint peer = socket->remote_endpoint(addressError);
    if (!addressError && m_lobby->GetWorkShare().Refuses(peer.address().to_string(addressError))) {
        boost::system::error_code ignored;
        socket->close(ignored);
        return;
    }
    StartTlsHandshake(socket);
}

void ServerAcceptHelper::StartTlsHandshake(std::shared_ptr<tcp::socket> socket)
{
    try {
        auto stream = std::make_shared<SslStream>(std::move(*socket), *m_sslContext);
        const TlsHandshakeService::Executor executor = m_handshakes->GetExecutor();
        std::weak_ptr<ServerLobbyThread> lobby = m_lobby;
        boost::asio::post(executor, [stream, executor, lobby] {
            try {
                RunTlsHandshake(stream, executor, lobby, TlsHandshakeTimeoutSec);
            } catch (const std::exception &e) {
                internal_log_err(std::string("[TLS-SERVER] Exception starting TLS handshake: ") + e.what() + "\n");
                boost::system::error_code ignored;
                stream->lowest_layer().close(ignored);
            }
        });
    } catch (const std::exception &e) {
        internal_log_err(std::string("[TLS-SERVER] Exception starting TLS handshake: ") + e.what() + "\n");
        boost::system::error_code ignored;
        socket->close(ignored);
    }
}

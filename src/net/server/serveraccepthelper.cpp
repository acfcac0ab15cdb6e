#include "net/server/serveraccepthelper.h"

#include <atomic>
#include <cerrno>
#include <chrono>

#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include "core/loghelper.h"
#include "core/tavolexexception.h"
#include "engine/servercallback.h"
#include "net/asiomonotonicclock.h"
#include "net/server/serverlobbythread.h"
#include "net/sessiondata.h"

namespace {
constexpr const char *CipherList =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
constexpr const char *Tls13Suites = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";
constexpr int CannotListenErrorId = 8;
constexpr int CannotAcceptErrorId = 10;

using HandshakeTimer = boost::asio::basic_waitable_timer<AsioMonotonicClock>;
}

ServerAcceptHelper::ServerAcceptHelper(ServerCallback &callback, std::shared_ptr<boost::asio::io_context> ioContext,
                                       bool useTls, const ServerTlsFiles &tlsFiles)
    : m_ioContext(std::move(ioContext)),
      m_acceptor(std::make_shared<tcp::acceptor>(*m_ioContext)),
      m_callback(callback),
      m_useTls(useTls),
      m_tlsFiles(tlsFiles)
{
}

ServerAcceptHelper::~ServerAcceptHelper() = default;

bool ServerAcceptHelper::CreateTlsContext(std::string &error)
{
    try {
        auto context = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_server);
        SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
        context->set_options(boost::asio::ssl::context::default_workarounds | boost::asio::ssl::context::no_sslv2
                             | boost::asio::ssl::context::no_sslv3 | boost::asio::ssl::context::single_dh_use);
        context->use_certificate_chain_file(m_tlsFiles.certFile);
        context->use_private_key_file(m_tlsFiles.keyFile, boost::asio::ssl::context::pem);
        if (SSL_CTX_set_cipher_list(context->native_handle(), CipherList) != 1)
            internal_log_err(std::string("Error setting cipher list: ") + ERR_reason_error_string(ERR_get_error()) + "\n");
        if (SSL_CTX_set_ciphersuites(context->native_handle(), Tls13Suites) != 1)
            internal_log_msg("Could not set TLS1.3 ciphersuites (maybe older OpenSSL).\n");
        m_sslContext = context;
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
        internal_log_err(std::string("[TLS-SERVER] CRITICAL: Failed to start next async_accept: ") + e.what() + "\n");
    } catch (...) {
        internal_log_err("[TLS-SERVER] CRITICAL: Unknown exception in startNextAccept\n");
    }
}

void ServerAcceptHelper::HandleAccept(std::shared_ptr<tcp::socket> socket, const boost::system::error_code &ec)
{
    if (ec == boost::asio::error::operation_aborted && !m_acceptor->is_open())
        return; // the listener was closed: the server is stopping
    if (ec) {
        internal_log_err("[TLS-SERVER] Accept failed: " + ec.message() + " - starting new accept\n");
        try {
            if (m_acceptor && m_acceptor->is_open())
                StartAccept();
            else
                internal_log_err("[TLS-SERVER] CRITICAL: Acceptor is closed, cannot restart after error\n");
        } catch (const std::exception &e) {
            internal_log_err(std::string("[TLS-SERVER] CRITICAL: Failed to restart accept after error: ") + e.what()
                             + "\n");
            m_callback.SignalNetServerError(CannotAcceptErrorId, 0);
        }
        return;
    }
    try {
        socket->non_blocking(true);
        socket->set_option(tcp::no_delay(true));
        socket->set_option(boost::asio::socket_base::keep_alive(true));
        const int fd = socket->native_handle();
        int idle = 30, interval = 10, count = 6;
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof(idle));
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof(interval));
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof(count));
        boost::system::error_code ignored;
        socket->set_option(boost::asio::socket_base::send_buffer_size(SocketBufferSize), ignored);
        socket->set_option(boost::asio::socket_base::receive_buffer_size(SocketBufferSize), ignored);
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
    StartTlsHandshake(socket);
}

void ServerAcceptHelper::StartTlsHandshake(std::shared_ptr<tcp::socket> socket)
{
    try {
        auto stream = std::make_shared<SslStream>(std::move(*socket), *m_sslContext);
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto timer = std::make_shared<HandshakeTimer>(*m_ioContext);
        timer->expires_after(std::chrono::seconds(TlsHandshakeTimeoutSec));
        timer->async_wait([done, stream](const boost::system::error_code &ec) {
            if (!ec && !done->load()) {
                boost::system::error_code ignored;
                stream->lowest_layer().close(ignored);
            }
        });
        auto self = shared_from_this();
        stream->async_handshake(boost::asio::ssl::stream_base::server,
                                [self, stream, timer, done](const boost::system::error_code &ec) {
            if (done->exchange(true))
                return;
            timer->cancel();
            if (ec) {
                ERR_clear_error();
                boost::system::error_code ignored;
                stream->lowest_layer().close(ignored);
                return;
            }
            try {
                auto session = std::make_shared<SessionData>(stream, self->m_lobby->GetNextSessionId(),
                                                             self->m_lobby->GetSessionDataCallback(), *self->m_ioContext);
                self->m_lobby->AddConnection(session);
            } catch (const std::exception &e) {
                internal_log_err(std::string("[TLS-SERVER] EXCEPTION while creating/adding session: ") + e.what() + "\n");
            }
        });
    } catch (const std::exception &e) {
        internal_log_err(std::string("[TLS-SERVER] Exception starting TLS handshake: ") + e.what() + "\n");
        boost::system::error_code ignored;
        socket->close(ignored);
    }
}

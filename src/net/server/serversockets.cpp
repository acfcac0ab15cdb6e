/*
 * Sets up the socket options of an accepted connection, builds a listener's TLS context and paces
 * the retries after failed accepts. In the retry part, Failed and Succeeded update the state of
 * the current run of failures, then either log at once or arm one delayed line; both ways end in
 * LogNow, which clears the counters. The retry timer and the summary timer are independent, so
 * accepting goes on while a log line is held back.
 */
#include "net/server/serversockets.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include "core/loghelper.h"

namespace {
// Covers TLS 1.2; OpenSSL takes the TLS 1.3 suites through a separate call, hence the second list.
constexpr const char *CipherList =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
constexpr const char *Tls13Suites = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";
} // namespace

void ConfigureSessionSocket(boost::asio::ip::tcp::socket::lowest_layer_type &socket)
{
    socket.set_option(boost::asio::ip::tcp::no_delay(true));
    socket.set_option(boost::asio::socket_base::keep_alive(true));
    const int fd = socket.native_handle();
    // Alone, these would give up on an idle peer after about 30 + 6 * 10 = 90 seconds; the user
    // time-out set below takes the place of the count.
    int idle = 30, interval = 10, count = 6;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof(idle));
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof(interval));
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof(count));
    // Keep-alive probes only while nothing is outstanding; once the server has sent something
    // (a broadcast reaches every session sooner or later) retransmissions take over and would
    // last about 15 minutes. The user time-out bounds both ways alike.
    unsigned userTimeoutMs = SessionUserTimeoutMs;
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof(userTimeoutMs));
    // The buffer sizes are best effort: an error ends up in `ignored`, whereas the two options at
    // the top throw.
    boost::system::error_code ignored;
    socket.set_option(boost::asio::socket_base::send_buffer_size(SessionSocketBufferSize), ignored);
    socket.set_option(boost::asio::socket_base::receive_buffer_size(SessionSocketBufferSize), ignored);
}

std::shared_ptr<boost::asio::ssl::context> MakeServerTlsContext(const ServerTlsFiles &files)
{
    auto context = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_server);
    SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
    context->set_options(boost::asio::ssl::context::default_workarounds | boost::asio::ssl::context::no_sslv2
                         | boost::asio::ssl::context::no_sslv3 | boost::asio::ssl::context::single_dh_use);
    // Both loads throw on failure, so the caller gets no half-built context. The certificate goes
    // first, so that OpenSSL can check the key against it.
    context->use_certificate_chain_file(files.certFile);
    context->use_private_key_file(files.keyFile, boost::asio::ssl::context::pem);
    // A refused cipher list is only logged, and the context keeps the list it had.
    if (SSL_CTX_set_cipher_list(context->native_handle(), CipherList) != 1)
        internal_log_err(std::string("Error setting cipher list: ") + ERR_reason_error_string(ERR_get_error()) + "\n");
    if (SSL_CTX_set_ciphersuites(context->native_handle(), Tls13Suites) != 1)
        internal_log_msg("Could not set TLS1.3 ciphersuites (maybe older OpenSSL).\n");
    return context;
}

AcceptRetry::AcceptRetry(boost::asio::io_context &io, std::string listener)
    : m_timer(io), m_summaryTimer(io), m_listener(std::move(listener))
{
}

void AcceptRetry::Failed(const std::string &reason, std::function<void()> accept)
{
    m_failing = true;
    ++m_untold;
    m_lastReason = reason;
    if (LineDue())
        LogNow();
    else
        HoldLine();
    // A new expiry aborts a wait still pending, so at most one retry is outstanding. The handler
    // does not touch this object; `accept` itself has to keep alive what it uses.
    m_timer.expires_after(std::chrono::milliseconds(RetryDelayMs));
    m_timer.async_wait([accept = std::move(accept)](const boost::system::error_code &ec) {
        if (!ec)
            accept();
    });
}

void AcceptRetry::Succeeded()
{
    if (!m_failing)
        return;
    m_failing = false;
    m_recovered = true;
    if (LineDue())
        LogNow();
    else
        HoldLine();
}

bool AcceptRetry::LineDue() const
{
    // Before the first line m_lastLog is only a default value, so the flag decides and the first
    // event is due at once.
    return !m_everLogged || AsioMonotonicClock::now() - m_lastLog >= std::chrono::seconds(LogIntervalSec);
}

void AcceptRetry::LogNow()
{
    const std::string retry = "; trying again every " + std::to_string(RetryDelayMs) + " ms\n";
    // A failure at 0 s is told here with its reason. Those of the next 60 s, up to about 300 at
    // one every 200 ms, then share one line with their count.
    if (m_failing && m_untold == 1 && !m_recovered)
        internal_log_err(m_listener + ": accept failed (" + m_lastReason + ")" + retry);
    else if (m_failing)
        internal_log_err(m_listener + ": accept failed " + std::to_string(m_untold) + " times since the last line (last: "
                         + m_lastReason + ")" + retry);
    else if (m_recovered)
        internal_log_msg(m_listener + ": accepting again (" + std::to_string(m_untold)
                         + " failed accepts since the last line)\n");
    m_everLogged = true;
    m_lastLog = AsioMonotonicClock::now();
    m_untold = 0;
    m_recovered = false;
}

void AcceptRetry::HoldLine()
{
    if (m_summaryArmed)
        return;
    m_summaryArmed = true;
    m_summaryTimer.expires_at(m_lastLog + std::chrono::seconds(LogIntervalSec));
    std::weak_ptr<char> alive = m_alive;
    m_summaryTimer.async_wait([this, alive](const boost::system::error_code &ec) {
        // The handler may already be queued without an error when the object goes, so `alive` is
        // tested before a member is used.
        if (ec || alive.expired())
            return;
        m_summaryArmed = false;
        // Failed or Succeeded may have logged just before this ran and cleared both values; then
        // nothing is left to tell.
        if (m_untold > 0 || m_recovered)
            LogNow();
    });
}

void AcceptRetry::Cancel()
{
    m_timer.cancel();
    m_summaryTimer.cancel();
    // The aborted handler returns before it clears the flag; left set, it would keep HoldLine from
    // arming the timer again.
    m_summaryArmed = false;
}

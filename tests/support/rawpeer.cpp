/*
 * Gives tests a blocking client over Boost.Asio, in plain TCP or TLS. The constructor connects and
 * fills exactly one of the two stream pointers, and the other methods pick their path by which one
 * is set. The bounded calls start an asynchronous operation and run the private I/O context on the
 * calling thread until it completes or time runs out. There is no background thread, so nothing
 * progresses between calls, and one peer must not be used from two threads at once.
 */
#include "support/rawpeer.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl/rfc2818_verification.hpp>
#include <boost/asio/write.hpp>

#include "net/netpacket.h"
#include "support/testca.h"

// Connects, and for TLS also completes the handshake, before it returns. A failure in any of these
// steps throws.
RawPeer::RawPeer(unsigned short port, bool tls, const std::string &from)
    : m_sslContext(boost::asio::ssl::context::tls_client)
{
    const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::address_v4::loopback(), port);
    auto bindFrom = [&from](TcpSocket::lowest_layer_type &socket) {
        if (from.empty())
            return;
        // Binding needs an open socket, and connecting one that is already open keeps its bound
        // address. Port 0 leaves the choice of local port to the system.
        socket.open(boost::asio::ip::tcp::v4());
        socket.bind(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address(from), 0));
    };
    if (tls) {
        SSL_CTX_set_min_proto_version(m_sslContext.native_handle(), TLS1_2_VERSION);
        m_sslContext.load_verify_file(TestCa::Instance().caCertFile);
        m_ssl = std::make_unique<SslStream>(m_io, m_sslContext);
        m_ssl->set_verify_mode(boost::asio::ssl::verify_peer);
        m_ssl->set_verify_callback(boost::asio::ssl::rfc2818_verification("localhost"));
        bindFrom(m_ssl->lowest_layer());
        m_ssl->lowest_layer().connect(endpoint);
        // Sends small writes at once instead of holding them back to be merged.
        m_ssl->lowest_layer().set_option(boost::asio::ip::tcp::no_delay(true));
        m_ssl->handshake(boost::asio::ssl::stream_base::client);
    } else {
        m_tcp = std::make_unique<TcpSocket>(m_io);
        bindFrom(m_tcp->lowest_layer());
        m_tcp->connect(endpoint);
        m_tcp->set_option(boost::asio::ip::tcp::no_delay(true));
    }
}

RawPeer::~RawPeer()
{
    Close();
}

// Closes the TCP socket directly, without a TLS close message, so a TLS server sees the stream cut
// off. Errors go into a local code, so the destructor can call this after an earlier Close.
void RawPeer::Close()
{
    boost::system::error_code ec;
    if (m_ssl)
        m_ssl->lowest_layer().close(ec);
    if (m_tcp)
        m_tcp->close(ec);
}

// With TLS too this ends just the TCP direction; no TLS close message is sent.
void RawPeer::ShutdownWrite()
{
    boost::system::error_code ec;
    if (m_tcp)
        m_tcp->shutdown(boost::asio::socket_base::shutdown_send, ec);
    else if (m_ssl)
        m_ssl->lowest_layer().shutdown(boost::asio::socket_base::shutdown_send, ec);
}

unsigned short RawPeer::LocalPort() const
{
    boost::system::error_code ec;
    const auto endpoint = m_ssl ? m_ssl->lowest_layer().local_endpoint(ec) : m_tcp->local_endpoint(ec);
    // Gives 0 when the socket has no local endpoint to report, as after Close.
    return ec ? 0 : endpoint.port();
}

void RawPeer::LimitSendBuffer(int bytes)
{
    // The size is a request that the kernel may adjust, and a failure to set it is ignored.
    boost::system::error_code ignored;
    (m_ssl ? m_ssl->lowest_layer() : *m_tcp).set_option(boost::asio::socket_base::send_buffer_size(bytes), ignored);
}

// Blocks without a limit and throws on failure; WriteFor is the bounded form.
void RawPeer::Write(const std::string &bytes)
{
    if (m_ssl)
        boost::asio::write(*m_ssl, boost::asio::buffer(bytes));
    else
        boost::asio::write(*m_tcp, boost::asio::buffer(bytes));
}

// Shared by WriteFor and Read: op starts the operation on whichever stream exists and passes on
// the completion handler. True means it completed without error in time.
template <class Op>
bool RawPeer::RunFor(Op op, std::chrono::milliseconds timeout)
{
    bool finished = false;
    boost::system::error_code result;
    auto done = [&](const boost::system::error_code &error, size_t) {
        finished = true;
        result = error;
    };
    if (m_ssl)
        op(*m_ssl, done);
    else
        op(*m_tcp, done);
    // A context that has run out of work stays stopped, and without restart() the next run_for
    // would return at once.
    m_io.restart();
    m_io.run_for(timeout);
    if (!finished) {
        Close(); // cancels the read; the peer is of no further use
        // Closing makes the pending operation complete with an error, and running the context
        // again delivers that to the handler while the locals it refers to still exist.
        m_io.restart();
        m_io.run();
        return false;
    }
    return !result;
}

bool RawPeer::WriteFor(const std::string &bytes, std::chrono::milliseconds timeout)
{
    // The buffer only points at the caller's bytes, which works because RunFor doesn't return
    // while the write is pending.
    return RunFor([&](auto &stream, auto done) { boost::asio::async_write(stream, boost::asio::buffer(bytes), done); },
                  timeout);
}

bool RawPeer::Read(size_t n, std::string &out, std::chrono::milliseconds timeout)
{
    // Sized first because the read writes straight into the string. It keeps length n on failure
    // as well, so its content counts only when the result is true.
    out.assign(n, '\0');
    return RunFor([&](auto &stream, auto done) { boost::asio::async_read(stream, boost::asio::buffer(&out[0], n), done); },
                  timeout);
}

bool RawPeer::WaitReadable(std::chrono::milliseconds timeout)
{
    TcpSocket::lowest_layer_type &socket = m_ssl ? m_ssl->lowest_layer() : m_tcp->lowest_layer();
    bool finished = false;
    boost::system::error_code result;
    // Waiting for readability consumes nothing, so the bytes are still there for the next read.
    socket.async_wait(TcpSocket::wait_read, [&](const boost::system::error_code &error) {
        finished = true;
        result = error;
    });
    m_io.restart();
    m_io.run_for(timeout);
    if (!finished) {
        boost::system::error_code ignored;
        // Cancels the wait but leaves the socket open, unlike the time-out in RunFor.
        socket.cancel(ignored);
        m_io.restart();
        m_io.run();
        return false;
    }
    return !result;
}

boost::system::error_code RawPeer::ReadSome(std::string &out, size_t max, std::chrono::milliseconds timeout)
{
    out.assign(max, '\0');
    size_t got = 0;
    // Starting as timed_out, the result doubles as the mark that the handler hasn't run yet.
    boost::system::error_code result = boost::asio::error::timed_out;
    auto done = [&](const boost::system::error_code &error, size_t n) {
        got = n;
        result = error;
    };
    if (m_ssl)
        m_ssl->async_read_some(boost::asio::buffer(&out[0], max), done);
    else
        m_tcp->async_read_some(boost::asio::buffer(&out[0], max), done);
    m_io.restart();
    m_io.run_for(timeout);
    if (result == boost::asio::error::timed_out) {
        Close();
        m_io.restart();
        m_io.run();
        // Running the cancelled read has overwritten the result with its own error, so the
        // time-out is put back for the caller.
        result = boost::asio::error::timed_out;
    }
    // Trims the string to what arrived: with a max of 1024 and 10 bytes received, it ends up 10
    // long.
    out.resize(got);
    return result;
}

bool RawPeer::WaitForClose(std::chrono::milliseconds timeout)
{
    // Anything still arriving is read and dropped until the connection ends.
    char scratch[512];
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        bool finished = false;
        auto done = [&](const boost::system::error_code &error, size_t) {
            finished = true;
            // Any read error counts as the end, a reset as much as an orderly close.
            ended = static_cast<bool>(error);
        };
        if (m_ssl)
            m_ssl->async_read_some(boost::asio::buffer(scratch), done);
        else
            m_tcp->async_read_some(boost::asio::buffer(scratch), done);
        m_io.restart();
        // The deadline is fixed for the whole call, so a server that keeps sending can't extend
        // the wait.
        m_io.run_until(deadline);
        if (!finished)
            break;
    }
    // Read before the close below, whose cancelled read would report an error and so pass a
    // time-out off as the peer's close.
    const bool closedByPeer = ended;
    if (!ended) {
        Close();
        m_io.restart();
        m_io.run();
    }
    return closedByPeer;
}

std::string RawPeer::Frame(const std::string &envelope)
{
    const size_t n = envelope.size();
    std::string out;
    // The length covers the envelope without these four bytes: 300 bytes give 00 00 01 2C.
    out += static_cast<char>((n >> 24) & 0xFF);
    out += static_cast<char>((n >> 16) & 0xFF);
    out += static_cast<char>((n >> 8) & 0xFF);
    out += static_cast<char>(n & 0xFF);
    return out + envelope;
}

std::string RawPeer::Frame(const NetPacket &packet)
{
    return Frame(packet.ToString());
}

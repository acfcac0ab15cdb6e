#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/system/error_code.hpp>

#include "net/asiotypes.h"

class NetPacket;

// The far end of a loopback connection, writing and reading raw bytes with bounded waits:
// plain TCP, or TLS that verifies the server against the test CA.
class RawPeer
{
public:
    // From a loopback address of its own (127.0.0.2, ...) when one is given, so that the
    // server sees another client.
    RawPeer(unsigned short port, bool tls, const std::string &from = std::string());
    ~RawPeer();

    void Write(const std::string &bytes);
    // All the bytes, or false after the time-out (the connection is then closed) or when the
    // connection ends first: for a peer that writes to a server that may stop reading.
    bool WriteFor(const std::string &bytes, std::chrono::milliseconds timeout);
    // Exactly n bytes, or false after the time-out or when the connection ends first.
    bool Read(size_t n, std::string &out, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // Up to `max` bytes, as many as have come: the error says how the connection ended (eof,
    // or connection_reset for a reset), or timed_out when nothing came in time.
    boost::system::error_code ReadSome(std::string &out, size_t max, std::chrono::milliseconds timeout);
    // Whether bytes (or the end of the connection) come within the time-out; unlike a read
    // that times out, waiting in vain leaves the connection as it was. Looks at the socket, not
    // at what a TLS layer may hold already.
    bool WaitReadable(std::chrono::milliseconds timeout);
    // True once the server has ended the connection.
    bool WaitForClose(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    void Close();
    // Ends this end's sending (a TCP half-close); the connection still reads.
    void ShutdownWrite();
    // The port of this end, which the server sees as its peer's.
    unsigned short LocalPort() const;
    // Fixes the kernel's send buffer of this end, so that a write waits once the server stops
    // taking bytes, instead of the kernel taking megabytes for it first.
    void LimitSendBuffer(int bytes);

    // The packet as it travels: 4-byte big-endian length, then the envelope.
    static std::string Frame(const NetPacket &packet);
    static std::string Frame(const std::string &envelope);

private:
    template <class Op>
    bool RunFor(Op op, std::chrono::milliseconds timeout);

    boost::asio::io_context m_io;
    boost::asio::ssl::context m_sslContext;
    std::unique_ptr<TcpSocket> m_tcp;
    std::unique_ptr<SslStream> m_ssl;
};

#pragma once

// A TCP port kept for the test that made it, until the object goes, for a server that the
// test starts on a port it must know beforehand (one in a configuration, a copy of the
// program, a port that must stay closed).
//
// A port taken from a probe socket that is closed again is anybody's until the server binds
// it: an outgoing connection can get it as its local port, and a socket bound on another
// loopback address (127.0.0.2:P) can hold it, and the server's bind of the wildcard address
// then fails. This one stays bound, on the wildcard IPv4 address with SO_REUSEADDR, and never
// listens. On Linux that keeps the port from everybody else: no bind to port 0 and no
// outgoing connection is given it, and a bind of it without SO_REUSEADDR fails. A server that
// binds with SO_REUSEADDR, as the game's listeners and QTcpServer do, can still bind it and
// listen. While no server listens on it, a connection to it is refused.
class ReservedPort
{
public:
    // Throws std::system_error when no port can be had.
    ReservedPort();
    ~ReservedPort();
    ReservedPort(const ReservedPort &) = delete;
    ReservedPort &operator=(const ReservedPort &) = delete;

    unsigned short port() const { return m_port; }

private:
    int m_fd = -1;
    unsigned short m_port = 0;
};

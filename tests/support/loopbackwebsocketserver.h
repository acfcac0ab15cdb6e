#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <boost/asio/io_context.hpp>

class SessionData;
class SessionDataCallback;

// A websocket listener on 127.0.0.1, port 0, plain or TLS (the test CA's server certificate),
// that does for its connections what the server's websocket acceptor does: it selects
// "tavolex-len-v1" when the client offers it, limits each connection's message size to its
// framing, makes a websocket session of every opened connection (ids 1, 2, ...), hands the
// binary messages to the session's receive buffer and reports the end of a connection to the
// session's owner. It holds the sessions as the lobby would, until ReleaseSession. Its I/O
// context runs on a thread of its own.
class LoopbackWebSocketServer
{
public:
    LoopbackWebSocketServer(SessionDataCallback &callback, bool tls);
    ~LoopbackWebSocketServer();
    LoopbackWebSocketServer(const LoopbackWebSocketServer &) = delete;
    LoopbackWebSocketServer &operator=(const LoopbackWebSocketServer &) = delete;

    unsigned short Port() const;
    std::shared_ptr<boost::asio::io_context> IoContext() const;
    // The index-th opened session, or null after the time-out.
    std::shared_ptr<SessionData> WaitForSession(size_t index,
                                                std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    size_t SessionCount() const;
    // Lets go of the index-th session, as the lobby does once it has closed it.
    void ReleaseSession(size_t index);
    // Runs the function on the I/O thread and waits for it.
    void RunOnIoThread(const std::function<void()> &function);

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

class SessionData;
class SessionDataCallback;

// Accepts loopback connections on 127.0.0.1, port 0, plain or TLS (TLS 1.2 at least, with the
// test CA's server certificate or another one of the test CA's), and makes a session of each
// (ids 1, 2, ...) whose reading starts at once. Its I/O context runs on a thread of its own,
// as a server's lobby thread does.
class LoopbackServer
{
public:
    LoopbackServer(SessionDataCallback &callback, bool tls, const std::string &certFile = std::string());
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    unsigned short Port() const { return m_port; }
    std::shared_ptr<boost::asio::io_context> IoContext() const { return m_io; }
    // The index-th accepted session, or null after the time-out.
    std::shared_ptr<SessionData> WaitForSession(size_t index,
                                                std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // Runs the function on the I/O thread and waits for it.
    void RunOnIoThread(const std::function<void()> &function);

private:
    void Accept();

    SessionDataCallback &m_callback;
    const bool m_tls;
    std::shared_ptr<boost::asio::io_context> m_io;
    boost::asio::ssl::context m_sslContext;
    boost::asio::ip::tcp::acceptor m_acceptor;
    unsigned short m_port = 0;
    unsigned m_nextId = 1;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<SessionData>> m_sessions;
    std::thread m_thread;
};

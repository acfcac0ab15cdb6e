/*
 * Accepts TCP or TLS connections on a loopback port and wraps each in a SessionData that reports
 * to the given callback. The accept, handshake and read handlers run on one thread that the
 * constructor starts. Finished sessions go into m_sessions under m_mutex, where WaitForSession
 * finds them from the test's thread. RunOnIoThread brings a function onto the I/O thread, as the
 * destructor does to close everything there.
 */
#include "support/loopbackserver.h"

#include <future>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream.hpp>

#include "net/asiotypes.h"
#include "net/receivebuffer.h"
#include "net/sessiondata.h"
#include "support/testca.h"

LoopbackServer::LoopbackServer(SessionDataCallback &callback, bool tls, const std::string &certFile)
    : m_callback(callback), m_tls(tls), m_io(std::make_shared<boost::asio::io_context>()),
      m_sslContext(boost::asio::ssl::context::tls_server), m_acceptor(*m_io)
{
    if (m_tls) {
        SSL_CTX_set_min_proto_version(m_sslContext.native_handle(), TLS1_2_VERSION);
        // The key is the one from TestCa in either case, so a certificate passed in must belong to
        // that key.
        m_sslContext.use_certificate_chain_file(certFile.empty() ? TestCa::Instance().serverCertFile : certFile);
        m_sslContext.use_private_key_file(TestCa::Instance().serverKeyFile, boost::asio::ssl::context::pem);
    }
    const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::address_v4::loopback(), 0);
    m_acceptor.open(endpoint.protocol());
    m_acceptor.bind(endpoint);
    m_acceptor.listen();
    m_port = m_acceptor.local_endpoint().port();
    // The first accept is pending before the thread starts. The work guard keeps run() going even
    // when no operation is left.
    Accept();
    m_thread = std::thread([io = m_io] {
        auto work = boost::asio::make_work_guard(*io);
        io->run();
    });
}

LoopbackServer::~LoopbackServer()
{
    RunOnIoThread([this] {
        boost::system::error_code ec;
        // Closing the acceptor ends the pending accept with an error, which stops the chain of
        // accepts.
        m_acceptor.close(ec);
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto &session : m_sessions) {
            session->SetState(SessionData::SessionStateClosed);
            session->CancelTimers();
            session->CloseSocketHandle();
        }
    });
    // run() would not return by itself because of the work guard. The list is cleared only after
    // the join, when no handler can use it.
    m_io->stop();
    m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions.clear();
}

void LoopbackServer::Accept()
{
    m_acceptor.async_accept([this](const boost::system::error_code &error, boost::asio::ip::tcp::socket socket) {
        if (error)
            return;
        // The number is taken before the handshake, so a failed handshake uses one up without
        // adding a session, and TLS sessions are listed in the order their handshakes finish.
        const unsigned id = m_nextId++;
        auto addSession = [this](std::shared_ptr<SessionData> session) {
            session->SetClientAddr(session->GetRemoteIPAddressFromSocket());
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // The session is listed before its first read starts, so it can be found by the
                // time data arrives.
                m_sessions.push_back(session);
            }
            session->GetReceiveBuffer()->StartAsyncRead(session);
        };
        if (m_tls) {
            auto stream = std::make_shared<SslStream>(std::move(socket), m_sslContext);
            // The handler's copy of stream keeps it alive during the handshake.
            stream->async_handshake(boost::asio::ssl::stream_base::server,
                                    [this, stream, id, addSession](const boost::system::error_code &handshakeError) {
                                        if (!handshakeError)
                                            addSession(std::make_shared<SessionData>(stream, id, m_callback, *m_io));
                                    });
        } else {
            addSession(std::make_shared<SessionData>(std::make_shared<TcpSocket>(std::move(socket)), id, m_callback,
                                                     *m_io));
        }
        // Accepting goes on without waiting for the handshake, so a slow client does not hold up
        // the next.
        Accept();
    });
}

// Looks every 2 ms for the session at this index, counted from 0. A timeout of zero gives null
// without a look at the list.
std::shared_ptr<SessionData> LoopbackServer::WaitForSession(size_t index, std::chrono::milliseconds timeout)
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

// Blocks until the function has run, which is why the lambda may capture by reference. Calling it
// on the I/O thread would wait forever, as that thread could not reach the posted work.
void LoopbackServer::RunOnIoThread(const std::function<void()> &function)
{
    std::promise<void> done;
    boost::asio::post(*m_io, [&] {
        function();
        done.set_value();
    });
    done.get_future().wait();
}

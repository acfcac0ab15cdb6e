/*
 * Runs a WebSocket client on its own I/O thread behind a blocking interface for tests. The
 * library's handlers store the connection state and received messages in Impl under m_mutex and
 * notify a condition variable, on which the Wait methods block. One template serves both plain and
 * TLS connections, chosen in the constructor. Tests normally call WaitForOpen before sending.
 */
#include "support/websockettestclient.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>

#include "support/testca.h"

// Holds the state that does not depend on the transport, so the public methods need not know which
// client type is in use.
class WebSocketTestClient::Impl
{
public:
    virtual ~Impl() = default;
    virtual void Send(const std::string &payload, websocketpp::frame::opcode::value opcode) = 0;

    template <class Condition>
    bool WaitUntil(Condition condition, std::chrono::milliseconds timeout)
    {
        // The condition runs with m_mutex held: it reads the fields directly and must not call a
        // method that locks. On timeout, the result is the condition's last value.
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, condition);
    }

    void Notify()
    {
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // Stays true after the connection ends, so an opened and closed connection has both flags set.
    bool m_open = false;
    bool m_closed = false;
    int m_closeCode = 0;
    std::string m_closeReason;
    std::string m_subprotocol;
    std::vector<Message> m_messages;
};

namespace {

using PlainClient = websocketpp::client<websocketpp::config::asio_client>;
using TlsClient = websocketpp::client<websocketpp::config::asio_tls_client>;

template <class Client>
class ClientImpl : public WebSocketTestClient::Impl
{
public:
    ClientImpl(unsigned short port, const std::vector<std::string> &subprotocols)
    {
        // Silences the library's logging to keep test output readable.
        m_client.clear_access_channels(websocketpp::log::alevel::all);
        m_client.clear_error_channels(websocketpp::log::elevel::all);
        m_client.init_asio();
        // The handlers must be set before get_connection, since a connection takes its copies from
        // the client when it is created.
        SetTlsInit(&m_client);
        m_client.set_open_handler([this](websocketpp::connection_hdl hdl) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
            // The client side keeps the server's choice only in the response header.
            m_subprotocol = m_client.get_con_from_hdl(hdl)->get_response_header("Sec-WebSocket-Protocol");
            Notify();
        });
        m_client.set_message_handler([this](websocketpp::connection_hdl, typename Client::message_ptr message) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_messages.push_back({message->get_opcode() == websocketpp::frame::opcode::binary, message->get_payload()});
            Notify();
        });
        // Serves both the close and the fail handler, so a refused connection or failed handshake
        // also counts as closed.
        auto ended = [this](websocketpp::connection_hdl hdl) {
            auto connection = m_client.get_con_from_hdl(hdl);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
            m_closeCode = connection->get_remote_close_code();
            m_closeReason = connection->get_remote_close_reason();
            Notify();
        };
        m_client.set_close_handler(ended);
        m_client.set_fail_handler(ended);

        const std::string scheme = std::is_same<Client, TlsClient>::value ? "wss" : "ws";
        websocketpp::lib::error_code ec;
        m_connection = m_client.get_connection(scheme + "://127.0.0.1:" + std::to_string(port) + "/", ec);
        // Thrown before the thread starts, so there is nothing to join.
        if (ec)
            throw std::runtime_error("websocket test client: " + ec.message());
        // The subprotocols travel in the handshake request, so they are added before connect.
        for (const std::string &subprotocol : subprotocols)
            m_connection->add_subprotocol(subprotocol);
        m_client.connect(m_connection);
        // Started after connect has queued its work; with nothing queued, run would return at
        // once.
        m_thread = std::thread([this] { m_client.run(); });
    }

    ~ClientImpl() override
    {
        // The connection belongs to the client's I/O thread: it is closed there, not here.
        boost::asio::post(m_client.get_io_service(), [this] {
            websocketpp::lib::error_code ec;
            // The error code overload keeps a connection that has already ended from throwing on
            // the I/O thread.
            m_connection->close(websocketpp::close::status::going_away, "", ec);
            // Ends run without waiting for the server's answer to the close.
            m_client.stop();
        });
        // The handlers use the members and the base's mutex, so the thread must finish before
        // these are destroyed. If run has already returned, the join ends at once.
        m_thread.join();
    }

    void Send(const std::string &payload, websocketpp::frame::opcode::value opcode) override
    {
        m_connection->send(payload, opcode);
    }

private:
    // The overload is picked by pointer type, because only the TLS client has a TLS init handler.
    void SetTlsInit(PlainClient *) {}
    void SetTlsInit(TlsClient *client)
    {
        client->set_tls_init_handler([](websocketpp::connection_hdl) {
            auto context = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_client);
            // The first TLS client in a process may create the test CA here.
            context->load_verify_file(TestCa::Instance().caCertFile);
            context->set_verify_mode(boost::asio::ssl::verify_peer);
            return context;
        });
    }

    Client m_client;
    typename Client::connection_ptr m_connection;
    std::thread m_thread;
};

} // namespace

WebSocketTestClient::WebSocketTestClient(unsigned short port, bool tls, const std::vector<std::string> &subprotocols)
{
    if (tls)
        m_impl = std::make_unique<ClientImpl<TlsClient>>(port, subprotocols);
    else
        m_impl = std::make_unique<ClientImpl<PlainClient>>(port, subprotocols);
}

// Defined where Impl is complete, as unique_ptr needs to delete it.
WebSocketTestClient::~WebSocketTestClient() = default;

bool WebSocketTestClient::WaitForOpen(std::chrono::milliseconds timeout)
{
    // Also wakes on closure, so a failed connection returns false without using up the timeout.
    return m_impl->WaitUntil([this] { return m_impl->m_open || m_impl->m_closed; }, timeout) && m_impl->m_open;
}

std::string WebSocketTestClient::Subprotocol() const
{
    std::lock_guard<std::mutex> lock(m_impl->m_mutex);
    return m_impl->m_subprotocol;
}

void WebSocketTestClient::SendBinary(const std::string &payload)
{
    m_impl->Send(payload, websocketpp::frame::opcode::binary);
}

void WebSocketTestClient::SendText(const std::string &payload)
{
    m_impl->Send(payload, websocketpp::frame::opcode::text);
}

// Counts all messages since the connection began, not new ones: after two have arrived, waiting
// for the next takes n = 3.
bool WebSocketTestClient::WaitForMessages(size_t n, std::chrono::milliseconds timeout)
{
    return m_impl->WaitUntil([this, n] { return m_impl->m_messages.size() >= n; }, timeout);
}

std::vector<WebSocketTestClient::Message> WebSocketTestClient::Messages() const
{
    std::lock_guard<std::mutex> lock(m_impl->m_mutex);
    return m_impl->m_messages;
}

std::string WebSocketTestClient::Payload(size_t index) const
{
    std::lock_guard<std::mutex> lock(m_impl->m_mutex);
    // An index past the end gives an empty string, the same as an empty message would.
    return index < m_impl->m_messages.size() ? m_impl->m_messages[index].payload : std::string();
}

bool WebSocketTestClient::WaitForClose(std::chrono::milliseconds timeout)
{
    return m_impl->WaitUntil([this] { return m_impl->m_closed; }, timeout);
}

bool WebSocketTestClient::IsClosed() const
{
    std::lock_guard<std::mutex> lock(m_impl->m_mutex);
    return m_impl->m_closed;
}

// Is 0 until the connection has ended, so call WaitForClose first.
int WebSocketTestClient::CloseCode() const
{
    std::lock_guard<std::mutex> lock(m_impl->m_mutex);
    return m_impl->m_closeCode;
}

std::string WebSocketTestClient::CloseReason() const
{
    std::lock_guard<std::mutex> lock(m_impl->m_mutex);
    return m_impl->m_closeReason;
}

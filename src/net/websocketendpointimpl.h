#pragma once

#include <memory>
#include <string>

#include <websocketpp/config/asio.hpp>
#include <websocketpp/server.hpp>

#include "core/loghelper.h"
#include "net/asiosendbuffer.h"
#include "net/websocketendpoint.h"

// The two websocket listeners of the server: plain, and under TLS.
using WebSocketServer = websocketpp::server<websocketpp::config::asio>;
using WebSocketTlsServer = websocketpp::server<websocketpp::config::asio_tls>;

// WebSocketEndpoint over one websocketpp server endpoint; every connection's record holds one
// of these, and all of them share the listener's endpoint.
template <class Server>
class WebSocketEndpointImpl : public WebSocketEndpoint
{
public:
    explicit WebSocketEndpointImpl(std::shared_ptr<Server> server) : m_server(std::move(server)) {}

    // Runs on the thread that runs the listener's I/O context (the lobby's), as every send of
    // the server does: the library reads its queued amount without its lock while that
    // thread's writes change it, so a send from any other thread while the context runs is
    // refused (the session then ends, loudly) rather than raced.
    void Send(const websocketpp::connection_hdl &handle, const std::string &data, std::error_code &ec) override
    {
        try {
            if (!OnIoThread()) {
                internal_log_err("Websocket send refused: not on the thread of the connection's I/O context.\n");
                ec = std::make_error_code(std::errc::operation_not_permitted);
                return;
            }
            typename Server::connection_ptr connection = m_server->get_con_from_hdl(handle, ec);
            if (ec)
                return;
            // The library queues every message while a write is under way, without a bound:
            // a peer that stops reading is refused once the queue holds as much as a TCP
            // session's send buffer may, and its session ends.
            if (connection->get_buffered_amount() + data.size() > AsioSendBuffer::MaxCapacity) {
                ec = std::make_error_code(std::errc::no_buffer_space);
                return;
            }
            ec = connection->send(data, websocketpp::frame::opcode::binary);
        } catch (const std::exception &) {
            ec = std::make_error_code(std::errc::io_error);
        }
    }

    // The library keeps one write in flight per connection; while one is, this does nothing
    // and that write's completion takes what was queued meanwhile.
    void Write(const websocketpp::connection_hdl &handle) override
    {
        try {
            if (!OnIoThread())
                return;
            std::error_code ec;
            typename Server::connection_ptr connection = m_server->get_con_from_hdl(handle, ec);
            if (!ec && connection)
                connection->write_frame();
        } catch (const std::exception &) {
            // The write the library posted for the queued messages still takes them.
        }
    }

    void Close(const websocketpp::connection_hdl &handle, const std::string &reason, std::error_code &ec) override
    {
        try {
            m_server->close(handle, websocketpp::close::status::normal, reason, ec);
        } catch (const std::exception &) {
            ec = std::make_error_code(std::errc::io_error);
        }
    }

    std::string GetRemoteAddress(const websocketpp::connection_hdl &handle) override
    {
        try {
            std::error_code ec;
            typename Server::connection_ptr connection = m_server->get_con_from_hdl(handle, ec);
            if (ec || !connection)
                return std::string();
            boost::system::error_code socketError;
            const auto remote = connection->get_raw_socket().remote_endpoint(socketError);
            if (socketError)
                return std::string();
            const std::string text = remote.address().to_string(socketError);
            return socketError ? std::string() : text;
        } catch (...) {
            return std::string();
        }
    }

private:
    // True on the thread that runs the listener's I/O context, or once that has stopped.
    bool OnIoThread() const
    {
        boost::asio::io_context &io = m_server->get_io_service();
        return io.get_executor().running_in_this_thread() || io.stopped();
    }

    std::shared_ptr<Server> m_server;
};

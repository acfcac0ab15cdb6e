#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    // For the opened connection that this record is made for.
    WebSocketEndpointImpl(std::shared_ptr<Server> server, const typename Server::connection_ptr &connection)
        : m_server(std::move(server)), m_framesItself(SpeaksRfc6455(connection))
    {
    }

    void Send(const websocketpp::connection_hdl &handle, const char *data, size_t size, std::error_code &ec) override
    {
        try {
            typename Server::connection_ptr connection = Connection(handle, size, ec);
            if (!ec)
                ec = connection->send(data, size, websocketpp::frame::opcode::binary);
        } catch (const std::exception &) {
            ec = std::make_error_code(std::errc::io_error);
        }
    }

    // A server's frames of RFC 6455 are each a header and the payload as it is (no mask, and
    // no compression in this configuration). Framed here into one block that the library
    // queues as it stands, the messages cost it one queued item and one write, where each
    // message of its own would cost two copies, a handler and a place in the write.
    void SendEach(const websocketpp::connection_hdl &handle, const std::vector<std::string_view> &messages,
                  std::error_code &ec) override
    {
        if (!m_framesItself || messages.size() < 2)
            return WebSocketEndpoint::SendEach(handle, messages, ec);
        try {
            using namespace websocketpp::frame;
            // Exactly what the frames take, so that the queue's bound counts as for one by one.
            size_t size = 0;
            for (std::string_view message : messages) {
                const size_t length = message.size();
                size += BASIC_HEADER_LENGTH + length
                        + (length <= limits::payload_size_basic ? 0 : length <= limits::payload_size_extended ? 2 : 8);
            }
            typename Server::connection_ptr connection = Connection(handle, size, ec);
            if (ec)
                return;
            typename Server::message_ptr block = connection->get_message(opcode::binary, size);
            if (!block) {
                ec = std::make_error_code(std::errc::not_enough_memory);
                return;
            }
            for (std::string_view message : messages) {
                block->append_payload(prepare_header(basic_header(opcode::binary, message.size(), true, false),
                                                     extended_header(message.size())));
                block->append_payload(message.data(), message.size());
            }
            block->set_prepared(true);
            ec = connection->send(block);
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
    // The protocol of every client today (and of its drafts 7 and 8, framed alike); the
    // library's own path stays for any other it accepts.
    static bool SpeaksRfc6455(const typename Server::connection_ptr &connection)
    {
        if (!connection)
            return false;
        const std::string version = connection->get_request_header("Sec-WebSocket-Version");
        return version == "13" || version == "8" || version == "7";
    }

    // The connection to queue `size` more bytes on, or the error why not. Sends run on the
    // thread that runs the listener's I/O context (the lobby's), as every send of the server
    // does: the library reads its queued amount without its lock while that thread's writes
    // change it, so a send from any other thread while the context runs is refused (the
    // session then ends, loudly) rather than raced.
    typename Server::connection_ptr Connection(const websocketpp::connection_hdl &handle, size_t size,
                                               std::error_code &ec)
    {
        if (!OnIoThread()) {
            internal_log_err("Websocket send refused: not on the thread of the connection's I/O context.\n");
            ec = std::make_error_code(std::errc::operation_not_permitted);
            return nullptr;
        }
        typename Server::connection_ptr connection = m_server->get_con_from_hdl(handle, ec);
        if (ec)
            return nullptr;
        // The library queues every message while a write is under way, without a bound: a
        // peer that stops reading is refused once the queue holds as much as a TCP session's
        // send buffer may, and its session ends.
        if (connection->get_buffered_amount() + size > AsioSendBuffer::MaxCapacity) {
            ec = std::make_error_code(std::errc::no_buffer_space);
            return nullptr;
        }
        return connection;
    }

    // True on the thread that runs the listener's I/O context, or once that has stopped.
    bool OnIoThread() const
    {
        boost::asio::io_context &io = m_server->get_io_service();
        return io.get_executor().running_in_this_thread() || io.stopped();
    }

    std::shared_ptr<Server> m_server;
    const bool m_framesItself;
};

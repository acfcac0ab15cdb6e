#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <boost/asio/steady_timer.hpp>
#include <websocketpp/config/asio.hpp>
#include <websocketpp/server.hpp>
#include <websocketpp/version.hpp>

#include "core/loghelper.h"
#include "net/asiosendbuffer.h"
#include "net/sockethelper.h"
#include "net/websocketendpoint.h"
#include "net/websocketreadgate.h"

// The two websocket listeners of the server: plain, and under TLS; every read of an open
// session goes through its gate.
using WebSocketServer = websocketpp::server<GatedReadsConfig<websocketpp::config::asio>>;
using WebSocketTlsServer = websocketpp::server<GatedReadsConfig<websocketpp::config::asio_tls>>;

static_assert(websocketpp::major_version == 0 && websocketpp::minor_version == 8 && websocketpp::patch_version == 2,
              "The websocket listener relies on websocketpp internals checked against 0.8.2 only "
              "(see WebSocketEndpointImpl): check them against this version.");
// A peer that reads none of its answers holds its closing handshake no longer than this (the
// README says 5 s): its close is answered behind its answers (GatedTransportConnection).
static_assert(GatedReadsConfig<websocketpp::config::asio>::timeout_close_handshake == 5000
                  && GatedReadsConfig<websocketpp::config::asio_tls>::timeout_close_handshake == 5000,
              "The closing handshake's time-out is the library's default of 5 s.");

// WebSocketEndpoint over one websocketpp server endpoint; every connection's record holds one
// of these, and all of them share the listener's endpoint.
//
// Every message is framed here and queued as a message that the library writes as it stands,
// and every send starts the write from the handler that sends. This uses two functions that
// websocketpp marks for its own use (connection::write_frame(), and terminate() in the
// listener's accept loop), and assumptions that were checked against its 0.8.2 sources only:
//  - write_frame() may be called by the thread that runs the I/O context (it takes the
//    connection's write lock and does nothing while a write is in flight);
//  - a message flagged "prepared" is written byte for byte as its payload stands;
//  - get_buffered_amount() counts the bytes queued and not yet taken by a write (a prepared
//    message by its payload), and is only changed by that same thread (it is read here
//    without the library's lock);
//  - the library holds a message it was given until the write that took it has completed or
//    the connection is gone, and keeps no other reference to it;
//  - one thread runs the listener's I/O context (ServerLobbyThread does).
template <class Server>
class WebSocketEndpointImpl : public WebSocketEndpoint
{
public:
    using ConnectionPtr = typename Server::connection_ptr;
    using MessagePtr = typename Server::message_ptr;
    using Message = typename MessagePtr::element_type;

    // For the opened connection that this record is made for.
    WebSocketEndpointImpl(std::shared_ptr<Server> server, const ConnectionPtr &connection)
        : m_server(std::move(server)), m_framesItself(SpeaksRfc6455(connection))
    {
    }

    void Send(const websocketpp::connection_hdl &handle, const char *data, size_t size, std::error_code &ec) override
    {
        const std::string_view message(data, size);
        SendFrames(handle, &message, 1, ec);
    }

    // A server's frames of RFC 6455 are each a header and the payload as it is (no mask, and
    // no compression in this configuration). Framed here into one block that the library
    // queues as it stands, the messages cost it one queued item and one write, where each
    // message of its own would cost two copies, a handler and a place in the write. The
    // messages that fit under the queue's bound go; the first that does not is refused with
    // everything behind it, as one by one would.
    void SendEach(const websocketpp::connection_hdl &handle, const std::vector<std::string_view> &messages,
                  std::error_code &ec) override
    {
        SendFrames(handle, messages.data(), messages.size(), ec);
    }

    // The library keeps one write in flight per connection; while one is, this does nothing
    // and that write's completion takes what was queued meanwhile.
    void Write(const websocketpp::connection_hdl &handle) override
    {
        OnConnection(handle, [](typename Server::connection_type &connection) { connection.write_frame(); });
    }

    void ChargeWriteCompletion(const websocketpp::connection_hdl &handle) override
    {
        OnConnection(handle, [](typename Server::connection_type &connection) { connection.ChargeWriteCompletion(); });
    }

    void Close(const websocketpp::connection_hdl &handle, const std::string &reason, std::error_code &ec) override
    {
        try {
            m_server->close(handle, websocketpp::close::status::normal, reason, ec);
            OnConnection(handle, [](typename Server::connection_type &connection) { connection.ReadHeldClose(); });
        } catch (const std::exception &) {
            ec = std::make_error_code(std::errc::io_error);
        }
    }

    void Abort(const websocketpp::connection_hdl &handle) override
    {
        OnConnection(handle, [](typename Server::connection_type &connection) { AbortConnection(connection); });
    }

    // The connection asks for no read from now on until ResumeReading (the read under way, if
    // any, completes). A connection is held by its pending operations only: without a read
    // pending, this record holds it until its reading resumes.
    bool PauseReading(const websocketpp::connection_hdl &handle) override
    {
        try {
            if (!OnIoThread())
                return false;
            std::error_code ec;
            ConnectionPtr connection = m_server->get_con_from_hdl(handle, ec);
            if (ec || !connection)
                return false;
            connection->PauseReads();
            m_pausedConnection = std::move(connection);
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }

    // Starts the read that the library asked for meanwhile, if it did.
    void ResumeReading(const websocketpp::connection_hdl &) override
    {
        ConnectionPtr connection = std::move(m_pausedConnection);
        m_pausedConnection.reset();
        if (!connection || !OnIoThread())
            return;
        try {
            connection->ResumeReads();
        } catch (const std::exception &) {
        }
    }

    bool PeerHungUp(const websocketpp::connection_hdl &handle) override
    {
        bool hungUp = false;
        OnConnection(handle, [&hungUp](typename Server::connection_type &connection) {
            auto &socket = connection.get_raw_socket();
            // Once a close frame has come (or gone) the library sends nothing more but the
            // closing handshake; a peer whose close the gate holds sends nothing more either.
            hungUp = connection.get_state() != websocketpp::session::state::open || connection.PeerSentClose()
                || (socket.is_open() && SocketPeerHungUp(socket.native_handle()));
        });
        return hungUp;
    }

    std::string GetRemoteAddress(const websocketpp::connection_hdl &handle) override
    {
        try {
            std::error_code ec;
            ConnectionPtr connection = m_server->get_con_from_hdl(handle, ec);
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

    // What the connection's queue may still take under the bound of a TCP session's send
    // buffer. The library queues every message while a write is under way, without a bound
    // of its own, and counts only their bytes; every message it holds for this record
    // (queued, or in the write under way) counts here at what it costs the server besides,
    // so that no size of message or ping lets a peer hold more than a session's sends may.
    // Only on the I/O thread.
    size_t Room(typename Server::connection_type &connection) const
    {
        const size_t queued = connection.get_buffered_amount() + MessageCost * m_held->load();
        return queued < AsioSendBuffer::MaxCapacity ? AsioSendBuffer::MaxCapacity - queued : 0;
    }

    // Queues the pong that answers a ping with this payload, if it fits under the bound;
    // false, and nothing queued, if it does not. Only on the I/O thread.
    bool QueuePong(typename Server::connection_type &connection, const std::string &payload)
    {
        using namespace websocketpp::frame;
        const size_t wire = BASIC_HEADER_LENGTH + payload.size();
        if (wire + MessageCost > Room(connection))
            return false;
        MessagePtr pong = NewMessage(opcode::pong, wire);
        pong->append_payload(prepare_header(basic_header(opcode::pong, payload.size(), true, false), extended_header(payload.size())));
        pong->append_payload(payload);
        pong->set_prepared(true);
        // A connection on its way out takes no pong, which is no fault of the peer's.
        connection.send(pong);
        return true;
    }

    // Closes the socket under the library with a reset: the kernel drops what it still held
    // for the peer and frees the descriptor now, and the library's pending operations end
    // with an error, so that it reports the end of the connection. Only on the I/O thread.
    static void AbortConnection(typename Server::connection_type &connection)
    {
        auto &socket = connection.get_raw_socket();
        if (!socket.is_open())
            return;
        boost::system::error_code ignored;
        socket.set_option(boost::asio::socket_base::linger(true, 0), ignored);
        socket.close(ignored);
    }

    // For the end of a connection, which the library reports once its closing handshake is
    // over or has timed out and its socket shut down. Bytes the kernel has not even sent yet
    // belong either to a peer that is still reading (it closed with messages on their way to
    // it, and reads on as it should) or to one that stopped reading, for which the kernel would
    // keep them, and the connection, as long as that peer keeps its window shut. The connection
    // is kept open while they drain; whatever is still unsent after the grace time is dropped
    // with a reset. A peer that read to the end has nothing unsent, and its close is left alone.
    static void EndOnceDrained(const ConnectionPtr &connection, std::chrono::milliseconds grace)
    {
        if (!connection || Unsent(*connection) == 0)
            return;
        auto timer = std::make_shared<boost::asio::steady_timer>(connection->get_raw_socket().get_executor());
        WaitForDrain(connection, timer, std::chrono::steady_clock::now() + grace);
    }

private:
    static constexpr std::chrono::milliseconds DrainPoll{100};

    // Counts the messages of one record that are alive: its allocations are theirs alone (each
    // message and its count in one block), so the block's return marks the moment the library
    // let go of the message. The count outlives the record, as the library's queue may.
    template <class T>
    struct HeldAllocator
    {
        using value_type = T;
        explicit HeldAllocator(std::shared_ptr<std::atomic<size_t>> held) : held(std::move(held)) {}
        template <class U>
        HeldAllocator(const HeldAllocator<U> &other) : held(other.held)
        {
        }
        T *allocate(size_t n)
        {
            T *block = std::allocator<T>().allocate(n);
            held->fetch_add(1, std::memory_order_relaxed);
            return block;
        }
        void deallocate(T *block, size_t n)
        {
            held->fetch_sub(1, std::memory_order_relaxed);
            std::allocator<T>().deallocate(block, n);
        }
        template <class U>
        bool operator==(const HeldAllocator<U> &other) const
        {
            return held == other.held;
        }
        template <class U>
        bool operator!=(const HeldAllocator<U> &other) const
        {
            return held != other.held;
        }
        std::shared_ptr<std::atomic<size_t>> held;
    };

    // A message with room for `size` bytes, counted until the library lets go of it.
    MessagePtr NewMessage(websocketpp::frame::opcode::value opcode, size_t size)
    {
        return std::allocate_shared<Message>(HeldAllocator<Message>(m_held), typename Message::con_msg_man_ptr(),
                                             opcode, size);
    }

    // Frames the messages into one block and queues it: the messages that fit under the bound
    // go, the first that does not is refused with everything behind it.
    void SendFrames(const websocketpp::connection_hdl &handle, const std::string_view *messages, size_t count,
                    std::error_code &ec)
    {
        try {
            using namespace websocketpp::frame;
            ConnectionPtr connection = OpenConnection(handle, ec);
            if (ec)
                return;
            // The drafts before version 7 carry no binary messages (the listener refuses them).
            if (!m_framesItself) {
                ec = std::make_error_code(std::errc::protocol_not_supported);
                return;
            }
            // Counted as the bytes go out, headers included: the library counts a prepared
            // block whole.
            const size_t room = Room(*connection);
            size_t size = MessageCost;
            size_t fitting = 0;
            for (; fitting < count; ++fitting) {
                const size_t length = messages[fitting].size();
                const size_t wire = BASIC_HEADER_LENGTH + length
                    + (length <= limits::payload_size_basic ? 0 : length <= limits::payload_size_extended ? 2 : 8);
                if (size > room || wire > room - size)
                    break;
                size += wire;
            }
            if (fitting > 0) {
                MessagePtr block = NewMessage(opcode::binary, size - MessageCost);
                for (size_t i = 0; i < fitting; ++i) {
                    const std::string_view message = messages[i];
                    block->append_payload(prepare_header(basic_header(opcode::binary, message.size(), true, false),
                                                         extended_header(message.size())));
                    block->append_payload(message.data(), message.size());
                }
                block->set_prepared(true);
                ec = connection->send(block);
                if (ec)
                    return;
            }
            if (fitting < count)
                ec = std::make_error_code(std::errc::no_buffer_space);
        } catch (const std::exception &) {
            ec = std::make_error_code(std::errc::io_error);
        }
    }

    static int Unsent(typename Server::connection_type &connection)
    {
        auto &socket = connection.get_raw_socket();
        int unsent = 0;
        if (!socket.is_open() || ::ioctl(socket.native_handle(), SIOCOUTQNSD, &unsent) != 0)
            return 0;
        return unsent;
    }

    static void WaitForDrain(const ConnectionPtr &connection, const std::shared_ptr<boost::asio::steady_timer> &timer,
                             std::chrono::steady_clock::time_point deadline)
    {
        timer->expires_after(DrainPoll);
        timer->async_wait([connection, timer, deadline](const boost::system::error_code &error) {
            if (error || Unsent(*connection) == 0)
                return; // the connection goes with this handler, its socket closed in order
            if (std::chrono::steady_clock::now() >= deadline)
                AbortConnection(*connection);
            else
                WaitForDrain(connection, timer, deadline);
        });
    }

private:
    // The protocol of every client today (and of its drafts 7 and 8, framed alike); the
    // listener refuses every other.
    static bool SpeaksRfc6455(const ConnectionPtr &connection)
    {
        if (!connection)
            return false;
        const std::string version = connection->get_request_header("Sec-WebSocket-Version");
        return version == "13" || version == "8" || version == "7";
    }

    // The open connection to send on, or the error why not: std::errc::not_connected when it
    // has ended or is closing. Sends run on the thread that runs the listener's I/O context
    // (the lobby's), as every send of the server does: the library reads its queued amount
    // without its lock while that thread's writes change it, so a send from any other thread
    // while the context runs is refused (the session then ends, loudly) rather than raced.
    ConnectionPtr OpenConnection(const websocketpp::connection_hdl &handle, std::error_code &ec)
    {
        if (!OnIoThread()) {
            internal_log_err("Websocket send refused: not on the thread of the connection's I/O context.\n");
            ec = std::make_error_code(std::errc::operation_not_permitted);
            return nullptr;
        }
        std::error_code lookup;
        ConnectionPtr connection = m_server->get_con_from_hdl(handle, lookup);
        if (lookup || !connection || connection->get_state() != websocketpp::session::state::open) {
            ec = std::make_error_code(std::errc::not_connected);
            return nullptr;
        }
        return connection;
    }

    // Calls the function with the connection when it still exists and this is the I/O
    // thread; a failure leaves it as it is.
    template <class Function>
    void OnConnection(const websocketpp::connection_hdl &handle, Function function)
    {
        try {
            if (!OnIoThread())
                return;
            std::error_code ec;
            ConnectionPtr connection = m_server->get_con_from_hdl(handle, ec);
            if (!ec && connection)
                function(*connection);
        } catch (const std::exception &) {
        }
    }

    // True on the thread that runs the listener's I/O context, or once that has stopped.
    bool OnIoThread() const
    {
        boost::asio::io_context &io = m_server->get_io_service();
        return io.get_executor().running_in_this_thread() || io.stopped();
    }

    std::shared_ptr<Server> m_server;
    const bool m_framesItself;
    // The messages of this record that the library holds.
    std::shared_ptr<std::atomic<size_t>> m_held = std::make_shared<std::atomic<size_t>>(0);
    ConnectionPtr m_pausedConnection;
};

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <websocketpp/common/connection_hdl.hpp>

// How a session's messages reach the socket.
enum class WebSocketSendPath
{
    // A flush's messages are framed here into one block, and every send starts the write
    // from the handler that sends. This uses two functions that websocketpp marks for its
    // own use, and assumptions that were checked against its 0.8.2 sources only:
    //  - connection::write_frame() may be called by the thread that runs the I/O context
    //    (it takes the connection's write lock and does nothing while a write is in flight);
    //  - a message flagged "prepared" is written byte for byte as its payload stands;
    //  - get_buffered_amount() counts the bytes queued and not yet taken by a write (a
    //    prepared block whole, another message by its payload), and is only changed by that
    //    same thread (it is read here without the library's lock);
    //  - one thread runs the listener's I/O context (ServerLobbyThread does).
    Direct,
    // Only the library's public send(): one message at a time, written by a handler that the
    // library posts. Slower under broadcasts, but it relies on none of the above for its
    // messages.
    Library,
};
// On both paths the listener queues the pongs itself, prepared, and follows each until the
// library lets go of it; this relies on the library holding a message it was given until the
// write that took it has completed, and on writes taking messages in the order queued.

// The path of every session. The library's path is the way back should the direct one
// misbehave: it is built and tested along with it (each connection's record is given its
// path when it is made), and making it the default here is all a way back takes.
constexpr WebSocketSendPath DefaultWebSocketSendPath = WebSocketSendPath::Direct;

// What a websocket session needs of the listener that accepted its connection: send one
// binary message, close the connection, and name the peer. Failures come back only through
// the error code, never as an exception, so a send buffer can call it under its lock.
//
// A send to a connection that has ended already (or whose closing handshake has begun)
// fails with std::errc::not_connected: the peer left, which is no fault of anybody's. Every
// other failure is a refusal on an open connection.
class WebSocketEndpoint
{
public:
    virtual ~WebSocketEndpoint() = default;

    // Sends the bytes as one binary message (opcode 2) on the connection.
    virtual void Send(const websocketpp::connection_hdl &handle, const char *data, size_t size, std::error_code &ec) = 0;
    // Sends each as a binary message of its own, in order, as Send would one by one; an
    // endpoint may hand them to the socket as one block. Nothing behind a refused message.
    virtual void SendEach(const websocketpp::connection_hdl &handle, const std::vector<std::string_view> &messages,
                          std::error_code &ec)
    {
        for (std::string_view message : messages) {
            Send(handle, message.data(), message.size(), ec);
            if (ec)
                return;
        }
    }
    // Starts writing what Send queued on the connection now, from the calling handler. Without
    // it the library writes from a handler of its own, posted behind everything the I/O
    // context holds by then: a reply would wait behind a whole broadcast's writes, and a
    // broadcast's writes would run outside the slices that the sender keeps them in.
    virtual void Write(const websocketpp::connection_hdl &) {}
    // Starts the closing handshake with status 1000 (normal) and the reason text.
    virtual void Close(const websocketpp::connection_hdl &handle, const std::string &reason, std::error_code &ec) = 0;
    // Ends the connection now, whatever the peer does: the socket is closed with a reset and
    // what it still held unsent is dropped. For a connection whose close has had its time.
    virtual void Abort(const websocketpp::connection_hdl &) {}
    // The peer's IP address as text, without port; empty when it cannot be had.
    virtual std::string GetRemoteAddress(const websocketpp::connection_hdl &handle) = 0;
    // Reading the connection stops from the end of the read that delivers the current
    // message, until ResumeReading; false, and nothing changed, when it cannot be paused.
    // Only from the message handler, on the I/O thread; resume only what was paused.
    virtual bool PauseReading(const websocketpp::connection_hdl &) { return false; }
    virtual void ResumeReading(const websocketpp::connection_hdl &) {}
    // True once the peer has shut down its side of the connection (or reset it), even while
    // what it sent before is still unread.
    virtual bool PeerHungUp(const websocketpp::connection_hdl &) { return false; }
};

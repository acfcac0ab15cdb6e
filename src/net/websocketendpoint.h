#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <websocketpp/common/connection_hdl.hpp>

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

    // What one message handed to the library costs the server besides the bytes it carries
    // (which the library counts itself), measured as the heap in use per queued message: the
    // message with its count and allocator in one block (160 bytes with the allocator's own
    // header), its place in the library's queue (16), the rounding of its payload's block once
    // past the string's inner buffer (up to 24), and its three pointers once a write takes it
    // (48: the message and two buffers, in vectors that keep their largest size, so up to 96).
    // A 13-byte answer costs about 13 times its bytes: counted by its bytes alone, a peer that
    // asks and never reads could make the server hold that many times the bound.
    static constexpr size_t MessageCost = 320;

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
    // The completion of the write that takes what was queued last (and the write it starts)
    // is charged to the connection's session: it carries an answer to its own request.
    virtual void ChargeWriteCompletion(const websocketpp::connection_hdl &) {}
    // Starts the closing handshake with status 1000 (normal) and the reason text.
    virtual void Close(const websocketpp::connection_hdl &handle, const std::string &reason, std::error_code &ec) = 0;
    // Ends the connection now, whatever the peer does: the socket is closed with a reset and
    // what it still held unsent is dropped. For a connection whose close has had its time.
    virtual void Abort(const websocketpp::connection_hdl &) {}
    // The peer's IP address as text, without port; empty when it cannot be had.
    virtual std::string GetRemoteAddress(const websocketpp::connection_hdl &handle) = 0;
    // The connection starts no read after the one under way (whose bytes are being handled)
    // until ResumeReading; false, and nothing changed, when it cannot be paused. Only on the
    // I/O thread, from the handling of a read; resume only what was paused.
    virtual bool PauseReading(const websocketpp::connection_hdl &) { return false; }
    virtual void ResumeReading(const websocketpp::connection_hdl &) {}
    // True once the peer has shut down its side of the connection (or reset it), even while
    // what it sent before is still unread.
    virtual bool PeerHungUp(const websocketpp::connection_hdl &) { return false; }
};

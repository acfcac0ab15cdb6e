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
    // The peer's IP address as text, without port; empty when it cannot be had.
    virtual std::string GetRemoteAddress(const websocketpp::connection_hdl &handle) = 0;
};

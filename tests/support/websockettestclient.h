#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// A websocketpp client on loopback, plain or TLS (verifying the server against the test CA),
// that may offer subprotocols and records what the server sends and how it closes.
class WebSocketTestClient
{
public:
    struct Message
    {
        bool binary;
        std::string payload;
    };

    WebSocketTestClient(unsigned short port, bool tls, const std::vector<std::string> &subprotocols = {});
    ~WebSocketTestClient();
    WebSocketTestClient(const WebSocketTestClient &) = delete;
    WebSocketTestClient &operator=(const WebSocketTestClient &) = delete;

    // True once the handshake has completed.
    bool WaitForOpen(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    std::string Subprotocol() const;

    void SendBinary(const std::string &payload);
    void SendText(const std::string &payload);

    // At least n messages have arrived.
    bool WaitForMessages(size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    std::vector<Message> Messages() const;
    // The payload of the index-th message; one that has arrived (WaitForMessages).
    std::string Payload(size_t index) const;

    // True once the connection has ended; the close code and reason the server sent.
    bool WaitForClose(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    bool IsClosed() const;
    int CloseCode() const;
    std::string CloseReason() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/websocketendpoint.h"

class SessionData;
class SessionDataCallback;

namespace boost { namespace asio { class io_context; } }

// A websocket endpoint without a network: it records every message sent and every close
// asked for, per connection number, so that tests see exactly which sessions were reached.
class FakeWebSocketEndpoint : public WebSocketEndpoint, public std::enable_shared_from_this<FakeWebSocketEndpoint>
{
public:

    void Send(const websocketpp::connection_hdl &handle, const char *data, size_t size, std::error_code &ec) override;
    void Close(const websocketpp::connection_hdl &handle, const std::string &reason, std::error_code &ec) override;
    std::string GetRemoteAddress(const websocketpp::connection_hdl &handle) override;
    // Counted only: there is no reading here to pause.
    bool PauseReading(const websocketpp::connection_hdl &) override
    {
        ++pauses;
        return true;
    }
    void ResumeReading(const websocketpp::connection_hdl &) override { ++resumes; }
    unsigned pauses = 0;
    unsigned resumes = 0;
    // How long each send takes of the thread, as a kernel's write to a real connection does.
    std::chrono::microseconds sendCost{0};

    // A websocket session over a new connection of this endpoint, numbered by the session id.
    std::shared_ptr<SessionData> MakeSession(unsigned id, SessionDataCallback &callback, boost::asio::io_context &io,
                                             bool lengthPrefix = false, const std::string &address = "127.0.0.1");
    // The connection goes away: later sends and closes on it fail.
    void Drop(unsigned connection);

    std::vector<std::string> Sent(unsigned connection) const;
    std::vector<std::string> CloseReasons(unsigned connection) const;
    // Connection numbers that received at least one message.
    std::vector<unsigned> Reached() const;
    void ClearRecords();

private:
    struct Connection
    {
        std::shared_ptr<unsigned> token; // the handle points here
        std::string address;
        std::vector<std::string> sent;
        std::vector<std::string> closeReasons;
    };
    Connection *Find(const websocketpp::connection_hdl &handle);

    mutable std::mutex m_mutex;
    std::map<unsigned, Connection> m_connections;
};

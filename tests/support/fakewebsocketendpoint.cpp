/*
 * Replaces the network below websocket sessions with a map of numbered connections that log what
 * is sent and closed. MakeSession creates a connection and gives the session a weak handle to its
 * token; sends and closes resolve that handle through Find, and Drop makes it fail. One mutex
 * guards the map, so a test may read the records while other threads send.
 */
#include "support/fakewebsocketendpoint.h"

#include <chrono>

#include <boost/asio/io_context.hpp>

#include "net/sessiondata.h"
#include "net/websocketdata.h"
#include "net/workshare.h"

// Call with m_mutex held, and use the result only while holding it. A null result means the token
// has expired, or its number has no live connection in the map.
FakeWebSocketEndpoint::Connection *FakeWebSocketEndpoint::Find(const websocketpp::connection_hdl &handle)
{
    std::shared_ptr<void> token = handle.lock();
    if (!token)
        return nullptr;
    // The cast is valid only because handles come from MakeSession, where the token is a shared
    // unsigned.
    const auto it = m_connections.find(*static_cast<unsigned *>(token.get()));
    return it != m_connections.end() && it->second.token ? &it->second : nullptr;
}

void FakeWebSocketEndpoint::Send(const websocketpp::connection_hdl &handle, const char *data, size_t size,
                                 std::error_code &ec)
{
    // Spent on the thread, as a write is, however often the kernel takes the core meanwhile:
    // the share takes back what the kernel took.
    if (sendCost.count() > 0) {
        // Spent before the mutex is taken, so a costly send delays its own thread and not the
        // others.
        const auto until = WorkShare::ThreadNow().cpu + sendCost;
        while (WorkShare::ThreadNow().cpu < until) {
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    Connection *connection = Find(handle);
    if (!connection) {
        // The error code is written only on failure, so the caller must pass in a cleared one.
        ec = std::make_error_code(std::errc::not_connected);
        return;
    }
    connection->sent.emplace_back(data, size);
}

void FakeWebSocketEndpoint::Close(const websocketpp::connection_hdl &handle, const std::string &reason,
                                  std::error_code &ec)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Connection *connection = Find(handle);
    if (!connection) {
        ec = std::make_error_code(std::errc::not_connected);
        return;
    }
    // Records the request but keeps the token, so sends still succeed until Drop.
    connection->closeReasons.push_back(reason);
}

std::string FakeWebSocketEndpoint::GetRemoteAddress(const websocketpp::connection_hdl &handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Connection *connection = Find(handle);
    return connection ? connection->address : std::string();
}

std::shared_ptr<SessionData> FakeWebSocketEndpoint::MakeSession(unsigned id, SessionDataCallback &callback,
                                                                boost::asio::io_context &io, bool lengthPrefix,
                                                                const std::string &address)
{
    auto web = std::make_shared<WebSocketData>();
    // Throws std::bad_weak_ptr unless a shared_ptr already owns the endpoint.
    web->endpoint = shared_from_this();
    web->lengthPrefix = lengthPrefix;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Connection &connection = m_connections[id];
        // Reusing an id replaces the token, which cuts off the older handle, but keeps the earlier
        // records.
        connection.token = std::make_shared<unsigned>(id);
        connection.address = address;
        web->handle = connection.token;
    }
    return std::make_shared<SessionData>(web, id, callback, io);
}

void FakeWebSocketEndpoint::Drop(unsigned connection)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The map held the owning reference, so handles expire here, while the records stay readable.
    m_connections[connection].token.reset();
}

std::vector<std::string> FakeWebSocketEndpoint::Sent(unsigned connection) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_connections.find(connection);
    return it != m_connections.end() ? it->second.sent : std::vector<std::string>();
}

std::vector<std::string> FakeWebSocketEndpoint::CloseReasons(unsigned connection) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_connections.find(connection);
    return it != m_connections.end() ? it->second.closeReasons : std::vector<std::string>();
}

std::vector<unsigned> FakeWebSocketEndpoint::Reached() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<unsigned> reached;
    // The map is ordered, so the numbers come out ascending.
    for (const auto &entry : m_connections) {
        if (!entry.second.sent.empty())
            reached.push_back(entry.first);
    }
    return reached;
}

void FakeWebSocketEndpoint::ClearRecords()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto &entry : m_connections) {
        entry.second.sent.clear();
        entry.second.closeReasons.clear();
    }
}

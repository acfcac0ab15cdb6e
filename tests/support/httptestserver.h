#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QObject;
class QTcpServer;
class QThread;

// One request as the test server read it; header names are in lower case.
struct HttpTestRequest
{
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;
    std::string body;

    std::string header(const std::string &lowerCaseName) const
    {
        const auto it = headers.find(lowerCaseName);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct HttpTestResponse
{
    int status = 200;
    std::string body;
    // Never answer: the client waits until it gives up.
    bool stall = false;
    // Send the body without a Content-Length and close the connection after it.
    bool withoutLength = false;
};

// A minimal HTTP/1.1 server on 127.0.0.1 (port chosen by the system), plain or over TLS,
// running its own Qt event loop on its own thread. It records every request and answers with
// what the handler returns (200 and an empty body by default).
class HttpTestServer
{
public:
    using Handler = std::function<HttpTestResponse(const HttpTestRequest &)>;

    // Plain HTTP.
    HttpTestServer();
    // HTTPS with the given PEM certificate and key.
    HttpTestServer(const std::string &certFile, const std::string &keyFile);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer &) = delete;
    HttpTestServer &operator=(const HttpTestServer &) = delete;

    uint16_t port() const { return m_port; }
    // "http://127.0.0.1:<port><path>" (or https); path begins with "/".
    std::string url(const std::string &path) const;

    // Called on the server's thread for every request.
    void setHandler(Handler handler);
    void respondWith(const HttpTestResponse &response);

    std::vector<HttpTestRequest> requests() const;
    // Waits at most timeout until count requests have arrived.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;

private:
    void start(bool tls, const std::string &certFile, const std::string &keyFile);
    void stop();
    void handleRequest(const HttpTestRequest &request, HttpTestResponse &response);

    std::unique_ptr<QThread> m_thread;
    QObject *m_context = nullptr;
    QTcpServer *m_server = nullptr;
    uint16_t m_port = 0;
    bool m_tls = false;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<HttpTestRequest> m_requests;
    Handler m_handler;
};

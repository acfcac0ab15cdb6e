/*
 * Serves HTTP to tests from a thread of its own, where the listening server, its sockets and the
 * handler all run. Bytes from a socket gather in a buffer per connection; takeRequest cuts whole
 * requests from it, handleRequest records each one and asks the handler, and answer writes the
 * response. start and stop reach that thread through runOnThreadAndWait with m_context, so setup
 * errors come back to the constructor. The recorded requests and the handler are shared with the
 * test's thread under m_mutex.
 */
#include "support/httptestserver.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "core/threadhandoff.h"
#include "support/coreapplication.h"

namespace {

QByteArray readFile(const std::string &fileName)
{
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("test server: cannot read " + fileName);
    return file.readAll();
}

const char *reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    // Other codes still need some phrase: 503 goes out as "503 Status".
    default:
        return "Status";
    }
}

// Cuts complete requests from the front of buffer; false while one is still incomplete.
bool takeRequest(QByteArray &buffer, HttpTestRequest &request)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    // value() gives an empty array for a missing part, so a malformed request line leaves method
    // or path empty.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request = HttpTestRequest();
    request.method = requestLine.value(0).toStdString();
    request.path = requestLine.value(1).toStdString();
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const std::string name = line.left(colon).trimmed().toLower().toStdString();
        const std::string value = line.mid(colon + 1).trimmed().toStdString();
        request.headers[name] = value;
        if (name == "content-length")
            length = std::stoll(value);
    }
    // With the blank line found at 60 and a Content-Length of 5, the request takes 60 + 4 + 5 = 69
    // bytes. At 66 bytes nothing is removed, and the headers are parsed again when more data
    // arrives. Without a Content-Length the body is empty.
    const qsizetype total = headerEnd + 4 + length;
    if (buffer.size() < total)
        return false;
    request.body = buffer.mid(headerEnd + 4, length).toStdString();
    // Bytes after this request stay as the start of the next one.
    buffer.remove(0, total);
    return true;
}

void answer(QTcpSocket *socket, const HttpTestResponse &response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " " + reasonPhrase(response.status)
        + "\r\nContent-Type: text/plain\r\n";
    if (response.withoutLength)
        head += "Connection: close\r\n";
    else
        head += "Content-Length: " + QByteArray::number(static_cast<qsizetype>(response.body.size())) + "\r\n";
    socket->write(head + "\r\n");
    socket->write(response.body.data(), static_cast<qsizetype>(response.body.size()));
    // Without a length, the close is what tells the client that the body is over.
    // disconnectFromHost first sends what is still waiting to be written.
    if (response.withoutLength)
        socket->disconnectFromHost();
}

// Runs function on context's thread and waits for it; an exception it throws is thrown here.
// The wait is a standard condition variable, not a blocking queued call, for the race
// detector's sake (see core/threadhandoff.h).
void runOnThreadAndWait(QObject *context, const std::function<void()> &function)
{
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    std::exception_ptr failure;
    runOnThreadOf(context, [&] {
        // The exception is caught here so that it does not escape into the other thread's event
        // loop.
        std::exception_ptr thrown;
        try {
            function();
        } catch (...) {
            thrown = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex);
        failure = thrown;
        done = true;
        // Notifying with the mutex still held keeps the caller from returning, and so from
        // destroying these locals, before notify_all has finished.
        doneChanged.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers a function that finished before the wait began.
    doneChanged.wait(lock, [&] { return done; });
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

HttpTestServer::HttpTestServer()
{
    start(false, std::string(), std::string());
}

HttpTestServer::HttpTestServer(const std::string &certFile, const std::string &keyFile)
{
    start(true, certFile, keyFile);
}

void HttpTestServer::start(bool tls, const std::string &certFile, const std::string &keyFile)
{
    coreApplication();
    m_tls = tls;
    m_thread = std::make_unique<QThread>();
    m_thread->start();
    m_context = new QObject;
    // Functions run through m_context execute on the new thread, so the server and sockets made in
    // them belong to that thread.
    m_context->moveToThread(m_thread.get());

    // A server that cannot start stops its thread before the error leaves the constructor,
    // which runs no destructor then.
    std::string failure;
    try {
        runOnThreadAndWait(m_context, [&] {
            if (tls) {
                QSslConfiguration config = QSslConfiguration::defaultConfiguration();
                // An unreadable file throws before m_server is set; stop then deletes a null
                // pointer, which does nothing.
                config.setLocalCertificate(QSslCertificate(readFile(certFile), QSsl::Pem));
                config.setPrivateKey(QSslKey(readFile(keyFile), QSsl::Ec, QSsl::Pem));
                config.setPeerVerifyMode(QSslSocket::VerifyNone);
                auto *server = new QSslServer;
                server->setSslConfiguration(config);
                m_server = server;
            } else {
                m_server = new QTcpServer;
            }
            // The signal comes once a connection is in the pending queue, which with TLS is after
            // the handshake. The loop empties the queue, as several may be waiting.
            QObject::connect(m_server, &QTcpServer::pendingConnectionAvailable, m_server, [this] {
                while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                    // Both the buffer and the lambda that owns it last as long as the connection,
                    // so a partial request survives between readyRead signals.
                    auto buffer = std::make_shared<QByteArray>();
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                        buffer->append(socket->readAll());
                        HttpTestRequest request;
                        // One read may bring several requests; they are answered in order.
                        while (takeRequest(*buffer, request)) {
                            HttpTestResponse response;
                            handleRequest(request, response);
                            if (!response.stall)
                                answer(socket, response);
                        }
                    });
                    // The socket is the sender of this signal, so it must not be deleted until
                    // control is back in the event loop.
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                }
            });
            // Port 0 lets the system choose, so the real port is known only after listen.
            if (!m_server->listen(QHostAddress::LocalHost, 0))
                failure = m_server->errorString().toStdString();
            m_port = m_server->serverPort();
        });
    } catch (...) {
        stop();
        throw;
    }
    if (!failure.empty()) {
        stop();
        throw std::runtime_error("test server: " + failure);
    }
}

HttpTestServer::~HttpTestServer()
{
    stop();
}

// The order matters: the server goes first, on its own thread and with the sockets it owns, while
// the event loop still runs. Once wait returns, no handler can be running.
void HttpTestServer::stop()
{
    runOnThreadAndWait(m_context, [this] {
        delete m_server;
        m_server = nullptr;
    });
    m_context->deleteLater();
    m_thread->quit();
    m_thread->wait();
}

std::string HttpTestServer::url(const std::string &path) const
{
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

void HttpTestServer::setHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handler = std::move(handler);
}

void HttpTestServer::respondWith(const HttpTestResponse &response)
{
    // The response is copied into the handler and repeated for each request until another handler
    // is set.
    setHandler([response](const HttpTestRequest &) { return response; });
}

void HttpTestServer::handleRequest(const HttpTestRequest &request, HttpTestResponse &response)
{
    Handler handler;
    {
        // The request is recorded before the handler runs, so waitForRequests can return before
        // the answer is sent. The handler is copied and called without the lock, so it may itself
        // call requests or setHandler.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
        handler = m_handler;
    }
    m_arrived.notify_all();
    if (handler)
        response = handler(request);
}

std::vector<HttpTestRequest> HttpTestServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

bool HttpTestServer::waitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Counts all requests since the server started, not since this call; false means the timeout
    // passed first.
    return m_arrived.wait_for(lock, timeout, [this, count] { return m_requests.size() >= count; });
}

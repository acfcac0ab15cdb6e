// From the settings to an open connection: check, resolve, connect, TLS handshake.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ssl/stream.hpp>

#include "engine/clientcallback.h"
#include "net/client/clientstate.h"
#include "net/client/clientthread.h"
#include "net/client/servercertificate.h"
#include "net/sessiondata.h"

namespace {

// One allowance for the whole endpoint list: ConnectNext does not restart it when it moves to
// another address. It also keeps running during the TLS handshake.
constexpr auto ConnectTimeout = std::chrono::seconds(12);
// Counted for each handshake from the moment its TCP connection stands.
constexpr auto HandshakeTimeLimit = std::chrono::seconds(4);
// Doubled once per counted retry. RetryHandshake runs with a count of 1, so the pause is 250 ms *
// 2 = 500 ms.
constexpr auto HandshakeRetryBase = std::chrono::milliseconds(250);

// Gives the plain TCP socket under either kind of session, so opening, connecting and closing need
// no TLS case of their own.
boost::asio::ip::tcp::socket::lowest_layer_type &TcpOf(SessionData &session)
{
    if (session.IsSsl())
        return session.GetSslStream()->lowest_layer();
    return session.GetAsioSocket()->lowest_layer();
}

// Tuning only: errors are collected and dropped, because a connection without these options still
// works.
void SetSocketOptions(boost::asio::ip::tcp::socket::lowest_layer_type &socket)
{
    boost::system::error_code ec;
    socket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
    socket.set_option(boost::asio::socket_base::keep_alive(true), ec);
    // ec now holds the keep-alive result alone, as each set_option overwrites it. The probe
    // timings matter only if keep-alive was switched on.
    if (!ec) {
        const int fd = socket.native_handle();
        // A silent peer is probed after 30 idle seconds, then every 10 seconds; six unanswered
        // probes end the connection after about 30 + 6 * 10 = 90 seconds.
        int idle = 30, interval = 10, count = 6;
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof(idle));
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof(interval));
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof(count));
    }
    socket.set_option(boost::asio::socket_base::send_buffer_size(131072), ec);
    socket.set_option(boost::asio::socket_base::receive_buffer_size(131072), ec);
}

} // namespace

void ClientStateInit::Enter(std::shared_ptr<ClientThread> client)
{
    ClientContext &context = client->GetContext();
    if (context.serverAddr.empty())
        ThrowClientError(ClientThread::ErrInvalidServerAddress);
    // 1023 is refused and 1024 accepted. Both checks come before the session is created, so a bad
    // setting leaves nothing to undo.
    if (context.serverPort < 1024)
        ThrowClientError(ClientThread::ErrInvalidPort);
    // Must come before the state change, since ClientStateStartConnect takes the session from the
    // context without creating one on its first attempt.
    client->CreateContextSession();
    client->GetCallback().SignalNetClientConnect(1);
    if (context.useServerList)
        client->SetState(ClientStateStartServerListDownload::Instance());
    else
        client->SetState(ClientStateStartResolve::Instance());
}

void ClientStateStartResolve::Enter(std::shared_ptr<ClientThread> client)
{
    ClientContext &context = client->GetContext();
    context.GetResolver()->async_resolve(
        context.serverAddr, std::to_string(context.serverPort),
        [this, client](const boost::system::error_code &ec, boost::asio::ip::tcp::resolver::results_type results) {
            HandleResolve(ec, results, client);
        });
}

void ClientStateStartResolve::Exit(std::shared_ptr<ClientThread> client)
{
    // A lookup still pending completes with operation_aborted, which HandleResolve passes over in
    // silence.
    if (client->GetContext().GetResolver())
        client->GetContext().GetResolver()->cancel();
}

void ClientStateStartResolve::HandleResolve(const boost::system::error_code &ec,
                                            const boost::asio::ip::tcp::resolver::results_type &results,
                                            std::shared_ptr<ClientThread> client)
{
    if (client->HasEnded())
        return;
    if (!ec && client->GetState() == this) {
        client->GetCallback().SignalNetClientConnect(3);
        // The endpoints must be stored first, because SetState enters the connect state and that
        // starts with the first of them.
        ClientStateStartConnect::Instance().SetRemoteEndpoint(*client, results);
        client->SetState(ClientStateStartConnect::Instance());
        return;
    }
    if (ec == boost::asio::error::operation_aborted)
        return;
    // Thrown from a handler, the exception leaves through the call that runs the io context, so
    // the code around that call has to catch it.
    ThrowClientError(ClientThread::ErrResolveFailed);
}

void ClientStateStartConnect::SetRemoteEndpoint(ClientThread &client,
                                                const boost::asio::ip::tcp::resolver::results_type &endpoints)
{
    ClientThread::ConnectData &data = client.GetConnectData();
    data.endpoints = endpoints;
    // Points at the next endpoint to try. ConnectNext advances it, and reaching the end means the
    // list is used up.
    data.position = data.endpoints.begin();
}

// Picks the error id by the configured address family, not by the family of the endpoint tried
// last. An osErrorCode of 0 means there is no system error to report, as after a timeout.
void ClientStateStartConnect::Fail(ClientThread &client, int osErrorCode)
{
    ThrowClientError(client.GetContext().addrFamily == AF_INET6 ? ClientThread::ErrConnectFailedIpv6
                                                                : ClientThread::ErrConnectFailed,
                     osErrorCode);
}

void ClientStateStartConnect::ArmConnectTimer(std::shared_ptr<ClientThread> client)
{
    // Setting a new expiry cancels the wait already pending; its handler gets an error code and
    // TimerTimeout returns, so arming again simply restarts the 12 seconds.
    client->GetStateTimer().expires_after(ConnectTimeout);
    client->GetStateTimer().async_wait(
        [this, client](const boost::system::error_code &ec) { TimerTimeout(ec, client); });
}

void ClientStateStartConnect::Enter(std::shared_ptr<ClientThread> client)
{
    ClientThread::ConnectData &data = client->GetConnectData();
    // The state object is shared by the whole process, so the retry count lives in the client's
    // connect data and starts at 0 on each entry.
    data.retryCount = 0;
    std::shared_ptr<SessionData> session = client->GetContext().GetSessionData();
    if (session->IsSsl() && !data.handshakeTimer)
        data.handshakeTimer = std::make_shared<boost::asio::steady_timer>(client->GetIoContext());
    ArmConnectTimer(client);
    ConnectNext(client);
}

void ClientStateStartConnect::Exit(std::shared_ptr<ClientThread> client)
{
    ClientThread::ConnectData &data = client->GetConnectData();
    boost::system::error_code ec;
    client->GetStateTimer().cancel(ec);
    if (data.retryTimer)
        data.retryTimer->cancel(ec);
    if (data.handshakeTimer)
        data.handshakeTimer->cancel(ec);
    // Dropped after cancelling, so a later entry creates fresh timers. Handlers still queued
    // return once the client is in another state.
    data.retryTimer.reset();
    data.handshakeTimer.reset();
    data.retryCount = 0;
}

void ClientStateStartConnect::ConnectNext(std::shared_ptr<ClientThread> client)
{
    ClientThread::ConnectData &data = client->GetConnectData();
    // Reached with an empty list; after failed attempts HandleConnect notices the end first and
    // reports the system error.
    if (data.position == data.endpoints.end())
        Fail(*client, 0);
    const boost::asio::ip::tcp::endpoint endpoint = data.position->endpoint();
    // Advanced before the attempt, so in HandleConnect position already names the next candidate,
    // or the end if this was the last.
    ++data.position;
    auto &socket = TcpOf(*client->GetContext().GetSessionData());
    if (!socket.is_open()) {
        boost::system::error_code ec;
        socket.open(endpoint.protocol(), ec);
        if (ec) {
            // A family the system cannot open is a failed attempt like a refused one.
            boost::asio::post(client->GetIoContext(), [this, client, ec]() { HandleConnect(ec, client); });
            return;
        }
    }
    socket.async_connect(endpoint, [this, client](const boost::system::error_code &ec) { HandleConnect(ec, client); });
}

void ClientStateStartConnect::HandleConnect(const boost::system::error_code &ec, std::shared_ptr<ClientThread> client)
{
    if (client->GetState() != this || client->HasEnded())
        return;
    ClientThread::ConnectData &data = client->GetConnectData();
    std::shared_ptr<SessionData> session = client->GetContext().GetSessionData();
    auto &socket = TcpOf(*session);
    if (ec) {
        // No endpoint is left, so this attempt's error decides the outcome.
        if (data.position == data.endpoints.end()) {
            if (ec == boost::asio::error::operation_aborted)
                return;
            Fail(*client, ec.value());
        }
        boost::system::error_code ignored;
        // Closing lets ConnectNext open the socket anew with the next endpoint's protocol: after a
        // failed IPv6 address, an IPv4 one needs a different socket.
        socket.close(ignored);
        ConnectNext(client);
        return;
    }
    SetSocketOptions(socket);
    if (!session->IsSsl()) {
        client->GetCallback().SignalNetClientConnect(4);
        client->SetState(ClientStateStartSession::Instance());
        return;
    }
    if (!data.handshakeTimer)
        data.handshakeTimer = std::make_shared<boost::asio::steady_timer>(client->GetIoContext());
    data.handshakeTimer->expires_after(HandshakeTimeLimit);
    data.handshakeTimer->async_wait(
        [this, client](const boost::system::error_code &e) { HandshakeTimeout(e, client); });
    // This handler and the 4-second timer now race; whichever comes first decides whether to go
    // on, retry or fail.
    session->GetSslStream()->async_handshake(
        boost::asio::ssl::stream_base::client,
        [this, client](const boost::system::error_code &e) { HandleSslHandshake(e, client); });
}

void ClientStateStartConnect::TimerTimeout(const boost::system::error_code &ec, std::shared_ptr<ClientThread> client)
{
    if (ec || client->GetState() != this || client->HasEnded())
        return;
    Fail(*client, 0);
}

void ClientStateStartConnect::HandshakeTimeout(const boost::system::error_code &ec,
                                               std::shared_ptr<ClientThread> client)
{
    if (ec || client->GetState() != this || client->HasEnded())
        return;
    ClientThread::ConnectData &data = client->GetConnectData();
    // A handshake aborted by this close reports operation_aborted, which HandleSslHandshake
    // ignores, so the retry is started only here.
    client->GetContext().GetSessionData()->CloseSocketHandle();
    if (data.retryCount > 0)
        Fail(*client, 0);
    data.retryCount = 1;
    ArmConnectTimer(client);
    RetryHandshake(client);
}

void ClientStateStartConnect::HandleSslHandshake(const boost::system::error_code &ec,
                                                 std::shared_ptr<ClientThread> client)
{
    if (client->GetState() != this || client->HasEnded())
        return;
    ClientThread::ConnectData &data = client->GetConnectData();
    boost::system::error_code ignored;
    // Stopped before the result is looked at, so the time limit cannot start a second retry beside
    // the one below.
    if (data.handshakeTimer)
        data.handshakeTimer->cancel(ignored);
    if (!ec) {
        data.retryCount = 0;
        if (data.retryTimer)
            data.retryTimer->cancel(ignored);
        client->GetCallback().SignalNetClientConnect(4);
        client->SetState(ClientStateStartSession::Instance());
        return;
    }
    if (ec == boost::asio::error::operation_aborted)
        return;
    // A refused certificate is no passing trouble: no retry, and the reason goes to the user.
    std::shared_ptr<SessionData> session = client->GetContext().GetSessionData();
    std::shared_ptr<SslStream> stream = session ? session->GetSslStream() : nullptr;
    if (stream && client->VerifiesServerCertificate()) {
        // The handshake can fail for reasons other than the certificate; with X509_V_OK the code
        // goes on to the ordinary retry.
        const long verifyResult = SSL_get_verify_result(stream->native_handle());
        if (verifyResult != X509_V_OK)
            ThrowClientError(ClientThread::ErrServerCertificate,
                             static_cast<int>(serverCertificateProblem(verifyResult)));
    }
    // One retry is shared by timeouts and handshake errors, since both paths use the same count.
    if (data.retryCount > 0)
        ThrowClientError(ClientThread::ErrConnectFailed, ec.value());
    data.retryCount = 1;
    ArmConnectTimer(client);
    RetryHandshake(client);
}

void ClientStateStartConnect::RetryHandshake(std::shared_ptr<ClientThread> client)
{
    ClientThread::ConnectData &data = client->GetConnectData();
    if (!data.retryTimer)
        data.retryTimer = std::make_shared<boost::asio::steady_timer>(client->GetIoContext());
    else
        data.retryTimer->cancel();
    data.retryTimer->expires_after(HandshakeRetryBase * (1 << data.retryCount));
    data.retryTimer->async_wait(
        [this, client](const boost::system::error_code &ec) { RetryHandshakeTimer(ec, client); });
}

void ClientStateStartConnect::RetryHandshakeTimer(const boost::system::error_code &ec,
                                                  std::shared_ptr<ClientThread> client)
{
    if (ec || client->GetState() != this || client->HasEnded())
        return;
    // A TLS stream cannot be used for another handshake after a failed one, so the retry needs a
    // new session. ConnectNext fetches it from the context again.
    client->CreateContextSession();
    // Restarted here so that the pause before the retry does not eat into the time for connecting.
    ArmConnectTimer(client);
    ClientThread::ConnectData &data = client->GetConnectData();
    // Back to the first endpoint, as the earlier attempt may have moved past addresses worth
    // trying again. The count stays at 1, so a second handshake failure is final.
    data.position = data.endpoints.begin();
    ConnectNext(client);
}

#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/io_context.hpp>

#include "net/asiomonotonicclock.h"
#include "net/asiotypes.h"

class NetPacket;
class PlayerData;
class ReceiveBuffer;
class SendBuffer;
class ServerGame;
class SessionDataCallback;
struct WebSocketData;

// One connection (plain TCP, TLS or a websocket) with what both ends keep about it: its buffers, state, table, player, flags, login bookkeeping
// and three time-out timers. Always owned through shared pointers: create it with
// std::make_shared before starting any timer or read.
class SessionData : public std::enable_shared_from_this<SessionData>
{
public:
    // Single bits, so that sets of states pass as one mask.
    enum State : uint32_t {
        SessionStateInit = 1,
        SessionStateReceivingAvatar = 2,
        SessionStateLobby = 4,
        SessionStateGame = 8,
        SessionStateSpectating = 16,
        SessionStateSpectatingWaiting = 32,
        SessionStateClosed = 128
    };

    // The id of the network client's one session.
    static constexpr unsigned ClientSessionId = 4294967295u;
    // Error id of every session time-out.
    static constexpr int SessionTimeoutErrorId = 121;

    using Timer = boost::asio::basic_waitable_timer<AsioMonotonicClock>;

    SessionData(std::shared_ptr<TcpSocket> socket, unsigned id, SessionDataCallback &callback,
                boost::asio::io_context &ioContext);
    SessionData(std::shared_ptr<SslStream> stream, unsigned id, SessionDataCallback &callback,
                boost::asio::io_context &ioContext);
    // A websocket session, with the record that the websocket listener made for its connection.
    SessionData(std::shared_ptr<WebSocketData> webData, unsigned id, SessionDataCallback &callback,
                boost::asio::io_context &ioContext);
    // Closes a websocket connection that is still open.
    ~SessionData();
    SessionData(const SessionData &) = delete;
    SessionData &operator=(const SessionData &) = delete;

    unsigned GetId() const { return m_id; }
    State GetState() const;
    void SetState(State state);
    std::shared_ptr<ServerGame> GetGame() const;
    void SetGame(std::shared_ptr<ServerGame> game);
    std::shared_ptr<PlayerData> GetPlayerData() const;
    void SetPlayerData(std::shared_ptr<PlayerData> playerData);
    std::string GetClientAddr() const;
    void SetClientAddr(const std::string &addr);
    // The peer's IP address as text; empty when it cannot be had.
    std::string GetRemoteIPAddressFromSocket() const;

    void SetReadyFlag();
    void ResetReadyFlag();
    bool IsReady() const;
    void SetWantsLobbyMsg();
    void ResetWantsLobbyMsg();
    bool WantsLobbyMsg() const;

    std::shared_ptr<TcpSocket> GetAsioSocket() const { return m_tcpSocket; }
    std::shared_ptr<WebSocketData> GetWebData() const { return m_webData; }
    std::shared_ptr<SslStream> GetSslStream() const;
    bool IsSsl() const;
    std::shared_ptr<ReceiveBuffer> GetReceiveBuffer() const { return m_receiveBuffer; }
    std::shared_ptr<SendBuffer> GetSendBuffer() const { return m_sendBuffer; }
    boost::asio::io_context &GetIoContext() const { return m_ioContext; }

    // Asks the owner to close the session (SessionDataCallback::CloseSession).
    void ReportClosed();
    // The same, later, on the session's I/O thread, unless the session is closed by then or
    // its connection is gone and its last words are being handled (they end it); for code
    // that must not call the owner where it stands (under a send buffer's lock).
    void PostReportClosed();
    // Hands one valid packet to the owner (SessionDataCallback::HandlePacket).
    void ReportPacket(std::shared_ptr<NetPacket> packet);
    // Whether the peer has shut down or reset its side of the connection, even with what it
    // sent before still unread.
    bool PeerHungUp() const;
    // How far the peer has ended the connection: a TCP or TLS peer that has only shut down its
    // sending still reads what it is sent, one that reset it reads nothing more. A websocket
    // connection that hung up counts as SendingDone: the listener reports its end
    // (ReceiveBuffer::PeerClosed) once the library is through with it.
    enum class PeerEnd { Open, SendingDone, Gone };
    PeerEnd GetPeerEnd() const;
    // Closes the TCP socket (for TLS the one under the stream, without a close notification);
    // neither changes the state nor reports.
    void CloseSocketHandle();
    // Closes a websocket connection with 1000 and WebSendBuffer::CloseReason; errors are
    // ignored, and TCP and TLS sessions are not touched.
    void CloseWebSocketHandle();
    // Ends the connection now, of whatever kind: the TCP socket is closed as by
    // CloseSocketHandle, a websocket connection with a reset (WebSocketEndpoint::Abort). For a
    // connection whose close has had its time and that the peer still holds open.
    void AbortConnection();

    void StartTimerInitTimeout(unsigned timeoutSec);
    void StartTimerGlobalTimeout(unsigned timeoutSec);
    void ResetGlobalTimeout();
    void StartTimerActivityTimeout(unsigned timeoutSec, unsigned warningSec);
    void ResetActivityTimer();
    // Final: a closed session's timers stay off, whatever its handlers still queued ask.
    void CancelTimers();

    // Login-step bookkeeping; no login library is involved and no message text is stored.
    bool CreateServerAuthSession(const void *loginContext);
    bool CreateClientAuthSession(const void *loginContext, const std::string &user, const std::string &password);
    bool AuthStep(int step, const std::string &text);
    int AuthGetCurStepNum() const;
    std::string AuthGetNextOutMsg() const;
    std::string AuthGetUser() const;
    void AuthSetPassword(const std::string &password);
    std::string AuthGetPassword() const;

private:
    // A pending wait is valid only while its timer's generation has not moved on, so that a
    // handler already queued when its timer was re-armed or cancelled does nothing.
    struct WatchTimer
    {
        explicit WatchTimer(boost::asio::io_context &io) : timer(io) {}
        Timer timer;
        uint64_t generation = 0;
    };
    // Set by CancelTimers. A wait armed after it would hold the session (its handler does) in
    // the I/O context, which the session's owners hold: a cycle nothing breaks any more.
    bool m_timersStopped = false;
    enum class Expiry { InitTimeout, SessionTimeout, ActivityWarning };

    void ArmTimer(WatchTimer &watch, uint32_t seconds, Expiry expiry); // caller holds m_sessionMutex
    void OnTimer(WatchTimer &watch, uint64_t generation, Expiry expiry);
    void TimerInitTimeout();
    void TimerSessionTimeout();
    void TimerActivityWarning();
    void InternalClearAuthSession();
    TcpSocket::lowest_layer_type *LowestLayer() const;

    const std::shared_ptr<TcpSocket> m_tcpSocket;
    const std::shared_ptr<WebSocketData> m_webData;
    const std::shared_ptr<SslStream> m_sslStream;
    const unsigned m_id;
    std::weak_ptr<ServerGame> m_game;
    State m_state = SessionStateInit;
    std::string m_clientAddr;
    std::shared_ptr<ReceiveBuffer> m_receiveBuffer;
    std::shared_ptr<SendBuffer> m_sendBuffer;
    bool m_readyFlag = false;
    bool m_wantsLobbyMsg = true;
    uint32_t m_activityTimeoutSec = 0;
    uint32_t m_activityWarningSec = 0;
    uint32_t m_globalTimeoutSec = 0;
    boost::asio::io_context &m_ioContext;
    WatchTimer m_initTimer;
    WatchTimer m_globalTimer;
    WatchTimer m_activityTimer;
    SessionDataCallback &m_callback;
    int m_authStepNum = 0;
    std::string m_authNextOutMsg;
    std::string m_authPassword;
    std::shared_ptr<PlayerData> m_playerData;
    mutable std::mutex m_sessionMutex;
};

/*
 * Keeps one connection's state behind one mutex and turns what happens to it into calls on its
 * owner. Each constructor fills one of three transports (plain socket, TLS stream, websocket
 * record) and picks the matching buffers; later code tells the kinds apart by which pointer is
 * set. Packets and the end of the connection reach the owner through the callback, as do expired
 * timers, once their generation still matches. The mutex is not recursive and owners call back
 * into the session, so it is released before any callback. CancelTimers is the last timer call:
 * after it nothing can be armed.
 */
#include "net/sessiondata.h"

#include <chrono>
#include <limits>

#include <poll.h>

#include <boost/asio/post.hpp>

#include "net/asioreceivebuffer.h"
#include "net/asiosendbuffer.h"
#include "net/sessiondatacallback.h"
#include "net/sockethelper.h"
#include "net/webreceivebuffer.h"
#include "net/websendbuffer.h"
#include "net/websocketdata.h"
#include "net/websocketendpoint.h"

SessionData::SessionData(std::shared_ptr<TcpSocket> socket, unsigned id, SessionDataCallback &callback,
                         boost::asio::io_context &ioContext)
    : m_tcpSocket(std::move(socket)), m_id(id), m_ioContext(ioContext), m_initTimer(ioContext),
      m_globalTimer(ioContext), m_activityTimer(ioContext), m_callback(callback)
{
    m_receiveBuffer = std::make_shared<AsioReceiveBuffer>();
    m_sendBuffer = std::make_shared<AsioSendBuffer>();
}

SessionData::SessionData(std::shared_ptr<SslStream> stream, unsigned id, SessionDataCallback &callback,
                         boost::asio::io_context &ioContext)
    : m_sslStream(std::move(stream)), m_id(id), m_ioContext(ioContext), m_initTimer(ioContext),
      m_globalTimer(ioContext), m_activityTimer(ioContext), m_callback(callback)
{
    m_receiveBuffer = std::make_shared<AsioReceiveBuffer>();
    m_sendBuffer = std::make_shared<AsioSendBuffer>();
}

SessionData::SessionData(std::shared_ptr<WebSocketData> webData, unsigned id, SessionDataCallback &callback,
                         boost::asio::io_context &ioContext)
    : m_webData(std::move(webData)), m_id(id), m_ioContext(ioContext), m_initTimer(ioContext),
      m_globalTimer(ioContext), m_activityTimer(ioContext), m_callback(callback)
{
    m_receiveBuffer = std::make_shared<WebReceiveBuffer>();
    m_sendBuffer = std::make_shared<WebSendBuffer>();
}

// Takes no lock, since the last owner is gone by now. A pending timer wait holds a shared pointer
// to the session, so none can be outstanding here.
SessionData::~SessionData()
{
    InternalClearAuthSession();
    CloseWebSocketHandle();
}

SessionData::State SessionData::GetState() const
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    return m_state;
}

void SessionData::SetState(State state)
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    m_state = state;
}

// The session holds its table weakly, so this is null once the table has been destroyed, even if
// nobody called SetGame with null. Keep the returned pointer for as long as the table is used.
std::shared_ptr<ServerGame> SessionData::GetGame() const
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    return m_game.lock();
}

void SessionData::SetGame(std::shared_ptr<ServerGame> game)
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    m_game = game;
}

std::shared_ptr<PlayerData> SessionData::GetPlayerData() const
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    return m_playerData;
}

// Changes the session alone. For a session already in a SessionManager, go through
// SetSessionPlayerData, which also renews the lookup keys; a direct call here leaves it filed
// under its former player.
void SessionData::SetPlayerData(std::shared_ptr<PlayerData> playerData)
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    m_playerData = std::move(playerData);
}

std::string SessionData::GetClientAddr() const
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    return m_clientAddr;
}

// SessionManager copies the address when it indexes the session, so set it before AddSession. A
// later change is not found under the new address until the session is indexed again.
void SessionData::SetClientAddr(const std::string &addr)
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    m_clientAddr = addr;
}

std::string SessionData::GetRemoteIPAddressFromSocket() const
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    TcpSocket::lowest_layer_type *socket = LowestLayer();
    if (!socket) {
        if (m_webData && m_webData->endpoint)
            return m_webData->endpoint->GetRemoteAddress(m_webData->handle);
        return std::string();
    }
    // A socket that is closed or no longer connected has no remote endpoint; the error then
    // becomes an empty string instead of an exception. Ask while the connection is up if the
    // address is needed later.
    boost::system::error_code ec;
    const auto endpoint = socket->remote_endpoint(ec);
    if (ec)
        return std::string();
    return endpoint.address().to_string(ec);
}

void SessionData::SetReadyFlag()
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    m_readyFlag = true;
}

void SessionData::ResetReadyFlag()
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    m_readyFlag = false;
}

bool SessionData::IsReady() const
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    return m_readyFlag;
}

void SessionData::SetWantsLobbyMsg()
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    m_wantsLobbyMsg = true;
}

void SessionData::ResetWantsLobbyMsg()
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    m_wantsLobbyMsg = false;
}

bool SessionData::WantsLobbyMsg() const
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    return m_wantsLobbyMsg;
}

std::shared_ptr<SslStream> SessionData::GetSslStream() const
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    return m_sslStream;
}

bool SessionData::IsSsl() const
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    return static_cast<bool>(m_sslStream);
}

// Needs a living shared owner, because shared_from_this throws without one. The state is left as
// it is; marking the session closed is up to the owner.
void SessionData::ReportClosed()
{
    m_callback.CloseSession(shared_from_this());
}

void SessionData::PostReportClosed()
{
    // The queued handler holds only a weak pointer, so it does not prolong the session's life. If
    // the session is destroyed or closed before the handler runs, nothing is reported.
    std::weak_ptr<SessionData> weak = weak_from_this();
    boost::asio::post(m_ioContext, [weak] {
        std::shared_ptr<SessionData> session = weak.lock();
        if (!session || session->GetState() == SessionStateClosed)
            return;
        // A peer that closed its side cannot be sent to; what it sent before is still handled
        // as its last words, and the session ends with them (bounded).
        if (session->m_receiveBuffer && session->m_receiveBuffer->KeepsLastWords(session))
            return;
        session->ReportClosed();
    });
}

void SessionData::ReportPacket(std::shared_ptr<NetPacket> packet)
{
    m_callback.HandlePacket(shared_from_this(), std::move(packet));
}

bool SessionData::PeerHungUp() const
{
    if (m_webData)
        return m_webData->endpoint && m_webData->endpoint->PeerHungUp(m_webData->handle);
    TcpSocket::lowest_layer_type *socket = LowestLayer();
    return socket && socket->is_open() && SocketPeerHungUp(socket->native_handle());
}

SessionData::PeerEnd SessionData::GetPeerEnd() const
{
    // A websocket connection that hangs up is closing: the listener reports its end once the
    // library is through with it, and what was read before is handled as its last words.
    if (m_webData)
        return PeerHungUp() ? PeerEnd::SendingDone : PeerEnd::Open;
    TcpSocket::lowest_layer_type *socket = LowestLayer();
    if (!socket || !socket->is_open())
        return PeerEnd::Gone;
    // With a time-out of 0 this only asks and never waits. Unread data is not among the requested
    // events, so it does not count; POLLHUP and POLLERR are reported without being requested. A
    // result of 0 or -1 is taken as Open.
    pollfd entry{socket->native_handle(), POLLRDHUP, 0};
    if (::poll(&entry, 1, 0) != 1)
        return PeerEnd::Open;
    // A hang-up in both directions (POLLHUP) comes with a reset, or once this end shut down too.
    if (entry.revents & (POLLHUP | POLLERR))
        return PeerEnd::Gone;
    return (entry.revents & POLLRDHUP) ? PeerEnd::SendingDone : PeerEnd::Open;
}

// Null means a websocket session, and the callers branch on that. For TLS it is the TCP socket
// beneath the stream, so closing it sends no TLS shutdown.
TcpSocket::lowest_layer_type *SessionData::LowestLayer() const
{
    if (m_sslStream)
        return &m_sslStream->lowest_layer();
    if (m_tcpSocket)
        return &m_tcpSocket->lowest_layer();
    return nullptr;
}

void SessionData::CloseSocketHandle()
{
    TcpSocket::lowest_layer_type *socket = LowestLayer();
    if (!socket)
        return;
    // Errors end up in ec, so a second call on a closed socket throws nothing. Reads and writes
    // still pending complete with operation_aborted.
    boost::system::error_code ec;
    socket->cancel(ec);
    socket->close(ec);
}

void SessionData::CloseWebSocketHandle()
{
    if (!m_webData || !m_webData->endpoint)
        return;
    std::error_code ignored;
    m_webData->endpoint->Close(m_webData->handle, WebSendBuffer::CloseReason, ignored);
}

void SessionData::AbortConnection()
{
    CloseSocketHandle();
    if (m_webData && m_webData->endpoint)
        m_webData->endpoint->Abort(m_webData->handle);
}

void SessionData::ArmTimer(WatchTimer &watch, uint32_t seconds, Expiry expiry)
{
    // A packet read before the close, handled while the server drains its queue on the way
    // out, may still ask for a reset.
    if (m_timersStopped)
        return;
    // Clamp instead of overflowing the clock: a huge time-out simply never fires.
    const auto now = AsioMonotonicClock::now();
    // The comparison is made on the remaining room, because now + wanted could itself overflow.
    // With a clock ending at 100 and now at 90, a wait of 20 exceeds the room of 10 and is set to
    // 100, while a wait of 5 gives 95.
    const auto wanted = std::chrono::duration_cast<AsioMonotonicClock::duration>(std::chrono::seconds(seconds));
    const auto room = AsioMonotonicClock::time_point::max() - now;
    watch.timer.expires_at(wanted < room ? now + wanted : AsioMonotonicClock::time_point::max());
    // Setting a new expiry aborts the older wait, but a handler already queued with success cannot
    // be called back. It carries the old number and OnTimer drops it.
    const uint64_t generation = ++watch.generation;
    std::shared_ptr<SessionData> self = shared_from_this();
    // Holding self keeps the session alive until the handler has run or been aborted, which also
    // keeps the reference to watch valid, as it is a member of that session.
    watch.timer.async_wait([self, &watch, generation, expiry](const boost::system::error_code &error) {
        if (!error)
            self->OnTimer(watch, generation, expiry);
    });
}

void SessionData::OnTimer(WatchTimer &watch, uint64_t generation, Expiry expiry)
{
    {
        std::lock_guard<std::mutex> lock(m_sessionMutex);
        if (generation != watch.generation)
            return;
    }
    // Dispatched after the lock is released: the handlers below lock the same mutex themselves,
    // and the owner they call may do so too.
    switch (expiry) {
    case Expiry::InitTimeout:
        TimerInitTimeout();
        break;
    case Expiry::SessionTimeout:
        TimerSessionTimeout();
        break;
    case Expiry::ActivityWarning:
        TimerActivityWarning();
        break;
    }
}

void SessionData::TimerInitTimeout()
{
    // One deadline for the whole login: an avatar upload that was started but not finished
    // must not keep the connection's lobby place any longer than a silent one.
    const State state = GetState();
    if (state != SessionStateInit && state != SessionStateReceivingAvatar)
        return; // logged in meanwhile
    // The socket is closed before the owner hears of the error. A websocket session has no socket
    // here, so for it only the report is made.
    CloseSocketHandle();
    m_callback.SessionError(shared_from_this(), SessionTimeoutErrorId);
}

void SessionData::TimerSessionTimeout()
{
    m_callback.SessionError(shared_from_this(), SessionTimeoutErrorId);
}

void SessionData::TimerActivityWarning()
{
    uint32_t warningSec;
    {
        // The final phase is armed before the owner hears the warning, so that whatever the
        // owner does in answer (a reset, a close) comes after it and wins.
        std::lock_guard<std::mutex> lock(m_sessionMutex);
        // Copied under the lock because the callback below runs without it. An owner answering
        // with ResetActivityTimer would otherwise lock the mutex a second time on the same thread.
        warningSec = m_activityWarningSec;
        ArmTimer(m_activityTimer, warningSec, Expiry::SessionTimeout);
    }
    m_callback.SessionTimeoutWarning(shared_from_this(), warningSec);
}

void SessionData::StartTimerInitTimeout(unsigned timeoutSec)
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    ArmTimer(m_initTimer, timeoutSec, Expiry::InitTimeout);
}

void SessionData::StartTimerGlobalTimeout(unsigned timeoutSec)
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    m_globalTimeoutSec = timeoutSec;
    ArmTimer(m_globalTimer, timeoutSec, Expiry::SessionTimeout);
}

void SessionData::ResetGlobalTimeout()
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    // A stored length of 0 means that no global time-out was started, so there is nothing to
    // restart. Otherwise the full length runs again from now.
    if (m_globalTimeoutSec == 0)
        return;
    ArmTimer(m_globalTimer, m_globalTimeoutSec, Expiry::SessionTimeout);
}

void SessionData::StartTimerActivityTimeout(unsigned timeoutSec, unsigned warningSec)
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    m_activityTimeoutSec = timeoutSec;
    m_activityWarningSec = warningSec;
    // The limit is split into two waits on one timer. With 600 and 60 the warning comes after 540
    // seconds and the time-out 60 seconds later. warningSec must not exceed timeoutSec.
    ArmTimer(m_activityTimer, timeoutSec - warningSec, Expiry::ActivityWarning);
}

// Starts again with the first wait, also when the warning has been given and the final one is
// running. Call StartTimerActivityTimeout first, as it stores the two lengths used here.
void SessionData::ResetActivityTimer()
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    ArmTimer(m_activityTimer, m_activityTimeoutSec - m_activityWarningSec, Expiry::ActivityWarning);
}

void SessionData::CancelTimers()
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    m_timersStopped = true;
    for (WatchTimer *watch : {&m_initTimer, &m_globalTimer, &m_activityTimer}) {
        // The generation moves first for handlers already queued; cancel then aborts the waiting
        // ones, which lets go of the shared pointers they hold to the session.
        ++watch->generation;
        watch->timer.cancel();
    }
}

bool SessionData::CreateServerAuthSession(const void * /*loginContext*/)
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    m_authNextOutMsg.clear();
    m_authStepNum = 0;
    return true;
}

bool SessionData::CreateClientAuthSession(const void * /*loginContext*/, const std::string & /*user*/,
                                          const std::string &password)
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    m_authNextOutMsg.clear();
    m_authStepNum = 0;
    m_authPassword = password;
    return true;
}

bool SessionData::AuthStep(int step, const std::string & /*text*/)
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    // Steps are accepted strictly in order. After step 1, only 2 passes; a repeated 1 or a skip to
    // 3 returns false and leaves the count at 1.
    if (step != m_authStepNum + 1)
        return false;
    m_authStepNum = step;
    m_authNextOutMsg.clear();
    return true;
}

int SessionData::AuthGetCurStepNum() const
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    return m_authStepNum;
}

std::string SessionData::AuthGetNextOutMsg() const
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    return m_authNextOutMsg;
}

std::string SessionData::AuthGetUser() const
{
    return std::string();
}

void SessionData::AuthSetPassword(const std::string &password)
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    m_authPassword = password;
}

std::string SessionData::AuthGetPassword() const
{
    std::lock_guard<std::mutex> lock(m_sessionMutex);
    return m_authPassword;
}

void SessionData::InternalClearAuthSession()
{
    m_authStepNum = 0;
    m_authNextOutMsg.clear();
}

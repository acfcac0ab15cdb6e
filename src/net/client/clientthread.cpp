/*
 * Runs the network client's worker thread and its plumbing: Main enters the first state, then runs
 * the I/O context until it is stopped, runs out of work or a handler throws, and FinishMain takes
 * everything down. Other threads get in by posting functions to that context, by flags, or through
 * a few mutex-guarded pointers used to interrupt blocking work. Incoming packets go from the
 * session through HandlePacket to the current state, while outgoing ones wait in a queue until the
 * session is established. Settings have to be made before the thread starts, since the setters
 * ignore later calls.
 */
#include "net/client/clientthread.h"

#include <sys/socket.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/filesystem.hpp>

#include "core/loghelper.h"
#include "core/qttoolsinterface.h"
#include "core/tavolexexception.h"
#include "engine/game.h"
#include "engine/guiinterface.h"
#include "engine/log.h"
#include "net/client/clientstate.h"
#include "net/downloaderthread.h"
#include "net/downloadhelper.h"
#include "net/netpacket.h"
#include "net/receivebuffer.h"
#include "net/senderhelper.h"
#include "net/sessiondata.h"

void ThrowClientError(int errorId, int osErrorCode)
{
    throw ClientException(__FILE__, __LINE__, errorId, osErrorCode);
}

// The timers are bound to *m_ioContext, so that member has to stay declared before them: members
// are built in declaration order and destroyed in reverse, which also keeps the context alive
// until the timers are gone.
ClientThread::ClientThread(GuiInterface &gui, AvatarManager &avatarManager, std::shared_ptr<Log> log)
    : m_ioContext(std::make_shared<boost::asio::io_context>())
    , m_senderHelper(std::make_shared<SenderHelper>(m_ioContext))
    , m_clientLog(std::move(log))
    , m_gui(gui)
    , m_avatarManager(avatarManager)
    , m_context(std::make_shared<ClientContext>())
    , m_qtToolsInterface(CreateQtToolsWrapper())
    , m_stateTimer(*m_ioContext)
    , m_avatarTimer(*m_ioContext)
    , m_seatNamesTimer(*m_ioContext)
{
}

ClientThread::~ClientThread() = default;

void ClientThread::SetClientType(unsigned type)
{
    if (!m_started)
        m_context->clientType = type;
}

void ClientThread::Init(const std::string &serverAddress, const std::string &serverListUrl,
                        const std::string &serverPassword, bool useServerList, unsigned port, bool ipv6, bool sctp,
                        bool useTls, const std::string &avatarServerAddress, const std::string &playerName,
                        const std::string &avatarFile, const std::string &cacheDir)
{
    // m_started is set by Main on the new thread, so IsRunning is asked as well. The context is
    // filled without a lock, which holds only while no client thread reads it.
    if (m_started || IsRunning())
        return;
    ClientContext &context = *m_context;
    context.serverAddr = serverAddress;
    context.serverListUrl = serverListUrl;
    context.serverPassword = serverPassword;
    context.useServerList = useServerList;
    context.serverPort = port;
    context.addrFamily = ipv6 ? AF_INET6 : AF_INET;
    context.sctp = sctp;
    context.useTls = useTls;
    context.avatarServerAddr = avatarServerAddress;
    context.playerName = playerName;
    context.avatarFile = avatarFile;
    context.cacheDir = cacheDir;
    ReadSessionGuidFromFile();
}

void ClientThread::SetVerifyServerCertificate(bool verify)
{
    if (!m_started)
        m_verifyServerCertificate = verify;
}

void ClientThread::SignalTermination()
{
    // Set before anything is woken below, so that work aborted by this request already finds the
    // flag and Main does not report it as a failure.
    m_terminationRequested = true;
    Thread::SignalTermination();
    // The client thread may be waiting for a table that will not answer while its owner
    // waits for the client: let it go.
    if (m_inGuiWait)
        m_gui.releaseGuiUpdateWait();
    {
        std::lock_guard<std::mutex> lock(m_serverListDownloadMutex);
        // A server-list transfer may hold the client thread inside one call; abort it.
        if (m_serverListDownload)
            m_serverListDownload->Cancel();
    }
    std::lock_guard<std::mutex> lock(m_postMutex);
    // If Main has not reached run yet, the stopped context makes run return at once. Once posting
    // is closed the context must be left alone, because a stop would end FinishMain's draining
    // loop with handlers still queued.
    if (!m_postingClosed)
        m_ioContext->stop();
}

void ClientThread::CloseSocket()
{
    // The client thread may be using the socket: only shut the connection down at the system
    // level, which wakes any pending operation there, and leave the objects to their thread.
    std::lock_guard<std::mutex> lock(m_socketMutex);
    if (!m_socketSession)
        return;
    std::shared_ptr<TcpSocket> socket = m_socketSession->GetAsioSocket();
    // A session holds either a plain socket or a TLS stream. For TLS the shutdown goes to the TCP
    // socket beneath, without a TLS closing exchange, as that would touch the stream's own state.
    if (!socket) {
        std::shared_ptr<SslStream> stream = m_socketSession->GetSslStream();
        if (stream)
            ::shutdown(stream->lowest_layer().native_handle(), SHUT_RDWR);
        return;
    }
    ::shutdown(socket->native_handle(), SHUT_RDWR);
}

void ClientThread::WaitForGuiUpdateDone()
{
    // Paired with SignalTermination: either the request is seen here, or the wait is seen there.
    m_inGuiWait = true;
    if (!m_terminationRequested)
        m_gui.waitForGuiUpdateDone();
    m_inGuiWait = false;
}

void ClientThread::PrepareGuiForNewHand()
{
    // Same order as in WaitForGuiUpdateDone: flag first, then the check, or a termination request
    // could slip in between and leave this call blocked.
    m_inGuiWait = true;
    if (!m_terminationRequested)
        m_gui.prepareForNewHand();
    m_inGuiWait = false;
}

ClientCallback &ClientThread::GetCallback()
{
    return m_gui;
}

// Callable from any thread while a shared_ptr owns the client. The queued function holds the
// client, which in turn holds the context with the queue; FinishMain breaks that cycle by closing
// the posting and draining.
void ClientThread::PostToClient(std::function<void(const std::shared_ptr<ClientThread> &)> function)
{
    std::shared_ptr<ClientThread> self = shared_from_this();
    // Held over both the check and the post, so that nothing can be queued after FinishMain has
    // set the flag.
    std::lock_guard<std::mutex> lock(m_postMutex);
    if (m_postingClosed)
        return;
    boost::asio::post(*m_ioContext, [self, function = std::move(function)]() { function(self); });
}

void ClientThread::PostPacket(std::shared_ptr<NetPacket> packet)
{
    // Whether to send or queue is decided on the client thread, which is why m_outPacketList and
    // m_sessionEstablished need no lock.
    PostToClient([packet](const std::shared_ptr<ClientThread> &self) { self->SendSessionPacket(packet); });
}

void ClientThread::Main()
{
    m_started = true;
    bool failed = false;
    int errorId = 0;
    int osErrorCode = 0;
    try {
        m_avatarDownloader = std::make_shared<DownloaderThread>();
        m_avatarDownloader->Run();
        // run returns as soon as the context has no work, so the first state and the timers come
        // before it. Exceptions from Enter and from later handlers both end up in the catch blocks
        // below.
        SetState(ClientStateInit::Instance());
        RegisterTimers();
        m_ioContext->run();
    } catch (const TavolexException &e) {
        failed = true;
        errorId = e.GetErrorId();
        osErrorCode = e.GetOsErrorCode();
        internal_log_err(std::string("Network client: ") + e.what() + "\n");
    } catch (const std::exception &e) {
        // Errors of the I/O library or exhausted memory end the client like its own errors.
        failed = true;
        errorId = ErrInternal;
        internal_log_err(std::string("Network client: unexpected error: ") + e.what() + "\n");
    }
    // A transfer aborted because the owner asked the client to stop is no failure.
    if (failed && !m_terminationRequested)
        ReportFailure(errorId, osErrorCode);
    FinishMain();
}

void ClientThread::ReportFailure(int errorId, int osErrorCode)
{
    if (m_clientLog)
        m_clientLog->flushLog();
    // The client is ending anyway; what the session says now is of no interest.
    m_ended = true;
    // Any reported failure drops the cached server list, whatever its cause. The error_code
    // overload keeps a missing or locked file from throwing out of Main.
    const std::string cacheFile = GetCacheServerListFileName();
    if (!cacheFile.empty()) {
        boost::system::error_code ec;
        boost::filesystem::remove(cacheFile, ec);
    }
    // The front end hears of the error before FinishMain runs, so the session and the downloader
    // may still exist during this call.
    GetCallback().SignalNetClientError(errorId, osErrorCode);
}

void ClientThread::FinishMain()
{
    // Set before the session is closed: CloseSession, HandlePacket and SendSessionPacket return
    // early from here on, so closing the connection does not raise a connection-lost error.
    m_ended = true;
    // An exception from a state's Exit or from closing the session must not skip the rest of the
    // clean-up, above all the join and the draining.
    try {
        CloseContextSession();
        SetState(ClientStateFinal::Instance());
    } catch (...) {
    }
    boost::system::error_code ec;
    m_stateTimer.cancel(ec);
    m_avatarTimer.cancel(ec);
    m_seatNamesTimer.cancel(ec);
    if (m_connectData.retryTimer)
        m_connectData.retryTimer->cancel(ec);
    if (m_connectData.handshakeTimer)
        m_connectData.handshakeTimer->cancel(ec);
    if (m_context->resolver)
        m_context->resolver->cancel();
    if (m_avatarDownloader) {
        m_avatarDownloader->SignalTermination();
        m_avatarDownloader->Join(Thread::WaitForever);
    }
    SetServerListDownload(nullptr);
    {
        std::lock_guard<std::mutex> lock(m_postMutex);
        m_postingClosed = true;
    }
    // Let every cancelled operation and posted request run out, so that no handler stays
    // queued holding this object; all of them see the final state and do nothing.
    for (int round = 0; round < 50; ++round) {
        try {
            // A context that was stopped or ran out of work stays stopped, and run_for would
            // return at once without this.
            m_ioContext->restart();
            m_ioContext->run_for(std::chrono::milliseconds(100));
        } catch (...) {
            // The handler that threw has already left the queue, so the next round goes on with
            // those behind it.
            continue;
        }
        // Stopped here means no work is left; after a mere time-out it is false and another round
        // follows.
        if (m_ioContext->stopped())
            break;
    }
    // Released only after the draining, since the handlers run there may still use these objects.
    m_connectData = ConnectData();
    m_outPacketList.clear();
    m_game.reset();
    m_context->resolver.reset();
    {
        std::lock_guard<std::mutex> lock(m_socketMutex);
        m_socketSession.reset();
    }
    m_context->SetSessionData(nullptr);
}

void ClientThread::CloseContextSession()
{
    std::shared_ptr<SessionData> session = m_context->GetSessionData();
    if (!session)
        return;
    // Not while another thread may be shutting the same descriptor down.
    std::lock_guard<std::mutex> lock(m_socketMutex);
    // With the pointer cleared under the lock, a later CloseSocket finds no session and cannot
    // shut down a descriptor number that the system has given to something else.
    m_socketSession.reset();
    session->SetState(SessionData::SessionStateClosed);
    session->CloseSocketHandle();
}

// The old state's Exit runs while it is still current, and the new one is recorded before its
// Enter, so Enter may itself switch to a further state. Only the address is kept: state objects
// have to outlive the client.
void ClientThread::SetState(ClientState &newState)
{
    std::shared_ptr<ClientThread> self = shared_from_this();
    if (m_curState)
        m_curState->Exit(self);
    m_curState = &newState;
    newState.Enter(self);
}

std::shared_ptr<DownloadHelper> ClientThread::GetServerListDownload() const
{
    std::lock_guard<std::mutex> lock(m_serverListDownloadMutex);
    return m_serverListDownload;
}

void ClientThread::SetServerListDownload(std::shared_ptr<DownloadHelper> download)
{
    // Declared before the lock so that it is destroyed after it: the old download's destructor
    // then runs with the mutex free, and SignalTermination is not held up by it.
    std::shared_ptr<DownloadHelper> old;
    std::lock_guard<std::mutex> lock(m_serverListDownloadMutex);
    old = std::move(m_serverListDownload);
    m_serverListDownload = std::move(download);
}

void ClientThread::CreateContextSession()
{
    ClientContext &context = *m_context;
    context.SetResolver(std::make_shared<boost::asio::ip::tcp::resolver>(*m_ioContext));
    std::shared_ptr<SessionData> session;
    if (context.useTls) {
        // Built once and kept for later sessions, with the verify setting and host name of that
        // moment; both must be final before the first TLS session is created.
        if (!m_sslContext) {
            m_sslContext = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_client);
            if (m_verifyServerCertificate) {
                m_sslContext->set_default_verify_paths();
                m_sslContext->set_verify_mode(boost::asio::ssl::verify_peer);
                // A name that does not match is recorded as such, so that the refusal can say so.
                m_sslContext->set_verify_callback(
                    [matchesHost = boost::asio::ssl::host_name_verification(context.serverAddr)](
                        bool preverified, boost::asio::ssl::verify_context &verify) {
                        // The chain itself failed: the error OpenSSL recorded is left in place, so
                        // that it is not mistaken for a name mismatch.
                        if (!preverified)
                            return false;
                        if (matchesHost(preverified, verify))
                            return true;
                        X509_STORE_CTX_set_error(verify.native_handle(), X509_V_ERR_HOSTNAME_MISMATCH);
                        return false;
                    });
            } else {
                m_sslContext->set_verify_mode(boost::asio::ssl::verify_none);
            }
        }
        auto stream = std::make_shared<SslStream>(*m_ioContext, *m_sslContext);
        boost::system::error_code ec;
        // Parsing serves only as a test: ec is set when the text is no literal address, which
        // means it is a host name.
        boost::asio::ip::make_address(context.serverAddr, ec);
        // Host names go out as server name indication; literal addresses may not.
        if (m_verifyServerCertificate && ec)
            SSL_set_tlsext_host_name(stream->native_handle(), context.serverAddr.c_str());
        session = std::make_shared<SessionData>(stream, SessionData::ClientSessionId, *this, *m_ioContext);
    } else {
        auto socket = std::make_shared<TcpSocket>(*m_ioContext);
        session = std::make_shared<SessionData>(socket, SessionData::ClientSessionId, *this, *m_ioContext);
    }
    std::shared_ptr<SessionData> previous = context.GetSessionData();
    // Marked closed before the new session takes its place in the context and, under the lock, in
    // m_socketSession, where CloseSocket looks for it.
    if (previous)
        previous->SetState(SessionData::SessionStateClosed);
    context.SetSessionData(session);
    std::lock_guard<std::mutex> lock(m_socketMutex);
    m_socketSession = session;
}

void ClientThread::StartAsyncRead()
{
    std::shared_ptr<SessionData> session = m_context->GetSessionData();
    if (session)
        session->GetReceiveBuffer()->StartAsyncRead(session);
}

std::string ClientThread::GetCacheServerListFileName() const
{
    const std::string &url = m_context->serverListUrl;
    const std::string &dir = m_context->cacheDir;
    const size_t slash = url.rfind('/');
    // Empty means there is no cache file, and callers have to check for it. A URL ending in
    // "a/list.xml" with the directory "cache" gives "cache/list.xml"; one ending in "a/" has no
    // file name and gives the empty string.
    if (dir.empty() || slash == std::string::npos || slash + 1 >= url.size())
        return std::string();
    std::string path = dir;
    if (path.back() != '/')
        path += '/';
    return path + url.substr(slash + 1);
}

void ClientThread::SendNow(std::shared_ptr<NetPacket> packet)
{
    std::shared_ptr<SessionData> session = m_context->GetSessionData();
    if (session && packet)
        m_senderHelper->Send(session, packet);
}

void ClientThread::SendNow(const std::list<std::shared_ptr<NetPacket>> &packets)
{
    std::shared_ptr<SessionData> session = m_context->GetSessionData();
    if (session)
        m_senderHelper->Send(session, packets);
}

// For requests of the front end: before the session is established they are kept in order, and
// after the end they are dropped.
void ClientThread::SendSessionPacket(std::shared_ptr<NetPacket> packet)
{
    if (m_ended)
        return;
    if (m_sessionEstablished)
        SendNow(packet);
    else
        m_outPacketList.push_back(packet);
}

void ClientThread::SetSessionEstablished(bool established)
{
    // A repeated call changes nothing, so the queue is flushed only on the change to established;
    // going back to false makes later requests wait again.
    if (established == m_sessionEstablished)
        return;
    m_sessionEstablished = established;
    if (established)
        SendQueuedPackets();
}

void ClientThread::SendQueuedPackets()
{
    std::list<std::shared_ptr<NetPacket>> packets;
    // Taken out as a whole first, so that the loop walks a list nothing else can change while
    // packets are being sent.
    packets.swap(m_outPacketList);
    for (const auto &packet : packets)
        SendNow(packet);
}

void ClientThread::CloseSession(std::shared_ptr<SessionData>)
{
    if (m_ended)
        return;
    // Called from a handler, this unwinds out of run into Main, which reports the lost connection
    // and ends the client.
    throw NetException(__FILE__, __LINE__, ErrConnectionLost, 0);
}

void ClientThread::SessionError(std::shared_ptr<SessionData>, int) {}

void ClientThread::SessionTimeoutWarning(std::shared_ptr<SessionData>, unsigned) {}

void ClientThread::HandlePacket(std::shared_ptr<SessionData>, std::shared_ptr<NetPacket> packet)
{
    if (m_ended || !m_curState || !packet)
        return;
    if (!m_heldStart.start) {
        m_curState->HandlePacket(shared_from_this(), packet);
        return;
    }
    // A rejoin's start waits for the names of its seats: only their details pass.
    const TavolexMessage &m = *packet->GetEnvelope();
    if (m.messagetype() != TavolexMessage::Type_PlayerInfoReplyMessage) {
        m_heldStart.packets.push_back(packet);
        // The packet is stored before the count is checked, so the 256th one held triggers the
        // release and is itself handled in its turn.
        if (m_heldStart.packets.size() >= MaxPacketsHeldForNames)
            ReleaseHeldStart();
        return;
    }
    m_curState->HandlePacket(shared_from_this(), packet);
    // Erased only after the state has handled the reply, so that the name is processed before the
    // start that waits for it is let go.
    m_heldStart.awaited.erase(m.playerinforeplymessage().playerid());
    // The start is checked again because handling the reply may have ended the hold already.
    if (m_heldStart.start && m_heldStart.awaited.empty())
        ReleaseHeldStart();
}

/*
 * Builds the server's parts around one shared I/O context and takes them down again in a safe
 * order. The main constructor creates the lobby, Init prepares it and opens the listeners that the
 * transport mask asks for, and RunAll starts it. Shutdown goes through SignalTerminationAll and
 * JoinAll; the destructor then polls the context itself, so the lobby must have stopped by that
 * time.
 */
#include "net/server/servermanager.h"

#include "core/configfile.h"
#include "engine/guiinterface.h"
#include "net/server/serveraccepthelper.h"
#include "net/server/serveracceptwebhelper.h"
#include "net/server/serverlobbythread.h"

ServerManager::ServerManager(ConfigFile &config, GuiInterface &gui, ServerMode mode, AvatarManager &avatarManager)
    : m_ioContext(std::make_shared<boost::asio::io_context>()), m_config(config), m_gui(gui)
{
    m_lobbyThread = std::make_shared<ServerLobbyThread>(gui, mode, config, avatarManager, m_ioContext);
}

// Creates no lobby. Init, RunAll and SignalTerminationAll then do nothing, JoinAll reports true at
// once, and both ports stay 0.
ServerManager::ServerManager(ConfigFile &config, GuiInterface &gui)
    : m_ioContext(std::make_shared<boost::asio::io_context>()), m_config(config), m_gui(gui)
{
}

ServerManager::~ServerManager()
{
    // A pending accept holds its listener, and the listener holds the I/O context: closed
    // first, the accept ends aborted and the port is free once this object is gone.
    for (const auto &helper : m_acceptHelperPool)
        helper->Close();
    // Every handler still queued (cancelled timers, aborted operations) runs and lets go of
    // what it holds before the objects it points to are released.
    m_ioContext->restart();
    // A handler may queue another one, so polling goes on until a pass runs none. A context that
    // has run out of work counts as stopped and would run nothing more, hence the restart before
    // the next pass.
    while (m_ioContext->poll() != 0)
        m_ioContext->restart();
    m_ioContext->restart();
    m_acceptHelperPool.clear();
    m_lobbyThread.reset();
    m_ioContext.reset();
}

void ServerManager::Init(unsigned serverPort, unsigned websocketPort, bool ipv6, bool useTls, bool useWebSocketTls,
                         int proto, const std::string &logDir, const std::string &webSocketResource,
                         const std::string &webSocketOrigin)
{
    if (!m_lobbyThread)
        return;
    // Comes before the listeners, which hand new connections to the lobby as soon as they accept.
    m_lobbyThread->Init(logDir);
    const ServerTlsFiles tlsFiles = ServerTlsFiles::FromConfigFileName(m_config.getConfigFileName());
    if (proto & TransportTcp) {
        auto helper = std::make_shared<ServerAcceptHelper>(m_gui, m_ioContext, useTls, tlsFiles);
        helper->Listen(serverPort, ipv6, logDir, m_lobbyThread);
        // Asked after Listen, because port 0 in the call becomes a real port only then.
        m_tcpPort = helper->GetLocalPort();
        m_acceptHelperPool.push_back(helper);
    }
    if (proto & TransportWebSocket) {
        auto helper = std::make_shared<ServerAcceptWebHelper>(m_gui, m_ioContext, webSocketResource, webSocketOrigin,
                                                              useWebSocketTls, tlsFiles);
        helper->Listen(websocketPort, ipv6, logDir, m_lobbyThread);
        m_webSocketPort = helper->GetLocalPort();
        m_acceptHelperPool.push_back(helper);
    }
}

void ServerManager::RunAll()
{
    if (m_lobbyThread)
        m_lobbyThread->Run();
}

void ServerManager::SignalTerminationAll()
{
    if (m_lobbyThread)
        m_lobbyThread->SignalTermination();
}

// True means the lobby has ended or there was none. With wait set it allows up to 20000 ms;
// otherwise it passes a timeout of 0.
bool ServerManager::JoinAll(bool wait)
{
    if (!m_lobbyThread)
        return true;
    return m_lobbyThread->Join(wait ? JoinTimeoutMsec : 0);
}

std::shared_ptr<ServerManager> ServerManagerFactory::CreateServerManager(ConfigFile &config, GuiInterface &gui,
                                                                        ServerMode mode, AvatarManager &avatarManager)
{
    return std::make_shared<ServerManager>(config, gui, mode, avatarManager);
}

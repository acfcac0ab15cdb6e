#pragma once

#include <list>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>

#include "net/server/servermode.h"

class AvatarManager;
class ConfigFile;
class GuiInterface;
class ServerAcceptInterface;
class ServerLobbyThread;

// Starts and stops the internal game server: it owns the server's one I/O context, the lobby
// thread that polls it and the listeners. Init, RunAll, SignalTerminationAll and JoinAll are
// called on the owner's thread.
class ServerManager
{
public:
    // Bits of the transport mask.
    static constexpr int TransportTcp = 1;
    static constexpr int TransportSctp = 2; // accepted and ignored
    static constexpr int TransportWebSocket = 4;
    static constexpr unsigned JoinTimeoutMsec = 20000;

    ServerManager(ConfigFile &config, GuiInterface &gui, ServerMode mode, AvatarManager &avatarManager);
    ServerManager(ConfigFile &config, GuiInterface &gui);
    virtual ~ServerManager();
    ServerManager(const ServerManager &) = delete;
    ServerManager &operator=(const ServerManager &) = delete;

    virtual void Init(unsigned serverPort, unsigned websocketPort, bool ipv6, bool useTls, bool useWebSocketTls,
                      int proto, const std::string &logDir, const std::string &webSocketResource,
                      const std::string &webSocketOrigin);
    virtual void RunAll();
    virtual void SignalTerminationAll();
    virtual bool JoinAll(bool wait);

    std::shared_ptr<ServerLobbyThread> GetLobbyThread() { return m_lobbyThread; }
    // The ports the listeners took (port 0 lets the system choose); 0 where none listens.
    unsigned short GetTcpPort() const { return m_tcpPort; }
    unsigned short GetWebSocketPort() const { return m_webSocketPort; }

private:
    std::shared_ptr<boost::asio::io_context> m_ioContext;
    std::shared_ptr<ServerLobbyThread> m_lobbyThread;
    ConfigFile &m_config;
    GuiInterface &m_gui;
    std::list<std::shared_ptr<ServerAcceptInterface>> m_acceptHelperPool;
    unsigned short m_tcpPort = 0;
    unsigned short m_webSocketPort = 0;
};

class ServerManagerFactory
{
public:
    static std::shared_ptr<ServerManager> CreateServerManager(ConfigFile &config, GuiInterface &gui, ServerMode mode,
                                                              AvatarManager &avatarManager);
};

#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/configfile.h"
#include "net/avatarmanager.h"
#include "net/netpacket.h"
#include "net/server/serverdbgeneric.h"
#include "net/server/servermanager.h"
#include "support/fakeguiinterface.h"
#include "support/rawpeer.h"
#include "support/tempconfighome.h"

// How a test server is set up.
struct LobbyTestOptions
{
    ServerMode mode = SERVER_MODE_LAN;
    bool tls = false;
    bool webSocket = false;
    bool webSocketTls = false;
    std::string webSocketResource;
    std::string webSocketOrigin;
    std::string logDir;
    std::function<void(ConfigFile &)> configure;
    bool installTlsFiles = true;
    // A player database in place of the one without.
    std::shared_ptr<ServerDBFactoryGeneric> database;
    // The sessions' requests sharing the lobby thread by their clients' usage, as on a real server.
    bool pacedRequests = true;
};

// A game server on loopback, port 0, in a temporary configuration home: the configuration
// can be changed before it starts, the login lock is off unless a test turns it on.
class LobbyTestServer
{
public:
    using Options = LobbyTestOptions;

    explicit LobbyTestServer(const Options &options = Options());
    ~LobbyTestServer();

    unsigned short Port() const { return m_manager->GetTcpPort(); }
    unsigned short WebSocketPort() const { return m_manager->GetWebSocketPort(); }
    ServerLobbyThread &Lobby() { return *m_manager->GetLobbyThread(); }
    FakeGuiInterface &Gui() { return m_gui; }
    ConfigFile &Config() { return *m_config; }
    // The server's avatar cache.
    AvatarManager &Avatars() { return *m_avatars; }
    // Runs the function on the lobby thread and waits for it (bounded).
    void RunOnLobby(const std::function<void()> &function);
    // After a test clock moved: makes the lobby's I/O context look at its timers again.
    void WakeTimers();

private:
    TempConfigHome m_home;
    std::unique_ptr<ConfigFile> m_config;
    std::unique_ptr<AvatarManager> m_avatars;
    FakeGuiInterface m_gui;
    std::shared_ptr<ServerManager> m_manager;
};

// A client of the test server over a raw TCP or TLS connection, speaking whole packets.
class LobbyTestClient
{
public:
    // From another loopback address (RawPeer) when one is given.
    LobbyTestClient(unsigned short port, bool tls = false, const std::string &from = std::string());

    void Send(const NetPacket &packet);
    void SendRaw(const std::string &bytes) { m_peer.Write(bytes); }
    // The next packet, or null after the time-out or at the end of the connection.
    std::shared_ptr<NetPacket> Receive(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // The next packet of that type, skipping others; null when none comes.
    std::shared_ptr<NetPacket> ReceiveType(TavolexMessage::TavolexMessageType type,
                                           std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    bool WaitForClose() { return m_peer.WaitForClose(); }
    // Whether something comes within the time-out; the connection stays usable when nothing does.
    bool WaitReadable(std::chrono::milliseconds timeout) { return m_peer.WaitReadable(timeout); }
    void ShutdownWrite() { m_peer.ShutdownWrite(); }

    // Reads the announcement, sends the init message and returns the answer (InitAckMessage
    // or ErrorMessage), or null.
    std::shared_ptr<NetPacket> Login(const InitMessage &init);
    // A guest login that must succeed; returns the player id.
    unsigned LoginGuest(const std::string &name);

private:
    RawPeer m_peer;
};

// An init message as this system's client sends it: protocol 5.1, current build, guest.
InitMessage GuestInit(const std::string &name);
std::shared_ptr<NetPacket> MakePacket(const InitMessage &init);
std::shared_ptr<NetPacket> EmptyPacket(TavolexMessage::TavolexMessageType type);

#pragma once

#include <memory>

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

class ClientThread;
class NetPacket;

// One state of the client's state machine. The states are process-wide objects without data:
// whatever a connection needs is kept in its ClientThread, which every call passes in.
// Asynchronous handlers hold the thread alive, ignore cancelled operations and do nothing
// once their state is no longer the thread's current one.
class ClientState
{
public:
    virtual ~ClientState() = default;
    virtual void Enter(std::shared_ptr<ClientThread> client) = 0;
    virtual void Exit(std::shared_ptr<ClientThread> client) = 0;
    virtual void HandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet) = 0;
};

// A state that ignores packets.
class ClientStateNonReceiving : public ClientState
{
public:
    void HandlePacket(std::shared_ptr<ClientThread>, std::shared_ptr<NetPacket>) override {}
};

// Every state from the session start on: the lobby messages are handled in one place for all
// of them, then the state's own handling sees the packet.
class AbstractClientStateReceiving : public ClientState
{
public:
    void HandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet) final;

protected:
    virtual void InternalHandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet) = 0;
};

#define TAVOLEX_CLIENT_STATE_INSTANCE(Name)                                                                  \
public:                                                                                                     \
    static Name &Instance()                                                                                 \
    {                                                                                                       \
        static Name instance;                                                                               \
        return instance;                                                                                    \
    }                                                                                                       \
                                                                                                            \
private:                                                                                                    \
    Name() = default;

class ClientStateInit : public ClientStateNonReceiving
{
    TAVOLEX_CLIENT_STATE_INSTANCE(ClientStateInit)
public:
    void Enter(std::shared_ptr<ClientThread> client) override;
    void Exit(std::shared_ptr<ClientThread>) override {}
};

class ClientStateStartResolve : public ClientStateNonReceiving
{
    TAVOLEX_CLIENT_STATE_INSTANCE(ClientStateStartResolve)
public:
    void Enter(std::shared_ptr<ClientThread> client) override;
    void Exit(std::shared_ptr<ClientThread> client) override;
    void HandleResolve(const boost::system::error_code &ec, const boost::asio::ip::tcp::resolver::results_type &results,
                       std::shared_ptr<ClientThread> client);
};

class ClientStateStartConnect : public ClientStateNonReceiving
{
    TAVOLEX_CLIENT_STATE_INSTANCE(ClientStateStartConnect)
public:
    // Stores the endpoints in the client's connect data; called before the state is entered.
    void SetRemoteEndpoint(ClientThread &client, const boost::asio::ip::tcp::resolver::results_type &endpoints);
    void Enter(std::shared_ptr<ClientThread> client) override;
    void Exit(std::shared_ptr<ClientThread> client) override;

private:
    void ConnectNext(std::shared_ptr<ClientThread> client);
    void HandleConnect(const boost::system::error_code &ec, std::shared_ptr<ClientThread> client);
    void TimerTimeout(const boost::system::error_code &ec, std::shared_ptr<ClientThread> client);
    void HandshakeTimeout(const boost::system::error_code &ec, std::shared_ptr<ClientThread> client);
    void HandleSslHandshake(const boost::system::error_code &ec, std::shared_ptr<ClientThread> client);
    void RetryHandshake(std::shared_ptr<ClientThread> client);
    void RetryHandshakeTimer(const boost::system::error_code &ec, std::shared_ptr<ClientThread> client);
    void ArmConnectTimer(std::shared_ptr<ClientThread> client);
    [[noreturn]] void Fail(ClientThread &client, int osErrorCode);
};

class ClientStateStartServerListDownload : public ClientStateNonReceiving
{
    TAVOLEX_CLIENT_STATE_INSTANCE(ClientStateStartServerListDownload)
public:
    void Enter(std::shared_ptr<ClientThread> client) override;
    void Exit(std::shared_ptr<ClientThread>) override {}
};

class ClientStateDownloadingServerList : public ClientStateNonReceiving
{
    TAVOLEX_CLIENT_STATE_INSTANCE(ClientStateDownloadingServerList)
public:
    void Enter(std::shared_ptr<ClientThread> client) override;
    void Exit(std::shared_ptr<ClientThread> client) override;

private:
    void TimerLoop(const boost::system::error_code &ec, std::shared_ptr<ClientThread> client);
};

class ClientStateReadingServerList : public ClientStateNonReceiving
{
    TAVOLEX_CLIENT_STATE_INSTANCE(ClientStateReadingServerList)
public:
    void Enter(std::shared_ptr<ClientThread> client) override;
    void Exit(std::shared_ptr<ClientThread>) override {}
};

class ClientStateWaitChooseServer : public ClientStateNonReceiving
{
    TAVOLEX_CLIENT_STATE_INSTANCE(ClientStateWaitChooseServer)
public:
    void Enter(std::shared_ptr<ClientThread> client) override;
    void Exit(std::shared_ptr<ClientThread> client) override;

private:
    void TimerLoop(const boost::system::error_code &ec, std::shared_ptr<ClientThread> client);
};

class ClientStateStartSession : public AbstractClientStateReceiving
{
    TAVOLEX_CLIENT_STATE_INSTANCE(ClientStateStartSession)
public:
    void Enter(std::shared_ptr<ClientThread> client) override;
    void Exit(std::shared_ptr<ClientThread>) override {}

protected:
    void InternalHandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet) override;
};

class ClientStateWaitEnterLogin : public ClientState
{
    TAVOLEX_CLIENT_STATE_INSTANCE(ClientStateWaitEnterLogin)
public:
    void Enter(std::shared_ptr<ClientThread> client) override;
    void Exit(std::shared_ptr<ClientThread> client) override;
    void HandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet) override;

private:
    void TimerLoop(const boost::system::error_code &ec, std::shared_ptr<ClientThread> client);
};

class ClientStateWaitSession : public AbstractClientStateReceiving
{
    TAVOLEX_CLIENT_STATE_INSTANCE(ClientStateWaitSession)
public:
    void Enter(std::shared_ptr<ClientThread>) override {}
    void Exit(std::shared_ptr<ClientThread>) override {}

protected:
    void InternalHandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet) override;
};

// The lobby: the client is logged in and in no game.
class ClientStateWaitJoin : public AbstractClientStateReceiving
{
    TAVOLEX_CLIENT_STATE_INSTANCE(ClientStateWaitJoin)
public:
    void Enter(std::shared_ptr<ClientThread>) override {}
    void Exit(std::shared_ptr<ClientThread>) override {}

protected:
    void InternalHandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet) override;
};

// Seated at (or watching) a table that has not started.
class ClientStateWaitGame : public AbstractClientStateReceiving
{
    TAVOLEX_CLIENT_STATE_INSTANCE(ClientStateWaitGame)
public:
    void Enter(std::shared_ptr<ClientThread>) override {}
    void Exit(std::shared_ptr<ClientThread>) override {}

protected:
    void InternalHandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet) override;
};

// The start is announced: waits until every player's details are known, then acknowledges.
class ClientStateSynchronizeStart : public AbstractClientStateReceiving
{
    TAVOLEX_CLIENT_STATE_INSTANCE(ClientStateSynchronizeStart)
public:
    void Enter(std::shared_ptr<ClientThread> client) override;
    void Exit(std::shared_ptr<ClientThread> client) override;

protected:
    void InternalHandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet) override;

private:
    void TimerLoop(const boost::system::error_code &ec, std::shared_ptr<ClientThread> client);
};

// Waits for the start data of the game.
class ClientStateWaitStart : public AbstractClientStateReceiving
{
    TAVOLEX_CLIENT_STATE_INSTANCE(ClientStateWaitStart)
public:
    void Enter(std::shared_ptr<ClientThread>) override {}
    void Exit(std::shared_ptr<ClientThread>) override {}

protected:
    void InternalHandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet) override;
};

// Set when the thread's main routine ends; does nothing.
class ClientStateFinal : public ClientStateNonReceiving
{
    TAVOLEX_CLIENT_STATE_INSTANCE(ClientStateFinal)
public:
    void Enter(std::shared_ptr<ClientThread>) override {}
    void Exit(std::shared_ptr<ClientThread>) override {}
};

// Raises ClientException with the given ids; the states' one way to give up.
[[noreturn]] void ThrowClientError(int errorId, int osErrorCode = 0);

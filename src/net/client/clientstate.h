#pragma once

#include <cstdint>
#include <memory>

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

class AllInShowCardsMessage;
class ClientThread;
class EndOfHandHideCardsMessage;
class EndOfHandShowCardsMessage;
class Game;
class NetPacket;
class PlayerInterface;
class PlayerResult;
class PlayersActionDoneMessage;
class PlayersTurnMessage;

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

// Between two hands: starts each hand from the server's hand start, shows cards that a
// player chose to show afterwards, ends the game and follows a rejoining player's new id.
class ClientStateWaitHand : public AbstractClientStateReceiving
{
    TAVOLEX_CLIENT_STATE_INSTANCE(ClientStateWaitHand)
public:
    void Enter(std::shared_ptr<ClientThread>) override {}
    void Exit(std::shared_ptr<ClientThread>) override {}

protected:
    void InternalHandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet) override;
};

// While the server runs a hand: copies its decisions into the game mirror, writes the log
// pane and the game history, and lets the table draw each step before the next packet.
class ClientStateRunHand : public AbstractClientStateReceiving
{
    TAVOLEX_CLIENT_STATE_INSTANCE(ClientStateRunHand)
public:
    void Enter(std::shared_ptr<ClientThread>) override {}
    void Exit(std::shared_ptr<ClientThread>) override {}

    // Every active player who has not folded starts the new betting round without an action.
    static void ResetPlayerActions(Game &game);
    static void ResetPlayerSets(Game &game);
    // A new betting round: actions reset, the hand and the game history in that round, and
    // the table shows every seat without its action of the round before.
    static void BeginRound(ClientThread &client, Game &game, int round);

protected:
    void InternalHandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet) override;

private:
    void HandlePlayersTurn(ClientThread &client, Game &game, const PlayersTurnMessage &msg);
    // False when the action belongs to another round: the table is then not waited for.
    bool HandlePlayersActionDone(ClientThread &client, Game &game, const PlayersActionDoneMessage &msg);
    void HandleBoardCards(ClientThread &client, Game &game, int round, const int cards[5]);
    void HandleAllInShowCards(ClientThread &client, Game &game, const AllInShowCardsMessage &msg);
    void HandleEndOfHandShowCards(ClientThread &client, Game &game, const EndOfHandShowCardsMessage &msg);
    void HandleEndOfHandHideCards(ClientThread &client, Game &game, const EndOfHandHideCardsMessage &msg);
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

// Helpers of the game states, shared by the join, between-hands and running-hand states.
namespace clienthand {
// The seated player with the server's id; a player without a seat among the game's players
// (empty seats carry id 0 too) ends the connection with error 115.
std::shared_ptr<PlayerInterface> FindPlayer(ClientThread &client, const Game &game, unsigned playerId);
// An amount from the wire that does not fit the engine's int is a broken packet.
int CheckedAmount(uint32_t value);
// A card code from the wire must be 0 to 51.
int CheckedCard(uint32_t value);
// A player's shown cards and winnings, checked: cards 0 to 51, amounts within int, five
// best-hand positions 0 to 6 (missing ones read as 0).
struct CheckedResult
{
    int cards[2];
    int cash;
    int won;
    int positions[5];
};
CheckedResult ReadResult(const PlayerResult &result);
} // namespace clienthand

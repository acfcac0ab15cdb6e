/*
 * Declares the stages a server table passes through, as one state object per stage that gets its
 * table as an argument on each call. A table starts open in ServerGameStateInit, moves to
 * ServerGameStateStartGame when a start event goes out, and while a game runs it alternates
 * between the engine steps of a hand, the wait for a human's action and the pause between hands.
 * When one player or none has chips left, the hand state leads back to the open table. Because the
 * states are shared, whatever must survive between two calls, timers included, has to be kept in
 * the ServerGame.
 */
#pragma once

#include <memory>

#include "engine/gamedata.h"

// Forward declarations are enough here, since these types appear only as references or inside
// shared pointers. A source file that uses their members includes the full headers itself.
class NetPacket;
class PlayerData;
class PlayerInterface;
class ServerGame;
class SessionData;
class Game;
class PlayerResult;

typedef std::shared_ptr<ServerGame> ServerGamePtr;
typedef std::shared_ptr<SessionData> SessionPtr;
typedef std::shared_ptr<NetPacket> PacketPtr;

// The behaviour of a server table. The states hold no data: one object of each serves every
// table, and everything of a table lives in its ServerGame.
class ServerGameState
{
public:
    virtual ~ServerGameState() = default;

    // Enter and Exit frame the stay in a state. The open table and the hand arm a state timer in
    // Enter and cancel it in Exit, so a new state that arms timers should clean them up in the
    // same way.
    virtual void Enter(ServerGamePtr game) = 0;
    virtual void Exit(ServerGamePtr game) = 0;
    virtual void NotifyGameAdminChanged(ServerGamePtr game) = 0;
    virtual void NotifySessionRemoved(ServerGamePtr game) = 0;
    virtual void HandleNewPlayer(ServerGamePtr game, SessionPtr session) = 0;
    virtual void HandleNewSpectator(ServerGamePtr game, SessionPtr session) = 0;
    virtual void ProcessPacket(ServerGamePtr game, SessionPtr session, PacketPtr packet) = 0;
};

// The handling that every state but the final one shares, and the builders of the join and
// hand-start packets.
class AbstractServerGameStateReceiving : public ServerGameState
{
public:
    void ProcessPacket(ServerGamePtr game, SessionPtr session, PacketPtr packet) override;

    static PacketPtr CreateNetPacketPlayerJoined(unsigned gameId, const PlayerData &playerData);
    static PacketPtr CreateNetPacketSpectatorJoined(unsigned gameId, const PlayerData &playerData);
    static PacketPtr CreateNetPacketJoinGameAck(const ServerGame &server, const PlayerData &playerData,
                                                bool spectateOnly);
    static PacketPtr CreateNetPacketHandStart(const ServerGame &server);
    static void AcceptNewSession(ServerGamePtr game, SessionPtr session, bool spectateOnly);

protected:
    // The part of packet handling that differs between states. An override that has nothing of its
    // own to add passes the packet on to its base class, as ServerGameStateHand does.
    virtual void InternalProcessPacket(ServerGamePtr game, SessionPtr session, PacketPtr packet) = 0;

private:
    static void HandleChat(ServerGamePtr game, SessionPtr session, PacketPtr packet);
    static void HandleReportAvatar(ServerGamePtr game, SessionPtr session, PacketPtr packet);
};

// The open table: joins, spectators, invitations, the start.
class ServerGameStateInit : public AbstractServerGameStateReceiving
{
public:
    // Returns a reference to the one shared object, never a copy. Timer callbacks compare the
    // address of the table's current state with this to find out whether the table has moved on,
    // which works only while there is a single object of each state.
    static ServerGameStateInit &Instance() { return s_state; }

    void Enter(ServerGamePtr game) override;
    void Exit(ServerGamePtr game) override;
    void NotifyGameAdminChanged(ServerGamePtr game) override;
    void NotifySessionRemoved(ServerGamePtr game) override;
    void HandleNewPlayer(ServerGamePtr game, SessionPtr session) override;
    void HandleNewSpectator(ServerGamePtr game, SessionPtr session) override;

    // The warning comes after 1740 seconds and the timeout 60 seconds later, so an idle admin is
    // moved to the lobby after 1800 seconds, or 30 minutes.
    static constexpr unsigned AdminWarningSec = 1740;
    static constexpr unsigned AdminTimeoutSec = 60;
    static constexpr unsigned AutoStartSec = 6;
    // Joins are counted by player name. The count is tested before it is raised, so the seventh
    // join still passes with a count of 6 and the eighth is refused.
    static constexpr unsigned MaxJoinsPerPlayer = 7;
    static constexpr unsigned MaxSpectators = 100;

protected:
    void InternalProcessPacket(ServerGamePtr game, SessionPtr session, PacketPtr packet) override;

private:
    // The admin timer runs on the table's state timer 1 and the automatic start on state timer 2.
    // They are separate because both can be pending at once: a full table counts down to its start
    // while the admin's idle time is still running.
    void RegisterAdminTimer(ServerGamePtr game);
    void UnregisterAdminTimer(ServerGamePtr game);
    void RegisterAutoStartTimer(ServerGamePtr game);
    void UnregisterAutoStartTimer(ServerGamePtr game);
    void TimerAdminWarning(ServerGamePtr game);
    void TimerAdminTimeout(ServerGamePtr game);
    void TimerAutoStart(ServerGamePtr game);
    // The common path of the automatic start and the admin's start. It ends by changing the state,
    // so a caller should do nothing more with the open table afterwards.
    void SendStartEvent(ServerGamePtr game, bool fillWithComputerPlayers);
    void HandleInvitation(ServerGamePtr game, SessionPtr session, PacketPtr packet);
    void HandleStartRequest(ServerGamePtr game, SessionPtr session, PacketPtr packet);

    static ServerGameStateInit s_state;
};

// Waits for every seated client to acknowledge the start, then starts the game.
class ServerGameStateStartGame : public AbstractServerGameStateReceiving
{
public:
    static ServerGameStateStartGame &Instance() { return s_state; }

    void Enter(ServerGamePtr game) override;
    void Exit(ServerGamePtr game) override;
    // A change of admin needs no step here, as the open table is the state that keeps an admin
    // timer.
    void NotifyGameAdminChanged(ServerGamePtr) override {}
    void NotifySessionRemoved(ServerGamePtr game) override;
    void HandleNewPlayer(ServerGamePtr game, SessionPtr session) override;
    void HandleNewSpectator(ServerGamePtr game, SessionPtr session) override;

    static constexpr unsigned StartTimeoutSec = 20;

protected:
    void InternalProcessPacket(ServerGamePtr game, SessionPtr session, PacketPtr packet) override;

private:
    void TimerTimeout(ServerGamePtr game);
    void DoStart(ServerGamePtr game);
    void TryStartWithRemainingPlayers(ServerGamePtr game);

    static ServerGameStateStartGame s_state;
};

// The base of the three states of a running game: rejoining players, spectators who wait for
// the next hand, reactivation requests.
class AbstractServerGameStateRunning : public AbstractServerGameStateReceiving
{
public:
    void NotifyGameAdminChanged(ServerGamePtr) override {}
    // A lost session has no immediate effect on a running game. EngineLoop folds for an absent
    // player when the turn reaches them, and EndOfHand removes the disconnected players once the
    // result has been sent.
    void NotifySessionRemoved(ServerGamePtr) override {}
    void HandleNewPlayer(ServerGamePtr game, SessionPtr session) override;
    void HandleNewSpectator(ServerGamePtr game, SessionPtr session) override;

protected:
    void InternalProcessPacket(ServerGamePtr game, SessionPtr session, PacketPtr packet) override;
};

// The engine steps of a hand.
class ServerGameStateHand : public AbstractServerGameStateRunning
{
public:
    static ServerGameStateHand &Instance() { return s_state; }

    void Enter(ServerGamePtr game) override;
    void Exit(ServerGamePtr game) override;

    // Prepares and deals a hand but runs no betting step. The engine steps begin with the timer
    // that Enter arms.
    static void StartNewHand(ServerGamePtr game);
    static void ReactivatePlayers(ServerGamePtr game);
    static void InitRejoiningPlayers(ServerGamePtr game);
    static void PerformRejoin(ServerGamePtr game, SessionPtr session);
    static void InitNewSpectators(ServerGamePtr game);
    static void SendGameData(ServerGamePtr game, SessionPtr session);
    // Depends on the current round of the engine's hand, so it has to be called after the engine
    // has moved on to the round whose cards were sent.
    static int GetDealCardsDelaySec(ServerGame &game);
    static void SendNewRoundCards(ServerGame &server, Game &game, int round);

    // The first three pauses are in milliseconds, the last one in seconds. Each must be wrapped in
    // the matching chrono type when a timer is armed.
    static constexpr unsigned EngineStepMs = 50;
    static constexpr unsigned ComputerActionMs = 2000;
    static constexpr unsigned ShowCardsMs = 2000;
    static constexpr unsigned NextGameSec = 10;

protected:
    void InternalProcessPacket(ServerGamePtr game, SessionPtr session, PacketPtr packet) override;

private:
    void TimerLoop(ServerGamePtr game);
    // Does one engine step and may throw. It is called from timer callbacks that catch
    // TavolexException and end the table, and a new caller needs the same guard.
    void EngineLoop(ServerGamePtr game);
    void TimerComputerAction(ServerGamePtr game);
    void TimerShowCards(ServerGamePtr game);
    void TimerNextGame(ServerGamePtr game, unsigned winnerPlayerId);
    void EndOfHand(ServerGamePtr game);
    // Logs a failure of an engine step and ends the table.
    static void FailTable(ServerGamePtr game, const char *where, const std::string &what);

    static ServerGameStateHand s_state;
};

// Waits for the action of the human whose turn it is.
class ServerGameStateWaitPlayerAction : public AbstractServerGameStateRunning
{
public:
    static ServerGameStateWaitPlayerAction &Instance() { return s_state; }

    void Enter(ServerGamePtr game) override;
    void Exit(ServerGamePtr game) override;

    // Static, so that the hand state can use it too: EngineLoop performs a fold with a bet of 0
    // for a human who is not there to act.
    static void PerformPlayerAction(ServerGame &server, std::shared_ptr<PlayerInterface> player, PlayerAction action,
                                    int bet);
    // The action of the player to players and spectators, for the hand's current round unless a
    // round (the posted blinds' 4 and 5) is given.
    static void SendPlayersActionDone(ServerGame &server, std::shared_ptr<PlayerInterface> player,
                                      int gameState = -1);

protected:
    void InternalProcessPacket(ServerGamePtr game, SessionPtr session, PacketPtr packet) override;

private:
    void TimerTimeout(ServerGamePtr game);

    static ServerGameStateWaitPlayerAction s_state;
};

// The pause between two hands.
class ServerGameStateWaitNextHand : public AbstractServerGameStateRunning
{
public:
    static ServerGameStateWaitNextHand &Instance() { return s_state; }

    void Enter(ServerGamePtr game) override;
    void Exit(ServerGamePtr game) override;

    // Public and static because EndOfHand, which belongs to the hand state, fills its result
    // packet with it.
    static void SetPlayerResult(PlayerResult &result, const PlayerInterface &player);

protected:
    void InternalProcessPacket(ServerGamePtr game, SessionPtr session, PacketPtr packet) override;

private:
    void TimerTimeout(ServerGamePtr game);

    static ServerGameStateWaitNextHand s_state;
};

// A table that has ended: it ignores everything.
class ServerGameStateFinal : public ServerGameState
{
public:
    // This state derives directly from ServerGameState and so bypasses the shared receiving code.
    // Even chat has no effect at a table that has ended.
    static ServerGameStateFinal &Instance() { return s_state; }

    void Enter(ServerGamePtr) override {}
    void Exit(ServerGamePtr) override {}
    void NotifyGameAdminChanged(ServerGamePtr) override {}
    void NotifySessionRemoved(ServerGamePtr) override {}
    void HandleNewPlayer(ServerGamePtr, SessionPtr) override {}
    void HandleNewSpectator(ServerGamePtr, SessionPtr) override {}
    void ProcessPacket(ServerGamePtr, SessionPtr, PacketPtr) override {}

private:
    static ServerGameStateFinal s_state;
};

#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/gamedata.h"
#include "engine/playerdata.h"
#include "net/servergame/servergametimer.h"
#include "net/servergame/servermode.h"
#include "net/sessionmanager.h"

class ConfigFile;
class EngineFactory;
class Game;
class GuiInterface;
class NetPacket;
class PlayerInterface;
class ServerCallback;
class ServerDBInterface;
class ServerGameState;
class ServerLobbyInterface;
class SessionData;
struct VoteKickData;

typedef std::list<std::shared_ptr<PlayerData>> PlayerDataList;
typedef std::list<unsigned> PlayerIdList;

// Why a session leaves a table; the table turns it into the leave reason of its messages,
// the lobby into the reason of RemovedFromGameMessage.
enum ServerGameRemovalCode {
    RemovalSessionError = 201,
    RemovalOnRequest = 202,
    RemovalGameFull = 203,
    RemovalGameRunning = 204,
    RemovalKicked = 205,
    RemovalTimeout = 206,
    RemovalStartFailed = 207,
    RemovalGameClosed = 208
};

// Why a request for a kick petition is refused (sent unchanged on the wire).
enum DenyKickPlayerReason {
    KICK_DENIED_INVALID_STATE = 0,
    KICK_DENIED_NOT_POSSIBLE = 1,
    KICK_DENIED_TRY_AGAIN_LATER = 2,
    KICK_DENIED_ALREADY_IN_PROGRESS = 3,
    KICK_DENIED_INVALID_PLAYER_ID = 4
};

enum DenyVoteReason { DENY_VOTE_INVALID = 0, DENY_VOTE_ALREADY_VOTED = 1 };
enum KickVote { KICK_VOTE_AGAINST = 0, KICK_VOTE_IN_FAVOUR = 1 };

// One table of the game server: its sessions, settings, engine game, computer players, timers
// and bookkeeping lists. It lives on the lobby thread; what it does at any moment is decided
// by its current state (servergamestate.h). Always held by a shared pointer.
class ServerGame : public std::enable_shared_from_this<ServerGame>
{
public:
    // Session state masks for sending.
    static constexpr unsigned MaskPlayers = 8;
    static constexpr unsigned MaskSpectators = 16;
    static constexpr unsigned MaskWaitingSpectators = 32;
    static constexpr unsigned MaskPlayersAndSpectators = 24;
    static constexpr unsigned MaskEveryone = 56;

    ServerGame(std::shared_ptr<ServerLobbyInterface> lobby, unsigned id, const std::string &name,
               const std::string &password, const GameData &gameData, unsigned adminPlayerId,
               unsigned creatorDBId, GuiInterface &gui, ConfigFile &config);
    virtual ~ServerGame();
    ServerGame(const ServerGame &) = delete;
    ServerGame &operator=(const ServerGame &) = delete;

    // Life cycle.
    void Init();
    void SetState(ServerGameState &newState);
    void Exit();
    ServerGameState &GetState() const;
    bool IsRunning() const { return static_cast<bool>(m_game); }
    // Whether the table is listed as started: from its start event until it is open again.
    // In between (while the start waits for acknowledgements, or after the last hand until
    // the end of the game) it has no engine game, and takes no seat all the same.
    bool IsStarted() const { return m_started; }
    // The table's start and reopening; the lobby's lists learn of each in the same step.
    void AnnounceStart();
    void AnnounceReopen();

    // Sessions and sending.
    void AddSession(std::shared_ptr<SessionData> session, bool spectateOnly);
    void HandlePacket(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet);
    void SendToAllPlayers(std::shared_ptr<NetPacket> packet, unsigned stateMask);
    void SendToAllButOnePlayers(std::shared_ptr<NetPacket> packet, unsigned sessionId, unsigned stateMask);
    // One packet to one session through the lobby's sender.
    void SendToSession(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet);
    SessionManager &GetSessionManager() { return m_sessionManager; }
    const SessionManager &GetSessionManager() const { return m_sessionManager; }

    // Look-ups.
    PlayerIdList GetPlayerIdList() const;
    PlayerIdList GetSpectatorIdList() const;
    PlayerDataList GetFullPlayerDataList() const;
    unsigned GetCurNumberOfPlayers() const;
    bool IsValidPlayer(unsigned playerId) const;
    std::shared_ptr<PlayerData> GetPlayerDataByUniqueId(unsigned playerId) const;
    // The record of the player in a seat of the running game, whether or not his session is
    // still there; empty when no seat has the id.
    std::shared_ptr<PlayerData> GetSeatedPlayerData(unsigned playerId) const;
    bool IsPlayerConnected(unsigned playerId) const;
    bool IsPlayerConnected(const std::string &name) const;
    bool IsClientAddressConnected(const std::string &clientAddress) const;
    std::shared_ptr<PlayerInterface> GetPlayerInterfaceFromGame(const std::string &playerName) const;
    std::shared_ptr<PlayerInterface> GetPlayerInterfaceFromGame(unsigned playerId) const;
    GameState GetCurRound() const;

    // Bookkeeping lists.
    void AddPlayerInvitation(unsigned playerId);
    void RemovePlayerInvitation(unsigned playerId);
    bool IsPlayerInvited(unsigned playerId) const;
    void SetPlayerAutoLeaveOnFinish(unsigned playerId);
    void AddRejoinPlayer(unsigned playerId);
    PlayerIdList GetAndResetRejoinPlayers();
    void RemoveRejoinPlayer(unsigned playerId);
    void AddReactivatePlayer(unsigned playerId);
    PlayerIdList GetAndResetReactivatePlayers();
    void AddNewSpectator(unsigned playerId);
    PlayerIdList GetAndResetNewSpectators();
    void RemoveNewSpectator(unsigned playerId);
    void AddReportedAvatar(unsigned playerId);
    bool IsAvatarReported(unsigned playerId) const;
    void SetNameReported() { m_nameReported = true; }
    bool IsNameReported() const { return m_nameReported; }
    void AddPlayerToNumJoinsPerPlayer(const std::string &playerName);
    unsigned GetNumJoinsPerPlayer(const std::string &playerName) const;

    // Computer players.
    void AddComputerPlayer(std::shared_ptr<PlayerData> player);
    std::shared_ptr<PlayerData> RemoveComputerPlayer(unsigned playerId);
    bool IsComputerPlayerActive(unsigned playerId) const;
    void ResetComputerPlayerList();

    // Engine seat flags; nothing while no game runs or no seat has the id.
    void MutePlayer(unsigned playerId, bool mute);
    void MarkPlayerAsInactive(unsigned playerId);
    void MarkPlayerAsKicked(unsigned playerId);

    // Password and settings.
    bool IsPasswordProtected() const { return !m_password.empty(); }
    bool CheckPassword(const std::string &password) const;
    static bool CheckSettings(const GameData &data, const std::string &password, ServerMode serverMode);

    // Game start, ranking and the end of a game.
    // The engine the next started game is built with; the local engine unless one is set here
    // (tests put an engine in its place that fails on cue).
    void SetEngineFactory(std::shared_ptr<EngineFactory> factory) { m_engineFactory = std::move(factory); }
    PlayerDataList InternalStartGame();
    static void AssignPlayerNumbers(PlayerDataList &players);
    unsigned GetNextGameNum() { return m_nextGameNum++; }
    void InitRankingMap(const PlayerDataList &players);
    void StoreLastGames(const PlayerDataList &players);
    void UpdateRankingMap();
    void SetPlayerPlace(unsigned playerId, int place);
    void ReplaceRankingPlayer(unsigned oldPlayerId, unsigned newPlayerId);
    // A player back in his seat under a new id, with the record of his new session.
    void ReplaceSeatedPlayer(unsigned oldPlayerId, std::shared_ptr<PlayerData> player);
    // Every change of m_seatedPlayers goes through these, which tell the lobby.
    void TakeSeat(std::shared_ptr<PlayerData> player);
    void FreeSeat(unsigned playerId);
    void FreeAllSeats();
    void StoreAndResetRanking();
    void InternalEndGame();
    // Place of a player in the current game's ranking, -1 when he has no entry.
    int GetPlayerPlace(unsigned playerId) const;

    // Leaving the table.
    // The admin role passes to a seated player; the table and the lobby are told.
    void HandOverAdmin(const std::shared_ptr<PlayerData> &newAdmin);
    void RemovePlayerData(std::shared_ptr<PlayerData> player, int reason, bool spectator);
    void RemoveSession(std::shared_ptr<SessionData> session, int reason);
    void MoveSessionToLobby(std::shared_ptr<SessionData> session, int reason);
    void MoveSpectatorsToLobby();
    void KickPlayer(unsigned playerId);
    void RemovePlayer(unsigned playerId, int errorId);
    void SessionError(std::shared_ptr<SessionData> session, int errorId);
    void RemoveAutoLeavePlayers();
    void RemoveAllSessions();
    void RemoveDisconnectedPlayers();

    // Vote to kick.
    void InternalAskVoteKick(std::shared_ptr<SessionData> session, unsigned playerIdToKick, unsigned timeoutSec);
    void InternalDenyAskVoteKick(std::shared_ptr<SessionData> session, unsigned playerIdToKick,
                                 DenyKickPlayerReason reason);
    void InternalVoteKick(std::shared_ptr<SessionData> session, unsigned petitionId, KickVote vote);
    void InternalDenyVoteKick(std::shared_ptr<SessionData> session, unsigned petitionId, DenyVoteReason reason);
    void TimerVoteKick();

    // Plain accessors.
    unsigned GetId() const { return m_id; }
    const std::string &GetName() const { return m_name; }
    unsigned GetCreatorDBId() const { return m_creatorDBId; }
    unsigned GetAdminPlayerId() const { return m_adminPlayerId; }
    void SetAdminPlayerId(unsigned playerId) { m_adminPlayerId = playerId; }
    const GameData &GetGameData() const { return m_gameData; }
    const StartData &GetStartData() const { return m_startData; }
    void SetStartData(const StartData &startData) { m_startData = startData; }
    std::shared_ptr<Game> GetGame() { return m_game; }
    std::shared_ptr<const Game> GetGame() const { return m_game; }
    std::shared_ptr<ServerLobbyInterface> GetLobbyThread() const { return m_lobby; }
    std::shared_ptr<ServerDBInterface> GetDatabase() const { return m_database; }
    GuiInterface &GetGui() { return m_gui; }
    ServerCallback &GetCallback();
    ServerGameTimer &GetStateTimer1() { return m_stateTimer1; }
    ServerGameTimer &GetStateTimer2() { return m_stateTimer2; }
    // The running petition, empty when none.
    std::shared_ptr<const VoteKickData> GetVoteKickData() const { return m_voteKickData; }

private:
    std::shared_ptr<ServerGame> Self() { return shared_from_this(); }

    SessionManager m_sessionManager;
    PlayerDataList m_computerPlayers;
    mutable std::mutex m_computerPlayersMutex;
    PlayerIdList m_playerInvitations;
    mutable std::mutex m_playerInvitationsMutex;
    PlayerIdList m_autoLeavePlayers;
    mutable std::mutex m_autoLeavePlayersMutex;
    PlayerIdList m_rejoinPlayers;
    mutable std::mutex m_rejoinPlayersMutex;
    PlayerIdList m_reactivatePlayers;
    mutable std::mutex m_reactivatePlayersMutex;
    PlayerIdList m_newSpectators;
    mutable std::mutex m_newSpectatorsMutex;
    PlayerIdList m_reportedAvatars;

    struct RankingEntry
    {
        unsigned dbId = 0;
        int place = 0;
    };
    std::map<unsigned, RankingEntry> m_rankingMap;
    // The records of the running game's players by the id of their seat. A player whose
    // session is gone keeps his seat and chips, and the others still need his name.
    std::map<unsigned, std::shared_ptr<PlayerData>> m_seatedPlayers;

    unsigned m_adminPlayerId;
    std::shared_ptr<VoteKickData> m_voteKickData;
    std::shared_ptr<ServerLobbyInterface> m_lobby;
    std::shared_ptr<ServerDBInterface> m_database;
    GuiInterface &m_gui;
    const GameData m_gameData;
    StartData m_startData;
    std::shared_ptr<Game> m_game;
    std::shared_ptr<EngineFactory> m_engineFactory;
    ServerGameState *m_curState = nullptr;
    const unsigned m_id;
    const std::string m_name;
    const std::string m_password;
    const unsigned m_creatorDBId;
    ConfigFile &m_config;
    unsigned m_nextGameNum = 1;
    unsigned m_nextPetitionId = 1;
    ServerGameTimer m_voteKickTimer;
    ServerGameTimer m_stateTimer1;
    ServerGameTimer m_stateTimer2;
    bool m_nameReported = false;
    bool m_started = false;
    std::map<std::string, unsigned> m_numJoinsPerPlayer;
    // Monotonic microseconds at which a seated player was first found absent.
    std::map<unsigned, int64_t> m_absenceMap;
};

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>
#include <boost/uuid/random_generator.hpp>

#include "core/stopwatch.h"
#include "core/thread.h"
#include "core/writefailurenotice.h"
#include "engine/lobbytypes.h"
#include "net/asiomonotonicclock.h"
#include "net/protocol/tavolex.pb.h"
#include "net/receivebuffer.h"
#include "net/server/lobbynotificationbatch.h"
#include "net/server/lobbylimits.h"
#include "net/server/servermode.h"
#include "net/servergame/serverlobbyinterface.h"
#include "net/sessionmanager.h"

class AvatarManager;
class ChatCleanerManager;
class ConfigFile;
class DiscordWebhookSender;
class GuiInterface;
class InternalServerCallback;
class NetPacket;
class PlayerData;
class SenderHelper;
class ServerBanManager;
class ServerCallback;
class ServerDBFactoryGeneric;
class ServerDBInterface;
class ServerGame;
class SessionData;
class SessionDataCallback;
struct DBPlayerData;

// The game server's lobby: one worker thread that owns every server object (sessions, tables,
// bans, the chat-filter link, the database) and runs them all from the server's I/O context,
// waiting in it while there is nothing to do. Only the constructor, Init, SignalTermination and the operations marked "any
// thread" may be called from other threads; everything else runs on the lobby thread.
// Must be owned by a shared pointer before it runs.
class ServerLobbyThread : public Thread,
                          public ServerLobbyInterface,
                          public std::enable_shared_from_this<ServerLobbyThread>
{
public:
    using Timer = boost::asio::basic_waitable_timer<AsioMonotonicClock>;
    using SessionPtr = std::shared_ptr<SessionData>;

    // Limits on sessions: in the lobby table, and in both tables together.
    static constexpr unsigned MaxLobbySessions = 1536;
    static constexpr unsigned MaxSessions = 2000;
    // Session timers in seconds. The init timer is the login deadline: counted from the
    // connection, it ends a session that has not logged in by then, avatar upload included.
    static constexpr unsigned InitTimeoutSec = 60;
    static constexpr unsigned GlobalTimeoutSec = 604800;
    static constexpr unsigned LobbyActivityTimeoutSec = 1200;
    static constexpr unsigned GameActivityTimeoutSec = 1260;
    static constexpr unsigned ActivityWarningSec = 60;
    // How long a closed session's last packets may take to leave before its socket is closed.
    static constexpr unsigned CloseLingerSec = 5;
    // Periods of the lobby's own timers in milliseconds.
    static constexpr unsigned RemoveGamePeriodMsec = 500;
    static constexpr unsigned SaveStatisticsPeriodMsec = 45000;
    static constexpr unsigned LoginLockPeriodMsec = 1000;
    // Protocol version and the client builds that are still welcome.
    static constexpr unsigned ProtocolMajorVersion = 5;
    static constexpr unsigned ProtocolMinorVersion = 1;
    static constexpr uint32_t MinWidgetClientBuild = 0x01020102;
    static constexpr uint32_t MinQmlClientBuild = 0x02020102;
    // The first builds that know the refusal for too many requests; older ones are refused
    // such a request with invalidGame, the reason they can read.
    static constexpr uint32_t TimedRefusalWidgetClientBuild = 0x01020104;
    static constexpr uint32_t TimedRefusalQmlClientBuild = 0x02020104;

    ServerLobbyThread(GuiInterface &gui, ServerMode mode, ConfigFile &config, AvatarManager &avatarManager,
                      std::shared_ptr<boost::asio::io_context> ioContext);
    ~ServerLobbyThread() override;

    // A player database in place of the one without: before Init, on the owner's thread.
    void UseDatabase(ServerDBFactoryGeneric &factory);
    // Whether the sessions' requests share this thread by their clients' recent usage (the
    // default); without, each session's turns are posted in turn (a test of what the server
    // holds, not of its sharing). Before Init, on the owner's thread.
    void SetSharedRequests(bool shared) { m_sharedRequests = shared; }
    // How the sessions' clients share this thread, and the bound of sessions per address
    // (lobby thread).
    WorkShare &GetWorkShare() { return *m_workShare; }
    void Init(const std::string &logDir);
    void SignalTermination() override;

    // Sessions (lobby thread).
    void AddConnection(SessionPtr session);
    void ReAddSession(SessionPtr session, int reason, unsigned gameId) override;
    void MoveSessionToGame(std::shared_ptr<ServerGame> game, SessionPtr session, bool autoLeave, bool spectateOnly);
    void SessionError(SessionPtr session, int errorId) override;
    void SendError(SessionPtr session, int errorId);
    void CloseSession(SessionPtr session);
    void SessionTimeoutWarning(SessionPtr session, unsigned remainingSec);
    void DispatchPacket(SessionPtr session, std::shared_ptr<NetPacket> packet);

    // Player list and game list notifications (lobby thread).
    void NotifyPlayerJoinedLobby(unsigned playerId);
    void NotifyPlayerLeftLobby(unsigned playerId);
    void NotifyPlayerJoinedGame(unsigned gameId, unsigned playerId) override;
    void NotifyPlayerLeftGame(unsigned gameId, unsigned playerId) override;
    void NotifySpectatorJoinedGame(unsigned gameId, unsigned playerId) override;
    void NotifySpectatorLeftGame(unsigned gameId, unsigned playerId) override;
    void NotifyGameAdminChanged(unsigned gameId, unsigned newAdminPlayerId) override;
    void NotifyStartingGame(unsigned gameId) override;
    void NotifyReopeningGame(unsigned gameId) override;
    void NotifySeatTaken(unsigned gameId, unsigned playerId) override;
    void NotifySeatFreed(unsigned gameId, unsigned playerId) override;
    void NotifyGameRemoved(unsigned gameId);
    void ResubscribeLobbyMsg(SessionPtr session) override;

    // Requests that a table hands back to the lobby (lobby thread).
    bool SendToLobbyPlayer(unsigned playerId, std::shared_ptr<NetPacket> packet) override;
    bool AdmitInvitation(unsigned gameId, unsigned inviterId, unsigned inviteeId) override;
    void HandleGameRetrievePlayerInfo(SessionPtr session, const PlayerInfoRequestMessage &request) override;
    void HandleGameRetrieveAvatar(SessionPtr session, const AvatarRequestMessage &request) override;
    void HandleChatRequest(SessionPtr session, const ChatRequestMessage &request) override;
    void HandleGameReportGame(SessionPtr session, const ReportGameMessage &request) override;
    void HandleAdminRemoveGame(SessionPtr session, const AdminRemoveGameMessage &request) override;
    void HandleAdminBanPlayer(SessionPtr session, const AdminBanPlayerMessage &request) override;
    void AddComputerPlayer(std::shared_ptr<PlayerData> player) override;
    void RemoveComputerPlayer(std::shared_ptr<PlayerData> player) override;
    bool IsPlayerInLobby(unsigned playerId) override;
    bool IsPlayerInAnotherGame(unsigned playerId, unsigned gameId) override;
    unsigned GetRejoinGameIdForPlayer(const std::string &playerName, const std::string &guid, unsigned &outPlayerId);
    void InternalRemovePlayer(unsigned playerId, unsigned errorId);

    // Any thread: these only post to the lobby thread.
    void RemovePlayer(unsigned playerId, unsigned errorId);
    bool RemoveGameByPlayerName(const std::string &playerName);
    void MutePlayerInGame(unsigned playerId);

    // Answers of the database (lobby thread, through the callback object).
    void UserValid(unsigned playerId, const DBPlayerData &dbPlayerData);
    void UserInvalid(unsigned playerId);
    void UserBlocked(unsigned playerId);
    void AvatarBlacklisted(unsigned playerId);
    void AvatarOK(unsigned playerId);
    void SendReportAvatarResult(unsigned byPlayerId, unsigned reportedPlayerId, bool success);
    void SendReportGameResult(unsigned byPlayerId, unsigned reportedGameId, bool success);
    void SendAdminBanPlayerResult(unsigned byPlayerId, unsigned bannedPlayerId, bool success);

    // Server chat (lobby thread).
    void SendGlobalChat(const std::string &message);
    void SendGlobalMsgBox(const std::string &message);
    void SendChatBotMsg(const std::string &message);
    void SendChatBotMsg(unsigned gameId, const std::string &message);
    void ReconnectChatBot();

    // Moderation look-ups (lobby thread).
    bool KickPlayerByName(const std::string &playerName);
    std::string GetPlayerIPAddress(const std::string &playerName) const;
    std::string GetPlayerNameFromId(unsigned playerId) const;

    // Counters.
    unsigned GetNextSessionId();
    unsigned GetNextUniquePlayerId() override;
    unsigned GetNextGameId();

    ServerStats GetStats() const;
    // Any thread: how many packets of the sessions the lobby has handled so far.
    uint64_t GetDispatchedPacketCount() const { return m_packetsDispatched.load(std::memory_order_relaxed); }
    std::time_t GetStartTime() const { return m_startTime; }
    boost::asio::io_context &GetIOService() override { return *m_ioContext; }
    std::shared_ptr<boost::asio::io_context> GetIOServicePtr() const { return m_ioContext; }
    std::shared_ptr<ServerDBInterface> GetDatabase() override { return m_database; }
    SessionDataCallback &GetSessionDataCallback();
    SessionDataCallback &GetSenderCallback();
    ServerCallback &GetCallback();
    GuiInterface &GetGui() { return m_gui; }
    ServerMode GetServerMode() const override { return m_serverMode; }
    // The statistics file's path; empty without a log folder.
    const std::string &GetStatisticsFileName() const { return m_statisticsFileName; }
    SenderHelper &GetSender() override { return *m_sender; }
    ServerBanManager &GetBanManager() { return *m_banManager; }
    ChatCleanerManager &GetChatCleaner() override { return *m_chatCleanerManager; }
    AvatarManager &GetAvatarManager() { return m_avatarManager; }
    ConfigFile &GetConfig() { return m_config; }
    SessionManager &GetLobbySessionManager() { return m_sessionManager; }
    SessionManager &GetGameSessionManager() { return m_gameSessionManager; }
    // Lobby thread: the table with that id, or null.
    std::shared_ptr<ServerGame> InternalGetGameFromId(unsigned gameId) const;

protected:
    void Main() override;

private:
    // How far a session's login has come, beyond what its state says.
    // Held: waiting for its address's spacing (WorkShare::LoginDelay) before it is queued.
    enum class LoginStep { AuthPending, AvatarRequested, Held, Queued };
    // How long the handler that completes queued logins of sessions outside the share (the
    // share makes each a turn of its own) runs before it gives the thread back:
    // a login on a full server lists and notifies two thousand sessions, and a hundred of them
    // arriving at once must not hold the loop for their whole length.
    static constexpr unsigned LoginSliceUsec = 2000;

    // Frame, timers and statistics.
    void RegisterTimers();
    void CancelTimers();
    void ArmTimer(Timer &timer, unsigned periodMsec, void (ServerLobbyThread::*handler)(const boost::system::error_code &));
    void TimerRemoveGame(const boost::system::error_code &ec);
    void TimerSaveStatisticsFile(const boost::system::error_code &ec);
    void TimerUpdateClientLoginLock(const boost::system::error_code &ec);
    void ReadStatisticsFile();
    // The statistics file from the counters; false with the system error when it cannot be
    // written. Caller holds m_statMutex.
    bool WriteStatisticsFile(int &error);
    void BroadcastStatisticsUpdate(const ServerStats &stats);
    void UpdateStatisticsNumberOfPlayers();
    void InitChatCleaner();
    void CleanUp();

    // Sessions and dispatch.
    void HandleReAddedSession(SessionPtr session);
    void CloseConnectionAfterSend(SessionPtr session);
    void HandlePacket(SessionPtr session, std::shared_ptr<NetPacket> packet);
    void HandleSubscriptionRequest(SessionPtr session, const SubscriptionRequestMessage &request);
    // Messages that only count as activity.
    template <class Payload>
    void IgnorePacket(SessionPtr, const Payload &) {}

    // Login.
    void HandleNetPacketInit(SessionPtr session, const InitMessage &initMessage);
    void HandleNetPacketAuthClientResponse(SessionPtr session, const AuthClientResponseMessage &response);
    void AuthenticatePlayer(SessionPtr session);
    void InitAfterLogin(SessionPtr session);
    void EstablishSession(SessionPtr session);
    // Completes the login in turn with the others queued, from a handler that works in slices,
    // once its address's spacing allows.
    void QueueEstablishSession(SessionPtr session);
    void QueueLogin(const SessionPtr &session);
    void RunLoginQueue();
    // Completes the queued logins up to and including this session's, if it is queued, so
    // that its next packet finds it logged in as without the queue.
    void FinishQueuedLogin(const SessionPtr &session);
    void EstablishQueued(const std::weak_ptr<SessionData> &queued);
    bool CheckLoginLock(const std::string &clientAddress);
    // A line about what a client's request made the lobby do (a login, a logout, a refusal),
    // within that address's log budget and the lobby's: a script that logs in over and over
    // gets a few lines a minute, and the count of those left out.
    static void LogForClient(const std::string &address, const std::string &line);
    bool IsClientBuildAccepted(uint32_t buildId, const std::string &clientAddress) const;
    unsigned GetPlayerId(const std::string &name) const;
    std::string NewSessionGuid();

    // Lists.
    // The entry of one table; more than one packet when its spectators do not fit in one frame.
    std::list<std::shared_ptr<NetPacket>> CreateNetPacketGameListNew(const ServerGame &game) const;
    // A notification for every lobby: it goes out at once, behind the game-list changes held.
    void SendLobbyNotification(std::shared_ptr<NetPacket> packet);
    // A game-list or player-list change: held until the end of the turn (a handler posted
    // behind those waiting now), or until the batch's pace lets the next flush run, and sent
    // with the others held as one block.
    void QueueGameListChange(std::shared_ptr<NetPacket> packet, LobbyNotificationBatch::Change change, unsigned gameId,
                             unsigned playerId);
    // Sends what is held now, to every session that wants lobby messages (to one sent the full
    // lists meanwhile, only what was held after them).
    void FlushLobbyNotifications();
    // The session is being sent the full lists, which include every change held now.
    void MarkListsSent(const SessionData &session);
    void SendPlayerList(SessionPtr session);
    void SendGameList(SessionPtr session);
    void InternalResubscribeMsg(SessionPtr session);
    // Sends the lists to the sessions whose resubscription waits, as far as the limit lets.
    void RunDeferredResubscriptions();

    // Games.
    void HandleNetPacketCreateGame(SessionPtr session, const JoinNewGameMessage &request);
    void HandleNetPacketJoinGame(SessionPtr session, const JoinExistingGameMessage &request);
    void HandleNetPacketRejoinGame(SessionPtr session, const RejoinExistingGameMessage &request);
    void HandleNetPacketRejectGameInvitation(SessionPtr session, const RejectGameInvitationMessage &request);
    void InternalAddGame(std::shared_ptr<ServerGame> game);
    void InternalRemoveGame(std::shared_ptr<ServerGame> game);
    void ForgetClosedTableSessions(const std::shared_ptr<ServerGame> &game);
    bool IsGameNameInUse(const std::string &gameName) const;
    // retryAfterUsec: how long a refusal for too many requests holds.
    void SendJoinGameFailed(SessionPtr session, unsigned gameId, int reason, int64_t retryAfterUsec = 0);
    bool IsRankingExemptPlayer(const PlayerData &player) const;

    // Player info and avatars.
    void HandleNetPacketRetrievePlayerInfo(SessionPtr session, const PlayerInfoRequestMessage &request);
    void HandleNetPacketRetrieveAvatar(SessionPtr session, const AvatarRequestMessage &request);
    void RequestPlayerAvatar(SessionPtr session);
    void HandleNetPacketAvatarHeader(SessionPtr session, const AvatarHeaderMessage &header);
    void HandleNetPacketAvatarFile(SessionPtr session, const AvatarDataMessage &data);
    void HandleNetPacketAvatarEnd(SessionPtr session, const AvatarEndMessage &end);
    void HandleNetPacketUnknownAvatar(SessionPtr session, const UnknownAvatarMessage &unknown);
    void CheckAvatarBlacklist(SessionPtr session);
    bool IsAvatarRequested(const SessionPtr &session) const;
    std::shared_ptr<PlayerData> FindPlayerData(unsigned playerId) const;

    // Chat.
    void HandleNetPacketChatRequest(SessionPtr session, const ChatRequestMessage &request);
    void InternalMutePlayerInGame(unsigned playerId);
    bool IsChatFlood(unsigned playerId);
    // A player who left the server: his request counts go.
    void ForgetRequestLimits(unsigned playerId);

    // Moderation.
    void HandleNetPacketReportGame(SessionPtr session, const ReportGameMessage &request);
    void HandleNetPacketAdminRemoveGame(SessionPtr session, const AdminRemoveGameMessage &request);
    void HandleNetPacketAdminBanPlayer(SessionPtr session, const AdminBanPlayerMessage &request);

    SessionPtr FindLobbySession(unsigned playerId, bool includeInit) const;
    // A logged-in session in the lobby, else at a table.
    SessionPtr FindLoggedInSession(unsigned playerId) const;
    SessionPtr FindSessionByName(const std::string &playerName) const;

    std::shared_ptr<boost::asio::io_context> m_ioContext;
    std::shared_ptr<InternalServerCallback> m_internalServerCallback;
    std::shared_ptr<SenderHelper> m_sender;
    SessionManager m_sessionManager;
    SessionManager m_gameSessionManager;

    std::map<std::string, Stopwatch> m_timerClientAddressMap;
    mutable std::mutex m_timerClientAddressMapMutex;

    std::map<unsigned, std::shared_ptr<PlayerData>> m_computerPlayers;
    mutable std::mutex m_computerPlayersMutex;

    std::map<unsigned, std::shared_ptr<ServerGame>> m_gameMap;
    // Player id -> the running games that seat him (ServerGame::GetSeatedPlayerData), as the
    // games report their seats; lobby thread only.
    std::map<unsigned, std::set<unsigned>> m_seatGames;
    std::map<unsigned, LoginStep> m_loginSteps; // session id -> step; lobby thread only
    // Logins to complete of sessions outside the share (in it, each is a turn of its client).
    std::deque<std::weak_ptr<SessionData>> m_loginQueue; // lobby thread only
    bool m_loginQueuePosted = false;
    // Per-player request limits (their numbers are there too); lobby thread only.
    LobbyLimits m_limits;
    std::set<unsigned> m_deferredResubscriptions; // session ids; lobby thread only
    // Game-list changes of this turn; lobby thread only.
    LobbyNotificationBatch m_notificationBatch;
    bool m_notificationFlushPosted = false;
    // Session id -> the batch's position when the session was sent the full lists; until the
    // next flush. Lobby thread only.
    std::map<unsigned, uint64_t> m_notificationMarks;

    GuiInterface &m_gui;
    AvatarManager &m_avatarManager;
    const ServerMode m_serverMode;
    std::string m_statisticsFileName;
    ConfigFile &m_config;

    unsigned m_curGameId = 0;
    unsigned m_curUniquePlayerId = 0;
    mutable std::mutex m_curUniquePlayerIdMutex;
    unsigned m_curSessionId = 1;

    ServerStats m_statData{};
    bool m_statDataChanged = false;
    WriteFailureNotice m_statisticsFileNotice{"the statistics file"}; // under m_statMutex
    mutable std::mutex m_statMutex;

    std::shared_ptr<ServerBanManager> m_banManager;
    std::shared_ptr<ChatCleanerManager> m_chatCleanerManager;
    std::shared_ptr<DiscordWebhookSender> m_webhookSender;
    std::shared_ptr<ServerDBInterface> m_database;

    boost::asio::steady_timer m_notificationTimer;
    Timer m_removeGameTimer;
    Timer m_saveStatisticsTimer;
    Timer m_loginLockTimer;
    // Set once the lobby cleans up: a periodic timer whose expiry was queued just before the
    // stop, and whose handler runs while the server drains its queue, re-arms nothing. Its
    // wait would hold the lobby inside the I/O context the lobby holds.
    std::atomic<bool> m_timersStopped{false};
    std::atomic<uint64_t> m_packetsDispatched{0};
    bool m_sharedRequests = true;
    const std::shared_ptr<WorkShare> m_workShare = std::make_shared<WorkShare>();

    boost::uuids::random_generator m_sessionIdGenerator;
    const std::time_t m_startTime;
};

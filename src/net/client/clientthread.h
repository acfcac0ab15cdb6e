#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "core/stopwatch.h"
#include "core/thread.h"
#include "engine/gamedata.h"
#include "engine/lobbytypes.h"
#include "net/client/clientcontext.h"
#include "net/client/servercertificate.h"
#include "net/gameinfo.h"
#include "net/playerinfo.h"
#include "net/serverinfo.h"
#include "net/sessiondatacallback.h"

class AvatarManager;
class ClientCallback;
class ClientState;
class DownloadHelper;
class DownloaderThread;
class Game;
class GuiInterface;
class Log;
class NetPacket;
class PlayerData;
class QtToolsInterface;
class SenderHelper;

typedef std::list<std::shared_ptr<PlayerData>> PlayerDataList;

// The network client of one front end: a worker thread that runs everything the client does
// on one I/O context (state machine, timers, resolving, the connection, the game mirror).
// The GUI thread builds requests and posts them here, and reads the caches under their locks.
// One object serves one connection; everything a connection needs lives here, never in the
// state objects, so an old client still winding down cannot disturb a new one.
class ClientThread : public Thread, public SessionDataCallback, public std::enable_shared_from_this<ClientThread>
{
public:
    // Error ids raised by the client itself.
    enum ErrorId {
        ErrInternal = 1,
        ErrInvalidServerAddress = 2,
        ErrInvalidPort = 3,
        ErrResolveFailed = 7,
        ErrConnectFailed = 11,
        ErrConnectionLost = 16,
        ErrInvalidPacket = 18,
        ErrServerListPath = 21,
        ErrServerListRead = 22,
        ErrConnectFailedIpv6 = 29,
        // The server's TLS certificate was refused; the second number is a
        // ServerCertificateProblem.
        ErrServerCertificate = ServerCertificateErrorId,
        ErrUnknownPlayer = 115,
        ErrInvalidPlayerCount = 122,
        ErrAvatarUpload = 124,
        ErrAvatarTransfer = 127
    };

    struct LoginData
    {
        std::string userName;
        std::string password;
        bool isGuest = false;
    };

    // An avatar coming in over the protocol; its bytes never exceed the announced size.
    struct AvatarFile
    {
        std::vector<unsigned char> fileData;
        int fileType = 0;
        uint32_t reportedSize = 0;
    };

    // What the connecting state keeps for its attempt: belongs to this connection.
    struct ConnectData
    {
        boost::asio::ip::tcp::resolver::results_type endpoints;
        boost::asio::ip::tcp::resolver::results_type::const_iterator position;
        int retryCount = 0;
        std::shared_ptr<boost::asio::steady_timer> retryTimer;
        std::shared_ptr<boost::asio::steady_timer> handshakeTimer;
    };

    ClientThread(GuiInterface &gui, AvatarManager &avatarManager, std::shared_ptr<Log> log);
    ~ClientThread() override;

    // --- GUI thread: setup and life cycle ---
    void SetClientType(unsigned type);
    void Init(const std::string &serverAddress, const std::string &serverListUrl, const std::string &serverPassword,
              bool useServerList, unsigned port, bool ipv6, bool sctp, bool useTls,
              const std::string &avatarServerAddress, const std::string &playerName, const std::string &avatarFile,
              const std::string &cacheDir);
    // Certificate and host name of a TLS server are checked unless this is turned off (the
    // host's own client on loopback).
    void SetVerifyServerCertificate(bool verify);
    bool VerifiesServerCertificate() const { return m_verifyServerCertificate; }
    void SignalTermination() override;
    // From any thread: cuts the connection without touching the client thread's objects.
    void CloseSocket();
    // True once Main has finished its clean-up.
    bool HasEnded() const { return m_ended.load(); }

    // --- GUI thread: requests, posted to the client thread ---
    void SendKickPlayer(unsigned playerId);
    void SendLeaveCurrentGame();
    void SendStartEvent(bool fillWithComputerPlayers);
    void SendPlayerAction();
    void SendGameChatMessage(const std::string &text);
    void SendLobbyChatMessage(const std::string &text);
    void SendPrivateChatMessage(unsigned playerId, const std::string &text);
    void SendJoinFirstGame(const std::string &password, bool autoLeave);
    void SendJoinGame(unsigned gameId, const std::string &password, bool autoLeave, bool spectateOnly);
    void SendRejoinGame(unsigned gameId, bool autoLeave);
    void SendCreateGame(const GameData &gameData, const std::string &name, const std::string &password,
                        bool autoLeave);
    void SendResetTimeout();
    void SendAskKickPlayer(unsigned playerId);
    void SendVoteKick(bool doKick);
    void SendShowMyCards();
    void SendInvitePlayerToCurrentGame(unsigned playerId);
    void SendRejectGameInvitation(unsigned gameId, DenyGameInvitationReason reason);
    void SendReportAvatar(unsigned reportedPlayerId, const std::string &avatarHash);
    void SendReportGameName(unsigned reportedGameId);
    void SendAdminRemoveGame(unsigned gameId);
    void SendAdminBanPlayer(unsigned playerId);

    // --- GUI thread: look-ups and hand-overs ---
    ServerInfo GetServerInfo(unsigned serverId) const;
    void SelectServer(unsigned serverId);
    void SetLogin(const std::string &userName, const std::string &password, bool isGuest);
    GameInfo GetGameInfo(unsigned gameId) const;
    PlayerInfo GetPlayerInfo(unsigned playerId) const;
    bool GetPlayerIdFromName(const std::string &playerName, unsigned &playerId) const;
    unsigned GetGameIdOfPlayer(unsigned playerId) const;
    ServerStats GetStatData() const;
    unsigned GetGameId() const;
    unsigned GetGuiPlayerId() const;
    bool IsSpectating() const { return m_isSpectating.load(); }
    // True from this client's removal from its game until it joins one again. Set before the
    // front end is asked for its waiting room, so that the front end can tell that request
    // from the one at the end of a game: after a removal the room would only come up with
    // the old players and close again at the removal's report.
    bool IsRemovedFromGame() const { return m_isRemovedFromGame.load(); }

    // --- client thread: frame ---
    void SetState(ClientState &newState);
    ClientState *GetState() const { return m_curState; }
    boost::asio::steady_timer &GetStateTimer() { return m_stateTimer; }
    ClientContext &GetContext() { return *m_context; }
    const ClientContext &GetContext() const { return *m_context; }
    ClientCallback &GetCallback();
    GuiInterface &GetGui() { return m_gui; }
    // The two waits for the table (waitForGuiUpdateDone, prepareForNewHand); skipped once the
    // client is asked to stop, and released by that request while they block.
    void WaitForGuiUpdateDone();
    void PrepareGuiForNewHand();
    std::shared_ptr<Log> GetClientLog() const { return m_clientLog; }
    AvatarManager &GetAvatarManager() { return m_avatarManager; }
    QtToolsInterface &GetQtToolsInterface() { return *m_qtToolsInterface; }
    SenderHelper &GetSender() { return *m_senderHelper; }
    boost::asio::io_context &GetIoContext() { return *m_ioContext; }
    std::shared_ptr<Game> GetGame() const { return m_game; }
    ConnectData &GetConnectData() { return m_connectData; }
    std::shared_ptr<DownloadHelper> GetServerListDownload() const;
    void SetServerListDownload(std::shared_ptr<DownloadHelper> download);
    void CreateContextSession();
    void StartAsyncRead();
    std::string GetCacheServerListFileName() const;
    // Sends on the session at once; for the client's own messages (login, requests for
    // details), never kept back.
    void SendNow(std::shared_ptr<NetPacket> packet);
    void SendNow(const std::list<std::shared_ptr<NetPacket>> &packets);

    // --- client thread: requests ---
    void SendSessionPacket(std::shared_ptr<NetPacket> packet);
    void SetSessionEstablished(bool established);
    bool IsSessionEstablished() const { return m_sessionEstablished; }

    // --- client thread: caches ---
    void AddServerInfo(unsigned serverId, const ServerInfo &info);
    void ClearServerInfoMap();
    bool GetSelectedServer(unsigned &serverId) const;
    void UseServer(unsigned serverId);
    bool GetLoginData(LoginData &data) const;

    void AddGameInfo(unsigned gameId, const GameInfo &info);
    void UpdateGameInfoMode(unsigned gameId, GameMode mode);
    void UpdateGameInfoAdmin(unsigned gameId, unsigned adminPlayerId);
    void RemoveGameInfo(unsigned gameId);
    void ModifyGameInfoAddPlayer(unsigned gameId, unsigned playerId);
    void ModifyGameInfoRemovePlayer(unsigned gameId, unsigned playerId);
    void ModifyGameInfoAddSpectator(unsigned gameId, unsigned playerId);
    void ModifyGameInfoRemoveSpectator(unsigned gameId, unsigned playerId);
    void ModifyGameInfoAddSpectatorDuringGame(unsigned playerId);
    void ModifyGameInfoRemoveSpectatorDuringGame(unsigned playerId, int removeReason);
    void ModifyGameInfoClearSpectatorsDuringGame();
    void ClearGameInfoMap();

    void RequestPlayerInfo(unsigned playerId, bool requestAvatar = false);
    void RequestPlayerInfo(const std::list<unsigned> &playerIds, bool requestAvatar = false);
    void SetPlayerInfo(unsigned playerId, const PlayerInfo &info);
    void SetUnknownPlayer(unsigned playerId);
    void RemoveCachedPlayerInfo(unsigned playerId);
    bool GetCachedPlayerInfo(unsigned playerId, PlayerInfo &info) const;
    std::string GetPlayerName(unsigned playerId);
    bool IsSynchronized() const { return m_playerInfoRequests.empty(); }
    // What the client shows of a player whose name it does not have yet.
    static std::string StandInName(unsigned playerId) { return "#" + std::to_string(playerId); }
    // A name asked for and not answered is asked again, spaced and a bounded number of times:
    // 5 s after the first ask, then 10 s and 20 s after each ask again, that is 5, 15 and 35 s
    // after the first; then never again. A server that is merely slow has answered long
    // before, one that lost the request is asked again, and one that never answers is asked
    // four times in all. The waits are measured on the monotonic clock and checked on the
    // client's 100 ms tick.
    static constexpr int MaxPlayerInfoReasks = 3;
    static constexpr int64_t FirstPlayerInfoReaskMicroseconds = 5000000;

    void StartPetition(unsigned petitionId, unsigned proposingPlayerId, unsigned kickPlayerId, int timeoutSec,
                       int numVotesNeeded);
    void UpdatePetition(unsigned petitionId, int numVotesAgainst, int numVotesInFavour, int numVotesNeeded);
    void EndPetition(unsigned petitionId);
    void UpdateStatData(const ServerStats &stats);
    void StartPing();
    void EndPing();
    void UnsubscribeLobbyMsg();
    void ResubscribeLobbyMsg();

    // --- client thread: the joined game ---
    void SetGameId(unsigned gameId);
    void SetGameData(const GameData &data) { m_gameData = data; }
    const GameData &GetGameData() const { return m_gameData; }
    void SetStartData(const StartData &data) { m_startData = data; }
    const StartData &GetStartData() const { return m_startData; }
    void SetGuiPlayerId(unsigned playerId);
    void SetSpectating(bool spectating) { m_isSpectating = spectating; }
    void SetRemovedFromGame(bool removed) { m_isRemovedFromGame = removed; }
    int GetOrigGuiPlayerNum() const { return m_origGuiPlayerNum; }
    const PlayerDataList &GetPlayerDataList() const { return m_playerDataList; }
    std::shared_ptr<PlayerData> CreatePlayerData(unsigned playerId, bool isGameAdmin);
    void AddPlayerData(std::shared_ptr<PlayerData> playerData);
    void RemovePlayerData(unsigned playerId, int removeReason);
    void ClearPlayerDataList() { m_playerDataList.clear(); }
    std::shared_ptr<PlayerData> GetPlayerDataByUniqueId(unsigned playerId) const;
    void SetNewGameAdmin(unsigned playerId);
    // Copies of the seats, renumbered so that the own seat is 0 and sorted by seat.
    PlayerDataList MapPlayerDataList(const PlayerDataList &seats);
    // Builds the mirror game from the seats that the server's start names (numbered as the
    // server numbers them) and the joined game's settings, own seat first, and hands it to
    // the front end; once per game start or rejoin. The seats of `departed` (players of a
    // rejoined game who are no longer at the table) and of players without chips are marked
    // as the next hand's start marks them, so that the first frame already shows them so.
    void InitGame(const PlayerDataList &seats, const std::vector<unsigned> &departed = {});
    // A rejoin's start can name seats whose players this client has never seen (they are no
    // longer at the table): it is held until the server has told their names, so that the
    // table, the log pane and the game history name them from the game's start. Every packet
    // but the players' details waits behind it; the start goes on with stand-ins for the
    // names still missing after SeatNamesWait, or once the packets held reach a bound. True
    // when `start` is held; false for an empty list and for the start on its way out of the
    // hold.
    static constexpr std::chrono::milliseconds SeatNamesWait{2000};
    static constexpr size_t MaxPacketsHeldForNames = 256;
    bool HoldStartForSeatNames(std::shared_ptr<NetPacket> start, const std::set<unsigned> &playerIds);
    void WriteSessionGuidToFile() const;
    void ReadSessionGuidFromFile();
    int GetGameCounter() const { return m_gameCounter; }

    // --- client thread: avatars ---
    void RetrieveAvatarIfNeeded(unsigned playerId, const PlayerInfo &info);
    void AddTempAvatarFile(unsigned playerId, uint32_t avatarSize, int type);
    void StoreInTempAvatarFile(unsigned playerId, const std::vector<unsigned char> &data);
    void CompleteTempAvatarFile(unsigned playerId);
    void SetUnknownAvatar(unsigned playerId);
    void PassAvatarFileToManager(unsigned playerId, std::shared_ptr<AvatarFile> file);
    // For tests: how many avatar transfers are half received.
    size_t TempAvatarFileCount() const { return m_tempAvatarMap.size(); }

    // --- SessionDataCallback, client thread ---
    void CloseSession(std::shared_ptr<SessionData> session) override;
    void SessionError(std::shared_ptr<SessionData> session, int errorId) override;
    void SessionTimeoutWarning(std::shared_ptr<SessionData> session, unsigned remainingSec) override;
    void HandlePacket(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet) override;

protected:
    void Main() override;

private:
    // Runs work on the client thread, holding the client alive; dropped once Main has ended.
    void PostToClient(std::function<void(const std::shared_ptr<ClientThread> &)> function);
    void PostPacket(std::shared_ptr<NetPacket> packet);
    void DoSendPlayerAction();
    void SendQueuedPackets();
    // The client's 100 ms tick: finished avatar downloads, names to ask for again.
    void RegisterTimers();
    void TimerCheckAvatarDownloads(const boost::system::error_code &ec);
    // Sends one request (or several, each within the server's limit) for these ids.
    void SendPlayerInfoRequest(const std::vector<unsigned> &playerIds);
    // Asks again for the names whose wait has run out (MaxPlayerInfoReasks).
    void ReaskUnansweredPlayerInfo();
    void ReportFailure(int errorId, int osErrorCode);
    void FinishMain();
    void CloseContextSession();
    // Handles the held start, then the packets held behind it, in their order.
    void ReleaseHeldStart();

    std::shared_ptr<boost::asio::io_context> m_ioContext;
    std::shared_ptr<SenderHelper> m_senderHelper;
    std::shared_ptr<Log> m_clientLog;
    GuiInterface &m_gui;
    AvatarManager &m_avatarManager;
    std::shared_ptr<ClientContext> m_context;
    ClientState *m_curState = nullptr;
    std::shared_ptr<DownloaderThread> m_avatarDownloader;
    std::unique_ptr<QtToolsInterface> m_qtToolsInterface;
    boost::asio::steady_timer m_stateTimer;
    boost::asio::steady_timer m_avatarTimer;
    // A rejoin's start held for the names of its seats (HoldStartForSeatNames).
    struct HeldStart
    {
        std::shared_ptr<NetPacket> start;
        std::set<unsigned> awaited;
        std::deque<std::shared_ptr<NetPacket>> packets;
    };
    HeldStart m_heldStart;
    std::shared_ptr<NetPacket> m_releasedStart;
    // Tells a wait that ran out from one cancelled for an earlier hold.
    unsigned m_holdCount = 0;
    boost::asio::steady_timer m_seatNamesTimer;
    std::shared_ptr<boost::asio::ssl::context> m_sslContext;
    bool m_verifyServerCertificate = true;
    ConnectData m_connectData;
    std::shared_ptr<DownloadHelper> m_serverListDownload;
    mutable std::mutex m_serverListDownloadMutex;

    // Posting stops once Main has ended, so that nothing stays queued holding the client.
    std::mutex m_postMutex;
    bool m_postingClosed = false;
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_terminationRequested{false};
    std::atomic<bool> m_inGuiWait{false};
    // The session's raw socket for CloseSocket from another thread.
    mutable std::mutex m_socketMutex;
    std::shared_ptr<SessionData> m_socketSession;

    std::list<std::shared_ptr<NetPacket>> m_outPacketList;
    bool m_sessionEstablished = false;

    std::map<unsigned, ServerInfo> m_serverInfoMap;
    mutable std::mutex m_serverInfoMapMutex;
    bool m_isServerSelected = false;
    unsigned m_selectedServerId = 0;
    mutable std::mutex m_selectServerMutex;
    LoginData m_loginData;
    mutable std::mutex m_loginDataMutex;

    std::map<unsigned, GameInfo> m_gameInfoMap;
    mutable std::mutex m_gameInfoMapMutex;
    std::map<unsigned, PlayerInfo> m_playerInfoMap;
    mutable std::mutex m_playerInfoMapMutex;
    // Ids asked for and not answered yet: when each was last asked and how often again.
    struct PlayerInfoRequest
    {
        int64_t askedAt = 0;
        int reasks = 0;
    };
    std::map<unsigned, PlayerInfoRequest> m_playerInfoRequests;
    std::list<unsigned> m_avatarShouldRequestList;
    std::list<unsigned> m_avatarHasRequestedList;

    unsigned m_curGameId = 0;
    mutable std::mutex m_curGameIdMutex;
    GameData m_gameData;
    StartData m_startData;
    PlayerDataList m_playerDataList;
    std::shared_ptr<Game> m_game;
    int m_gameCounter = 1;
    unsigned m_guiPlayerId = 0;
    mutable std::mutex m_guiPlayerIdMutex;
    int m_origGuiPlayerNum = 0;
    std::atomic<bool> m_isSpectating{false};
    std::atomic<bool> m_isRemovedFromGame{false};

    std::map<unsigned, std::shared_ptr<AvatarFile>> m_tempAvatarMap;

    unsigned m_curPetitionId = 0;
    mutable std::mutex m_curPetitionIdMutex;
    ServerStats m_statData;
    mutable std::mutex m_statDataMutex;
    std::deque<unsigned> m_pingSamples;
    Stopwatch m_pingTimer;
    mutable std::mutex m_pingDataMutex;
};

/*
 * Surrounds a real ServerGame with recording fakes, so that tests can act as its clients and as
 * its lobby. A test builds a TableRig, adds clients, sends packets made by ClientPackets and then
 * reads packets, notes and removals. The table's calls to the lobby and its database end up as
 * plain strings or small records that a test can compare. Clock, io context and table run in the
 * test's own thread and move only when the rig pumps them, which keeps the runs repeatable.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "core/configfile.h"
#include "net/netpacket.h"
#include "net/senderhelper.h"
#include "net/server/chatcleanercallback.h"
#include "net/server/chatcleanermanager.h"
#include "net/server/serverdbnoaction.h"
#include "net/servergame/servergame.h"
#include "net/servergame/serverlobbyinterface.h"
#include "net/sessiondata.h"
#include "support/fakeguiinterface.h"
#include "support/fakewebsocketendpoint.h"
#include "support/manualclock.h"
#include "support/recordingsessioncallback.h"
#include "support/tempconfighome.h"

// A database that writes down what a table stores.
class RecordingDB : public ServerDBNoAction
{
public:
    // Entries are short texts such as "create 1"; the game's name is left out.
    void AsyncCreateGame(unsigned gameId, const std::string &) override { calls.push_back("create " + std::to_string(gameId)); }
    // Records the player's database id and place, as in "place 7 1" for player 7 in first place.
    // The game id is dropped, so entries of two games could not be told apart.
    void SetGamePlayerPlace(unsigned, unsigned dbId, unsigned place) override
    {
        calls.push_back("place " + std::to_string(dbId) + " " + std::to_string(place));
    }
    void EndGame(unsigned gameId) override { calls.push_back("end " + std::to_string(gameId)); }
    // The last pointer may be null, which is written as "none". Its value is copied into the text
    // at once, so the pointer is not kept beyond the call.
    void AsyncReportAvatar(unsigned reporter, unsigned reported, unsigned reportedDBId, const std::string &hash,
                           const std::string &type, const unsigned *byDBId) override
    {
        calls.push_back("avatar " + std::to_string(reporter) + " " + std::to_string(reported) + " "
                        + std::to_string(reportedDBId) + " " + hash + " " + type + " "
                        + (byDBId ? std::to_string(*byDBId) : "none"));
    }
    // Kept in the order of the calls, so a test can check the sequence as well as the content. An
    // empty list means that none of the recorded methods was called.
    std::vector<std::string> calls;
};

// The lobby as a table sees it, recording every call the table makes.
class TestLobby : public ServerLobbyInterface, public ChatCleanerCallback
{
public:
    TestLobby();

    SenderHelper &GetSender() override { return sender; }
    boost::asio::io_context &GetIOService() override { return *io; }
    ServerMode GetServerMode() const override { return mode; }
    // The table sees the interface, while tests reach the recorded calls through the db member of
    // the same object.
    std::shared_ptr<ServerDBInterface> GetDatabase() override { return db; }
    ChatCleanerManager &GetChatCleaner() override { return *cleaner; }
    // The first id given out is 1000 and each call adds one. Tests should pick smaller numbers for
    // their clients, or a computer could share an id with a human.
    unsigned GetNextUniquePlayerId() override { return nextId++; }
    void AddComputerPlayer(std::shared_ptr<PlayerData> player) override;
    void RemoveComputerPlayer(std::shared_ptr<PlayerData> player) override;
    // The answer comes from a set that the test fills by hand. Joining a table or being sent back
    // to the lobby does not change it.
    bool IsPlayerInLobby(unsigned playerId) override { return inLobby.count(playerId) != 0; }
    // The game asked about is ignored: an id in inOtherGame counts as playing elsewhere for any
    // table.
    bool IsPlayerInAnotherGame(unsigned playerId, unsigned) override { return inOtherGame.count(playerId) != 0; }
    bool SendToLobbyPlayer(unsigned playerId, std::shared_ptr<NetPacket> packet) override;
    void ReAddSession(std::shared_ptr<SessionData> session, int reason, unsigned gameId) override;
    void SessionError(std::shared_ptr<SessionData> session, int errorId) override;
    void ResubscribeLobbyMsg(std::shared_ptr<SessionData> session) override;
    void NotifyPlayerJoinedGame(unsigned gameId, unsigned playerId) override { Note("playerJoined", gameId, playerId); }
    void NotifySpectatorJoinedGame(unsigned gameId, unsigned playerId) override { Note("spectatorJoined", gameId, playerId); }
    void NotifyPlayerLeftGame(unsigned gameId, unsigned playerId) override { Note("playerLeft", gameId, playerId); }
    void NotifySpectatorLeftGame(unsigned gameId, unsigned playerId) override { Note("spectatorLeft", gameId, playerId); }
    void NotifyGameAdminChanged(unsigned gameId, unsigned playerId) override { Note("adminChanged", gameId, playerId); }
    // Calls about the table as a whole have no player, so the note ends in 0, as in "starting 1
    // 0".
    void NotifyStartingGame(unsigned gameId) override { Note("starting", gameId, 0); }
    void NotifyReopeningGame(unsigned gameId) override { Note("reopening", gameId, 0); }
    // This and the handlers below note just that the table passed a request on; the session and
    // the message are not recorded, so the numbers are 0.
    void HandleGameRetrieveAvatar(std::shared_ptr<SessionData>, const AvatarRequestMessage &) override { Note("avatar", 0, 0); }
    void HandleGameRetrievePlayerInfo(std::shared_ptr<SessionData>, const PlayerInfoRequestMessage &) override
    {
        Note("playerInfo", 0, 0);
    }
    void HandleGameReportGame(std::shared_ptr<SessionData>, const ReportGameMessage &) override { Note("reportGame", 0, 0); }
    void HandleChatRequest(std::shared_ptr<SessionData>, const ChatRequestMessage &) override { Note("lobbyChat", 0, 0); }
    void HandleAdminRemoveGame(std::shared_ptr<SessionData>, const AdminRemoveGameMessage &) override
    {
        Note("adminRemove", 0, 0);
    }
    void HandleAdminBanPlayer(std::shared_ptr<SessionData>, const AdminBanPlayerMessage &) override { Note("adminBan", 0, 0); }

    // Required by the chat cleaner's callback interface. They do nothing, so what the cleaner
    // decides leaves no trace in the notes.
    void SignalChatBotMessage(const std::string &) override {}
    void SignalChatBotMessage(unsigned, const std::string &) override {}
    void SignalKickPlayer(unsigned) override {}
    void SignalBanPlayer(unsigned) override {}
    void SignalMutePlayer(unsigned) override {}

    // Builds "what game player" with single spaces. HasNote compares against exactly this form, so
    // a change here breaks the texts written in the tests.
    void Note(const std::string &what, unsigned gameId, unsigned playerId)
    {
        notes.push_back(what + " " + std::to_string(gameId) + " " + std::to_string(playerId));
    }
    bool HasNote(const std::string &note) const;

    // Must stay ahead of sender and cleaner: members are built in this order, and both are given
    // the io context.
    std::shared_ptr<boost::asio::io_context> io;
    SenderHelper sender;
    std::shared_ptr<ChatCleanerManager> cleaner;
    ServerMode mode = SERVER_MODE_LAN;
    std::shared_ptr<RecordingDB> db = std::make_shared<RecordingDB>();
    unsigned nextId = 1000;
    std::set<unsigned> inLobby;
    std::set<unsigned> inOtherGame;
    std::map<unsigned, std::shared_ptr<PlayerData>> computers;
    std::vector<std::string> notes;
    // Serves both lists below: in reAdded the code is the reason for the removal, in errors it is
    // the error id.
    struct Removal
    {
        unsigned sessionId;
        int code;
    };
    std::vector<Removal> reAdded;
    std::vector<Removal> errors;
    std::vector<unsigned> lobbyPackets; // player ids reached by SendToLobbyPlayer
};

// One server table on a test lobby, with sessions whose packets are recorded, a manual clock
// and a pump that lets the table's timers fire as the clock moves.
class TableRig
{
public:
    // The table expects player 1 as its admin unless told otherwise, which is why the tests let
    // the starter join with id 1.
    explicit TableRig(const GameData &data, ServerMode mode = SERVER_MODE_LAN, const std::string &password = "",
                      unsigned adminId = 1);
    ~TableRig();

    static GameData Settings(int seats, int startCash = 1000, int smallBlind = 10, int timeout = 20);

    // A logged-in client; its session id and unique id are the same number.
    std::shared_ptr<SessionData> Client(unsigned id, const std::string &name, const std::string &loginPassword = "",
                                        PlayerRights rights = playerRightsNormal);
    // The lobby's part of a join, then the table's.
    void Join(const std::shared_ptr<SessionData> &session, bool spectate = false);
    // Registers a new client and joins it in one step. The session comes back even when the table
    // refused it, so the result of the join has to be read from the lobby's lists.
    std::shared_ptr<SessionData> JoinNew(unsigned id, const std::string &name, bool spectate = false,
                                         const std::string &loginPassword = "");
    void Send(const std::shared_ptr<SessionData> &session, const std::shared_ptr<NetPacket> &packet);

    // Moves the clock in steps and lets every timer that became due run.
    void Advance(int64_t milliseconds, int64_t stepMs = 50);
    // Runs what is due at the present time without moving the clock. Advance calls it after each
    // step.
    void RunReady();

    // Packets that a session received since the last call (Take) or ever (All).
    std::vector<std::shared_ptr<NetPacket>> Take(unsigned sessionId);
    // Reading the history does not use up packets: they still come with the next Take.
    std::vector<std::shared_ptr<NetPacket>> All(unsigned sessionId);
    static std::vector<int> Types(const std::vector<std::shared_ptr<NetPacket>> &packets);
    // Empties the queue like Take, so a second call right after it returns an empty list. Use Take
    // itself when the contents are needed too.
    std::vector<int> TakeTypes(unsigned sessionId) { return Types(Take(sessionId)); }

    // Chips of every seat, its set and the pot.
    int ChipsInPlay() const;

    ManualClock clock;
    // Declared right after the clock it refers to and before the lobby and the table, so those are
    // built with the manual clock in place, and it is taken out again before the clock is
    // destroyed.
    ScopedMonotonicClock installedClock{clock};
    // Stands before config so that the temporary directory is set up when the configuration is
    // created.
    TempConfigHome home;
    ConfigFile config{"tavolex", true};
    FakeGuiInterface gui; // its record is emptied at every pump, so that long runs stay small
    RecordingSessionCallback callback;
    std::shared_ptr<FakeWebSocketEndpoint> endpoint = std::make_shared<FakeWebSocketEndpoint>();
    std::shared_ptr<TestLobby> lobby = std::make_shared<TestLobby>();
    // Built in the constructor's body from the lobby, gui and config. They are declared earlier
    // and so are destroyed later than this pointer.
    std::shared_ptr<ServerGame> game;
    // Keyed by session id. A client stays listed after it leaves, so its last packets can still be
    // read.
    std::map<unsigned, std::shared_ptr<SessionData>> sessions;

private:
    void Collect();

    std::map<unsigned, std::vector<std::shared_ptr<NetPacket>>> m_history;
    // The packets of m_history that Take has not handed out yet; both maps point to the same
    // objects.
    std::map<unsigned, std::vector<std::shared_ptr<NetPacket>>> m_pending;
};

// Packet builders of the client side.
namespace ClientPackets {
std::shared_ptr<NetPacket> Start(unsigned gameId, bool fill);
std::shared_ptr<NetPacket> StartAck(unsigned gameId);
// The order is game, hand, round, action, bet: Action(1, 1, 0, 3, 0) is action 3 in round 0 of
// hand 1 with a bet of 0.
std::shared_ptr<NetPacket> Action(unsigned gameId, int handNum, int round, int action, uint32_t bet);
std::shared_ptr<NetPacket> Leave(unsigned gameId);
std::shared_ptr<NetPacket> AskKick(unsigned gameId, unsigned playerId);
std::shared_ptr<NetPacket> VoteKick(unsigned gameId, unsigned petitionId, bool kick);
std::shared_ptr<NetPacket> Chat(const std::string &text, bool toGame);
// Sets the type alone. The caller has to add the matching submessage, as the other builders do.
std::shared_ptr<NetPacket> Empty(TavolexMessage::TavolexMessageType type);
} // namespace ClientPackets

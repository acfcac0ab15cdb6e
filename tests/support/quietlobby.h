/*
 * Lets a server table run with its lobby, connections and database replaced by objects that accept
 * its calls and do little or nothing. The lobby owns these replacements and joins them into
 * sessions that look logged in. Bytes sent through such a session's endpoint are counted and
 * dropped, and a request to close one merely changes its state. The caller supplies the I/O
 * context and runs it. A helper adds up a table's chips from the engine's board and seats.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>
#include <system_error>

#include <boost/asio/io_context.hpp>

#include "engine/boardinterface.h"
#include "engine/game.h"
#include "engine/playerdata.h"
#include "net/senderhelper.h"
#include "net/server/chatcleanercallback.h"
#include "net/server/chatcleanermanager.h"
#include "net/server/serverdbnoaction.h"
#include "net/servergame/servergame.h"
#include "net/servergame/serverlobbyinterface.h"
#include "net/sessiondata.h"
#include "net/sessiondatacallback.h"
#include "net/websocketdata.h"
#include "net/websocketendpoint.h"

// Header-only stand-ins for running server tables without a lobby or a network, for the
// benchmarks and the fuzz target: a lobby that answers every table call plainly, websocket
// sessions whose packets go nowhere, and an owner that closes what it is asked to close.
class DiscardingWebSocketEndpoint : public WebSocketEndpoint
{
public:
    // The error code is left untouched, so a caller that passes a clear one sees a successful
    // send.
    void Send(const websocketpp::connection_hdl &, const char *, size_t size, std::error_code &) override
    {
        bytesSent += size;
    }
    void Close(const websocketpp::connection_hdl &, const std::string &, std::error_code &) override {}
    std::string GetRemoteAddress(const websocketpp::connection_hdl &) override { return "127.0.0.1"; }

    // One total for all the sessions of a lobby, since they share its endpoint.
    size_t bytesSent = 0;
};

// There is no socket to shut, so closing a session and reporting an error on it both come down to
// the closed state; the error code is ignored.
class ClosingSessionOwner : public SessionDataCallback
{
public:
    void CloseSession(std::shared_ptr<SessionData> session) override
    {
        session->SetState(SessionData::SessionStateClosed);
    }
    void SessionError(std::shared_ptr<SessionData> session, int) override
    {
        session->SetState(SessionData::SessionStateClosed);
    }
    void SessionTimeoutWarning(std::shared_ptr<SessionData>, unsigned) override {}
    void HandlePacket(std::shared_ptr<SessionData>, std::shared_ptr<NetPacket>) override {}
};

// Acts as the table's lobby and as the chat cleaner's callback at once. Several getters hand out
// references to members, so the lobby must outlive whatever keeps them. It holds no list of its
// sessions: the caller must keep the pointers that NewSession returns.
class QuietLobby : public ServerLobbyInterface, public ChatCleanerCallback
{
public:
    // Members are initialised in the order of their declaration, so io must stay declared before
    // sender and cleaner. Both are built from the member, because the parameter has been moved
    // from by then.
    explicit QuietLobby(std::shared_ptr<boost::asio::io_context> ioContext)
        : io(std::move(ioContext)), sender(io), cleaner(std::make_shared<ChatCleanerManager>(*this, io))
    {
    }

    // A logged-in websocket session of this lobby, with the activity time-out that the lobby
    // starts when it moves a session to a table.
    std::shared_ptr<SessionData> NewSession(unsigned id, const std::string &name, const std::string &password = "")
    {
        auto web = std::make_shared<WebSocketData>();
        web->endpoint = endpoint;
        // A connection handle is a weak pointer, so it would expire with the token unless
        // something owned it; the handles vector does, for the lobby's lifetime. A token per
        // session also keeps the handles distinct from each other.
        auto token = std::make_shared<unsigned>(id);
        handles.push_back(token);
        web->handle = token;
        auto session = std::make_shared<SessionData>(web, id, owner, *io);
        auto player = std::make_shared<PlayerData>(id, 0, playerTypeHuman, playerRightsNormal, false);
        player->SetName(name);
        player->SetGuid("guid-" + std::to_string(id));
        session->SetPlayerData(player);
        session->SetState(SessionData::SessionStateLobby);
        // With the default empty password no password is set on the session at all.
        if (!password.empty())
            session->AuthSetPassword(password);
        session->StartTimerActivityTimeout(1260, 60);
        return session;
    }

    SenderHelper &GetSender() override { return sender; }
    boost::asio::io_context &GetIOService() override { return *io; }
    ServerMode GetServerMode() const override { return SERVER_MODE_INTERNET_NOAUTH; }
    std::shared_ptr<ServerDBInterface> GetDatabase() override { return database; }
    ChatCleanerManager &GetChatCleaner() override { return *cleaner; }
    // Counts up from 100000. The ids given to NewSession are the caller's choice, so they should
    // stay below that or two players could share one.
    unsigned GetNextUniquePlayerId() override { return nextId++; }
    void AddComputerPlayer(std::shared_ptr<PlayerData>) override {}
    void RemoveComputerPlayer(std::shared_ptr<PlayerData>) override {}
    // These answers agree with each other: no player is in the lobby or in another game, and a
    // packet for a lobby player is dropped.
    bool IsPlayerInLobby(unsigned) override { return false; }
    bool IsPlayerInAnotherGame(unsigned, unsigned) override { return false; }
    bool SendToLobbyPlayer(unsigned, std::shared_ptr<NetPacket>) override { return false; }
    // A session that leaves its table goes back to the lobby state; the other two arguments are
    // ignored, and the pointer is not kept.
    void ReAddSession(std::shared_ptr<SessionData> session, int, unsigned) override
    {
        session->SetState(SessionData::SessionStateLobby);
    }
    void SessionError(std::shared_ptr<SessionData> session, int) override
    {
        session->SetState(SessionData::SessionStateClosed);
    }
    // Subscribing is a flag on the session itself, so nothing has to be recorded here.
    void ResubscribeLobbyMsg(std::shared_ptr<SessionData> session) override { session->SetWantsLobbyMsg(); }
    void NotifyPlayerJoinedGame(unsigned, unsigned) override {}
    void NotifySpectatorJoinedGame(unsigned, unsigned) override {}
    void NotifyPlayerLeftGame(unsigned, unsigned) override {}
    void NotifySpectatorLeftGame(unsigned, unsigned) override {}
    void NotifyGameAdminChanged(unsigned, unsigned) override {}
    void NotifyStartingGame(unsigned) override {}
    void NotifyReopeningGame(unsigned) override {}
    void HandleGameRetrieveAvatar(std::shared_ptr<SessionData>, const AvatarRequestMessage &) override {}
    void HandleGameRetrievePlayerInfo(std::shared_ptr<SessionData>, const PlayerInfoRequestMessage &) override {}
    void HandleGameReportGame(std::shared_ptr<SessionData>, const ReportGameMessage &) override {}
    void HandleChatRequest(std::shared_ptr<SessionData>, const ChatRequestMessage &) override {}
    void HandleAdminRemoveGame(std::shared_ptr<SessionData>, const AdminRemoveGameMessage &) override {}
    void HandleAdminBanPlayer(std::shared_ptr<SessionData>, const AdminBanPlayerMessage &) override {}
    void SignalChatBotMessage(const std::string &) override {}
    void SignalChatBotMessage(unsigned, const std::string &) override {}
    void SignalKickPlayer(unsigned) override {}
    void SignalBanPlayer(unsigned) override {}
    void SignalMutePlayer(unsigned) override {}

    std::shared_ptr<boost::asio::io_context> io;
    SenderHelper sender;
    std::shared_ptr<ChatCleanerManager> cleaner;
    std::shared_ptr<DiscardingWebSocketEndpoint> endpoint = std::make_shared<DiscardingWebSocketEndpoint>();
    std::shared_ptr<ServerDBInterface> database = std::make_shared<ServerDBNoAction>();
    ClosingSessionOwner owner;
    std::vector<std::shared_ptr<void>> handles; // keep the connection handles valid
    unsigned nextId = 100000;
};

// The chips of a running table's game: every seat's cash and set, and the pot. The free seats
// after the players of the start hold none of the game's chips.
inline int TableChipsInPlay(const ServerGame &table)
{
    // Holding the pointer keeps the engine alive while its board and seats are read.
    std::shared_ptr<const Game> engine = table.GetGame();
    int chips = engine->getCurrentBoard()->getPot();
    int seats = table.GetStartData().numberOfPlayers;
    for (const auto &seat : *engine->getSeatsList()) {
        // Relies on the players' seats coming first in the list. With 3 players, seats is 3, 2 and
        // 1 for the first three entries, which are counted; the fourth finds 0 and ends the loop.
        if (seats-- <= 0)
            break;
        // For example, a pot of 30 with seats of 980 + 10 and 960 + 20 gives 30 + 990 + 980 =
        // 2000.
        chips += seat->getMyCash() + seat->getMySet();
    }
    return chips;
}

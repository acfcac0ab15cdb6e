/*
 * Passes the reports of the network client and of the internal server on to two callbacks, either
 * of which may be null. The forwarding is a direct call in the thread that reports: there is no
 * queue, no lock and no change of thread here, so the receiver has to cope with being called from
 * a network thread. Client and lobby reports go through one macro to the client callback, while
 * the two server reports test their own callback. The object may also hold a Session, whose server
 * it ends before it goes away itself.
 */
#include "gui/qt/shell/serverguiwrapper.h"

#include "gui/qt/shell/session.h"

// Keeps the three pointers as they are and does not delete them in the destructor. The callbacks
// have to outlive this object, since reports can still come in while the destructor ends the
// server. In each initializer the outer name is the member and the inner one the parameter.
ServerGuiWrapper::ServerGuiWrapper(ConfigFile *config, ClientCallback *clientCallback,
                                   ServerCallback *serverCallback)
    : config(config), clientCallback(clientCallback), serverCallback(serverCallback)
{
}

ServerGuiWrapper::~ServerGuiWrapper()
{
    // The server's lobby thread reports to this object: it has to end before this object
    // does, even when someone else still holds the server's Session.
    if (session)
        session->terminateNetworkServer();
    // Gives up this object's hold only after the server was told to end. If it was the last hold,
    // the Session is destroyed here in the destructor's body, while the callback members still
    // exist for a late report.
    session.reset();
}

// Each client report goes on to the front end with the same arguments; without a callback it
// is dropped.
#define FORWARD_CLIENT(call) \
    do { \
        if (clientCallback) \
            clientCallback->call; \
    } while (false)

// The whole call is the macro's single argument: with a callback set, an action 3 becomes
// clientCallback->SignalNetClientConnect(3).
void ServerGuiWrapper::SignalNetClientConnect(int actionID)
{
    FORWARD_CLIENT(SignalNetClientConnect(actionID));
}

void ServerGuiWrapper::SignalNetClientGameInfo(int actionID)
{
    FORWARD_CLIENT(SignalNetClientGameInfo(actionID));
}

// The second number must go on untouched even when it is no system error: errorText takes it as
// its `detail`, which names the problem for a refused server certificate.
void ServerGuiWrapper::SignalNetClientError(int errorID, int osErrorID)
{
    // The comma lies inside the call's own parentheses, so the preprocessor still sees one macro
    // argument.
    FORWARD_CLIENT(SignalNetClientError(errorID, osErrorID));
}

// Nothing is filtered here: ids for which notificationText has no text are passed on too, and the
// receiver decides what to show.
void ServerGuiWrapper::SignalNetClientNotification(int notificationId)
{
    FORWARD_CLIENT(SignalNetClientNotification(notificationId));
}

// A wait of 0 is passed on like any other value, as requestsTooFastText gives it a wording of its
// own; the upper cap is applied there as well.
void ServerGuiWrapper::SignalNetClientRequestsTooFast(unsigned retryAfterSec)
{
    FORWARD_CLIENT(SignalNetClientRequestsTooFast(retryAfterSec));
}

// The reference goes on without a copy, so a receiver that needs the numbers after the call, for
// instance in another thread, has to copy them.
void ServerGuiWrapper::SignalNetClientStatsUpdate(const ServerStats &stats)
{
    FORWARD_CLIENT(SignalNetClientStatsUpdate(stats));
}

void ServerGuiWrapper::SignalNetClientPingUpdate(unsigned minPing, unsigned avgPing, unsigned maxPing)
{
    FORWARD_CLIENT(SignalNetClientPingUpdate(minPing, avgPing, maxPing));
}

void ServerGuiWrapper::SignalNetClientShowTimeoutDialog(NetTimeoutReason reason, unsigned remainingSec)
{
    FORWARD_CLIENT(SignalNetClientShowTimeoutDialog(reason, remainingSec));
}

void ServerGuiWrapper::SignalNetClientRemovedFromGame(int notificationId)
{
    FORWARD_CLIENT(SignalNetClientRemovedFromGame(notificationId));
}

void ServerGuiWrapper::SignalNetClientGameListNew(unsigned gameId)
{
    FORWARD_CLIENT(SignalNetClientGameListNew(gameId));
}

void ServerGuiWrapper::SignalNetClientGameListRemove(unsigned gameId)
{
    FORWARD_CLIENT(SignalNetClientGameListRemove(gameId));
}

void ServerGuiWrapper::SignalNetClientGameListUpdateMode(unsigned gameId, GameMode mode)
{
    FORWARD_CLIENT(SignalNetClientGameListUpdateMode(gameId, mode));
}

void ServerGuiWrapper::SignalNetClientGameListUpdateAdmin(unsigned gameId, unsigned adminPlayerId)
{
    FORWARD_CLIENT(SignalNetClientGameListUpdateAdmin(gameId, adminPlayerId));
}

void ServerGuiWrapper::SignalNetClientGameListPlayerJoined(unsigned gameId, unsigned playerId)
{
    FORWARD_CLIENT(SignalNetClientGameListPlayerJoined(gameId, playerId));
}

void ServerGuiWrapper::SignalNetClientGameListPlayerLeft(unsigned gameId, unsigned playerId)
{
    FORWARD_CLIENT(SignalNetClientGameListPlayerLeft(gameId, playerId));
}

// Takes the same parameter types as the report for a joining player, so a forward to the wrong one
// of the two would compile unnoticed.
void ServerGuiWrapper::SignalNetClientGameListSpectatorJoined(unsigned gameId, unsigned playerId)
{
    FORWARD_CLIENT(SignalNetClientGameListSpectatorJoined(gameId, playerId));
}

void ServerGuiWrapper::SignalNetClientGameListSpectatorLeft(unsigned gameId, unsigned playerId)
{
    FORWARD_CLIENT(SignalNetClientGameListSpectatorLeft(gameId, playerId));
}

// The pointer is taken by value, which keeps the game alive until the callback returns. A receiver
// that wants it longer needs its own shared_ptr.
void ServerGuiWrapper::SignalNetClientGameStart(std::shared_ptr<Game> game)
{
    FORWARD_CLIENT(SignalNetClientGameStart(game));
}

void ServerGuiWrapper::SignalNetClientSelfJoined(unsigned playerId, const std::string &playerName, bool isGameAdmin)
{
    FORWARD_CLIENT(SignalNetClientSelfJoined(playerId, playerName, isGameAdmin));
}

void ServerGuiWrapper::SignalNetClientPlayerJoined(unsigned playerId, const std::string &playerName, bool isGameAdmin)
{
    FORWARD_CLIENT(SignalNetClientPlayerJoined(playerId, playerName, isGameAdmin));
}

void ServerGuiWrapper::SignalNetClientPlayerChanged(unsigned playerId, const std::string &newPlayerName)
{
    FORWARD_CLIENT(SignalNetClientPlayerChanged(playerId, newPlayerName));
}

// The reason stays a plain int on its way through; it is neither checked nor interpreted here.
void ServerGuiWrapper::SignalNetClientPlayerLeft(unsigned playerId, const std::string &playerName, int removeReason)
{
    FORWARD_CLIENT(SignalNetClientPlayerLeft(playerId, playerName, removeReason));
}

void ServerGuiWrapper::SignalNetClientSpectatorJoined(unsigned playerId, const std::string &playerName)
{
    FORWARD_CLIENT(SignalNetClientSpectatorJoined(playerId, playerName));
}

void ServerGuiWrapper::SignalNetClientSpectatorLeft(unsigned playerId, const std::string &playerName, int removeReason)
{
    FORWARD_CLIENT(SignalNetClientSpectatorLeft(playerId, playerName, removeReason));
}

void ServerGuiWrapper::SignalNetClientNewGameAdmin(unsigned playerId, const std::string &playerName)
{
    FORWARD_CLIENT(SignalNetClientNewGameAdmin(playerId, playerName));
}

void ServerGuiWrapper::SignalNetClientGameChatMsg(const std::string &playerName, const std::string &msg)
{
    FORWARD_CLIENT(SignalNetClientGameChatMsg(playerName, msg));
}

void ServerGuiWrapper::SignalNetClientLobbyChatMsg(const std::string &playerName, const std::string &msg)
{
    FORWARD_CLIENT(SignalNetClientLobbyChatMsg(playerName, msg));
}

void ServerGuiWrapper::SignalNetClientPrivateChatMsg(const std::string &playerName, const std::string &msg)
{
    FORWARD_CLIENT(SignalNetClientPrivateChatMsg(playerName, msg));
}

void ServerGuiWrapper::SignalNetClientMsgBox(const std::string &msg)
{
    FORWARD_CLIENT(SignalNetClientMsgBox(msg));
}

// Shares its name with the text form above. The argument's type picks the callback's overload, so
// the id has to stay unsigned to reach the matching one.
void ServerGuiWrapper::SignalNetClientMsgBox(unsigned msgId)
{
    FORWARD_CLIENT(SignalNetClientMsgBox(msgId));
}

// Reports without arguments still need the empty parentheses inside the macro, which pastes its
// argument behind the arrow as it stands.
void ServerGuiWrapper::SignalNetClientWaitDialog()
{
    FORWARD_CLIENT(SignalNetClientWaitDialog());
}

void ServerGuiWrapper::SignalNetClientServerListAdd(unsigned serverId)
{
    FORWARD_CLIENT(SignalNetClientServerListAdd(serverId));
}

void ServerGuiWrapper::SignalNetClientServerListClear()
{
    FORWARD_CLIENT(SignalNetClientServerListClear());
}

void ServerGuiWrapper::SignalNetClientServerListShow()
{
    FORWARD_CLIENT(SignalNetClientServerListShow());
}

void ServerGuiWrapper::SignalNetClientLoginShow()
{
    FORWARD_CLIENT(SignalNetClientLoginShow());
}

void ServerGuiWrapper::SignalNetClientRejoinPossible(unsigned gameId)
{
    FORWARD_CLIENT(SignalNetClientRejoinPossible(gameId));
}

void ServerGuiWrapper::SignalNetClientPostRiverShowCards(unsigned playerId)
{
    FORWARD_CLIENT(SignalNetClientPostRiverShowCards(playerId));
}

void ServerGuiWrapper::SignalLobbyPlayerJoined(unsigned playerId, const std::string &nickName)
{
    FORWARD_CLIENT(SignalLobbyPlayerJoined(playerId, nickName));
}

void ServerGuiWrapper::SignalLobbyPlayerKicked(const std::string &nickName, const std::string &byWhom, const std::string &reason)
{
    FORWARD_CLIENT(SignalLobbyPlayerKicked(nickName, byWhom, reason));
}

void ServerGuiWrapper::SignalLobbyPlayerLeft(unsigned playerId)
{
    FORWARD_CLIENT(SignalLobbyPlayerLeft(playerId));
}

void ServerGuiWrapper::SignalSelfGameInvitation(unsigned gameId, unsigned playerIdFrom)
{
    FORWARD_CLIENT(SignalSelfGameInvitation(gameId, playerIdFrom));
}

// Three ids of the same type follow each other: the game, the invited player, then the one who
// invited. A swapped pair would compile and name the wrong player.
void ServerGuiWrapper::SignalPlayerGameInvitation(unsigned gameId, unsigned playerIdWho, unsigned playerIdFrom)
{
    FORWARD_CLIENT(SignalPlayerGameInvitation(gameId, playerIdWho, playerIdFrom));
}

void ServerGuiWrapper::SignalRejectedGameInvitation(unsigned gameId, unsigned playerIdWho, DenyGameInvitationReason reason)
{
    FORWARD_CLIENT(SignalRejectedGameInvitation(gameId, playerIdWho, reason));
}

#undef FORWARD_CLIENT

// Depends on the server callback alone, so server reports can be dropped while client reports
// still get through, and the other way round.
void ServerGuiWrapper::SignalNetServerSuccess(int actionID)
{
    if (serverCallback)
        serverCallback->SignalNetServerSuccess(actionID);
}

// Both numbers go on as they came, in the same order as for a client error, but to the server
// callback.
void ServerGuiWrapper::SignalNetServerError(int errorID, int osErrorID)
{
    if (serverCallback)
        serverCallback->SignalNetServerError(errorID, osErrorID);
}

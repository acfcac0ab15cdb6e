/*
 * Abstract one-way channel from the network client to a front end: connection progress and errors,
 * the lobby's game and player lists, events inside the joined game, chat and invitations. The
 * operations return nothing, so the client learns nothing from them about how a report was
 * handled. Many reports carry only ids, which leaves the receiver to keep or look up the matching
 * names and details.
 */
#pragma once

#include <memory>
#include <string>

#include "engine/lobbytypes.h"

// A forward declaration is enough, because the game is only passed on as a shared pointer.
class Game;

// The network client's reports to its front end. Every operation is called on the client's
// thread; the front end carries the work over to its own thread.
class ClientCallback
{
public:
    // All operations below are pure, so a front end has to implement each of them, if only with an
    // empty body, before it can be instantiated.
    virtual ~ClientCallback() {}

    virtual void SignalNetClientConnect(int actionID) = 0;
    virtual void SignalNetClientGameInfo(int actionID) = 0;
    virtual void SignalNetClientError(int errorID, int osErrorID) = 0;
    virtual void SignalNetClientNotification(int notificationId) = 0;
    // A create or join that the server refused because the player sent too many of them; he
    // may try again in that many seconds (0 when the server did not say).
    virtual void SignalNetClientRequestsTooFast(unsigned retryAfterSec) = 0;
    // Arguments passed by reference, here and in the operations below, are only sure to live until
    // the call returns. Work handed to another thread needs its own copy of them.
    virtual void SignalNetClientStatsUpdate(const ServerStats &stats) = 0;
    virtual void SignalNetClientPingUpdate(unsigned minPing, unsigned avgPing, unsigned maxPing) = 0;
    virtual void SignalNetClientShowTimeoutDialog(NetTimeoutReason reason, unsigned remainingSec) = 0;
    virtual void SignalNetClientRemovedFromGame(int notificationId) = 0;
    // The game list is reported as changes, one game or one member at a time, so a receiver that
    // shows it has to apply them in the order they arrive.
    virtual void SignalNetClientGameListNew(unsigned gameId) = 0;
    virtual void SignalNetClientGameListRemove(unsigned gameId) = 0;
    virtual void SignalNetClientGameListUpdateMode(unsigned gameId, GameMode mode) = 0;
    virtual void SignalNetClientGameListUpdateAdmin(unsigned gameId, unsigned adminPlayerId) = 0;
    virtual void SignalNetClientGameListPlayerJoined(unsigned gameId, unsigned playerId) = 0;
    virtual void SignalNetClientGameListPlayerLeft(unsigned gameId, unsigned playerId) = 0;
    virtual void SignalNetClientGameListSpectatorJoined(unsigned gameId, unsigned playerId) = 0;
    virtual void SignalNetClientGameListSpectatorLeft(unsigned gameId, unsigned playerId) = 0;
    // The shared pointer lets the receiver keep the game alive for as long as it holds a copy.
    virtual void SignalNetClientGameStart(std::shared_ptr<Game> game) = 0;
    virtual void SignalNetClientSelfJoined(unsigned playerId, const std::string &playerName, bool isGameAdmin) = 0;
    virtual void SignalNetClientPlayerJoined(unsigned playerId, const std::string &playerName, bool isGameAdmin) = 0;
    // Only the new name is given; the old one has to come from what the receiver stored under this
    // id.
    virtual void SignalNetClientPlayerChanged(unsigned playerId, const std::string &newPlayerName) = 0;
    virtual void SignalNetClientPlayerLeft(unsigned playerId, const std::string &playerName, int removeReason) = 0;
    virtual void SignalNetClientSpectatorJoined(unsigned playerId, const std::string &playerName) = 0;
    virtual void SignalNetClientSpectatorLeft(unsigned playerId, const std::string &playerName, int removeReason) = 0;
    virtual void SignalNetClientNewGameAdmin(unsigned playerId, const std::string &playerName) = 0;
    virtual void SignalNetClientGameChatMsg(const std::string &playerName, const std::string &msg) = 0;
    virtual void SignalNetClientLobbyChatMsg(const std::string &playerName, const std::string &msg) = 0;
    virtual void SignalNetClientPrivateChatMsg(const std::string &playerName, const std::string &msg) = 0;
    virtual void SignalNetClientMsgBox(const std::string &msg) = 0;
    // The argument type picks the overload: a string is the message text itself, a number leaves
    // the wording to the receiver.
    virtual void SignalNetClientMsgBox(unsigned msgId) = 0;
    virtual void SignalNetClientWaitDialog() = 0;
    virtual void SignalNetClientServerListAdd(unsigned serverId) = 0;
    virtual void SignalNetClientServerListClear() = 0;
    virtual void SignalNetClientServerListShow() = 0;
    virtual void SignalNetClientLoginShow() = 0;
    virtual void SignalNetClientRejoinPossible(unsigned gameId) = 0;
    virtual void SignalNetClientPostRiverShowCards(unsigned playerId) = 0;
    virtual void SignalLobbyPlayerJoined(unsigned playerId, const std::string &nickName) = 0;
    // A kick is reported by names alone and a departure by id alone, so linking either to a player
    // needs the id and nickname given when he joined.
    virtual void SignalLobbyPlayerKicked(const std::string &nickName, const std::string &byWhom,
                                         const std::string &reason) = 0;
    virtual void SignalLobbyPlayerLeft(unsigned playerId) = 0;
    // Has no id for the invited player, unlike the next two operations, because that player is the
    // client's own.
    virtual void SignalSelfGameInvitation(unsigned gameId, unsigned playerIdFrom) = 0;
    virtual void SignalPlayerGameInvitation(unsigned gameId, unsigned playerIdWho, unsigned playerIdFrom) = 0;
    virtual void SignalRejectedGameInvitation(unsigned gameId, unsigned playerIdWho,
                                              DenyGameInvitationReason reason) = 0;
};

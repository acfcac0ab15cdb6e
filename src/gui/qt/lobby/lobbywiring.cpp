/*
 * Ties the start window's network signals to slots of the lobby window and of its chat. Game list,
 * own game, lobby player and invitation signals go straight to the lobby, while the two chat
 * signals bypass it and go to the ChatTools object it hands out. Nothing is stored here; Qt keeps
 * the connections and drops each one when its sender or receiver is destroyed.
 */
#include "gui/qt/lobby/lobbywiring.h"

#include "gui/qt/chat/chattools.h"
#include "gui/qt/lobby/gamelobbydialogimpl.h"
#include "gui/qt/shell/startwindowimpl.h"

// Both pointers must be valid. Call it once per pair of windows: Qt does not merge duplicate
// connections, so a second call would make every slot run twice per signal, for example adding the
// same game two times.
void connectLobbyToStartWindow(startWindowImpl *w, gameLobbyDialogImpl *lobby)
{
    using L = gameLobbyDialogImpl;
    using S = startWindowImpl;
    QObject::connect(w, &S::signalNetClientGameInfo, lobby, &L::refresh);
    QObject::connect(w, &S::signalNetClientGameListNew, lobby, &L::addGame);
    QObject::connect(w, &S::signalNetClientGameListRemove, lobby, &L::removeGame);
    QObject::connect(w, &S::signalNetClientGameListUpdateMode, lobby, &L::updateGameMode);
    QObject::connect(w, &S::signalNetClientGameListUpdateAdmin, lobby, &L::updateGameAdmin);
    QObject::connect(w, &S::signalNetClientGameListPlayerJoined, lobby, &L::gameAddPlayer);
    QObject::connect(w, &S::signalNetClientGameListPlayerLeft, lobby, &L::gameRemovePlayer);
    QObject::connect(w, &S::signalNetClientGameListSpectatorJoined, lobby, &L::gameAddSpectator);
    QObject::connect(w, &S::signalNetClientGameListSpectatorLeft, lobby, &L::gameRemoveSpectator);
    QObject::connect(w, &S::signalNetClientSelfJoined, lobby, &L::joinedNetworkGame);
    QObject::connect(w, &S::signalNetClientPlayerJoined, lobby, &L::addConnectedPlayer);
    QObject::connect(w, &S::signalNetClientPlayerChanged, lobby, &L::updatePlayer);
    QObject::connect(w, &S::signalNetClientPlayerLeft, lobby, &L::removePlayer);
    QObject::connect(w, &S::signalNetClientSpectatorJoined, lobby, &L::addConnectedSpectator);
    QObject::connect(w, &S::signalNetClientSpectatorLeft, lobby, &L::removeSpectator);
    QObject::connect(w, &S::signalNetClientNewGameAdmin, lobby, &L::newGameAdmin);
    QObject::connect(w, &S::signalNetClientRemovedFromGame, lobby, &L::removedFromGame);
    QObject::connect(w, &S::signalLobbyPlayerJoined, lobby, &L::playerJoinedLobby);
    QObject::connect(w, &S::signalLobbyPlayerLeft, lobby, &L::playerLeftLobby);
    QObject::connect(w, &S::signalSelfGameInvitation, lobby, &L::showInvitationDialog);
    QObject::connect(w, &S::signalPlayerGameInvitation, lobby, &L::chatInfoPlayerInvitation);
    QObject::connect(w, &S::signalRejectedGameInvitation, lobby, &L::chatInfoPlayerRejectedInvitation);
    // Read once, so the two connections below stay bound to this ChatTools object.
    ChatTools *chat = lobby->getChat();
    // Naming chat as the context object makes the lambda run in chat's thread and ends the
    // connection with chat, so the captured pointer is not used after its destruction.
    QObject::connect(w, &S::signalNetClientLobbyChatMsg, chat,
                     [chat](const QString &nick, const QString &msg) { chat->receiveMessage(nick, msg); });
    QObject::connect(w, &S::signalNetClientPrivateChatMsg, chat, &ChatTools::privateMessage);
}

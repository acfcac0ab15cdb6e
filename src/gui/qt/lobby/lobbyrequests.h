#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/gamedata.h"

class Session;

// What the lobby window asks of the server. The window's own implementation passes each
// request to the Session it was given; tests put a recorder in its place.
class LobbyRequests
{
public:
    virtual ~LobbyRequests() = default;

    virtual void createGame(const GameData &gameData, const std::string &name, const std::string &password) = 0;
    virtual void joinGame(unsigned gameId, const std::string &password, bool spectate) = 0;
    virtual void acceptGameInvitation(unsigned gameId) = 0;
    virtual void rejectGameInvitation(unsigned gameId, int reason) = 0;
    virtual void invitePlayerToCurrentGame(unsigned playerId) = 0;
    virtual void sendLeaveCurrentGame() = 0;
    virtual void sendStartEvent(bool fillWithComputerPlayers) = 0;
    virtual void kickPlayer(unsigned playerId) = 0;
    virtual void reportBadGameName(unsigned gameId) = 0;
    virtual void adminActionCloseGame(unsigned gameId) = 0;
    virtual void adminActionBanPlayer(unsigned playerId) = 0;
};

// Passes every request to the Session that the getter returns at the time of the request
// (the lobby's Session changes with every entry into the lobby); nothing without one.
std::unique_ptr<LobbyRequests> makeSessionLobbyRequests(std::function<std::shared_ptr<Session>()> session);

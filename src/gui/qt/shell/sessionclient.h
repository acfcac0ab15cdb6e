#pragma once

#include <string>

#include "net/gameinfo.h"
#include "net/playerinfo.h"

// What a Session asks of the network client it holds. The client runs on its own thread; each
// request only posts work there, and the look-ups read the client's caches under its lock.
class SessionClient
{
public:
    virtual ~SessionClient() = default;

    // Asks the client thread to end and waits a bounded time for it.
    virtual void stop() = 0;

    virtual void sendLeaveCurrentGame() = 0;
    virtual void showMyCards() = 0;
    virtual void sendGameChatMessage(const std::string &text) = 0;
    virtual void sendLobbyChatMessage(const std::string &text) = 0;
    virtual void sendPrivateChatMessage(unsigned playerId, const std::string &text) = 0;
    virtual void startVoteKickPlayer(unsigned playerId) = 0;
    virtual void voteKick(bool yes) = 0;
    virtual void resetNetworkTimeout() = 0;
    virtual void reportBadAvatar(unsigned playerId, const std::string &avatarHash) = 0;

    virtual unsigned getCurrentGameId() const = 0;
    virtual unsigned getUniquePlayerId() const = 0;
    virtual GameInfo getGameInfo(unsigned gameId) const = 0;
    virtual PlayerInfo getPlayerInfo(unsigned playerId) const = 0;
};

// What a Session asks of the internal game server it holds.
class SessionServer
{
public:
    virtual ~SessionServer() = default;

    // Stops the server and waits for it; true once it has ended.
    virtual bool stop() = 0;
};

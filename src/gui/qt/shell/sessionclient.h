#pragma once

#include <string>

#include "engine/gamedata.h"
#include "engine/lobbytypes.h"
#include "net/gameinfo.h"
#include "net/playerinfo.h"
#include "net/serverinfo.h"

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

    // The rest of what a real client does. The defaults serve test doubles that only stand in
    // for a table; the network client overrides every one of them.
    // False while the client thread is still running after stop (its connection is cut).
    virtual bool isStopped() const { return true; }
    virtual void createGame(const GameData &, const std::string &, const std::string &, bool) {}
    virtual void joinGame(unsigned, const std::string &, bool, bool) {}
    virtual void rejoinGame(unsigned, bool) {}
    virtual void rejectGameInvitation(unsigned, DenyGameInvitationReason) {}
    virtual void invitePlayerToCurrentGame(unsigned) {}
    virtual void sendStartEvent(bool) {}
    virtual void sendPlayerAction() {}
    virtual void kickPlayer(unsigned) {}
    virtual void adminRemoveGame(unsigned) {}
    virtual void adminBanPlayer(unsigned) {}
    virtual void reportBadGameName(unsigned) {}
    virtual void selectServer(unsigned) {}
    virtual void setLogin(const std::string &, const std::string &, bool) {}
    virtual bool isSpectating() const { return false; }
    // True from the client's removal from its game until it joins one again; set before the
    // client asks for its waiting room (see ClientThread::IsRemovedFromGame).
    virtual bool isRemovedFromGame() const { return false; }
    virtual unsigned getGameIdOfPlayer(unsigned) const { return 0; }
    virtual bool getPlayerIdFromName(const std::string &, unsigned &) const { return false; }
    virtual ServerInfo getServerInfo(unsigned) const { return ServerInfo(); }
    virtual ServerStats getStatData() const { return ServerStats(); }
};

// What a Session asks of the internal game server it holds.
class SessionServer
{
public:
    virtual ~SessionServer() = default;

    // Stops the server and waits for it; true once it has ended.
    virtual bool stop() = 0;
    // True once the server has ended, without waiting.
    virtual bool hasEnded() { return false; }
};

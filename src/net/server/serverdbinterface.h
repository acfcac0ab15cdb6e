/*
 * Defines how a player database is driven, so that its users need not know which one they have.
 * The lobby calls Init with its settings, Start from its own thread and Stop during clean-up. The
 * Async calls return nothing and leave results to the callback. The lobby queries the
 * administrators directly after Init, so an implementation must accept a request before Start.
 */
#pragma once

#include <cstdint>
#include <list>
#include <vector>
#include <string>

// The seam to a player database. Request and reply ids come back unchanged in the answers
// (ServerDBCallback). A database id that may be missing is passed as a pointer, null for none.
class ServerDBInterface
{
public:
    virtual ~ServerDBInterface() = default;

    virtual void Init(const std::string &host, const std::string &user, const std::string &pwd,
                      const std::string &database, const std::string &encryptionKey) = 0;
    // An exception from here keeps the lobby from entering its I/O loop.
    virtual void Start() = 0;
    // Also called when Start threw or was never reached, so it must cope with a database that is
    // not running.
    virtual void Stop() = 0;

    // Only the name is passed, so this call cannot check a password; the record of a successful
    // answer carries one.
    virtual void AsyncPlayerLogin(unsigned requestId, const std::string &playerName) = 0;
    virtual void AsyncCheckAvatarBlacklist(unsigned requestId, const std::string &avatarHash) = 0;
    virtual void PlayerPostLogin(unsigned playerDBId, const std::string &avatarHash, const std::string &avatarType) = 0;
    virtual void PlayerLogout(unsigned playerDBId) = 0;

    virtual void AsyncCreateGame(unsigned requestId, const std::string &gameName) = 0;
    virtual void SetGamePlayerPlace(unsigned requestId, unsigned playerDBId, unsigned place) = 0;
    virtual void SetPlayerLastGames(unsigned requestId, unsigned playerDBId, const std::vector<int64_t> &lastGames,
                                    const std::string &clientAddress) = 0;
    virtual void EndGame(unsigned requestId) = 0;

    virtual void AsyncReportAvatar(unsigned requestId, unsigned replyId, unsigned reportedPlayerDBId,
                                   const std::string &avatarHash, const std::string &avatarType,
                                   const unsigned *byPlayerDBId) = 0;
    virtual void AsyncReportGame(unsigned requestId, unsigned replyId, const unsigned *creatorPlayerDBId,
                                 unsigned gameId, const std::string &gameName, const unsigned *byPlayerDBId) = 0;
    virtual void AsyncQueryAdminPlayers(unsigned requestId) = 0;
    virtual void AsyncBlockPlayer(unsigned requestId, unsigned replyId, unsigned playerDBId, int valid, int active) = 0;
};

/*
 * Lets the lobby work through the database interface when there is no player database.
 * Notifications have empty bodies, while logins, avatar checks, game creation and reports lead to
 * a posted refusal. The factory is the point where a real database is plugged in: the lobby builds
 * its default object with it and accepts a derived factory in its place.
 */
#pragma once

#include <memory>

#include <boost/asio/io_context.hpp>

#include "net/server/serverdbinterface.h"

class ServerDBCallback;

// The server without a database: notifications are ignored and every request is answered
// negatively, always later on the I/O context (never inside the call).
class ServerDBGeneric : public ServerDBInterface
{
public:
    ServerDBGeneric(ServerDBCallback &callback, std::shared_ptr<boost::asio::io_context> ioContext);

    void Init(const std::string &, const std::string &, const std::string &, const std::string &,
              const std::string &) override {}
    void Start() override {}
    void Stop() override {}
    void AsyncPlayerLogin(unsigned requestId, const std::string &playerName) override;
    void AsyncCheckAvatarBlacklist(unsigned requestId, const std::string &avatarHash) override;
    void PlayerPostLogin(unsigned, const std::string &, const std::string &) override {}
    void PlayerLogout(unsigned) override {}
    void AsyncCreateGame(unsigned requestId, const std::string &gameName) override;
    void SetGamePlayerPlace(unsigned, unsigned, unsigned) override {}
    void SetPlayerLastGames(unsigned, unsigned, const std::vector<int64_t> &, const std::string &) override {}
    void EndGame(unsigned) override {}
    void AsyncReportAvatar(unsigned requestId, unsigned replyId, unsigned reportedPlayerDBId,
                           const std::string &avatarHash, const std::string &avatarType,
                           const unsigned *byPlayerDBId) override;
    void AsyncReportGame(unsigned requestId, unsigned replyId, const unsigned *creatorPlayerDBId, unsigned gameId,
                         const std::string &gameName, const unsigned *byPlayerDBId) override;
    // No answer is posted for this query or for the block request below, so a caller must not wait
    // for one.
    void AsyncQueryAdminPlayers(unsigned) override {}
    void AsyncBlockPlayer(unsigned, unsigned, unsigned, int, int) override {}

private:
    // Not owned; it must stay alive until the last posted answer has run.
    ServerDBCallback &m_callback;
    std::shared_ptr<boost::asio::io_context> m_ioContext;
};

// Usable as it is, and a base for other databases: a derived factory overrides
// CreateServerDBObject and is given the same callback and I/O context to answer on.
class ServerDBFactoryGeneric
{
public:
    virtual ~ServerDBFactoryGeneric() = default;
    virtual std::shared_ptr<ServerDBInterface> CreateServerDBObject(ServerDBCallback &callback,
                                                                    std::shared_ptr<boost::asio::io_context> ioContext);
};

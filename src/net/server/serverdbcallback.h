#pragma once

#include <list>
#include <memory>
#include <string>

// The record of a successful database login.
struct DBPlayerData
{
    unsigned id = 0;
    std::string password;
    std::string country;
};

// How a player database answers the lobby. Every answer runs on the lobby thread: an
// implementation that works elsewhere posts its answers to the lobby's I/O context.
class ServerDBCallback
{
public:
    virtual ~ServerDBCallback() = default;

    virtual void ConnectSuccess() = 0;
    virtual void ConnectFailed(const std::string &error) = 0;
    virtual void QueryError(const std::string &error) = 0;
    virtual void PlayerLoginSuccess(unsigned requestId, std::shared_ptr<DBPlayerData> data) = 0;
    virtual void PlayerLoginFailed(unsigned requestId) = 0;
    virtual void PlayerLoginBlocked(unsigned requestId) = 0;
    virtual void AvatarIsBlacklisted(unsigned requestId) = 0;
    virtual void AvatarIsOK(unsigned requestId) = 0;
    // The database's own answer text is of no use to the lobby.
    virtual void CreateGameSuccess(unsigned requestId, const std::string &answer) = 0;
    virtual void CreateGameFailed(unsigned requestId) = 0;
    virtual void ReportAvatarSuccess(unsigned requestId, unsigned replyId) = 0;
    virtual void ReportAvatarFailed(unsigned requestId, unsigned replyId) = 0;
    virtual void ReportGameSuccess(unsigned requestId, unsigned replyId) = 0;
    virtual void ReportGameFailed(unsigned requestId, unsigned replyId) = 0;
    virtual void QueryAdminPlayersSuccess(unsigned requestId, const std::list<unsigned> &adminIds) = 0;
    virtual void BlockPlayerSuccess(unsigned requestId, unsigned replyId) = 0;
    virtual void BlockPlayerFailed(unsigned requestId, unsigned replyId) = 0;
};

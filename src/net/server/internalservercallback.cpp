/*
 * Translates reports from sessions, the chat filter and the database into calls on the lobby, the
 * ban manager or the log. Most methods pass their arguments straight on, and success and failure
 * pairs often share one lobby method that takes a bool. Database results carry the request id
 * through, so the lobby can match an answer to its question. The methods keep no state of their
 * own between calls.
 */
#include "net/server/internalservercallback.h"

#include "core/loghelper.h"
#include "net/server/serverbanmanager.h"
#include "net/server/serverlobbythread.h"

void InternalServerCallback::CloseSession(std::shared_ptr<SessionData> session) { m_lobby.CloseSession(session); }
void InternalServerCallback::SessionError(std::shared_ptr<SessionData> session, int errorId)
{
    m_lobby.SessionError(session, errorId);
}
void InternalServerCallback::SessionTimeoutWarning(std::shared_ptr<SessionData> session, unsigned remainingSec)
{
    m_lobby.SessionTimeoutWarning(session, remainingSec);
}
void InternalServerCallback::HandlePacket(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet)
{
    m_lobby.DispatchPacket(session, packet);
}

void InternalServerCallback::SignalChatBotMessage(const std::string &msg) { m_lobby.SendChatBotMsg(msg); }
void InternalServerCallback::SignalChatBotMessage(unsigned gameId, const std::string &msg)
{
    m_lobby.SendChatBotMsg(gameId, msg);
}
// Removal only: unlike SignalBanPlayer, this enters nothing in the ban manager.
void InternalServerCallback::SignalKickPlayer(unsigned playerId) { m_lobby.RemovePlayer(playerId, 118); }
void InternalServerCallback::SignalBanPlayer(unsigned playerId)
{
    // Bans are entered by name while the filter reports an id, so the name is looked up first. An
    // empty name means neither a ban nor a removal.
    std::string name = m_lobby.GetPlayerNameFromId(playerId);
    if (!name.empty()) {
        // The ban is entered before the player is removed, so it is already in place when he is
        // gone.
        m_lobby.GetBanManager().BanPlayerName(name, 1);
        m_lobby.RemovePlayer(playerId, 118);
    }
}
// The player is neither removed nor banned by this.
void InternalServerCallback::SignalMutePlayer(unsigned playerId) { m_lobby.MutePlayerInGame(playerId); }

// The three connection and query reports end in the log; the lobby is not told of them.
void InternalServerCallback::ConnectSuccess() { internal_log_msg("Successfully connected to database.\n"); }
void InternalServerCallback::ConnectFailed(const std::string &error) { internal_log_err("DB connect error: " + error + "\n"); }
void InternalServerCallback::QueryError(const std::string &error) { internal_log_err("DB query error: " + error + "\n"); }
void InternalServerCallback::PlayerLoginSuccess(unsigned requestId, std::shared_ptr<DBPlayerData> data)
{
    // A success without player data is treated as a failed login, because UserValid needs a record
    // to work on and a null pointer must not be dereferenced.
    if (data)
        m_lobby.UserValid(requestId, *data);
    else
        m_lobby.UserInvalid(requestId);
}
void InternalServerCallback::PlayerLoginFailed(unsigned requestId) { m_lobby.UserInvalid(requestId); }
void InternalServerCallback::PlayerLoginBlocked(unsigned requestId) { m_lobby.UserBlocked(requestId); }
void InternalServerCallback::AvatarIsBlacklisted(unsigned requestId) { m_lobby.AvatarBlacklisted(requestId); }
void InternalServerCallback::AvatarIsOK(unsigned requestId) { m_lobby.AvatarOK(requestId); }
// Success needs no action here; only the failure below leaves a trace, and that is a log line.
void InternalServerCallback::CreateGameSuccess(unsigned, const std::string &) {}
void InternalServerCallback::CreateGameFailed(unsigned requestId)
{
    internal_log_err("DB create game failed for request " + std::to_string(requestId) + "\n");
}
void InternalServerCallback::ReportAvatarSuccess(unsigned requestId, unsigned replyId)
{
    // The two ids travel together unchanged, and the last argument alone tells success from
    // failure. The game reports and the player blocks below follow the same pattern.
    m_lobby.SendReportAvatarResult(requestId, replyId, true);
}
void InternalServerCallback::ReportAvatarFailed(unsigned requestId, unsigned replyId)
{
    m_lobby.SendReportAvatarResult(requestId, replyId, false);
}
void InternalServerCallback::ReportGameSuccess(unsigned requestId, unsigned replyId)
{
    m_lobby.SendReportGameResult(requestId, replyId, true);
}
void InternalServerCallback::ReportGameFailed(unsigned requestId, unsigned replyId)
{
    m_lobby.SendReportGameResult(requestId, replyId, false);
}
void InternalServerCallback::QueryAdminPlayersSuccess(unsigned, const std::list<unsigned> &adminIds)
{
    // The request id is dropped, since the list goes to the ban manager and not to a waiting
    // player.
    m_lobby.GetBanManager().SetAdminPlayerIds(adminIds);
}
void InternalServerCallback::BlockPlayerSuccess(unsigned requestId, unsigned replyId)
{
    m_lobby.SendAdminBanPlayerResult(requestId, replyId, true);
}
void InternalServerCallback::BlockPlayerFailed(unsigned requestId, unsigned replyId)
{
    m_lobby.SendAdminBanPlayerResult(requestId, replyId, false);
}

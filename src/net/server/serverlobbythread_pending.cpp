// Lobby operations whose full handling is still being built; each logs what it dropped.
#include "core/loghelper.h"
#include "net/server/serverlobbythread.h"
#include "net/sessiondata.h"

namespace {
// Writes one line at log level 2, for example "Lobby: create game not handled yet." The
// std::string has to come first, because two plain literals cannot be joined with +. It tells the
// caller and the client nothing, so the log line is the one trace a dropped call leaves.
void NotYet(const char *what)
{
    internal_log_level(std::string("Lobby: ") + what + " not handled yet.\n", 2);
}
}

// The arguments are unnamed because nothing here reads them. HandlePacket returns as soon as its
// handler does, so a client that sends this in the lobby state gets no reply and no error 19; its
// session stays open and in the lobby.
void ServerLobbyThread::HandleNetPacketCreateGame(SessionPtr, const JoinNewGameMessage &) { NotYet("create game"); }
void ServerLobbyThread::HandleNetPacketJoinGame(SessionPtr, const JoinExistingGameMessage &) { NotYet("join game"); }
void ServerLobbyThread::HandleNetPacketRejoinGame(SessionPtr, const RejoinExistingGameMessage &) { NotYet("rejoin game"); }
void ServerLobbyThread::HandleNetPacketRejectGameInvitation(SessionPtr, const RejectGameInvitationMessage &) { NotYet("invitation refusal"); }
void ServerLobbyThread::InternalAddGame(std::shared_ptr<ServerGame>) { NotYet("add game"); }
void ServerLobbyThread::InternalRemoveGame(std::shared_ptr<ServerGame>) { NotYet("remove game"); }
// Gives an empty pointer for any id and logs nothing, so a caller has to test the result before
// using it.
std::shared_ptr<ServerGame> ServerLobbyThread::InternalGetGameFromId(unsigned) const { return nullptr; }
// Answers "free" for any name without looking at a table; it must not be relied on to keep names
// unique.
bool ServerLobbyThread::IsGameNameInUse(const std::string &) const { return false; }
void ServerLobbyThread::SendJoinGameFailed(SessionPtr, unsigned, int) { NotYet("join failure"); }
// The false tells the caller that the packet went nowhere; the packet pointer is simply released
// on return.
bool ServerLobbyThread::SendToLobbyPlayer(unsigned, std::shared_ptr<NetPacket>) { NotYet("send to lobby player"); return false; }
void ServerLobbyThread::AddComputerPlayer(std::shared_ptr<PlayerData>) { NotYet("add computer player"); }
void ServerLobbyThread::RemoveComputerPlayer(std::shared_ptr<PlayerData>) { NotYet("remove computer player"); }
// Both lobby queries answer false without a log line, so false here does not show that the player
// is absent.
bool ServerLobbyThread::IsPlayerInLobby(unsigned) { return false; }
bool ServerLobbyThread::IsPlayerInAnotherGame(unsigned, unsigned) { return false; }
// This and RemovePlayer below log the same text, so the log alone does not tell which of the two
// was called.
void ServerLobbyThread::InternalRemovePlayer(unsigned, unsigned) { NotYet("remove player"); }
void ServerLobbyThread::RemovePlayer(unsigned, unsigned) { NotYet("remove player"); }
// False comes back for any name and no line is logged; the caller's handling of false is the sole
// effect.
bool ServerLobbyThread::RemoveGameByPlayerName(const std::string &) { return false; }
void ServerLobbyThread::MutePlayerInGame(unsigned) { NotYet("mute"); }
void ServerLobbyThread::InternalMutePlayerInGame(unsigned) { NotYet("mute"); }
// The HandleGame... methods share their log texts with the HandleNetPacket... methods further
// down, for example "player info" and "avatar". A log line therefore does not show whether the
// request came through the lobby's dispatch table.
void ServerLobbyThread::HandleGameRetrievePlayerInfo(SessionPtr, const PlayerInfoRequestMessage &) { NotYet("player info"); }
void ServerLobbyThread::HandleGameRetrieveAvatar(SessionPtr, const AvatarRequestMessage &) { NotYet("avatar"); }
void ServerLobbyThread::HandleChatRequest(SessionPtr, const ChatRequestMessage &) { NotYet("chat"); }
void ServerLobbyThread::HandleGameReportGame(SessionPtr, const ReportGameMessage &) { NotYet("report"); }
void ServerLobbyThread::HandleAdminRemoveGame(SessionPtr, const AdminRemoveGameMessage &) { NotYet("admin remove"); }
void ServerLobbyThread::HandleAdminBanPlayer(SessionPtr, const AdminBanPlayerMessage &) { NotYet("admin ban"); }
void ServerLobbyThread::AvatarBlacklisted(unsigned) { NotYet("avatar blacklist"); }
void ServerLobbyThread::AvatarOK(unsigned) { NotYet("avatar ok"); }
void ServerLobbyThread::SendReportAvatarResult(unsigned, unsigned, bool) { NotYet("avatar report result"); }
void ServerLobbyThread::SendReportGameResult(unsigned, unsigned, bool) { NotYet("game report result"); }
void ServerLobbyThread::SendAdminBanPlayerResult(unsigned, unsigned, bool) { NotYet("ban result"); }
void ServerLobbyThread::SendGlobalChat(const std::string &) { NotYet("global chat"); }
void ServerLobbyThread::SendGlobalMsgBox(const std::string &) { NotYet("global message box"); }
void ServerLobbyThread::SendChatBotMsg(const std::string &) { NotYet("chat bot"); }
void ServerLobbyThread::SendChatBotMsg(unsigned, const std::string &) { NotYet("chat bot"); }
void ServerLobbyThread::ReconnectChatBot() { NotYet("reconnect chat bot"); }
bool ServerLobbyThread::KickPlayerByName(const std::string &) { return false; }
// An empty string stands for "no address known" and is returned for any name, so callers must cope
// with an empty result.
std::string ServerLobbyThread::GetPlayerIPAddress(const std::string &) const { return std::string(); }
std::string ServerLobbyThread::GetPlayerNameFromId(unsigned) const { return std::string(); }
bool ServerLobbyThread::IsRankingExemptPlayer(const PlayerData &) const { return false; }
void ServerLobbyThread::HandleNetPacketRetrievePlayerInfo(SessionPtr, const PlayerInfoRequestMessage &) { NotYet("player info"); }
void ServerLobbyThread::HandleNetPacketRetrieveAvatar(SessionPtr, const AvatarRequestMessage &) { NotYet("avatar"); }
void ServerLobbyThread::RequestPlayerAvatar(SessionPtr) { NotYet("avatar request"); }
// HandlePacket routes this in the init state, and nothing here moves the session on to the avatar
// state. The data and end messages are routed in that state alone, so one that follows while the
// session is still in init ends it with error 19.
void ServerLobbyThread::HandleNetPacketAvatarHeader(SessionPtr, const AvatarHeaderMessage &) { NotYet("avatar header"); }
void ServerLobbyThread::HandleNetPacketAvatarFile(SessionPtr, const AvatarDataMessage &) { NotYet("avatar data"); }
void ServerLobbyThread::HandleNetPacketAvatarEnd(SessionPtr, const AvatarEndMessage &) { NotYet("avatar end"); }
void ServerLobbyThread::HandleNetPacketUnknownAvatar(SessionPtr, const UnknownAvatarMessage &) { NotYet("unknown avatar"); }
void ServerLobbyThread::CheckAvatarBlacklist(SessionPtr) { NotYet("avatar blacklist"); }
void ServerLobbyThread::HandleNetPacketChatRequest(SessionPtr, const ChatRequestMessage &) { NotYet("chat"); }
void ServerLobbyThread::HandleNetPacketReportGame(SessionPtr, const ReportGameMessage &) { NotYet("report"); }
void ServerLobbyThread::HandleNetPacketAdminRemoveGame(SessionPtr, const AdminRemoveGameMessage &) { NotYet("admin remove"); }
void ServerLobbyThread::HandleNetPacketAdminBanPlayer(SessionPtr, const AdminBanPlayerMessage &) { NotYet("admin ban"); }

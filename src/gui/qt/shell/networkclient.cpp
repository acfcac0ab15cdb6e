/*
 * Hands a session's requests and look-ups to one ClientThread, which this object shares through a
 * shared_ptr. Requests and look-ups pass straight through with their arguments in the same order,
 * and nothing is cached or checked on the way. The only state kept here besides the thread is the
 * outcome of the last stop(), which isStopped() reports.
 */
#include "gui/qt/shell/networkclient.h"

#include "net/client/clientthread.h"

// The thread must not be null: the methods that use it go through the pointer without a test.
NetworkClient::NetworkClient(std::shared_ptr<ClientThread> thread) : m_thread(std::move(thread)) {}

void NetworkClient::stop()
{
    // The signal has to come before the wait, or Join would spend its 2000 ms on a thread that
    // nobody had asked to end.
    m_thread->SignalTermination();
    // Each call overwrites the flag, so a first stop that timed out can be followed by a second
    // one that turns it to true.
    m_stopped = m_thread->Join(2000);
    // The socket is closed only after a failed wait. There is no second wait here, so m_stopped
    // stays false even if the thread ends right after the cut; another stop() has to find that
    // out.
    if (!m_stopped)
        m_thread->CloseSocket();
}

void NetworkClient::sendLeaveCurrentGame() { m_thread->SendLeaveCurrentGame(); }
void NetworkClient::showMyCards() { m_thread->SendShowMyCards(); }
void NetworkClient::sendGameChatMessage(const std::string &text) { m_thread->SendGameChatMessage(text); }
void NetworkClient::sendLobbyChatMessage(const std::string &text) { m_thread->SendLobbyChatMessage(text); }
void NetworkClient::sendPrivateChatMessage(unsigned playerId, const std::string &text)
{
    m_thread->SendPrivateChatMessage(playerId, text);
}
// Goes to SendAskKickPlayer, while kickPlayer goes to SendKickPlayer. Both take just a player id,
// so mixing them up would still compile.
void NetworkClient::startVoteKickPlayer(unsigned playerId) { m_thread->SendAskKickPlayer(playerId); }
void NetworkClient::voteKick(bool yes) { m_thread->SendVoteKick(yes); }
void NetworkClient::resetNetworkTimeout() { m_thread->SendResetTimeout(); }
void NetworkClient::reportBadAvatar(unsigned playerId, const std::string &avatarHash)
{
    m_thread->SendReportAvatar(playerId, avatarHash);
}
void NetworkClient::createGame(const GameData &data, const std::string &name, const std::string &password,
                               bool autoLeave)
{
    m_thread->SendCreateGame(data, name, password, autoLeave);
}
// The two flags at the end are both bool: swapped, they would compile and turn an automatic leave
// into spectating.
void NetworkClient::joinGame(unsigned gameId, const std::string &password, bool autoLeave, bool spectate)
{
    m_thread->SendJoinGame(gameId, password, autoLeave, spectate);
}
void NetworkClient::rejoinGame(unsigned gameId, bool autoLeave) { m_thread->SendRejoinGame(gameId, autoLeave); }
void NetworkClient::rejectGameInvitation(unsigned gameId, DenyGameInvitationReason reason)
{
    m_thread->SendRejectGameInvitation(gameId, reason);
}
void NetworkClient::invitePlayerToCurrentGame(unsigned playerId) { m_thread->SendInvitePlayerToCurrentGame(playerId); }
void NetworkClient::sendStartEvent(bool fill) { m_thread->SendStartEvent(fill); }
void NetworkClient::sendPlayerAction() { m_thread->SendPlayerAction(); }
void NetworkClient::kickPlayer(unsigned playerId) { m_thread->SendKickPlayer(playerId); }
void NetworkClient::adminRemoveGame(unsigned gameId) { m_thread->SendAdminRemoveGame(gameId); }
void NetworkClient::adminBanPlayer(unsigned playerId) { m_thread->SendAdminBanPlayer(playerId); }
void NetworkClient::reportBadGameName(unsigned gameId) { m_thread->SendReportGameName(gameId); }
void NetworkClient::selectServer(unsigned serverId) { m_thread->SelectServer(serverId); }
void NetworkClient::setLogin(const std::string &name, const std::string &password, bool guest)
{
    m_thread->SetLogin(name, password, guest);
}

unsigned NetworkClient::getCurrentGameId() const { return m_thread->GetGameId(); }
unsigned NetworkClient::getUniquePlayerId() const { return m_thread->GetGuiPlayerId(); }
GameInfo NetworkClient::getGameInfo(unsigned gameId) const { return m_thread->GetGameInfo(gameId); }
PlayerInfo NetworkClient::getPlayerInfo(unsigned playerId) const { return m_thread->GetPlayerInfo(playerId); }
bool NetworkClient::isSpectating() const { return m_thread->IsSpectating(); }
bool NetworkClient::isRemovedFromGame() const { return m_thread->IsRemovedFromGame(); }
unsigned NetworkClient::getGameIdOfPlayer(unsigned playerId) const { return m_thread->GetGameIdOfPlayer(playerId); }
// The answer has two parts: the returned bool, and the id that the thread writes through the
// reference.
bool NetworkClient::getPlayerIdFromName(const std::string &name, unsigned &playerId) const
{
    return m_thread->GetPlayerIdFromName(name, playerId);
}
ServerInfo NetworkClient::getServerInfo(unsigned serverId) const { return m_thread->GetServerInfo(serverId); }
ServerStats NetworkClient::getStatData() const { return m_thread->GetStatData(); }

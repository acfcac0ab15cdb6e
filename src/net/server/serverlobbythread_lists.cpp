// Player list, game list and the notifications that keep the lobby's clients current.
#include <boost/asio/post.hpp>

#include "core/monotonicclock.h"
#include "engine/playerdata.h"
#include "net/framedpackets.h"
#include "net/senderhelper.h"
#include "net/server/lobbypackets.h"
#include "net/servergame/servergame.h"
#include "net/server/serverlobbythread.h"
#include "net/sessiondata.h"

namespace {
constexpr unsigned GameSessionMask =
    SessionData::SessionStateGame | SessionData::SessionStateSpectating | SessionData::SessionStateSpectatingWaiting;

std::shared_ptr<NetPacket> PlayerListPacket(unsigned playerId, PlayerListMessage::PlayerListNotification what)
{
    auto packet = NewLobbyPacket(TavolexMessage::Type_PlayerListMessage);
    PlayerListMessage *msg = packet->GetEnvelope()->mutable_playerlistmessage();
    msg->set_playerid(playerId);
    msg->set_playerlistnotification(what);
    return packet;
}

std::shared_ptr<NetPacket> GameListUpdatePacket(unsigned gameId, NetGameMode mode)
{
    auto packet = NewLobbyPacket(TavolexMessage::Type_GameListUpdateMessage);
    packet->GetEnvelope()->mutable_gamelistupdatemessage()->set_gameid(gameId);
    packet->GetEnvelope()->mutable_gamelistupdatemessage()->set_gamemode(mode);
    return packet;
}

// The four game-list messages that carry a game id and a player id in fields 1 and 2.
template <class Message>
std::shared_ptr<NetPacket> GamePlayerPacket(TavolexMessage::TavolexMessageType type, Message *(TavolexMessage::*payload)(),
                                            unsigned gameId, unsigned playerId)
{
    auto packet = NewLobbyPacket(type);
    Message *msg = (packet->GetEnvelope()->*payload)();
    msg->set_gameid(gameId);
    msg->set_playerid(playerId);
    return packet;
}
}

void ServerLobbyThread::SendLobbyNotification(std::shared_ptr<NetPacket> packet)
{
    m_notificationBatch.Add(std::move(packet));
    FlushLobbyNotifications();
}

void ServerLobbyThread::QueueGameListChange(std::shared_ptr<NetPacket> packet, LobbyNotificationBatch::Change change,
                                            unsigned gameId, unsigned playerId)
{
    m_notificationBatch.Add(std::move(packet), change, gameId, playerId);
    if (m_notificationFlushPosted)
        return;
    // Behind the handlers waiting now: the changes that a pipelined burst of requests makes
    // go out together, and those that cancel out within it not at all; and no sooner than the
    // last flush's cost allows, so that a loop of logins or joins cannot keep the thread
    // telling everyone.
    m_notificationFlushPosted = true;
    std::weak_ptr<ServerLobbyThread> weak = shared_from_this();
    auto flush = [weak] {
        if (auto self = weak.lock()) {
            self->m_notificationFlushPosted = false;
            self->FlushLobbyNotifications();
        }
    };
    const std::chrono::nanoseconds now = WorkShare::SteadyNow();
    const std::chrono::nanoseconds next = m_notificationBatch.NextFlush();
    if (next <= now) {
        boost::asio::post(*m_ioContext, flush);
        return;
    }
    m_notificationTimer.expires_after(next - now);
    m_notificationTimer.async_wait([flush](const boost::system::error_code &ec) {
        if (!ec)
            flush();
    });
}

void ServerLobbyThread::FlushLobbyNotifications()
{
    if (m_notificationBatch.Empty()) {
        m_notificationMarks.clear();
        return;
    }
    const std::chrono::nanoseconds started = WorkShare::SteadyNow();
    // One block for every receiver, stored once in each receiver's send buffer; a session sent
    // the full lists since some of it was held gets what was held after them.
    const FramedPackets frames = m_notificationBatch.Frames();
    std::map<uint64_t, FramedPackets> since;
    std::map<unsigned, const FramedPackets *> own;
    for (const auto &[sessionId, position] : m_notificationMarks) {
        auto it = since.find(position);
        if (it == since.end())
            it = since.emplace(position, m_notificationBatch.Frames(position)).first;
        own[sessionId] = &it->second;
    }
    m_sessionManager.SendLobbyMsgToAllSessions(*m_sender, frames, SessionData::SessionStateLobby, own);
    m_gameSessionManager.SendLobbyMsgToAllSessions(*m_sender, frames, GameSessionMask, own);
    m_notificationBatch.Clear();
    m_notificationMarks.clear();
    m_notificationBatch.NoteFlush(started, WorkShare::SteadyNow());
}

void ServerLobbyThread::MarkListsSent(const SessionData &session)
{
    m_notificationMarks[session.GetId()] = m_notificationBatch.Mark();
}

// Held with the game-list changes of the turn: a loop of logins and leaves costs every
// receiver one block per turn, and a login that leaves within it costs nothing.
void ServerLobbyThread::NotifyPlayerJoinedLobby(unsigned playerId)
{
    QueueGameListChange(PlayerListPacket(playerId, PlayerListMessage::playerListNew),
                        LobbyNotificationBatch::Change::PlayerLoggedIn, 0, playerId);
}

void ServerLobbyThread::NotifyPlayerLeftLobby(unsigned playerId)
{
    QueueGameListChange(PlayerListPacket(playerId, PlayerListMessage::playerListLeft),
                        LobbyNotificationBatch::Change::PlayerLoggedOut, 0, playerId);
}

void ServerLobbyThread::NotifyPlayerJoinedGame(unsigned gameId, unsigned playerId)
{
    QueueGameListChange(GamePlayerPacket(TavolexMessage::Type_GameListPlayerJoinedMessage,
                                         &TavolexMessage::mutable_gamelistplayerjoinedmessage, gameId, playerId),
                        LobbyNotificationBatch::Change::PlayerJoined, gameId, playerId);
}

void ServerLobbyThread::NotifyPlayerLeftGame(unsigned gameId, unsigned playerId)
{
    QueueGameListChange(GamePlayerPacket(TavolexMessage::Type_GameListPlayerLeftMessage,
                                         &TavolexMessage::mutable_gamelistplayerleftmessage, gameId, playerId),
                        LobbyNotificationBatch::Change::PlayerLeft, gameId, playerId);
}

void ServerLobbyThread::NotifySpectatorJoinedGame(unsigned gameId, unsigned playerId)
{
    QueueGameListChange(GamePlayerPacket(TavolexMessage::Type_GameListSpectatorJoinedMessage,
                                         &TavolexMessage::mutable_gamelistspectatorjoinedmessage, gameId, playerId),
                        LobbyNotificationBatch::Change::SpectatorJoined, gameId, playerId);
}

void ServerLobbyThread::NotifySpectatorLeftGame(unsigned gameId, unsigned playerId)
{
    QueueGameListChange(GamePlayerPacket(TavolexMessage::Type_GameListSpectatorLeftMessage,
                                         &TavolexMessage::mutable_gamelistspectatorleftmessage, gameId, playerId),
                        LobbyNotificationBatch::Change::SpectatorLeft, gameId, playerId);
}

void ServerLobbyThread::NotifyGameAdminChanged(unsigned gameId, unsigned newAdminPlayerId)
{
    auto packet = NewLobbyPacket(TavolexMessage::Type_GameListAdminChangedMessage);
    packet->GetEnvelope()->mutable_gamelistadminchangedmessage()->set_gameid(gameId);
    packet->GetEnvelope()->mutable_gamelistadminchangedmessage()->set_newadminplayerid(newAdminPlayerId);
    QueueGameListChange(packet, LobbyNotificationBatch::Change::Other, gameId, newAdminPlayerId);
}

void ServerLobbyThread::NotifyStartingGame(unsigned gameId)
{
    QueueGameListChange(GameListUpdatePacket(gameId, netGameStarted), LobbyNotificationBatch::Change::Other, gameId, 0);
}

void ServerLobbyThread::NotifyReopeningGame(unsigned gameId)
{
    QueueGameListChange(GameListUpdatePacket(gameId, netGameCreated), LobbyNotificationBatch::Change::Other, gameId, 0);
}

void ServerLobbyThread::NotifyGameRemoved(unsigned gameId)
{
    QueueGameListChange(GameListUpdatePacket(gameId, netGameClosed), LobbyNotificationBatch::Change::GameClosed, gameId,
                        0);
}

void ServerLobbyThread::SendPlayerList(SessionPtr session)
{
    // The changes held back are in this list: the session is not sent them again.
    MarkListsSent(*session);
    std::list<unsigned> ids = m_gameSessionManager.GetPlayerIdList(GameSessionMask);
    ids.splice(ids.end(), m_sessionManager.GetPlayerIdList(SessionData::SessionStateLobby));
    // One entry per player, framed into one block with one reused envelope: a login on a full
    // server lists two thousand players.
    FramedPackets frames;
    TavolexMessage envelope;
    envelope.set_messagetype(TavolexMessage::Type_PlayerListMessage);
    PlayerListMessage *msg = envelope.mutable_playerlistmessage();
    msg->set_playerlistnotification(PlayerListMessage::playerListNew);
    for (unsigned id : ids) {
        msg->set_playerid(id);
        frames.Append(envelope);
    }
    m_sender->Send(session, frames);
}

void ServerLobbyThread::SendGameList(SessionPtr session)
{
    MarkListsSent(*session);
    std::list<std::shared_ptr<NetPacket>> packets;
    for (const auto &entry : m_gameMap)
        packets.splice(packets.end(), CreateNetPacketGameListNew(*entry.second));
    m_sender->Send(session, packets);
}

void ServerLobbyThread::InternalResubscribeMsg(SessionPtr session)
{
    if (!session || session->WantsLobbyMsg())
        return;
    // The changes held back are in the lists below (which mark the session): it gets only
    // those held after them.
    session->SetWantsLobbyMsg();
    SendPlayerList(session);
    SendGameList(session);
}

void ServerLobbyThread::RunDeferredResubscriptions()
{
    for (auto it = m_deferredResubscriptions.begin(); it != m_deferredResubscriptions.end();) {
        SessionPtr session = m_sessionManager.GetSessionById(*it);
        std::shared_ptr<PlayerData> player = session ? session->GetPlayerData() : nullptr;
        // A session that left the lobby (closed, or at a table) waits for nothing any more.
        if (!player || session->GetState() != SessionData::SessionStateLobby) {
            it = m_deferredResubscriptions.erase(it);
            continue;
        }
        if (m_limits.resubscribe.IsOver(player->GetUniqueId(), MonotonicClock::now())) {
            ++it;
            continue;
        }
        it = m_deferredResubscriptions.erase(it);
        InternalResubscribeMsg(session);
    }
}

void ServerLobbyThread::ResubscribeLobbyMsg(SessionPtr session)
{
    InternalResubscribeMsg(session);
}

std::list<std::shared_ptr<NetPacket>> ServerLobbyThread::CreateNetPacketGameListNew(const ServerGame &game) const
{
    auto packet = NewLobbyPacket(TavolexMessage::Type_GameListNewMessage);
    GameListNewMessage *msg = packet->GetEnvelope()->mutable_gamelistnewmessage();
    msg->set_gameid(game.GetId());
    msg->set_gamemode(game.IsStarted() ? netGameStarted : netGameCreated);
    msg->set_isprivate(game.IsPasswordProtected());
    for (unsigned id : game.GetPlayerIdList())
        msg->add_playerids(id);
    msg->set_adminplayerid(game.GetAdminPlayerId());
    NetPacket::SetGameData(game.GetGameData(), msg->mutable_gameinfo());
    msg->mutable_gameinfo()->set_gamename(game.GetName());
    std::list<std::shared_ptr<NetPacket>> packets{packet};
    // A table with many spectators would not fit in one frame: the entry lists as many as fit
    // and each of the others follows as a spectator joining.
    std::list<unsigned> spectators = game.GetSpectatorIdList();
    for (unsigned id : spectators)
        msg->add_spectatorids(id);
    while (msg->spectatorids_size() > 0 && packet->GetEnvelope()->ByteSizeLong() > NetPacket::MaxSize) {
        unsigned moved = msg->spectatorids(msg->spectatorids_size() - 1);
        msg->mutable_spectatorids()->RemoveLast();
        packets.insert(std::next(packets.begin()),
                       GamePlayerPacket(TavolexMessage::Type_GameListSpectatorJoinedMessage,
                                        &TavolexMessage::mutable_gamelistspectatorjoinedmessage, game.GetId(), moved));
    }
    return packets;
}

// Lobby and private chat, the server's own lines, and mutes.
#include <boost/asio/post.hpp>

#include "core/loghelper.h"
#include "engine/playerdata.h"
#include "net/discordwebhooksender.h"
#include "net/senderhelper.h"
#include "net/server/chatcleanermanager.h"
#include "net/server/lobbypackets.h"
#include "net/server/lobbytext.h"
#include "net/server/serverlobbythread.h"
#include "net/servergame/servergame.h"
#include "net/sessiondata.h"

namespace {
// The states in which a session held by the game session manager gets the server's own lines:
// seated, spectating, or waiting to spectate.
constexpr unsigned GameSessionMask =
    SessionData::SessionStateGame | SessionData::SessionStateSpectating | SessionData::SessionStateSpectatingWaiting;

// Room for a server line's text in one frame, with the envelope's own bytes and a game id.
constexpr size_t MaxServerLineBytes = NetPacket::MaxSize - 24;

// Sets only the type and the shortened text. Player id and game id stay unset, so a caller that
// addresses one table adds the game id itself before sending.
std::shared_ptr<NetPacket> ChatPacket(ChatMessage::ChatType type, const std::string &text)
{
    auto packet = NewLobbyPacket(TavolexMessage::Type_ChatMessage);
    packet->GetEnvelope()->mutable_chatmessage()->set_chattype(type);
    packet->GetEnvelope()->mutable_chatmessage()->set_chattext(CutUtf8(text, MaxServerLineBytes));
    return packet;
}
}

bool ServerLobbyThread::IsChatFlood(unsigned playerId)
{
    return m_limits.chat.IsOver(playerId, MonotonicClock::now());
}

void ServerLobbyThread::ForgetRequestLimits(unsigned playerId)
{
    m_limits.ForgetPlayer(playerId);
}

// Handles lobby and private chat. Each path that passes the text on sets delivered; whatever falls
// through ends in the single refusal at the bottom, so a new check only has to leave the flag
// false.
void ServerLobbyThread::HandleNetPacketChatRequest(SessionPtr session, const ChatRequestMessage &request)
{
    std::shared_ptr<PlayerData> sender = session->GetPlayerData();
    const std::string &text = request.chattext();
    bool delivered = false;
    // The order matters: the null test guards the calls after it, and the flood check comes last,
    // so guests and requests that name a game are refused without reaching the limiter.
    if (sender && sender->GetRights() != playerRightsGuest && !request.has_targetgameid()
        && !IsChatFlood(sender->GetUniqueId())) {
        if (!request.has_targetplayerid()) {
            auto packet = NewLobbyPacket(TavolexMessage::Type_ChatMessage);
            ChatMessage *chat = packet->GetEnvelope()->mutable_chatmessage();
            chat->set_chattype(ChatMessage::chatTypeLobby);
            chat->set_playerid(sender->GetUniqueId());
            chat->set_chattext(text);
            SendLobbyNotification(packet);
            // The cleaner gets the line after it has been sent, so its judgement cannot hold this
            // line back.
            m_chatCleanerManager->HandleLobbyChatText(sender->GetUniqueId(), sender->GetName(), text);
            if (m_webhookSender && m_webhookSender->IsEnabled())
                m_webhookSender->SendChatMessage(sender->GetName(), text);
            delivered = true;
        } else {
            SessionPtr target = m_sessionManager.GetSessionByUniquePlayerId(request.targetplayerid(), false);
            if (!target)
                target = m_gameSessionManager.GetSessionByUniquePlayerId(request.targetplayerid(), false);
            // A target found in the lobby may have no game, which leaves this null and the player
            // reachable.
            std::shared_ptr<ServerGame> targetGame = target ? target->GetGame() : nullptr;
            // A player at a running table cannot be reached privately, and the sender gets a
            // refusal; at a table that is not running he can.
            if (target && target->GetPlayerData() && !(targetGame && targetGame->IsRunning())) {
                // For "gn Back at ten" the notice is "Back at ten". A text shorter than three
                // characters compares unequal, so substr(3) stays in range. The notice still needs
                // a reachable target player, though it goes to everyone; from anyone but an
                // administrator the same text is an ordinary private message.
                if (sender->GetRights() == playerRightsAdmin && text.compare(0, 3, "gn ") == 0) {
                    // The global notice: server administrators only, whatever their name.
                    internal_log_err("Global Notice: " + LogSafe(text.substr(3)) + " von " + LogSafe(sender->GetName())
                                     + "\n");
                    SendGlobalChat(text.substr(3));
                } else {
                    auto packet = NewLobbyPacket(TavolexMessage::Type_ChatMessage);
                    ChatMessage *chat = packet->GetEnvelope()->mutable_chatmessage();
                    chat->set_chattype(ChatMessage::chatTypePrivate);
                    chat->set_playerid(sender->GetUniqueId());
                    chat->set_chattext(text);
                    m_sender->Send(target, packet);
                }
                delivered = true;
            }
        }
    }
    // The refusal carries the text back but no reason: flood, guest, unknown target and running
    // table look alike to the client.
    if (!delivered) {
        auto packet = NewLobbyPacket(TavolexMessage::Type_ChatRejectMessage);
        packet->GetEnvelope()->mutable_chatrejectmessage()->set_chattext(text);
        m_sender->Send(session, packet);
    }
}

// The entry for tables that hand chat back; the same rules apply, so a request that still names a
// game is refused here.
void ServerLobbyThread::HandleChatRequest(SessionPtr session, const ChatRequestMessage &request)
{
    if (session)
        HandleNetPacketChatRequest(session, request);
}

void ServerLobbyThread::SendGlobalChat(const std::string &message)
{
    // Both session managers are given the same packet, so it must not be changed between the two
    // sends.
    auto packet = ChatPacket(ChatMessage::chatTypeBroadcast, message);
    m_sessionManager.SendToAllSessions(*m_sender, packet, SessionData::SessionStateLobby);
    m_gameSessionManager.SendToAllSessions(*m_sender, packet, GameSessionMask);
}

void ServerLobbyThread::SendGlobalMsgBox(const std::string &message)
{
    auto packet = NewLobbyPacket(TavolexMessage::Type_DialogMessage);
    packet->GetEnvelope()->mutable_dialogmessage()->set_notificationtext(CutUtf8(message, MaxServerLineBytes));
    m_sessionManager.SendToAllSessions(*m_sender, packet, SessionData::SessionStateLobby);
    m_gameSessionManager.SendToAllSessions(*m_sender, packet, GameSessionMask);
}

void ServerLobbyThread::SendChatBotMsg(const std::string &message)
{
    // Takes the lobby notification path, and so keeps its place behind held list changes, whereas
    // SendGlobalChat sends directly through both session managers.
    SendLobbyNotification(ChatPacket(ChatMessage::chatTypeBot, message));
}

void ServerLobbyThread::SendChatBotMsg(unsigned gameId, const std::string &message)
{
    std::shared_ptr<ServerGame> game = InternalGetGameFromId(gameId);
    // The table may be gone by now; the line is then dropped silently.
    if (!game)
        return;
    auto packet = ChatPacket(ChatMessage::chatTypeBot, message);
    packet->GetEnvelope()->mutable_chatmessage()->set_gameid(gameId);
    game->SendToAllPlayers(packet, GameSessionMask);
}

void ServerLobbyThread::ReconnectChatBot()
{
    m_chatCleanerManager->ReInit();
}

void ServerLobbyThread::MutePlayerInGame(unsigned playerId)
{
    // The handler's copy keeps the lobby alive until it has run. Only the id travels with it, and
    // the session is looked up on the lobby thread.
    auto self = shared_from_this();
    boost::asio::post(*m_ioContext, [self, playerId] { self->InternalMutePlayerInGame(playerId); });
}

void ServerLobbyThread::InternalMutePlayerInGame(unsigned playerId)
{
    // Only the game session manager is searched, so a player who is in the lobby, or has left by
    // the time the handler runs, is not muted.
    SessionPtr session = m_gameSessionManager.GetSessionByUniquePlayerId(playerId, false);
    std::shared_ptr<ServerGame> game = session ? session->GetGame() : nullptr;
    if (game)
        game->MutePlayer(playerId, true);
}

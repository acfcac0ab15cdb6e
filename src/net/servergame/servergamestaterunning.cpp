// A running game's company: rejoining players, spectators who wait for the next hand,
// reactivation; the pause between hands and the final state.
#include <chrono>

#include "core/loghelper.h"
#include "core/tavolexexception.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "net/netpacket.h"
#include "net/servergame/servergame.h"
#include "net/servergame/servergamestate.h"
#include "net/sessiondata.h"

// State objects are shared by the tables, so what belongs to one table is kept in the ServerGame
// passed to each method. The timer callbacks compare the table's current state with this object to
// learn whether they still apply.
ServerGameStateWaitNextHand ServerGameStateWaitNextHand::s_state;
ServerGameStateFinal ServerGameStateFinal::s_state;

namespace {
// Passed to SessionError when PerformRejoin finds no seat under the player's name.
constexpr int RejoinFailedErrorId = 19;
} // namespace

// Nobody new can sit down in a running game; the one way in is to take back one's own seat. The
// seat is looked up by name because a reconnected player may have a new unique id, and the session
// id from the earlier connection proves that the seat is his.
void AbstractServerGameStateRunning::HandleNewPlayer(ServerGamePtr game, SessionPtr session)
{
    if (!session)
        return;
    std::shared_ptr<PlayerData> player = session->GetPlayerData();
    if (!player)
        return;
    std::shared_ptr<PlayerInterface> seat = game->GetPlayerInterfaceFromGame(player->GetName());
    // An empty previous-session id never matches: kicked players and players who left on
    // request have an empty seat id, and must not come back that way.
    const std::string oldGuid = player->GetOldGuid();
    if (seat && !oldGuid.empty() && !seat->isKicked() && seat->getMyGuid() == oldGuid) {
        AcceptNewSession(game, session, false);
        // The seat is not changed yet. The player is queued, and InitRejoiningPlayers swaps the
        // ids later, so the seat keeps its old id until then.
        game->AddRejoinPlayer(player->GetUniqueId());
        auto packet = std::make_shared<NetPacket>();
        packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_StartEventMessage);
        StartEventMessage *start = packet->GetEnvelope()->mutable_starteventmessage();
        start->set_gameid(game->GetId());
        // Tells the client that this start is a rejoin. The seats and money follow later, in the
        // packet from SendGameData.
        start->set_starteventtype(StartEventMessage::rejoinEvent);
        game->SendToSession(session, packet);
    } else {
        game->MoveSessionToLobby(session, RemovalGameRunning);
    }
}

void AbstractServerGameStateRunning::HandleNewSpectator(ServerGamePtr game, SessionPtr session)
{
    if (!session || !session->GetPlayerData())
        return;
    AcceptNewSession(game, session, true);
    // Set after AcceptNewSession and before the player is queued, because InitNewSpectators skips
    // sessions that are not in this waiting state.
    session->SetState(SessionData::SessionStateSpectatingWaiting);
    game->AddNewSpectator(session->GetPlayerData()->GetUniqueId());
}

void AbstractServerGameStateRunning::InternalProcessPacket(ServerGamePtr game, SessionPtr session, PacketPtr packet)
{
    // Reactivation is queued as well: the seat stays as it is until ReactivatePlayers empties the
    // list. Other packet types are ignored here, and derived states call this method before
    // looking at their own.
    if (packet->GetEnvelope()->messagetype() == TavolexMessage::Type_ResetTimeoutMessage && session->GetPlayerData())
        game->AddReactivatePlayer(session->GetPlayerData()->GetUniqueId());
}

void ServerGameStateHand::ReactivatePlayers(ServerGamePtr game)
{
    for (unsigned playerId : game->GetAndResetReactivatePlayers()) {
        // The player may have lost the seat since the request was queued; such an id is skipped.
        if (auto seat = game->GetGame()->getPlayerByUniqueId(playerId)) {
            seat->markRemoteAction();
            seat->setIsSessionActive(true);
        }
    }
}

// Taking the list also empties it, so a player is handled once per request. Those who disconnected
// or changed state in the meantime are passed over and get no second try from this list.
void ServerGameStateHand::InitRejoiningPlayers(ServerGamePtr game)
{
    for (unsigned playerId : game->GetAndResetRejoinPlayers()) {
        SessionPtr session = game->GetSessionManager().GetSessionByUniquePlayerId(playerId);
        if (session && session->GetPlayerData() && session->GetState() == SessionData::SessionStateGame)
            PerformRejoin(game, session);
    }
}

// Moves a seat from the player's old id to the new one. The id is held by the other clients, the
// dealer position, the ranking, the list of seated players and the seat itself, and all of these
// must change together, or later lookups by id would miss the player.
void ServerGameStateHand::PerformRejoin(ServerGamePtr game, SessionPtr session)
{
    std::shared_ptr<PlayerData> player = session->GetPlayerData();
    std::shared_ptr<Game> engine = game->GetGame();
    std::shared_ptr<PlayerInterface> seat = engine->getPlayerByName(player->GetName());
    if (!seat) {
        game->SessionError(session, RejoinFailedErrorId);
        return;
    }
    // Read before the seat is changed, since the steps below need both ids.
    const unsigned oldId = seat->getMyUniqueID();
    const unsigned newId = player->GetUniqueId();
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_PlayerIdChangedMessage);
    PlayerIdChangedMessage *changed = packet->GetEnvelope()->mutable_playeridchangedmessage();
    changed->set_oldplayerid(oldId);
    changed->set_newplayerid(newId);
    // The rejoining client is left out: it never knew the table under the old id and gets the full
    // seat list at the end.
    game->SendToAllButOnePlayers(packet, session->GetId(), ServerGame::MaskEveryone);
    if (engine->getDealerPosition() == oldId)
        engine->setDealerPosition(newId);
    game->ReplaceRankingPlayer(oldId, newId);
    game->ReplaceSeatedPlayer(oldId, player);
    seat->setMyUniqueID(newId);
    // Stores the id of the current session, so that this player can be recognised again after
    // another disconnect.
    seat->setMyGuid(player->GetGuid());
    seat->markRemoteAction();
    seat->setIsSessionActive(true);
    // Must come after the id changes, so that the seat list and dealer in the packet already show
    // the new id.
    SendGameData(game, session);
}

void ServerGameStateHand::InitNewSpectators(ServerGamePtr game)
{
    for (unsigned playerId : game->GetAndResetNewSpectators()) {
        SessionPtr session = game->GetSessionManager().GetSessionByUniquePlayerId(playerId);
        // Only a spectator still waiting is set up; a player is never made a spectator.
        if (!session || !session->GetPlayerData() || session->GetState() != SessionData::SessionStateSpectatingWaiting)
            continue;
        // Leaving the waiting state means that a second entry for the same player would be skipped
        // by the test above.
        session->SetState(SessionData::SessionStateSpectating);
        SendGameData(game, session);
    }
}

// Gives a rejoined player or a new spectator a picture of the game: dealer, hand number, and id
// and money for each seat in play. It reads the engine as it stands, so pending changes must be
// applied first.
void ServerGameStateHand::SendGameData(ServerGamePtr game, SessionPtr session)
{
    std::shared_ptr<Game> engine = game->GetGame();
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_GameStartRejoinMessage);
    GameStartRejoinMessage *data = packet->GetEnvelope()->mutable_gamestartrejoinmessage();
    data->set_gameid(game->GetId());
    data->set_dealerplayerid(engine->getDealerPosition());
    data->set_handnum(static_cast<uint32_t>(engine->getCurrentHandID()));
    int seatsLeft = game->GetStartData().numberOfPlayers;
    for (const auto &seat : *engine->getSeatsList()) {
        if (seatsLeft-- <= 0)
            break;
        GameStartRejoinMessage_RejoinPlayerData *entry = data->add_rejoinplayerdata();
        entry->set_playerid(seat->getMyUniqueID());
        // Clamped before the cast, because a negative amount would turn into a huge unsigned one:
        // -1 would be sent as 4294967295.
        entry->set_playermoney(static_cast<uint32_t>(std::max(seat->getMyCash(), 0)));
    }
    game->SendToSession(session, packet);
}

void ServerGameStateWaitNextHand::Enter(ServerGamePtr game)
{
    const int delay = std::max(game->GetGameData().delayBetweenHands, 0);
    // A negative delay counts as 0. The callback holds its own copy of the game pointer, which
    // Exit releases by cancelling if the timer has not fired.
    game->GetStateTimer1().Arm(std::chrono::seconds(delay), [this, game] { TimerTimeout(game); });
}

void ServerGameStateWaitNextHand::Exit(ServerGamePtr game)
{
    game->GetStateTimer1().Cancel();
}

void ServerGameStateWaitNextHand::TimerTimeout(ServerGamePtr game)
{
    // A timer that has already fired can still arrive after the table moved on; without this test
    // it would start a second hand.
    if (&game->GetState() != this)
        return;
    // A failure here would leave the table without a timer: it ends the table instead.
    try {
        ServerGameStateHand::StartNewHand(game);
    } catch (const TavolexException &e) {
        internal_log_err("Game " + std::to_string(game->GetId()) + " - Engine exception in StartNewHand: " + e.what()
                         + " - players in game: "
                         + std::to_string(game->GetSessionManager().GetSessionCountWithState(ServerGame::MaskPlayers))
                         + "\n");
        game->RemoveAllSessions();
        return;
    }
    // Reached only if the hand was started, so the hand state is never entered with a failed start
    // behind it.
    game->SetState(ServerGameStateHand::Instance());
}

void ServerGameStateWaitNextHand::InternalProcessPacket(ServerGamePtr game, SessionPtr session, PacketPtr packet)
{
    // The shared handling comes first, so a player can also ask for reactivation during the pause.
    AbstractServerGameStateRunning::InternalProcessPacket(game, session, packet);
    if (packet->GetEnvelope()->messagetype() != TavolexMessage::Type_ShowMyCardsRequestMessage)
        return;
    std::shared_ptr<PlayerData> player = session->GetPlayerData();
    // The seat is found from the sender's own session, so a player can show no cards but his own,
    // and a spectator has none to show.
    std::shared_ptr<PlayerInterface> seat = player ? game->GetPlayerInterfaceFromGame(player->GetUniqueId()) : nullptr;
    if (!seat)
        return;
    auto show = std::make_shared<NetPacket>();
    show->GetEnvelope()->set_messagetype(TavolexMessage::Type_AfterHandShowCardsMessage);
    SetPlayerResult(*show->GetEnvelope()->mutable_afterhandshowcardsmessage()->mutable_playerresult(), *seat);
    game->SendToAllPlayers(show, ServerGame::MaskPlayersAndSpectators);
}

// Start synchronisation: every seated client acknowledges the start, then the game begins.
#include <chrono>

#include "core/loghelper.h"
#include "net/logbudget.h"
#include "net/netpacket.h"
#include "net/servergame/servergame.h"
#include "net/servergame/servergamestate.h"
#include "net/sessiondata.h"

// The table leaves this state through DoStart, which three paths can reach: the last
// acknowledgement, the time-out, or the removal of a player the others were waiting for.
ServerGameStateStartGame ServerGameStateStartGame::s_state;

void ServerGameStateStartGame::Enter(ServerGamePtr game)
{
    // Limits the wait for acknowledgements, so that one silent client cannot hold up the table for
    // good.
    game->GetStateTimer1().Arm(std::chrono::seconds(StartTimeoutSec), [this, game] { TimerTimeout(game); });
}

void ServerGameStateStartGame::Exit(ServerGamePtr game)
{
    game->GetStateTimer1().Cancel();
}

void ServerGameStateStartGame::NotifySessionRemoved(ServerGamePtr game)
{
    // Someone leaving can complete the set of ready players. With three seated and two ready, the
    // departure of the third means that no further acknowledgement will come, so the check has to
    // be made here.
    TryStartWithRemainingPlayers(game);
}

// The seats are fixed once the start is under way, so a late player is sent back to the lobby with
// the same reason as for a running game.
void ServerGameStateStartGame::HandleNewPlayer(ServerGamePtr game, SessionPtr session)
{
    if (!session)
        return;
    game->MoveSessionToLobby(session, RemovalGameRunning);
}

void ServerGameStateStartGame::HandleNewSpectator(ServerGamePtr game, SessionPtr session)
{
    if (!session || !session->GetPlayerData())
        return;
    // Spectators may still enter, since they are not among the acknowledgements waited for.
    AcceptNewSession(game, session, true);
}

void ServerGameStateStartGame::InternalProcessPacket(ServerGamePtr game, SessionPtr session, PacketPtr packet)
{
    if (packet->GetEnvelope()->messagetype() != TavolexMessage::Type_StartEventAckMessage)
        return;
    // Only seated players are waited for; a spectator's acknowledgement must not count.
    if (session->GetState() != SessionData::SessionStateGame)
        return;
    // A flag rather than a counter, so a client that acknowledges twice still counts once.
    session->SetReadyFlag();
    SessionManager &sessions = game->GetSessionManager();
    // Compares with the players seated now, not with the number at the beginning. With three
    // seated, the first two acknowledgements do nothing and the third starts the game.
    if (sessions.CountReadySessions() >= sessions.GetSessionCountWithState(ServerGame::MaskPlayers)) {
        // Cleared before the start, so that no acknowledgement from this round is left for a later
        // one.
        sessions.ResetAllReadyFlags();
        DoStart(game);
    }
}

void ServerGameStateStartGame::TimerTimeout(ServerGamePtr game)
{
    // Ignores a timer that fired just as the last acknowledgement moved the table on, which would
    // otherwise start the game twice.
    if (&game->GetState() != this)
        return;
    game->GetSessionManager().ResetAllReadyFlags();
    // Starts without the missing acknowledgements: players who did not answer keep their seats and
    // are included.
    DoStart(game);
}

// Has three outcomes: with one player or none the start is given up, with some still unready the
// wait goes on under the running timer, and with all ready the game starts at once.
void ServerGameStateStartGame::TryStartWithRemainingPlayers(ServerGamePtr game)
{
    SessionManager &sessions = game->GetSessionManager();
    const unsigned n = sessions.GetSessionCountWithState(ServerGame::MaskPlayers);
    const std::string table = "Game " + std::to_string(game->GetId());
    if (n <= 1) {
        // Within the lobby's budget: players who leave a starting table at will could write it
        // as fast as they create and join tables.
        LogBudget::Lobby().Message(table + " - not enough players to start (" + std::to_string(n) + "), aborting.\n");
        // The state does not change on this path, so Exit does not run and the timer has to be
        // stopped by hand; otherwise it would still try to start the game.
        game->GetStateTimer1().Cancel();
        sessions.ResetAllReadyFlags();
        // Computer players do not carry a game alone: the start is given up, a lone human goes
        // back to the lobby, and the lobby then removes the table without seated players.
        if (n == 1) {
            const PlayerIdList humans = sessions.GetPlayerIdList(ServerGame::MaskPlayers);
            // The list is read separately from the count, so it is tested again before its first
            // entry is used.
            if (auto session = humans.empty() ? nullptr : sessions.GetSessionByUniquePlayerId(humans.front()))
                game->MoveSessionToLobby(session, RemovalStartFailed);
        }
        return;
    }
    if (sessions.CountReadySessions() < n)
        return;
    internal_log_msg(table + " - all remaining " + std::to_string(n) + " players ready after disconnect, starting.\n");
    game->GetStateTimer1().Cancel();
    // The flags must be read before this point, since the comparison above depends on them.
    sessions.ResetAllReadyFlags();
    DoStart(game);
}

void ServerGameStateStartGame::DoStart(ServerGamePtr game)
{
    // The players returned here decide what happens next, not the earlier count of sessions. For
    // an empty list nothing is sent and the state stays.
    const PlayerDataList players = game->InternalStartGame();
    if (players.size() >= 2) {
        auto packet = std::make_shared<NetPacket>();
        packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_GameStartInitialMessage);
        GameStartInitialMessage *start = packet->GetEnvelope()->mutable_gamestartinitialmessage();
        start->set_gameid(game->GetId());
        start->set_startdealerplayerid(game->GetStartData().startDealerPlayerId);
        // The order of the ids is the seating order that the clients take over.
        for (const auto &player : players)
            start->add_playerseats(player->GetUniqueId());
        game->SendToAllPlayers(packet, ServerGame::MaskPlayersAndSpectators);
        // The seats are announced before the first hand starts, so that clients know the players
        // before any packet about the hand arrives. The state changes last.
        ServerGameStateHand::StartNewHand(game);
        game->SetState(ServerGameStateHand::Instance());
    } else if (players.size() == 1) {
        if (auto session = game->GetSessionManager().GetSessionByUniquePlayerId(players.front()->GetUniqueId()))
            game->MoveSessionToLobby(session, RemovalStartFailed);
    }
}

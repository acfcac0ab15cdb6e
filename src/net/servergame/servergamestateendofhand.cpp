// The end of a hand at a server table: the result, the bookkeeping and how the game goes on.
#include <chrono>

#include "engine/game.h"
#include "engine/handinterface.h"
#include "net/netpacket.h"
#include "net/servergame/servergame.h"
#include "net/servergame/servergamestate.h"
#include "net/servergame/serverlobbyinterface.h"

// Copies one player's cards, best hand, winnings and remaining chips into the result message. The
// chips are read as they stand, so EndOfHand has to correct the cash of losing all-in players
// before it calls this.
void ServerGameStateWaitNextHand::SetPlayerResult(PlayerResult &result, const PlayerInterface &player)
{
    int cards[2];
    player.getMyCards(cards);
    int positions[5];
    player.getMyBestHandPosition(positions);
    result.set_playerid(player.getMyUniqueID());
    result.set_resultcard1(static_cast<uint32_t>(cards[0]));
    result.set_resultcard2(static_cast<uint32_t>(cards[1]));
    // The five positions are appended in the order in which the engine gives them. The field is a
    // repeated one, so this expects a newly added, still empty result; a second call on the same
    // one would leave ten entries.
    for (int position : positions)
        result.add_besthandposition(static_cast<uint32_t>(position));
    result.set_cardsvalue(static_cast<uint32_t>(player.getMyCardsValueInt()));
    result.set_moneywon(static_cast<uint32_t>(player.getLastMoneyWon()));
    result.set_playermoney(static_cast<uint32_t>(player.getMyCash()));
}

// Settles the hand in a fixed order: correct the chips, send the result, remove absent players,
// update the ranking, then count who can still play. That count chooses between a finished game, a
// reopened table and the next hand.
void ServerGameStateHand::EndOfHand(ServerGamePtr game)
{
    std::shared_ptr<Game> engine = game->GetGame();
    // A player who went all-in and won nothing has no chips left. This comes before the result
    // packet and the count of players with money, since both read the cash. An all-in player who
    // won part of the pot keeps their cash.
    for (const auto &seat : *engine->getSeatsList()) {
        if (seat->getMyAction() == playerActionAllIn && seat->getLastMoneyWon() == 0)
            seat->setMyCash(0);
    }

    PlayerList active = engine->getActivePlayerList();
    std::list<std::shared_ptr<PlayerInterface>> inHand;
    for (const auto &player : *active) {
        if (player->getMyAction() != playerActionFold)
            inHand.push_back(player);
    }
    auto packet = std::make_shared<NetPacket>();
    // With one player left there was no showdown, so the message carries the winner's money but no
    // cards. If four of six players folded, two remain and the other branch sends two results with
    // cards.
    if (inHand.size() == 1) {
        packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_EndOfHandHideCardsMessage);
        EndOfHandHideCardsMessage *hide = packet->GetEnvelope()->mutable_endofhandhidecardsmessage();
        const PlayerInterface &winner = *inHand.front();
        hide->set_gameid(game->GetId());
        hide->set_playerid(winner.getMyUniqueID());
        hide->set_moneywon(static_cast<uint32_t>(winner.getLastMoneyWon()));
        hide->set_playermoney(static_cast<uint32_t>(winner.getMyCash()));
    } else {
        // Folded hands are private: only the players still in the hand show their cards.
        packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_EndOfHandShowCardsMessage);
        EndOfHandShowCardsMessage *show = packet->GetEnvelope()->mutable_endofhandshowcardsmessage();
        show->set_gameid(game->GetId());
        for (const auto &player : inHand)
            ServerGameStateWaitNextHand::SetPlayerResult(*show->add_playerresults(), *player);
    }
    // Sent before the disconnected players are removed, so the result still covers everyone who
    // was in the hand.
    game->SendToAllPlayers(packet, ServerGame::MaskPlayersAndSpectators);

    game->RemoveDisconnectedPlayers();
    game->UpdateRankingMap();

    // The active list is fetched again because the removal above may have changed it. With 0, 0
    // and 9000 chips just one player is counted, and the game is won.
    std::list<std::shared_ptr<PlayerInterface>> withMoney;
    for (const auto &player : *engine->getActivePlayerList()) {
        if (player->getMyCash() >= 1)
            withMoney.push_back(player);
    }
    if (withMoney.size() == 1) {
        // The winner's id is taken before the game is ended, and the timer captures only this
        // number. The table stays in the hand state for the ten seconds, which is what lets the
        // check in TimerNextGame pass.
        const unsigned winnerId = withMoney.front()->getMyUniqueID();
        game->InternalEndGame();
        game->GetStateTimer1().Arm(std::chrono::seconds(NextGameSec),
                                   [this, game, winnerId] { TimerNextGame(game, winnerId); });
    } else if (withMoney.empty()) {
        // Nobody with chips is left (the absence sweep dropped them): the table reopens with
        // the same clean-up as after a won game, so that it is not listed as running forever.
        game->InternalEndGame();
        game->RemoveAutoLeavePlayers();
        game->ResetComputerPlayerList();
        game->AnnounceReopen();
        game->SetState(ServerGameStateInit::Instance());
    } else {
        game->SetState(ServerGameStateWaitNextHand::Instance());
    }
}

void ServerGameStateHand::TimerNextGame(ServerGamePtr game, unsigned winnerPlayerId)
{
    // If the table has left the hand state during the pause, the winner message and the clean-up
    // no longer apply.
    if (&game->GetState() != this)
        return;
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_EndOfGameMessage);
    EndOfGameMessage *end = packet->GetEnvelope()->mutable_endofgamemessage();
    end->set_gameid(game->GetId());
    end->set_winnerplayerid(winnerPlayerId);
    game->SendToAllPlayers(packet, ServerGame::MaskPlayersAndSpectators);
    // The leaving players are removed after the winner has been announced, so they still receive
    // that message. The state changes last, when the table is already cleaned up and can take new
    // joins.
    game->RemoveAutoLeavePlayers();
    game->ResetComputerPlayerList();
    game->AnnounceReopen();
    game->SetState(ServerGameStateInit::Instance());
}

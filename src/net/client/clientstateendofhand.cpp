// A running hand of a network game: the board cards, the cards of all-in players and the
// two ways a hand ends (showdown, or one player left).
#include <list>

#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/clientcallback.h"
#include "engine/game.h"
#include "engine/guiinterface.h"
#include "engine/handinterface.h"
#include "engine/log.h"
#include "engine/playerinterface.h"
#include "net/client/clientstate.h"
#include "net/client/clientthread.h"
#include "net/netpacket.h"

using namespace clienthand;

namespace {

// The sets of the round go into the pot, and the table shows it before anything else.
void CollectRound(ClientThread &client, Game &game, bool potFirst)
{
    game.getCurrentHand()->getBoard()->collectPot();
    GuiInterface &gui = client.GetGui();
    if (potFirst) {
        ClientStateRunHand::ResetPlayerSets(game);
        gui.refreshPot();
        gui.refreshSet();
    } else {
        gui.refreshSet();
        gui.refreshPot();
    }
    client.WaitForGuiUpdateDone();
}

// Cash after the hand must be the cash before it plus what the player won, and nobody can
// win more than the pot holds: otherwise the table would show chips that the server does
// not have.
void CheckWinnings(const PlayerInterface &player, int cashAfter, int won, long long &wonTotal, int pot)
{
    wonTotal += won;
    if (static_cast<long long>(player.getMyCash()) + won != cashAfter || wonTotal > pot)
        ThrowClientError(ClientThread::ErrInvalidPacket);
}

void FinishHand(ClientThread &client, Game &game, int gameInfo)
{
    GuiInterface &gui = client.GetGui();
    gui.postRiverRunAnimation1();
    client.GetCallback().SignalNetClientGameInfo(gameInfo);
    client.SetState(ClientStateWaitHand::Instance());
    if (std::shared_ptr<Log> log = client.GetClientLog()) {
        log->logPlayerSitsOut(game.getActivePlayerList());
        log->logGameWinner(game.getActivePlayerList());
        log->logAfterHand();
    }
    client.WaitForGuiUpdateDone();
}

} // namespace

void ClientStateRunHand::HandleBoardCards(ClientThread &client, Game &game, int round, const int cards[5])
{
    std::shared_ptr<HandInterface> hand = game.getCurrentHand();
    std::shared_ptr<BoardInterface> board = hand->getBoard();
    int boardCards[5] = {cards[0], cards[1], cards[2], cards[3], cards[4]};
    board->setMyCards(boardCards);
    CollectRound(client, game, false);
    hand->setPreviousPlayerID(-1);
    ResetPlayerSets(game);
    // The street's betting round begins with its cards, as in a local game: the table offers
    // the human this round's choices as soon as the cards lie, long before the server names
    // the first player. Left in the round that ended, the mirror would still show its highest
    // set against the emptied sets, and the buttons would offer a call of the old bet. Without
    // further betting (all in) the hand stays in the round in which the betting ended.
    if (!hand->getAllInCondition())
        BeginRound(client, game, round);
    GuiInterface &gui = client.GetGui();
    gui.logDealBoardCardsMsg(round, cards[0], cards[1], cards[2], cards[3], cards[4]);
    if (std::shared_ptr<Log> log = client.GetClientLog()) {
        log->setCurrentRound(static_cast<GameState>(round));
        log->logBoardCards(cards);
    }
    gui.refreshGameLabels(static_cast<GameState>(round));
    gui.refreshCash();
    gui.dealBeRoCards(round);
    client.WaitForGuiUpdateDone();
}

void ClientStateRunHand::HandleAllInShowCards(ClientThread &client, Game &game, const AllInShowCardsMessage &msg)
{
    std::shared_ptr<HandInterface> hand = game.getCurrentHand();
    hand->setAllInCondition(true);
    for (const auto &entry : msg.playersallin()) {
        std::shared_ptr<PlayerInterface> player = FindPlayer(client, game, entry.playerid());
        int cards[2] = {CheckedCard(entry.allincard1()), CheckedCard(entry.allincard2())};
        player->setMyCards(cards);
    }
    client.GetGui().flipHolecardsAllIn();
    if (hand->getCurrentRound() <= gameStateTurn)
        if (std::shared_ptr<Log> log = client.GetClientLog())
            log->logHoleCardsHandName(game.getActivePlayerList());
    client.WaitForGuiUpdateDone();
}

void ClientStateRunHand::HandleEndOfHandShowCards(ClientThread &client, Game &game,
                                                  const EndOfHandShowCardsMessage &msg)
{
    std::shared_ptr<HandInterface> hand = game.getCurrentHand();
    std::shared_ptr<BoardInterface> board = hand->getBoard();
    CollectRound(client, game, true);

    std::list<unsigned> winners;
    int highestValue = 0;
    long long wonTotal = 0;
    const int pot = board->getPot();
    for (const PlayerResult &result : msg.playerresults()) {
        std::shared_ptr<PlayerInterface> player = FindPlayer(client, game, result.playerid());
        CheckedResult checked = ReadResult(result);
        CheckWinnings(*player, checked.cash, checked.won, wonTotal, pot);
        player->setMyCards(checked.cards);
        if (result.has_cardsvalue())
            player->setMyCardsValueInt(CheckedAmount(result.cardsvalue()));
        player->setMyBestHandPosition(checked.positions);
        if (player->getMyAction() != playerActionFold && player->getMyCardsValueInt() > highestValue)
            highestValue = player->getMyCardsValueInt();
        player->setMyCash(checked.cash);
        player->setLastMoneyWon(checked.won);
        if (checked.won != 0)
            winners.push_back(result.playerid());
    }
    board->determinePlayerNeedToShowCards();
    hand->setCurrentRound(gameStatePostRiver);
    std::shared_ptr<Log> log = client.GetClientLog();
    if (log)
        log->setCurrentRound(gameStatePostRiver);
    hand->getCurrentBeRo()->setHighestCardsValue(highestValue);
    board->setPot(0);
    board->setWinners(winners);
    client.GetGui().refreshSet();
    client.WaitForGuiUpdateDone();
    if (log) {
        log->logHoleCardsHandName(game.getActivePlayerList());
        log->logHandWinner(game.getActivePlayerList(), highestValue, winners);
    }
    FinishHand(client, game, 11);
}

void ClientStateRunHand::HandleEndOfHandHideCards(ClientThread &client, Game &game,
                                                  const EndOfHandHideCardsMessage &msg)
{
    std::shared_ptr<BoardInterface> board = game.getCurrentHand()->getBoard();
    CollectRound(client, game, true);
    std::shared_ptr<PlayerInterface> winner = FindPlayer(client, game, msg.playerid());
    const int cashAfter = CheckedAmount(msg.playermoney());
    const int won = CheckedAmount(msg.moneywon());
    long long wonTotal = 0;
    CheckWinnings(*winner, cashAfter, won, wonTotal, board->getPot());
    winner->setMyCash(cashAfter);
    winner->setLastMoneyWon(won);
    const std::list<unsigned> winners{winner->getMyUniqueID()};
    board->setPot(0);
    board->setWinners(winners);
    if (std::shared_ptr<Log> log = client.GetClientLog())
        log->logHandWinner(game.getActivePlayerList(), winner->getMyCardsValueInt(), winners);
    FinishHand(client, game, 15);
}

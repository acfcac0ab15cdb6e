#include "engine/local_engine/localberopostriver.h"

#include "engine/boardinterface.h"
#include "engine/guiinterface.h"
#include "engine/handinterface.h"
#include "engine/log.h"

LocalBeRoPostRiver::LocalBeRoPostRiver(HandInterface *hand, unsigned dealerPosition, int smallBlind)
    : LocalBeRo(hand, dealerPosition, smallBlind, gameStatePostRiver)
{
}

void LocalBeRoPostRiver::postRiverRun()
{
    const PlayerList active = myHand->getActivePlayerList();
    int notFolded = 0;
    std::shared_ptr<PlayerInterface> lastNotFolded;
    for (const auto &player : *active) {
        if (player->getMyAction() == playerActionFold)
            continue;
        ++notFolded;
        lastNotFolded = player;
        if (player->getMyCardsValueInt() > highestCardsValue)
            highestCardsValue = player->getMyCardsValueInt();
    }
    if (notFolded == 1)
        lastNotFolded->setMyAggressive(true);

    const std::shared_ptr<BoardInterface> board = myHand->getBoard();
    board->determinePlayerNeedToShowCards();
    board->distributePot(dealerPosition);
    board->setPot(0);

    // game history: when at least two players did not fold, their hole cards and hand names
    // are recorded here (Log::logHoleCardsHandName); then the hand's winners, the players who
    // sit out and the game's winner (logHandWinner, logPlayerSitsOut, logGameWinner) and the
    // end of the hand (logAfterHand).
    if (Log *log = myHand->getLog()) {
        if (notFolded >= 2)
            log->logHoleCardsHandName(active);
        log->logHandWinner(active, highestCardsValue, board->getWinners());
        log->logPlayerSitsOut(active);
        log->logGameWinner(active);
        log->logAfterHand();
    }

    myHand->getGuiInterface()->postRiverRunAnimation1();
}

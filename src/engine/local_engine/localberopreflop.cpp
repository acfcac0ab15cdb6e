/*
 * Runs the betting before the flop, where the blinds already count as bets. The first run()
 * chooses the player who closes the first pass, and each call then moves on to the next running
 * player or, once that pass is done and the sets are level, ends the round. Unlike the base
 * version it neither starts a deal animation nor records board cards.
 */
#include "engine/local_engine/localberopreflop.h"

#include "engine/guiinterface.h"
#include "engine/handinterface.h"
#include "engine/localexception.h"

LocalBeRoPreflop::LocalBeRoPreflop(HandInterface *hand, unsigned dealerPosition, int smallBlind)
    : LocalBeRo(hand, dealerPosition, smallBlind, gameStatePreflop)
{
    // The big blind is the amount to match from the start: with a small blind of 5, highestSet is
    // 10.
    highestSet = 2 * smallBlind;
}

void LocalBeRoPreflop::run()
{
    if (firstRun) {
        const PlayerList active = myHand->getActivePlayerList();
        const PlayerList running = myHand->getRunningPlayerList();
        auto isRunning = [&](unsigned id) { return myHand->getRunningPlayerIt(id) != running->end(); };
        // Whoever is chosen here acts last in the first pass, and the running player after him
        // opens. The big blind is preferred, then the small blind.
        if (active->size() < 3) {
            if (isRunning(bigBlindPositionId))
                firstRoundLastPlayersTurnId = bigBlindPositionId;
            else if (isRunning(smallBlindPositionId))
                firstRoundLastPlayersTurnId = smallBlindPositionId;
        } else if (isRunning(bigBlindPositionId)) {
            firstRoundLastPlayersTurnId = bigBlindPositionId;
        } else if (isRunning(smallBlindPositionId)) {
            firstRoundLastPlayersTurnId = smallBlindPositionId;
        } else {
            PlayerListIterator it = myHand->getActivePlayerIt(smallBlindPositionId);
            if (it == active->end())
                throw LocalException(__FILE__, __LINE__, ERR_ACTIVE_PLAYER_NOT_FOUND);
            if (it == active->begin())
                it = active->end();
            --it;
            firstRoundLastPlayersTurnId = (*it)->getMyUniqueID();
        }
        currentPlayersTurnId = firstRoundLastPlayersTurnId;
        firstRun = false;
    }

    const bool level = bettingIsLevel();
    currentPlayersTurnId = nextRunningPlayerId(currentPlayersTurnId, __LINE__);

    // If everyone just calls a big blind of 10, the sets are level before the big blind has
    // spoken. firstRound is still true then, so he gets his turn.
    if (!firstRound && level) {
        endRound();
        return;
    }

    if (currentPlayersTurnId == firstRoundLastPlayersTurnId)
        firstRound = false;
    (*runningPlayer(currentPlayersTurnId, __LINE__))->setMyTurn(true);
    GuiInterface *gui = myHand->getGuiInterface();
    gui->refreshGroupbox(int(currentPlayersTurnId), 2);
    gui->refreshAction(int(currentPlayersTurnId), playerActionNone);
    announceTurn();
}

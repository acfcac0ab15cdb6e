/*
 * Drives one betting round of a hand through repeated calls to run(). Unless it is skipped, the
 * first call only starts the deal animation. The next call picks the player who closes the first
 * pass and records the board cards. From then on a call either gives the turn to the next running
 * player or ends the round. nextPlayer() lets the player whose turn it is act. The round is over
 * once the closing player has had his turn and the running players' sets all equal highestSet.
 */
#include "engine/local_engine/localbero.h"

#include <algorithm>
#include <string>

#include "engine/boardinterface.h"
#include "engine/guiinterface.h"
#include "engine/handinterface.h"
#include "engine/localexception.h"
#include "engine/log.h"
#include "engine/sourcelog.h"

LocalBeRo::LocalBeRo(HandInterface *hand, unsigned dealer, int theSmallBlind, GameState id)
    : myHand(hand), myBeRoID(id), dealerPosition(dealer), smallBlind(theSmallBlind), minimumRaise(2 * theSmallBlind)
{
    currentPlayersTurnIt = myHand->getRunningPlayerList()->begin();
    const PlayerList active = myHand->getActivePlayerList();
    auto withButton = [&](int button) {
        return std::find_if(active->begin(), active->end(), [button](const std::shared_ptr<PlayerInterface> &p) {
            return p->getMyButton() == button;
        });
    };
    // Both blinds are looked up by button in the active list, not the running list, so a blind who
    // can no longer act is still found. A missing blind throws.
    const auto bigBlind = withButton(buttonBigBlind);
    if (bigBlind == active->end())
        throw LocalException(__FILE__, __LINE__, ERR_ACTIVE_PLAYER_NOT_FOUND);
    bigBlindPositionId = (*bigBlind)->getMyUniqueID();
    const auto smallBlindIt = withButton(buttonSmallBlind);
    if (smallBlindIt == active->end())
        throw LocalException(__FILE__, __LINE__, ERR_ACTIVE_PLAYER_NOT_FOUND);
    smallBlindPositionId = (*smallBlindIt)->getMyUniqueID();
}

LocalBeRo::~LocalBeRo() = default;

// This base version holds no card value: it logs an error and returns 0. A round that keeps a
// value has to override it.
int LocalBeRo::getHighestCardsValue() const
{
    logErrorAt(__FILE__, __LINE__, "getHighestCardsValue() in wrong BeRo");
    return 0;
}

bool LocalBeRo::bettingIsLevel() const
{
    const PlayerList running = myHand->getRunningPlayerList();
    return std::all_of(running->begin(), running->end(),
                       [this](const std::shared_ptr<PlayerInterface> &p) { return p->getMySet() == highestSet; });
}

// The order matters: collectSets() must total the bets before collectPot() adds that total to the
// pot and clears each seat's set. The front end is refreshed after both, so it shows the new
// amounts, and switchRounds() comes last.
void LocalBeRo::endRound()
{
    myHand->setCurrentRound(GameState(myBeRoID + 1));
    for (const auto &player : *myHand->getRunningPlayerList())
        player->setMyAction(playerActionNone, false);
    const std::shared_ptr<BoardInterface> board = myHand->getBoard();
    board->collectSets();
    board->collectPot();
    GuiInterface *gui = myHand->getGuiInterface();
    gui->refreshPot();
    gui->refreshSet();
    gui->refreshCash();
    for (int seat = 0; seat < 10; ++seat)
        gui->refreshAction(seat, playerActionNone);
    myHand->switchRounds();
}

// The line is the caller's own, so the exception names the place that asked for the player and not
// this helper.
PlayerListIterator LocalBeRo::runningPlayer(unsigned id, int line) const
{
    const PlayerListIterator it = myHand->getRunningPlayerIt(id);
    if (it == myHand->getRunningPlayerList()->end())
        throw LocalException(__FILE__, line, ERR_RUNNING_PLAYER_NOT_FOUND);
    return it;
}

// The id must belong to a running player, otherwise the lookup throws. After the last entry the
// search wraps to the first, so a lone running player is followed by himself.
unsigned LocalBeRo::nextRunningPlayerId(unsigned id, int line) const
{
    PlayerListIterator it = runningPlayer(id, line);
    if (++it == myHand->getRunningPlayerList()->end())
        it = myHand->getRunningPlayerList()->begin();
    return (*it)->getMyUniqueID();
}

void LocalBeRo::announceTurn() const
{
    GuiInterface *gui = myHand->getGuiInterface();
    if (currentPlayersTurnId != 0)
        gui->beRoAnimation2(myBeRoID);
    else
        gui->meInAction();
}

void LocalBeRo::nextPlayer()
{
    (*runningPlayer(currentPlayersTurnId, __LINE__))->action();
}

void LocalBeRo::run()
{
    GuiInterface *gui = myHand->getGuiInterface();
    // This call returns before any turn is given, so run() must be called again for the betting to
    // start.
    if (firstRunGui) {
        firstRunGui = false;
        myHand->setPreviousPlayerID(-1);
        gui->dealBeRoCards(myBeRoID);
        return;
    }

    if (firstRun) {
        firstRun = false;
        if (!myHand->getAllInCondition()) {
            const PlayerList active = myHand->getActivePlayerList();
            unsigned last = smallBlindPositionId;
            // With three or more active players the closing player is sought backwards from the
            // small blind. Take A (small blind), B and C, all running: the step back from A wraps
            // to C, so C closes and A, next after C, opens. If C is not running, B closes and A
            // still opens. With fewer than three the small blind closes, so the other player
            // opens.
            if (active->size() >= 3) {
                PlayerListIterator it = myHand->getActivePlayerIt(smallBlindPositionId);
                if (it == active->end())
                    throw LocalException(__FILE__, __LINE__, ERR_ACTIVE_PLAYER_NOT_FOUND);
                // Step backwards from the small blind to the first player still running; the
                // small blind himself is the last candidate.
                bool found = false;
                for (size_t step = 0; step < active->size() && !found; ++step) {
                    // The begin iterator can't be decremented, so the step goes through end() to
                    // reach the last player.
                    if (it == active->begin())
                        it = active->end();
                    --it;
                    if (myHand->getRunningPlayerIt((*it)->getMyUniqueID()) != myHand->getRunningPlayerList()->end()) {
                        last = (*it)->getMyUniqueID();
                        found = true;
                    }
                }
                if (!found)
                    throw LocalException(__FILE__, __LINE__, ERR_NO_RUNNING_PLAYER);
            }
            currentPlayersTurnId = last;
            firstRoundLastPlayersTurnId = last;
        }
    }

    if (!logBoardCardsDone) {
        int cards[5];
        myHand->getBoard()->getMyCards(cards);
        switch (myBeRoID) {
        case gameStateFlop:
            gui->logDealBoardCardsMsg(myBeRoID, cards[0], cards[1], cards[2], -1, -1);
            break;
        case gameStateTurn:
            gui->logDealBoardCardsMsg(myBeRoID, cards[0], cards[1], cards[2], cards[3], -1);
            break;
        case gameStateRiver:
            gui->logDealBoardCardsMsg(myBeRoID, cards[0], cards[1], cards[2], cards[3], cards[4]);
            break;
        default:
            logErrorAt(__FILE__, __LINE__, "ERROR - wrong myBeRoID");
            break;
        }
        // game history: the board cards of this round are recorded here (Log::logBoardCards).
        if (Log *log = myHand->getLog())
            log->logBoardCards(cards);
        logBoardCardsDone = true;
    }

    // After the previous round's sets were cleared, all of them equal a highestSet of 0 before
    // anyone has acted. The firstRound test keeps that from ending the round at once.
    if (bettingIsLevel() && !firstRound) {
        endRound();
        return;
    }

    currentPlayersTurnId = nextRunningPlayerId(currentPlayersTurnId, __LINE__);
    gui->refreshGroupbox(int(currentPlayersTurnId), 2);
    gui->refreshAction(int(currentPlayersTurnId), playerActionNone);
    (*runningPlayer(currentPlayersTurnId, __LINE__))->setMyTurn(true);
    // The flag drops when the closing player gets his turn, not after he has acted. The next run()
    // then judges his answer: a check or call that leaves the sets level ends the round, while a
    // raise keeps the turn moving until they are level again.
    if (currentPlayersTurnId == firstRoundLastPlayersTurnId)
        firstRound = false;
    announceTurn();
}

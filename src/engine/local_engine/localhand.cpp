/*
 * Runs one deal from the shuffle to the post-river stage. The constructor deals, places the
 * buttons, posts the blinds and then creates the betting rounds; start shows the deal and passes
 * control to the GUI's animations. After an action, switchRounds prunes the running list, decides
 * whether betting is over and starts the animation of the round now current. The three player
 * lists have separate roles: seats holds the whole table, active the players dealt in, and running
 * those who can still act.
 */
#include "engine/local_engine/localhand.h"

#include <algorithm>

#include "core/tools.h"
#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/cardsvalue.h"
#include "engine/enginefactory.h"
#include "engine/guiinterface.h"
#include "engine/localexception.h"
#include "engine/log.h"
#include "engine/sourcelog.h"

namespace {
// Linear search by unique ID, not by seat number. A miss yields the end iterator of that same
// list, so callers must compare with the matching list's end before dereferencing.
PlayerListIterator findById(const PlayerList &list, unsigned uniqueId)
{
    return std::find_if(list->begin(), list->end(), [uniqueId](const std::shared_ptr<PlayerInterface> &p) {
        return p->getMyUniqueID() == uniqueId;
    });
}

bool contains(const PlayerList &list, unsigned uniqueId)
{
    return findById(list, uniqueId) != list->end();
}
} // namespace

LocalHand::LocalHand(std::shared_ptr<EngineFactory> factory, GuiInterface *gui, std::shared_ptr<BoardInterface> board,
                     Log *log, PlayerList seats, PlayerList activePlayers, PlayerList runningPlayers, int id,
                     int theStartQuantityPlayers, unsigned dealer, int theSmallBlind, int theStartCash)
    : myFactory(factory), myGui(gui), myBoard(board), myLog(log), seatsList(seats), activePlayerList(activePlayers),
      runningPlayerList(runningPlayers), myID(id), startQuantityPlayers(theStartQuantityPlayers),
      dealerPosition(dealer), smallBlindPosition(dealer), bigBlindPosition(dealer), smallBlind(theSmallBlind),
      startCash(theStartCash)
{
    for (const auto &seat : *seatsList) {
        // Seats that are not dealt in get the hand pointer as well, since players reach the GUI,
        // the board and the betting round through it.
        seat->setHand(this);
        seat->setMyCardsFlip(false, 0);
    }

    int deck[52];
    for (int i = 0; i < 52; ++i)
        deck[i] = i;
    Tools::ShuffleArrayNonDeterministic(deck, 52);
    myBoard->setMyCards(deck);

    int k = 0;
    for (const auto &player : *activePlayerList) {
        // The first five cards of the deck are the board, and the hole cards follow in pairs:
        // player 0 gets deck[5] and deck[6], player 1 gets deck[7] and deck[8]. The hole cards
        // must stand first in this array because LocalPlayer::setMyCards keeps its first two
        // entries. With 52 cards the indexing stays in range for up to 23 players.
        int cards[7] = {deck[5 + 2 * k], deck[6 + 2 * k], deck[0], deck[1], deck[2], deck[3], deck[4]};
        player->setMyCards(cards);
        int positions[5];
        player->setMyCardsValueInt(CardsValue::cardsValue(cards, positions));
        player->setMyBestHandPosition(positions);
        // Has to be taken before setBlinds runs, or the blinds would be missing from the starting
        // cash.
        player->setMyRoundStartCash(player->getMyCash());
        // The player with ID 0 gets no bluff value; the others draw a new one from 1 to 100 for
        // each hand.
        if (player->getMyID() != 0) {
            int bluff = 0;
            Tools::GetRand(1, 100, 1, &bluff);
            player->setSBluff(bluff);
            player->setSBluffStatus(false);
        }
        ++k;
    }

    // The buttons come first because setBlinds finds the payers by their button.
    assignButtons();
    setBlinds();

    // game history: the new hand is recorded here (Log::logNewHandMsg with the hand number,
    // the dealer and both blinds).
    if (myLog)
        myLog->logNewHandMsg(myID, dealerPosition + 1, smallBlind, smallBlindPosition + 1, 2 * smallBlind,
                             bigBlindPosition + 1, seatsList);

    // Until this assignment myBeRo is empty, so nothing earlier in the constructor may call
    // getCurrentBeRo or the getters of single rounds.
    myBeRo = myFactory->createBeRo(this, dealerPosition, smallBlind);
}

LocalHand::~LocalHand() = default;

PlayerListIterator LocalHand::getSeatIt(unsigned uniqueId) const
{
    return findById(seatsList, uniqueId);
}

PlayerListIterator LocalHand::getActivePlayerIt(unsigned uniqueId) const
{
    return findById(activePlayerList, uniqueId);
}

PlayerListIterator LocalHand::getRunningPlayerIt(unsigned uniqueId) const
{
    return findById(runningPlayerList, uniqueId);
}

// The round also selects the entry of myBeRo that getCurrentBeRo returns, so changing it switches
// the betting state in use.
void LocalHand::setCurrentRound(GameState round)
{
    currentRound = round;
    // game history: the round that action records carry follows the hand (Log::setCurrentRound).
    if (myLog)
        myLog->setCurrentRound(round);
}

// Kept both here and on the board; setting one alone would let the two disagree.
void LocalHand::setLastActionPlayerID(unsigned id)
{
    lastActionPlayerID = id;
    myBoard->setLastActionPlayerID(id);
}

// Walks the seats from the one after the dealer, wrapping at the end, to the first active player.
// With three active players 0, 1, 2 and dealer 0, player 1 gets the small blind and player 2 the
// big blind. With two active players 0 and 1 and dealer 0, player 1 gets the big blind and player
// 0 the small blind, which replaces his dealer button.
void LocalHand::assignButtons()
{
    for (const auto &seat : *seatsList)
        seat->setMyButton(buttonNone);

    // Searched among all seats, so the dealer position may belong to a player who is not active in
    // this hand.
    PlayerListIterator it = getSeatIt(dealerPosition);
    if (it == seatsList->end())
        throw LocalException(__FILE__, __LINE__, ERR_SEAT_NOT_FOUND);
    (*it)->setMyButton(buttonDealer);

    const bool headsUp = activePlayerList->size() < 3;
    // As many steps as there are seats visits each seat once and ends on the dealer himself, so
    // the search cannot loop forever when nobody is active.
    for (size_t step = 0; step < seatsList->size(); ++step) {
        if (++it == seatsList->end())
            it = seatsList->begin();
        PlayerListIterator a = getActivePlayerIt((*it)->getMyUniqueID());
        if (a == activePlayerList->end())
            continue;

        const unsigned idA = (*a)->getMyUniqueID();
        (*a)->setMyButton(headsUp ? buttonBigBlind : buttonSmallBlind);
        (headsUp ? bigBlindPosition : smallBlindPosition) = idA;
        // This is the starting value for the hand; a bet or a raise of the highest set in
        // LocalPlayer::evaluation replaces it.
        setLastActionPlayerID(idA);

        // The second blind is the next entry of the active list, which relies on that list having
        // the same order as the seats.
        PlayerListIterator b = std::next(a);
        if (b == activePlayerList->end())
            b = activePlayerList->begin();
        (*b)->setMyButton(headsUp ? buttonSmallBlind : buttonBigBlind);
        (headsUp ? smallBlindPosition : bigBlindPosition) = (*b)->getMyUniqueID();
        return;
    }
    throw LocalException(__FILE__, __LINE__, ERR_NEXT_ACTIVE_PLAYER_NOT_FOUND);
}

void LocalHand::setBlinds()
{
    auto post = [this](int button, int amount) {
        for (const auto &player : *runningPlayerList) {
            if (player->getMyButton() != button)
                continue;
            // The comparison is strict so that a player left with nothing counts as all-in. For a
            // big blind of 20, a player with 21 posts 20 and keeps 1, while one with 20 or less
            // posts everything and is marked all-in. The false argument keeps that action out of
            // the GUI log.
            if (player->getMyCash() > amount) {
                player->setMySet(amount);
            } else {
                player->setMySet(player->getMyCash());
                player->setMyAction(playerActionAllIn, false);
            }
        }
    };
    post(buttonSmallBlind, smallBlind);
    post(buttonBigBlind, 2 * smallBlind);
}

void LocalHand::start()
{
    // The blind positions are read from the current betting round, not from this object's own
    // fields.
    const std::shared_ptr<BeRoInterface> round = getCurrentBeRo();
    const PlayerListIterator sb = getActivePlayerIt(round->getSmallBlindPositionId());
    const PlayerListIterator bb = getActivePlayerIt(round->getBigBlindPositionId());
    if (sb != activePlayerList->end() && bb != activePlayerList->end())
        myGui->logNewBlindsSetsMsg((*sb)->getMySet(), (*bb)->getMySet(), (*sb)->getMyName(), (*bb)->getMyName());
    else
        logErrorAt(__FILE__, __LINE__, "Log Error: cannot find sBID or bBID");
    myGui->flushLogAtHand();
    myGui->dealHoleCards();
    myBoard->collectSets();
    getGuiInterface()->refreshPot();
    myGui->nextPlayerAnimation();
}

// switchRounds asks this when exactly one player who has not folded is not all-in, after folded
// and all-in players have left the running list. True means no further betting is needed and the
// remaining board can be dealt.
bool LocalHand::lastPlayerCannotBeChallenged() const
{
    const std::shared_ptr<BeRoInterface> round = getCurrentBeRo();
    const std::shared_ptr<BeRoInterface> preflop = myBeRo[gameStatePreflop];
    const bool preflopFirstRound = currentRound == gameStatePreflop && preflop->getFirstRound();

    // a. a running player has matched the highest set, unless the pre-flop orbit is still
    //    open for someone who has not acted
    const bool someoneYetToAct = std::any_of(runningPlayerList->begin(), runningPlayerList->end(),
                                             [](const std::shared_ptr<PlayerInterface> &p) {
                                                 return p->getMyAction() == playerActionNone;
                                             });
    // If the highest set is 100, a player who has put in 100 owes nothing and the answer is true;
    // with 40 in he still has a decision. Pre-flop, a big blind who has matched an all-in but not
    // acted yet keeps his turn, because this test is skipped for him.
    if (!(preflopFirstRound && someoneYetToAct)) {
        for (const auto &player : *runningPlayerList)
            if (player->getMySet() >= round->getHighestSet())
                return true;
    }

    // b. the big blind went all in for at most the small blind and the small blind can only
    //    complete against all-ins no larger than that
    const PlayerListIterator bb = getActivePlayerIt(round->getBigBlindPositionId());
    if (contains(runningPlayerList, round->getSmallBlindPositionId()) && bb != activePlayerList->end() &&
        preflopFirstRound && (*bb)->getMySet() <= smallBlind) {
        // With a small blind of 10 and a big blind who could post just 7, another all-in of 10
        // passes and one of 15 fails. Players who are not all-in, folded ones included, do not
        // affect the result.
        const bool smallAllIns = std::all_of(activePlayerList->begin(), activePlayerList->end(),
                                             [this](const std::shared_ptr<PlayerInterface> &p) {
                                                 return p->getMyAction() != playerActionAllIn ||
                                                        p->getMySet() <= smallBlind;
                                             });
        if (smallAllIns)
            return true;
    }

    // c. heads-up pre-flop: the big blind is all in for at most the small blind
    if (activePlayerList->size() == 2 && currentRound == gameStatePreflop) {
        // Unlike the case above, this one does not depend on the first-round flag.
        for (const auto &player : *activePlayerList)
            if (player->getMyAction() == playerActionAllIn && player->getMyButton() == buttonBigBlind &&
                player->getMySet() <= smallBlind)
                return true;
    }
    return false;
}

// The order of the steps matters: the last action is logged before its player can be removed, the
// running list is pruned before the all-in test reads it, and the round is advanced before the
// labels and the animation use it.
void LocalHand::switchRounds()
{
    // game history: the previous player's action is recorded here while he is still in the
    // running list (Log::logPlayerAction with his seat, action and last relative set; the seat
    // rather than the name, so that two players of one name are told apart).
    if (myLog && previousPlayerID >= 0) {
        const PlayerListIterator previous = getRunningPlayerIt(unsigned(previousPlayerID));
        if (previous != runningPlayerList->end())
            myLog->logPlayerAction((*previous)->getMyID() + 1, Log::transformPlayerActionLog((*previous)->getMyAction()),
                                   (*previous)->getMyLastRelativeSet());
    }

    // Folded and all-in players leave the running list; the round continues after the
    // player before each one removed.
    for (PlayerListIterator it = runningPlayerList->begin(); it != runningPlayerList->end();) {
        const PlayerAction action = (*it)->getMyAction();
        if (action != playerActionFold && action != playerActionAllIn) {
            ++it;
            continue;
        }
        const bool wasFirst = it == runningPlayerList->begin();
        it = runningPlayerList->erase(it);
        if (!runningPlayerList->empty()) {
            // With A, B, C running, removing B makes A the current player, so that C is next;
            // removing A wraps round to C, so that B is next. The check for an empty list above
            // protects std::prev, which needs an element to step back to.
            const PlayerListIterator before = wasFirst ? std::prev(runningPlayerList->end()) : std::prev(it);
            getCurrentBeRo()->setCurrentPlayersTurnId((*before)->getMyUniqueID());
        }
    }

    // Counted over the active list, because all-in players have just been taken out of the running
    // list but still compete for the pot.
    int allIn = 0, nonFold = 0;
    for (const auto &player : *activePlayerList) {
        if (player->getMyAction() == playerActionAllIn)
            ++allIn;
        if (player->getMyAction() != playerActionFold)
            ++nonFold;
    }

    // Everyone else has folded, so the pot is collected and the hand jumps straight to post-river
    // without dealing the rest of the board.
    if (nonFold == 1) {
        myBoard->collectPot();
        myGui->refreshPot();
        myGui->refreshSet();
        setCurrentRound(gameStatePostRiver);
    } else if (allIn == nonFold || (allIn + 1 == nonFold && lastPlayerCannotBeChallenged())) {
        // Nothing in this method clears the flag, so later calls enter the block below again and
        // move the hand on by one round each time.
        allInCondition = true;
        myBoard->setAllInCondition(true);
    }

    if (allInCondition) {
        myBoard->collectPot();
        myGui->refreshPot();
        myGui->refreshSet();
        myGui->flipHolecardsAllIn();
        // game history: while the hand is at most in the turn, the hole cards and hand names
        // of the active players are recorded here (Log::logHoleCardsHandName).
        if (myLog && currentRound <= gameStateTurn)
            myLog->logHoleCardsHandName(activePlayerList);
        // An all-in on the flop thus goes to the turn now, to the river on the next call and to
        // post-river on the one after, where the bound stops it. The hole card logging above
        // depends on still seeing the old round.
        if (currentRound <= gameStateRiver)
            setCurrentRound(GameState(currentRound + 1));
        int cards[5];
        myBoard->getMyCards(cards);
        myGui->logDealBoardCardsMsg(currentRound, cards[0], cards[1], cards[2], cards[3], cards[4]);
        // game history: the board cards are recorded here (Log::logBoardCards).
        if (myLog)
            myLog->logBoardCards(cards);
    }

    if (previousPlayerID >= 0 && contains(activePlayerList, unsigned(previousPlayerID)))
        myGui->refreshGroupbox(previousPlayerID, 1);
    myGui->refreshGameLabels(currentRound);
    // Not updated for post-river, so it keeps the last round that was reached: if the hand ends by
    // folds on the turn, it still says turn.
    if (currentRound <= gameStateRiver)
        roundBeforePostRiver = currentRound;

    switch (currentRound) {
    case gameStatePreflop:
        myGui->preflopAnimation1();
        break;
    case gameStateFlop:
        myGui->flopAnimation1();
        break;
    case gameStateTurn:
        myGui->turnAnimation1();
        break;
    case gameStateRiver:
        myGui->riverAnimation1();
        break;
    default:
        myGui->postRiverAnimation1();
        break;
    }
}

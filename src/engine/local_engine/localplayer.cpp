/*
 * Keeps one player's chips, cards and recent betting history, and turns a chosen action into chip
 * movements. For a remote request checkMyAction tests the amounts, while evaluation carries out
 * the action already stored in myAction and updates the current betting round. Chips pass from
 * cash to the set through setMySet, so the two stay in step. Methods that reach the GUI, the board
 * or the betting round need setHand to have been called first.
 */
#include "engine/local_engine/localplayer.h"

#include <algorithm>

#include "core/tools.h"
#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/guiinterface.h"
#include "engine/handinterface.h"

LocalPlayer::LocalPlayer(ConfigFile *config, int id, unsigned uniqueId, PlayerType type, const std::string &name,
                         const std::string &avatar, int startCash, bool active, bool stayOnTable, int button)
    : myConfig(config), myID(id), myUniqueID(uniqueId), myType(type), myName(name), myAvatar(avatar),
      myCash(startCash), myButton(button), myActiveStatus(active), myStayOnTableStatus(stayOnTable)
{
    Tools::GetRand(3, 5, 1, &myDude);
    int draws[4];
    Tools::GetRand(0, 14, 4, draws);
    // The mean of four draws from 0 to 14, shifted by 7, gives -7 to 7 with values near zero the
    // most frequent. Draws of 0, 14, 9 and 4 add up to 27, which divides to 6 and gives -1.
    myDude4 = (draws[0] + draws[1] + draws[2] + draws[3]) / 4 - 7;
    lastRemoteActionTimer.restart();
}

LocalPlayer::~LocalPlayer() = default;

// The amount is added to the set, not stored as the new total: with 100 cash and a set of 10, an
// amount of 30 leaves 70 cash and a set of 40. No limit is checked, so callers must keep the
// amount within the cash.
void LocalPlayer::setMySet(int amount)
{
    myLastRelativeSet = amount;
    mySet += amount;
    myCash -= amount;
}

void LocalPlayer::setMySetNull()
{
    mySet = 0;
    myLastRelativeSet = 0;
}

void LocalPlayer::setMyAction(PlayerAction action, bool log)
{
    // Stored before logging; the message reports the last relative set, so the chips should be
    // moved before an action is logged.
    myAction = action;
    if (action != playerActionNone && log)
        currentHand->getGuiInterface()->logPlayerActionMsg(myName, action, myLastRelativeSet);
}

void LocalPlayer::setMyCards(int *cards)
{
    // Copies the first two entries, so the caller may pass a longer array such as the seven cards
    // built by LocalHand.
    myCards[0] = cards[0];
    myCards[1] = cards[1];
}

void LocalPlayer::getMyCards(int *cards) const
{
    cards[0] = myCards[0];
    cards[1] = myCards[1];
}

void LocalPlayer::setMyCardsFlip(bool flip, int showState)
{
    myCardsFlip = flip;
    // Hiding the cards returns before the hand is touched, so it also works when no hand has been
    // set.
    if (!flip)
        return;
    GuiInterface *gui = currentHand->getGuiInterface();
    switch (showState) {
    case 1:
        gui->logFlipHoleCardsMsg(myName, myCards[0], myCards[1], myCardsValueInt, "shows");
        break;
    case 2:
        // Passes -1 in place of the hand value, unlike the other two states.
        gui->logFlipHoleCardsMsg(myName, myCards[0], myCards[1], -1, "shows");
        break;
    case 3:
        gui->logFlipHoleCardsMsg(myName, myCards[0], myCards[1], myCardsValueInt, "has");
        break;
    default:
        break;
    }
}

void LocalPlayer::setMyBestHandPosition(int *positions)
{
    std::copy(positions, positions + 5, myBestHandPosition);
}

void LocalPlayer::getMyBestHandPosition(int *positions) const
{
    std::copy(myBestHandPosition, myBestHandPosition + 5, positions);
}

void LocalPlayer::setMyAverageSets(int sets)
{
    // Drops the oldest entry and frees the last slot for the new one.
    std::rotate(myAverageSets, myAverageSets + 1, myAverageSets + 4);
    myAverageSets[3] = sets;
}

int LocalPlayer::getMyAverageSets() const
{
    // Divides by four even before four values exist: a first entry of 40 averages 10.
    return (myAverageSets[0] + myAverageSets[1] + myAverageSets[2] + myAverageSets[3]) / 4;
}

void LocalPlayer::setMyAggressive(bool aggressive)
{
    std::rotate(myAggressive, myAggressive + 1, myAggressive + 7);
    myAggressive[6] = aggressive;
}

int LocalPlayer::getMyAggressive() const
{
    // Counts the true entries among the last seven, so the result lies between 0 and 7.
    return int(std::count(myAggressive, myAggressive + 7, true));
}

void LocalPlayer::evaluation(int bet, int raise)
{
    const std::shared_ptr<BeRoInterface> round = currentHand->getCurrentBeRo();
    const int highestSet = round->getHighestSet();
    int newHighestSet = highestSet;
    const int minimumRaise = round->getMinimumRaise();

    auto call = [&](PlayerAction affordable) {
        // Strict, so a call that takes the last chip counts as all-in: with a highest set of 100,
        // a set of 20 and 80 cash, the player pays 80 and is all-in.
        if (highestSet < mySet + myCash) {
            setMySet(highestSet - mySet);
            myAction = affordable;
        } else {
            setMySet(myCash);
            myAction = playerActionAllIn;
        }
    };

    switch (myAction) {
    case playerActionCall:
        call(playerActionCall);
        break;
    case playerActionBet:
        if (bet < myCash) {
            round->setMinimumRaise(bet);
            setMySet(bet);
        } else {
            if (myCash < 2 * currentHand->getSmallBlind())
                round->setFullBetRule(true);
            // Must precede setMySet, which brings the cash down to zero.
            round->setMinimumRaise(myCash);
            setMySet(myCash);
            myAction = playerActionAllIn;
        }
        currentHand->setLastActionPlayerID(myUniqueID);
        newHighestSet = mySet;
        break;
    case playerActionRaise:
        // Under the full-bet rule a raise is carried out as a call, leaving the highest set and
        // the last aggressor unchanged.
        if (round->getFullBetRule()) {
            call(playerActionCall);
            break;
        }
        raise = std::max(raise, minimumRaise);
        // With a highest set of 100, a raise of 40 and a set of 20, the player pays 120 and
        // reaches 140, provided he has more than 120 in cash.
        if (highestSet + raise < mySet + myCash) {
            round->setMinimumRaise(raise);
            setMySet(highestSet + raise - mySet);
            currentHand->setLastActionPlayerID(myUniqueID);
            // The whole stack does not exceed the highest set, so this is an all-in call in effect
            // and the aggressor stays the same.
            newHighestSet = mySet;
        } else if (highestSet + minimumRaise > mySet + myCash && highestSet >= mySet + myCash) {
            setMySet(myCash);
            // An all-in above the highest set but short of the minimum raise: at 100 with a
            // minimum of 40, a total of 120 lifts the set by 20 and switches on the full-bet rule.
            myAction = playerActionAllIn;
        } else if (highestSet + minimumRaise > mySet + myCash) {
            round->setFullBetRule(true);
            currentHand->setLastActionPlayerID(myUniqueID);
            setMySet(myCash);
            round->setMinimumRaise(mySet - highestSet);
            myAction = playerActionAllIn;
            // The stack covers the minimum raise but does not exceed the wanted one, so all of it
            // goes in and the full-bet rule is left alone.
            newHighestSet = mySet;
        } else {
            currentHand->setLastActionPlayerID(myUniqueID);
            setMySet(myCash);
            round->setMinimumRaise(mySet - highestSet);
            myAction = playerActionAllIn;
            newHighestSet = mySet;
        }
        break;
    default:
        break;
    }
    round->setHighestSet(newHighestSet);
}

// The server's gate for a remote player's request. Every amount must be positive; a call
// adds exactly what is missing (or the whole cash); a bet or raise that is not all-in must
// reach the highest set plus the minimum raise; no raise while the full-bet rule holds.
bool LocalPlayer::checkMyAction(int action, int bet, int highestSet, int minimumRaise, int smallBlind)
{
    // The result is inverted: false means the action is acceptable and true means it is rejected.
    // For calls, bets and raises, bet is the number of chips added now, not the new total.
    const bool allIn = bet == myCash;
    switch (action) {
    case playerActionFold:
        return false;
    case playerActionCheck:
        return mySet != highestSet;
    case playerActionCall:
        return !(mySet < highestSet && bet > 0 && bet == std::min(highestSet - mySet, myCash));
    case playerActionBet:
        return !(highestSet == 0 && bet > 0 && bet <= myCash && (bet >= 2 * smallBlind || allIn));
    case playerActionRaise: {
        const bool fullBetRule = currentHand && currentHand->getCurrentBeRo()->getFullBetRule();
        // With a highest set of 100, a minimum raise of 40 and a set of 20, at least 120 chips are
        // needed; an all-in of 90 also passes because it reaches 110.
        return !(highestSet >= 1 && !fullBetRule && bet > 0 && bet <= myCash && mySet + bet > highestSet &&
                 (mySet + bet >= highestSet + minimumRaise || allIn));
    }
    case playerActionAllIn:
        return !(myCash > 0 && allIn);
    default:
        return true;
    }
}

bool LocalPlayer::checkIfINeedToShowCards()
{
    // The list is held in a local variable so that both iterators below come from the same object.
    const std::list<unsigned> ids = currentHand->getBoard()->getPlayerNeedToShowCards();
    return std::find(ids.begin(), ids.end(), myUniqueID) != ids.end();
}

void LocalPlayer::markRemoteAction()
{
    lastRemoteActionTimer.restart();
}

int LocalPlayer::getTimeSecSinceLastRemoteAction() const
{
    // The timer counts microseconds; the division drops any started second.
    return int(lastRemoteActionTimer.elapsed() / 1000000);
}

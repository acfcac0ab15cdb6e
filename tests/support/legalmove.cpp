/*
 * Tries the caller's wishes and then the appended fallback moves, taking the first for which
 * checkMyAction returns zero. decision is written only on success; false leaves it unchanged.
 */
#include "support/legalmove.h"

#include <algorithm>

#include "engine/berointerface.h"
#include "engine/handinterface.h"

bool LegalMove::choose(Game &game, PlayerInterface &player, std::vector<HeadlessDriver::Decision> wishes,
                       HeadlessDriver::Decision &decision)
{
    const std::shared_ptr<HandInterface> hand = game.getCurrentHand();
    const std::shared_ptr<BeRoInterface> round = hand->getCurrentBeRo();
    const int highest = round->getHighestSet();
    wishes.push_back({playerActionCheck, 0});
    // With a highest set of 40, an own set of 10 and 20 chips left, the call is min(30, 20) = 20.
    wishes.push_back({playerActionCall, std::min(highest - player.getMySet(), player.getMyCash())});
    wishes.push_back({playerActionAllIn, player.getMyCash()});
    wishes.push_back({playerActionFold, 0});
    for (const HeadlessDriver::Decision &wish : wishes)
        if (!player.checkMyAction(wish.action, wish.bet, highest, round->getMinimumRaise(), hand->getSmallBlind())) {
            decision = wish;
            return true;
        }
    return false;
}

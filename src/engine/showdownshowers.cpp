/*
 * Works out which hands are revealed by walking once round the table from the first shower and
 * keeping a list of the hands shown so far. That list is ordered by rising value and holds, for
 * each value, the chips put in. Each later player is compared with it, and his own hand may join
 * it and affect those after him.
 */
#include "engine/showdownshowers.h"

#include <algorithm>
#include <iterator>

std::list<unsigned> playersWhoMustShow(const PlayerList &activePlayers, bool allInCondition,
                                       unsigned lastActionPlayerId)
{
    std::list<unsigned> showers;
    if (!activePlayers)
        return showers;
    auto folded = [](const std::shared_ptr<PlayerInterface> &p) { return p->getMyAction() == playerActionFold; };

    if (allInCondition) {
        for (const auto &player : *activePlayers)
            if (!folded(player))
                showers.push_back(player->getMyUniqueID());
    } else {
        auto start = std::find_if(activePlayers->begin(), activePlayers->end(),
                                  [&](const std::shared_ptr<PlayerInterface> &p) {
                                      return p->getMyUniqueID() == lastActionPlayerId && !folded(p);
                                  });
        // An aggressor who has folded or is not in the list is replaced here. If everyone has
        // folded, start stays at the end and the result is empty.
        if (start == activePlayers->end())
            start = std::find_if(activePlayers->begin(), activePlayers->end(),
                                 [&](const std::shared_ptr<PlayerInterface> &p) { return !folded(p); });
        if (start != activePlayers->end()) {
            struct Shown
            {
                int value;
                int contribution;
            };
            // Starting with 1000 and holding 400 now means 600 put in. This holds only while no
            // winnings have been added to the cash.
            auto contributionOf = [](const PlayerInterface &p) { return p.getMyRoundStartCash() - p.getMyCash(); };
            std::list<Shown> shown = {{(*start)->getMyCardsValueInt(), contributionOf(**start)}};
            showers.push_back((*start)->getMyUniqueID());

            auto it = start;
            // The last visit comes back to the starting player, so his id may be added twice.
            for (size_t visit = 0; visit < activePlayers->size(); ++visit) {
                if (++it == activePlayers->end())
                    it = activePlayers->begin();
                if (folded(*it))
                    continue;
                const int v = (*it)->getMyCardsValueInt();
                const int c = contributionOf(**it);
                bool mustShow = false;
                for (auto hand = shown.begin(); hand != shown.end(); ++hand) {
                    const auto next = std::next(hand);
                    if (v > hand->value) {
                        if (next == shown.end()) {
                            mustShow = true;
                            shown.push_back({v, c});
                            break;
                        }
                    } else if (v == hand->value) {
                        // A tie with the best shown hand always shows; a tie with a lower one
                        // needs more chips than the next better hand.
                        if (next == shown.end() || c > next->contribution) {
                            mustShow = true;
                            hand->contribution = std::max(hand->contribution, c);
                        }
                        break;
                    } else {
                        // This hand beats the player. Either he put in more than it did and
                        // can win the chips above its share, or it covers him and he wins
                        // nothing; higher hands need not be asked, and inserting next to one
                        // of them would break the list's order.
                        if (c > hand->contribution) {
                            // With 200 shown for 500 chips, a hand of 150 shows if its player put
                            // in 800, but not with 500.
                            mustShow = true;
                            shown.insert(hand, {v, c});
                        }
                        break;
                    }
                }
                if (mustShow)
                    showers.push_back((*it)->getMyUniqueID());
            }
        }
    }
    // unique removes only neighbouring duplicates, so the sort must come first.
    showers.sort();
    showers.unique();
    return showers;
}

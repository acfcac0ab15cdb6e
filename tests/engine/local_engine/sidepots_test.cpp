#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/handinterface.h"
#include "support/enginetable.h"
#include "support/legalmove.h"

namespace {

struct Share
{
    int atLeast = 0;  // the whole chips of every pot the player wins or shares
    int oddChips = 0; // how many odd chips he may get on top
};

struct Pots
{
    std::vector<Share> shares;
    int winnerChanges = 0; // paid levels whose winners differ from the level below: side pots
    int sharedLevels = 0; // levels split between tied winners
};

// Side pots computed the usual way, independently of the board: every distinct
// contribution makes a level, its chips go to the best unfolded hand among those who put in
// at least that much. A level that only folded players reached is an uncalled excess and
// goes back to them.
Pots expectedPots(const std::vector<int> &contribution, const std::vector<bool> &folded,
                                  const std::vector<int> &value)
{
    const size_t n = contribution.size();
    std::vector<int> levels;
    for (int c : contribution)
        if (c > 0)
            levels.push_back(c);
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());

    Pots pots;
    std::vector<Share> &shares = pots.shares;
    shares.resize(n);
    int previous = 0;
    std::vector<size_t> lastWinners;
    for (int level : levels) {
        std::vector<int> slice(n);
        int chips = 0;
        for (size_t p = 0; p < n; ++p) {
            slice[p] = std::max(0, std::min(contribution[p], level) - previous);
            chips += slice[p];
        }
        previous = level;
        std::vector<size_t> winners;
        int best = -1;
        for (size_t p = 0; p < n; ++p) {
            if (folded[p] || contribution[p] < level)
                continue;
            if (value[p] > best) {
                best = value[p];
                winners.clear();
            }
            if (value[p] == best)
                winners.push_back(p);
        }
        if (winners.empty()) {
            for (size_t p = 0; p < n; ++p)
                shares[p].atLeast += slice[p];
            continue;
        }
        pots.winnerChanges += !lastWinners.empty() && winners != lastWinners;
        lastWinners = winners;
        pots.sharedLevels += winners.size() > 1;
        const int each = chips / int(winners.size());
        for (size_t w : winners) {
            shares[w].atLeast += each;
            if (chips % int(winners.size()))
                ++shares[w].oddChips;
        }
    }
    return pots;
}

// Random but legal moves of every kind, the way a remote player's requests reach the table.
bool randomMove(std::mt19937 &random, Game &game, PlayerInterface &player, HeadlessDriver::Decision &d)
{
    const std::shared_ptr<HandInterface> hand = game.getCurrentHand();
    const std::shared_ptr<BeRoInterface> round = hand->getCurrentBeRo();
    const int highest = round->getHighestSet();
    const int roll = std::uniform_int_distribution<int>(0, 99)(random);
    std::vector<HeadlessDriver::Decision> wishes;
    if (roll < 20) // also when a check would do: the fold gives up everything put in
        wishes.push_back({playerActionFold, 0});
    else if (roll < 45)
        wishes.push_back(highest == 0 ? HeadlessDriver::Decision{playerActionBet, 2 * hand->getSmallBlind() + roll}
                                      : HeadlessDriver::Decision{playerActionRaise, highest - player.getMySet() +
                                                                                        round->getMinimumRaise() + roll});
    else if (roll < 60)
        wishes.push_back({playerActionAllIn, player.getMyCash()});
    return LegalMove::choose(game, player, wishes, d);
}

} // namespace

// Many hands of uneven stacks, random moves and computer moves: at every showdown each
// player receives what the side pots give him, give or take the odd chips.
TEST(LocalBoardAgainstSidePots, EveryShowdownPaysWhatTheSidePotsGive)
{
    int showdowns = 0, splitPots = 0, sidePots = 0;
    for (int gameNo = 0; gameNo < 400; ++gameNo) {
        SCOPED_TRACE("game " + std::to_string(gameNo));
        std::mt19937 random(uint32_t(gameNo) * 7919u + 3u);
        const int players = 2 + gameNo % 9;
        std::vector<int> cash;
        for (int s = 0; s < players; ++s)
            cash.push_back(std::uniform_int_distribution<int>(1, 60)(random) * 25);
        GameData data = EngineTable::defaultGameData();
        data.raiseSmallBlindEveryHands = 3;
        EngineTable table(cash, gameNo % players, data);
        table.deck.decks.clear();
        table.deck.words.clear();
        for (int w = 0; w < 1009; ++w)
            table.deck.words.push_back(uint32_t(random()));
        // Two games in three take random requests; in the third the computer players decide.
        table.driver.decide = [&](PlayerInterface &player, HeadlessDriver::Decision &d) {
            return gameNo % 3 != 0 && randomMove(random, *table.game, player, d);
        };
        table.driver.playGame(400, [&] {
            const std::shared_ptr<HandInterface> hand = table.game->getCurrentHand();
            std::vector<int> contribution, value, won;
            std::vector<bool> folded;
            int pot = 0;
            for (const auto &seat : *table.game->getSeatsList()) {
                const bool in = seat->getMyActiveStatus();
                contribution.push_back(in ? seat->getMyRoundStartCash() - seat->getMyCash() + seat->getLastMoneyWon() : 0);
                folded.push_back(!in || seat->getMyAction() == playerActionFold);
                value.push_back(seat->getMyCardsValueInt());
                won.push_back(seat->getLastMoneyWon());
                pot += contribution.back();
            }
            const Pots pots = expectedPots(contribution, folded, value);
            const std::vector<Share> &expected = pots.shares;
            int paid = 0;
            for (size_t s = 0; s < won.size(); ++s) {
                paid += won[s];
                ASSERT_GE(won[s], expected[s].atLeast) << "seat " << s << " of hand " << hand->getMyID();
                ASSERT_LE(won[s], expected[s].atLeast + expected[s].oddChips) << "seat " << s << " of hand "
                                                                               << hand->getMyID();
            }
            ASSERT_EQ(paid, pot) << "hand " << hand->getMyID();
            showdowns += std::count(folded.begin(), folded.end(), false) > 1;
            sidePots += pots.winnerChanges > 0;
            splitPots += pots.sharedLevels > 0;
        });
        ASSERT_FALSE(testing::Test::HasFatalFailure());
    }
    // The games must really reach the cases that matter.
    EXPECT_GT(showdowns, 1000);
    EXPECT_GT(splitPots, 50);
    EXPECT_GT(sidePots, 300);
}

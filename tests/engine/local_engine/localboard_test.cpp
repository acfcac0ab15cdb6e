#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/local_engine/localboard.h"
#include "engine/local_engine/localplayer.h"

namespace {

struct SeatState
{
    int contribution;
    PlayerAction action;
    int value;
    int cashLeft = 0;
};

// A board over seats with the given contributions this hand; unique ids are 100 + seat.
struct BoardFixture
{
    explicit BoardFixture(const std::vector<SeatState> &states)
    {
        seats = std::make_shared<std::list<std::shared_ptr<PlayerInterface>>>();
        for (size_t s = 0; s < states.size(); ++s) {
            auto player = std::make_shared<LocalPlayer>(nullptr, int(s), 100u + unsigned(s), playerTypeComputer,
                                                        "P" + std::to_string(s), "", states[s].cashLeft, true, false,
                                                        buttonNone);
            player->setMyRoundStartCash(states[s].cashLeft + states[s].contribution);
            player->setMyAction(states[s].action, false);
            player->setMyCardsValueInt(states[s].value);
            seats->push_back(player);
            pot += states[s].contribution;
        }
        board.setPlayerLists(seats, seats, seats);
        board.setPot(pot);
    }

    std::vector<int> won() const
    {
        std::vector<int> result;
        for (const auto &seat : *seats)
            result.push_back(seat->getLastMoneyWon());
        return result;
    }

    PlayerList seats;
    LocalBoard board;
    int pot = 0;
};

std::vector<unsigned> asVector(const std::list<unsigned> &list)
{
    return std::vector<unsigned>(list.begin(), list.end());
}

} // namespace

TEST(LocalBoard, DistributesLevelByLevel)
{
    struct Case
    {
        const char *name;
        std::vector<SeatState> seats;
        unsigned dealer;
        std::vector<int> won;
        std::vector<unsigned> winners;
    };
    const Case cases[] = {
        {"better hand takes all",
         {{100, playerActionCall, 200}, {100, playerActionCall, 300}}, 100, {0, 200}, {101}},
        {"short all-in with the best hand",
         {{100, playerActionAllIn, 900}, {300, playerActionCall, 300}, {300, playerActionCall, 200}}, 100,
         {300, 400, 0}, {100, 101}},
        // Folded 1, 1 and 2 against two tied winners with 2 each: levels of 5 and 3 chips,
        // paid together, 4 each.
        {"a level whose winners all have more in is carried",
         {{1, playerActionFold, 900}, {1, playerActionFold, 900}, {2, playerActionFold, 900},
          {2, playerActionCall, 500}, {2, playerActionCall, 500}},
         100, {0, 0, 0, 4, 4}, {103, 104}},
        {"the excess of an uncalled bet comes back",
         {{500, playerActionBet, 100}, {200, playerActionAllIn, 300}}, 100, {300, 400}, {100, 101}},
        {"three winners share evenly",
         {{5, playerActionCall, 300}, {5, playerActionCall, 300}, {5, playerActionCall, 300}}, 100, {5, 5, 5},
         {100, 101, 102}},
        // A folded chip makes 16 for three winners: the one extra chip goes to the winner
        // first after the dealer, and the dealer is paid last.
        {"odd chip to the first winner after the dealer",
         {{5, playerActionCall, 300}, {5, playerActionCall, 300}, {5, playerActionCall, 300},
          {1, playerActionFold, 900}},
         100, {5, 6, 5, 0}, {100, 101, 102}},
        {"odd chips: dealer paid last",
         {{3, playerActionCall, 300}, {3, playerActionCall, 300}, {1, playerActionFold, 900}}, 100, {3, 4, 0},
         {100, 101}},
        // Only the folder put in the top 25: nobody called it, so it goes back to him.
        {"a folded player's uncalled excess comes back",
         {{295, playerActionAllIn, 500}, {320, playerActionFold, 900}}, 100, {590, 25}, {100}},
        {"odd chips wrap past the last seat",
         {{3, playerActionCall, 300}, {3, playerActionCall, 300}, {1, playerActionFold, 900}}, 101, {4, 3, 0},
         {100, 101}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BoardFixture fixture(c.seats);
        fixture.board.distributePot(c.dealer);
        EXPECT_EQ(fixture.won(), c.won);
        EXPECT_EQ(asVector(fixture.board.getWinners()), c.winners);
        EXPECT_EQ(fixture.board.getPot(), 0);
    }
}

TEST(LocalBoard, AllInLoserEndsWithNothingAndInactiveSeatsArePaidNothing)
{
    BoardFixture fixture({{100, playerActionAllIn, 200}, {100, playerActionCall, 300, 50}, {0, playerActionNone, 999, 70}});
    fixture.seats->back()->setMyActiveStatus(false);
    fixture.board.distributePot(100);
    EXPECT_EQ(fixture.seats->front()->getMyCash(), 0);
    EXPECT_EQ(fixture.won(), (std::vector<int>{0, 200, 0}));
    EXPECT_EQ(fixture.seats->back()->getMyCash(), 70);
}

TEST(LocalBoard, WhoMustShow)
{
    struct Case
    {
        const char *name;
        std::vector<SeatState> seats;
        unsigned aggressor;
        bool allIn;
        std::vector<unsigned> show;
    };
    const Case cases[] = {
        {"all in: every unfolded player",
         {{100, playerActionAllIn, 100}, {100, playerActionFold, 900}, {100, playerActionCall, 300}}, 100, true,
         {100, 102}},
        // Seat 102 holds less than the aggressor; seat 100, visited last, ties the best hand.
        {"aggressor first, then only hands at least as good",
         {{100, playerActionCall, 300}, {100, playerActionBet, 200}, {100, playerActionCall, 100},
          {100, playerActionCall, 300}},
         101, false, {100, 101, 103}},
        {"a worse hand after a better one keeps its cards",
         {{100, playerActionCall, 100}, {100, playerActionBet, 200}, {100, playerActionCall, 300}}, 101, false,
         {101, 102}},
        {"a folded aggressor: the first unfolded player starts",
         {{100, playerActionCall, 200}, {100, playerActionFold, 900}, {100, playerActionCall, 300}}, 101, false,
         {100, 102}},
        {"a tie with a beaten hand shows only with more chips in",
         {{100, playerActionBet, 200}, {100, playerActionCall, 300}, {100, playerActionCall, 200},
          {150, playerActionAllIn, 200}},
         100, false, {100, 101, 103}},
        // Seat 102 is beaten by the aggressor, who covers its chips: it must not show, and its
        // hand must not stand between the two tied hands, so seat 103 shows for its share.
        {"a covered loser stays hidden and a tie for a side pot shows",
         {{40, playerActionBet, 100}, {20, playerActionAllIn, 200}, {30, playerActionAllIn, 50},
          {30, playerActionAllIn, 100}},
         100, false, {100, 101, 103}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BoardFixture fixture(c.seats);
        fixture.board.setAllInCondition(c.allIn);
        fixture.board.setLastActionPlayerID(c.aggressor);
        fixture.board.determinePlayerNeedToShowCards();
        EXPECT_EQ(asVector(fixture.board.getPlayerNeedToShowCards()), c.show);
    }
}

// Whatever the contributions, hands and last aggressor, nobody who is paid at the showdown
// keeps his cards hidden.
TEST(LocalBoard, EveryPlayerPaidAtTheShowdownShows)
{
    std::mt19937 random(7);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 3000; ++round) {
        std::vector<SeatState> states;
        const int players = pick(2, 6);
        for (int s = 0; s < players; ++s) {
            // A folded player's chips stay within every other's, so each level has a hand.
            const bool folded = s > 0 && pick(0, 4) == 0;
            states.push_back({folded ? 10 : 10 * pick(1, 6), folded ? playerActionFold : playerActionCall,
                              pick(1, 5), pick(0, 1) * 50});
        }
        BoardFixture fixture(states);
        fixture.board.setAllInCondition(false);
        const unsigned aggressor = 100u + unsigned(pick(0, players - 1));
        fixture.board.setLastActionPlayerID(aggressor);
        fixture.board.determinePlayerNeedToShowCards();
        const std::vector<unsigned> shown = asVector(fixture.board.getPlayerNeedToShowCards());
        fixture.board.distributePot(100);
        const std::vector<int> won = fixture.won();
        for (int s = 0; s < players; ++s) {
            // Chips that only folded players put in go back to them without a showdown.
            if (won[size_t(s)] == 0 || states[size_t(s)].action == playerActionFold)
                continue;
            std::string seats;
            for (const SeatState &st : states)
                seats += " (c=" + std::to_string(st.contribution) + " v=" + std::to_string(st.value) +
                         (st.action == playerActionFold ? " folded)" : ")");
            EXPECT_NE(std::find(shown.begin(), shown.end(), 100u + unsigned(s)), shown.end())
                << "seat " << s << " won " << won[size_t(s)] << " of" << seats << ", aggressor " << aggressor;
        }
        if (testing::Test::HasFailure())
            return;
    }
}

// The client's mirror of a network game: hand, betting rounds, board and seats.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/handinterface.h"
#include "engine/playerinterface.h"
#include "support/fakeguiinterface.h"
#include "net/client/clientenginefactory.h"

namespace {

// A game's worth of mirror objects built the way the game builds them: seats with unique
// ids 11, 12, ... (seat numbers 0, 1, ...), all of them active and running.
struct Mirror
{
    // The three lists share the same player objects, so a value set on a player through one list
    // shows in the others. The hand is not made here: a test calls newHand() when its seats are
    // prepared.
    explicit Mirror(int players, int cash = 1000)
    {
        board = factory->createBoard();
        for (int seat = 0; seat < players; ++seat)
            seats->push_back(factory->createPlayer(seat, idOf(seat), playerTypeHuman, "P" + std::to_string(seat),
                                                   "", cash, true, true, buttonNone));
        // Only the pointers are copied into these lists, so a test can take a player out of
        // running or active and still reach it through seats.
        active->assign(seats->begin(), seats->end());
        running->assign(seats->begin(), seats->end());
        board->setPlayerLists(seats, active, running);
    }

    static unsigned idOf(int seat) { return static_cast<unsigned>(11 + seat); }

    // Replaces the hand but keeps the board, the lists and the players, with whatever earlier
    // hands left on them. Tests that look for stale state call it twice for that reason.
    std::shared_ptr<HandInterface> newHand(unsigned dealer, int smallBlind = 10, int handId = 1)
    {
        hand = factory->createHand(factory, &gui, board, nullptr, seats, active, running, handId,
                                   static_cast<int>(seats->size()), dealer, smallBlind, 1000);
        return hand;
    }

    // Counts from the front of seats without a range check, so number must be below the player
    // count. Going through seats also finds players who have left running.
    std::shared_ptr<PlayerInterface> seat(int number) const { return *std::next(seats->begin(), number); }

    // Keeps the list order, so comparing the result checks the order of the running players as
    // well as who they are.
    std::list<unsigned> runningIds() const
    {
        std::list<unsigned> ids;
        for (const auto &p : *running)
            ids.push_back(p->getMyUniqueID());
        return ids;
    }

    // The hand receives this member's address, so it must outlive the hand. Being declared first,
    // it is destroyed last.
    FakeGuiInterface gui;
    std::shared_ptr<ClientEngineFactory> factory = std::make_shared<ClientEngineFactory>();
    PlayerList seats = std::make_shared<std::list<std::shared_ptr<PlayerInterface>>>();
    PlayerList active = std::make_shared<std::list<std::shared_ptr<PlayerInterface>>>();
    PlayerList running = std::make_shared<std::list<std::shared_ptr<PlayerInterface>>>();
    std::shared_ptr<BoardInterface> board;
    std::shared_ptr<HandInterface> hand;
};

TEST(ClientMirrorFactory, BuildsFiveRoundsAndSeatsAsAsked)
{
    Mirror m(3);
    // This player joins none of the lists. Its values differ from those the constructor gives its
    // seats, and the two flags differ from each other, so a swapped argument would show.
    const auto player = m.factory->createPlayer(4, 77, playerTypeComputer, "Bot", "a.png", 1500, false, true, 2);
    EXPECT_EQ(4, player->getMyID());
    EXPECT_EQ(77u, player->getMyUniqueID());
    EXPECT_EQ(playerTypeComputer, player->getMyType());
    EXPECT_EQ("Bot", player->getMyName());
    EXPECT_EQ("a.png", player->getMyAvatar());
    EXPECT_EQ(1500, player->getMyCash());
    EXPECT_FALSE(player->getMyActiveStatus());
    EXPECT_TRUE(player->getMyStayOnTableStatus());
    EXPECT_EQ(2, player->getMyButton());

    auto hand = m.newHand(Mirror::idOf(0), 25);
    // The order matters: the index of each round is compared with its GameState value. The
    // post-river round is missing here and is reached below through setCurrentRound().
    const std::vector<std::shared_ptr<BeRoInterface>> rounds = {hand->getPreflop(), hand->getFlop(), hand->getTurn(),
                                                                hand->getRiver()};
    for (size_t i = 0; i < rounds.size(); ++i)
        EXPECT_EQ(static_cast<GameState>(i), rounds[i]->getMyBeRoID());
    for (int round = gameStatePreflop; round <= gameStatePostRiver; ++round) {
        hand->setCurrentRound(static_cast<GameState>(round));
        const auto bero = hand->getCurrentBeRo();
        EXPECT_EQ(static_cast<GameState>(round), bero->getMyBeRoID());
        // The minimum raise starts at twice the small blind: 25 gives 50.
        EXPECT_EQ(50, bero->getMinimumRaise());
        EXPECT_TRUE(bero->getFirstRound());
        // The server drives the rounds: running one here changes nothing.
        bero->setHighestSet(40);
        // The ids run 11, 12, 13, so a nextPlayer() that really moved on would leave something
        // other than 12, and a reset would lose the 40 set above.
        bero->setCurrentPlayersTurnId(12);
        bero->run();
        bero->nextPlayer();
        bero->postRiverRun();
        bero->skipFirstRunGui();
        EXPECT_EQ(40, bero->getHighestSet());
        EXPECT_EQ(12u, bero->getCurrentPlayersTurnId());
        EXPECT_TRUE(bero->getFirstRound());
        // Choosing the current round, even post-river, leaves this value at its start.
        EXPECT_EQ(gameStatePreflop, hand->getRoundBeforePostRiver());
    }
    // The loop ended at post-river, so the comma expression first goes back to the river.
    // Comparing pointers shows that the current round is the very object getRiver() returns, not
    // another one with the same id.
    EXPECT_EQ(hand->getRiver(), (hand->setCurrentRound(gameStateRiver), hand->getCurrentBeRo()));
}

TEST(ClientMirrorHand, NewHandSetsButtonsStartCashAndClearsShowdownState)
{
    Mirror m(3);
    // These leftovers are set before the hand exists, so the checks below show what creating a
    // hand clears and what it takes over.
    m.seat(0)->setMyButton(buttonBigBlind);
    m.seat(1)->setMyCardsValueInt(9000);
    m.seat(2)->setMyCash(700);
    m.seat(2)->setMyCardsFlip(true, 0);
    m.newHand(Mirror::idOf(1));
    // Only the dealer gets a button on creation. The small and big blind are not worked out from
    // the dealer's seat, so seat 2 stays without one.
    EXPECT_EQ(buttonNone, m.seat(0)->getMyButton());
    EXPECT_EQ(buttonDealer, m.seat(1)->getMyButton());
    EXPECT_EQ(buttonNone, m.seat(2)->getMyButton());
    EXPECT_EQ(0, m.seat(1)->getMyCardsValueInt());
    // The start cash is the cash the player holds when the hand is created, here 700 and not the
    // 1000 of the other seats.
    EXPECT_EQ(700, m.seat(2)->getMyRoundStartCash());
    EXPECT_FALSE(m.seat(2)->getMyCardsFlip());
    // Turning the cards face down for a new hand must not write a log line.
    EXPECT_EQ(0, m.gui.count("logFlipHoleCardsMsg("));
    // "Nobody" is -1 for the previous player but 0 for the last action, whose id is unsigned.
    EXPECT_EQ(-1, m.hand->getPreviousPlayerID());
    EXPECT_EQ(0u, m.hand->getLastActionPlayerID());
    EXPECT_FALSE(m.hand->getAllInCondition());

    // A dealer who is not at the table leaves every button empty.
    m.newHand(99);
    // Seat 1 held the dealer button from the first hand, so this also shows that old buttons go
    // even when no new dealer is found.
    for (const auto &p : *m.active)
        EXPECT_EQ(buttonNone, p->getMyButton());
}

TEST(ClientMirrorHand, AllInAndAggressorOfAnEarlierHandDoNotDecideTheNextShowdown)
{
    Mirror m(3);
    m.newHand(Mirror::idOf(0));
    m.hand->setAllInCondition(true);
    m.hand->setLastActionPlayerID(Mirror::idOf(2));

    // Next hand: nobody bets, seat 0 holds the best hand and covers the others.
    m.newHand(Mirror::idOf(1));
    m.seat(0)->setMyCardsValueInt(900);
    m.seat(1)->setMyCardsValueInt(100);
    m.seat(2)->setMyCardsValueInt(200);
    // Everybody has put in 20. With no aggressor the check starts at seat 0 with 900; the hands
    // worth 100 and 200 are lower and have no higher stake, so they stay hidden.
    for (const auto &p : *m.active)
        p->setMyCash(p->getMyRoundStartCash() - 20);
    m.board->determinePlayerNeedToShowCards();
    // With a stale all-in flag everyone would show; with the stale aggressor seat 2 would.
    EXPECT_EQ(std::list<unsigned>{Mirror::idOf(0)}, m.board->getPlayerNeedToShowCards());
}

TEST(ClientMirrorHand, SwitchRoundsDropsFoldedAndAllInPlayers)
{
    struct Case
    {
        const char *name;
        std::vector<PlayerAction> actions;
        std::list<unsigned> running;
        // The turn id of the flop afterwards; 99 means that it was left alone.
        unsigned currentPlayer;
    };
    const PlayerAction F = playerActionFold, A = playerActionAllIn, C = playerActionCall, N = playerActionNone;
    // Each removal makes the predecessor current, and removing the first player wraps to the last.
    // When all three leave, removing 11 sets 13, removing 12 sets 13 again, and removing 13 leaves
    // an empty list, so 13 stays.
    const std::vector<Case> cases = {
        {"nobody leaves", {C, N, C}, {11, 12, 13}, 99},
        {"first leaves: the last is current", {F, C, C, N}, {12, 13, 14}, 14},
        {"middle leaves: its predecessor is current", {C, A, C}, {11, 13}, 11},
        {"last leaves", {C, C, F}, {11, 12}, 12},
        {"two leave: the later removal wins", {F, C, A, C}, {12, 14}, 12},
        {"everyone leaves: the last removal sets nobody", {F, A, F}, {}, 13},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Mirror m(static_cast<int>(c.actions.size()));
        m.newHand(Mirror::idOf(0));
        m.hand->setCurrentRound(gameStateFlop);
        // No seat has the id 99, so finding it afterwards proves that nothing was written.
        m.hand->getFlop()->setCurrentPlayersTurnId(99);
        for (size_t i = 0; i < c.actions.size(); ++i)
            m.seat(static_cast<int>(i))->setMyAction(c.actions[i]);
        m.hand->switchRounds();
        EXPECT_EQ(c.running, m.runningIds());
        EXPECT_EQ(c.currentPlayer, m.hand->getFlop()->getCurrentPlayersTurnId());
        // Only the current round gets the new turn id.
        EXPECT_EQ(0u, m.hand->getPreflop()->getCurrentPlayersTurnId());
        // Despite its name, switchRounds() does not move to the next round here; it only tidies
        // the running list.
        EXPECT_EQ(gameStateFlop, m.hand->getCurrentRound());
    }
}

TEST(ClientMirrorHand, FindsPlayersByUniqueId)
{
    Mirror m(3);
    // Seat 0 stays seated but no longer runs, so a lookup among the running players must miss it.
    m.running->pop_front();
    m.newHand(Mirror::idOf(0));
    EXPECT_EQ(m.seat(2), *m.hand->getSeatIt(Mirror::idOf(2)));
    EXPECT_EQ(m.seat(1), *m.hand->getRunningPlayerIt(Mirror::idOf(1)));
    // A miss returns the end of the list that was searched. The comparison is valid only because
    // the hand searches this very list and not a copy, as iterators of different lists must not be
    // compared.
    EXPECT_EQ(m.running->end(), m.hand->getRunningPlayerIt(Mirror::idOf(0)));
    EXPECT_EQ(m.seats->end(), m.hand->getSeatIt(5));
    EXPECT_EQ(m.active->end(), m.hand->getActivePlayerIt(5));
}

TEST(ClientMirrorBoard, CollectsSetsOfEverySeatIntoThePot)
{
    Mirror m(4);
    m.newHand(Mirror::idOf(0));
    m.seat(0)->setMySetAbsolute(20);
    m.seat(1)->setMySetAbsolute(40);
    // A relative amount, which must not enter the total: the sets add up to 20 + 40 + 0 + 5 = 65,
    // not 80.
    m.seat(1)->setMySet(15);
    m.seat(3)->setMySetAbsolute(5);
    m.seat(3)->setMyActiveStatus(false);
    // Seat 3 is now inactive and out of the active list, yet its 5 chips still belong in the pot.
    // Summing over active instead of seats would lose them.
    m.active->pop_back();
    m.board->setPot(100);

    // Only adds up the sets; the pot changes in collectPot(), which also clears them.
    m.board->collectSets();
    EXPECT_EQ(65, m.board->getSets());
    EXPECT_EQ(100, m.board->getPot());

    m.board->collectPot();
    EXPECT_EQ(165, m.board->getPot());
    EXPECT_EQ(0, m.board->getSets());
    for (const auto &p : *m.seats) {
        EXPECT_EQ(0, p->getMySet());
        EXPECT_EQ(0, p->getMyLastRelativeSet());
    }
    // Has no effect in the mirror: neither the pot nor the winner's cash changes.
    m.board->distributePot(Mirror::idOf(0));
    EXPECT_EQ(165, m.board->getPot());
    EXPECT_EQ(1000, m.seat(0)->getMyCash());
}

// Seat 0 is the last aggressor (value 500, stake 100) unless a case says otherwise.
TEST(ClientMirrorBoard, WorksOutWhoMustShow)
{
    struct Seat
    {
        int value;
        // What the seat has put in during the hand, expressed below as the cash missing from its
        // start cash of 1000.
        int stake;
        PlayerAction action;
    };
    struct Case
    {
        const char *name;
        std::vector<Seat> seats;
        bool allIn;
        unsigned lastAction;
        std::list<unsigned> showers;
    };
    const PlayerAction F = playerActionFold, C = playerActionCall, R = playerActionRaise;
    // The check starts at the aggressor and goes round once. A player shows unless one hand
    // already shown is both better and backed by at least the same stake. In the last case 300
    // with stake 200 starts, 800 shows, and 200 with stake 100 is hidden by the first hand,
    // although the best one put in only 50. Comparing with the best hand alone would wrongly show
    // it.
    const std::vector<Case> cases = {
        {"higher value shows", {{500, 100, R}, {600, 100, C}}, false, 11, {11, 12}},
        {"equal value shows", {{500, 100, R}, {500, 100, C}}, false, 11, {11, 12}},
        {"lower value with higher stake shows", {{500, 100, R}, {400, 150, C}}, false, 11, {11, 12}},
        {"lower value covered stays hidden", {{500, 100, R}, {400, 100, C}}, false, 11, {11}},
        {"all-in: every player still in, sorted", {{100, 50, C}, {900, 50, F}, {300, 50, C}, {200, 50, C}}, true, 13,
         {11, 13, 14}},
        {"folded aggressor: first player still in starts", {{900, 100, F}, {200, 100, C}, {300, 100, C}}, false, 11,
         {12, 13}},
        {"aggressor not in the list: first player still in starts", {{200, 100, C}, {100, 100, C}}, false, 42, {11}},
        {"the ring wraps to players before the aggressor", {{700, 100, C}, {300, 100, R}, {500, 100, C}}, false, 12,
         {11, 12, 13}},
        {"a loser covered by a better hand stays hidden, though a short all-in above it put in less",
         {{300, 200, R}, {800, 50, C}, {200, 100, C}},
         false,
         11,
         {11, 12}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Mirror m(static_cast<int>(c.seats.size()), 1000);
        // Must come before the cash is lowered: the hand records 1000 as start cash, and the
        // difference becomes the stake. In the other order every stake would be zero.
        m.newHand(Mirror::idOf(0));
        for (size_t i = 0; i < c.seats.size(); ++i) {
            const auto p = m.seat(static_cast<int>(i));
            p->setMyCardsValueInt(c.seats[i].value);
            p->setMyCash(1000 - c.seats[i].stake);
            p->setMyAction(c.seats[i].action);
        }
        m.hand->setAllInCondition(c.allIn);
        m.hand->setLastActionPlayerID(c.lastAction);
        // Ids that no seat has, to show that the old list is replaced and not added to.
        m.board->setPlayerNeedToShowCards({1, 2, 3});
        m.board->determinePlayerNeedToShowCards();
        EXPECT_EQ(c.showers, m.board->getPlayerNeedToShowCards());
        for (size_t i = 0; i < c.seats.size(); ++i) {
            const unsigned id = Mirror::idOf(static_cast<int>(i));
            const bool listed = std::find(c.showers.begin(), c.showers.end(), id) != c.showers.end();
            // The player's own answer must agree with the board's list for every seat, hidden ones
            // included.
            EXPECT_EQ(listed, m.seat(static_cast<int>(i))->checkIfINeedToShowCards()) << "seat " << i;
        }
    }
}

TEST(ClientMirrorPlayer, SetsAreTotalsAndRelativeAmountsAreOnlyRemembered)
{
    Mirror m(1, 900);
    const auto p = m.seat(0);
    p->setMySetAbsolute(100);
    p->setMySet(50);
    // The total stays 100, not 150, and the cash stays 900: neither setter takes chips from the
    // player.
    EXPECT_EQ(100, p->getMySet());
    EXPECT_EQ(900, p->getMyCash());
    EXPECT_EQ(50, p->getMyLastRelativeSet());
    p->setMySetNull();
    EXPECT_EQ(0, p->getMySet());
    EXPECT_EQ(0, p->getMyLastRelativeSet());
}

TEST(ClientMirrorPlayer, StatisticsWindowsKeepTheLatestValues)
{
    Mirror m(2);
    const auto p = m.seat(0);
    for (int v : {10, 20, 30, 40, 50})
        p->setMyAverageSets(v);
    // The average covers the last four values: (20 + 30 + 40 + 50) / 4 = 35. With the first value
    // still in it would be 30.
    EXPECT_EQ(35, p->getMyAverageSets());
    for (int v : {1, 1, 1, 2})
        p->setMyAverageSets(v);
    // 5 / 4 is cut to 1 by integer division.
    EXPECT_EQ(1, p->getMyAverageSets());

    const auto q = m.seat(1);
    EXPECT_EQ(0, q->getMyAggressive());
    for (int i = 0; i < 8; ++i)
        q->setMyAggressive(true);
    // Counts the aggressive entries among the last seven, so the eighth adds nothing. Three
    // passive ones then push out three, which leaves 4.
    EXPECT_EQ(7, q->getMyAggressive());
    for (int i = 0; i < 3; ++i)
        q->setMyAggressive(false);
    EXPECT_EQ(4, q->getMyAggressive());
}

TEST(ClientMirrorPlayer, FlippingCardsWritesTheLogLineOfItsMode)
{
    struct Case
    {
        bool flip;
        int mode;
        const char *line; // empty: no line
    };
    const std::vector<Case> cases = {
        {true, 1, "logFlipHoleCardsMsg(P0,7,33,4242,shows)"},
        {true, 2, "logFlipHoleCardsMsg(P0,7,33,-1,shows)"},
        {true, 3, "logFlipHoleCardsMsg(P0,7,33,4242,has)"},
        {true, 0, ""},
        {true, 4, ""},
        {false, 1, ""},
        {false, 3, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.flip) + "/" + std::to_string(c.mode));
        Mirror m(1);
        m.newHand(Mirror::idOf(0));
        const auto p = m.seat(0);
        int cards[2] = {7, 33};
        p->setMyCards(cards);
        p->setMyCardsValueInt(4242);
        // Drops whatever the setup reported, as the snapshot must hold just the one line of the
        // flip.
        m.gui.clear();
        p->setMyCardsFlip(c.flip, c.mode);
        // The flag is stored in every mode, also in those that write nothing.
        EXPECT_EQ(c.flip, p->getMyCardsFlip());
        if (*c.line)
            EXPECT_EQ(std::vector<std::string>{c.line}, m.gui.snapshot());
        else
            EXPECT_TRUE(m.gui.snapshot().empty());
    }

    // A seat that no hand has been given yet has nowhere to write.
    Mirror bare(1);
    bare.seat(0)->setMyCardsFlip(true, 1);
    EXPECT_TRUE(bare.seat(0)->getMyCardsFlip());
    // Whether to show is decided through the hand, so without one the answer is no.
    EXPECT_FALSE(bare.seat(0)->checkIfINeedToShowCards());
    EXPECT_TRUE(bare.gui.snapshot().empty());
}

// The client thread writes in the order board -> seats and hand -> board/seats/round while the
// GUI thread reads seat -> hand -> board; neither may ever wait on the other.
TEST(ClientMirrorLock, ClientAndGuiThreadOrdersNeverDeadlock)
{
    // Shared, because the detached threads may still run after a failed assertion has left this
    // function; their copies keep the mirror alive.
    auto m = std::make_shared<Mirror>(6);
    m->newHand(Mirror::idOf(0));
    for (int i = 0; i < 6; ++i)
        m->seat(i)->setMyCardsValueInt(100 * (i + 1));

    struct Progress
    {
        std::mutex mutex;
        std::condition_variable changed;
        int finished = 0;
    };
    auto progress = std::make_shared<Progress>();
    const int rounds = 20000;
    // Copies the pointer to the progress, so that a late thread does not touch a destroyed mutex.
    auto finish = [progress] {
        std::lock_guard<std::mutex> lock(progress->mutex);
        ++progress->finished;
        progress->changed.notify_all();
    };

    // Detached, so that a deadlock fails the test instead of hanging the program.
    std::thread client([m, finish] {
        // The all-in flag is set in every third pass only, so both ways of working out the showers
        // run against the reader.
        for (int i = 0; i < rounds; ++i) {
            m->hand->setLastActionPlayerID(Mirror::idOf(i % 6));
            m->hand->setAllInCondition(i % 3 == 0);
            m->board->determinePlayerNeedToShowCards();
            m->seat(i % 6)->setMySetAbsolute(i % 50);
            m->board->collectPot();
            m->hand->getCurrentBeRo()->setHighestSet(i);
        }
        finish();
    });
    std::thread gui([m, finish] {
        long pot = 0;
        for (int i = 0; i < rounds; ++i) {
            m->seat(i % 6)->checkIfINeedToShowCards();
            m->hand->getCurrentBeRo()->getHighestSet();
            pot += m->board->getPot();
        }
        EXPECT_GE(pot, 0);
        finish();
    });
    client.detach();
    gui.detach();

    std::unique_lock<std::mutex> lock(progress->mutex);
    // The condition is tested before the first wait and under the mutex, so threads that finish
    // early are not missed.
    const bool done =
        progress->changed.wait_for(lock, std::chrono::seconds(60), [&] { return progress->finished == 2; });
    ASSERT_TRUE(done) << "the two threads are waiting on each other";
    // Nothing in this test calls collectSets(), so the pot grows only if collectPot() takes the
    // seats' sets itself.
    EXPECT_GT(m->board->getPot(), 0);
}

} // namespace

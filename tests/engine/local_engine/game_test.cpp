/*
 * Plays whole games on an EngineTable and checks what the game keeps between hands: the small
 * blind's growth, the seats and their lookup, and the dealer's move. Most tests install a
 * fold-everything decision first, then call playHand, so hands end without betting and only the
 * game's own bookkeeping shows. Blinds and dealer are read from the current hand after it has been
 * played. The refusal test builds a Game directly, because the constructor itself must throw.
 */
#include <gtest/gtest.h>

#include "core/monotonicclock.h"
#include "engine/handinterface.h"
#include "engine/localexception.h"
#include "support/enginetable.h"

namespace {

// Time stands still until a test moves it, so results don't depend on how long the hands take to
// run.
class ManualClock : public MonotonicClock
{
public:
    int64_t nowMicroseconds() const override { return now; }
    // The cast comes before the multiplication because microseconds outgrow a 32-bit int after
    // about 35 minutes. 2:30 becomes 150 * 1000000.
    void setMinutes(int minutes, int seconds = 0) { now = (int64_t(minutes) * 60 + seconds) * 1000000; }
    int64_t now = 0;
};

// Every seat folds whenever it is asked, so each hand ends at once with the big blind.
void foldEverything(EngineTable &table)
{
    // Must be installed before the first playHand, since the driver asks this callback for each
    // decision.
    table.driver.decide = [](PlayerInterface &, HeadlessDriver::Decision &d) {
        d.action = playerActionFold;
        return true;
    };
}

// Entry h is the blind hand h + 1 was played with: it is read after playHand, while that hand is
// still the current one.
std::vector<int> blindsOfHands(EngineTable &table, int hands)
{
    std::vector<int> blinds;
    for (int h = 0; h < hands; ++h) {
        table.driver.playHand();
        blinds.push_back(table.game->getCurrentHand()->getSmallBlind());
    }
    return blinds;
}

} // namespace

TEST(Game, BlindRaisesByHands)
{
    struct Case
    {
        const char *name;
        int every;
        int raiseMode;
        std::list<int> manual;
        int afterMode;
        int afterValue;
        int gameStartCash;
        std::vector<int> expected;
    };
    // In the second row hand 1 keeps the starting 10, hands 2 and 3 take 15 and 25 from the list,
    // then 10 is added each time: 35, 45. In the capped doubling 1280 would become 2560 and is cut
    // to 2000. In the last row 5000 is cut to 2000, but the next entry, 30, still applies, so a
    // manual list may also lower the blind.
    const Case cases[] = {
        {"doubling every 3 hands", 3, raiseModeDoubleBlinds, {}, afterManualBlindsDouble, 0, 1000000,
         {10, 10, 10, 20, 20, 20, 40}},
        {"manual list, then by value", 1, raiseModeManualBlinds, {15, 25}, afterManualBlindsRaiseByValue, 10, 1000000,
         {10, 15, 25, 35, 45}},
        {"manual list, then doubling", 1, raiseModeManualBlinds, {15}, afterManualBlindsDouble, 0, 1000000,
         {10, 15, 30, 60}},
        {"manual list, then kept", 1, raiseModeManualBlinds, {15}, afterManualBlindsKeepLast, 0, 1000000,
         {10, 15, 15, 15}},
        // Start cash 1000 and four players: never above 2000, also from the manual list.
        {"doubling capped", 1, raiseModeDoubleBlinds, {}, afterManualBlindsDouble, 0, 1000,
         {10, 20, 40, 80, 160, 320, 640, 1280, 2000, 2000}},
        {"manual value capped", 1, raiseModeManualBlinds, {5000, 30}, afterManualBlindsKeepLast, 0, 1000,
         {10, 2000, 30, 30}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GameData data = EngineTable::defaultGameData();
        data.startCash = c.gameStartCash;
        data.raiseSmallBlindEveryHands = c.every;
        data.raiseMode = c.raiseMode;
        data.manualBlindsList = c.manual;
        data.afterManualBlindsMode = c.afterMode;
        data.afterManualBlindsRaiseValue = c.afterValue;
        // The players' own stacks are deep, so the cap comes from the game's start cash alone.
        EngineTable table({10000000, 10000000, 10000000, 10000000}, 0, data);
        // Each case gets a new table, so no hand count or used-up list carries over.
        foldEverything(table);
        EXPECT_EQ(blindsOfHands(table, int(c.expected.size())), c.expected);
    }
}

TEST(Game, BlindRaisesByWholeMinutesOnTheMonotonicClock)
{
    // Declared before the scope and the table, so it is destroyed after both.
    ManualClock clock;
    ScopedMonotonicClock installed(clock);
    GameData data = EngineTable::defaultGameData();
    data.raiseIntervalMode = raiseIntervalMinutes;
    data.raiseSmallBlindEveryMinutes = 2;
    EngineTable table({-1, -1, -1}, 0, data);
    foldEverything(table);

    // 1:59 counts as one whole minute, so the blind stays at 10. The raise seen at 2:30 doesn't
    // shift the next one to 4:30: it comes at 4:00.
    const struct
    {
        int minutes;
        int seconds;
        int blind;
    } hands[] = {{0, 0, 10}, {1, 59, 10}, {2, 30, 20}, {3, 59, 20}, {4, 0, 40}, {5, 59, 40}, {6, 1, 80}};
    for (const auto &h : hands) {
        // The clock moves before the hand is played, because the blind is settled for the hand as
        // a whole.
        clock.setMinutes(h.minutes, h.seconds);
        table.driver.playHand();
        EXPECT_EQ(table.game->getCurrentHand()->getSmallBlind(), h.blind) << h.minutes << ":" << h.seconds;
    }
}

TEST(Game, SeatsFromRecordsAndEmptySeats)
{
    EngineTable table({-1, 0, 500}, 2);
    const auto &seats = *table.game->getSeatsList();
    // Three records still give ten seats; the rest are empty, with id 0 and no name.
    ASSERT_EQ(seats.size(), 10u);
    EXPECT_EQ(table.seat(0)->getMyUniqueID(), 100u);
    EXPECT_EQ(table.seat(0)->getMyCash(), 1000);
    EXPECT_EQ(table.seat(1)->getMyCash(), 0);
    EXPECT_EQ(table.seat(2)->getMyCash(), 500);
    EXPECT_EQ(table.seat(5)->getMyUniqueID(), 0u);
    EXPECT_EQ(table.seat(5)->getMyName(), "");
    EXPECT_FALSE(table.seat(5)->getMyActiveStatus());
    // Before the first hand the seat without chips still counts as active.
    EXPECT_EQ(table.game->getActivePlayerList()->size(), 3u);
    EXPECT_EQ(table.game->getPlayerByUniqueId(102), table.seat(2));
    // 2 is a seat number; lookup goes by unique id, which is 102 for that seat.
    EXPECT_EQ(table.game->getPlayerByUniqueId(2), nullptr);

    // The seat that starts without chips leaves the active list for good.
    foldEverything(table);
    table.driver.playHand();
    EXPECT_EQ(table.game->getActivePlayerList()->size(), 2u);
    EXPECT_FALSE(table.seat(1)->getMyActiveStatus());
}

TEST(Game, PlayerByNameFindsTheLowerSeat)
{
    EngineTable table({-1, -1, -1}, 0);
    // Seat 2 is named first, so a search in naming order would return the wrong twin.
    table.seat(2)->setMyName("Twin");
    table.seat(1)->setMyName("Twin");
    EXPECT_EQ(table.game->getPlayerByName("Twin"), table.seat(1));
    EXPECT_EQ(table.game->getPlayerByName("twin"), nullptr);
}

TEST(Game, UnknownStartDealerIsRefused)
{
    PlayerDataList players;
    players.push_back(std::make_shared<PlayerData>(100, 0, playerTypeHuman, playerRightsNormal, false));
    StartData start;
    start.numberOfPlayers = 1;
    start.startDealerPlayerId = 0; // seat number, not the unique id
    FakeGuiInterface gui;
    try {
        // The only player has id 100, so dealer id 0 matches nobody.
        Game game(&gui, nullptr, players, GameData(), start, 1, nullptr);
        FAIL() << "no exception";
    } catch (const LocalException &e) {
        EXPECT_EQ(e.GetErrorId(), ERR_DEALER_NOT_FOUND);
    }
}

TEST(Game, DealerMovesToTheNextSeatThatStillPlays)
{
    EngineTable table({-1, -1, -1, 0, -1, -1}, 2);
    foldEverything(table);
    table.driver.playHand();
    EXPECT_EQ(table.game->getCurrentHand()->getDealerPosition(), 102);
    // After the hand the game already points to the next dealer, while the finished hand keeps its
    // own, 102.
    EXPECT_EQ(table.game->getDealerPosition(), 104u); // seat 3 had no chips
    table.driver.playHand();
    EXPECT_EQ(table.game->getCurrentHand()->getDealerPosition(), 104);
}

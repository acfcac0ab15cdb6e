// A server that sends what no table can be: the client reports a clear error, closes the
// connection and never shows a wrong table or waits for ever.
#include <functional>

#include <gtest/gtest.h>

#include "net/client/handscript.h"

using namespace handscript;

namespace {

struct BadInput
{
    const char *name;
    // Sent once the first hand has started and both blinds are posted (seats 1 and 2 of 3).
    std::function<void(ScriptedTable &)> send;
    int error;
};

const BadInput badInputs[] = {
    {"turn of a player without a seat", [](ScriptedTable &t) { t.server.Send(Turn(999, 0)); }, 115},
    // Empty seats carry the id 0, which the transport already refuses.
    {"action of an empty seat", [](ScriptedTable &t) { t.server.Send(ActionDone(0, 0, 1, 0, 0, 20, 20)); }, 16},
    {"chips that appear from nowhere",
     [](ScriptedTable &t) { t.server.Send(ActionDone(t.Id(0), 0, playerActionCall, 20, 2000, 20, 20)); }, 18},
    {"a set above the highest set",
     [](ScriptedTable &t) { t.server.Send(ActionDone(t.Id(0), 0, playerActionCall, 40, 1960, 20, 20)); }, 18},
    {"an amount beyond any stack",
     [](ScriptedTable &t) { t.server.Send(ActionDone(t.Id(0), 0, playerActionCall, 20, 0x80000000u, 20, 20)); },
     18},
    {"all-in cards of a stranger", [](ScriptedTable &t) { t.server.Send(AllInShow({{t.Id(0), 1, 2}, {999, 3, 4}})); },
     115},
    {"more won than the pot",
     [](ScriptedTable &t) { t.server.Send(WonWithoutShowdown(t.Id(0), 31, 2031)); }, 18},
    {"winnings that do not reach the cash",
     [](ScriptedTable &t) { t.server.Send(WonWithoutShowdown(t.Id(0), 30, 2100)); }, 18},
    {"showdown of a stranger",
     [](ScriptedTable &t) { t.server.Send(Showdown({{t.Id(1), 1, 2, 30, 2020, 5}, {777, 3, 4, 0, 0, 1}})); }, 115},
    {"a server that stops in the middle of the hand", [](ScriptedTable &t) { t.server.CloseConnection(); }, 16},
};

} // namespace

TEST(ClientHandBadInput, EndsTheConnectionWithAClearError)
{
    for (const BadInput &tc : badInputs) {
        SCOPED_TRACE(tc.name);
        ScriptedTable t(3, 0);
        t.StartGame(0);
        t.Step(HandStart(0, 1, 10, {0, 0, 0}), 1, "SignalNetClientGameInfo(10)");
        t.Step(ActionDone(t.Id(1), netStatePreflopSmallBlind, 0, 10, 1990, 20, 20), 1);
        t.Step(ActionDone(t.Id(2), netStatePreflopBigBlind, 0, 20, 1980, 20, 20), 1);
        tc.send(t);
        ASSERT_TRUE(t.c.gui.waitForCount("SignalNetClientError(", 1));
        EXPECT_EQ(t.c.gui.count("SignalNetClientError(" + std::to_string(tc.error) + ",0)"), 1);
        EXPECT_TRUE(t.server.WaitForClose());
        // Nothing of the broken message reached the table as a result.
        EXPECT_EQ(t.c.gui.count("SignalNetClientGameInfo(11)") + t.c.gui.count("SignalNetClientGameInfo(15)"), 0);
        EXPECT_EQ(t.c.gui.count("postRiverRunAnimation1("), 0);
    }
}

TEST(ClientHandBadInput, HandStartsThatNameNoSeatChangeNothing)
{
    struct Case
    {
        const char *name;
        std::vector<int> states;
        unsigned smallBlind;
        int error;
    };
    const Case cases[] = {
        {"more seat states than seats", {0, 0, 0, 0}, 10, 18},
        {"no small blind (refused by the transport)", {0, 0, 0}, 0, 16},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        ScriptedTable t(3, 1);
        t.StartGame(0);
        t.server.Send(HandStart(0, 1, tc.smallBlind, tc.states));
        ASSERT_TRUE(t.c.gui.waitForCount("SignalNetClientError(", 1));
        EXPECT_EQ(t.c.gui.count("SignalNetClientError(" + std::to_string(tc.error) + ",0)"), 1);
        EXPECT_EQ(t.c.gui.count("prepareForNewHand("), 0);
        EXPECT_TRUE(t.server.WaitForClose());
    }
}

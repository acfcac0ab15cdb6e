#include <iostream>
#include <random>

#include <gtest/gtest.h>

#include "engine/game.h"
#include "handchecker.h"
#include "net/servergame/servergamestate.h"
#include "scriptedplayers.h"
#include "support/testrandomsource.h"

namespace {

using T = TavolexMessage;

// Humans who fold, check, call, raise or go all in at random, and now and then send a request
// the table must refuse (a wrong amount, a foreign round) or do not answer at all.
ScriptedPlayers::Policy RandomHuman(std::mt19937 &random)
{
    return [&random](PlayerInterface &seat, BeRoInterface &round) {
        const int missing = round.getHighestSet() - seat.getMySet();
        switch (random() % 12) {
        case 0:
            return ScriptedPlayers::Move{1, 0};
        case 1:
            return ScriptedPlayers::Move{5, static_cast<uint32_t>(missing + round.getMinimumRaise())};
        case 2:
            return ScriptedPlayers::Move{6, 0};
        case 3:
            return ScriptedPlayers::Move{3, 1}; // a call of one chip: refused, then the time-out acts
        case 4:
            return ScriptedPlayers::Move{5, 0xFFFFFFF0u};
        default:
            return ScriptedPlayers::CallOrCheck(seat, round);
        }
    };
}

struct Mix
{
    int seats;
    int humans;
    int hands;
};

class ServerTableStress : public ::testing::TestWithParam<Mix>
{
};

// Every hand's result, as sent and as kept in the stacks, is checked against the reference
// payout of the same cards and contributions.
TEST_P(ServerTableStress, HundredsOfHandsKeepEveryChipAndPayAsTheReference)
{
    const Mix mix = GetParam();
    SeededRandomSource source(1000 + unsigned(mix.seats));
    ScopedRandomSource installed(source);
    std::mt19937 random(static_cast<unsigned>(mix.seats));
    GameData data = TableRig::Settings(mix.seats, 1000, 5, 5);
    data.raiseSmallBlindEveryHands = 1000; // long games: the blinds stay low
    int handsPlayed = 0;
    int games = 0;
    int showdowns = 0, sidePots = 0, splitPots = 0, refunds = 0, checked = 0;
    while (handsPlayed < mix.hands) {
        TableRig rig(data);
        ScriptedPlayers players(rig);
        HandChecker checker(rig, 1, 1000);
        for (int h = 1; h <= mix.humans; ++h) {
            rig.JoinNew(unsigned(h), "human" + std::to_string(h));
            players.Add(unsigned(h), RandomHuman(random));
        }
        rig.Send(rig.sessions[1], ClientPackets::Start(1, true));
        for (int h = 1; h <= mix.humans; ++h)
            rig.Send(rig.sessions[unsigned(h)], ClientPackets::StartAck(1));
        ASSERT_TRUE(rig.game->IsRunning());
        const int total = mix.seats * 1000;
        bool gameOver = false;
        players.onPacket = [&](unsigned id, const NetPacket &p) {
            const auto type = p.GetEnvelope()->messagetype();
            if (id != 1)
                return;
            checker.OnPacket(p);
            if (type == T::Type_EndOfHandShowCardsMessage || type == T::Type_EndOfHandHideCardsMessage) {
                ++handsPlayed;
                if (rig.game->IsRunning()) {
                    EXPECT_EQ(rig.ChipsInPlay(), total) << "hand " << handsPlayed;
                }
            }
            if (type == T::Type_EndOfGameMessage)
                gameOver = true;
        };
        players.RunUntil([&] { return gameOver || handsPlayed >= mix.hands; }, 48LL * 3600 * 1000);
        EXPECT_TRUE(rig.lobby->errors.empty());
        EXPECT_NE(&rig.game->GetState(), &ServerGameStateFinal::Instance());
        checked += checker.handsChecked;
        showdowns += checker.showdowns;
        sidePots += checker.sidePots;
        splitPots += checker.splitPots;
        refunds += checker.refunds;
        ++games;
        ASSERT_LT(games, 200);
    }
    // The check saw every hand, and the run reached the cases where paying out is hard.
    EXPECT_EQ(checked, handsPlayed);
    EXPECT_GT(showdowns, 0);
    EXPECT_GT(sidePots, 0);
    std::cout << "hands " << checked << ", showdowns " << showdowns << ", side pots " << sidePots
              << ", split pots " << splitPots << ", chips handed back " << refunds << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Seats, ServerTableStress,
                         ::testing::Values(Mix{2, 1, 300}, Mix{6, 3, 300}, Mix{10, 4, 300}),
                         [](const ::testing::TestParamInfo<Mix> &info) {
                             return std::to_string(info.param.seats) + "Seats";
                         });

} // namespace

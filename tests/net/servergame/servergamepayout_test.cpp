#include <gtest/gtest.h>

#include "engine/game.h"
#include "handchecker.h"
#include "scriptedplayers.h"
#include "support/fixeddeck.h"

namespace {

using T = TavolexMessage;

// The board is a straight nobody can beat, so every hand that stays in splits the pot. The
// dealer and the small blind fold, the big blind and the player after him check it down:
// 25 chips between two winners, and the odd chip goes to the first winner after the dealer,
// the big blind (counting the other way round it would be the other winner).
TEST(ServerTablePayout, SplitPotGivesTheOddChipToTheFirstWinnerAfterTheDealer)
{
    FixedDeck deck(FixedDeck::make("Ad Kc Qh Js Td", {"2c 3c", "2h 3h", "4c 5c", "4h 5h"}));
    ScopedRandomSource installed(deck);
    TableRig rig(TableRig::Settings(4, 1000, 5, 20));
    ScriptedPlayers players(rig);
    auto buttonsFold = [](PlayerInterface &seat, BeRoInterface &round) {
        if (seat.getMyButton() == buttonDealer || seat.getMyButton() == buttonSmallBlind)
            return ScriptedPlayers::Move{1, 0};
        return ScriptedPlayers::CallOrCheck(seat, round);
    };
    for (unsigned id : {1u, 2u, 3u, 4u}) {
        rig.JoinNew(id, "p" + std::to_string(id));
        players.Add(id, buttonsFold);
    }
    rig.Send(rig.sessions[1], ClientPackets::Start(1, false));
    for (unsigned id : {1u, 2u, 3u, 4u})
        rig.Send(rig.sessions[id], ClientPackets::StartAck(1));
    ASSERT_TRUE(rig.game->GetGame());
    unsigned bigBlind = 0, afterBigBlind = 0;
    for (const auto &seat : *rig.game->GetGame()->getActivePlayerList()) {
        if (seat->getMyButton() == buttonBigBlind)
            bigBlind = seat->getMyUniqueID();
        if (seat->getMyButton() == buttonNone)
            afterBigBlind = seat->getMyUniqueID();
    }
    ASSERT_NE(bigBlind, 0u);
    ASSERT_NE(afterBigBlind, 0u);

    HandChecker checker(rig, 1, 1000);
    std::map<unsigned, unsigned> won;
    bool ended = false;
    players.onPacket = [&](unsigned id, const NetPacket &packet) {
        if (id != 1)
            return;
        checker.OnPacket(packet);
        if (packet.GetEnvelope()->messagetype() != T::Type_EndOfHandShowCardsMessage)
            return;
        ended = true;
        for (const PlayerResult &r : packet.GetEnvelope()->endofhandshowcardsmessage().playerresults())
            won[r.playerid()] = r.moneywon();
    };
    ASSERT_TRUE(players.RunUntil([&] { return ended; }, 120000));
    EXPECT_EQ(won, (std::map<unsigned, unsigned>{{bigBlind, 13u}, {afterBigBlind, 12u}}));
    EXPECT_EQ(checker.handsChecked, 1);
    EXPECT_EQ(checker.splitPots, 1);
}

} // namespace

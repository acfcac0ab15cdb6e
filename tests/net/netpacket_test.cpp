/*
 * Checks the packet wrapper around the protobuf envelope: building it from bytes, telling user
 * activity from other traffic, and translating game settings and error codes. Settings go from
 * GameData into NetGameInfo with SetGameData, through serialized bytes, and back with GetGameData.
 * The error tests run the same rows in both directions and then probe codes outside them.
 */
#include <list>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/gamedata.h"
#include "net/netpacket.h"
#include "support/hexbytes.h"

namespace {

TEST(NetPacket, CreateNeedsBytesATypeAndEveryRequiredField)
{
    // In protobuf encoding 08 is the tag of field 1 as a varint, and hex 44 is 68, the number of
    // the reset-timeout type. These two bytes are thus a complete envelope without a payload.
    const std::string reset = hexBytes("08 44");
    EXPECT_FALSE(NetPacket::Create(nullptr, 5));
    EXPECT_FALSE(NetPacket::Create(reset.data(), 0));
    auto packet = NetPacket::Create(reset.data(), reset.size());
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->GetEnvelope()->messagetype(), TavolexMessage::Type_ResetTimeoutMessage);
    EXPECT_EQ(packet->ToString(), reset);

    // A packet may hold no envelope at all; text output and the activity question must both cope
    // with that.
    NetPacket adoptedNull(nullptr);
    EXPECT_EQ(adoptedNull.ToString(), "NULL");
    EXPECT_FALSE(adoptedNull.IsClientActivity());
}

TEST(NetPacket, ExactlyTheTwelveUserActionsCountAsClientActivity)
{
    // Type numbers as sent on the wire. Adding a type that a user triggers means adding it here
    // too, since the loop compares each number from 1 to 81 in both directions.
    const std::set<int> activity = {2, 20, 21, 22, 23, 30, 31, 34, 36, 63, 68, 71};
    for (int type = 1; type <= 81; ++type) {
        NetPacket packet;
        packet.GetEnvelope()->set_messagetype(static_cast<TavolexMessage_TavolexMessageType>(type));
        EXPECT_EQ(packet.IsClientActivity(), activity.count(type) == 1) << "type " << type;
    }
}

// The numbers differ from one another, so two fields swapped on the way show up as a mismatch.
// Both raise intervals are filled although the mode selects one, which lets the test see that the
// other is dropped.
GameData fullSettings(int raiseIntervalMode)
{
    GameData data;
    data.gameType = gameTypeInviteOnly;
    data.allowSpectators = false;
    data.numberOfPlayers = 7;
    data.startCash = 12345;
    data.firstSmallBlind = 25;
    data.raiseIntervalMode = raiseIntervalMode;
    data.raiseSmallBlindEveryHands = 11;
    data.raiseSmallBlindEveryMinutes = 13;
    data.raiseMode = raiseModeManualBlinds;
    data.manualBlindsList = {50, 75, 150, 300};
    data.afterManualBlindsMode = afterManualBlindsRaiseByValue;
    data.afterManualBlindsRaiseValue = 99;
    data.gameSpeed = 9;
    data.delayBetweenHands = 17;
    data.timeOutPlayerAction = 33;
    return data;
}

TEST(NetPacket, SettingsRoundTripKeepsEveryField)
{
    for (int intervalMode : {raiseIntervalHands, raiseIntervalMinutes}) {
        const GameData sent = fullSettings(intervalMode);
        NetGameInfo info;
        NetPacket::SetGameData(sent, &info);
        info.set_gamename("name");
        // Through the wire, as other copies of the program receive it.
        NetGameInfo received;
        ASSERT_TRUE(received.ParseFromString(info.SerializeAsString()));
        GameData got;
        // Emptied first, so the list compared below holds just what GetGameData put there.
        got.manualBlindsList.clear();
        NetPacket::GetGameData(received, got);

        EXPECT_EQ(got.gameType, sent.gameType);
        EXPECT_EQ(got.allowSpectators, sent.allowSpectators);
        EXPECT_EQ(got.numberOfPlayers, sent.numberOfPlayers);
        EXPECT_EQ(got.startCash, sent.startCash);
        EXPECT_EQ(got.firstSmallBlind, sent.firstSmallBlind);
        EXPECT_EQ(got.raiseIntervalMode, sent.raiseIntervalMode);
        EXPECT_EQ(got.raiseMode, raiseModeManualBlinds);
        EXPECT_EQ(got.manualBlindsList, sent.manualBlindsList);
        EXPECT_EQ(got.afterManualBlindsMode, sent.afterManualBlindsMode);
        EXPECT_EQ(got.afterManualBlindsRaiseValue, sent.afterManualBlindsRaiseValue);
        EXPECT_EQ(got.gameSpeed, sent.gameSpeed);
        EXPECT_EQ(got.delayBetweenHands, sent.delayBetweenHands);
        EXPECT_EQ(got.timeOutPlayerAction, sent.timeOutPlayerAction);
        // Only the interval that the mode uses travels; the other arrives as 0.
        if (intervalMode == raiseIntervalHands) {
            EXPECT_TRUE(info.has_raisesmallblindeveryhands());
            EXPECT_FALSE(info.has_raisesmallblindeveryminutes());
            EXPECT_EQ(got.raiseSmallBlindEveryHands, 11);
            EXPECT_EQ(got.raiseSmallBlindEveryMinutes, 0);
        } else {
            EXPECT_FALSE(info.has_raisesmallblindeveryhands());
            EXPECT_TRUE(info.has_raisesmallblindeveryminutes());
            EXPECT_EQ(got.raiseSmallBlindEveryHands, 0);
            EXPECT_EQ(got.raiseSmallBlindEveryMinutes, 13);
        }
    }
}

// Spectators, both raise intervals, the manual blinds and the later raise value are left unset, so
// the results show what GetGameData gives for absent fields.
TEST(NetPacket, MinimalSettingsReadAsDoublingBlindsWithSpectators)
{
    NetGameInfo info;
    info.set_gamename("g");
    info.set_netgametype(NetGameInfo::normalGame);
    info.set_maxnumberofplayers(4);
    info.set_raiseintervalmode(NetGameInfo::raiseOnMinutes);
    // This field tells how blinds go on after the manual list. It does not decide raiseMode, as
    // the second half of the test shows.
    info.set_endraisemode(NetGameInfo::doubleBlinds);
    info.set_gamespeed(1);
    info.set_delaybetweenhands(5);
    info.set_timeoutplayeraction(0);
    info.set_firstsmallblind(1);
    info.set_startcash(100);
    GameData got;
    got.manualBlindsList.clear();
    NetPacket::GetGameData(info, got);
    EXPECT_TRUE(got.allowSpectators);
    EXPECT_EQ(got.raiseMode, raiseModeDoubleBlinds);
    EXPECT_TRUE(got.manualBlindsList.empty());
    EXPECT_EQ(got.raiseSmallBlindEveryHands, 0);
    EXPECT_EQ(got.raiseSmallBlindEveryMinutes, 0);
    EXPECT_EQ(got.afterManualBlindsRaiseValue, 0);

    // The raise mode follows from the list: with no entry it reads as doubling, and a single 40
    // turns it into manual blinds, with every other field unchanged.
    info.add_manualblinds(40);
    GameData oneBlind;
    oneBlind.manualBlindsList.clear();
    NetPacket::GetGameData(info, oneBlind);
    EXPECT_EQ(oneBlind.raiseMode, raiseModeManualBlinds);
    EXPECT_EQ(oneBlind.manualBlindsList, std::list<int>{40});
}

TEST(NetPacket, ErrorReasonsAndIdsMapThroughOneTable)
{
    // Each row is the reason sent on the wire, then the game's own error id. No number repeats
    // within a column, which is what lets one table serve both directions.
    const std::pair<int, int> rows[] = {{1, 101}, {2, 103}, {3, 104}, {4, 106}, {5, 107}, {6, 102}, {7, 133},
                                        {8, 125}, {9, 18},  {10, 19}, {11, 118}, {12, 119}, {13, 120}, {14, 121}};
    for (const auto &row : rows) {
        EXPECT_EQ(NetPacket::NetErrorToGameError(row.first), row.second);
        EXPECT_EQ(NetPacket::GameErrorToNetError(row.second), row.first);
    }
    // 0 and 15 lie just outside the rows and both become the game error 1.
    EXPECT_EQ(NetPacket::NetErrorToGameError(0), 1);
    EXPECT_EQ(NetPacket::NetErrorToGameError(15), 1);
    // Ids without a row become 0. As 1 is among them, an unknown reason such as 15 turns into 1
    // and then goes back out as 0, not as 15.
    EXPECT_EQ(NetPacket::GameErrorToNetError(105), 0);
    EXPECT_EQ(NetPacket::GameErrorToNetError(1), 0);
}

} // namespace

/*
 * Checks the plain data types of the engine: the defaults of a new game, the text and codes of an
 * exception, and the record kept for each player. The tests share nothing and build their objects
 * directly. For PlayerData they cover what a new record holds, what a copy takes over, how records
 * sort, and how the limit on ranking games counts and trims the stored start times.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <list>
#include <memory>

#include "engine/gamedata.h"
#include "engine/localexception.h"
#include "engine/playerdata.h"

// Both raise intervals have a default, 8 hands and 1 minute, although raiseIntervalHands selects
// the first. Counts and amounts must start at 0 and not at random values.
TEST(GameData, DefaultsMatchTheSettingsOfANewGame)
{
    GameData data;
    EXPECT_EQ(data.gameType, gameTypeNormal);
    EXPECT_TRUE(data.allowSpectators);
    EXPECT_EQ(data.numberOfPlayers, 0);
    EXPECT_EQ(data.startCash, 0);
    EXPECT_EQ(data.firstSmallBlind, 0);
    EXPECT_EQ(data.raiseIntervalMode, raiseIntervalHands);
    EXPECT_EQ(data.raiseSmallBlindEveryHands, 8);
    EXPECT_EQ(data.raiseSmallBlindEveryMinutes, 1);
    EXPECT_EQ(data.raiseMode, raiseModeDoubleBlinds);
    EXPECT_TRUE(data.manualBlindsList.empty());
    EXPECT_EQ(data.afterManualBlindsMode, afterManualBlindsDouble);
    EXPECT_EQ(data.afterManualBlindsRaiseValue, 0);
    EXPECT_EQ(data.gameSpeed, 4);
    EXPECT_EQ(data.delayBetweenHands, 6);
    EXPECT_EQ(data.timeOutPlayerAction, 20);
}

TEST(LocalException, CarriesItsIdAndNoSystemCode)
{
    try {
        // what() is built from these arguments: the path is cut to its file name, then come the
        // line in brackets and the error id. The handler catches the base class, so the id and the
        // text must survive that.
        throw LocalException("/build/src/engine/game.cpp", 78, ERR_DEALER_NOT_FOUND);
    } catch (const TavolexException &e) {
        EXPECT_EQ(e.GetErrorId(), 10004);
        EXPECT_EQ(e.GetOsErrorCode(), 0);
        EXPECT_STREQ(e.what(), "game.cpp (78): Error 10004");
    }
}

TEST(PlayerData, NewRecordHasStartValues)
{
    PlayerData data(105, 5, playerTypeHuman, playerRightsNormal, true);
    EXPECT_EQ(data.GetUniqueId(), 105u);
    EXPECT_EQ(data.GetNumber(), 5);
    EXPECT_EQ(data.GetDBId(), 0u);
    // -1 marks a start cash that was never set and keeps it apart from an amount of 0.
    EXPECT_EQ(data.GetStartCash(), -1);
    EXPECT_TRUE(data.GetName().empty());
    EXPECT_TRUE(data.GetGuid().empty());
    EXPECT_TRUE(data.GetPlayerLastGames().empty());
    EXPECT_EQ(data.GetType(), playerTypeHuman);
    EXPECT_EQ(data.GetRights(), playerRightsNormal);
    EXPECT_TRUE(data.IsGameAdmin());
}

TEST(PlayerData, CopyKeepsIdentityButNotLastGamesOrNetAvatar)
{
    PlayerData source(42, 3, playerTypeComputer, playerRightsAdmin, false);
    source.SetName("Anna");
    source.SetCountry("de");
    source.SetDBId(7);
    source.SetStartCash(2500);
    source.SetGuid("abc");
    source.SetOldGuid("old");
    source.SetAvatarFile("/tmp/a.png");
    // Gives the source one game, so that the empty list of the copy below proves something.
    source.AddPlayerLastGame(1000);

    PlayerData copy(source);
    EXPECT_EQ(copy.GetUniqueId(), 42u);
    EXPECT_EQ(copy.GetNumber(), 3);
    EXPECT_EQ(copy.GetName(), "Anna");
    EXPECT_EQ(copy.GetCountry(), "de");
    EXPECT_EQ(copy.GetDBId(), 7u);
    EXPECT_EQ(copy.GetStartCash(), 2500);
    EXPECT_EQ(copy.GetGuid(), "abc");
    EXPECT_EQ(copy.GetOldGuid(), "old");
    EXPECT_EQ(copy.GetAvatarFile(), "/tmp/a.png");
    EXPECT_EQ(copy.GetType(), playerTypeComputer);
    EXPECT_EQ(copy.GetRights(), playerRightsAdmin);
    EXPECT_TRUE(copy.GetPlayerLastGames().empty());
    EXPECT_EQ(copy.GetNetAvatarFile(), nullptr);
}

// The ids run against the seats: seats 0, 1, 2 belong to 300, 200, 100. Sorting by id would give
// the opposite order.
TEST(PlayerData, SortsBySeatNumberWhateverTheUniqueIds)
{
    std::list<std::shared_ptr<PlayerData>> records;
    records.push_back(std::make_shared<PlayerData>(100, 2, playerTypeHuman, playerRightsNormal, false));
    records.push_back(std::make_shared<PlayerData>(300, 0, playerTypeHuman, playerRightsNormal, false));
    records.push_back(std::make_shared<PlayerData>(200, 1, playerTypeHuman, playerRightsNormal, false));
    // Compares the records themselves; without the lambda, sort() would order the pointers by
    // address.
    records.sort([](const std::shared_ptr<PlayerData> &a, const std::shared_ptr<PlayerData> &b) { return *a < *b; });
    std::vector<unsigned> ids;
    for (const auto &r : records)
        ids.push_back(r->GetUniqueId());
    EXPECT_EQ(ids, (std::vector<unsigned>{300, 200, 100}));
}

// A new record has an all-zero digest. The 32 hex digits set here must come out of the copy as the
// same text.
TEST(PlayerData, AvatarDigestIsCopied)
{
    PlayerData source(1, 0, playerTypeHuman, playerRightsNormal, false);
    EXPECT_TRUE(source.GetAvatarMD5().IsZero());
    MD5Buf md5;
    ASSERT_TRUE(md5.FromString("0123456789abcdef0123456789abcdef"));
    source.SetAvatarMD5(md5);
    PlayerData copy(source);
    EXPECT_EQ(copy.GetAvatarMD5().ToString(), "0123456789abcdef0123456789abcdef");
}

// Games younger than the period are counted, and joining is allowed while that count is below the
// limit. With a period of 10 minutes and games 20, 15, 5 and 1 minutes old, two count: a limit of
// 2 refuses, a limit of 3 allows.
TEST(PlayerData, RankingLimitCountsRecentGamesAndDropsOldOnes)
{
    // The tested method is given no time and finds the current one itself. The ages stay minutes
    // away from the limits, so a slow run does not change a result.
    const int64_t now = std::time(nullptr);
    struct Case
    {
        // Limit and period arrive as text; the period is in minutes. The last case is 100000000 *
        // 60 = 6000000000 seconds, above the 4294967295 that 32 bits can hold.
        const char *num;
        const char *period;
        std::vector<int64_t> ages; // seconds before now
        bool allowed;
        // Entries left after the check, which itself removes those older than the period.
        size_t kept;
    };
    const Case cases[] = {
        {"2", "10", {20 * 60, 15 * 60, 5 * 60, 60}, false, 2},
        {"3", "10", {20 * 60, 15 * 60, 5 * 60, 60}, true, 2},
        {"1", "0", {}, true, 0},
        {"0", "60", {}, false, 0},
        // Broken texts count as 4 games in 60 minutes instead of throwing on the server.
        {"many", "", {50 * 60, 40 * 60, 30 * 60}, true, 3},
        {"", "x", {50 * 60, 40 * 60, 30 * 60, 10 * 60}, false, 4},
        // A period far beyond 32 bits of seconds keeps everything instead of wrapping.
        {"4", "100000000", {3600 * 24 * 365}, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.num) + "/" + c.period);
        // A new record for each case, since the check changes the list.
        PlayerData data(1, 0, playerTypeHuman, playerRightsNormal, false);
        for (int64_t age : c.ages)
            data.AddPlayerLastGame(now - age);
        // Must come before the size is compared: adding games does not trim the list, this call
        // does.
        EXPECT_EQ(data.IsPlayerAllowedToJoinCreateLimitRank(c.num, c.period), c.allowed);
        EXPECT_EQ(data.GetPlayerLastGames().size(), c.kept);
    }
}

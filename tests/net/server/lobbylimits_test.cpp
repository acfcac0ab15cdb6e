#include <gtest/gtest.h>

#include "net/server/lobbylimits.h"

namespace {

constexpr int64_t Second = 1000000;

// A burst, then one request per interval; a refusal says how long until the next one passes
// and takes nothing; every player has his own bucket, and a forgotten one starts full.
TEST(RequestRateLimit, BurstThenRateWithTheWaitOfARefusal)
{
    RequestRateLimit limit(3, 2000);
    int64_t now = 10 * Second;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(limit.Take(1, now), 0) << i;
    EXPECT_EQ(limit.Take(1, now), 2 * Second);
    EXPECT_EQ(limit.Take(1, now + Second), Second) << "a refusal took nothing";
    EXPECT_EQ(limit.Take(2, now), 0) << "another player's bucket is full";
    now += 2 * Second;
    EXPECT_EQ(limit.Take(1, now), 0);
    EXPECT_EQ(limit.Take(1, now), 2 * Second);
    // Unused for long, the bucket holds the burst and no more.
    now += 60 * Second;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(limit.Take(1, now), 0) << i;
    EXPECT_GT(limit.Take(1, now), 0);
    limit.Forget(1);
    EXPECT_EQ(limit.Take(1, now), 0);
}

// At the rate itself a player is never refused, however long he goes on.
TEST(RequestRateLimit, TheRateItselfIsNeverRefused)
{
    RequestRateLimit limit(LobbyLimits::JoinBurst, LobbyLimits::JoinIntervalMsec);
    int64_t now = Second;
    for (int i = 0; i < 1000; ++i, now += LobbyLimits::JoinIntervalMsec * 1000)
        ASSERT_EQ(limit.Take(7, now), 0) << i;
}

// An invitation is outstanding until the invitee answers it, goes to a table, leaves or the
// table closes: a repeat meanwhile is dropped without using up anything. Past that, the inviter's
// and the invitee's buckets bound them; one to a player out of reach is never outstanding.
TEST(LobbyLimits, InvitationsOutstandingUntilAnsweredAndBoundedPerInviterAndInvitee)
{
    LobbyLimits limits;
    const int64_t now = Second;
    EXPECT_TRUE(limits.AdmitInvitation(1, 10, 20, true, now));
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(limits.AdmitInvitation(1, 10, 20, true, now));
    limits.InvitationAnswered(1, 20);
    EXPECT_TRUE(limits.AdmitInvitation(1, 10, 20, true, now));
    limits.ForgetGame(1);
    EXPECT_TRUE(limits.AdmitInvitation(1, 10, 20, true, now));
    limits.ForgetInvitationsTo(20);
    EXPECT_TRUE(limits.AdmitInvitation(1, 10, 20, true, now));
    limits.ForgetPlayer(20);
    EXPECT_TRUE(limits.AdmitInvitation(1, 10, 20, true, now)) << "his buckets went too";

    // The invitee's bucket, from many tables and inviters.
    unsigned admitted = 0;
    for (unsigned game = 100; game < 100 + 2 * LobbyLimits::InvitedBurst; ++game)
        admitted += limits.AdmitInvitation(game, game, 30, true, now) ? 1 : 0;
    EXPECT_EQ(admitted, LobbyLimits::InvitedBurst);
    // The inviter's bucket, to many invitees; out of reach ones count for him alone.
    admitted = 0;
    for (unsigned invitee = 200; invitee < 200 + 2 * LobbyLimits::InviteBurst; ++invitee)
        admitted += limits.AdmitInvitation(5, 40, invitee, invitee % 2 == 0, now) ? 1 : 0;
    EXPECT_EQ(admitted, LobbyLimits::InviteBurst);
    EXPECT_TRUE(limits.AdmitInvitation(6, 41, 201, true, now)) << "the one out of reach is not outstanding";
}

} // namespace

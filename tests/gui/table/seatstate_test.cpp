/*
 * Calls the table's seat methods directly, without a game being started. Seat states are worked
 * out from fake players whose fields are set by hand, and the refreshes are run to show that they
 * cope with having no game to read. The remaining tests look at the own controls, which follow the
 * frame of seat 0, and at the name label outside internet games.
 */
#include <QUrl>

#include "support/fakeplayer.h"
#include "tablefixture.h"

namespace {

using SeatStateTest = TableFixture;

TEST_F(SeatStateTest, SeatStatesFollowActivityConnectionAndCash)
{
    // One player's fields and the state expected for them. The last member is there because
    // getCurrentSeatState can change the player it is asked about.
    struct Case
    {
        bool active;
        bool sessionActive;
        PlayerAction action;
        int cash;
        unsigned uniqueId;
        bool stayOnTable;
        gameTableImpl::SeatState expected;
        bool activeAfter;
    };
    // A lost session shows as disconnected after no action or a fold, but a player who has called
    // still counts as active. Coming back needs both cash and an id: 5 chips with id 3 do it, 5
    // chips with id 0 or 0 chips with id 3 do not.
    const Case cases[] = {
        {true, true, playerActionNone, 100, 1, false, gameTableImpl::seatStateActive, true},
        {true, false, playerActionNone, 100, 1, false, gameTableImpl::seatStateDisconnected, true},
        {true, false, playerActionFold, 100, 1, false, gameTableImpl::seatStateDisconnected, true},
        {true, false, playerActionCall, 100, 1, false, gameTableImpl::seatStateActive, true},
        // An inactive player with cash and an id is made active again.
        {false, true, playerActionNone, 5, 3, false, gameTableImpl::seatStateActive, true},
        {false, true, playerActionNone, 5, 0, false, gameTableImpl::seatStateEmpty, false},
        {false, true, playerActionNone, 0, 3, false, gameTableImpl::seatStateEmpty, false},
        // Out of chips but staying: shown empty in a game without a network client.
        {false, true, playerActionNone, 0, 3, true, gameTableImpl::seatStateEmpty, false},
    };
    for (const Case &c : cases) {
        // A new player for each case keeps a reactivation from leaking into the next one.
        auto player = std::make_shared<FakePlayer>(0, "Seat");
        player->active = c.active;
        player->sessionActive = c.sessionActive;
        player->lastAction = c.action;
        player->cash = c.cash;
        player->uniqueId = c.uniqueId;
        player->stayOnTable = c.stayOnTable;
        EXPECT_EQ(table->getCurrentSeatState(player), c.expected)
            << c.active << c.sessionActive << c.action << " cash " << c.cash;
        EXPECT_EQ(player->active, c.activeAfter);
    }
}

TEST_F(SeatStateTest, SeatRefreshesWithoutAGameDoNothing)
{
    table->refreshSet();
    table->refreshCash();
    // Seat and action numbers that name nothing are passed as well; they must not be used as an
    // index.
    table->refreshAction(-1, -1);
    table->refreshAction(3, 3);
    table->refreshButton();
    table->refreshGroupbox(-1, -1);
    table->refreshPlayerAvatar();
    table->refreshPlayerName();
    table->refreshPot();
    table->refreshAll();
    table->refreshChangePlayer();
    table->setPlayerAvatar(2, QStringLiteral("/nowhere.png"));
    // The label stays empty, without even a "$0", so no refresh got as far as writing an amount.
    EXPECT_TRUE(table->ui->textLabel_Pot->text().isEmpty());
}

TEST_F(SeatStateTest, OwnControlsFollowTheFrameOfSeatZero)
{
    config->writeConfigInt("ShowPotPercentButtons", 0);
    // For seat 0 the second argument shows the controls with 1 and hides them with 0. Indexes 6 to
    // 8 of actionControls depend on the pot percent setting too. isVisibleTo leaves the table's
    // own visibility out of the question.
    table->refreshGroupbox(0, 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(table->actionControls[i]->isVisibleTo(table)) << i;
    for (int i = 6; i < 9; ++i)
        EXPECT_FALSE(table->actionControls[i]->isVisibleTo(table)) << i;
    config->writeConfigInt("ShowPotPercentButtons", 1);
    table->refreshGroupbox(0, 1);
    EXPECT_TRUE(table->ui->pushButton_Pot50->isVisibleTo(table));
    table->refreshGroupbox(0, 0);
    for (QWidget *control : table->actionControls)
        EXPECT_FALSE(control->isVisibleTo(table));
    // Another seat's frame leaves the own controls alone.
    table->refreshGroupbox(0, 1);
    table->refreshGroupbox(4, 0);
    EXPECT_TRUE(table->ui->pushButton_Fold->isVisibleTo(table));
}

TEST_F(SeatStateTest, NameOutsideInternetGamesIsPlainAndWhole)
{
    MyNameLabel *label = table->seatNameLabels[3];
    label->setText(QStringLiteral("A very long <nick>"), true, false, false);
    // The name has 18 characters, more than the 13 that shortenedName leaves whole, yet it is not
    // cut here.
    EXPECT_EQ(label->text(), QStringLiteral("A very long <nick>"));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral(", 80); }")));
    // A blank and an apostrophe must be percent-encoded, or the nick could not stand in the
    // address as one value.
    EXPECT_EQ(label->profileLinkTarget(QStringLiteral("a b'c")),
              QString::fromLatin1(MyNameLabel::ProfilePageAddress) + QStringLiteral("?nick=a%20b%27c"));
}

} // namespace

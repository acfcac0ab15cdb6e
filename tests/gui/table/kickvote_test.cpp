/*
 * Drives the kick vote display of a four-player Internet game and checks its tab, labels, buttons
 * and countdown. A start signal opens the tab, a separate signal offers the own player the
 * question and buttons, counts update the monitor text, and an end signal removes the tab. Votes
 * and kick requests are checked through the calls recorded by the fake client. The countdown is
 * tested by moving a manual clock and calling the frame method by hand, so no test waits for real
 * seconds.
 */
#include <QPushButton>
#include <memory>

#include "core/monotonicclock.h"
#include "gui/qt/gametable/myavatarlabel.h"
#include "networktablefixture.h"
#include "support/manualclock.h"

namespace {

// The vote display runs on a clock the test moves.
class KickVoteTest : public NetworkTableFixture
{
protected:
    void configure(ConfigFile &) override { clockScope = std::make_unique<ScopedMonotonicClock>(clock); }
    void TearDown() override
    {
        // The base goes first, so whatever it shuts down still reads the manual clock; the scope
        // is given up after that.
        NetworkTableFixture::TearDown();
        clockScope.reset();
    }
    void SetUp() override
    {
        NetworkTableFixture::SetUp();
        // The ids follow the order of the names: Hero 100, Bob 101, Carol 102, Dave 103. Carol's
        // name holds markup so that the label tests notice a missing escape.
        joinGame(Session::GAME_TYPE_INTERNET, {"Hero", "Bob", "Carol <i>", "Dave"});
        table->networkGameModification();
    }

    bool buttonsShown() const
    {
        // The table is not shown in these tests, so isVisible() would be false for any button.
        // isVisibleTo() asks whether the button would show if its tab did.
        return table->ui->pushButton_voteOnKickYes->isVisibleTo(table->ui->tab_Kick)
               && table->ui->pushButton_voteOnKickNo->isVisibleTo(table->ui->tab_Kick);
    }
    bool buttonsHidden() const
    {
        // Not the plain opposite of buttonsShown(): with one button shown and one hidden, both
        // helpers return false.
        return table->ui->pushButton_voteOnKickYes->isHidden() && table->ui->pushButton_voteOnKickNo->isHidden();
    }

    // Declared before clockScope because members are destroyed in reverse order, so the clock
    // outlives the scope that refers to it.
    ManualClock clock;
    std::unique_ptr<ScopedMonotonicClock> clockScope;
};

TEST_F(KickVoteTest, AnotherPlayerSeesTheQuestionAndVotesOnce)
{
    // Bob (101) asks to kick Carol (102); the client then lets the own player vote.
    emit table->signalStartVoteOnKick(102, 101, 30, 3);
    QTabWidget *tabs = table->ui->tabWidget_Left;
    ASSERT_EQ(tabs->widget(2), table->ui->tab_Kick);
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Kick"));
    EXPECT_EQ(table->ui->label_voteStarterNick->text(), QStringLiteral("<b>Bob</b>"));
    // The starter's own vote already counts: of the 3 votes needed, 1 is cast and 2 remain.
    EXPECT_EQ(table->ui->label_votesMonitor->text(),
              QStringLiteral("Player <b>Carol &lt;i&gt;</b> has <b>1</b> vote<br>against him. <b>2</b> vote(s) needed "
                             "to kick."));
    EXPECT_TRUE(buttonsHidden());
    EXPECT_TRUE(table->ui->label_kickUser->text().isEmpty());
    for (MyAvatarLabel *avatar : table->seatAvatarLabels)
        EXPECT_TRUE(avatar->getVoteRunning());

    // The start alone shows no question. It takes this second signal to bring up the text and both
    // buttons.
    emit table->signalChangeVoteOnKickButtonsState(true);
    EXPECT_EQ(table->ui->label_kickUser->text(),
              QStringLiteral("Do you want to kick <b>Carol &lt;i&gt;</b><br>from this game?"));
    EXPECT_TRUE(buttonsShown());

    // One click answers the vote: it sends a single 0 for "No" and hides both buttons, which
    // leaves nothing to click for a second vote.
    table->ui->pushButton_voteOnKickNo->click();
    EXPECT_TRUE(buttonsHidden());
    EXPECT_TRUE(table->ui->label_kickUser->text().isEmpty());
    EXPECT_EQ(client->count("voteKick(0)"), 1);
    EXPECT_EQ(client->count("voteKick(1)"), 0);

    // The next count comes through the GUI wrapper.
    gui->refreshVotesMonitor(2, 3);
    EXPECT_TRUE(table->ui->label_votesMonitor->text().contains(QStringLiteral("<b>2</b> votes<br>")));
    EXPECT_TRUE(table->ui->label_votesMonitor->text().contains(QStringLiteral("<b>1</b> vote(s) needed")));
}

TEST_F(KickVoteTest, TheTargetIsAddressedAndGetsNoButtons)
{
    // The target 100 is the own player, which switches the text to "You have". Dave's opening vote
    // leaves 4 - 1 = 3.
    gui->startVoteOnKick(100, 103, 20, 4);
    EXPECT_EQ(table->ui->label_votesMonitor->text(),
              QStringLiteral("You have <b>1</b> vote against you.<br><b>3</b> vote(s) needed to kick."));
    EXPECT_TRUE(buttonsHidden());
    EXPECT_EQ(table->ui->label_voteStarterNick->text(), QStringLiteral("<b>Dave</b>"));
}

TEST_F(KickVoteTest, CountWordsAndNeededVotes)
{
    // Making the own player the target fixes the "You have" wording for the whole table of cases.
    emit table->signalStartVoteOnKick(100, 101, 30, 3);
    struct Case
    {
        int votes;
        int needed;
        const char *text;
    };
    // The remaining number is needed less votes, held at 0 from below. The singular "vote" belongs
    // to a count of exactly 1, so 0 reads "votes".
    const Case cases[] = {
        {0, 3, "You have <b>0</b> votes against you.<br><b>3</b> vote(s) needed to kick."},
        {1, 3, "You have <b>1</b> vote against you.<br><b>2</b> vote(s) needed to kick."},
        {2, 3, "You have <b>2</b> votes against you.<br><b>1</b> vote(s) needed to kick."},
        // A count beyond the need never reads as a negative number of votes.
        {4, 3, "You have <b>4</b> votes against you.<br><b>0</b> vote(s) needed to kick."},
    };
    for (const Case &c : cases) {
        table->refreshVotesMonitor(c.votes, c.needed);
        EXPECT_EQ(table->ui->label_votesMonitor->text(), QString::fromLatin1(c.text)) << c.votes;
    }
}

TEST_F(KickVoteTest, CountdownShowsWholeSecondsLeftThenStaysAtZero)
{
    emit table->signalStartVoteOnKick(102, 101, 30, 3);
    // The label stays empty until the first frame, which the timer would bring after one second.
    EXPECT_TRUE(table->ui->label_kickVoteTimeout->text().isEmpty());
    EXPECT_TRUE(table->getVoteOnKickTimeoutTimer()->isActive());
    EXPECT_EQ(table->getVoteOnKickTimeoutTimer()->interval(), 1000);

    // 1999 ms hold one whole second, so 30 - 1 = 29 is shown; a second counts once it has fully
    // passed.
    clock.advanceMilliseconds(1999);
    table->nextVoteOnKickTimeoutAnimationFrame();
    EXPECT_EQ(table->ui->label_kickVoteTimeout->text(), QStringLiteral("<b>29</b> secs left"));
    // Now almost 42 seconds have passed of 30. The display stops at 0, yet the timer runs on,
    // since the vote is closed by the end signal and not by the countdown.
    clock.advanceSeconds(40);
    table->nextVoteOnKickTimeoutAnimationFrame();
    EXPECT_EQ(table->ui->label_kickVoteTimeout->text(), QStringLiteral("<b>0</b> secs left"));
    EXPECT_TRUE(table->getVoteOnKickTimeoutTimer()->isActive());

    // A second start reuses the tab and restarts the countdown.
    emit table->signalStartVoteOnKick(103, 101, 15, 3);
    EXPECT_EQ(table->ui->tabWidget_Left->count(), 3);
    // 15 - 1 = 14 proves that the start time was taken anew; counted from the first start, the
    // time would long be up.
    clock.advanceSeconds(1);
    table->nextVoteOnKickTimeoutAnimationFrame();
    EXPECT_EQ(table->ui->label_kickVoteTimeout->text(), QStringLiteral("<b>14</b> secs left"));
}

TEST_F(KickVoteTest, EndRemovesOnlyTheKickPageAndASecondEndRemovesNothing)
{
    emit table->signalStartVoteOnKick(102, 101, 30, 3);
    // The note editor opens beside the running vote.
    table->ui->label_Avatar1->startChangePlayerTip(QStringLiteral("Bob"));
    QTabWidget *tabs = table->ui->tabWidget_Left;
    ASSERT_EQ(tabs->indexOf(table->ui->tab_editTip), 3);
    const int before = tabs->count();

    emit table->signalEndVoteOnKick();
    // With the Kick page gone from position 2, the note editor moves from 3 to 2.
    EXPECT_EQ(tabs->indexOf(table->ui->tab_Kick), -1);
    EXPECT_EQ(tabs->count(), before - 1);
    EXPECT_EQ(tabs->indexOf(table->ui->tab_editTip), 2);
    EXPECT_FALSE(table->getVoteOnKickTimeoutTimer()->isActive());
    for (MyAvatarLabel *avatar : table->seatAvatarLabels)
        EXPECT_FALSE(avatar->getVoteRunning());

    // The note editor now sits where the Kick page was, so an end that removed a page by its old
    // position would close the editor here.
    gui->endVoteOnKick();
    EXPECT_EQ(tabs->count(), before - 1);
    EXPECT_EQ(tabs->indexOf(table->ui->tab_editTip), 2);
}

TEST_F(KickVoteTest, SeatMenuAsksToKickThatSeatsPlayer)
{
    // The menu is prepared and its action triggered directly, so no popup has to open. Seat 2
    // holds Carol, hence the id 102 in the request.
    table->seatAvatarLabels[2]->setEnabledContextMenu(true);
    ASSERT_TRUE(table->seatAvatarLabels[2]->prepareContextMenu());
    table->seatAvatarLabels[2]->getMenuAction(MyAvatarLabel::menuVoteKick)->trigger();
    EXPECT_EQ(client->count("startVoteKick(102)"), 1);
    // Nothing is shown until the server opens the vote.
    EXPECT_EQ(table->ui->tabWidget_Left->indexOf(table->ui->tab_Kick), -1);

    // Positions beyond the seat list ask for nothing.
    const size_t calls = client->calls.size();
    table->triggerVoteOnKick(10);
    table->triggerVoteOnKick(-1);
    EXPECT_EQ(client->calls.size(), calls);
}

} // namespace

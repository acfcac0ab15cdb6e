/*
 * Steps the table through dealing hole cards, flop and turn by calling its numbered methods
 * directly and in order, without waiting for the pacing timers between them. The tests first put
 * the hand into a state, such as a round, a fold or an all-in, and then check which labels show a
 * face or a back, what the buttons offer and what the log says.
 */
#include <QImage>
#include <QTest>
#include <QTimer>

#include "owncontrolsfixture.h"

namespace {

class DealingTest : public OwnControlsFixture
{
protected:
    // True if the label shows exactly this card's face, compared pixel by pixel. The null check
    // matters because two empty images compare equal, so a face that failed to load would
    // otherwise pass on an empty label.
    bool showsFace(MyCardsPixmapLabel *label, int card) const
    {
        const QPixmap face = table->cardPixmap(card);
        return !face.isNull() && !label->isFlipsideShown() && label->pixmap().toImage() == face.toImage();
    }
};

TEST_F(DealingTest, TheFlopShowsThreeBacksThenTurnsThemAndOffersTheNewRound)
{
    // Without the animation a turned card shows its face as soon as the step returns, so the faces
    // can be compared at once.
    config->writeConfigInt("ShowFlipCardsAnimation", 0);
    setSituation({gameStateFlop, 40, 0, 900, 40});
    offerPreselection();
    // The click stores a pre-selection at index 1, giving the next dealBeRoCards() something to
    // clear.
    QTest::mouseClick(table->ui->pushButton_CallCheck, Qt::LeftButton);
    ASSERT_TRUE(table->getMyButtonsCheckStateMemory()[1]);

    // A pre-selection never carries over into the next betting round.
    beRo()->setHighestSet(0);
    table->dealBeRoCards(1);
    EXPECT_EQ(table->getMyButtonsCheckStateMemory(), (std::array<bool, 4>{}));
    EXPECT_FALSE(table->ui->pushButton_CallCheck->isChecked());
    EXPECT_TRUE(table->ui->pushButton_Fold->text().isEmpty());

    // All five board cards are known from the start: indexes 0 to 2 are the flop and 3 is the
    // turn.
    int board[5];
    hand->getBoard()->getMyCards(board);
    table->dealFlopCards1();
    table->dealFlopCards2();
    table->dealFlopCards3();
    // Steps 1 to 3 only lay down backs; the faces are checked after steps 4 to 6.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(table->boardCardLabels[i]->isFlipsideShown()) << i;
    table->dealFlopCards4();
    table->dealFlopCards5();
    hand->setPreviousPlayerID(-1);
    table->dealFlopCards6();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(showsFace(table->boardCardLabels[i], board[i])) << i;
    // With the highest set at 0 there is nothing to call, so the button combines checking and
    // folding.
    EXPECT_EQ(table->ui->pushButton_Fold->text(), QStringLiteral("Check /\nFold"));
    EXPECT_TRUE(table->ui->pushButton_Fold->isCheckable());

    // In an all-in nobody bets any more: the turn is shown without an offer.
    table->stopTimer();
    table->dealBeRoCards(2);
    // The flag has to be set before the turn steps run, as it is what keeps the buttons empty
    // after the card is shown.
    hand->setAllInCondition(true);
    table->dealTurnCards1();
    table->dealTurnCards2();
    EXPECT_TRUE(showsFace(table->boardCardLabels[3], board[3]));
    EXPECT_TRUE(table->ui->pushButton_Fold->text().isEmpty());
}

// The rounds 4 and -1 are outside the known ones. A pre-selection is made first, so the empty
// memory at the end shows that it is dropped even then.
TEST_F(DealingTest, UnknownRoundsWriteTheirErrorLineAndStartNothing)
{
    setSituation({gameStateFlop, 40, 0, 900, 40});
    offerPreselection();
    QTest::mouseClick(table->ui->pushButton_Fold, Qt::LeftButton);
    // The error lines go to standard output, so the capture must start before the two calls and be
    // read after them.
    testing::internal::CaptureStdout();
    table->dealBeRoCards(4);
    table->beRoAnimation2(-1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("dealBeRoCards() Error\n"), std::string::npos);
    EXPECT_NE(out.find("beRoAnimation2() Error\n"), std::string::npos);
    EXPECT_EQ(table->getMyButtonsCheckStateMemory(), (std::array<bool, 4>{}));
    for (int i = 0; i < gameTableImpl::PacingTimerCount; ++i)
        EXPECT_FALSE(table->getPacingTimer(i)->isActive()) << i;
}

TEST_F(DealingTest, HoleCardsShowBacksForOthersAndNothingOnEmptySeats)
{
    table->dealHoleCards();
    int cards[2];
    own->getMyCards(cards);
    EXPECT_TRUE(showsFace(table->seatCardLabels[0][0], cards[0]));
    EXPECT_TRUE(showsFace(table->seatCardLabels[0][1], cards[1]));
    EXPECT_TRUE(table->seatCardLabels[1][0]->isFlipsideShown());
    EXPECT_TRUE(table->seatCardLabels[2][1]->isFlipsideShown());
    // Seats 0 to 2 are taken and the rest are empty. A width of at most 1 accepts both no pixmap
    // (width 0) and a one-pixel blank.
    for (int seat = 3; seat < gameTableImpl::SeatCount; ++seat) {
        EXPECT_FALSE(table->seatCardLabels[seat][0]->isFlipsideShown()) << seat;
        EXPECT_LE(table->seatCardLabels[seat][0]->pixmap().width(), 1) << seat;
    }
}

// An all-in decided before the river turns the cards of the players still in once.
TEST_F(DealingTest, AllInTurnsTheRemainingCardsOnceBeforeTheRiverOnly)
{
    config->writeConfigInt("ShowFlipCardsAnimation", 0);
    auto seats = hand->getSeatsList();
    // Seat 1 stays in the hand and seat 2 folds, so one call can show both outcomes.
    std::shared_ptr<PlayerInterface> folded = *std::next(seats->begin(), 2);
    std::shared_ptr<PlayerInterface> opponent = *std::next(seats->begin(), 1);
    folded->setMyAction(playerActionFold, false);
    table->dealHoleCards();

    // The river case comes first, while the cards are still hidden; after the turn case they would
    // already be face up.
    hand->setCurrentRound(gameStateRiver);
    table->flipHolecardsAllIn();
    EXPECT_TRUE(table->seatCardLabels[1][0]->isFlipsideShown()) << "decided on the river: the showdown shows";

    hand->setCurrentRound(gameStateTurn);
    table->flipHolecardsAllIn();
    int cards[2];
    opponent->getMyCards(cards);
    EXPECT_TRUE(showsFace(table->seatCardLabels[1][0], cards[0]));
    EXPECT_TRUE(showsFace(table->seatCardLabels[1][1], cards[1]));
    EXPECT_TRUE(table->seatCardLabels[2][0]->isFlipsideShown()) << "a folded hand stays hidden";
    const QString log = table->ui->textBrowser_Log->toPlainText();
    // Two players are still in, so two lines are logged. The repeated call below must leave the
    // count at 2.
    EXPECT_EQ(log.count(QStringLiteral(" shows ")), 2) << log.toStdString();

    table->flipHolecardsAllIn();
    EXPECT_EQ(table->ui->textBrowser_Log->toPlainText().count(QStringLiteral(" shows ")), 2);
}

} // namespace

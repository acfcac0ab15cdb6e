/*
 * Starts a two-player local game on the table window and reads back what single seat refreshes
 * leave on the labels. Each test first calls startHeadsUp, which keeps the running game in a
 * member, then asserts that the game exists, calls the refresh under test and compares texts or
 * pictures. Pictures are compared as QImage, because QPixmap offers no comparison of its pixels.
 */
#include <QTimer>

#include "engine/game.h"
#include "engine/handinterface.h"
#include "gui/qt/styles/gametablestylereader.h"
#include "tablefixture.h"

namespace {

// A heads-up local game frozen right after its first deal: the blinds are set and every
// pacing timer is stopped, so the seat refreshes can be checked against known amounts.
class SeatDisplayTest : public TableFixture
{
protected:
    void startHeadsUp()
    {
        // The names are written before the start, so that seat 1 can show "Villain" once the game
        // runs.
        config->writeConfigString("MyName", "Hero");
        config->writeConfigString("Opponent1Name", "Villain");
        GameData gameData;
        gameData.numberOfPlayers = 2;
        gameData.startCash = 12000;
        gameData.firstSmallBlind = 500;
        gameData.gameSpeed = 11;
        StartData startData;
        startData.numberOfPlayers = 2;
        startData.startDealerPlayerId = 0;
        window->getSession()->startLocalGame(gameData, startData);
        // A QTimer fires from the event loop, so stopping the timers before that loop runs again
        // keeps the hand where the deal left it.
        table->stopTimer();
        // Nothing is asserted here, since a failed ASSERT would leave just this helper; each test
        // checks the pointer itself.
        game = window->getSession()->getCurrentGame();
    }

    QImage picture(const QString &path) const { return table->loadPixmap(path).toImage(); }
    QImage shown(QLabel *label) const { return label->pixmap().toImage(); }

    std::shared_ptr<Game> game;
};

TEST_F(SeatDisplayTest, BetsAndCashShowGroupedDollarAmounts)
{
    startHeadsUp();
    ASSERT_TRUE(game);
    table->refreshSet();
    table->refreshCash();
    // Heads-up the dealer posts the small blind.
    EXPECT_EQ(table->seatBetLabels[0]->text(), QStringLiteral("$500"));
    EXPECT_EQ(table->seatBetLabels[1]->text(), QStringLiteral("$1,000"));
    // Each stack is the start cash less the posted blind: 12000 - 500 = 11500 and 12000 - 1000 =
    // 11000.
    EXPECT_EQ(table->seatCashLabels[0]->text(), QStringLiteral("$11,500"));
    EXPECT_EQ(table->seatCashLabels[1]->text(), QStringLiteral("$11,000"));
    // Empty seats show nothing.
    EXPECT_TRUE(table->seatBetLabels[5]->text().isEmpty());
    EXPECT_TRUE(table->seatCashLabels[5]->text().isEmpty());
    EXPECT_TRUE(table->seatNameLabels[5]->text().isEmpty());
    EXPECT_EQ(table->seatNameLabels[1]->text(), QStringLiteral("Villain"));

    table->refreshPot();
    // The blinds still count as bets, 500 + 1000 = 1500, so the pot itself is 0.
    EXPECT_EQ(table->ui->textLabel_Sets->text(), QStringLiteral("$1,500"));
    EXPECT_EQ(table->ui->textLabel_Pot->text(), QStringLiteral("$0"));
    table->refreshGameLabels(0);
    EXPECT_EQ(table->ui->label_handNumberValue->text(), QStringLiteral("1"));
    EXPECT_EQ(table->ui->label_gameNumberValue->text(), QStringLiteral("1"));
}

TEST_F(SeatDisplayTest, HeadsUpPucksShowTheDealerOnTheSmallBlind)
{
    startHeadsUp();
    ASSERT_TRUE(game);
    GameTableStyleReader *style = table->getGameTableStyle();
    const QImage dealer = picture(style->getDealerPuck());
    const QImage bigBlind = picture(style->getBigBlindPuck());
    // With null images the comparisons below could match without a puck being drawn.
    ASSERT_FALSE(dealer.isNull());

    config->writeConfigInt("ShowBlindButtons", 0);
    table->refreshButton();
    EXPECT_EQ(shown(table->seatButtonLabels[0]), dealer);
    EXPECT_NE(shown(table->seatButtonLabels[1]), bigBlind);

    config->writeConfigInt("ShowBlindButtons", 1);
    table->refreshButton();
    // Seat 0 is dealer and small blind at once; its dealer puck stays even with the blind buttons
    // switched on.
    EXPECT_EQ(shown(table->seatButtonLabels[0]), dealer);
    EXPECT_EQ(shown(table->seatButtonLabels[1]), bigBlind);
    EXPECT_NE(shown(table->seatButtonLabels[4]), dealer);
}

TEST_F(SeatDisplayTest, FoldFadesTheOwnCardsAndBlanksOthers)
{
    startHeadsUp();
    ASSERT_TRUE(game);
    const QImage back = table->getFlipsidePixmap().toImage();
    ASSERT_EQ(shown(table->seatCardLabels[1][0]), back);

    table->refreshAction(1, playerActionFold);
    EXPECT_NE(shown(table->seatCardLabels[1][0]), back);
    // Another seat's card changes at once, with no fade running.
    EXPECT_FALSE(table->seatCardLabels[1][0]->getFadeTimer()->isActive());

    table->refreshAction(0, playerActionFold);
    // The own cards fade out over time, so their fade state is checked instead of their picture.
    EXPECT_TRUE(table->seatCardLabels[0][0]->isFadingOut());
    EXPECT_TRUE(table->seatCardLabels[0][1]->getFadeTimer()->isActive());

    const QImage callPicture = picture(table->getGameTableStyle()->getActionPic(playerActionCall));
    table->refreshAction(1, playerActionCall);
    EXPECT_EQ(shown(table->seatActionLabels[1]), callPicture);
    table->refreshAction(1, playerActionNone);
    EXPECT_NE(shown(table->seatActionLabels[1]), callPicture);
}

TEST_F(SeatDisplayTest, OwnCardsShowTheirFacesOrTheBackUnderAntiPeek)
{
    startHeadsUp();
    ASSERT_TRUE(game);
    EXPECT_FALSE(table->seatCardLabels[0][0]->isFlipsideShown());

    config->writeConfigInt("AntiPeekMode", 1);
    // The cards are dealt to the labels again, because the mode was switched after the first deal.
    table->dealHoleCards();
    MyCardsPixmapLabel *own = table->seatCardLabels[0][0];
    EXPECT_TRUE(own->isFlipsideShown());
    // The front is kept while the back shows, which gives the press below something to reveal.
    EXPECT_FALSE(own->getHiddenFront().isNull());
    // A press on the own card reveals both faces until the release.
    table->mouseOverFlipCards(true);
    EXPECT_TRUE(own->isFrontRevealed());
    EXPECT_TRUE(table->seatCardLabels[0][1]->isFrontRevealed());
    table->mouseOverFlipCards(false);
    EXPECT_FALSE(own->isFrontRevealed());
}

} // namespace

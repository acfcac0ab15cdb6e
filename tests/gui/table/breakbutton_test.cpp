#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "owncontrolsfixture.h"

namespace {

using BreakButtonTest = OwnControlsFixture;

// "Stop" lets the running hand end and pauses; "Start" deals the next hand.
TEST_F(BreakButtonTest, StopPausesAfterTheHandAndStartDealsTheNext)
{
    QPushButton *breakButton = table->ui->pushButton_break;
    ASSERT_EQ(breakButton->text(), QStringLiteral("Stop"));
    breakButton->click();
    EXPECT_FALSE(breakButton->isEnabled());

    const int handBefore = hand->getMyID();
    table->startNewHand();
    EXPECT_EQ(game->getCurrentHand()->getMyID(), handBefore) << "no hand is dealt during the pause";
    EXPECT_TRUE(breakButton->isEnabled());
    EXPECT_EQ(breakButton->text(), QStringLiteral("Start"));

    breakButton->click();
    table->stopTimer();
    EXPECT_EQ(game->getCurrentHand()->getMyID(), handBefore + 1);
    EXPECT_EQ(breakButton->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(breakButton->isEnabled());
}

// At the end of a game "Start" opens the new-game dialog; cancelling it keeps "Start" on offer,
// and a new game after it starts clean.
TEST_F(BreakButtonTest, StartAfterTheGameOpensTheNewGameDialogAndACancelKeepsStart)
{
    QPushButton *breakButton = table->ui->pushButton_break;
    auto seats = game->getSeatsList();
    for (auto it = std::next(seats->begin()); it != seats->end(); ++it)
        (*it)->setMyCash(0);
    table->postRiverRunAnimation6();
    EXPECT_EQ(breakButton->text(), QStringLiteral("Start"));
    EXPECT_FALSE(table->getPacingTimer(gameTableImpl::PacingTimerCount - 2)->isActive()) << "no next hand";
    EXPECT_TRUE(table->ui->textBrowser_Log->toPlainText().contains(QStringLiteral("Hero wins game 1!")));

    config->writeConfigInt("ShowGameSettingsDialogOnNewGame", 1);
    bool dialogShown = false;
    QTimer::singleShot(100, [&dialogShown] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            dialogShown = true;
            dialog->reject();
        }
    });
    const int gamesBefore = window->getSession()->getGameCounter();
    breakButton->click();
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(window->getSession()->getGameCounter(), gamesBefore);
    EXPECT_EQ(breakButton->text(), QStringLiteral("Start"));
    EXPECT_TRUE(breakButton->isEnabled());

    // Without the dialog the click starts the next game at once.
    config->writeConfigInt("ShowGameSettingsDialogOnNewGame", 0);
    breakButton->click();
    table->stopTimer();
    EXPECT_EQ(window->getSession()->getGameCounter(), gamesBefore + 1);
    EXPECT_EQ(breakButton->text(), QStringLiteral("Stop"));
    // Stop, then Start, in the new game deals a hand instead of asking for another game.
    std::shared_ptr<Game> newGame = window->getSession()->getCurrentGame();
    const int handBefore = newGame->getCurrentHand()->getMyID();
    breakButton->click();
    table->startNewHand();
    breakButton->click();
    table->stopTimer();
    EXPECT_EQ(window->getSession()->getCurrentGame(), newGame);
    EXPECT_EQ(newGame->getCurrentHand()->getMyID(), handBefore + 1);
    game = newGame;
    hand = newGame->getCurrentHand();
}

} // namespace

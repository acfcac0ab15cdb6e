#include <QElapsedTimer>
#include <QTextDocument>

#include "engine/game.h"
#include "engine/handinterface.h"
#include "tablefixture.h"

namespace {

using LocalGameTest = TableFixture;

// A local game of three seats at full speed, the human set to check or call whatever comes:
// the table's timers and the engine drive hand after hand on the GUI thread.
TEST_F(LocalGameTest, SessionStartsALocalGameThatTheTablePlaysHandAfterHand)
{
    config->writeConfigString("MyName", "Hero");
    config->writeConfigString("Opponent1Name", "Ada");
    config->writeConfigString("Opponent2Name", "Bo");
    table->localGameModification();
    table->ui->radioButton_autoCheckCallAny->setChecked(true);
    table->changePlayingMode();

    GameData gameData;
    gameData.numberOfPlayers = 3;
    gameData.startCash = 2000;
    gameData.firstSmallBlind = 10;
    gameData.gameSpeed = 11;
    StartData startData;
    startData.numberOfPlayers = 3;
    startData.startDealerPlayerId = 0;

    std::shared_ptr<Session> session = window->getSession();
    session->startLocalGame(gameData, startData);
    ASSERT_EQ(session->getGameType(), Session::GAME_TYPE_LOCAL);
    std::shared_ptr<Game> game = session->getCurrentGame();
    ASSERT_TRUE(game);
    EXPECT_EQ(game->getMyGameID(), 1);
    EXPECT_EQ(table->getGameSpeed(), 11);
    EXPECT_EQ(table->seatNameLabels[0]->text(), QStringLiteral("Hero"));
    EXPECT_EQ(table->seatNameLabels[2]->text(), QStringLiteral("Bo"));
    EXPECT_TRUE(table->seatNameLabels[5]->text().isEmpty());

    QElapsedTimer clock;
    clock.start();
    while (game->getCurrentHand()->getMyID() < 4 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_GE(game->getCurrentHand()->getMyID(), 4) << "the hands did not move on";

    const QString log = table->ui->textBrowser_Log->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("## Game: 1 | Hand: 1 ##")));
    EXPECT_TRUE(log.contains(QStringLiteral("## Game: 1 | Hand: 3 ##")));
    EXPECT_TRUE(log.contains(QStringLiteral("posts big blind ($20)")));
    EXPECT_TRUE(log.contains(QStringLiteral(" wins $")));
    EXPECT_EQ(table->ui->label_gameNumberValue->text(), QStringLiteral("1"));
    EXPECT_FALSE(table->ui->textLabel_Pot->text().isEmpty());

    // A second local game gets the next id and replaces the first.
    table->stopTimer();
    session->startLocalGame(gameData, startData);
    EXPECT_EQ(session->getCurrentGame()->getMyGameID(), 2);
    table->stopTimer();
}

} // namespace

#include <QElapsedTimer>
#include <QTextDocument>
#include <utility>

#include "engine/game.h"
#include "engine/handinterface.h"
#include "networktablefixture.h"

namespace {

using LocalGameTest = TableFixture;

// The settings of a local game of three seats at full speed.
std::pair<GameData, StartData> threeSeatsAtFullSpeed()
{
    GameData gameData;
    gameData.numberOfPlayers = 3;
    gameData.startCash = 2000;
    gameData.firstSmallBlind = 10;
    gameData.gameSpeed = 11;
    StartData startData;
    startData.numberOfPlayers = 3;
    startData.startDealerPlayerId = 0;
    return {gameData, startData};
}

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

    const auto [gameData, startData] = threeSeatsAtFullSpeed();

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

using LocalThenNetworkGameTest = NetworkTableFixture;

// A network game runs at the speed that its start gives the table, whatever game the table
// ran before: after a local game at full speed, a LAN game whose host plays at speed 8 runs at
// 12 - 8 = 4. A later game of the same client keeps the speed its player has chosen since.
TEST_F(LocalThenNetworkGameTest, ANetworkGameRunsAtItsOwnSpeedAfterALocalGame)
{
    const auto [gameData, startData] = threeSeatsAtFullSpeed();
    table->localGameModification();
    window->getSession()->startLocalGame(gameData, startData);
    table->stopTimer();
    ASSERT_EQ(table->getGameSpeed(), 11);

    // The same copy joins a LAN game: its client reports the first game's start before it
    // hands the game over.
    session = window->getSession();
    client = std::make_shared<FakeSessionClient>();
    session->attachNetworkClient(client, Session::GAME_TYPE_NETWORK);
    table->initGui(4);
    session->startClientGame(newGame({"Hero", "Bob"}));
    const int factors[gameTableImpl::IntervalCount] = {10, 50, 100, 150, 200, 180, 30, 350, 100, 40, 70, 100};
    auto expectSpeed = [&](int speed) {
        EXPECT_EQ(table->getGameSpeed(), speed);
        EXPECT_EQ(table->ui->horizontalSlider_speed->value(), speed);
        for (int i = 0; i < gameTableImpl::IntervalCount; ++i)
            EXPECT_EQ(table->getInterval(static_cast<gameTableImpl::Interval>(i)), (11 - speed) * factors[i]) << i;
    };
    expectSpeed(4);
    EXPECT_EQ(table->ui->horizontalSlider_speed->minimum(), 4);

    table->ui->horizontalSlider_speed->setValue(6);
    table->initGui(4);
    expectSpeed(6);
}

} // namespace

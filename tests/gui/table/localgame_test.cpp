#include <QElapsedTimer>
#include <QTextDocument>
#include <utility>

#include "core/randomsource.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "support/fixeddeck.h"
#include "boardgeometry.h"
#include "networktablefixture.h"
#include "tablefixture.h"

namespace {

using LocalGameTest = TableFixture;

// The settings of a local game of the given seats at full speed, $2,000 each, blinds $10/$20.
std::pair<GameData, StartData> seatsAtFullSpeed(int seats)
{
    GameData gameData;
    gameData.numberOfPlayers = seats;
    gameData.startCash = 2000;
    gameData.firstSmallBlind = 10;
    gameData.gameSpeed = 11;
    StartData startData;
    startData.numberOfPlayers = seats;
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

    const auto [gameData, startData] = seatsAtFullSpeed(3);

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
    const auto [gameData, startData] = seatsAtFullSpeed(3);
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

// Heads-up, both players hold the board's two pairs and the human the better fifth card: the
// showdown names it, one of the longest names of the game, and at every window size the name
// shows whole on the board, clear of the pot and the counters beside the cards.
class LocalShowdownTest : public TableFixture, public ::testing::WithParamInterface<QSize>
{
};

TEST_P(LocalShowdownTest, LongTwoPairNameShowsWholeBesideTheCounters)
{
    FixedDeck deck(FixedDeck::make("7c 7d 2h 2s 9c", {"Qs 3d", "Jh 4c"}));
    ScopedRandomSource fixed(deck);
    config->writeConfigString("MyName", "Hero");
    config->writeConfigString("Opponent1Name", "Ada");
    table->localGameModification();
    // The human never bets, so the other player never has a bet to fold to.
    table->ui->radioButton_autoCheckCallAny->setChecked(true);
    table->changePlayingMode();
    table->resize(GetParam());
    table->show();

    const auto [gameData, startData] = seatsAtFullSpeed(2);
    window->getSession()->startLocalGame(gameData, startData);

    // The first showdown, held where its name and cards have come up.
    QLabel *combination = table->ui->label_WinningCombination;
    QElapsedTimer clock;
    clock.start();
    while (combination->pixmap().isNull() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    table->stopTimer();
    QCoreApplication::processEvents();
    ASSERT_FALSE(combination->pixmap().isNull()) << "no showdown";
    EXPECT_TRUE(table->ui->textBrowser_Log->toPlainText().contains(
        QStringLiteral("Two Pair, Sevens and Deuces, fifth card Queen")));

    const QRect painted = paintedWinningCombination(*table);
    EXPECT_TRUE(onBoard(*table, combination).contains(painted));
    for (QLabel *counter : boardCounters(*table))
        EXPECT_FALSE(painted.intersects(onBoard(*table, counter))) << counter->objectName().toStdString();

    // A picture for a person to look at, made only on request.
    const QString shots = qEnvironmentVariable("TAVOLEX_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        table->grab().save(QStringLiteral("%1/showdown-twopair-%2x%3.png").arg(shots).arg(table->width()).arg(table->height()));
    table->hide();
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, LocalShowdownTest,
                         ::testing::Values(QSize(1024, 621), QSize(1500, 905), QSize(1920, 1160)));

} // namespace

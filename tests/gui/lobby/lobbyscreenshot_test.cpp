/*
 * Fills the lobby with generated players, games and chat lines, renders it to a PNG and checks the
 * row counts. It runs only when an environment variable names the target path; otherwise the test
 * is skipped. Each record is stored first and then announced through a gui signal, which is what
 * makes the lobby add the row.
 */
#include <QApplication>
#include <QTextBrowser>
#include <cstdlib>
#include <gtest/gtest.h>

#include "gui/qt/chat/chattools.h"
#include "lobbyfixture.h"

namespace {

// Saves a picture of a busy lobby (30 games, 100 players) for a person to look at:
//   TAVOLEX_LOBBY_SCREENSHOT=/tmp/lobby.png xvfb-run -a build/bin/tavolex_gui_tests
//   (with --gtest_filter='LobbyScreenshot.*')
using LobbyScreenshot = LobbyFixture;

TEST_F(LobbyScreenshot, BusyLobby)
{
    const char *target = std::getenv("TAVOLEX_LOBBY_SCREENSHOT");
    if (!target || !*target)
        GTEST_SKIP() << "set TAVOLEX_LOBBY_SCREENSHOT to a PNG path to take the picture";

    const char *countries[] = {"de", "at", "fr", "gb", "us", "ca", "br", "it", "es", "pl", "se", "", "nl", "jp"};
    const char *names[] = {"Ace", "Bluff", "River", "Nuts", "Chip", "Shark", "Fish", "Rock", "Maniac", "Donk"};
    for (unsigned id = 2; id <= 101; ++id) {
        addPlayer(id, std::string(names[id % 10]) + std::to_string(id), countries[id % 14], id % 17 == 0);
        gui->SignalLobbyPlayerJoined(id, "");
    }
    const char *gameNames[] = {"Friday night", "Deep stacks", "Turbo", "Beginners welcome", "High rollers",
                               "Late night", "Sunday special"};
    for (unsigned g = 1; g <= 30; ++g) {
        // Seats run from 3 to 10 and the seated count from 0 to full. Game 7 has 10 seats and 7 %
        // 11 = 7 players, ids 23 to 29; game 9 has 4 seats and 9 % 5 = 4, a full table. The modulo
        // 100 keeps ids within the 2 to 101 created above.
        const int seats = 3 + static_cast<int>(g % 8);
        std::vector<unsigned> seated;
        for (unsigned p = 0; p < g % static_cast<unsigned>(seats + 1); ++p)
            seated.push_back(2 + (g * 3 + p) % 100);
        GameInfo &game = addGameRecord(g, std::string(gameNames[g % 7]) + " #" + std::to_string(g), seats, seated,
                                       1 + static_cast<int>(g % 4));
        game.mode = g % 5 == 0 ? gameModeStarted : gameModeCreated;
        game.isPasswordProtected = g % 6 == 0;
        game.data.timeOutPlayerAction = 10 + static_cast<int>(g % 4) * 5;
        game.data.delayBetweenHands = 5 + static_cast<int>(g % 3);
        game.data.startCash = 2000 + 1000 * static_cast<int>(g % 5);
        game.data.firstSmallBlind = 10 * (1 + static_cast<int>(g % 3));
        gui->SignalNetClientGameListNew(g);
    }
    lobby->getChat()->receiveMessage("Shark6", "good luck everyone!");
    lobby->getChat()->receiveMessage("Ace12", "anyone for a turbo?");
    lobby->chatInfoPlayerInvitation(3, 10, 12);

    lobby->show();
    selectGame(7);
    // Showing and selecting queue further layout and paint events, so the loop runs several rounds
    // before the grab.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    const QPixmap picture = lobby->grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(target), "PNG"));
    EXPECT_EQ(games()->rowCount(), 30);
    EXPECT_EQ(nicks()->rowCount(), 100);
}

} // namespace

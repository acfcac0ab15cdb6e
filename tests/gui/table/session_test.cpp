/*
 * Runs a Session against a recording fake interface, with no network client or server attached.
 * Starts must report an error through that interface, while requests and look-ups must stay quiet
 * and give default values. The avatar store appears with init, and a second session can be handed
 * the same store.
 */
#include <gtest/gtest.h>

#include "core/configfile.h"
#include "core/crypthelper.h"
#include "core/md5buf.h"
#include "gui/qt/shell/session.h"
#include "support/fakeguiinterface.h"
#include "support/tempconfighome.h"

#include <QImage>

namespace {

class SessionTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse. The session gets the addresses of
    // config and gui, so both must come before it.
    TempConfigHome home;
    ConfigFile config{"tavolex_gui_tests", false};
    FakeGuiInterface gui;
    Session session{&gui, &config, nullptr};
};

TEST_F(SessionTest, NetworkStartsReportThatNoClientOrServerExists)
{
    session.startInternetClient();
    session.startNetworkClient("127.0.0.1", 7234, false, false);
    session.startNetworkClientForLocalServer(GameData());
    session.startNetworkServer(false);
    // Each of the three client starts above reports once, and the server start reports once on its
    // own signal.
    EXPECT_EQ(gui.count("SignalNetClientError(1,0)"), 3);
    EXPECT_EQ(gui.count("SignalNetServerError(1,0)"), 1);
    EXPECT_FALSE(session.isNetworkClientRunning());
    EXPECT_FALSE(session.isNetworkServerRunning());
    EXPECT_EQ(session.getGameType(), Session::GAME_TYPE_NONE);
    // With no server at all the poll says terminated, so a caller waiting for the end does not
    // wait forever.
    EXPECT_TRUE(session.pollNetworkServerTerminated());
}

TEST_F(SessionTest, LookUpsWithoutAClientGiveTheDefaultRecords)
{
    EXPECT_FALSE(session.isClientSpectating());
    EXPECT_EQ(session.getClientCurrentGameId(), 0u);
    EXPECT_EQ(session.getClientUniquePlayerId(), 0u);
    // The ids passed here and below belong to nothing; the look-ups answer with freshly defaulted
    // records instead of failing.
    const ServerInfo server = session.getClientServerInfo(5);
    EXPECT_TRUE(server.useTls);
    EXPECT_EQ(server.port, 0);
    EXPECT_TRUE(server.name.empty());
    const GameInfo game = session.getClientGameInfo(9);
    EXPECT_EQ(game.mode, 1);
    EXPECT_EQ(game.data.gameSpeed, 4);
    EXPECT_EQ(game.data.delayBetweenHands, 6);
    EXPECT_EQ(game.data.timeOutPlayerAction, 20);
    const PlayerInfo player = session.getClientPlayerInfo(3);
    EXPECT_TRUE(player.playerName.empty());
    EXPECT_EQ(player.ptype, playerTypeHuman);
    EXPECT_FALSE(player.isGuest);

    std::string file = "unchanged";
    EXPECT_FALSE(session.getAvatarFile(MD5Buf(), file));
    // A failed look-up leaves the output string alone, so the caller's old value survives.
    EXPECT_EQ(file, "unchanged");
}

TEST_F(SessionTest, InitMakesTheAvatarStoreThatFindsTheOwnAvatarByItsDigest)
{
    const std::string ownAvatar = home.configDir() + "own.png";
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(QString::fromStdString(ownAvatar), "PNG"));
    MD5Buf digest;
    // The digest is taken from the file, so the picture has to be saved first.
    ASSERT_TRUE(CryptHelper::MD5Sum(ownAvatar, digest));

    std::string file = "unchanged";
    // There is no store yet before init. The same call after init fails for another reason: the
    // store exists but has not been given this avatar.
    EXPECT_FALSE(session.getAvatarFile(digest, file));
    session.init();
    ASSERT_NE(session.getAvatarManager(), nullptr);
    EXPECT_FALSE(session.getAvatarFile(digest, file));
    EXPECT_EQ(file, "unchanged");

    EXPECT_TRUE(session.addOwnAvatar(ownAvatar));
    ASSERT_TRUE(session.getAvatarFile(digest, file));
    EXPECT_EQ(file, ownAvatar);

    // The server's session shares the store rather than making a second one.
    Session serverSession{&gui, &config, nullptr};
    serverSession.init(session.getAvatarManager());
    // Equal pointers show that init took over the store it was given.
    EXPECT_EQ(serverSession.getAvatarManager(), session.getAvatarManager());
}

TEST_F(SessionTest, RequestsWithoutAClientReportNothing)
{
    session.sendGameChatMessage("hello");
    session.sendClientPlayerAction();
    session.kickPlayer("nobody");
    session.voteKick(true);
    session.terminateNetworkClient();
    session.terminateNetworkServer();
    // Unlike the starts, these calls do not signal an error; sending or ending something that does
    // not exist has no effect on the interface.
    EXPECT_TRUE(gui.calls.empty());
    EXPECT_EQ(session.getGameType(), Session::GAME_TYPE_NONE);
}

} // namespace

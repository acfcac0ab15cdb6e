#include <QRegularExpression>
#include <memory>

#include "internetlobby.h"
#include "loopbackrelay.h"

namespace {

// The server program on loopback (without registered logins, so each copy comes in under its
// own name) and copies of the program that go to its lobby.
// Ben reaches the server through a relay, so that his link alone can be cut.
class InternetGameTest : public InternetLobbyTest
{
protected:
    void SetUp() override
    {
        InternetLobbyTest::SetUp();
        ASSERT_TRUE(server.start());
        relay = std::make_unique<LoopbackRelay>(server.port());
        ann.configure([&](ConfigFile &config) { toServer(config, server.port()); });
        ben.configure([&](ConfigFile &config) { toServer(config, relay->port()); });
        for (ProgramCopy *copy : {&ann, &ben})
            ASSERT_TRUE(copy->start(platform())) << copy->name().toStdString();
    }

    ServerProgram server{root.path()};
    std::unique_ptr<LoopbackRelay> relay;
    ProgramCopy ann{"Ann", root.path()};
    ProgramCopy ben{"Ben", root.path()};
};

TEST_F(InternetGameTest, PlayersMeetChatOpenAGameAndComeBackAfterALostLink)
{
    ASSERT_TRUE(enterLobby(ann)) << ann.modals().join(" / ").toStdString();
    waitOutLoginLock();
    ASSERT_TRUE(enterLobby(ben)) << ben.modals().join(" / ").toStdString();

    // They see each other in the lobby.
    for (ProgramCopy *copy : {&ann, &ben})
        EXPECT_TRUE(copy->askUntil("items treeView_NickList", [](const QString &a) { return countOf(a) == 2; }))
            << copy->name().toStdString() << ": " << copy->lastAnswer.toStdString();

    // Lobby chat reaches the other one.
    ASSERT_EQ(ann.ask("set lineEdit_ChatInput hello from the other side"), "ok");
    ASSERT_EQ(ann.ask("enter lineEdit_ChatInput"), "ok");
    EXPECT_TRUE(ben.askUntil("text textBrowser_ChatDisplay",
                             [](const QString &a) { return a.contains("hello from the other side"); }))
        << ben.lastAnswer.toStdString();

    // Ann opens a game for two, Ben joins it from the game list.
    ASSERT_EQ(ann.ask("click pushButton_CreateGame"), "ok");
    ASSERT_TRUE(ann.waitForModal("createInternetGameDialogImpl")) << ann.modals().join(" / ").toStdString();
    ASSERT_EQ(ann.ask("set spinBox_quantityPlayers 2"), "ok");
    ASSERT_EQ(ann.ask("click pushButton_createGame"), "ok");
    ASSERT_TRUE(ann.askUntil("items treeWidget_connectedPlayers", [](const QString &a) { return countOf(a) == 1; }));
    ASSERT_TRUE(joinTheListedGame(ben));
    for (ProgramCopy *copy : {&ann, &ben})
        EXPECT_TRUE(
            copy->askUntil("items treeWidget_connectedPlayers", [](const QString &a) { return countOf(a) == 2; }))
            << copy->name().toStdString() << ": " << copy->lastAnswer.toStdString();
    shot(ann, "gameLobbyDialogImpl", "lobby.png");

    // Ben's link is cut on the server's side: he is told, and his lobby closes.
    relay->cut();
    EXPECT_TRUE(ben.waitForModal("QMessageBox\tThe connection to the server was lost."))
        << ben.modals().join(" / ").toStdString();
    EXPECT_EQ(ben.ask("answer - Close"), "ok");
    EXPECT_TRUE(ben.askUntilEquals("window gameLobbyDialogImpl", "0"));
    EXPECT_TRUE(ben.askUntilEquals("window startWindowImpl", "1"));
    // Ann's lobby sees him go.
    EXPECT_TRUE(ann.askUntil("items treeView_NickList", [](const QString &a) { return countOf(a) == 1; }))
        << ann.lastAnswer.toStdString();

    // He comes back: the lobby again, with Ann and her game.
    waitOutLoginLock();
    ASSERT_TRUE(enterLobby(ben)) << ben.modals().join(" / ").toStdString();
    EXPECT_TRUE(ben.askUntil("items treeView_NickList", [](const QString &a) { return countOf(a) == 2; }))
        << ben.lastAnswer.toStdString();
    EXPECT_TRUE(ben.askUntil("items treeView_GameList", [](const QString &a) { return countOf(a) == 1; }))
        << ben.lastAnswer.toStdString();
}

// Ben picks Ann's waiting table with a click, joins it, leaves, and clicks the same table
// again: every click on a row selects it, shows its details and enables Join, the first after
// leaving as well. Pictures of both copies at every step, when pictures are wanted.
TEST_F(InternetGameTest, APlayerWhoLeftAWaitingRoomPicksTheSameTableAgainWithOneClick)
{
    ASSERT_TRUE(enterLobby(ann)) << ann.modals().join(" / ").toStdString();
    waitOutLoginLock();
    ASSERT_TRUE(enterLobby(ben)) << ben.modals().join(" / ").toStdString();
    ASSERT_NO_FATAL_FAILURE(openGame(ann, 3, 2000));
    ASSERT_TRUE(ann.askUntil("items treeWidget_connectedPlayers", [](const QString &a) { return countOf(a) == 1; }));
    ASSERT_TRUE(ben.askUntil("items treeView_GameList", [](const QString &a) { return countOf(a) == 1; }))
        << ben.lastAnswer.toStdString();
    auto shots = [&](const QString &step) {
        for (ProgramCopy *copy : {&ann, &ben})
            shot(*copy, "gameLobbyDialogImpl",
                 "leave-and-pick-again-" + step + "-" + copy->name().toLower() + ".png");
    };
    // Ben clicks the table's row: his pane shows the table and Join is enabled; he joins it
    // and both see him in its waiting room.
    auto pickTheTableAndJoinIt = [&](const QString &pickedStep, const QString &joinedStep) {
        ASSERT_EQ(ben.ask("clickrow treeView_GameList 0"), "ok");
        EXPECT_TRUE(ben.askUntilEquals("enabled pushButton_JoinGame", "1", 5000));
        EXPECT_EQ(ben.ask("enabled groupBox_GameInfo"), "1");
        EXPECT_EQ(ben.ask("text groupBox_GameInfo"), "Game Info - My Online Game");
        shots(pickedStep);
        ASSERT_EQ(ben.ask("click pushButton_JoinGame"), "ok");
        for (ProgramCopy *copy : {&ann, &ben})
            ASSERT_TRUE(
                copy->askUntil("items treeWidget_connectedPlayers", [](const QString &a) { return countOf(a) == 2; }))
                << copy->name().toStdString() << ": " << copy->lastAnswer.toStdString();
        shots(joinedStep);
    };

    ASSERT_NO_FATAL_FAILURE(pickTheTableAndJoinIt("1-ben-clicked-the-table", "2-ben-in-the-waiting-room"));

    ASSERT_EQ(ben.ask("click pushButton_Leave"), "ok");
    ASSERT_TRUE(ben.askUntilEquals("visible pushButton_JoinGame", "1"));
    ASSERT_TRUE(ann.askUntil("items treeWidget_connectedPlayers", [](const QString &a) { return countOf(a) == 1; }))
        << ann.lastAnswer.toStdString();
    EXPECT_EQ(ben.ask("enabled pushButton_JoinGame"), "0");
    EXPECT_EQ(ben.ask("enabled groupBox_GameInfo"), "0");
    shots("3-ben-left");

    ASSERT_NO_FATAL_FAILURE(pickTheTableAndJoinIt("4-ben-clicked-the-same-table-again", "5-ben-joined-again"));
}

// A server with registered logins asks who comes: a copy that logs in as a guest through the
// login dialog gets a guest name of the server's form, reaches the lobby and sees itself there,
// but the lobby chat is closed to it.
TEST_F(InternetLobbyTest, AGuestLogsInThroughTheLoginDialog)
{
    ServerProgram server{root.path()};
    ASSERT_TRUE(server.start(QStringLiteral("auth")));
    ProgramCopy guest{"Gus", root.path()};
    guest.configure([&](ConfigFile &config) { toServer(config, server.port()); });
    ASSERT_TRUE(guest.start(platform()));

    ASSERT_TRUE(enterLobby(guest)) << guest.modals().join(" / ").toStdString();
    EXPECT_TRUE(guest.modals().join("\n").contains("internetGameLoginDialogImpl\t"))
        << guest.modals().join(" / ").toStdString();
    EXPECT_TRUE(guest.askUntil("items treeView_NickList", [](const QString &a) {
        return QRegularExpression(QStringLiteral("^Guest\\d{5}$")).match(a).hasMatch();
    })) << guest.lastAnswer.toStdString();
    EXPECT_EQ(guest.ask("enabled lineEdit_ChatInput"), "0");
}

} // namespace

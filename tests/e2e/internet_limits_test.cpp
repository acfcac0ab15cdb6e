#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "internetlobby.h"
#include "net/server/lobbyrequests.h"
#include "tableview.h"

// What a player meets at the server's request limits, in the real program against the real
// server: a quick creator and a fast table-hopper are told why and when to try again, a person
// at his own pace is never refused, and a player flooded with invitations sees one box at a time
// and plays on. The other players are clients of our own, each from a loopback address of its
// own, so that the server's lock of one login per address and few seconds holds none of them up.

namespace {

using T = TavolexMessage;
using namespace std::chrono_literals;

const QString tooManyBox = QStringLiteral("QMessageBox\tYou have created or joined too many games");
const QString invitationBox = QStringLiteral("myMessageDialogImpl\t");

std::string addressOf(int client)
{
    return "127.0.0." + std::to_string(2 + client);
}

std::shared_ptr<NetPacket> Invite(unsigned gameId, unsigned playerId)
{
    auto packet = EmptyPacket(T::Type_InvitePlayerToGameMessage);
    packet->GetEnvelope()->mutable_inviteplayertogamemessage()->set_gameid(gameId);
    packet->GetEnvelope()->mutable_inviteplayertogamemessage()->set_playerid(playerId);
    return packet;
}

// The id of the lobby player of that name, as a client that just logged in learns it from the
// player list; 0 when it does not learn it in time.
unsigned playerIdByName(LobbyTestClient &client, unsigned ownId, const std::string &name)
{
    for (int packets = 0; packets < 100; ++packets) {
        std::shared_ptr<NetPacket> packet = client.Receive(5s);
        if (!packet)
            return 0;
        const TavolexMessage &m = *packet->GetEnvelope();
        if (m.has_playerlistmessage() && m.playerlistmessage().playerid() != ownId
            && m.playerlistmessage().playerlistnotification() == PlayerListMessage::playerListNew)
            client.Send(*InfoRequest(m.playerlistmessage().playerid()));
        if (m.has_playerinforeplymessage() && m.playerinforeplymessage().has_playerinfodata()
            && m.playerinforeplymessage().playerinfodata().playername() == name)
            return m.playerinforeplymessage().playerid();
    }
    return 0;
}

class InternetLimitsTest : public InternetLobbyTest
{
protected:
    void SetUp() override
    {
        InternetLobbyTest::SetUp();
        ASSERT_TRUE(server.start());
        ASSERT_NO_FATAL_FAILURE(startFastCopies({&ivy}, server.port(), 50));
        ASSERT_TRUE(enterLobby(ivy)) << ivy.modals().join(" / ").toStdString();
    }

    int reportsOf(const QString &prefix) const
    {
        int count = 0;
        for (const QString &report : ivy.modals())
            count += report.startsWith(prefix) ? 1 : 0;
        return count;
    }

    // In a waiting room of `seated` players, with its Leave button.
    bool inRoom(int seated)
    {
        return countOf(ivy.ask("items treeWidget_connectedPlayers")) == seated
               && ivy.ask("visible pushButton_Leave") == "1";
    }

    // Leaves the waiting room; true once the lobby offers its tables again.
    bool leaveRoom()
    {
        return ivy.ask("click pushButton_Leave") == "ok" && ivy.askUntilEquals("visible pushButton_JoinGame", "1");
    }

    // Waits for the room of `seated` players or a new refusal box, after `boxesBefore` of them;
    // true for the room.
    bool roomOrRefusal(int seated, int boxesBefore)
    {
        bool room = false;
        EXPECT_TRUE(pumpUntil(
            [&] {
                room = inRoom(seated);
                return room || reportsOf(tooManyBox) > boxesBefore;
            },
            10000))
            << ivy.modals().join(" / ").toStdString();
        return room && reportsOf(tooManyBox) == boxesBefore;
    }

    // The refusal box on screen: it names the reason and the whole seconds to wait, which it
    // returns; it is pictured, then closed, and the player is still in the lobby.
    int readAndCloseRefusal(const QString &picture)
    {
        EXPECT_EQ(ivy.ask("modal"), "QMessageBox");
        const QString box = ivy.ask("box -");
        static const QRegularExpression why(
            QStringLiteral("^Network Notification\\|You have created or joined too many games in a short time\\.\\\\n"
                           "Please try again in (\\d+) seconds?\\.\\|\\|Close$"));
        const QRegularExpressionMatch match = why.match(box);
        EXPECT_TRUE(match.hasMatch()) << box.toStdString();
        screenShot(ivy, picture + "-screen.png");
        shot(ivy, "QMessageBox", picture + "-box.png");
        EXPECT_EQ(ivy.ask("answer - Close"), "ok");
        EXPECT_TRUE(ivy.askUntilEquals("modal", "-"));
        EXPECT_EQ(ivy.ask("window gameLobbyDialogImpl"), "1");
        EXPECT_EQ(ivy.ask("visible pushButton_Leave"), "0");
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

    // Opens a table for two under that name: a table just left may still hold its name for a
    // moment.
    void createTable(const QString &name)
    {
        ASSERT_EQ(ivy.ask("click pushButton_CreateGame"), "ok");
        ASSERT_TRUE(ivy.waitForModal("createInternetGameDialogImpl")) << ivy.modals().join(" / ").toStdString();
        ASSERT_EQ(ivy.ask("set lineEdit_gameName " + name), "ok");
        ASSERT_EQ(ivy.ask("set spinBox_quantityPlayers 2"), "ok");
        ASSERT_EQ(ivy.ask("click pushButton_createGame"), "ok");
    }

    // Makes the request (the i-th create or join), reaches the room of `seated` players and
    // leaves it, again and again as fast as the program lets a script, until the box refuses
    // one; how many went through before it.
    int repeatUntilRefused(const std::function<void(int)> &request, int seated, int most)
    {
        int passed = 0;
        for (; passed < most; ++passed) {
            request(passed);
            if (::testing::Test::HasFatalFailure() || !roomOrRefusal(seated, 0))
                break;
            if (!leaveRoom()) {
                ADD_FAILURE() << "the room was not left";
                break;
            }
        }
        EXPECT_EQ(reportsOf(tooManyBox), 1) << "passed " << passed << ": " << ivy.modals().join(" / ").toStdString();
        std::cout << "[ info ] refused after " << passed << " quick requests\n";
        return passed;
    }

    static void waitFor(int ms) { pumpUntil([] { return false; }, ms); }

    ServerProgram server{root.path()};
    ProgramCopy ivy{"Ivy", root.path()};
};

// Creating a table, leaving it and creating another as fast as the program lets a script: past
// the burst a box says why and in how many seconds; once those passed, the next one is created.
TEST_F(InternetLimitsTest, AQuickCreatorIsToldWhyAndWhenAndCreatesOnceHeWaited)
{
    const int created = repeatUntilRefused(
        [&](int i) { ASSERT_NO_FATAL_FAILURE(createTable("Quick " + QString::number(i))); }, 1, 12);
    ASSERT_FALSE(HasFailure());
    // The burst, and one more at most for the seconds the creates took.
    EXPECT_GE(created, 6);
    EXPECT_LE(created, 8);
    const int wait = readAndCloseRefusal("1-quick-creator-refused");
    ASSERT_GE(wait, 1);
    ASSERT_LE(wait, 3);

    waitFor(wait * 1000);
    ASSERT_NO_FATAL_FAILURE(createTable("After waiting"));
    ASSERT_TRUE(roomOrRefusal(1, 1)) << ivy.modals().join(" / ").toStdString();
    shot(ivy, "gameLobbyDialogImpl", "2-quick-creator-after-waiting-created-his-room.png");
    screenShot(ivy, "2-quick-creator-after-waiting-created-his-room-screen.png");
}

// Tables of others (a player name takes a seat at one waiting table 7 times at most, so there
// are enough of them). A script joins and leaves them as fast as the program lets it, until a
// box says why and when; after that wait, a person who clicks twice a second (the table's row,
// Join, Leave, ...) is never refused.
TEST_F(InternetLimitsTest, AFastTableHopperIsToldWhyAndWhenAndAPersonIsNot)
{
    constexpr int tableCount = 8;
    std::vector<std::unique_ptr<LobbyTestClient>> hosts;
    for (int i = 0; i < tableCount; ++i) {
        hosts.push_back(std::make_unique<LobbyTestClient>(server.port(), false, addressOf(i)));
        ASSERT_NE(PlayerIdOf(hosts.back()->Login(PlayerInit("Host" + std::to_string(i)))), 0u);
        NetGameInfo info = GameInfo("Table " + std::to_string(i));
        info.set_maxnumberofplayers(10);
        ASSERT_NE(CreateAndJoin(*hosts.back(), info), 0u);
    }
    ASSERT_TRUE(ivy.askUntil("items treeView_GameList", [&](const QString &a) { return countOf(a) == tableCount; }))
        << ivy.lastAnswer.toStdString();

    auto pickAndJoin = [&](int table) {
        ASSERT_EQ(ivy.ask("clickrow treeView_GameList " + QString::number(table)), "ok");
        ASSERT_TRUE(ivy.askUntilEquals("enabled pushButton_JoinGame", "1", 5000));
        ASSERT_EQ(ivy.ask("click pushButton_JoinGame"), "ok");
    };

    const int joined = repeatUntilRefused([&](int i) { ASSERT_NO_FATAL_FAILURE(pickAndJoin(i % tableCount)); }, 2, 45);
    ASSERT_FALSE(HasFailure());
    EXPECT_GE(joined, 20);
    const int wait = readAndCloseRefusal("3-table-hopper-refused");
    ASSERT_GE(wait, 1);
    ASSERT_LE(wait, 1);

    // A person's pace: a click every half second, each join its own table's row, Join and
    // Leave; every one of them is let in.
    waitFor(wait * 1000);
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(ivy.ask("clickrow treeView_GameList " + QString::number((joined + i) % tableCount)), "ok");
        waitFor(500);
        ASSERT_EQ(ivy.ask("click pushButton_JoinGame"), "ok") << "join " << i;
        waitFor(500);
        ASSERT_TRUE(inRoom(2)) << "join " << i << ": " << ivy.modals().join(" / ").toStdString();
        if (i == 0)
            shot(ivy, "gameLobbyDialogImpl", "4-person-clicking-twice-a-second-is-let-in.png");
        ASSERT_EQ(ivy.ask("click pushButton_Leave"), "ok");
        waitFor(500);
    }
    EXPECT_EQ(reportsOf(tooManyBox), 1) << ivy.modals().join(" / ").toStdString();
}

// Ten players at invite-only tables of their own invite Ivy as fast as they can. Her program
// shows one invitation box at a time; she declines, opens a table of her own and plays against
// Ben (a second copy) while the flood goes on, her actions taken.
TEST_F(InternetLimitsTest, AFloodOfInvitationsShowsOneBoxAndThePlayerPlaysOn)
{
    constexpr int inviterCount = 10;
    ProgramCopy ben{"Ben", root.path()};
    ASSERT_NO_FATAL_FAILURE(startFastCopies({&ben}, server.port(), 50));
    waitOutLoginLock();
    ASSERT_TRUE(enterLobby(ben)) << ben.modals().join(" / ").toStdString();
    std::vector<std::unique_ptr<LobbyTestClient>> inviters;
    std::vector<unsigned> tables;
    unsigned ivyId = 0;
    for (int i = 0; i < inviterCount; ++i) {
        inviters.push_back(std::make_unique<LobbyTestClient>(server.port(), false, addressOf(i)));
        const unsigned id = PlayerIdOf(inviters.back()->Login(PlayerInit("Inviter" + std::to_string(i))));
        ASSERT_NE(id, 0u);
        if (i == 0)
            ivyId = playerIdByName(*inviters.back(), id, "Ivy");
        ASSERT_NE(ivyId, 0u);
        tables.push_back(CreateAndJoin(*inviters.back(),
                                       GameInfo("Invitation " + std::to_string(i), NetGameInfo::inviteOnlyGame)));
        ASSERT_NE(tables.back(), 0u);
    }

    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::thread flood([&] {
        while (!stop) {
            for (int i = 0; i < inviterCount; ++i) {
                inviters[i]->Send(*Invite(tables[i], ivyId));
                ++sent;
                // What the table tells its inviter is read, so that his link never backs up.
                while (inviters[i]->WaitReadable(0ms) && inviters[i]->Receive(10ms)) {
                }
            }
            std::this_thread::sleep_for(2ms);
        }
    });
    struct Joiner
    {
        std::atomic<bool> &stop;
        std::thread &thread;
        ~Joiner()
        {
            stop = true;
            thread.join();
        }
    } joiner{stop, flood};

    // One box, however long the flood runs while it is up.
    ASSERT_TRUE(ivy.waitForModal(invitationBox, 10000)) << ivy.modals().join(" / ").toStdString();
    waitFor(1000);
    screenShot(ivy, "5-invitation-flood-one-box-screen.png");
    shot(ivy, "myMessageDialogImpl", "5-invitation-flood-one-box.png");
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ivy.ask("windows myMessageDialogImpl").toInt(), 1);
        waitFor(500);
    }
    EXPECT_EQ(reportsOf(invitationBox), 1) << ivy.modals().join(" / ").toStdString();
    EXPECT_EQ(ivy.ask("modal"), "myMessageDialogImpl");
    const long sentWhileTheBoxWasUp = sent;
    EXPECT_GT(sentWhileTheBoxWasUp, 1000);

    // She declines every box that comes, never sees two at once, and opens a table for two;
    // Ben sits down at it and she starts it.
    int boxesAtOnce = 0;
    auto declining = [&](const std::function<bool()> &done, int timeoutMs) {
        return pumpUntil(
            [&] {
                boxesAtOnce = std::max(boxesAtOnce, ivy.ask("windows myMessageDialogImpl").toInt());
                if (ivy.ask("modal") == "myMessageDialogImpl")
                    ivy.ask("done myMessageDialogImpl 0");
                return done();
            },
            timeoutMs);
    };
    ASSERT_TRUE(declining([&] { return ivy.ask("modal") == "-"; }, 5000));
    // In the lobby the server lets one more invitation reach her every 3 s: a box now and then,
    // one at a time (at most one every 3 s, and one more at the edges of the 7 s).
    declining([] { return false; }, 7000);
    const int boxesInTheLobby = reportsOf(invitationBox) - 1;
    EXPECT_LE(boxesInTheLobby, 4) << ivy.modals().join(" / ").toStdString();
    ASSERT_TRUE(declining([&] { return ivy.ask("modal") == "-"; }, 5000));
    ASSERT_EQ(ivy.ask("click pushButton_CreateGame"), "ok");
    ASSERT_TRUE(declining([&] { return ivy.ask("modal") == "createInternetGameDialogImpl"; }, 5000));
    ASSERT_EQ(ivy.ask("set lineEdit_gameName Ivy's table"), "ok");
    ASSERT_EQ(ivy.ask("set spinBox_quantityPlayers 2"), "ok");
    ASSERT_EQ(ivy.ask("set spinBox_startCash 1000"), "ok");
    ASSERT_EQ(ivy.ask("click pushButton_createGame"), "ok");
    ASSERT_TRUE(declining([&] { return inRoom(1); }, 10000)) << ivy.modals().join(" / ").toStdString();
    int row = -1;
    ASSERT_TRUE(ben.askUntil("items treeView_GameList", [&](const QString &a) {
        row = static_cast<int>(a.split('|').indexOf("Ivy's table"));
        return row >= 0;
    })) << ben.lastAnswer.toStdString();
    ASSERT_EQ(ben.ask("clickrow treeView_GameList " + QString::number(row)), "ok");
    ASSERT_TRUE(ben.askUntilEquals("enabled pushButton_JoinGame", "1", 5000));
    ASSERT_EQ(ben.ask("click pushButton_JoinGame"), "ok");
    ASSERT_TRUE(declining([&] { return ivy.ask("enabled pushButton_StartGame") == "1"; }, 10000))
        << ivy.modals().join(" / ").toStdString();
    ASSERT_TRUE(adminStartsTheTable(ivy, {&ivy, &ben}));

    // At her table: she checks or calls on her turns, and the table's log shows it done.
    static const QRegularExpression ownAction(QStringLiteral("(^|\\\\n)Ivy (checks|calls|bets|raises)"));
    bool pictured = false;
    ASSERT_TRUE(playOn(
        {&ivy, &ben},
        [&] {
            const bool acted = ownAction.match(ivy.ask("text textBrowser_Log")).hasMatch();
            if (acted && !pictured) {
                shot(ivy, "gameTableImpl", "6-invitation-flood-player-plays-at-her-table.png");
                pictured = true;
            }
            return acted && readTable(ivy).value_or(TableView{}).hand >= 2;
        },
        40000))
        << ivy.ask("text textBrowser_Log").toStdString();
    shot(ivy, "gameTableImpl", "7-invitation-flood-player-plays-on-in-her-second-hand.png");
    EXPECT_LE(boxesAtOnce, 1);
    EXPECT_GT(sent.load(), sentWhileTheBoxWasUp);
    std::cout << "[ info ] invitations sent " << sent.load() << ", boxes shown " << reportsOf(invitationBox)
              << " (in the lobby after the first declined: " << boxesInTheLobby << ")"
              << ", modals " << ivy.modals().join(" / ").toStdString() << "\n";
}

} // namespace

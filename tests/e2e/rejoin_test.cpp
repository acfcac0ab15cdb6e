// A player comes back to a running network game, LAN or internet, played by copies of the real
// program: what his table shows when it is up again.
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "internetlobby.h"
#include "langame.h"
#include "loopbackrelay.h"
#include "support/reservedport.h"
#include "tableview.h"

namespace {

constexpr int startCash = 2000;

enum class Network { Lan, Internet };
// How the rejoining player went away: his copy ended (as a crash or kill -9 ends it) and was
// started again, or his link was cut and he was told so.
enum class Away { CopyEnded, LinkCut };
// When he says yes to the question whether to rejoin: at once, or once his table shows the
// game (the server takes him back at the next hand whatever he answers on the LAN).
enum class Answer { AtOnce, OnceTheTableShows };

const char *const rejoinQuestion = "MyMessageBox\tThere is an existing session with a previous game.";

// Ada opens the game (she hosts it on the LAN), Ben reaches it through a relay, so that his
// link alone can be cut, and Cid plays along directly. Small blinds keep everybody in the game
// for the hands played here; the fastest table and the shortest pause keep the hands short.
class RejoinTest : public InternetLobbyTest
{
protected:
    void startCopies(Network network, const QList<ProgramCopy *> &copies)
    {
        lan = network == Network::Lan;
        unsigned target = 0;
        if (lan) {
            target = lanPort.port();
        } else {
            ASSERT_TRUE(server.start());
            target = server.port();
        }
        relay = std::make_unique<LoopbackRelay>(target);
        for (ProgramCopy *copy : copies) {
            copy->configure([&](ConfigFile &config) {
                config.writeConfigInt("NetFirstSmallBlind", 10);
                config.writeConfigInt("NetStartCash", startCash);
                config.writeConfigInt("NetDelayBetweenHands", 5);
                config.writeConfigInt("GameSpeed", 11);
                if (lan)
                    config.writeConfigInt("ServerPort", static_cast<int>(lanPort.port()));
                else
                    toServer(config, copy == &ben ? relay->port() : server.port());
            });
            ASSERT_TRUE(copy->start(platform())) << copy->name().toStdString();
        }
    }

    // The port a copy joins a LAN game at: Ben's goes through the relay.
    unsigned lanPortOf(const ProgramCopy &copy) const { return &copy == &ben ? relay->port() : lanPort.port(); }

    // Ada opens a game for her and `players` and starts it once they all sit at it, until
    // every one of them shows its table.
    void playersStartAGame(const QList<ProgramCopy *> &players)
    {
        const int seats = static_cast<int>(players.size()) + 1;
        if (lan) {
            ASSERT_NO_FATAL_FAILURE(createLanGame(ada, seats, startCash, 5));
            for (ProgramCopy *copy : players) {
                ASSERT_NO_FATAL_FAILURE(askToJoinLan(*copy, lanPortOf(*copy)));
                ASSERT_TRUE(copy->waitForModal("startNetworkGameDialogImpl")) << copy->modals().join(" / ").toStdString();
            }
            ASSERT_TRUE(ada.askUntilEquals("enabled pushButton_startGame", "1")) << ada.lastAnswer.toStdString();
            ASSERT_EQ(ada.ask("click pushButton_startGame"), "ok");
            for (ProgramCopy *copy : QList<ProgramCopy *>{&ada} + players)
                ASSERT_TRUE(copy->askUntilEquals("window gameTableImpl", "1")) << copy->name().toStdString();
            return;
        }
        ASSERT_TRUE(enterLobby(ada)) << ada.modals().join(" / ").toStdString();
        for (ProgramCopy *copy : players) {
            waitOutLoginLock();
            ASSERT_TRUE(enterLobby(*copy)) << copy->modals().join(" / ").toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(openGame(ada, seats, startCash));
        for (ProgramCopy *copy : players)
            ASSERT_TRUE(joinTheListedGame(*copy)) << copy->name().toStdString();
        ASSERT_TRUE(ada.askUntil("items treeWidget_connectedPlayers", [&](const QString &a) { return countOf(a) == seats; }))
            << ada.lastAnswer.toStdString();
        ASSERT_TRUE(adminStartsTheTable(ada, QList<ProgramCopy *>{&ada} + players));
    }

    static int handOf(ProgramCopy &copy) { return copy.ask("text label_handNumberValue").toInt(); }

    // Plays at the copies' tables until `copy` shows a hand `more` hands after the one it shows now.
    static bool playHands(const QList<ProgramCopy *> &copies, ProgramCopy &copy, int more)
    {
        const int from = handOf(copy);
        return playOn(copies, [&] { return handOf(copy) >= from + more; });
    }

    // Ben goes away, and is back at his start window with no table.
    void benGoesAway(Away away)
    {
        if (away == Away::CopyEnded) {
            ben.kill();
            ASSERT_TRUE(ben.start(platform()));
            return;
        }
        relay->cut();
        ASSERT_TRUE(ben.waitForModal("QMessageBox\tThe connection to the server was lost."))
            << ben.modals().join(" / ").toStdString();
        ASSERT_EQ(ben.ask("answer - Close"), "ok");
        ASSERT_TRUE(ben.askUntilEquals("window gameTableImpl", "0"));
        ASSERT_TRUE(ben.askUntilEquals("window startWindowImpl", "1"));
        // An internet player is back in the lobby after the box: he leaves it.
        if (!lan && ben.ask("window gameLobbyDialogImpl") == "1") {
            ASSERT_EQ(ben.ask("done gameLobbyDialogImpl 0"), "ok");
        }
        ASSERT_TRUE(ben.askUntilEquals("modal", "-")) << ben.modals().join(" / ").toStdString();
    }

    // Ben connects again, as he joined, and answers yes to the question whether to rejoin,
    // while the others play on; true once his table is up.
    bool benComesBack(const QList<ProgramCopy *> &others, Answer answer)
    {
        waitOutLoginLock();
        if (lan) {
            askToJoinLan(ben, lanPortOf(ben));
            if (HasFatalFailure())
                return false;
        } else if (ben.ask("click pushButtonInternet_Game") != "ok") {
            return false;
        }
        // An internet copy started afresh asks for its login first.
        const bool asked = playOn(others, [&] {
            if (ben.ask("modal") == "internetGameLoginDialogImpl") {
                ben.ask("set checkBox_guest 1");
                ben.ask("click pushButton_login");
            }
            return ben.waitForModal(rejoinQuestion, 0);
        });
        if (!asked) {
            ADD_FAILURE() << "Ben was not asked to rejoin: " << ben.modals().join(" / ").toStdString();
            return false;
        }
        if (answer == Answer::OnceTheTableShows && !playOn(others, tableCame)) {
            ADD_FAILURE() << "Ben's table did not come up under the question";
            return false;
        }
        if (ben.ask("answer - Yes") != "ok") {
            ADD_FAILURE() << "no Yes to press: " << ben.lastAnswer.toStdString();
            return false;
        }
        return playOn(others, tableCame);
    }

    // The waiting rooms Ben's copy has shown.
    int rooms() const { return static_cast<int>(ben.modals().filter("startNetworkGameDialogImpl").size()); }

    // Whether Ben's table is up; the first time it is seen so, the rooms shown until then are
    // noted. The driver reports a room within a few milliseconds of its coming while it is
    // still up, in order with its answers: a room reported after the table was seen up was up
    // over the table.
    std::function<bool()> tableCame = [this] {
        if (ben.ask("window gameTableImpl") != "1")
            return false;
        if (roomsWhenTheTableCame < 0)
            roomsWhenTheTableCame = rooms();
        return true;
    };

    bool lan = false;
    // Where Ada's game server listens in a LAN game, once the game is open.
    ReservedPort lanPort;
    int roomsWhenTheTableCame = -1;
    ServerProgram server{root.path()};
    std::unique_ptr<LoopbackRelay> relay;
    ProgramCopy ada{"Ada", root.path()};
    ProgramCopy ben{"Ben", root.path()};
    ProgramCopy cid{"Cid", root.path()};
};

struct LanRejoin
{
    Away away;
    Answer answer;
};

class LanRejoinTest : public RejoinTest, public ::testing::WithParamInterface<LanRejoin>
{
};

// Ben rejoins a LAN game of two: his table shows the game, and no waiting room opens over it,
// neither while the progress dialog, the question and the room's own request are still on
// their way nor after.
TEST_P(LanRejoinTest, TheRejoinedTableShowsTheGameWithNoRoomOverIt)
{
    ASSERT_NO_FATAL_FAILURE(startCopies(Network::Lan, {&ada, &ben}));
    ASSERT_NO_FATAL_FAILURE(playersStartAGame({&ben}));
    ASSERT_TRUE(playHands({&ada, &ben}, ada, 1));

    ASSERT_NO_FATAL_FAILURE(benGoesAway(GetParam().away));
    // The room may be his place to wait for the next hand; it closes when his table comes.
    ASSERT_TRUE(benComesBack({&ada}, GetParam().answer)) << ben.modals().join(" / ").toStdString();

    // Past the progress dialog's delay and the room's own, with the hands going on.
    const int shownAt = handOf(ada);
    ASSERT_TRUE(playOn({&ada, &ben}, [&] { return handOf(ada) > shownAt; }));
    pumpUntil([] { return false; }, 2500);
    EXPECT_EQ(rooms(), roomsWhenTheTableCame)
        << "a room opened over the table: " << ben.modals().join(" / ").toStdString();
    EXPECT_EQ(ben.ask("window startNetworkGameDialogImpl"), "0");
    EXPECT_EQ(ben.ask("modal"), "-") << ben.modals().join(" / ").toStdString();
    EXPECT_EQ(ben.ask("window gameTableImpl"), "1");
    EXPECT_EQ(ben.ask("window startWindowImpl"), "0");
    EXPECT_EQ(seatNames(ben).value(0), "Ben");
    // The hands go on at his table.
    const int from = handOf(ben);
    EXPECT_TRUE(playOn({&ada, &ben}, [&] { return handOf(ben) >= from + 2; })) << "Ben's table stays at hand " << from;
}

std::string lanRejoinName(const ::testing::TestParamInfo<LanRejoin> &info)
{
    return std::string(info.param.away == Away::CopyEnded ? "CopyEnded" : "LinkCut")
           + (info.param.answer == Answer::AtOnce ? "YesAtOnce" : "YesOnceTheTableShows");
}

INSTANTIATE_TEST_SUITE_P(Ways, LanRejoinTest,
                         ::testing::Values(LanRejoin{Away::CopyEnded, Answer::AtOnce},
                                           LanRejoin{Away::CopyEnded, Answer::OnceTheTableShows},
                                           LanRejoin{Away::LinkCut, Answer::AtOnce}),
                         lanRejoinName);

// The widgets of every seat that the watch of the rejoined table's frames reads: name, stack
// and avatar.
QString seatWidgets()
{
    QStringList names;
    for (int seat = 0; seat < 10; ++seat)
        names << QStringLiteral("label_PlayerName%1").arg(seat) << QStringLiteral("textLabel_Cash%1").arg(seat)
              << QStringLiteral("label_Avatar%1").arg(seat);
    return names.join(QLatin1Char(','));
}

// One seat in a frame read by the watch of seatWidgets: "name 'x', stack '$y', avatar".
struct SeatInFrame
{
    QString name;
    QString stack;
    bool avatar = false;
    bool empty() const { return name.isEmpty() && stack.isEmpty() && !avatar; }
    std::string describe() const
    {
        return "name '" + name.toStdString() + "', stack '" + stack.toStdString() + "'"
               + (avatar ? ", avatar" : ", no avatar");
    }
};

std::optional<SeatInFrame> seatInFrame(const QString &frame, int seat)
{
    const QStringList fields = frame.split(QLatin1Char('|'));
    if (fields.size() != 3 * 10)
        return std::nullopt;
    SeatInFrame shown;
    shown.name = plainText(QString(fields[3 * seat]).remove(QLatin1String("[dim]")));
    shown.stack = QString(fields[3 * seat + 1]).remove(QLatin1String("[dim]"));
    shown.avatar = fields[3 * seat + 2].contains(QLatin1String("[pic]"));
    return shown;
}

class DepartedSeatTest : public RejoinTest, public ::testing::WithParamInterface<Network>
{
};

// Cid leaves a running game of three for good; later Ben's link is cut and he rejoins. From
// the first frame his table paints on, Cid's seat is empty: no name, no stack, no avatar.
TEST_P(DepartedSeatTest, TheSeatOfAPlayerWhoLeftIsEmptyFromTheFirstFrameOfTheRejoinedTable)
{
    ASSERT_NO_FATAL_FAILURE(startCopies(GetParam(), {&ada, &ben, &cid}));
    ASSERT_NO_FATAL_FAILURE(playersStartAGame({&ben, &cid}));
    ASSERT_TRUE(playHands({&ada, &ben, &cid}, ada, 1));
    const QStringList seats = seatNames(ben);
    const int cidSeat = seats.indexOf("Cid");
    const int adaSeat = seats.indexOf("Ada");
    ASSERT_EQ(seats.value(0), "Ben");
    ASSERT_GT(cidSeat, 0);
    ASSERT_GT(adaSeat, 0);

    // Cid closes his table and says yes to leaving the game; the others play on without him.
    ASSERT_EQ(cid.ask("trigger actionClose"), "ok");
    if (cid.waitForModal("myMessageDialogImpl", 5000)) {
        ASSERT_EQ(cid.ask("done myMessageDialogImpl 1"), "ok");
    }
    ASSERT_TRUE(cid.askUntilEquals("window gameTableImpl", "0"));
    ASSERT_TRUE(playHands({&ada, &ben}, ada, 2));

    ASSERT_NO_FATAL_FAILURE(benGoesAway(Away::LinkCut));
    const QString shots = qEnvironmentVariable("TAVOLEX_E2E_SHOTS");
    ASSERT_EQ(ben.ask("frames " + seatWidgets() + (shots.isEmpty() ? QString() : " " + shots + "/departed-seat")), "ok");
    ASSERT_TRUE(benComesBack({&ada}, Answer::AtOnce)) << ben.modals().join(" / ").toStdString();
    // A hand on the rejoined table, so that every frame of its start is seen.
    const int from = handOf(ada);
    ASSERT_TRUE(playOn({&ada, &ben}, [&] { return handOf(ben) > from; }));
    const QStringList frames = ben.ask("watched -").split('\t');
    ASSERT_FALSE(frames.isEmpty());

    // The first frame is the rejoined game's: Ben in his own seat, Ada with her avatar in hers.
    const std::optional<SeatInFrame> ownFirst = seatInFrame(frames.first(), 0);
    const std::optional<SeatInFrame> adaFirst = seatInFrame(frames.first(), adaSeat);
    ASSERT_TRUE(ownFirst && adaFirst) << frames.first().toStdString();
    EXPECT_EQ(ownFirst->name, "Ben") << ownFirst->describe();
    EXPECT_EQ(adaFirst->name, "Ada") << adaFirst->describe();
    EXPECT_TRUE(adaFirst->avatar) << adaFirst->describe();
    SCOPED_TRACE("first frame: " + frames.first().toStdString());
    for (int i = 0; i < frames.size(); ++i) {
        const std::optional<SeatInFrame> cidShown = seatInFrame(frames[i], cidSeat);
        ASSERT_TRUE(cidShown) << frames[i].toStdString();
        EXPECT_TRUE(cidShown->empty()) << "frame " << i + 1 << " of " << frames.size() << ", Cid's seat "
                                       << cidSeat << ": " << cidShown->describe();
    }
}

INSTANTIATE_TEST_SUITE_P(Networks, DepartedSeatTest, ::testing::Values(Network::Lan, Network::Internet),
                         [](const ::testing::TestParamInfo<Network> &info) {
                             return std::string(info.param == Network::Lan ? "Lan" : "Internet");
                         });

// The players of the last game in a copy's newest game history, "seat name" each in seat
// order.
QStringList lastGamePlayers(const ProgramCopy &copy)
{
    const QString folder = copy.configDir() + QStringLiteral("/log-files");
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.tlg")}, QDir::Files, QDir::Time);
    const QString newest = files.isEmpty() ? QString() : files.first().filePath();
    QStringList rows;
    const QString connection = QStringLiteral("rejoin-history");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(newest);
        if (newest.isEmpty()) {
            rows << QStringLiteral("no history in ") + folder;
        } else if (!db.open()) {
            rows << newest + QStringLiteral(": ") + db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("SELECT Seat, Player FROM Player WHERE UniqueGameID = "
                                           "(SELECT MAX(UniqueGameID) FROM Game) ORDER BY Seat")))
                rows << newest + QStringLiteral(": ") + query.lastError().text();
            while (query.next())
                rows << query.value(0).toString() + QLatin1Char(' ') + query.value(1).toString();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

class LostSeatTest : public RejoinTest, public ::testing::WithParamInterface<Network>
{
};

// Cid's copy ends in a running game of three: he lost his connection, and his seat and chips
// stay. Later Ben's link is cut and he rejoins, past Cid, whom his table never announced.
// From the first frame his table paints on, Cid's seat shows his name, and his log pane and
// game history name him too, never by a stand-in made of his id.
TEST_P(LostSeatTest, ThePlayerWhoLostHisConnectionIsNamedFromTheFirstFrameOfTheRejoinedTable)
{
    ASSERT_NO_FATAL_FAILURE(startCopies(GetParam(), {&ada, &ben, &cid}));
    ASSERT_NO_FATAL_FAILURE(playersStartAGame({&ben, &cid}));
    ASSERT_TRUE(playHands({&ada, &ben, &cid}, ada, 1));
    const QStringList seats = seatNames(ben);
    const int cidSeat = seats.indexOf("Cid");
    ASSERT_EQ(seats.value(0), "Ben");
    ASSERT_GT(cidSeat, 0);

    cid.kill();
    ASSERT_NO_FATAL_FAILURE(benGoesAway(Away::LinkCut));
    const QString shots = qEnvironmentVariable("TAVOLEX_E2E_SHOTS");
    ASSERT_EQ(ben.ask("frames " + seatWidgets() + (shots.isEmpty() ? QString() : " " + shots + "/lost-seat")), "ok");
    ASSERT_TRUE(benComesBack({&ada}, Answer::AtOnce)) << ben.modals().join(" / ").toStdString();
    // A hand on the rejoined table, so that every frame of its start is seen, and its blinds.
    const int from = handOf(ada);
    ASSERT_TRUE(playOn({&ada, &ben}, [&] {
        return handOf(ben) > from && ben.ask("text textBrowser_Log").contains("posts big blind");
    }, 120000));
    const QStringList frames = ben.ask("watched -").split('\t');
    ASSERT_FALSE(frames.isEmpty());
    for (int i = 0; i < frames.size(); ++i) {
        const std::optional<SeatInFrame> cidShown = seatInFrame(frames[i], cidSeat);
        ASSERT_TRUE(cidShown) << frames[i].toStdString();
        EXPECT_EQ(cidShown->name, "Cid") << "frame " << i + 1 << " of " << frames.size() << ", Cid's seat "
                                         << cidSeat << ": " << cidShown->describe();
    }
    const QRegularExpression standIn(QStringLiteral("#\\d+"));
    const QString pane = ben.ask("text textBrowser_Log");
    EXPECT_FALSE(pane.contains(standIn)) << pane.toStdString();
    const QStringList players = lastGamePlayers(ben);
    EXPECT_EQ(players.filter(QRegularExpression(QStringLiteral("^\\d+ Cid$"))).size(), 1)
        << players.join(" / ").toStdString();
    EXPECT_TRUE(players.filter(standIn).isEmpty()) << players.join(" / ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Networks, LostSeatTest, ::testing::Values(Network::Lan, Network::Internet),
                         [](const ::testing::TestParamInfo<Network> &info) {
                             return std::string(info.param == Network::Lan ? "Lan" : "Internet");
                         });

} // namespace

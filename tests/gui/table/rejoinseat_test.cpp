// A player rejoins a running game, on the LAN and on an internet server, past a player who is
// no longer at the table: what the rejoined table shows at that player's seat the moment it
// is first shown and painted, and how its log pane and game history name him. The server runs
// in the test process, the other players are network clients without a window, and the
// rejoining player has the program's own windows.
#include <QElapsedTimer>
#include <QEvent>
#include <QDir>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/configfile.h"
#include "engine/game.h"
#include "engine/log.h"
#include "engine/playerinterface.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/gametable/myavatarlabel.h"
#include "gui/qt/gametable/mycashlabel.h"
#include "gui/qt/gametable/mynamelabel.h"
#include "gui/qt/shell/guiwrapper.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/shell/startwindowimpl.h"
#include "net/client/clientthread.h"
#include "net/servergame/servergame.h"
#include "support/fakeguiinterface.h"
#include "support/guiapplication.h"
#include "support/inprocessgameserver.h"
#include "support/tempconfighome.h"

namespace {

// A seated player without a window: checks when he can and calls otherwise.
class CallingFrontEnd : public ActingFrontEnd
{
protected:
    std::pair<PlayerAction, int> Choose(const Game &, int toCall, int cash) override
    {
        if (toCall <= 0)
            return {playerActionCheck, 0};
        if (toCall >= cash)
            return {playerActionAllIn, cash};
        return {playerActionCall, toCall};
    }
};

using SeatedPlayer = HeadlessPlayer<CallingFrontEnd>;

// What one seat of the table shows.
struct SeatView
{
    QString name;
    bool nameDimmed = false;
    QString cash;
    bool cashDimmed = false;
    bool avatarBlank = true;
    bool avatarTransparent = false;
};

std::string describe(const SeatView &seat)
{
    return "name '" + seat.name.toStdString() + (seat.nameDimmed ? "' dimmed" : "'") + ", cash '"
           + seat.cash.toStdString() + (seat.cashDimmed ? "' dimmed" : "'") + ", avatar "
           + (seat.avatarBlank ? "blank" : "shown") + (seat.avatarTransparent ? " dimmed" : "");
}

SeatView seatView(const gameTableImpl &table, int seat)
{
    SeatView view;
    view.name = table.seatNameLabels[seat]->text();
    // Dimmed text has the colour at alpha 80, in the style sheet or, for a profile link, in
    // the link's own style.
    const QString dimmed = QStringLiteral(", 80)");
    view.nameDimmed = table.seatNameLabels[seat]->styleSheet().contains(dimmed) || view.name.contains(dimmed);
    view.cash = table.seatCashLabels[seat]->text();
    view.cashDimmed = table.seatCashLabels[seat]->styleSheet().contains(dimmed);
    // An empty seat's picture is the transparent blank, drawn at the avatar's size.
    const QImage picture = table.seatAvatarLabels[seat]->getAvatarPicture().toImage();
    for (int y = 0; y < picture.height() && view.avatarBlank; ++y)
        for (int x = 0; x < picture.width() && view.avatarBlank; ++x)
            view.avatarBlank = picture.pixelColor(x, y).alpha() == 0;
    view.avatarTransparent = table.seatAvatarLabels[seat]->isTransparent();
    return view;
}

// Notes a seat as the table window shows it (its show event, which comes when its contents
// are set and before anything else runs) and as its first frame paints it (the first paint
// of the seat's name label), and keeps a picture of the shown table.
class FirstFrame : public QObject
{
public:
    FirstFrame(gameTableImpl *table, std::function<int()> seat) : table(table), seat(std::move(seat))
    {
        table->installEventFilter(this);
        for (QWidget *label : table->seatNameLabels)
            label->installEventFilter(this);
    }

    // From the moment the window learns a name, the seat as the next frame paints it.
    void nameCame()
    {
        if (!afterName)
            afterName.emplace();
    }

    std::optional<SeatView> shown;
    std::optional<SeatView> painted;
    std::optional<std::optional<SeatView>> afterName;
    QImage picture;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (object == table && event->type() == QEvent::Show && !shown) {
            shown = seatView(*table, seat());
            picture = table->grab().toImage();
        } else if (event->type() == QEvent::Paint && shown) {
            // Any seat's name painted is a frame of the table; the labels are set before it.
            if (!painted && object == table->seatNameLabels[seat()])
                painted = seatView(*table, seat());
            if (afterName && !*afterName)
                afterName->emplace(seatView(*table, seat()));
        }
        return false;
    }

private:
    gameTableImpl *table;
    std::function<int()> seat;
};

enum class Transport { Lan, Internet };
enum class Departure { LeftTheGame, LostHisConnection };

struct Case
{
    Transport transport;
    Departure departure;
};

class RejoinSeatTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        guiApplication();
        server = std::make_unique<InProcessGameServer>(GetParam().transport == Transport::Lan
                                                           ? SERVER_MODE_LAN
                                                           : SERVER_MODE_INTERNET_NOAUTH);
        port = server->Port();
        ASSERT_NE(port, 0u);
    }

    void TearDown() override
    {
        if (window) {
            gameTableImpl *table = window->getGuiInterface()->getGameTable();
            table->stopTimer();
            window.reset();
            delete table;
        }
        for (SeatedPlayer *player : {&ann, &ben, &cid})
            player->Stop();
        server->Stop();
    }

    // Waits (bounded) until the server's seat of the player holds `condition`.
    bool serverSeatUntil(unsigned playerId, const std::function<bool(PlayerInterface &)> &condition)
    {
        for (int i = 0; i < 600; ++i) {
            bool holds = false;
            if (!server->OnLobby([&](ServerLobbyThread &lobby) {
                    std::shared_ptr<ServerGame> table = lobby.InternalGetGameFromId(gameId);
                    std::shared_ptr<Game> engine = table ? table->GetGame() : nullptr;
                    std::shared_ptr<PlayerInterface> seat = engine ? engine->getPlayerByUniqueId(playerId) : nullptr;
                    holds = seat && condition(*seat);
                }))
                return false;
            if (holds)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The server's hand number and which seats have a session, for a failure's message.
    std::string serverHand()
    {
        std::string state = "no game";
        server->OnLobby([&](ServerLobbyThread &lobby) {
            std::shared_ptr<ServerGame> table = lobby.InternalGetGameFromId(gameId);
            std::shared_ptr<Game> engine = table ? table->GetGame() : nullptr;
            if (!engine)
                return;
            state = "hand " + std::to_string(engine->getCurrentHandID());
            for (const std::shared_ptr<PlayerInterface> &seat : *engine->getSeatsList())
                state += ", player " + std::to_string(seat->getMyUniqueID()) +
                         (seat->isSessionActive() ? " in $" : " away $") + std::to_string(seat->getMyCash());
        });
        return state;
    }

    // Ann, Ben and Cid sit at a running game of three.
    void startTheGame()
    {
        GameData settings;
        settings.numberOfPlayers = 3;
        settings.startCash = 1000;
        settings.firstSmallBlind = 10;
        settings.delayBetweenHands = 5;
        settings.timeOutPlayerAction = 60;
        gameId = SeatAtNewGame<CallingFrontEnd>({&ann, &ben, &cid}, port, settings, "Rejoin table");
        ASSERT_NE(gameId, 0u);
        ann.front.client->SendStartEvent(false);
        for (SeatedPlayer *player : {&ann, &ben, &cid})
            ASSERT_TRUE(player->front.waitForCount("SignalNetClientGameInfo(10)", 1, std::chrono::seconds(20)))
                << player->name;
    }

    // The rejoining player's own program: its windows and Session, pointed at the server.
    void openBensProgram()
    {
        ASSERT_TRUE(ben.front.count("SignalNetClientGameStart") > 0);
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
        config->writeConfigString("AppDataDir", TAVOLEX_BUILD_DATA_DIR "/");
        // The game history goes to a file of its own folder.
        const QString logs = QString::fromStdString(home.base()) + QStringLiteral("/logs/");
        QDir().mkpath(logs);
        config->writeConfigInt("LogOnOff", 1);
        config->writeConfigString("LogDir", logs.toStdString());
        config->writeConfigString("MyName", "Ben");
        // His session file from the game is where the program looks for it.
        config->writeConfigString("CacheDir", ben.cache.path() + "/");
        config->writeConfigInt("InternetServerConfigMode", 1);
        config->writeConfigString("InternetServerAddress", "127.0.0.1");
        config->writeConfigInt("InternetServerPort", static_cast<int>(port));
        config->writeConfigInt("InternetServerUseTls", 0);
        config->writeConfigInt("InternetServerUseIpv6", 0);
        // The window's session owns the log.
        log = new Log(config.get());
        window = std::make_unique<startWindowImpl>(config.get(), log);
    }

    // The players of the history file's last game, "seat name" each, in seat order.
    QStringList historyPlayers()
    {
        QStringList rows;
        const QString connection = QStringLiteral("rejoinseat-history");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(QString::fromStdString(log->getLogFilePath()));
            if (db.open()) {
                QSqlQuery query(db);
                query.exec(QStringLiteral("SELECT Seat, Player FROM Player WHERE UniqueGameID = "
                                          "(SELECT MAX(UniqueGameID) FROM Game) ORDER BY Seat"));
                while (query.next())
                    rows << query.value(0).toString() + QLatin1Char(' ') + query.value(1).toString();
            }
        }
        QSqlDatabase::removeDatabase(connection);
        return rows;
    }

    TempConfigHome home;
    std::unique_ptr<InProcessGameServer> server;
    unsigned port = 0;
    unsigned gameId = 0;
    SeatedPlayer ann{"Ann"};
    SeatedPlayer ben{"Ben"};
    SeatedPlayer cid{"Cid"};
    std::unique_ptr<ConfigFile> config;
    std::unique_ptr<startWindowImpl> window;
    Log *log = nullptr;
};

TEST_P(RejoinSeatTest, TheSeatOfAPlayerNoLongerAtTheTableIsShownAsHisFromTheFirstFrame)
{
    ASSERT_NO_FATAL_FAILURE(startTheGame());
    const unsigned cidId = cid.front.client->GetGuiPlayerId();
    const bool left = GetParam().departure == Departure::LeftTheGame;

    // Cid goes: on request, which costs him his chips at the hand's end, or by losing his
    // connection, which keeps them for his return.
    if (left) {
        cid.front.client->SendLeaveCurrentGame();
        ASSERT_TRUE(serverSeatUntil(cidId, [](PlayerInterface &seat) { return seat.getMyCash() == 0; }));
    } else {
        cid.Stop();
        ASSERT_TRUE(serverSeatUntil(cidId, [](PlayerInterface &seat) {
            return !seat.isSessionActive() && seat.getMyCash() > 0;
        }));
    }

    // Ben's program ends and he starts it again; the game goes on without both.
    ben.Stop();
    ASSERT_NO_FATAL_FAILURE(openBensProgram());
    gameTableImpl *table = window->getGuiInterface()->getGameTable();
    std::shared_ptr<Session> session = window->getSession();
    // Cid's seat at Ben's table, once Ben's client has the game.
    auto cidSeat = [&] {
        std::shared_ptr<Game> game = session->getCurrentGame();
        std::shared_ptr<PlayerInterface> player = game ? game->getPlayerByUniqueId(cidId) : nullptr;
        return player ? player->getMyID() : 0;
    };
    FirstFrame frame(table, cidSeat);
    // The moment Ben's window learns Cid's name.
    QObject::connect(window.get(), &startWindowImpl::signalNetClientPlayerChanged, table,
                     [&](unsigned playerId, const QString &) {
                         if (playerId == cidId)
                             frame.nameCame();
                     });
    // He says yes when asked to rejoin.
    int rejoinQuestions = 0;
    ModalAnswerer answerer([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (box && box->windowTitle() == QStringLiteral("Rejoin possible!")) {
            ++rejoinQuestions;
            box->button(QMessageBox::Yes)->click();
        } else {
            ADD_FAILURE() << "unexpected window " << modal->metaObject()->className() << ": "
                          << modal->windowTitle().toStdString();
            modal->close();
        }
    });
    if (GetParam().transport == Transport::Lan)
        session->startNetworkClient("127.0.0.1", port, false, false);
    else
        session->startInternetClient();

    const std::string handAtConnect = serverHand();
    QElapsedTimer clock;
    clock.start();
    while (!frame.painted && clock.elapsed() < 60000)
        QTest::qWait(5);
    ASSERT_TRUE(frame.shown) << "the table was not shown; the server's hand at the connect: " << handAtConnect
                             << ", now: " << serverHand() << "; the client "
                             << (session->getCurrentGame() ? "has the game" : "has no game");
    ASSERT_TRUE(frame.painted) << "the table was not painted";
    if (GetParam().transport == Transport::Internet) {
        EXPECT_EQ(rejoinQuestions, 1);
    }
    const int seat = cidSeat();
    ASSERT_GT(seat, 0);

    if (const char *folder = std::getenv("TAVOLEX_TEST_PICTURES")) {
        const std::string file = std::string(folder) + "/rejoin-first-frame-"
                                 + (GetParam().transport == Transport::Lan ? "lan" : "internet") + "-"
                                 + (left ? "left" : "lost") + ".png";
        EXPECT_TRUE(frame.picture.save(QString::fromStdString(file))) << file;
    }

    // The table is drawn for the rejoined game: Ben in his own seat, Ann in hers.
    EXPECT_TRUE(table->seatNameLabels[0]->text().contains(QStringLiteral("Ben")));
    std::shared_ptr<PlayerInterface> annSeat = session->getCurrentGame()->getPlayerByName("Ann");
    ASSERT_TRUE(annSeat);
    EXPECT_TRUE(seatView(*table, annSeat->getMyID()).name.contains(QStringLiteral("Ann")));

    // A player who left has no seat any more: nothing of him is drawn. One who lost his
    // connection keeps his seat and chips, drawn dimmed as at the tables of the others.
    for (const auto &[when, view] : {std::pair{"shown", *frame.shown}, std::pair{"first painted", *frame.painted}}) {
        SCOPED_TRACE(std::string("Cid's seat ") + when + ": " + describe(view));
        if (left) {
            EXPECT_TRUE(view.name.isEmpty());
            EXPECT_TRUE(view.cash.isEmpty());
            EXPECT_TRUE(view.avatarBlank);
        } else {
            // The rejoined game brings only his seat's id; the table is drawn once his name
            // has come from the server.
            EXPECT_TRUE(view.name.contains(QStringLiteral("Cid")));
            EXPECT_TRUE(view.nameDimmed);
            EXPECT_FALSE(view.cash.isEmpty());
            EXPECT_TRUE(view.cashDimmed);
            EXPECT_TRUE(view.avatarTransparent);
            EXPECT_FALSE(view.avatarBlank);
        }
    }

    // His session is gone, but the server still seats him at the game: once Ben's client has
    // asked it, the seat shows Cid's own name, not the stand-in made of his id, in the first
    // frame painted after the name came.
    if (!left) {
        clock.restart();
        while (!(frame.afterName && *frame.afterName) && clock.elapsed() < 10000)
            QTest::qWait(20);
        ASSERT_TRUE(frame.afterName) << "Cid's name did not come";
        ASSERT_TRUE(*frame.afterName) << "no frame was painted after Cid's name came";
        const SeatView &view = **frame.afterName;
        SCOPED_TRACE("Cid's seat in the first frame after his name came: " + describe(view));
        EXPECT_TRUE(view.name.contains(QStringLiteral("Cid")));
        EXPECT_FALSE(view.name.contains(QStringLiteral("#")));
        EXPECT_TRUE(view.nameDimmed);
        EXPECT_TRUE(view.cashDimmed);
        EXPECT_TRUE(view.avatarTransparent);

        // The log pane never names him by his id, and the game history's players are the
        // three of them by name.
        const QString standIn = QStringLiteral("#") + QString::number(cidId);
        auto paneText = [&] { return table->ui->textBrowser_Log->toPlainText(); };
        clock.restart();
        while (!paneText().contains(QStringLiteral("posts big blind")) && clock.elapsed() < 30000)
            QTest::qWait(20);
        EXPECT_TRUE(paneText().contains(QStringLiteral("posts big blind"))) << paneText().toStdString();
        EXPECT_FALSE(paneText().contains(standIn)) << paneText().toStdString();
        const QStringList players = historyPlayers();
        EXPECT_EQ(players.size(), 3) << players.join(QStringLiteral(" / ")).toStdString();
        EXPECT_EQ(players.filter(QRegularExpression(QStringLiteral("^\\d+ Cid$"))).size(), 1)
            << players.join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(players.filter(standIn).isEmpty()) << players.join(QStringLiteral(" / ")).toStdString();
    }
}

std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    return std::string(info.param.transport == Transport::Lan ? "Lan" : "Internet")
           + (info.param.departure == Departure::LeftTheGame ? "PastAPlayerWhoLeft"
                                                              : "PastAPlayerWhoLostHisConnection");
}

INSTANTIATE_TEST_SUITE_P(Transports, RejoinSeatTest,
                         ::testing::Values(Case{Transport::Lan, Departure::LeftTheGame},
                                           Case{Transport::Internet, Departure::LeftTheGame},
                                           Case{Transport::Lan, Departure::LostHisConnection},
                                           Case{Transport::Internet, Departure::LostHisConnection}),
                         caseName);

} // namespace

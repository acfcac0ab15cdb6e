#include <QMap>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <optional>

#include "internetlobby.h"
#include "loopbackrelay.h"
#include "tableview.h"

namespace {

constexpr int startCash = 2000;
constexpr int seats = 2;

// Ann and Ben play an internet game against each other on the real server. Ben
// reaches the server through a relay, so that his link alone can be cut in the middle of
// the game. The server runs without registered logins: each copy logs in under its own
// name, which, with the session id it kept from the game, lets the server know him again.
class InternetRejoinTest : public InternetLobbyTest
{
protected:
    void SetUp() override
    {
        InternetLobbyTest::SetUp();
        ASSERT_TRUE(server.start());
        relay = std::make_unique<LoopbackRelay>(server.port());
        auto common = [](ConfigFile &config) {
            // Small blinds keep everybody in the game for the hands played here; the fastest
            // table and the shortest pause keep the hands short.
            config.writeConfigInt("NetFirstSmallBlind", 10);
            config.writeConfigInt("NetStartCash", startCash);
            config.writeConfigInt("NetDelayBetweenHands", 5);
            config.writeConfigInt("GameSpeed", 11);
        };
        ann.configure([&](ConfigFile &config) {
            common(config);
            toServer(config, server.port());
        });
        ben.configure([&](ConfigFile &config) {
            common(config);
            toServer(config, relay->port());
        });
        for (ProgramCopy *copy : {&ann, &ben})
            ASSERT_TRUE(copy->start(platform())) << copy->name().toStdString();
    }

    // Plays on every running copy among `copies` and keeps the stacks each of them shows
    // after each hand, until `done` holds or `timeoutMs` has passed.
    bool playUntil(const QList<ProgramCopy *> &copies, const std::function<bool()> &done, int timeoutMs)
    {
        return playOn(copies, done, timeoutMs, [this](ProgramCopy &copy) {
            if (const std::optional<TableView> view = readTable(copy))
                record(&copy, *view);
        });
    }

    // All the money lies in the stacks between two hands, and also for a moment when a new
    // hand's number is up but its blinds are not yet. So the last such view of a hand counts
    // as the table after it only once a later hand is seen with its blinds posted.
    void record(ProgramCopy *copy, const TableView &view)
    {
        if (view.hand == 0)
            return;
        QMap<int, QMap<QString, int>> &open = unsettled[copy];
        if (view.total == seats * startCash) {
            open[view.hand] = view.stacks;
            return;
        }
        while (!open.isEmpty() && open.firstKey() < view.hand) {
            const int hand = open.firstKey();
            afterHand[copy][hand] = open.take(hand);
        }
    }

    // The last hand the copy was seen to finish, 0 for none.
    int lastSettled(ProgramCopy &copy) const
    {
        const auto hands = afterHand.value(&copy);
        return hands.isEmpty() ? 0 : hands.lastKey();
    }

    // Every hand that both copies saw settled shows the same stacks on both.
    void expectSameStacks(ProgramCopy &a, ProgramCopy &b, int fromHand)
    {
        int compared = 0;
        for (auto it = afterHand[&a].begin(); it != afterHand[&a].end(); ++it) {
            if (it.key() < fromHand || !afterHand[&b].contains(it.key()))
                continue;
            ++compared;
            EXPECT_EQ(describe(afterHand[&b][it.key()]).toStdString(), describe(it.value()).toStdString())
                << "after hand " << it.key();
        }
        EXPECT_GT(compared, 0) << "no hand from " << fromHand << " was seen settled by both";
    }

    ServerProgram server{root.path()};
    std::unique_ptr<LoopbackRelay> relay;
    ProgramCopy ann{"Ann", root.path()};
    ProgramCopy ben{"Ben", root.path()};
    QMap<ProgramCopy *, QMap<int, QMap<QString, int>>> afterHand;
    QMap<ProgramCopy *, QMap<int, QMap<QString, int>>> unsettled;
};

TEST_F(InternetRejoinTest, APlayerWhoseLinkIsCutRejoinsTheRunningGameWithHisSeatAndStack)
{
    ASSERT_TRUE(enterLobby(ann)) << ann.modals().join(" / ").toStdString();
    waitOutLoginLock();
    ASSERT_TRUE(enterLobby(ben)) << ben.modals().join(" / ").toStdString();

    // Ann opens a game for two, Ben joins, and Ann starts it. No computer players: the server
    // folds the seat of an absent player at once, so the game goes on while Ben is away, and a
    // computer player's two seconds per action would make every hand long.
    ASSERT_EQ(ann.ask("click pushButton_CreateGame"), "ok");
    ASSERT_TRUE(ann.waitForModal("createInternetGameDialogImpl")) << ann.modals().join(" / ").toStdString();
    ASSERT_EQ(ann.ask("set spinBox_quantityPlayers " + QString::number(seats)), "ok");
    ASSERT_EQ(ann.ask("click pushButton_createGame"), "ok");
    ASSERT_TRUE(joinTheListedGame(ben));
    ASSERT_TRUE(ann.askUntil("items treeWidget_connectedPlayers", [](const QString &a) { return countOf(a) == 2; }))
        << ann.lastAnswer.toStdString();
    ASSERT_EQ(ann.ask("click pushButton_StartGame"), "ok");
    for (ProgramCopy *copy : {&ann, &ben})
        ASSERT_TRUE(copy->askUntilEquals("window gameTableImpl", "1")) << copy->name().toStdString();

    // A hand or two, with the same stacks on both tables.
    ASSERT_TRUE(playUntil({&ann, &ben}, [&] { return lastSettled(ann) >= 2 && lastSettled(ben) >= 2; }, 60000))
        << "hands seen settled: Ann " << lastSettled(ann) << ", Ben " << lastSettled(ben);
    expectSameStacks(ann, ben, 1);
    const QStringList benSeatsBefore = seatNames(ben);
    const int benSeatAtAnn = seatNames(ann).indexOf("Ben");
    ASSERT_EQ(benSeatsBefore.value(0), "Ben");
    ASSERT_GT(benSeatAtAnn, 0);

    // His link is cut on the server's side: he is told, his table closes and he is back at
    // the start window.
    relay->cut();
    ASSERT_TRUE(ben.waitForModal("QMessageBox\tThe connection to the server was lost."))
        << ben.modals().join(" / ").toStdString();
    EXPECT_EQ(ben.ask("box -").toStdString(), "Network Error|The connection to the server was lost.||Close");
    EXPECT_EQ(ben.ask("answer - Close"), "ok");
    EXPECT_TRUE(ben.askUntilEquals("window gameTableImpl", "0"));
    EXPECT_TRUE(ben.askUntilEquals("window startWindowImpl", "1"));

    // The game goes on without him: his seat is shown dimmed at Ann's table once a hand has
    // folded him, and hands keep ending.
    const int cutAt = lastSettled(ann);
    const QString benCash = QStringLiteral("textLabel_Cash%1").arg(benSeatAtAnn);
    auto benDimmedAtAnn = [&] { return ann.ask("style " + benCash).contains("rgba("); };
    ASSERT_TRUE(playUntil({&ann}, [&] { return lastSettled(ann) > cutAt && benDimmedAtAnn(); }, 60000))
        << "Ann's table: hand " << lastSettled(ann) << ", Ben's cash style " << ann.lastAnswer.toStdString();
    EXPECT_EQ(seatNames(ann).value(benSeatAtAnn), "Ben");
    shot(ann, "gameTableImpl", "rejoin-away.png");

    // He comes back and is asked whether to rejoin; the first time he says no and stays in
    // the lobby, away from the table.
    auto askedToRejoin = [&] {
        return playUntil({&ann}, [&] { return ben.ask("modal") == "MyMessageBox"; }, 30000) && asksToRejoin(ben);
    };
    waitOutLoginLock();
    ASSERT_EQ(ben.ask("click pushButtonInternet_Game"), "ok");
    ASSERT_TRUE(askedToRejoin()) << ben.modals().join(" / ").toStdString();
    EXPECT_EQ(ben.ask("answer - No"), "ok");
    ASSERT_TRUE(playUntil({&ann}, [&] { return ben.ask("window gameLobbyDialogImpl") == "1"; }, 20000));
    // A hand starts and ends without him.
    const int refusedAt = lastSettled(ann);
    ASSERT_TRUE(playUntil({&ann}, [&] { return lastSettled(ann) > refusedAt; }, 60000));
    EXPECT_EQ(ben.ask("window gameTableImpl"), "0");
    EXPECT_EQ(ben.ask("window gameLobbyDialogImpl"), "1");

    // He leaves the lobby, comes back once more, and now says yes.
    ASSERT_EQ(ben.ask("done gameLobbyDialogImpl 0"), "ok");
    ASSERT_TRUE(playUntil({&ann}, [&] { return ben.ask("window startWindowImpl") == "1"; }, 20000));
    waitOutLoginLock();
    ASSERT_EQ(ben.ask("click pushButtonInternet_Game"), "ok");
    ASSERT_TRUE(askedToRejoin()) << ben.modals().join(" / ").toStdString();
    shot(ben, "MyMessageBox", "rejoin-question.png");
    EXPECT_EQ(ben.ask("answer - Yes"), "ok");

    // His table comes back at the next hand, with his seat and the others around it as before.
    const int rejoinedAfter = lastSettled(ann);
    ASSERT_TRUE(playUntil({&ann}, [&] { return ben.ask("window gameTableImpl") == "1"; }, 60000))
        << ben.modals().join(" / ").toStdString();
    EXPECT_EQ(seatNames(ben), benSeatsBefore);

    // Hands go on with him (he takes his seat at the first hand that starts after his yes),
    // and both tables agree on every stack after every hand.
    auto handsBack = [&] {
        const QList<int> hands = afterHand[&ben].keys();
        return std::count_if(hands.begin(), hands.end(), [&](int hand) { return hand > rejoinedAfter; });
    };
    ASSERT_TRUE(playUntil(
        {&ann, &ben}, [&] { return handsBack() >= 2 && lastSettled(ann) >= lastSettled(ben); }, 60000))
        << "hands seen settled: Ann " << lastSettled(ann) << ", Ben " << lastSettled(ben);
    shot(ben, "gameTableImpl", "rejoin-table.png");
    expectSameStacks(ann, ben, rejoinedAfter + 1);
    EXPECT_EQ(seatNames(ann).value(benSeatAtAnn), "Ben");
    EXPECT_FALSE(benDimmedAtAnn()) << ann.lastAnswer.toStdString();
}

} // namespace

#include <QDeadlineTimer>
#include <QSet>
#include <functional>
#include <optional>

#include "headlessspectator.h"
#include "internetlobby.h"
#include "tableview.h"

namespace {

constexpr int startCash = 5000;
constexpr int players = 3;
const QString kickEntry = QStringLiteral("Start vote to kick this player");

// The seat (0 to 9) of the table where the player of that name sits, -1 when nobody does.
int seatOf(ProgramCopy &copy, const QString &name)
{
    return static_cast<int>(seatNames(copy).indexOf(name));
}

// Three copies play an internet game on the server program; a client of our own, without a
// window, watches it.
class InternetTableTest : public InternetLobbyTest
{
protected:
    void SetUp() override
    {
        InternetLobbyTest::SetUp();
        ASSERT_TRUE(server.start());
        ASSERT_NO_FATAL_FAILURE(startFastCopies({&ann, &ben, &cid}, server.port(), 10));
    }

    // Plays for every copy at the table and notes what each table shows, by hand and by the
    // sum of the stacks, until `done` holds or the time is up. Between two hands the stacks add
    // up to all the money in the game, so the last view of a hand with that sum is the one after
    // it. That money is less once a kicked player's seat is cleared: the server takes his chips
    // out of the game at the end of a hand.
    bool playUntil(const std::function<bool()> &done, int timeoutMs,
                   const std::function<void(ProgramCopy &)> &play = checkOrCallIfOnTurn)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            for (ProgramCopy *copy : seated) {
                if (!copy->running())
                    return false;
                if (const std::optional<FlopButtons> flop = readFlopButtons(*copy)) {
                    flopsOffered[copy].insert(flop->hand);
                    if (!flop->offerCheckAndBet())
                        wrongFlopButtons << copy->name() + QStringLiteral(", ") + flop->describe();
                }
                play(*copy);
                const std::optional<TableView> view = readTable(*copy);
                if (view)
                    lastView[copy] = QStringLiteral("hand %1, total %2: ").arg(view->hand).arg(view->total)
                                     + describe(view->stacks);
                if (view && view->hand > 0)
                    afterHand[copy][view->hand][view->total] = view->stacks;
            }
            if (done())
                return true;
            pumpUntil([] { return false; }, 50);
        }
        return done();
    }

    // The highest hand number that every copy at the table has reached.
    int handReachedEverywhere()
    {
        int least = -1;
        for (ProgramCopy *copy : seated) {
            const int last = afterHand[copy].isEmpty() ? 0 : afterHand[copy].lastKey();
            least = least < 0 ? last : std::min(least, last);
        }
        return least;
    }

    // Ann asks for a vote to kick Cid through his seat's context menu at her table; true once
    // every table shows the vote.
    bool annAsksToKickCid(int cidSeat)
    {
        if (ann.ask(QStringLiteral("menu label_Avatar%1 ").arg(cidSeat) + kickEntry) != QLatin1String("ok"))
            return false;
        return playUntil(
            [&] {
                for (ProgramCopy *copy : {&ann, &ben, &cid})
                    if (copy->ask("visible label_votesMonitor") != "1")
                        return false;
                return true;
            },
            20000);
    }

    // Ann opens a game for three that may be watched; Ben and Cid join it from the game list,
    // and it starts. Every copy shows the table with its own seat first.
    void openTheTableForThree()
    {
        ASSERT_NO_FATAL_FAILURE(openGame(ann, players, startCash, true));
        for (ProgramCopy *copy : {&ben, &cid})
            ASSERT_TRUE(joinTheListedGame(*copy)) << copy->name().toStdString();
        ASSERT_TRUE(ann.askUntil("items treeWidget_connectedPlayers", [](const QString &a) { return countOf(a) == 3; }))
            << ann.lastAnswer.toStdString();
        ASSERT_TRUE(adminStartsTheTable(ann, {&ann, &ben, &cid}));
        for (ProgramCopy *copy : {&ann, &ben, &cid})
            EXPECT_TRUE(
                copy->askUntil("text label_PlayerName0", [&](const QString &a) { return plainText(a) == copy->name(); }))
                << copy->name().toStdString() << ": " << copy->lastAnswer.toStdString();
    }

    // A vote to kick Cid that Ann asks for and Ben says yes to, which is enough: Cid is told
    // and is back in the lobby, and the others' tables tell that he was kicked.
    void voteCidOut(int cidSeat)
    {
        ASSERT_TRUE(annAsksToKickCid(cidSeat)) << "the vote does not show on every table";
        ASSERT_EQ(ben.ask("click pushButton_voteOnKickYes"), "ok");
        ASSERT_TRUE(cid.waitForModal("QMessageBox\tYou were kicked from the game.", 20000))
            << cid.modals().join(" / ").toStdString();
        seated.removeAll(&cid);
        EXPECT_EQ(cid.ask("answer - Close"), "ok");
        EXPECT_TRUE(cid.askUntilEquals("window gameLobbyDialogImpl", "1"));
        EXPECT_EQ(cid.ask("window gameTableImpl"), "0");
        EXPECT_TRUE(playUntil(
            [&] {
                for (ProgramCopy *copy : {&ann, &ben})
                    if (!copy->ask("text textBrowser_Log").contains("Cid was kicked from the game!")
                        || copy->ask("visible label_votesMonitor") != "0")
                        return false;
                return true;
            },
            20000))
            << "the tables do not tell that Cid was kicked";
    }

    // The stacks the copy showed after the hand: between two hands all the money in the game
    // lies in the stacks, so it is the view with the largest sum.
    QMap<QString, int> settled(ProgramCopy &copy, int hand)
    {
        const QMap<int, QMap<QString, int>> views = afterHand[&copy].value(hand);
        return views.isEmpty() ? QMap<QString, int>() : views.last();
    }

    // Every hand from `fromHand` that Ann and Ben both saw to its end left the same stacks on
    // both tables.
    void expectAnnAndBenAgree(int fromHand)
    {
        int compared = 0;
        for (int hand = fromHand; hand < handReachedEverywhere(); ++hand) {
            if (!afterHand[&ann].contains(hand) || !afterHand[&ben].contains(hand))
                continue;
            ++compared;
            EXPECT_EQ(describe(settled(ben, hand)).toStdString(), describe(settled(ann, hand)).toStdString())
                << "after hand " << hand;
        }
        EXPECT_GT(compared, 0) << "no hand from " << fromHand << " was seen settled by Ann and Ben";
    }

    ServerProgram server{root.path()};
    ProgramCopy ann{"Ann", root.path()};
    ProgramCopy ben{"Ben", root.path()};
    ProgramCopy cid{"Cid", root.path()};
    HeadlessSpectator spectator{"Watcher", root.path() + "/Watcher"};
    QList<ProgramCopy *> seated{&ann, &ben, &cid};
    // copy -> hand -> sum of the stacks -> the last stacks seen with that sum.
    QMap<ProgramCopy *, QMap<int, QMap<int, QMap<QString, int>>>> afterHand;
    // The last table each copy showed, for messages.
    QMap<ProgramCopy *, QString> lastView;
    // The hands after whose flop a copy's own buttons were read, and every reading that
    // offered something else than a check and a bet.
    QMap<ProgramCopy *, QSet<int>> flopsOffered;
    QStringList wrongFlopButtons;
};

TEST_F(InternetTableTest, ThreePlayWatchedByASpectatorAndVoteOneOut)
{
    // Everybody logs in and sees the others in the lobby.
    for (ProgramCopy *copy : {&ann, &ben, &cid}) {
        ASSERT_TRUE(enterLobby(*copy)) << copy->name().toStdString() << ": " << copy->modals().join(" / ").toStdString();
        waitOutLoginLock();
    }
    ASSERT_TRUE(spectator.logIn(server.port()));
    for (ProgramCopy *copy : {&ann, &ben, &cid})
        EXPECT_TRUE(copy->askUntil("items treeView_NickList", [](const QString &a) { return countOf(a) == 4; }))
            << copy->name().toStdString() << ": " << copy->lastAnswer.toStdString();

    ASSERT_NO_FATAL_FAILURE(openTheTableForThree());

    // The spectator joins the running game and is counted on every table.
    const unsigned gameId = spectator.listedGame();
    ASSERT_NE(gameId, 0u);
    ASSERT_TRUE(spectator.watch(gameId));
    EXPECT_TRUE(playUntil(
        [&] {
            for (ProgramCopy *copy : {&ann, &ben, &cid})
                if (copy->ask("text spectatorCountLabel") != "1" || copy->ask("visible spectatorCountLabel") != "1")
                    return false;
            return true;
        },
        30000))
        << "a table does not count the spectator";
    shot(ann, "gameTableImpl", "table-with-spectator.png");

    // They play until the spectator has seen two hands to their end.
    ASSERT_TRUE(playUntil([&] { return spectator.handsSeen().size() >= 2; }, 60000)) << "the spectator saw no hands";

    // A first vote to kick Cid: Ann asks, Ben is asked and says no, Cid sees the count against
    // him and no question. One vote of three is not enough: the vote runs out, Cid stays.
    const int cidSeat = seatOf(ann, "Cid");
    ASSERT_GT(cidSeat, 0);
    ASSERT_TRUE(annAsksToKickCid(cidSeat)) << "the vote does not show on every table";
    EXPECT_EQ(ann.ask("visible pushButton_voteOnKickYes"), "0");
    EXPECT_EQ(cid.ask("visible pushButton_voteOnKickYes"), "0");
    EXPECT_TRUE(cid.ask("text label_votesMonitor").startsWith("You have <b>1</b> vote against you."))
        << cid.lastAnswer.toStdString();
    EXPECT_TRUE(ann.ask("text label_votesMonitor").contains("<b>1</b> vote(s) needed to kick."))
        << ann.lastAnswer.toStdString();
    EXPECT_TRUE(ben.ask("text label_voteStarterNick").contains("Ann")) << ben.lastAnswer.toStdString();
    EXPECT_TRUE(ben.ask("text label_kickUser").contains("Do you want to kick <b>Cid</b>")) << ben.lastAnswer.toStdString();
    // Only one vote at a time: the entry is off while this one runs.
    EXPECT_EQ(ben.ask(QStringLiteral("menu label_Avatar%1 ").arg(seatOf(ben, "Cid")) + kickEntry), "error disabled");
    shot(ben, "gameTableImpl", "kick-vote.png");
    ASSERT_EQ(ben.ask("click pushButton_voteOnKickNo"), "ok");
    EXPECT_TRUE(playUntil([&] { return ben.ask("visible pushButton_voteOnKickNo") == "0"; }, 5000));
    EXPECT_TRUE(playUntil(
        [&] {
            for (ProgramCopy *copy : {&ann, &ben, &cid})
                if (copy->ask("visible label_votesMonitor") != "0")
                    return false;
            return true;
        },
        45000))
        << "the failed vote did not end";
    EXPECT_EQ(cid.ask("window gameTableImpl"), "1");
    EXPECT_EQ(seatOf(ann, "Cid"), cidSeat);

    // A second vote: Ben says yes, which with Ann's is enough. Cid is told and is back in the
    // lobby; the others' tables tell that he was kicked, and they play on.
    ASSERT_NO_FATAL_FAILURE(voteCidOut(cidSeat));

    const int handAtKick = handReachedEverywhere();
    ASSERT_TRUE(playUntil([&] { return handReachedEverywhere() >= handAtKick + 2; }, 60000))
        << "play did not go on after the kick: Ann " << lastView[&ann].toStdString() << "; Ben "
        << lastView[&ben].toStdString();
    // By then the hand after the kick is over, and with it Cid's seat: it is empty on both
    // tables, his chips out of the game.
    EXPECT_TRUE(playUntil([&] { return seatOf(ann, "Cid") < 0 && seatOf(ben, "Cid") < 0; }, 20000))
        << "Cid's seat is still taken: Ann " << lastView[&ann].toStdString();
    shot(ann, "gameTableImpl", "after-kick.png");

    // Every hand that the tables saw to its end shows the same stacks on every copy that was
    // there and in the spectator's mirror. The money in the game after a hand is what the
    // spectator's mirror holds then, and all the start cash before it watched. The last hand a
    // table reached may still run, and Cid's last hand at the table was cut short by the kick.
    const QMap<int, QMap<QString, int>> watched = spectator.handsSeen();
    const int lastHand = handReachedEverywhere();
    const int cidLastHand = afterHand[&cid].isEmpty() ? 0 : afterHand[&cid].lastKey();
    int watchedAndCompared = 0;
    for (int hand = afterHand[&ann].firstKey(); hand < lastHand; ++hand) {
        int money = players * startCash;
        if (watched.contains(hand)) {
            money = 0;
            for (int stack : watched[hand])
                money += stack;
        }
        const bool settled = afterHand[&ann][hand].contains(money);
        EXPECT_TRUE(settled) << "hand " << hand << " not seen settled by Ann";
        if (!settled)
            continue;
        const QMap<QString, int> annSaw = afterHand[&ann][hand][money];
        for (ProgramCopy *copy : {&ben, &cid}) {
            if (copy == &cid && (hand >= cidLastHand || !afterHand[&cid].contains(hand)))
                continue;
            EXPECT_EQ(describe(afterHand[copy][hand].value(money)).toStdString(), describe(annSaw).toStdString())
                << copy->name().toStdString() << ", after hand " << hand;
        }
        if (watched.contains(hand)) {
            EXPECT_EQ(describe(watched[hand]).toStdString(), describe(annSaw).toStdString())
                << "spectator, after hand " << hand;
            ++watchedAndCompared;
        }
    }
    EXPECT_GE(watchedAndCompared, 3) << "too few hands seen by the spectator and the tables alike";

    // After every flop, with nothing bet yet, the own buttons offered a check and a bet.
    EXPECT_TRUE(wrongFlopButtons.isEmpty()) << wrongFlopButtons.join(QStringLiteral("; ")).toStdString();
    for (ProgramCopy *copy : {&ann, &ben})
        EXPECT_GE(flopsOffered[copy].size(), 2) << copy->name().toStdString() << " was offered nothing after a flop";

    // Nobody met a message box but Cid's notice of the kick.
    for (ProgramCopy *copy : {&ann, &ben, &cid})
        for (const QString &modal : copy->modals())
            if (modal.contains("MessageBox")) {
                EXPECT_TRUE(copy == &cid && modal.endsWith("You were kicked from the game."))
                    << copy->name().toStdString() << ": " << modal.toStdString();
            }
}

// After Cid is voted out, Ben's program is killed; he starts it again and rejoins. His table
// shows what Ann's shows, Cid's seat empty; the game is played to its end, Ann starts the
// table again for the two of them, and both play the new game with the same stacks.
TEST_F(InternetTableTest, AKilledPlayerRejoinsAfterAKickAndTheTableStartsAgainWithoutTheKicked)
{
    for (ProgramCopy *copy : {&ann, &ben, &cid}) {
        ASSERT_TRUE(enterLobby(*copy)) << copy->name().toStdString() << ": " << copy->modals().join(" / ").toStdString();
        waitOutLoginLock();
    }
    ASSERT_NO_FATAL_FAILURE(openTheTableForThree());
    ASSERT_TRUE(playUntil([&] { return handReachedEverywhere() >= 2; }, 60000)) << "no hand was played";
    ASSERT_NO_FATAL_FAILURE(voteCidOut(seatOf(ann, "Cid")));
    ASSERT_TRUE(playUntil([&] { return seatOf(ann, "Cid") < 0 && seatOf(ben, "Cid") < 0; }, 60000))
        << "Cid's seat is still taken: Ann " << lastView[&ann].toStdString();

    // Ben's program ends at once; Ann plays on alone while his seat folds.
    ben.kill();
    seated.removeAll(&ben);
    const int killedAt = handReachedEverywhere();
    ASSERT_TRUE(playUntil([&] { return handReachedEverywhere() > killedAt; }, 60000));

    // He starts it again, goes to the internet game and says yes to the rejoin; his table
    // comes back at the next hand.
    ASSERT_TRUE(ben.start(platform()));
    ASSERT_EQ(ben.ask("click pushButtonInternet_Game"), "ok");
    ASSERT_TRUE(playUntil([&] { return asksToRejoin(ben); }, 30000)) << ben.modals().join(" / ").toStdString();
    ASSERT_EQ(ben.ask("answer - Yes"), "ok");
    const int rejoinedAfter = handReachedEverywhere();
    ASSERT_TRUE(playUntil([&] { return ben.ask("window gameTableImpl") == "1"; }, 60000))
        << ben.modals().join(" / ").toStdString();
    seated << &ben;
    ASSERT_TRUE(playUntil([&] { return handReachedEverywhere() >= rejoinedAfter + 4; }, 90000))
        << "play did not go on after the rejoin: Ann " << lastView[&ann].toStdString() << "; Ben "
        << lastView[&ben].toStdString();
    shot(ben, "gameTableImpl", "rejoin-after-kick.png");
    // Cid's seat is empty at Ben's table as at Ann's, and both agree on every stack.
    EXPECT_LT(seatOf(ben, "Cid"), 0) << lastView[&ben].toStdString();
    QStringList benSees = seatNames(ben);
    benSees.removeAll(QString());
    benSees.sort();
    EXPECT_EQ(benSees, (QStringList{"Ann", "Ben"}));
    expectAnnAndBenAgree(rejoinedAfter + 2);

    // They play all in from the turn on until the game is over and both are back at the
    // reopened table in the lobby.
    auto atTheTable = [](ProgramCopy &copy) { return copy.ask("window gameTableImpl") == "1"; };
    ASSERT_TRUE(playUntil([&] { return !atTheTable(ann) && !atTheTable(ben); }, 180000,
                          [&](ProgramCopy &copy) {
                              if (atTheTable(copy))
                                  checkToTheTurnThenAllIn(copy);
                          }))
        << "the game did not end: Ann " << lastView[&ann].toStdString() << "; Ben " << lastView[&ben].toStdString();
    for (ProgramCopy *copy : {&ann, &ben})
        EXPECT_TRUE(copy->askUntilEquals("window gameLobbyDialogImpl", "1")) << copy->name().toStdString();

    // Ann starts the table again: a game of two, which both play; the stacks after each hand
    // are the same on both tables, and add up to the two start stacks.
    afterHand.clear();
    ASSERT_TRUE(adminStartsTheTable(ann, {&ann, &ben})) << ann.modals().join(" / ").toStdString();
    ASSERT_TRUE(playUntil([&] { return handReachedEverywhere() >= 3; }, 90000))
        << "the second game did not go on: Ann " << lastView[&ann].toStdString() << "; Ben "
        << lastView[&ben].toStdString();
    shot(ben, "gameTableImpl", "second-game-after-rejoin.png");
    expectAnnAndBenAgree(1);
    for (ProgramCopy *copy : {&ann, &ben}) {
        const QMap<int, QMap<QString, int>> firstHand = afterHand[copy].value(1);
        EXPECT_EQ(firstHand.isEmpty() ? 0 : firstHand.lastKey(), 2 * startCash) << copy->name().toStdString();
        EXPECT_TRUE(atTheTable(*copy)) << copy->name().toStdString();
    }
    EXPECT_LT(seatOf(ben, "Cid"), 0);

    // Nobody met a message box but Cid's notice of the kick and Ben's rejoin question.
    for (ProgramCopy *copy : {&ann, &ben})
        for (const QString &modal : copy->modals())
            if (modal.contains("MessageBox")) {
                EXPECT_TRUE(copy == &ben && modal.startsWith("MyMessageBox\tThere is an existing session"))
                    << copy->name().toStdString() << ": " << modal.toStdString();
            }
}

// Two copies play a short internet game to its end (high blinds, all in from the turn on),
// are back in the lobby at their reopened table, and play it again: the second game's log pane
// starts with that game and holds nothing of the first.
class InternetRematchTest : public TwoCopiesOnTheServerTest
{
protected:
    bool annStartsTheTable() { return adminStartsTheTable(ann, {&ann, &ben}); }
};

TEST_F(InternetRematchTest, TwoPlayAGameToItsEndAndASecondOneStartsAFreshLog)
{
    for (ProgramCopy *copy : {&ann, &ben}) {
        ASSERT_TRUE(enterLobby(*copy)) << copy->name().toStdString() << ": " << copy->modals().join(" / ").toStdString();
        waitOutLoginLock();
    }
    ASSERT_NO_FATAL_FAILURE(openGame(ann, 2, shortCash));
    ASSERT_TRUE(ann.askUntil("items treeWidget_connectedPlayers", [](const QString &a) { return countOf(a) == 1; }));
    ASSERT_TRUE(joinTheListedGame(ben));
    ASSERT_TRUE(annStartsTheTable());

    // They play until the game is over and both are back in the lobby. Each table's log pane
    // starts with game 1 and its last view shows one player with all the money; after every
    // flop, with nothing bet yet, the own buttons offer a check and a bet.
    QMap<ProgramCopy *, QString> firstLogStart, winnerSeen;
    QMap<ProgramCopy *, QSet<int>> flopsOffered;
    QStringList wrongFlopButtons;
    QSet<ProgramCopy *> inLobby;
    QDeadlineTimer deadline(120000);
    while (inLobby.size() < 2 && !deadline.hasExpired()) {
        for (ProgramCopy *copy : {&ann, &ben}) {
            ASSERT_TRUE(copy->running()) << copy->name().toStdString() << " ended during the game";
            if (inLobby.contains(copy))
                continue;
            if (const std::optional<FlopButtons> flop = readFlopButtons(*copy)) {
                flopsOffered[copy].insert(flop->hand);
                if (!flop->offerCheckAndBet())
                    wrongFlopButtons << copy->name() + QStringLiteral(", ") + flop->describe();
            }
            checkToTheTurnThenAllIn(*copy);
            if (!firstLogStart.contains(copy))
                if (const QString log = copy->ask("text textBrowser_Log"); !log.isEmpty())
                    firstLogStart[copy] = log.left(QStringLiteral("## Game: 1 | Hand: 1 ##").size());
            if (const std::optional<TableView> view = readTable(*copy);
                view && view->total == 2 * shortCash && view->stacks.size() == 1)
                winnerSeen[copy] = view->stacks.firstKey();
            if (copy->ask("window gameTableImpl") == "0" && copy->ask("window gameLobbyDialogImpl") == "1")
                inLobby.insert(copy);
        }
        pumpUntil([] { return false; }, 50);
    }
    ASSERT_EQ(inLobby.size(), 2) << "the first game did not end in time";
    EXPECT_TRUE(wrongFlopButtons.isEmpty()) << wrongFlopButtons.join(QStringLiteral("; ")).toStdString();
    for (ProgramCopy *copy : {&ann, &ben}) {
        EXPECT_FALSE(flopsOffered[copy].isEmpty()) << copy->name().toStdString() << " was offered nothing after a flop";
        EXPECT_EQ(firstLogStart[copy].toStdString(), "## Game: 1 | Hand: 1 ##") << copy->name().toStdString();
        EXPECT_TRUE(winnerSeen[copy] == "Ann" || winnerSeen[copy] == "Ben")
            << copy->name().toStdString() << " saw no winner: \"" << winnerSeen[copy].toStdString() << "\"";
    }
    EXPECT_EQ(winnerSeen[&ann], winnerSeen[&ben]);

    // The table is open again with both at it; Ann starts it a second time.
    ASSERT_TRUE(annStartsTheTable()) << ann.modals().join(" / ").toStdString();
    shot(ann, "gameTableImpl", "internet-second-game.png");
    const QMap<ProgramCopy *, QString> logs = firstLogPanes({&ann, &ben}, 60000);
    for (ProgramCopy *copy : {&ann, &ben}) {
        const QString log = logs.value(copy);
        EXPECT_TRUE(log.startsWith("## Game: 2 | Hand: 1 ##"))
            << copy->name().toStdString() << ": " << log.left(200).toStdString();
        EXPECT_FALSE(log.contains("wins game 1")) << copy->name().toStdString();
    }

    for (ProgramCopy *copy : {&ann, &ben})
        for (const QString &modal : copy->modals())
            EXPECT_FALSE(modal.contains("MessageBox")) << copy->name().toStdString() << ": " << modal.toStdString();
}

} // namespace

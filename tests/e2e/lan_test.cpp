#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <optional>
#include <string>

#include "core/configfile.h"
#include "e2efixture.h"
#include "gamehistory.h"
#include "langame.h"
#include "support/reservedport.h"
#include "tableview.h"

namespace {

constexpr int startCash = 1000;
constexpr int players = 3;

// The widgets that the watch of a table's first frames reads: the hand number, then each
// seat's name, stack, bet, action picture and button.
QString seatWidgets()
{
    QStringList names{QStringLiteral("label_handNumberValue")};
    for (int seat = 0; seat < 10; ++seat)
        names << QStringLiteral("label_PlayerName%1").arg(seat) << QStringLiteral("textLabel_Cash%1").arg(seat)
              << QStringLiteral("textLabel_Set%1").arg(seat) << QStringLiteral("textLabel_Status%1").arg(seat)
              << QStringLiteral("textLabel_Button%1").arg(seat);
    return names.join(QLatin1Char(','));
}

// What a frame of a new game's table, read by the watch of seatWidgets, shows of the game
// before, until its first hand is drawn: a hand number, a dimmed seat, an action picture
// (an all-in), a stack of $0 or above the start cash, or a button while no blind is shown.
// Empty when nothing.
QString lastGameShown(const QString &frame)
{
    const QStringList fields = frame.split(QLatin1Char('|'));
    if (fields.size() != 1 + 10 * 5)
        return QStringLiteral("unreadable frame");
    if (fields[0] == QLatin1String("1"))
        return QString();
    // A seat's stack text without the dim mark, and its amount.
    const auto stackText = [&](int seat) { return QString(fields[2 + 5 * seat]).remove(QLatin1String("[dim]")); };
    const auto stack = [&](int seat) {
        return stackText(seat).remove(QRegularExpression(QStringLiteral("[^0-9]"))).toInt();
    };
    bool blinds = false;
    for (int seat = 0; seat < 10; ++seat)
        blinds = blinds || !fields[3 + 5 * seat].isEmpty() || (!stackText(seat).isEmpty() && stack(seat) < startCash);
    QStringList shown;
    if (!fields[0].isEmpty())
        shown << QStringLiteral("hand ") + fields[0];
    for (int seat = 0; seat < 10; ++seat) {
        const QString where = QStringLiteral("seat %1 ").arg(seat);
        if (fields[1 + 5 * seat].contains(QLatin1String("[dim]")) || fields[2 + 5 * seat].contains(QLatin1String("[dim]")))
            shown << where + QStringLiteral("dimmed");
        if (!stackText(seat).isEmpty() && (stack(seat) == 0 || stack(seat) > startCash))
            shown << where + stackText(seat);
        if (fields[4 + 5 * seat].contains(QLatin1String("[pic]")))
            shown << where + QStringLiteral("action");
        if (fields[5 + 5 * seat].contains(QLatin1String("[pic]")) && !blinds)
            shown << where + QStringLiteral("button");
    }
    return shown.join(QStringLiteral(", "));
}

class LanGameTest : public EndToEndTest
{
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        host.configure([&](ConfigFile &config) {
            config.writeConfigInt("ServerPort", static_cast<int>(port.port()));
            // High blinds and the fastest table, so that a game of all-ins ends in a few hands.
            config.writeConfigInt("NetFirstSmallBlind", startCash / 5);
            config.writeConfigInt("GameSpeed", 11);
        });
        for (ProgramCopy *copy : {&host, &joinerA, &joinerB})
            ASSERT_TRUE(copy->start(platform())) << copy->name().toStdString();
    }

    // The host opens a game of three seats and waits in its room.
    void createGame() { createLanGame(host, players, startCash, 5); }

    void join(ProgramCopy &copy)
    {
        askToJoinLan(copy, port.port());
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_TRUE(copy.waitForModal("startNetworkGameDialogImpl")) << copy.modals().join(" / ").toStdString();
    }

    // The host's game server listens there once the game is open.
    ReservedPort port;
    ProgramCopy host{"Hanna", root.path()};
    ProgramCopy joinerA{"Jonas", root.path()};
    ProgramCopy joinerB{"Julia", root.path()};
};

TEST_F(LanGameTest, HostAndTwoJoinersPlayAGameToItsEnd)
{
    createGame();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(host.askUntilEquals("items treeWidget", "Hanna")) << host.lastAnswer.toStdString();

    join(joinerA);
    join(joinerB);
    // Everybody sees everybody.
    for (ProgramCopy *copy : {&host, &joinerA, &joinerB})
        EXPECT_TRUE(copy->askUntil("items treeWidget", [](const QString &a) {
            QStringList names = a.split('|');
            names.sort();
            return names == QStringList{"Hanna", "Jonas", "Julia"};
        }))
            << copy->name().toStdString() << ": " << copy->lastAnswer.toStdString();
    // Only the host may start, and now can.
    EXPECT_EQ(host.ask("visible pushButton_startGame"), "1");
    EXPECT_EQ(host.ask("enabled pushButton_startGame"), "1");
    EXPECT_EQ(joinerA.ask("visible pushButton_startGame"), "0");
    shot(host, "startNetworkGameDialogImpl", "waiting-room.png");

    ASSERT_EQ(host.ask("click pushButton_startGame"), "ok");
    for (ProgramCopy *copy : {&host, &joinerA, &joinerB})
        ASSERT_TRUE(copy->askUntilEquals("window gameTableImpl", "1")) << copy->name().toStdString();

    // Everybody checks or calls to the turn and goes all in from there whenever it is their
    // turn, until one player has all the money. Between two hands every copy's stacks add up to
    // the money of the game: those are kept per hand and copy (the last such view of a hand is
    // the one after it). Right after each flop, with nothing bet yet, the own buttons offer a
    // check and a bet on every copy that still plays; a copy that pre-selects the call/check
    // button then does what that button said when its turn comes, as nobody bets on the flop.
    QMap<ProgramCopy *, QMap<int, QMap<QString, int>>> afterHand;
    QMap<ProgramCopy *, QString> winnerSeen;
    QMap<ProgramCopy *, QSet<int>> flopsOffered;
    QStringList wrongFlopButtons;
    QMap<ProgramCopy *, QMap<int, QString>> preselected, carriedOut;
    bool pictured = false, showdownPictured = false;
    QDeadlineTimer deadline(150000);
    while (winnerSeen.size() < players && !deadline.hasExpired()) {
        for (ProgramCopy *copy : {&host, &joinerA, &joinerB}) {
            ASSERT_TRUE(copy->running()) << copy->name().toStdString() << " ended during the game";
            if (const std::optional<FlopButtons> flop = readFlopButtons(*copy)) {
                flopsOffered[copy].insert(flop->hand);
                if (!flop->offerCheckAndBet())
                    wrongFlopButtons << copy->name() + QStringLiteral(", ") + flop->describe();
                if (!preselected[copy].contains(flop->hand) && copy->ask("checkable pushButton_CallCheck") == "1"
                    && copy->ask("click pushButton_CallCheck") == "ok")
                    preselected[copy][flop->hand] = flop->callCheck;
            }
            for (auto it = preselected[copy].cbegin(); it != preselected[copy].cend(); ++it)
                if (!carriedOut[copy].contains(it.key()))
                    if (const QString done = firstActionAfterFlop(*copy, it.key()); !done.isEmpty())
                        carriedOut[copy][it.key()] = done;
            checkToTheTurnThenAllIn(*copy);
            const std::optional<TableView> view = readTable(*copy);
            if (!view || view->hand == 0)
                continue;
            if (!pictured && copy == &host) {
                shot(host, "gameTableImpl", "network-table.png");
                pictured = true;
            }
            if (copy == &host && !showdownPictured && host.ask("pixmap label_WinningCombination") != "0x0") {
                shot(host, "gameTableImpl", "network-showdown.png");
                showdownPictured = true;
            }
            if (view->total != players * startCash)
                continue;
            afterHand[copy][view->hand] = view->stacks;
            if (view->stacks.size() == 1)
                winnerSeen[copy] = view->stacks.firstKey();
        }
        pumpUntil([] { return false; }, 50);
    }
    ASSERT_EQ(winnerSeen.size(), players) << "the game did not end in time";
    EXPECT_TRUE(wrongFlopButtons.isEmpty()) << wrongFlopButtons.join(QStringLiteral("; ")).toStdString();
    int preselectionsCarriedOut = 0;
    for (ProgramCopy *copy : {&host, &joinerA, &joinerB}) {
        EXPECT_FALSE(flopsOffered[copy].isEmpty()) << copy->name().toStdString() << " was offered nothing after a flop";
        for (auto it = carriedOut[copy].cbegin(); it != carriedOut[copy].cend(); ++it) {
            const QString ticked = preselected[copy][it.key()];
            const QString expected = ticked == "Check" ? copy->name() + " checks."
                                                       : copy->name() + " calls " + ticked.section("\\n", 1) + ".";
            EXPECT_EQ(it.value().toStdString(), expected.toStdString())
                << copy->name().toStdString() << " pre-selected \"" << ticked.toStdString() << "\" in hand " << it.key();
            ++preselectionsCarriedOut;
        }
    }
    EXPECT_GT(preselectionsCarriedOut, 0) << "no pre-selection made after a flop came to its turn";
    const QString winner = winnerSeen[&host];
    for (ProgramCopy *copy : {&joinerA, &joinerB})
        EXPECT_EQ(winnerSeen[copy], winner) << copy->name().toStdString();

    // Every hand was seen to its end by every copy, with the same stacks everywhere.
    const QList<int> hands = afterHand[&host].keys();
    ASSERT_FALSE(hands.isEmpty());
    for (int hand = 1; hand <= hands.last(); ++hand)
        EXPECT_TRUE(hands.contains(hand)) << "hand " << hand << " not seen settled by the host";
    for (ProgramCopy *copy : {&joinerA, &joinerB}) {
        EXPECT_EQ(afterHand[copy].keys(), hands) << copy->name().toStdString();
        for (int hand : hands)
            EXPECT_EQ(describe(afterHand[copy].value(hand)).toStdString(), describe(afterHand[&host][hand]).toStdString())
                << copy->name().toStdString() << ", after hand " << hand;
    }

    // The end of the game brings every copy back to the waiting room, and its history holds
    // the game: the three players, every hand and the winner.
    for (ProgramCopy *copy : {&host, &joinerA, &joinerB}) {
        EXPECT_TRUE(copy->waitForModal("startNetworkGameDialogImpl")) << copy->name().toStdString();
        RecordedGame recorded;
        QString error;
        pumpUntil(
            [&] {
                recorded = readGameHistory(copy->configDir() + QStringLiteral("/log-files"), &error);
                return !recorded.winner.isEmpty();
            },
            10000);
        EXPECT_EQ(recorded.games, 1) << copy->name().toStdString() << " " << error.toStdString();
        EXPECT_EQ(recorded.players, (QStringList{"Hanna", "Jonas", "Julia"})) << copy->name().toStdString();
        EXPECT_EQ(recorded.hands, hands.last()) << copy->name().toStdString();
        EXPECT_EQ(recorded.winner, winner) << copy->name().toStdString();
    }

    // The host starts a second game in the same waiting room. Each table comes back without
    // the first game's last hand, and its log pane starts with the new game. The host's table
    // is watched from his click until its first hand is drawn: none of its frames shows the
    // first game's seats.
    ASSERT_TRUE(host.askUntilEquals("enabled pushButton_startGame", "1")) << host.lastAnswer.toStdString();
    const QString shots = qEnvironmentVariable("TAVOLEX_E2E_SHOTS");
    ASSERT_EQ(host.ask("watch " + seatWidgets() + (shots.isEmpty() ? QString() : " " + shots + "/second-game-start")),
              "ok");
    ASSERT_EQ(host.ask("click pushButton_startGame"), "ok");
    for (ProgramCopy *copy : {&host, &joinerA, &joinerB}) {
        ASSERT_TRUE(copy->askUntilEquals("window gameTableImpl", "1")) << copy->name().toStdString();
        const QStringList shown = copy->ask("texts label_handNumberValue,textLabel_Pot").split('|');
        ASSERT_EQ(shown.size(), 2);
        EXPECT_TRUE(shown[0].isEmpty() || shown[0] == "1") << copy->name().toStdString() << " shows hand " << shown[0].toStdString();
    }
    shot(host, "gameTableImpl", "second-game.png");
    ASSERT_TRUE(host.askUntil("text label_handNumberValue", [](const QString &a) { return !a.isEmpty(); }, 60000));
    const QStringList frames = host.ask("watched -").split('\t');
    ASSERT_FALSE(frames.isEmpty());
    for (int i = 0; i < frames.size() && frames[i].section('|', 0, 0) != "1"; ++i)
        EXPECT_EQ(lastGameShown(frames[i]).toStdString(), "") << "frame " << i + 1 << ": " << frames[i].toStdString();
    const QMap<ProgramCopy *, QString> logs = firstLogPanes({&host, &joinerA, &joinerB}, 60000);
    for (ProgramCopy *copy : {&host, &joinerA, &joinerB}) {
        const QString log = logs.value(copy);
        EXPECT_TRUE(log.startsWith("## Game: 2 | Hand: 1 ##"))
            << copy->name().toStdString() << ": " << log.left(200).toStdString();
        EXPECT_FALSE(log.contains("wins game 1")) << copy->name().toStdString();
    }

    // No copy met an error on the way.
    for (ProgramCopy *copy : {&host, &joinerA, &joinerB})
        for (const QString &modal : copy->modals())
            EXPECT_FALSE(modal.contains("MessageBox")) << copy->name().toStdString() << ": " << modal.toStdString();
}

// A joiner who closes his table in a running game leaves it: he is back at his start window
// with the connection ended, no waiting room comes up for him, and the others play on.
TEST_F(LanGameTest, AJoinerWhoClosesHisTableIsBackAtTheStartWindow)
{
    createGame();
    if (HasFatalFailure())
        return;
    join(joinerA);
    join(joinerB);
    ASSERT_TRUE(host.askUntilEquals("enabled pushButton_startGame", "1")) << host.lastAnswer.toStdString();
    ASSERT_EQ(host.ask("click pushButton_startGame"), "ok");
    for (ProgramCopy *copy : {&host, &joinerA, &joinerB})
        ASSERT_TRUE(copy->askUntilEquals("window gameTableImpl", "1")) << copy->name().toStdString();

    // The room closes a moment after the game has started; until then it is modal, and a
    // player cannot reach the table behind it.
    ASSERT_TRUE(joinerB.askUntilEquals("window startNetworkGameDialogImpl", "0")) << joinerB.lastAnswer.toStdString();
    shot(joinerB, "gameTableImpl", "lan-joiner-table.png");
    const auto rooms = [&] { return joinerB.modals().filter("startNetworkGameDialogImpl").size(); };
    const int roomsBefore = rooms();
    ASSERT_EQ(joinerB.ask("trigger actionClose"), "ok");
    // The question whether to leave, unless it was silenced.
    if (joinerB.waitForModal("myMessageDialogImpl", 5000)) {
        ASSERT_EQ(joinerB.ask("done myMessageDialogImpl 1"), "ok");
    }
    EXPECT_TRUE(joinerB.askUntilEquals("window gameTableImpl", "0")) << joinerB.lastAnswer.toStdString();
    EXPECT_TRUE(joinerB.askUntilEquals("window startWindowImpl", "1")) << joinerB.lastAnswer.toStdString();
    // Time for the server's removal report to come and be handled.
    pumpUntil([] { return false; }, 2000);
    EXPECT_EQ(rooms(), roomsBefore) << joinerB.modals().join(" / ").toStdString();
    EXPECT_EQ(joinerB.ask("window startNetworkGameDialogImpl"), "0");
    EXPECT_EQ(joinerB.ask("enabled pushButton_Join_Network_Game"), "1");
    for (ProgramCopy *copy : {&host, &joinerA}) {
        EXPECT_TRUE(copy->running()) << copy->name().toStdString();
        EXPECT_EQ(copy->ask("window gameTableImpl"), "1") << copy->name().toStdString();
    }
}

// A full game, then the same game started, refuse a further joiner: each time he reads why,
// closes the box and is back in the join dialog with the address he typed, and no waiting
// room opens for a game he is not in.
TEST_F(LanGameTest, ARefusedJoinIsBackAtTheJoinDialog)
{
    createLanGame(host, 2);
    if (HasFatalFailure())
        return;
    join(joinerA);
    if (HasFatalFailure())
        return;
    const auto refused = [&](const QString &why) {
        const auto rooms = [&] { return joinerB.modals().filter("startNetworkGameDialogImpl").size(); };
        const int roomsBefore = rooms();
        askToJoinLan(joinerB, port.port());
        ASSERT_TRUE(joinerB.waitForModal("QMessageBox\t" + why)) << joinerB.modals().join(" / ").toStdString();
        ASSERT_EQ(joinerB.ask("answer - Close"), "ok");
        ASSERT_TRUE(joinerB.waitForModal("joinNetworkGameDialogImpl")) << joinerB.modals().join(" / ").toStdString();
        EXPECT_EQ(joinerB.ask("text lineEdit_ipAddress"), "127.0.0.1");
        // Past the progress dialog's own delay: nothing else comes up.
        pumpUntil([] { return false; }, 2500);
        EXPECT_EQ(joinerB.ask("modal"), "joinNetworkGameDialogImpl");
        EXPECT_EQ(rooms(), roomsBefore) << joinerB.modals().join(" / ").toStdString();
        ASSERT_EQ(joinerB.ask("done joinNetworkGameDialogImpl 0"), "ok");
        EXPECT_TRUE(joinerB.askUntilEquals("modal", "-")) << joinerB.lastAnswer.toStdString();
        EXPECT_EQ(joinerB.ask("window startWindowImpl"), "1");
        EXPECT_EQ(joinerB.ask("window startNetworkGameDialogImpl"), "0");
    };
    refused("Sorry, this game is already full.");
    ASSERT_TRUE(host.askUntilEquals("enabled pushButton_startGame", "1")) << host.lastAnswer.toStdString();
    ASSERT_EQ(host.ask("click pushButton_startGame"), "ok");
    ASSERT_TRUE(joinerA.askUntilEquals("window gameTableImpl", "1"));
    refused("Unable to join - the server has already started the game.");
}

// The host presses Start as soon as the joiner's name shows, before the joiner's progress
// dialog has gone: the joiner's table shows the game, with no waiting room over it.
TEST_F(LanGameTest, AStartRightAfterTheJoinLeavesNoRoomOverTheTable)
{
    createLanGame(host, 2);
    if (HasFatalFailure())
        return;
    askToJoinLan(joinerA, port.port());
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(host.askUntil("enabled pushButton_startGame", [](const QString &a) { return a == "1"; }, 10000))
        << host.lastAnswer.toStdString();
    ASSERT_EQ(host.ask("click pushButton_startGame"), "ok");
    ASSERT_TRUE(joinerA.askUntilEquals("window gameTableImpl", "1")) << joinerA.modals().join(" / ").toStdString();
    // Past the progress dialog's delay and the room's own.
    pumpUntil([] { return false; }, 2500);
    EXPECT_EQ(joinerA.ask("window startNetworkGameDialogImpl"), "0") << joinerA.modals().join(" / ").toStdString();
    EXPECT_EQ(joinerA.ask("modal"), "-");
    EXPECT_EQ(joinerA.ask("window gameTableImpl"), "1");
    EXPECT_EQ(joinerA.ask("window startWindowImpl"), "0");
}

// The host kicks a joiner at several moments of the join: as soon as he can after the joiner
// pressed Connect, half a second later (both with the joiner's progress dialog up, as a rule),
// and from the open room. Each time the joiner reads that he was kicked, closes the box and
// is at his start window with no room, no progress or join dialog over it, and joins again.
TEST_F(LanGameTest, AKickDuringTheJoinIsBackAtTheStartWindow)
{
    createLanGame(host, 2);
    if (HasFatalFailure())
        return;
    const auto rooms = [&] { return joinerA.modals().filter("startNetworkGameDialogImpl").size(); };
    constexpr int inTheRoom = -1;
    for (const int afterConnectMs : {0, 500, inTheRoom}) {
        SCOPED_TRACE(afterConnectMs == inTheRoom ? std::string("kick from the open room")
                                                 : "kick " + std::to_string(afterConnectMs) + " ms after Connect");
        const int roomsBefore = rooms();
        askToJoinLan(joinerA, port.port());
        if (HasFatalFailure())
            return;
        QElapsedTimer sinceConnect;
        sinceConnect.start();
        // The host can kick the joiner once his row shows in the host's room.
        ASSERT_TRUE(host.askUntil("items treeWidget", [](const QString &a) { return a.split('|').size() == 2; }, 10000))
            << host.lastAnswer.toStdString();
        if (afterConnectMs == inTheRoom) {
            ASSERT_TRUE(joinerA.waitForModal("startNetworkGameDialogImpl")) << joinerA.modals().join(" / ").toStdString();
        } else {
            pumpUntil([&] { return sinceConnect.elapsed() >= afterConnectMs; }, afterConnectMs + 100);
        }
        // The joiner's row is the one below the host's own.
        ASSERT_EQ(host.ask("select treeWidget 1"), "ok");
        ASSERT_EQ(host.ask("click pushButton_Kick"), "ok");
        const qint64 kickedAtMs = sinceConnect.elapsed();
        ASSERT_TRUE(joinerA.waitForModal("QMessageBox\tYou were kicked from the game."))
            << joinerA.modals().join(" / ").toStdString();
        ASSERT_EQ(joinerA.ask("answer - Close"), "ok");
        // Past the progress dialog's own delay: nothing else comes up.
        pumpUntil([] { return false; }, 2500);
        const std::string seen = joinerA.modals().join(" / ").toStdString();
        EXPECT_EQ(joinerA.ask("modal").toStdString(), "-") << "kicked " << kickedAtMs << " ms after Connect: " << seen;
        // A room that came up before the kick closed with it; none comes up after.
        if (afterConnectMs == inTheRoom) {
            EXPECT_EQ(rooms(), roomsBefore + 1) << seen;
        }
        for (const char *gone : {"startNetworkGameDialogImpl", "connectToServerDialogImpl", "joinNetworkGameDialogImpl"})
            EXPECT_EQ(joinerA.ask(QStringLiteral("window ") + gone).toStdString(), "0") << gone << ", kicked " << kickedAtMs << " ms after Connect";
        EXPECT_EQ(joinerA.ask("window startWindowImpl").toStdString(), "1");
        shot(joinerA, "startWindowImpl",
             QStringLiteral("lan-kicked-%1.png")
                 .arg(afterConnectMs == inTheRoom ? QStringLiteral("room") : QString::number(afterConnectMs)));
        // The host's room is back to the host alone.
        EXPECT_TRUE(host.askUntil("items treeWidget", [](const QString &a) { return !a.contains('|'); }, 10000))
            << host.lastAnswer.toStdString();
    }
}

} // namespace

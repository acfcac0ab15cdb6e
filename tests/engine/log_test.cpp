/*
 * Runs the engine's Log against real files in a temporary home and reads them back through
 * HistoryReader. The fixture writes the settings, startLog() builds and initialises a Log from
 * them, and seat() makes the players, whose fields a test then changes as a running game would.
 * The calls follow the course of a game: new game, new hand, actions and cards, winners, then
 * logAfterHand(). What a reader can see depends on LogInterval, so a test that checks content
 * first reaches a commit point or calls flushLog(). Seats in the log count from 1, while the
 * test's own lists are indexed from 0.
 */
#include "engine/log.h"

#include "core/configfile.h"
#include "engine/cardsvalue.h"
#include "support/fakeplayer.h"
#include "historyreader.h"
#include "support/tempconfighome.h"

#include <QSqlDatabase>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <regex>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Rows = HistoryReader::Rows;

// Each test gets its own home folder, settings and players, so no test sees another's log files.
// The helpers share `config`, `seats` and `players`; a test that needs other settings must write
// them before it builds the Log.
class LogTest : public ::testing::Test
{
protected:
    // The folder has to exist before a Log is started, because a Log does not create a missing
    // one. Logging is switched on here, with an interval of 1 until startLog() writes another.
    void SetUp() override
    {
        logDir = home.base() + "/logs/";
        fs::create_directories(logDir);
        config = std::make_unique<ConfigFile>("tavolex", true);
        config->writeConfigInt("LogOnOff", 1);
        config->writeConfigString("LogDir", logDir);
        config->writeConfigInt("LogInterval", 1);
    }

    std::unique_ptr<Log> startLog(int interval)
    {
        // Written before the Log is built, so the value is in place whether the constructor or
        // init() reads it.
        config->writeConfigInt("LogInterval", interval);
        auto log = std::make_unique<Log>(config.get());
        log->init();
        return log;
    }

    // Ten seats; the names given take seats 0.. and the seats listed in `out` are not in the game.
    void seat(const std::vector<std::string> &names, const std::vector<int> &out = {})
    {
        // A new list replaces the old one, and `players` is refilled with the same objects. A
        // change made through players[i] is therefore what the log sees through `seats`.
        seats = std::make_shared<std::list<std::shared_ptr<PlayerInterface>>>();
        players.clear();
        for (int i = 0; i < 10; ++i) {
            // Both conditions must hold. With five names and out = {2}, indexes 0, 1, 3 and 4 are
            // in the game with 1000 chips; 2 is out because it is listed, and 5 to 9 because they
            // have no name. Those out still get a FakePlayer with 0 chips, so the list keeps ten
            // entries.
            const bool inGame = i < static_cast<int>(names.size()) &&
                                std::find(out.begin(), out.end(), i) == out.end();
            auto p = std::make_shared<FakePlayer>(i, i < static_cast<int>(names.size()) ? names[i] : "",
                                                  inGame, inGame ? 1000 : 0);
            players.push_back(p);
            seats->push_back(p);
        }
    }

    // Built anew from the `active` flags at each call, but sharing the FakePlayer objects. A
    // player who folded stays in it while `active` is true; only `lastAction` tells the log about
    // the fold.
    PlayerList activeList() const
    {
        auto list = std::make_shared<std::list<std::shared_ptr<PlayerInterface>>>();
        for (const auto &p : players)
            if (p->active)
                list->push_back(p);
        return list;
    }

    // Declared first, so it is constructed before the members that use its path and destroyed
    // after them.
    TempConfigHome home;
    std::string logDir;
    std::unique_ptr<ConfigFile> config;
    // Holds the same objects as `players`, typed as the interface the Log takes; `players` gives
    // the tests access to the fields of FakePlayer.
    PlayerList seats;
    std::vector<std::shared_ptr<FakePlayer>> players;
};

TEST_F(LogTest, InitCreatesOneFilePerRunWithTheExactSchemaAndSessionRow)
{
    // A folder given without its trailing separator still receives the file.
    config->writeConfigString("LogDir", home.base() + "/logs");
    auto log = startLog(1);
    const std::string path = log->getLogFilePath();
    // The match keeps iterators into `path`, so `path` must stay alive and unchanged until the
    // Session row is compared at the end.
    std::smatch m;
    // The whole path has to match, which also proves the separator was put between folder and file
    // name. The groups are the date, hours, minutes and seconds: a name part _070809 must later
    // appear as Time 07:08:09. The assertion stops the test on a mismatch, since the groups would
    // be unusable.
    ASSERT_TRUE(std::regex_match(path, m,
                                 std::regex(".*/logs/tavolex-log-(\\d{4}-\\d\\d-\\d\\d)_(\\d\\d)(\\d\\d)(\\d\\d)\\.tlg")))
        << path;
    ASSERT_TRUE(fs::exists(path));

    HistoryReader file(path);
    ASSERT_TRUE(file.ok());
    std::string hand = "CREATE TABLE Hand (HandID INTEGER NOT NULL,UniqueGameID INTEGER NOT NULL,"
                       "Dealer_Seat INTEGER,Sb_Amount INTEGER NOT NULL,Sb_Seat INTEGER NOT NULL,"
                       "Bb_Amount INTEGER NOT NULL,Bb_Seat INTEGER NOT NULL";
    // Five columns for each of the ten seats. With the 7 leading columns and the 5 board cards
    // this makes 7 + 50 + 5 = 62, the number checked below.
    for (int i = 1; i <= 10; ++i) {
        const std::string s = ",Seat_" + std::to_string(i);
        hand += s + "_Cash INTEGER" + s + "_Card_1 INTEGER" + s + "_Card_2 INTEGER" + s +
                "_Hand_text TEXT" + s + "_Hand_int INTEGER";
    }
    hand += ",BoardCard_1 INTEGER,BoardCard_2 INTEGER,BoardCard_3 INTEGER,BoardCard_4 INTEGER,"
            "BoardCard_5 INTEGER,PRIMARY KEY(HandID,UniqueGameID))";
    const Rows expected{
        {"Session", "CREATE TABLE Session (Tavolex_Version TEXT NOT NULL,Date TEXT NOT NULL,Time TEXT NOT "
                    "NULL,LogVersion INTEGER NOT NULL, PRIMARY KEY(Date,Time))"},
        {"Game", "CREATE TABLE Game (UniqueGameID INTEGER PRIMARY KEY,GameID INTEGER NOT NULL,"
                 "Startmoney INTEGER NOT NULL,StartSb INTEGER NOT NULL,DealerPos INTEGER NOT NULL,"
                 "Winner_Seat INTEGER)"},
        {"Player", "CREATE TABLE Player (UniqueGameID INTEGER NOT NULL,Seat INTEGER NOT NULL,"
                   "Player TEXT NOT NULL,PRIMARY KEY(UniqueGameID,Seat))"},
        {"Hand", hand},
        {"Action", "CREATE TABLE Action (ActionID INTEGER PRIMARY KEY AUTOINCREMENT,HandID INTEGER NOT "
                   "NULL,UniqueGameID INTEGER NOT NULL,BeRo INTEGER NOT NULL,Player INTEGER NOT NULL,"
                   "Action TEXT NOT NULL,Amount INTEGER)"},
    };
    // SQLite keeps the text of each CREATE statement, so even a changed space inside one fails
    // here. The name filter leaves out sqlite_sequence, which SQLite adds by itself for the
    // AUTOINCREMENT key, and the sort by root page gives the tables of a fresh file in the order
    // they were created.
    EXPECT_EQ(file.rows("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                        "'sqlite_%' ORDER BY rootpage"),
              expected);
    EXPECT_EQ(file.rows("SELECT count(*) FROM pragma_table_info('Hand')"), (Rows{{"62"}}));
    // The session's date and time are the moment in the file name.
    EXPECT_EQ(file.rows("SELECT Tavolex_Version, Date, Time, LogVersion FROM Session"),
              (Rows{{"2.1.3", m[1].str(), m[2].str() + ":" + m[3].str() + ":" + m[4].str(), "1"}}));
}

// Variant 0 switches logging off with a valid folder, variant 1 names a folder that does not
// exist, and variant 2 gives none. In each case the whole set of calls must be harmless: no file,
// no connection, no output.
TEST_F(LogTest, NothingIsCreatedWhenLoggingIsOffOrTheFolderIsMissing)
{
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        config->writeConfigInt("LogOnOff", variant == 0 ? 0 : 1);
        config->writeConfigString("LogDir", variant == 1 ? home.base() + "/missing/" : variant == 2 ? "" : logDir);
        // Qt keeps its connections in one list for the whole process, so the test compares with
        // the list as it was before the Log instead of expecting it to be empty.
        const QStringList connectionsBefore = QSqlDatabase::connectionNames();
        // The capture spans the block below, so output from the destructor of the Log would be
        // caught too.
        testing::internal::CaptureStdout();
        {
            Log log(config.get());
            log.init();
            EXPECT_EQ(log.getLogFilePath(), "");
            seat({"A", "B"});
            log.logNewGameMsg(1, 1000, 10, 1, seats);
            log.logNewHandMsg(1, 1, 10, 1, 20, 2, seats);
            log.logPlayerAction(1, logActionCall, 20);
            log.logPlayerAction(std::string("A"), logActionCall, 20);
            log.logAfterHand();
            log.flushLog();
            EXPECT_EQ(QSqlDatabase::connectionNames(), connectionsBefore);
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(fs::is_empty(logDir));
        // A missing folder must stay missing: the Log may not create it on its own.
        EXPECT_FALSE(fs::exists(home.base() + "/missing"));
    }
}

// Interval 0 makes a record visible at once, 1 at the end of the hand and 2 at the end of the
// game. With 7 none of these points writes anything, and the rows appear only when the Log is
// destroyed.
TEST_F(LogTest, StatementsReachTheFileAtTheCommitPointOfTheLogInterval)
{
    // Per interval: visible Action rows after an action, after the hand, after the game's
    // last hand (the engine records the game winner before it ends the hand).
    const std::vector<std::array<int, 4>> cases{{0, 1, 1, 2}, {1, 0, 1, 2}, {2, 0, 0, 2}, {7, 0, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE("LogInterval " + std::to_string(c[0]));
        auto log = startLog(c[0]);
        // Opened before the game starts and kept open, so each count below is a new query on what
        // has reached the file by then.
        HistoryReader file(log->getLogFilePath());
        seat({"A", "B", "C"});
        log->logNewGameMsg(1, 1000, 10, 1, seats);
        // The game and its players are written at once, whatever the interval.
        EXPECT_EQ(file.count("Game"), 1);
        EXPECT_EQ(file.count("Player"), 3);
        log->logNewHandMsg(1, 1, 10, 2, 20, 3, seats);
        log->logPlayerAction(1, logActionFold);
        // Where 1 is expected, it is the fold alone: the new hand adds no Action row here, as the
        // test gives no player a button.
        EXPECT_EQ(file.count("Action"), c[1]);
        log->logAfterHand();
        EXPECT_EQ(file.count("Action"), c[2]);
        // Leaves seat 3 as the only one with chips, which is what makes logGameWinner() write its
        // row. Together with the fold that gives the 2 rows expected once the game is committed.
        players[0]->cash = players[1]->cash = 0;
        log->logGameWinner(activeList());
        log->logAfterHand();
        EXPECT_EQ(file.count("Action"), c[3]);
        // The newest row must be the winner's. With interval 7 the table is still empty and the
        // query yields an empty text.
        EXPECT_EQ(file.value("SELECT Action FROM Action ORDER BY ActionID DESC LIMIT 1"),
                  c[3] == 2 ? "wins game" : "");
        // Whatever is left is written when the log goes.
        log.reset();
        EXPECT_EQ(file.count("Action"), 2);
        EXPECT_EQ(file.count("Hand"), 1);
        // Removes the folder itself as well, so it has to be made again: the next Log would write
        // nothing without it.
        fs::remove_all(logDir);
        fs::create_directories(logDir);
    }
}

// Plays one hand with a short big blind, a fold, cards opened early and a side pot, then checks
// the tables row by row. A second game in the same file shows which state starts afresh.
TEST_F(LogTest, RecordsOfAGameFollowTheHandFromBlindsToWinners)
{
    auto log = startLog(1);
    // Seat 3 (index 2) is empty: no Player row, NULL cash, and the later seats keep their numbers.
    seat({"Ann", "Ben", "", "Dee", "Eve"}, {2});
    auto &ann = *players[0], &ben = *players[1], &dee = *players[3], &eve = *players[4];
    log->logNewGameMsg(3, 1000, 10, 1, seats);

    // The buttons and the sets are the source of the opening Action rows, so they must be in place
    // before logNewHandMsg(). Dee's row says 15, her set, while the Hand row keeps the full big
    // blind of 20 from the argument. The cash columns show the chips before the blinds: Ben still
    // has 1000 there although he posts 10.
    ann.button = buttonDealer;
    ben.button = buttonSmallBlind;
    ben.setMySet(10);
    dee.button = buttonBigBlind;
    dee.roundStartCash = 15; // all in for less than the big blind
    dee.cash = 15;
    dee.setMySet(15);
    log->logNewHandMsg(1, 1, 10, 2, 20, 4, seats);

    eve.lastAction = playerActionCall;
    log->logPlayerAction(5, Log::transformPlayerActionLog(eve.lastAction), 20);
    log->logPlayerAction(1, Log::transformPlayerActionLog(playerActionRaise), 60);
    log->logPlayerAction(2, Log::transformPlayerActionLog(playerActionFold));
    // The log call does not touch the player. This field is what keeps Ben out when cards are
    // opened later, since activeList() still contains him.
    ben.lastAction = playerActionFold;
    log->logPlayerAction(5, Log::transformPlayerActionLog(playerActionNone)); // writes nothing
    log->logPlayerAction(5, Log::transformPlayerActionLog(playerActionAllIn), 980);

    // The same five cards are passed in every round, so the round set before each call has to tell
    // the log which of them are dealt. The last one is 0, a valid card that must be stored as 0
    // and not as NULL.
    const int board[5] = {12, 25, 38, 51, 0};
    log->setCurrentRound(gameStateFlop);
    log->logBoardCards(board);
    // Everyone who is left is all in: the cards are opened before the rest is dealt.
    ann.cards[0] = 1, ann.cards[1] = 2, dee.cards[0] = 3, dee.cards[1] = 4, eve.cards[0] = 5, eve.cards[1] = 6;
    // Writes the hole cards and a "shows" row each for Ann, Dee and Eve. The rows carry BeRo 1,
    // the value for the flop, because that round is still set.
    log->logHoleCardsHandName(activeList());
    log->setCurrentRound(gameStateTurn);
    log->logBoardCards(board);
    log->logHoleCardsHandName(activeList()); // nothing new to open
    log->setCurrentRound(gameStateRiver);
    log->logBoardCards(board);

    log->setCurrentRound(gameStatePostRiver);
    log->logBoardCards(board); // no board cards after the river
    // Eve gets a value but not mustShow. Her Hand_int and Hand_text therefore stay NULL and she
    // gets no "has" row, although her cards have been open since the flop.
    ann.cardsValue = 201000000, dee.cardsValue = 305000000, eve.cardsValue = 100000000;
    ann.mustShow = dee.mustShow = true;
    log->logHoleCardsHandName(activeList());
    ann.lastMoneyWon = 1900, dee.lastMoneyWon = 60, eve.lastMoneyWon = 0;
    ann.cash = 1900, dee.cash = 60, eve.cash = 0;
    // 305000000 is the best value, so Dee, who holds it, "wins" her 60, and Ann with 201000000
    // "wins (side pot)" 1900. The ids 0, 3 and 4 are the list indexes of Ann, Dee and Eve; Eve is
    // named too but won 0 and gets no row.
    log->logHandWinner(activeList(), 305000000, {0u, 3u, 4u});
    // Eve is the one with no chips left, so hers is the only "sits out" row. The cash fields must
    // be updated before this call.
    log->logPlayerSitsOut(activeList());
    log->logGameWinner(activeList()); // two players still have chips
    log->logAfterHand();

    // The next hand: Eve is out and is not recorded as sitting out again.
    log->logNewHandMsg(2, 2, 10, 4, 20, 1, seats);
    log->logPlayerSitsOut(activeList());
    log->logAfterHand();

    HistoryReader file(log->getLogFilePath());
    // UniqueGameID is the log's own count, 1, beside the GameID 3 that was passed in. The winner
    // is NULL because no game winner has been recorded yet.
    EXPECT_EQ(file.rows("SELECT * FROM Game"), (Rows{{"1", "3", "1000", "10", "1", "NULL"}}));
    EXPECT_EQ(file.rows("SELECT UniqueGameID, Seat, Player FROM Player ORDER BY Seat"),
              (Rows{{"1", "1", "Ann"}, {"1", "2", "Ben"}, {"1", "4", "Dee"}, {"1", "5", "Eve"}}));
    // Seat 3 is NULL because it is listed as out, seats 6 and 10 because they have no player.
    EXPECT_EQ(file.rows("SELECT HandID, UniqueGameID, Dealer_Seat, Sb_Amount, Sb_Seat, Bb_Amount, Bb_Seat,"
                        " Seat_1_Cash, Seat_2_Cash, Seat_3_Cash, Seat_4_Cash, Seat_5_Cash, Seat_6_Cash,"
                        " Seat_10_Cash FROM Hand WHERE HandID = 1"),
              (Rows{{"1", "1", "1", "10", "2", "20", "4", "1000", "1000", "NULL", "15", "1000", "NULL", "NULL"}}));
    EXPECT_EQ(file.rows("SELECT BoardCard_1, BoardCard_2, BoardCard_3, BoardCard_4, BoardCard_5 FROM Hand WHERE HandID = 1"),
              (Rows{{"12", "25", "38", "51", "0"}}));
    EXPECT_EQ(file.rows("SELECT Seat_1_Card_1, Seat_1_Card_2, Seat_1_Hand_int, Seat_2_Card_1, Seat_4_Card_1,"
                        " Seat_4_Hand_int, Seat_5_Card_1, Seat_5_Card_2, Seat_5_Hand_int, Seat_5_Hand_text"
                        " FROM Hand WHERE HandID = 1"),
              (Rows{{"1", "2", "201000000", "NULL", "3", "305000000", "5", "6", "NULL", "NULL"}}));
    // The names are those of the showdown among the players who did not fold.
    EXPECT_EQ(file.rows("SELECT Seat_1_Hand_text, Seat_4_Hand_text FROM Hand WHERE HandID = 1"),
              (Rows{{CardsValue::determineHandName(201000000, activeList()),
                     CardsValue::determineHandName(305000000, activeList())}}));
    // rfind() with position 0 tests for a prefix. The comparison above takes its expected text
    // from determineHandName() itself, so this line pins a part of the real wording.
    EXPECT_EQ(file.value("SELECT Seat_4_Hand_text FROM Hand WHERE HandID = 1").rfind("Three of a Kind, ", 0), 0u);
    // BeRo follows setCurrentRound(): 0 before the flop, 1 for the cards opened on the flop, 4
    // after the river. No row carries 2 or 3, since nothing new was opened or bet in those rounds.
    EXPECT_EQ(file.rows("SELECT UniqueGameID, HandID, BeRo, Player, Action, Amount FROM Action WHERE HandID = 1 "
                        "ORDER BY ActionID"),
              (Rows{
                                 {"1", "1", "0", "1", "starts as dealer", "NULL"},
                                 {"1", "1", "0", "2", "posts small blind", "10"},
                                 {"1", "1", "0", "4", "posts big blind", "15"},
                                 {"1", "1", "0", "5", "calls", "20"},
                                 {"1", "1", "0", "1", "bets", "60"},
                                 {"1", "1", "0", "2", "folds", "NULL"},
                                 {"1", "1", "0", "5", "is all in with", "980"},
                                 {"1", "1", "1", "1", "shows", "NULL"},
                                 {"1", "1", "1", "4", "shows", "NULL"},
                                 {"1", "1", "1", "5", "shows", "NULL"},
                                 {"1", "1", "4", "1", "has", "NULL"},
                                 {"1", "1", "4", "4", "has", "NULL"},
                                 {"1", "1", "4", "1", "wins (side pot)", "1900"},
                                 {"1", "1", "4", "4", "wins", "60"},
                                 {"1", "1", "4", "5", "sits out", "NULL"},
                             }));

    // A second game starts with an empty sit-out list and its own game number.
    log->logNewGameMsg(4, 1000, 10, 1, seats);
    // Hand 1 comes a second time, which the table accepts because its key is the pair of HandID
    // and UniqueGameID.
    log->logNewHandMsg(1, 1, 10, 2, 20, 4, seats);
    // Eve still has 0 chips, so a list carried over from the first game would suppress the row
    // expected for her here.
    log->logPlayerSitsOut(activeList());
    // With Eve at 0 already, Dee in seat 4 is the last player with chips and wins the game.
    ann.cash = ben.cash = 0;
    log->logGameWinner(activeList());
    // The hand is not ended with logAfterHand(), so the pending records have to be written
    // explicitly before they are read.
    log->flushLog();
    EXPECT_EQ(file.rows("SELECT UniqueGameID, HandID, Player, Action FROM Action WHERE UniqueGameID = 2 AND Action "
                        "NOT LIKE 'posts%' AND Action <> 'starts as dealer' ORDER BY ActionID"),
              (Rows{{"2", "1", "5", "sits out"}, {"2", "1", "4", "wins game"}}));
    EXPECT_EQ(file.rows("SELECT count(*) FROM Hand WHERE UniqueGameID = 2"), (Rows{{"1"}}));
}

// No player holds buttonDealer; the small blind in seat 1 must still be recorded as dealer, ahead
// of both blinds. With interval 0 the rows can be read without ending the hand.
TEST_F(LogTest, DealerIsTheSmallBlindHeadsUp)
{
    auto log = startLog(0);
    seat({"A", "B", "C"}, {2});
    players[0]->button = buttonSmallBlind;
    players[0]->setMySet(10);
    players[1]->button = buttonBigBlind;
    players[1]->setMySet(20);
    log->logNewGameMsg(1, 1000, 10, 1, seats);
    log->logNewHandMsg(1, 1, 10, 1, 20, 2, seats);
    HistoryReader file(log->getLogFilePath());
    EXPECT_EQ(file.rows("SELECT Player, Action, Amount FROM Action ORDER BY ActionID"),
              (Rows{{"1", "starts as dealer", "NULL"}, {"1", "posts small blind", "10"}, {"2", "posts big blind", "20"}}));
}

TEST_F(LogTest, NamesWithQuotesSemicolonsAndLineBreaksAreStoredAndFoundUnchanged)
{
    // Both names contain characters that end a text or a statement in SQL. They come back
    // unchanged only if the log passes them on as data.
    const std::string hostile = "x\");DROP TABLE Hand;--";
    const std::string quoted = "O'Brien \"the 'Quote'\"\nsecond line; ';--";
    auto log = startLog(2);
    seat({hostile, quoted, "plain"});
    log->logNewGameMsg(1, 1000, 10, 1, seats);
    log->logNewHandMsg(1, 1, 10, 2, 20, 3, seats);
    // This overload finds the seat by name, so the rows expected below carry 1 and 2.
    log->logPlayerAction(hostile, logActionCall, 20);
    log->logPlayerAction(quoted, logActionFold);
    testing::internal::CaptureStdout();
    // An unknown name is reported and writes nothing; otherwise a third row would turn up among
    // the calls and folds.
    log->logPlayerAction(std::string("nobody"), logActionFold);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Implausible information about player nobody in log-db!\n");
    log->flushLog();

    HistoryReader file(log->getLogFilePath());
    EXPECT_EQ(file.rows("SELECT Seat, Player FROM Player ORDER BY Seat"),
              (Rows{{"1", hostile}, {"2", quoted}, {"3", "plain"}}));
    EXPECT_EQ(file.count("Hand"), 1);
    EXPECT_EQ(file.rows("SELECT Player, Action FROM Action WHERE Action IN ('calls', 'folds') ORDER BY ActionID"),
              (Rows{{"1", "calls"}, {"2", "folds"}}));
}

// The second Hand row breaks the primary key. The checks before and after it must survive, so one
// bad record may not undo the rest of the hand.
TEST_F(LogTest, AFailingRecordIsRolledBackAloneAndReported)
{
    auto log = startLog(1);
    seat({"A", "B", "C"});
    log->logNewGameMsg(1, 1000, 10, 1, seats);
    log->logNewHandMsg(1, 1, 10, 2, 20, 3, seats);
    log->logPlayerAction(1, logActionCheck);
    log->logNewHandMsg(1, 1, 10, 2, 20, 3, seats); // the same hand again: its Hand row cannot be stored
    log->logPlayerAction(2, logActionCheck);
    // With interval 1 the statements run in logAfterHand(), so that is where the error text is
    // printed and caught.
    testing::internal::CaptureStdout();
    log->logAfterHand();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error in statement: INSERT INTO Hand ("), std::string::npos) << out;
    EXPECT_NE(out.find("Record rolled back; the other records are kept."), std::string::npos) << out;
    EXPECT_EQ(out.find("Transaction rolled back"), std::string::npos) << out;

    HistoryReader file(log->getLogFilePath());
    EXPECT_EQ(file.count("Hand"), 1);
    EXPECT_EQ(file.rows("SELECT Player, Action FROM Action WHERE Action = 'checks' ORDER BY ActionID"),
              (Rows{{"1", "checks"}, {"2", "checks"}}));
}

// File names are only exact to the second, so two logs started back to back need something more to
// tell them apart. Each file must hold its own game and session.
TEST_F(LogTest, TwoLogsOfTheSameSecondWriteTwoFiles)
{
    auto first = startLog(0);
    auto second = startLog(0);
    ASSERT_NE(first->getLogFilePath(), second->getLogFilePath());
    seat({"A", "B"});
    first->logNewGameMsg(1, 1000, 10, 1, seats);
    second->logNewGameMsg(1, 1000, 10, 1, seats);
    EXPECT_EQ(HistoryReader(first->getLogFilePath()).count("Game"), 1);
    EXPECT_EQ(HistoryReader(second->getLogFilePath()).count("Game"), 1);
    EXPECT_EQ(HistoryReader(second->getLogFilePath()).count("Session"), 1);
}

TEST_F(LogTest, AThreadStartedAfterAnotherHasEndedRecordsItsWholeGame)
{
    // Started on the main thread, while the games are played on others. A Qt connection may be
    // used only in the thread that created it, so each thread needs its own.
    auto log = startLog(1);
    auto playGame = [&](int gameID) {
        seat({"A", "B", "C"});
        log->logNewGameMsg(gameID, 1000, 10, 1, seats);
        for (int hand = 1; hand <= 3; ++hand) {
            log->logNewHandMsg(hand, 1, 10, 2, 20, 3, seats);
            log->logPlayerAction(std::string("A"), logActionFold);
            log->logAfterHand();
        }
    };
    // Counts by name prefix, because the list is shared with connections that do not belong to the
    // log.
    auto ownConnections = [] {
        int n = 0;
        for (const QString &name : QSqlDatabase::connectionNames())
            n += name.startsWith("tavolex_log_") ? 1 : 0;
        return n;
    };
    const int before = ownConnections();
    // Joined before the next thread starts, so the fixture's lists are never used by two threads
    // at once. The system may give the second thread the id of the ended one, and its records must
    // still be complete.
    std::thread(playGame, 1).join();
    EXPECT_EQ(ownConnections(), before); // the ended thread's connection is gone
    std::thread(playGame, 2).join();
    EXPECT_EQ(ownConnections(), before);

    HistoryReader file(log->getLogFilePath());
    EXPECT_EQ(file.rows("SELECT UniqueGameID, count(*) FROM Hand GROUP BY UniqueGameID"),
              (Rows{{"1", "3"}, {"2", "3"}}));
    EXPECT_EQ(file.rows("SELECT UniqueGameID, count(*) FROM Action WHERE Action = 'folds' GROUP BY UniqueGameID"),
              (Rows{{"1", "3"}, {"2", "3"}}));

    // Destroying the log removes its connections and no one else's.
    QSqlDatabase::addDatabase("QSQLITE", "someone_else");
    // Called on the main thread, whose connection is part of `before`; destroying the log then
    // leaves before - 1.
    log->flushLog();
    log.reset();
    EXPECT_EQ(ownConnections(), before - 1);
    EXPECT_TRUE(QSqlDatabase::contains("someone_else"));
    // The list outlives the test, so the extra name is taken out again.
    QSqlDatabase::removeDatabase("someone_else");
}

} // namespace

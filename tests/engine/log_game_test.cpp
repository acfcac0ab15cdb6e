// A whole local game recorded in the game history, checked against what the engine did.
#include "core/configfile.h"
#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/cardsvalue.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "engine/local_engine/localenginefactory.h"
#include "engine/log.h"
#include "engine/playerdata.h"
#include "historyreader.h"
#include "support/headlessdriver.h"
#include "support/legalmove.h"
#include "support/testrandomsource.h"
#include "support/tempconfighome.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

namespace {

using Rows = HistoryReader::Rows;

// Quotes, a line break and SQL text must come back from the history unchanged. The index in this
// list is also the player's ID, so the recorded seat is index + 1. The names must differ, because
// announced moves are traced back to their seat by name.
const std::vector<std::string> playerNames{"Ann", "x\");DROP TABLE Hand;--", "Quote \"double\" 'single'\nline; two",
                                           "Dee"};

// One player action as the engine announced it to the table's log pane.
struct AnnouncedAction
{
    int hand;
    int round;
    std::string name;
    int action;
    int amount;
};

// What one seat looked like when the hand had ended.
struct SeatAtHandEnd
{
    bool active = false;
    int startCash = 0;
    int cash = 0;
    int cards[2] = {0, 0};
    int cardsValue = 0;
    bool folded = false;
    bool mustShow = false;
    std::string handName;
};

// Plain copies of the values, because the history is read only after the last hand, when the
// engine's players have moved on. The seats are indexed by player ID, and slots without a player
// keep active = false, for which the history must hold NULL cash.
struct HandAtEnd
{
    int id = 0;
    unsigned dealer = 0, smallBlindSeat = 0, bigBlindSeat = 0;
    int smallBlind = 0;
    int activePlayers = 0;
    int notFolded = 0;
    int boardCardsDealt = 0;
    int board[5] = {0, 0, 0, 0, 0};
    SeatAtHandEnd seats[10];
};

// The headless front end, also keeping what the engine told the table's log pane.
class RecordingDriver : public HeadlessDriver
{
public:
    // Filled in after construction, since the Game itself needs the driver first. It must be set
    // before the first action is announced, because the message handler below dereferences it.
    Game *game = nullptr;
    std::vector<AnnouncedAction> announced;
    int boardCardsDealt = 0;

    void logPlayerActionMsg(std::string playerName, int action, int setValue) override
    {
        HeadlessDriver::logPlayerActionMsg(playerName, action, setValue);
        // The message carries neither hand nor round, so both are read from the game at the moment
        // of the announcement. Later they would belong to another move.
        announced.push_back({game->getCurrentHandID(), game->getCurrentHand()->getCurrentRound(), playerName,
                             action, setValue});
    }

    void logDealBoardCardsMsg(int roundID, int c1, int c2, int c3, int c4, int c5) override
    {
        HeadlessDriver::logDealBoardCardsMsg(roundID, c1, c2, c3, c4, c5);
        // Rounds 1, 2 and 3 give 3, 4 and 5 cards. The count only grows within a hand, so the test
        // sets it back to 0 after each snapshot.
        boardCardsDealt = std::max(boardCardsDealt, roundID + 2);
    }
};

// Random but always legal moves, so that games see folds, checks, calls, bets, raises,
// all-ins, side pots and showdowns.
bool decideRandomly(std::mt19937 &random, Game &game, PlayerInterface &player, HeadlessDriver::Decision &d)
{
    // The roll picks at most one wish: 0 to 14 folds if there is something to call, 75 to 95 bets
    // or raises, 96 to 99 goes all in. Other rolls leave the list empty and the choice to
    // LegalMove. With a small blind of 20, a roll of 80 bets 2 * 20 * (1 + 2) = 120. A raise
    // counts from the player's own set: 60 to call and a minimum raise of 40 give 100.
    const std::shared_ptr<HandInterface> hand = game.getCurrentHand();
    const std::shared_ptr<BeRoInterface> round = hand->getCurrentBeRo();
    const int highest = round->getHighestSet();
    const int toCall = highest - player.getMySet();
    const int roll = std::uniform_int_distribution<int>(0, 99)(random);
    std::vector<HeadlessDriver::Decision> wishes;
    if (roll < 15 && toCall > 0)
        wishes.push_back({playerActionFold, 0});
    else if (roll >= 75 && roll < 96)
        wishes.push_back(highest == 0 ? HeadlessDriver::Decision{playerActionBet, 2 * hand->getSmallBlind() * (1 + roll % 3)}
                                      : HeadlessDriver::Decision{playerActionRaise, toCall + round->getMinimumRaise()});
    else if (roll >= 96)
        wishes.push_back({playerActionAllIn, player.getMyCash()});
    return LegalMove::choose(game, player, wishes, d);
}

// Must run in the callback at the hand's end, while the current hand is still the one that was
// just played. The driver's count comes in as a parameter because the board array alone doesn't
// tell how many of its five cards were dealt.
HandAtEnd snapshot(Game &game, int boardCardsDealt)
{
    HandAtEnd h;
    const std::shared_ptr<HandInterface> hand = game.getCurrentHand();
    h.id = hand->getMyID();
    h.dealer = unsigned(hand->getDealerPosition());
    h.smallBlindSeat = hand->getPreflop()->getSmallBlindPositionId();
    h.bigBlindSeat = hand->getPreflop()->getBigBlindPositionId();
    h.smallBlind = hand->getSmallBlind();
    h.boardCardsDealt = boardCardsDealt;
    hand->getBoard()->getMyCards(h.board);
    const PlayerList active = hand->getActivePlayerList();
    h.activePlayers = int(active->size());
    const std::list<unsigned> mustShow = hand->getBoard()->getPlayerNeedToShowCards();
    for (const auto &p : *hand->getSeatsList()) {
        SeatAtHandEnd &s = h.seats[p->getMyID()];
        s.active = p->getMyActiveStatus();
        s.startCash = p->getMyRoundStartCash();
        s.cash = p->getMyCash();
        p->getMyCards(s.cards);
        s.cardsValue = p->getMyCardsValueInt();
        s.folded = p->getMyAction() == playerActionFold;
        // The board lists unique IDs here, whereas the seat array is indexed by getMyID(), so the
        // two must not be mixed.
        s.mustShow = std::find(mustShow.begin(), mustShow.end(), p->getMyUniqueID()) != mustShow.end();
        if (s.active && !s.folded)
            ++h.notFolded;
        // Without a positive card value the name stays empty, and the test then expects NULL in
        // both the value and the text check's place.
        if (s.active && s.cardsValue > 0)
            s.handName = CardsValue::determineHandName(s.cardsValue, active);
    }
    return h;
}

std::string str(int v)
{
    return std::to_string(v);
}

// Decks and moves repeat from these seeds; they give games of 12 to 17 hands with showdowns.
unsigned seedBase()
{
    return 8u;
}

class LogGame : public ::testing::TestWithParam<int>
{
protected:
    // The settings are written before the test body builds its Log from this config. The test
    // parameter becomes the log interval.
    void SetUp() override
    {
        logDir = home.base() + "/logs/";
        std::filesystem::create_directories(logDir);
        config = std::make_unique<ConfigFile>("tavolex", true);
        config->writeConfigInt("LogOnOff", 1);
        config->writeConfigString("LogDir", logDir);
        config->writeConfigInt("LogInterval", GetParam());
    }

    // Declared first so that it is destroyed last, after the config that was created while it
    // existed.
    TempConfigHome home;
    std::string logDir;
    std::unique_ptr<ConfigFile> config;
};

TEST_P(LogGame, WholeGameOfComputerPlayersIsRecordedAsPlayed)
{
    Log log(config.get());
    log.init();
    const std::string path = log.getLogFilePath();
    ASSERT_FALSE(path.empty());

    PlayerDataList players;
    for (int i = 0; i < int(playerNames.size()); ++i) {
        auto data = std::make_shared<PlayerData>(unsigned(i), i, playerTypeComputer, playerRightsNormal, false);
        data->SetName(playerNames[i]);
        players.push_back(data);
    }
    GameData gameData;
    gameData.startCash = 1000;
    gameData.firstSmallBlind = 20;
    gameData.raiseSmallBlindEveryHands = 4;
    StartData startData;
    startData.startDealerPlayerId = 2;
    startData.numberOfPlayers = int(players.size());

    // The parameter also shifts the seed, so the three log intervals play with seeds 8, 9 and 10.
    // The source and its scope are declared before the game and therefore outlive it.
    SeededRandomSource deck(GetParam() + seedBase());
    ScopedRandomSource useDeck(deck);
    RecordingDriver driver;
    Game game(&driver, std::make_shared<LocalEngineFactory>(config.get()), players, gameData, startData, 7, &log);
    driver.game = &game;
    driver.setGame(&game);
    std::mt19937 random(seedBase() + unsigned(GetParam()));
    driver.decide = [&](PlayerInterface &p, HeadlessDriver::Decision &d) { return decideRandomly(random, game, p, d); };
    std::vector<HandAtEnd> hands;
    // Runs once per finished hand. The snapshot must be taken before the card count is cleared for
    // the next hand.
    const int played = driver.playGame(400, [&] {
        hands.push_back(snapshot(game, driver.boardCardsDealt));
        driver.boardCardsDealt = 0;
    });
    ASSERT_EQ(int(hands.size()), played);
    int withChips = 0;
    for (const auto &p : *game.getActivePlayerList())
        withChips += p->getMyCash() > 0 ? 1 : 0;
    // The checks further down rely on this: the winner is looked up without a null check, and the
    // number of sit-outs assumes that all others are broke.
    ASSERT_EQ(withChips, 1) << "the game must end with a winner within the hand limit";
    ASSERT_GE(played, 10);

    // Read while the log is still open: the game's end is a commit point for every interval.
    HistoryReader file(path);
    ASSERT_TRUE(file.ok());
    // The 7 is the game ID passed to the constructor. The start dealer, player 2, is recorded as
    // seat 3, because seats in the history count from 1.
    EXPECT_EQ(file.rows("SELECT * FROM Game"), (Rows{{"1", "7", "1000", "20", "3", "NULL"}}));
    Rows expectedPlayers;
    for (int i = 0; i < int(playerNames.size()); ++i)
        expectedPlayers.push_back({"1", str(i + 1), playerNames[i]});
    EXPECT_EQ(file.rows("SELECT UniqueGameID, Seat, Player FROM Player ORDER BY Seat"), expectedPlayers);
    ASSERT_EQ(file.count("Hand"), played);

    // Every hand: its buttons, blinds, cash, board and the cards that were shown.
    for (const HandAtEnd &h : hands) {
        SCOPED_TRACE("hand " + str(h.id));
        const std::string where = " FROM Hand WHERE UniqueGameID = 1 AND HandID = " + str(h.id);
        EXPECT_EQ(file.rows("SELECT Dealer_Seat, Sb_Amount, Sb_Seat, Bb_Amount, Bb_Seat" + where),
                  (Rows{{str(int(h.dealer) + 1), str(h.smallBlind), str(int(h.smallBlindSeat) + 1),
                         str(2 * h.smallBlind), str(int(h.bigBlindSeat) + 1)}}));
        // All ten seat columns are read although only four players sit down, so seats 5 to 10 must
        // hold NULL.
        for (int i = 0; i < 10; ++i) {
            const SeatAtHandEnd &s = h.seats[i];
            const std::string seat = "Seat_" + str(i + 1);
            const Rows row = file.rows("SELECT " + seat + "_Cash, " + seat + "_Card_1, " + seat + "_Card_2, " + seat +
                                       "_Hand_int, " + seat + "_Hand_text" + where);
            ASSERT_EQ(row.size(), 1u);
            EXPECT_EQ(row[0][0], s.active ? str(s.startCash) : "NULL") << seat;
            // A showdown needs at least two unfolded players, and even then only those on the
            // board's list have to show.
            const bool shownAtShowdown = s.active && !s.folded && h.notFolded >= 2 && s.mustShow;
            // Cards may also be recorded for a seat that didn't have to show them. If they are,
            // they must be the real ones, but the hand value and its name are still expected only
            // for a seat that had to show.
            if (row[0][1] != "NULL" || shownAtShowdown) {
                EXPECT_EQ((std::vector<std::string>{row[0][1], row[0][2]}),
                          (std::vector<std::string>{str(s.cards[0]), str(s.cards[1])}))
                    << seat;
            }
            if (shownAtShowdown && s.cardsValue > 0)
                EXPECT_EQ((std::vector<std::string>{row[0][3], row[0][4]}),
                          (std::vector<std::string>{str(s.cardsValue), s.handName}))
                    << seat;
            else
                EXPECT_EQ(row[0][3], "NULL") << seat;
        }
        Rows board{{}};
        // Cards that were never dealt must be NULL: a hand that ended on the flop has three
        // numbers and two NULLs.
        for (int k = 0; k < 5; ++k)
            board[0].push_back(k < h.boardCardsDealt ? str(h.board[k]) : "NULL");
        EXPECT_EQ(file.rows("SELECT BoardCard_1, BoardCard_2, BoardCard_3, BoardCard_4, BoardCard_5" + where), board);
        // Heads-up the small blind deals; a button left on a seat that has just dropped out is not recorded.
        const Rows dealerRows = h.activePlayers == 2        ? Rows{{str(int(h.smallBlindSeat) + 1)}}
                                : h.seats[h.dealer].active ? Rows{{str(int(h.dealer) + 1)}}
                                                           : Rows{};
        EXPECT_EQ(file.rows("SELECT Player FROM Action WHERE Action = 'starts as dealer' AND HandID = " + str(h.id)),
                  dealerRows);
    }

    // The players' own moves, in the order and rounds the engine made them.
    const std::map<int, std::string> texts{{playerActionFold, "folds"}, {playerActionCheck, "checks"},
                                           {playerActionCall, "calls"}, {playerActionBet, "bets"},
                                           {playerActionRaise, "bets"}, {playerActionAllIn, "is all in with"}};
    Rows expectedMoves;
    for (const AnnouncedAction &a : driver.announced) {
        // An unknown name would give seat 5, which no player has, so the comparison would fail.
        const int seat = int(std::find(playerNames.begin(), playerNames.end(), a.name) - playerNames.begin()) + 1;
        // Relies on fold and check having smaller action values than call. Those two are recorded
        // without an amount.
        const bool withAmount = a.action >= playerActionCall;
        expectedMoves.push_back({str(a.hand), str(a.round), str(seat), texts.at(a.action), withAmount ? str(a.amount) : "NULL"});
    }
    EXPECT_EQ(file.rows("SELECT HandID, BeRo, Player, Action, Amount FROM Action WHERE Action IN "
                        "('folds', 'checks', 'calls', 'bets', 'is all in with') ORDER BY ActionID"),
              expectedMoves);

    // Chips: what each seat put in and won in the records adds up to its cash after each hand.
    for (const HandAtEnd &h : hands)
        for (int i = 0; i < 10; ++i) {
            if (!h.seats[i].active)
                continue;
            // Without coalesce, a seat with no matching rows would give NULL instead of a number
            // for stoi. For example, 1000 at the start, 60 paid and 140 won must leave 1080.
            const std::string sum = "SELECT coalesce(sum(Amount), 0) FROM Action WHERE HandID = " + str(h.id) +
                                    " AND Player = " + str(i + 1) + " AND Action IN ";
            const int paid = std::stoi(file.value(sum + "('posts small blind', 'posts big blind', 'calls', 'bets', "
                                                        "'is all in with')"));
            const int won = std::stoi(file.value(sum + "('wins', 'wins (side pot)')"));
            EXPECT_EQ(h.seats[i].startCash - paid + won, h.seats[i].cash) << "hand " << h.id << " seat " << i + 1;
        }

    // Everyone but the winner sits out once, in the hand that took the last chip; one game winner.
    const std::shared_ptr<PlayerInterface> winner = [&] {
        for (const auto &p : *game.getActivePlayerList())
            if (p->getMyCash() > 0)
                return p;
        // Both returns must have the same type for the lambda's return type to be deduced, so a
        // plain nullptr wouldn't compile.
        return std::shared_ptr<PlayerInterface>();
    }();
    // Players who go broke in the same hand are expected in ascending seat order, because the rows
    // are compared in the order they were written.
    Rows expectedSitOuts;
    for (const HandAtEnd &h : hands)
        for (int i = 0; i < 10; ++i)
            if (h.seats[i].active && h.seats[i].cash == 0)
                expectedSitOuts.push_back({str(h.id), str(i + 1)});
    EXPECT_EQ(file.rows("SELECT HandID, Player FROM Action WHERE Action = 'sits out' ORDER BY ActionID"), expectedSitOuts);
    EXPECT_EQ(int(expectedSitOuts.size()), int(playerNames.size()) - 1);
    // The number of hands played serves as the last hand's ID, so IDs must run from 1 without
    // gaps.
    EXPECT_EQ(file.rows("SELECT HandID, Player FROM Action WHERE Action = 'wins game'"),
              (Rows{{str(played), str(winner->getMyID() + 1)}}));
    EXPECT_EQ(file.value("SELECT Action FROM Action ORDER BY ActionID DESC LIMIT 1"), "wins game");
    EXPECT_NE(file.value("SELECT count(*) FROM Action WHERE Action = 'has'"), "0");

    // The sqlite3 command line reads the same file.
    QProcess cli;
    // Needs the sqlite3 program on the search path; if it can't be started, the wait below fails.
    // Its arguments after the file run in order, which gives the hand count, the second player's
    // name and the table list in the expected output.
    cli.start("sqlite3", {"-readonly", QString::fromStdString(path),
                          "SELECT count(*) FROM Hand; SELECT Player FROM Player WHERE Seat = 2;", ".tables"});
    ASSERT_TRUE(cli.waitForFinished(10000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_EQ(cli.readAllStandardOutput().toStdString(),
              str(played) + "\n" + playerNames[1] + "\nAction   Game     Hand     Player   Session\n");
}

// Each value is both the log interval and the offset of the seed, so changing the list also
// changes which games are played. A new seed must still give a game of at least ten hands with one
// winner.
INSTANTIATE_TEST_SUITE_P(EachLogInterval, LogGame, ::testing::Values(0, 1, 2));

} // namespace

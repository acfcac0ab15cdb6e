// Milliseconds per recorded hand of the game history, for LogInterval 0 (a commit per record),
// 1 (per hand) and 2 (per game, here every 20 hands).
#include "core/configfile.h"
#include "engine/log.h"
#include "support/fakeplayer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// recordHand ends a game on each multiple of this number and BM_RecordHand opens the next one
// after it, so both must use the same value.
const int handsPerGame = 20;

struct Table
{
    // Holds the same objects as players: what recordHand sets through players[i] is what the log
    // is given through this list.
    PlayerList seats = std::make_shared<std::list<std::shared_ptr<PlayerInterface>>>();
    std::vector<std::shared_ptr<FakePlayer>> players;

    Table()
    {
        for (int i = 0; i < 10; ++i) {
            auto p = std::make_shared<FakePlayer>(i, "Player \"" + std::to_string(i) + "\"", i < 6);
            players.push_back(p);
            seats->push_back(p);
        }
    }
};

// One six-handed hand of typical length: blinds, four betting rounds, a showdown of two.
void recordHand(Log &log, Table &t, int handID)
{
    // Undoes what the hand before left behind: folds, shown cards and, after the last hand of a
    // game, stacks of 0 and 6000. Without it, hand 21 would start with one player holding all the
    // chips.
    for (auto &p : t.players) {
        p->lastAction = playerActionNone;
        p->button = buttonNone;
        p->set = 0;
        p->cash = p->active ? 1000 : 0;
        p->mustShow = false;
    }
    t.players[0]->button = buttonDealer;
    t.players[1]->button = buttonSmallBlind;
    t.players[1]->set = 10;
    t.players[2]->button = buttonBigBlind;
    t.players[2]->set = 20;
    log.logNewHandMsg(handID, 1, 10, 2, 20, 3, t.seats);
    // Actions name seats from 1 while players counts from 0: seats 4, 5 and 6 are players[3] to
    // players[5], which are marked as folded below.
    for (int seat : {4, 5, 6})
        log.logPlayerAction(seat, logActionFold);
    log.logPlayerAction(1, logActionCall, 20);
    log.logPlayerAction(2, logActionCall, 10);
    log.logPlayerAction(3, logActionCheck);
    t.players[3]->lastAction = t.players[4]->lastAction = t.players[5]->lastAction = playerActionFold;
    const int board[5] = {1, 15, 29, 43, 50};
    for (GameState round : {gameStateFlop, gameStateTurn, gameStateRiver}) {
        log.setCurrentRound(round);
        log.logBoardCards(board);
        log.logPlayerAction(2, logActionCheck);
        log.logPlayerAction(3, logActionBet, 40);
        log.logPlayerAction(1, logActionCall, 40);
        log.logPlayerAction(2, logActionFold);
        t.players[1]->lastAction = playerActionFold;
    }
    log.setCurrentRound(gameStatePostRiver);
    t.players[0]->cardsValue = 101000000;
    t.players[2]->cardsValue = 205000000;
    t.players[0]->mustShow = t.players[2]->mustShow = true;
    log.logHoleCardsHandName(t.seats);
    // The whole pot: 3 x 20 before the flop, then 40 + 40 in each of three rounds, 60 + 240 = 300.
    t.players[2]->lastMoneyWon = 300;
    log.logHandWinner(t.seats, 205000000, {2u});
    log.logPlayerSitsOut(t.seats);
    // On hands 20, 40 and so on the six stacks of 1000 all go to player 2, so that logGameWinner
    // is given a single player with chips.
    if (handID % handsPerGame == 0)
        for (int i = 0; i < 6; ++i)
            t.players[i]->cash = i == 2 ? 6000 : 0;
    log.logGameWinner(t.seats);
    log.logAfterHand();
}

void BM_RecordHand(benchmark::State &state)
{
    char dirTemplate[] = "/tmp/tavolex-bench-XXXXXX";
    const std::string home = ::mkdtemp(dirTemplate);
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    {
        ConfigFile config("tavolex", true);
        config.writeConfigInt("LogOnOff", 1);
        config.writeConfigString("LogDir", home + "/");
        config.writeConfigInt("LogInterval", static_cast<int>(state.range(0)));
        Log log(&config);
        log.init();
        Table table;
        int handID = 0;
        for (auto _ : state) {
            // Tested before handID goes up: 0 opens game 1 for hands 1 to 20, and 20 opens game 2
            // for hands 21 to 40.
            if (handID % handsPerGame == 0)
                log.logNewGameMsg(handID / handsPerGame + 1, 1000, 10, 1, table.seats);
            recordHand(log, table, ++handID);
        }
        log.flushLog();
        state.SetItemsProcessed(handID);
    }
    // The inner block has ended, so the log and its settings are destroyed before their folder is
    // removed.
    std::filesystem::remove_all(home);
}

} // namespace

BENCHMARK(BM_RecordHand)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Whole hands played by a scripted server to a network client: the client's game mirror, its
// table calls and its game history must follow the server after every message.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#include "engine/playerinterface.h"
#include "net/client/handscript.h"
#include "net/holecardtext.h"
#include "support/manualclock.h"

using namespace handscript;

namespace {

using Rows = HistoryReader::Rows;
constexpr int SmallBlind = 10;

std::string Str(long long v)
{
    return std::to_string(v);
}

// Rows of the game history's Action table for a hand: round, seat, text, amount.
HistoryReader::Rows Actions(const std::string &path, int hand, const std::string &filter = std::string(), int game = 1)
{
    HistoryReader file(path);
    return file.rows("SELECT BeRo, Player, Action, Amount FROM Action WHERE UniqueGameID = " + Str(game)
                     + " AND HandID = " + Str(hand)
                     + filter + " ORDER BY ActionID");
}

const std::string PlayerMoves =
    " AND Action IN ('folds', 'checks', 'calls', 'bets', 'is all in with')";

// The last table call that starts with the prefix.
std::string LastCall(const ScriptedTable &t, const std::string &prefix)
{
    const std::vector<std::string> calls = t.c.gui.snapshot();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->compare(0, prefix.size(), prefix) == 0)
            return *it;
    return std::string();
}

struct Move
{
    int seat; // server seat
    int action;
    int total; // the player's set after the move
};

// Plays the betting of one round: a turn and the action for every move, checked after each.
void PlayRound(ScriptedTable &t, int round, const std::vector<Move> &moves, HistoryReader::Rows &expectedActions,
               int &highest)
{
    ASSERT_TRUE(t.HasHand());
    for (const Move &m : moves) {
        const unsigned id = t.Id(m.seat);
        t.Step(Turn(id, round), 1);
        std::shared_ptr<Game> game = t.GameOf();
        EXPECT_EQ(game->getCurrentHand()->getCurrentRound(), round);
        EXPECT_EQ(game->getCurrentHand()->getCurrentBeRo()->getCurrentPlayersTurnId(), id);
        const int before = t.model.set[id];
        const int amount = std::max(m.total - before, 0);
        const unsigned money = unsigned(t.model.cash[id] - (m.total - before));
        highest = std::max(highest, m.total);
        t.model.Act(id, unsigned(m.total), money);
        t.Step(ActionDone(id, round, m.action, unsigned(m.total), money, unsigned(highest), 2 * SmallBlind), 1);
        t.ExpectChips("round " + Str(round) + " seat " + Str(m.seat));
        EXPECT_EQ(game->getPlayerByUniqueId(id)->getMyAction(), m.action);
        EXPECT_EQ(game->getCurrentHand()->getCurrentBeRo()->getHighestSet(), highest);
        EXPECT_EQ(LastCall(t, "logPlayerActionMsg("),
                  "logPlayerActionMsg(" + t.Name(id) + "," + Str(m.action) + "," + Str(amount) + ")");
        const char *text = m.action == playerActionFold    ? "folds"
                           : m.action == playerActionCheck ? "checks"
                           : m.action == playerActionCall  ? "calls"
                           : m.action == playerActionAllIn ? "is all in with"
                                                           : "bets";
        const bool withAmount = m.action != playerActionFold && m.action != playerActionCheck;
        expectedActions.push_back({Str(round), Str(t.LocalSeat(m.seat) + 1), text, withAmount ? Str(amount) : "NULL"});
        EXPECT_EQ(Actions(t.HistoryPath(), t.GameOf()->getCurrentHandID(), PlayerMoves, t.GameOf()->getMyGameID()),
                  expectedActions);
    }
}

void Blinds(ScriptedTable &t, int sbSeat, int bbSeat, int &highest)
{
    ASSERT_TRUE(t.HasHand());
    const unsigned sb = t.Id(sbSeat), bb = t.Id(bbSeat);
    highest = 2 * SmallBlind;
    const int blindLines = t.c.gui.count("logNewBlindsSetsMsg(");
    t.model.Act(sb, SmallBlind, unsigned(t.model.cash[sb] - SmallBlind));
    t.Step(ActionDone(sb, netStatePreflopSmallBlind, playerActionNone, SmallBlind, unsigned(t.model.cash[sb]),
                      unsigned(highest), 2 * SmallBlind),
           1);
    t.ExpectChips("small blind");
    EXPECT_EQ(t.GameOf()->getPlayerByUniqueId(sb)->getMyButton(), buttonSmallBlind);
    EXPECT_EQ(t.c.gui.count("logNewBlindsSetsMsg("), blindLines);
    t.model.Act(bb, 2 * SmallBlind, unsigned(t.model.cash[bb] - 2 * SmallBlind));
    t.Step(ActionDone(bb, netStatePreflopBigBlind, playerActionNone, 2 * SmallBlind, unsigned(t.model.cash[bb]),
                      unsigned(highest), 2 * SmallBlind),
           1);
    t.ExpectChips("big blind");
    EXPECT_EQ(t.GameOf()->getPlayerByUniqueId(bb)->getMyButton(), buttonBigBlind);
    EXPECT_EQ(LastCall(t, "logNewBlindsSetsMsg("), "logNewBlindsSetsMsg(10,20," + t.Name(sb) + "," + t.Name(bb) + ")");
    EXPECT_EQ(t.c.gui.count("logNewBlindsSetsMsg("), blindLines + 1);
}

void ExpectBoard(ScriptedTable &t, std::vector<int> cards)
{
    ASSERT_TRUE(t.HasHand());
    int board[5];
    t.GameOf()->getCurrentHand()->getBoard()->getMyCards(board);
    EXPECT_EQ(std::vector<int>(board, board + 5), cards);
}

void DealStreet(ScriptedTable &t, std::shared_ptr<NetPacket> packet, int round, std::vector<int> board)
{
    ASSERT_TRUE(t.HasHand());
    t.model.Collect();
    const int seatsCleared = t.c.gui.count("refreshAction(-1,-1)");
    t.Step(packet, 2);
    t.ExpectChips("street " + Str(round));
    ExpectBoard(t, board);
    std::shared_ptr<HandInterface> hand = t.GameOf()->getCurrentHand();
    EXPECT_EQ(hand->getPreviousPlayerID(), -1);
    // While betting goes on, the street's cards open its betting round at once: the table
    // offers the human this round's choices from them before the server names a player.
    if (!hand->getAllInCondition()) {
        EXPECT_EQ(hand->getCurrentRound(), round);
        EXPECT_EQ(hand->getCurrentBeRo()->getHighestSet(), 0);
        for (const auto &player : *t.GameOf()->getActivePlayerList()) {
            if (player->getMyAction() != playerActionFold) {
                EXPECT_EQ(player->getMyAction(), playerActionNone) << player->getMyName();
            }
        }
        EXPECT_EQ(t.c.gui.count("refreshAction(-1,-1)"), seatsCleared + 1)
            << "the seats still show the actions of the round before when the cards are dealt";
    }
    HistoryReader file(t.HistoryPath());
    const Rows row = file.rows("SELECT BoardCard_1, BoardCard_2, BoardCard_3, BoardCard_4, BoardCard_5 FROM Hand "
                               "WHERE UniqueGameID = 1 AND HandID = "
                               + Str(t.GameOf()->getCurrentHandID()));
    ASSERT_EQ(row.size(), 1u);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(row[0][size_t(k)], k < 2 + round ? Str(board[size_t(k)]) : "NULL") << k;
}

void StartHand(ScriptedTable &t, int handId, std::vector<int> states = {})
{
    if (states.empty())
        states.assign(size_t(t.n), netPlayerStateNormal);
    t.Step(HandStart(0, 1, SmallBlind, states), 1, "SignalNetClientGameInfo(10)", ++t.handsStarted);
    ASSERT_TRUE(t.HasHand());
    std::shared_ptr<Game> game = t.GameOf();
    EXPECT_EQ(game->getCurrentHandID(), handId);
    EXPECT_EQ(game->getCurrentHand()->getCurrentBeRo()->getMinimumRaise(), 2 * SmallBlind);
    int cards[2];
    game->getPlayerByUniqueId(OwnId)->getMyCards(cards);
    EXPECT_EQ(cards[0], 0);
    EXPECT_EQ(cards[1], 1);
    for (unsigned id : t.ids)
        if (id != OwnId) {
            game->getPlayerByUniqueId(id)->getMyCards(cards);
            EXPECT_EQ(cards[0], -1);
        }
}

// Everybody else has folded: the winner takes the pot without a showdown.
int WinWithoutShowdown(ScriptedTable &t, unsigned winner, int handsEnded)
{
    t.model.Collect();
    const int pot = t.model.pot;
    t.model.cash[winner] += pot;
    t.model.pot = 0;
    t.Step(WonWithoutShowdown(winner, unsigned(pot), unsigned(t.model.cash[winner])), 2,
           "SignalNetClientGameInfo(15)", handsEnded);
    t.ExpectChips("won without showdown");
    return pot;
}

// Two players left: the small blind folds and the big blind wins without a showdown.
void SmallBlindFolds(ScriptedTable &t, int sbSeat, int bbSeat, int handsEnded)
{
    int highest = 0;
    Blinds(t, sbSeat, bbSeat, highest);
    Rows actions;
    PlayRound(t, 0, {{sbSeat, playerActionFold, SmallBlind}}, actions, highest);
    WinWithoutShowdown(t, t.Id(bbSeat), handsEnded);
}

} // namespace

// n seats, the own player at server seat `own`.
class ClientHandAtTable : public ::testing::TestWithParam<std::pair<int, int>>
{
};

// Pre-flop to showdown: a raise, folds at the larger tables, calls, checks on the flop, a bet
// and calls on the turn, checks on the river and a showdown that the raiser wins.
TEST_P(ClientHandAtTable, WholeHandToShowdownMatchesTheServer)
{
    const int n = GetParam().first;
    ScriptedTable t(n, GetParam().second);
    ASSERT_NO_FATAL_FAILURE(t.StartGame(0));
    const int sbSeat = 1 % n, bbSeat = n == 2 ? 0 : 2;

    ASSERT_NO_FATAL_FAILURE(StartHand(t, 1));
    int highest = 0;
    Blinds(t, sbSeat, bbSeat, highest);
    {
        HistoryReader file(t.HistoryPath());
        EXPECT_EQ(file.rows("SELECT Dealer_Seat, Sb_Amount, Sb_Seat, Bb_Amount, Bb_Seat FROM Hand WHERE HandID = 1"),
                  (Rows{{Str(t.LocalSeat(0) + 1), "10", Str(t.LocalSeat(sbSeat) + 1), "20",
                         Str(t.LocalSeat(bbSeat) + 1)}}));
    }

    // Pre-flop: the first after the big blind raises, the blinds call, the others fold.
    std::vector<Move> preflop;
    std::vector<int> inHand;
    for (int k = 1; k <= n; ++k) {
        const int seat = (bbSeat + k) % n;
        if (k == 1) {
            preflop.push_back({seat, playerActionRaise, 60});
            inHand.push_back(seat);
        } else if (seat == sbSeat || seat == bbSeat) {
            preflop.push_back({seat, playerActionCall, 60});
            inHand.push_back(seat);
        } else {
            preflop.push_back({seat, playerActionFold, 0});
        }
    }
    Rows actions;
    PlayRound(t, 0, preflop, actions, highest);
    EXPECT_EQ(t.GameOf()->getCurrentHand()->getLastActionPlayerID(), t.Id(preflop[0].seat));

    DealStreet(t, Flop(10, 11, 12), 1, {10, 11, 12, 0, 0});
    highest = 0;
    std::vector<Move> checks;
    for (int seat : inHand)
        checks.push_back({seat, playerActionCheck, 0});
    PlayRound(t, 1, checks, actions, highest);

    DealStreet(t, TurnCard(13), 2, {10, 11, 12, 13, 0});
    highest = 0;
    std::vector<Move> betting{{inHand[0], playerActionBet, 100}};
    for (size_t i = 1; i < inHand.size(); ++i)
        betting.push_back({inHand[i], playerActionCall, 100});
    PlayRound(t, 2, betting, actions, highest);

    DealStreet(t, RiverCard(14), 3, {10, 11, 12, 13, 14});
    highest = 0;
    PlayRound(t, 3, checks, actions, highest);

    // Showdown: the first player in the hand wins the pot with the best hand.
    t.model.Collect();
    const int pot = t.model.pot;
    std::vector<Result> results;
    for (size_t i = 0; i < inHand.size(); ++i) {
        const unsigned id = t.Id(inHand[i]);
        const unsigned won = i == 0 ? unsigned(pot) : 0u;
        results.push_back({id, 20 + int(2 * i), 21 + int(2 * i), won, unsigned(t.model.cash[id]) + won,
                           i == 0 ? 300000000 : 100000000});
        t.model.cash[id] += int(won);
    }
    t.model.pot = 0;
    t.Step(Showdown(results), 3, "SignalNetClientGameInfo(11)");
    t.ExpectChips("showdown");
    std::shared_ptr<Game> game = t.GameOf();
    EXPECT_EQ(game->getCurrentHand()->getCurrentRound(), gameStatePostRiver);
    EXPECT_EQ(game->getCurrentHand()->getBoard()->getWinners(), (std::list<unsigned>{t.Id(inHand[0])}));
    EXPECT_EQ(game->getCurrentHand()->getCurrentBeRo()->getHighestCardsValue(), 300000000);
    EXPECT_EQ(game->getPlayerByUniqueId(t.Id(inHand[0]))->getLastMoneyWon(), pot);
    EXPECT_EQ(t.c.client->GetState(), &ClientStateWaitHand::Instance());
    EXPECT_EQ(Actions(t.HistoryPath(), 1, " AND Action LIKE 'wins%'"),
              (Rows{{"4", Str(t.LocalSeat(inHand[0]) + 1), "wins", Str(pot)}}));

    // The next hand starts from the mirror's chips with the dealer moved on.
    ASSERT_NO_FATAL_FAILURE(StartHand(t, 2));
    t.ExpectChips("second hand");
}

INSTANTIATE_TEST_SUITE_P(SeatsAndOwnPosition, ClientHandAtTable, ::testing::ValuesIn([] {
                             std::vector<std::pair<int, int>> cases;
                             for (int n : {2, 6, 10})
                                 for (int own = 0; own < n; ++own)
                                     cases.push_back({n, own});
                             return cases;
                         }()),
                         [](const ::testing::TestParamInfo<std::pair<int, int>> &info) {
                             return "Seats" + Str(info.param.first) + "Own" + Str(info.param.second);
                         });

// Everybody folds to a raise: the hand is won without a showdown; the winner then shows his
// cards, the next hand leaves out a player without chips, and the game ends.
TEST(ClientHand, FoldsEndTheHandWithoutShowdownAndTheGameEnds)
{
    ScriptedTable t(3, 1);
    ASSERT_NO_FATAL_FAILURE(t.StartGame(0));
    ASSERT_NO_FATAL_FAILURE(StartHand(t, 1));
    int highest = 0;
    Blinds(t, 1, 2, highest);
    Rows actions;
    // Only the own turn enables the own buttons; every own action, the blind too, disables them.
    EXPECT_EQ(t.c.gui.count("disableMyButtons("), 1);
    PlayRound(t, 0, {{0, playerActionRaise, 60}}, actions, highest);
    EXPECT_EQ(t.c.gui.count("meInAction("), 0);
    EXPECT_EQ(t.c.gui.count("disableMyButtons("), 1);
    PlayRound(t, 0, {{1, playerActionFold, 10}}, actions, highest);
    EXPECT_EQ(t.c.gui.count("meInAction("), 1);
    EXPECT_EQ(t.c.gui.count("disableMyButtons("), 2);
    PlayRound(t, 0, {{2, playerActionFold, 20}}, actions, highest);

    const unsigned winner = t.Id(0);
    const int pot = WinWithoutShowdown(t, winner, 1);
    EXPECT_EQ(t.GameOf()->getCurrentHand()->getCurrentRound(), gameStatePreflop);
    EXPECT_EQ(t.c.gui.count("SignalNetClientGameInfo(11)"), 0);
    EXPECT_EQ(Actions(t.HistoryPath(), 1, " AND Action LIKE 'wins%'"),
              (Rows{{"0", Str(t.LocalSeat(0) + 1), "wins", Str(pot)}}));

    // The winner shows his cards after the hand; a cards value of 0 keeps the stored one.
    t.server.Send(AfterHandShow({winner, 30, 31, unsigned(pot), unsigned(t.model.cash[winner]), 0}));
    ASSERT_TRUE(t.c.gui.waitForCount("SignalNetClientPostRiverShowCards(100)", 1));
    int cards[2];
    t.GameOf()->getPlayerByUniqueId(winner)->getMyCards(cards);
    EXPECT_EQ(cards[0], 30);
    EXPECT_EQ(cards[1], 31);

    // Seat 2 has no chips left: the next hand is dealt to the two others only.
    t.model.cash[t.Id(2)] = 0;
    ASSERT_NO_FATAL_FAILURE(StartHand(t, 2, {netPlayerStateNormal, netPlayerStateNormal, netPlayerStateNoMoney}));
    std::shared_ptr<Game> game = t.GameOf();
    EXPECT_FALSE(game->getPlayerByUniqueId(t.Id(2))->getMyActiveStatus());
    EXPECT_EQ(game->getActivePlayerList()->size(), 2u);
    EXPECT_EQ(game->getCurrentHand()->getActivePlayerList()->size(), 2u);
    SmallBlindFolds(t, 1, 0, 2);

    t.server.Send(EndOfGame(winner));
    ASSERT_TRUE(t.c.gui.waitForCount("SignalNetClientGameInfo(12)", 1));
    EXPECT_EQ(t.c.gui.count("logPlayerWinGame(P100,1)"), 1);
    EXPECT_EQ(t.c.gui.count("SignalNetClientWaitDialog("), 1);
    // The state changes right after the report: the next packet is the proof.
    t.server.Send(StartEvent());
    ASSERT_TRUE(t.c.gui.waitForCount("SignalNetClientGameInfo(7)", 1));
}

// A rejoin into hand 17 with uneven stacks: two all-ins make a main and a side pot, the
// remaining streets come without turns, and two players win.
TEST(ClientHand, AllInsAfterARejoinSplitIntoSidePots)
{
    ScriptedTable t(3, 0);
    ASSERT_NO_FATAL_FAILURE(t.RejoinGame({2000, 500, 1000}, 0, 17));
    // The players at the table are seated, known to the client and never reported as gone.
    EXPECT_TRUE(t.c.client->GetPlayerDataByUniqueId(t.Id(1)));
    EXPECT_TRUE(t.GameOf()->getPlayerByUniqueId(t.Id(1))->getMyStayOnTableStatus());
    EXPECT_EQ(t.c.gui.count("SignalNetClientPlayerLeft("), 0);

    ASSERT_NO_FATAL_FAILURE(StartHand(t, 18));
    int highest = 0;
    Blinds(t, 1, 2, highest);
    Rows actions;
    PlayRound(t, 0, {{0, playerActionRaise, 100}, {1, playerActionAllIn, 500}}, actions, highest);
    EXPECT_EQ(t.GameOf()->getCurrentHand()->getLastActionPlayerID(), t.Id(1));
    PlayRound(t, 0, {{2, playerActionAllIn, 1000}}, actions, highest);
    EXPECT_EQ(t.GameOf()->getCurrentHand()->getLastActionPlayerID(), t.Id(2));
    PlayRound(t, 0, {{0, playerActionCall, 1000}}, actions, highest);
    EXPECT_EQ(t.GameOf()->getCurrentHand()->getLastActionPlayerID(), t.Id(2));

    t.Step(AllInShow({{t.Id(1), 40, 41}, {t.Id(2), 42, 43}, {t.Id(0), 0, 1}}), 1);
    EXPECT_TRUE(t.GameOf()->getCurrentHand()->getAllInCondition());
    {
        HistoryReader file(t.HistoryPath());
        EXPECT_EQ(file.rows("SELECT Seat_2_Card_1, Seat_2_Card_2, Seat_3_Card_1, Seat_3_Card_2 FROM Hand WHERE "
                            "HandID = 18"),
                  (Rows{{"40", "41", "42", "43"}}));
    }
    DealStreet(t, Flop(10, 11, 12), 1, {10, 11, 12, 0, 0});
    DealStreet(t, TurnCard(13), 2, {10, 11, 12, 13, 0});
    DealStreet(t, RiverCard(14), 3, {10, 11, 12, 13, 14});
    // Without turns the hand stays in the round in which the betting ended.
    EXPECT_EQ(t.GameOf()->getCurrentHand()->getCurrentRound(), gameStatePreflop);

    ASSERT_EQ(t.model.pot, 2500);
    t.Step(Showdown({{t.Id(1), 40, 41, 1500, 1500, 500000000},
                     {t.Id(2), 42, 43, 1000, 1000, 400000000},
                     {t.Id(0), 0, 1, 0, 1000, 100000000}}),
           3, "SignalNetClientGameInfo(11)");
    t.model.cash = {{t.Id(0), 1000}, {t.Id(1), 1500}, {t.Id(2), 1000}};
    t.model.pot = 0;
    t.ExpectChips("side pots");
    EXPECT_EQ(t.GameOf()->getCurrentHand()->getBoard()->getWinners(), (std::list<unsigned>{t.Id(1), t.Id(2)}));
    EXPECT_EQ(Actions(t.HistoryPath(), 18, " AND Action LIKE 'wins%'").size(), 2u);
}

// The table's next hand begins right after the rejoin was accepted, before the client has
// acknowledged the rejoin event (the server does not wait for that): the client still takes
// the start, mirrors the game and plays the hand.
TEST(ClientHand, ARejoinsStartBeforeTheAcknowledgementIsTaken)
{
    ScriptedTable t(3, 1);
    ASSERT_NO_FATAL_FAILURE(t.RejoinGame({900, 1200, 900}, 0, 4, {}, true));
    ASSERT_TRUE(t.GameOf());
    EXPECT_EQ(t.GameOf()->getCurrentHandID(), 4);
    EXPECT_EQ(t.GameOf()->getPlayerByUniqueId(t.Id(1))->getMyCash(), 1200);
    ASSERT_NO_FATAL_FAILURE(StartHand(t, 5));
    int highest = 0;
    Blinds(t, 1, 2, highest);
    t.ExpectChips("blinds of the first hand after the rejoin");
}

// What the table draws of a seat: whether its player is still at the table, in the game, and
// his cash.
std::tuple<bool, bool, int> SeatLook(const ScriptedTable &t, unsigned playerId)
{
    std::shared_ptr<Game> game = t.GameOf();
    if (!game) {
        ADD_FAILURE() << "the client has no game";
        return {false, false, -2};
    }
    std::shared_ptr<PlayerInterface> p = game->getPlayerByUniqueId(playerId);
    if (!p)
        return {false, false, -1};
    return {p->getMyStayOnTableStatus(), p->getMyActiveStatus(), p->getMyCash()};
}

// A player rejoins a game from which another was kicked before: the kicked player's seat is
// drawn as a client that stayed draws it, and he is not taken for one of the table's players.
// When the game is over the table starts a new one with the two who are left: the client
// builds it from that start alone (two seats, the start cash) and plays it.
TEST(ClientHand, ARejoinPastAKickedPlayerAndTheNextGameSeatOnlyThePlayersOfTheStart)
{
    // A client that stayed: Cid (server seat 2) is kicked during hand 1 and has no money at
    // the start of hand 2.
    ScriptedTable stayed(3, 1);
    const unsigned cid = stayed.Id(2);
    ASSERT_NO_FATAL_FAILURE(stayed.StartGame(0));
    ASSERT_NO_FATAL_FAILURE(StartHand(stayed, 1));
    int highest = 0;
    Blinds(stayed, 1, 2, highest);
    stayed.Step(PlayerLeft(cid, GamePlayerLeftMessage::leftKicked), 1, "SignalNetClientPlayerLeft(102,P102,205)");
    Rows actions;
    PlayRound(stayed, 0, {{0, playerActionFold, 0}, {1, playerActionFold, 10}}, actions, highest);
    WinWithoutShowdown(stayed, cid, 1);
    stayed.model.cash[cid] = 0;
    ASSERT_NO_FATAL_FAILURE(StartHand(stayed, 2, {netPlayerStateNormal, netPlayerStateNormal, netPlayerStateNoMoney}));

    // The rejoining client: the table announces only the two players at it; the rejoin data
    // lists every seat of the game, Cid's without money. The front end draws the game from
    // the moment it is handed over: Cid is neither at the table nor playing already then.
    // -1: no game handed over; otherwise 2 when he is at the table, plus 1 when he plays.
    std::atomic<int> cidAtHandOver{-1};
    ScriptedTable t(3, 1);
    t.c.gui.onGameStart = [&cidAtHandOver, cid](const std::shared_ptr<Game> &game) {
        std::shared_ptr<PlayerInterface> p = game ? game->getPlayerByUniqueId(cid) : nullptr;
        if (p && cidAtHandOver == -1)
            cidAtHandOver = (p->getMyStayOnTableStatus() ? 2 : 0) + (p->getMyActiveStatus() ? 1 : 0);
    };
    ASSERT_NO_FATAL_FAILURE(t.RejoinGame({1500, 2500, 0}, 0, 17, {2}));
    EXPECT_EQ(cidAtHandOver, 0);
    EXPECT_FALSE(t.c.client->GetPlayerDataByUniqueId(cid));
    EXPECT_EQ(t.c.gui.count("SignalNetClientPlayerJoined(102,"), 0);
    EXPECT_EQ(t.c.gui.count("SignalNetClientPlayerLeft("), 0);
    ASSERT_NO_FATAL_FAILURE(StartHand(t, 18, {netPlayerStateNormal, netPlayerStateNormal, netPlayerStateNoMoney}));
    EXPECT_EQ(SeatLook(t, cid), SeatLook(stayed, cid));
    EXPECT_EQ(SeatLook(t, cid), std::make_tuple(false, false, 0));
    t.ExpectChips("after the rejoin");
    SmallBlindFolds(t, 0, 1, 1);
    t.server.Send(EndOfGame(OwnId));
    ASSERT_TRUE(t.c.gui.waitForCount("SignalNetClientGameInfo(12)", 1));

    // The table starts again with the two, the own player now at server seat 0.
    t.server.Send(StartEvent());
    ASSERT_TRUE(t.server.WaitForPacket(TavolexMessage::Type_StartEventAckMessage, 1));
    t.server.Send(GameStart({OwnId, 100}, OwnId));
    ASSERT_TRUE(t.c.gui.waitForCount("SignalNetClientGameInfo(9)", 2));
    t.n = 2;
    t.own = 0;
    t.ids = {OwnId, 100};
    t.model = ChipModel();
    for (unsigned id : t.ids) {
        t.model.cash[id] = StartCash;
        t.model.set[id] = 0;
    }
    t.expectedWaits = t.c.gui.count("waitForGuiUpdateDone(");
    EXPECT_EQ(t.c.client->GetStartData().numberOfPlayers, 2);
    EXPECT_FALSE(t.GameOf()->getPlayerByUniqueId(cid));
    EXPECT_EQ(t.GameOf()->getActivePlayerList()->size(), 2u);

    ASSERT_NO_FATAL_FAILURE(StartHand(t, 1, {netPlayerStateNormal, netPlayerStateNormal}));
    t.ExpectChips("the new game's start");
    SmallBlindFolds(t, 0, 1, 2);
    EXPECT_EQ(t.c.gui.count("SignalNetClientError("), 0);
}

// A rejoin past a player who lost his connection: the table did not announce him, so the
// rejoin's start names his seat by its id alone. Until Ben (the own player) is back at the
// table the server only has to answer; `answer` says how it does.
enum class GoneNameAnswer { AtOnce, Never, Unknown };

// Rejoins the table of three as its seat 1, past Cid at seat 2, who is gone; the dealer is
// seat 0, so that Ben posts the small blind and Cid the big one. The hand starts and its
// blinds are posted right behind the start, as a server sends them. Returns Cid's id.
unsigned RejoinPastAGoneSeat(ScriptedTable &t, GoneNameAnswer answer)
{
    const unsigned cid = t.Id(2);
    t.Login();
    t.server.Send(PlayerInfoReply(t.Id(0), t.Name(t.Id(0))));
    t.server.Send(JoinAck(GameId, true));
    EXPECT_TRUE(t.c.gui.waitForCount("SignalNetClientGameInfo(6)", 1));
    t.server.Send(PlayerJoined(t.Id(0)));
    t.server.Send(StartEvent(true));
    EXPECT_TRUE(t.c.gui.waitForCount("SignalNetClientGameInfo(8)", 1));
    EXPECT_TRUE(t.server.WaitForPacket(TavolexMessage::Type_StartEventAckMessage));
    t.server.Send(GameRejoin({{t.Id(0), 1500}, {OwnId, 2500}, {cid, 1000}}, t.Id(0), 17));
    bool asked = false;
    for (size_t i = 0; !asked; ++i) {
        std::shared_ptr<NetPacket> request = t.server.WaitForPacket(TavolexMessage::Type_PlayerInfoRequestMessage, i);
        if (!request) {
            ADD_FAILURE() << "no request for the gone player's name";
            return cid;
        }
        const auto &ids = request->GetEnvelope()->playerinforequestmessage().playerids();
        asked = std::find(ids.begin(), ids.end(), cid) != ids.end();
    }
    t.server.Send(HandStart(0, 1, SmallBlind, {netPlayerStateNormal, netPlayerStateNormal, netPlayerStateNormal}));
    t.server.Send(ActionDone(OwnId, netStatePreflopSmallBlind, playerActionNone, SmallBlind, 2500 - SmallBlind,
                             2 * SmallBlind, 2 * SmallBlind));
    t.server.Send(ActionDone(cid, netStatePreflopBigBlind, playerActionNone, 2 * SmallBlind, 1000 - 2 * SmallBlind,
                             2 * SmallBlind, 2 * SmallBlind));
    if (answer == GoneNameAnswer::AtOnce)
        t.server.Send(PlayerInfoReply(cid, "Cid"));
    if (answer == GoneNameAnswer::Unknown) {
        std::shared_ptr<NetPacket> unknown = Make(TavolexMessage::Type_PlayerInfoReplyMessage);
        unknown->GetEnvelope()->mutable_playerinforeplymessage()->set_playerid(cid);
        t.server.Send(unknown);
    }
    EXPECT_TRUE(t.c.gui.waitForCount("logNewBlindsSetsMsg(", 1));
    return cid;
}

// The players of the history's first game, "seat name" each.
std::vector<std::string> HistoryPlayers(const ScriptedTable &t)
{
    HistoryReader file(t.HistoryPath());
    std::vector<std::string> players;
    for (const auto &row : file.rows("SELECT Seat, Player FROM Player WHERE UniqueGameID = 1 ORDER BY Seat"))
        players.push_back(row[0] + " " + row[1]);
    return players;
}

// The client asks for the gone player's name and builds the game once it has come, with
// what the server sent meanwhile behind it: the table, the log pane and the game history
// name him from the game's start, never by the stand-in made of his id.
TEST(ClientHand, ARejoinPastAGoneSeatWaitsForHisNameAndNamesHimEverywhere)
{
    ScriptedTable t(3, 1);
    const unsigned cid = RejoinPastAGoneSeat(t, GoneNameAnswer::AtOnce);
    ASSERT_TRUE(t.HasHand());
    std::shared_ptr<PlayerInterface> seat = t.GameOf()->getPlayerByUniqueId(cid);
    ASSERT_TRUE(seat);
    EXPECT_EQ(seat->getMyName(), "Cid");
    EXPECT_EQ(LastCall(t, "logNewBlindsSetsMsg("), "logNewBlindsSetsMsg(10,20,Tester,Cid)");
    EXPECT_EQ(HistoryPlayers(t), (std::vector<std::string>{"1 Tester", "2 Cid", "3 P100"}));
    EXPECT_EQ(t.c.gui.count("SignalNetClientGameInfo(9)"), 1);
    EXPECT_EQ(t.c.gui.count("SignalNetClientError("), 0);
}

// A server that never names him, or says it does not know him, does not keep the game
// from starting: it starts with the stand-in, after a short wait at most. Should his name
// still come, his seat is renamed, the table told to redraw the names, and the game
// history's row corrected.
TEST(ClientHand, ARejoinPastAGoneSeatGoesOnWithoutHisNameAndTakesItWhenItComes)
{
    for (GoneNameAnswer answer : {GoneNameAnswer::Never, GoneNameAnswer::Unknown}) {
        SCOPED_TRACE(answer == GoneNameAnswer::Never ? "no answer" : "unknown player");
        ScriptedTable t(3, 1);
        const unsigned cid = RejoinPastAGoneSeat(t, answer);
        const std::string standIn = "#" + std::to_string(cid);
        ASSERT_TRUE(t.HasHand());
        std::shared_ptr<PlayerInterface> seat = t.GameOf()->getPlayerByUniqueId(cid);
        ASSERT_TRUE(seat);
        EXPECT_EQ(seat->getMyName(), standIn);
        EXPECT_EQ(LastCall(t, "logNewBlindsSetsMsg("), "logNewBlindsSetsMsg(10,20,Tester," + standIn + ")");
        EXPECT_EQ(HistoryPlayers(t), (std::vector<std::string>{"1 Tester", "2 " + standIn, "3 P100"}));

        const int redraws = t.c.gui.count("refreshPlayerName");
        t.server.Send(PlayerInfoReply(cid, "Cid"));
        ASSERT_TRUE(t.c.gui.waitForCount("SignalNetClientPlayerChanged(" + std::to_string(cid), 1));
        EXPECT_EQ(seat->getMyName(), "Cid");
        EXPECT_GT(t.c.gui.count("refreshPlayerName"), redraws);
        EXPECT_EQ(HistoryPlayers(t), (std::vector<std::string>{"1 Tester", "2 Cid", "3 P100"}));
        EXPECT_EQ(t.c.gui.count("SignalNetClientGameInfo(9)"), 1);
        EXPECT_EQ(t.c.gui.count("SignalNetClientError("), 0);
    }
}

// How many of the client's name requests so far ask for the player.
size_t NameRequests(const ScriptedTable &t, unsigned playerId)
{
    size_t asked = 0;
    for (const auto &request : t.server.ReceivedPackets(TavolexMessage::Type_PlayerInfoRequestMessage)) {
        const auto &ids = request->GetEnvelope()->playerinforequestmessage().playerids();
        asked += static_cast<size_t>(std::count(ids.begin(), ids.end(), playerId));
    }
    return asked;
}

// A name that does not come is asked for again, spaced and a bounded number of times, on the
// client's own clock. When it comes at last, every place that showed the stand-in is told:
// the seat, the table (redraw), the log pane (its lines) and the game history.
TEST(ClientHand, ARejoinPastAGoneSeatAsksAgainForAMissingNameSpacedAndBounded)
{
    ManualClock clock;
    ScopedMonotonicClock installed(clock);
    ScriptedTable t(3, 1);
    const unsigned cid = RejoinPastAGoneSeat(t, GoneNameAnswer::Never);
    const std::string standIn = "#" + std::to_string(cid);
    ASSERT_TRUE(t.HasHand());
    ASSERT_EQ(NameRequests(t, cid), 1u);

    // The client looks at its clock every 100 ms: a few of its looks go by before each check
    // that nothing more was sent.
    auto nothingMoreThan = [&](size_t asks) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_EQ(NameRequests(t, cid), asks);
    };
    size_t asks = 1;
    for (int64_t waitMs : {5000, 10000, 20000}) {
        clock.advanceMilliseconds(waitMs - 1);
        nothingMoreThan(asks);
        clock.advanceMilliseconds(1);
        ++asks;
        EXPECT_TRUE(t.server.WaitUntil([&] { return NameRequests(t, cid) == asks; })) << "ask " << asks;
    }
    clock.advanceSeconds(60);
    nothingMoreThan(4);

    const int redraws = t.c.gui.count("refreshPlayerName");
    t.server.Send(PlayerInfoReply(cid, "Cid"));
    ASSERT_TRUE(t.c.gui.waitForCount("SignalNetClientPlayerChanged(" + std::to_string(cid), 1));
    EXPECT_EQ(t.GameOf()->getPlayerByUniqueId(cid)->getMyName(), "Cid");
    EXPECT_GT(t.c.gui.count("refreshPlayerName"), redraws);
    EXPECT_EQ(t.c.gui.count("logPlayerRenamed(" + standIn + ",Cid)"), 1);
    EXPECT_EQ(HistoryPlayers(t), (std::vector<std::string>{"1 Tester", "2 Cid", "3 P100"}));
    EXPECT_EQ(t.c.gui.count("SignalNetClientError("), 0);
}

// A player leaves in the middle of a hand; the server folds him and the hand goes on.
TEST(ClientHand, PlayerLeavingMidHandIsFoldedAndMarked)
{
    ScriptedTable t(3, 2);
    ASSERT_NO_FATAL_FAILURE(t.StartGame(0));
    ASSERT_NO_FATAL_FAILURE(StartHand(t, 1));
    int highest = 0;
    Blinds(t, 1, 2, highest);
    t.Step(PlayerLeft(t.Id(0)), 1, "SignalNetClientPlayerLeft(100,P100,202)");
    EXPECT_FALSE(t.GameOf()->getPlayerByUniqueId(t.Id(0))->getMyStayOnTableStatus());
    EXPECT_EQ(Actions(t.HistoryPath(), 1, " AND Action = 'has left the game'"),
              (Rows{{"0", Str(t.LocalSeat(0) + 1), "has left the game", "NULL"}}));
    Rows actions;
    PlayRound(t, 0, {{0, playerActionFold, 0}, {1, playerActionFold, 10}}, actions, highest);
    WinWithoutShowdown(t, OwnId, 1);

    ASSERT_NO_FATAL_FAILURE(StartHand(t, 2, {netPlayerStateSessionInactive, netPlayerStateNormal, netPlayerStateNormal}));
    EXPECT_FALSE(t.GameOf()->getPlayerByUniqueId(t.Id(0))->isSessionActive());
    EXPECT_TRUE(t.GameOf()->getPlayerByUniqueId(t.Id(1))->isSessionActive());
}

// Hole cards of a password login travel encrypted and are believed only for this player,
// game and the hand about to start; plain cards are then ignored.
TEST(ClientHand, EncryptedHoleCardsAreCheckedBeforeTheyAreShown)
{
    struct Case
    {
        const char *name;
        unsigned playerId, gameId, handNum;
        bool plain;
        int error;
    };
    const Case cases[] = {
        {"own cards of this hand", OwnId, GameId, 1, false, 0},
        {"plain cards under a password", OwnId, GameId, 1, true, 0},
        {"a hand number that goes backwards", OwnId, GameId, 0, false, 115},
        {"a hand number from the future", OwnId, GameId, 2, false, 115},
        {"another player's cards", 100, GameId, 1, false, 115},
        {"another game's cards", OwnId, GameId + 1, 1, false, 115},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        ScriptedTable t(2, 0);
        t.password = "s3cret pass";
        t.StartGame(0);
        std::string cipher;
        ASSERT_TRUE(HoleCardText::Encrypt(t.password, tc.playerId, tc.gameId, tc.handNum, 7, 8, cipher));
        t.server.Send(tc.plain ? HandStart(3, 4, SmallBlind, {0, 0}) : HandStart(-1, -1, SmallBlind, {0, 0}, cipher));
        if (tc.error) {
            ASSERT_TRUE(t.c.gui.waitForCount("SignalNetClientError(", 1));
            EXPECT_EQ(t.c.gui.count("SignalNetClientError(" + Str(tc.error) + ",0)"), 1);
            EXPECT_EQ(t.c.gui.count("SignalNetClientGameInfo(10)"), 0);
            EXPECT_TRUE(t.server.WaitForClose());
            continue;
        }
        ASSERT_TRUE(t.c.gui.waitForCount("SignalNetClientGameInfo(10)", 1));
        int cards[2];
        t.GameOf()->getPlayerByUniqueId(OwnId)->getMyCards(cards);
        EXPECT_EQ(cards[0], tc.plain ? -1 : 7);
        EXPECT_EQ(cards[1], tc.plain ? -1 : 8);
    }
}

// The owner stops the client while its thread waits for a table that does not answer (the
// GUI thread is the one waiting for the client): the wait is released and the client ends.
TEST(ClientHand, StoppingTheClientReleasesItsWaitForTheTable)
{
    ScriptedTable t(2, 0);
    ASSERT_NO_FATAL_FAILURE(t.StartGame(0));
    t.c.gui.setStallGuiWaits(true);
    const int waits = t.c.gui.count("waitForGuiUpdateDone(");
    t.server.Send(HandStart(0, 1, SmallBlind, {0, 0}));
    ASSERT_TRUE(t.c.gui.waitForCount("waitForGuiUpdateDone(", waits + 1));
    t.c.client->SignalTermination();
    EXPECT_TRUE(t.c.client->Join(10000));
    EXPECT_EQ(t.c.gui.count("releaseGuiUpdateWait("), 1);
    EXPECT_EQ(t.c.gui.count("waitForGuiUpdateDone("), waits + 1);
}

// A spectator's mirror follows the hand like a player's, but no seat gets hole cards and
// no turn enables action buttons.
TEST(ClientHand, SpectatorWatchesWithoutCardsOrButtons)
{
    ScriptedTable t(3, -1);
    ASSERT_NO_FATAL_FAILURE(t.StartGame(0));
    t.Step(HandStart(0, 1, SmallBlind, {0, 0, 0}), 1, "SignalNetClientGameInfo(10)");
    for (unsigned id : t.ids) {
        int cards[2];
        t.GameOf()->getPlayerByUniqueId(id)->getMyCards(cards);
        EXPECT_EQ(cards[0], -1);
        EXPECT_EQ(cards[1], -1);
    }
    int highest = 0;
    Blinds(t, 1, 2, highest);
    Rows actions;
    PlayRound(t, 0, {{0, playerActionRaise, 60}, {1, playerActionFold, 10}, {2, playerActionFold, 20}}, actions,
              highest);
    EXPECT_EQ(t.c.gui.count("meInAction("), 0);
    WinWithoutShowdown(t, t.Id(0), 1);
}

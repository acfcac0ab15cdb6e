/*
 * Builds a small model of each hand from one client's packets and, when the result arrives,
 * compares that result with ReferencePayout and with the engine's stacks. The game start sets the
 * seats and stacks, StartHand resets the per-hand state, the messages in between update or check
 * it, and EndHand settles it. Cards and stacks are read from the live engine, so a packet has to
 * be handled before the engine moves on to another hand. The stacks in m_cash carry over, so no
 * hand may be skipped.
 */
#include "handchecker.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/boardinterface.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "potreference.h"
#include "support/referencecardsvalue.h"
#include "tablerig.h"

using T = TavolexMessage;

void HandChecker::OnPacket(const NetPacket &packet)
{
    const TavolexMessage &message = *packet.GetEnvelope();
    switch (message.messagetype()) {
    case T::Type_GameStartInitialMessage:
        m_seats.assign(message.gamestartinitialmessage().playerseats().begin(),
                       message.gamestartinitialmessage().playerseats().end());
        m_cash.clear();
        for (unsigned id : m_seats)
            m_cash[id] = m_startCash;
        break;
    case T::Type_HandStartMessage:
        StartHand(message.handstartmessage());
        break;
    case T::Type_PlayersActionDoneMessage: {
        const PlayersActionDoneMessage &done = message.playersactiondonemessage();
        EXPECT_TRUE(m_inHand) << "an action outside a hand";
        // The message gives the chips left, not the amount bet, so the last one seen for a player
        // is enough to work out his whole contribution.
        m_money[done.playerid()] = int(done.playermoney());
        if (done.playeraction() == netActionFold)
            m_folded.insert(done.playerid());
        break;
    }
    case T::Type_DealFlopCardsMessage: {
        const DealFlopCardsMessage &flop = message.dealflopcardsmessage();
        // All five board cards were read at the hand start, so each street is compared with cards
        // fixed before any betting was seen.
        EXPECT_EQ(std::vector<int>({int(flop.flopcard1()), int(flop.flopcard2()), int(flop.flopcard3())}),
                  std::vector<int>(m_board, m_board + 3));
        break;
    }
    case T::Type_DealTurnCardMessage:
        EXPECT_EQ(int(message.dealturncardmessage().turncard()), m_board[3]);
        break;
    case T::Type_DealRiverCardMessage:
        EXPECT_EQ(int(message.dealrivercardmessage().rivercard()), m_board[4]);
        break;
    case T::Type_AllInShowCardsMessage:
        for (const auto &shown : message.allinshowcardsmessage().playersallin()) {
            EXPECT_EQ(m_folded.count(shown.playerid()), 0u) << "a folded hand shown";
            // An id without a seat gets an empty vector from the map here, which fails the
            // comparison instead of throwing.
            EXPECT_EQ(std::vector<int>({int(shown.allincard1()), int(shown.allincard2())}),
                      m_holeCards[shown.playerid()]);
        }
        break;
    case T::Type_EndOfHandShowCardsMessage:
    case T::Type_EndOfHandHideCardsMessage:
        EndHand(message);
        break;
    default:
        break;
    }
}

void HandChecker::StartHand(const HandStartMessage &start)
{
    ASSERT_FALSE(m_seats.empty()) << "a hand before the game start";
    EXPECT_FALSE(m_inHand) << "a hand started before the last one ended";
    std::shared_ptr<Game> engine = m_rig.game->GetGame();
    // A failed assertion only leaves this function. Here that is before m_inHand is set, so the
    // later messages of the hand are reported as well.
    ASSERT_TRUE(engine);
    m_inHand = true;
    m_dealer = start.dealerplayerid();
    m_folded.clear();
    // Starting from the full stack gives a player who never appears in an action message a
    // contribution of zero.
    m_money = m_cash;
    // The cards as the table dealt them; the observer's own pair must be what it was sent.
    m_holeCards.clear();
    for (unsigned id : m_seats) {
        auto seat = engine->getPlayerByUniqueId(id);
        ASSERT_TRUE(seat) << "seat " << id;
        int cards[2];
        seat->getMyCards(cards);
        m_holeCards[id] = {cards[0], cards[1]};
        // A player without chips keeps his seat in m_seats but takes no part in the hand, so his
        // start cash is not compared.
        if (m_cash[id] > 0) {
            EXPECT_EQ(seat->getMyRoundStartCash(), m_cash[id]) << "stack of " << id << " at the hand start";
        }
    }
    engine->getCurrentHand()->getBoard()->getMyCards(m_board);
    if (start.has_plaincards()) {
        EXPECT_EQ(std::vector<int>({int(start.plaincards().plaincard1()), int(start.plaincards().plaincard2())}),
                  m_holeCards[m_observer]);
    }
}

// Needs the whole board and a seated id; at() throws for an id that has no hole cards.
int HandChecker::ValueOf(unsigned id) const
{
    const std::vector<int> &hole = m_holeCards.at(id);
    const int seven[7] = {hole[0], hole[1], m_board[0], m_board[1], m_board[2], m_board[3], m_board[4]};
    return referenceCardsValue(seven, nullptr);
}

void HandChecker::EndHand(const TavolexMessage &message)
{
    ASSERT_TRUE(m_inHand) << "a result without a hand";
    m_inHand = false;
    ++handsChecked;

    std::vector<PotSeat> pot;
    std::set<unsigned> unfolded;
    std::set<int> unfoldedAmounts;
    for (unsigned id : m_seats) {
        PotSeat seat;
        seat.id = id;
        // With 1000 at the start and 940 left, the player has put in 60. m_cash must therefore
        // keep the old stacks until the payout is known.
        seat.contribution = m_cash[id] - m_money[id];
        EXPECT_GE(seat.contribution, 0) << "player " << id << " gained chips during the hand";
        // A player who began with nothing counts as folded; otherwise he would be expected among
        // the shown hands and could turn a win by folds into a showdown.
        seat.folded = m_cash[id] == 0 || m_folded.count(id) != 0;
        if (!seat.folded) {
            unfolded.insert(id);
            unfoldedAmounts.insert(seat.contribution);
        }
        pot.push_back(seat);
    }
    // Hands are compared only at a showdown; a hand won by folds may end before the river.
    if (unfolded.size() > 1)
        for (PotSeat &seat : pot)
            if (!seat.folded)
                seat.value = ValueOf(seat.id);
    // The result has an entry for every seat, zero included, so at() below throws only for an id
    // that is not seated. A dealer who is not in m_seats makes this call throw.
    const std::map<unsigned, int> won = ReferencePayout(pot, m_dealer);

    if (message.messagetype() == T::Type_EndOfHandHideCardsMessage) {
        const EndOfHandHideCardsMessage &hide = message.endofhandhidecardsmessage();
        // A result without cards is right only if exactly one player is left unfolded, and he must
        // be the one it names.
        EXPECT_EQ(unfolded, std::set<unsigned>({hide.playerid()})) << "hand " << handsChecked;
        EXPECT_EQ(int(hide.moneywon()), won.at(hide.playerid()));
        EXPECT_EQ(int(hide.playermoney()), m_money[hide.playerid()] + won.at(hide.playerid()));
    } else {
        const EndOfHandShowCardsMessage &show = message.endofhandshowcardsmessage();
        std::set<unsigned> shown;
        for (const PlayerResult &result : show.playerresults()) {
            const unsigned id = result.playerid();
            shown.insert(id);
            EXPECT_EQ(std::vector<int>({int(result.resultcard1()), int(result.resultcard2())}), m_holeCards[id]);
            EXPECT_EQ(int(result.cardsvalue()), ValueOf(id)) << "player " << id;
            EXPECT_EQ(int(result.moneywon()), won.at(id)) << "player " << id << " hand " << handsChecked;
            EXPECT_EQ(int(result.playermoney()), m_money[id] + won.at(id)) << "player " << id;
        }
        // Every unfolded hand is shown, and no folded one.
        EXPECT_EQ(shown, unfolded) << "hand " << handsChecked;
        ++showdowns;
        // Unfolded players with 50 and 100 in make two amounts and so a side pot; a folded
        // player's smaller amount does not count.
        if (unfoldedAmounts.size() > 1)
            ++sidePots;
    }

    // A folded seat never wins a pot, so a positive amount here can only be chips that no unfolded
    // player matched.
    for (const PotSeat &seat : pot)
        if (seat.folded && won.at(seat.id) > 0)
            ++refunds;
    if (unfolded.size() > 1) {
        // While ties is 0 the first unfolded hand is taken whatever its value. Values 5, 9, 9 give
        // best 5 with one tie, then 9 with one, then 9 with two, which is a split.
        int best = 0, ties = 0;
        for (const PotSeat &seat : pot) {
            if (seat.folded)
                continue;
            if (ties == 0 || seat.value > best) {
                best = seat.value;
                ties = 1;
            } else if (seat.value == best) {
                ++ties;
            }
        }
        if (ties > 1)
            ++splitPots;
    }

    // The stacks the table keeps after the hand.
    std::shared_ptr<Game> engine = m_rig.game->GetGame();
    for (unsigned id : m_seats) {
        // Carried forward even when the table no longer has an engine to compare with. A stack
        // that reaches zero makes the player count as folded from the next hand on.
        m_cash[id] = m_money[id] + won.at(id);
        if (engine) {
            EXPECT_EQ(engine->getPlayerByUniqueId(id)->getMyCash(), m_cash[id])
                << "stack of " << id << " after hand " << handsChecked;
        }
    }
}

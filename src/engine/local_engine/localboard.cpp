/*
 * Keeps the board cards, the pot and the bets of the current round, and pays the pot out at the
 * showdown. At the end of a betting round collectSets() totals the seats' sets and collectPot()
 * moves that total into the pot. distributePot() works from what each active seat has paid in, not
 * from the pot figure, and lowers the pot with each payment, so a remainder other than 0 shows
 * that the two disagree. The player lists must be set before the other steps, which walk the
 * seats.
 */
#include "engine/local_engine/localboard.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "core/loghelper.h"
#include "engine/localexception.h"
#include "engine/showdownshowers.h"
#include "engine/sourcelog.h"

LocalBoard::LocalBoard() = default;

LocalBoard::~LocalBoard() = default;

void LocalBoard::setPlayerLists(PlayerList seats, PlayerList active, PlayerList running)
{
    seatsList = seats;
    activePlayerList = active;
    runningPlayerList = running;
}

void LocalBoard::setMyCards(int *cards)
{
    std::copy(cards, cards + 5, myCards);
}

void LocalBoard::getMyCards(int *cards)
{
    std::copy(myCards, myCards + 5, cards);
}

// The total is computed afresh and not added up, so a repeated call before collectPot() does no
// harm. Folded players' bets count too, because all seats are summed.
void LocalBoard::collectSets()
{
    sets = 0;
    for (const auto &seat : *seatsList)
        sets += seat->getMySet();
}

void LocalBoard::collectPot()
{
    pot += sets;
    sets = 0;
    for (const auto &seat : *seatsList)
        seat->setMySetNull();
}

// A player can be paid at several levels, so the money won adds up and his id may enter the
// winners more than once.
void LocalBoard::payWinner(PlayerInterface &player, int amount)
{
    player.setMyCash(player.getMyCash() + amount);
    player.setLastMoneyWon(player.getLastMoneyWon() + amount);
    winners.push_back(player.getMyUniqueID());
}

void LocalBoard::distributePot(unsigned dealerPosition)
{
    winners.clear();
    std::vector<std::shared_ptr<PlayerInterface>> seats(seatsList->begin(), seatsList->end());
    const size_t n = seats.size();

    // A contribution is the drop from the round start cash to the present cash, and inactive seats
    // stay at 0. It is taken before any payment, since payments change the cash. The cash must not
    // exceed the start value, because the difference is stored unsigned.
    std::vector<uint32_t> contribution(n, 0);
    for (size_t s = 0; s < n; ++s) {
        if (seats[s]->getMyActiveStatus())
            contribution[s] = uint32_t(seats[s]->getMyRoundStartCash() - seats[s]->getMyCash());
        seats[s]->setLastMoneyWon(0);
    }
    auto eligible = [&](size_t s, uint32_t level) {
        return seats[s]->getMyActiveStatus() && seats[s]->getMyAction() != playerActionFold &&
               contribution[s] >= level;
    };

    std::vector<uint32_t> sorted = contribution;
    std::sort(sorted.begin(), sorted.end());
    int carry = 0;
    // The chips of levels that only folded players reached: a bet nobody called, which
    // belongs to whoever put it in (a player who folds when he could have checked).
    std::vector<int> uncalled(n, 0);
    for (size_t i = 0; i < sorted.size(); ++i) {
        const uint32_t level = sorted[i];
        if (level == 0)
            continue;
        // The level is the smallest contribution left, and the entries from i upwards are the
        // seats still in. With contributions of 50, 100 and 100 the first level holds 3 * 50 =
        // 150. The second holds 2 * 50 = 100, plus anything carried up.
        const int levelPot = int(level * uint32_t(sorted.size() - i)) + carry;

        int highest = 0;
        for (size_t s = 0; s < n; ++s)
            if (eligible(s, level))
                highest = std::max(highest, seats[s]->getMyCardsValueInt());
        std::vector<size_t> levelWinners;
        bool someoneAllInAtLevel = false;
        for (size_t s = 0; s < n; ++s) {
            if (eligible(s, level) && seats[s]->getMyCardsValueInt() == highest) {
                levelWinners.push_back(s);
                // A winner whose contribution ends at this level can't share in a higher one, so
                // the level must be paid now. If all its winners have more in, they also hold the
                // best hand at the next level, and the chips can wait.
                someoneAllInAtLevel |= contribution[s] == level;
            }
        }

        if (levelWinners.empty()) {
            std::string line = "distributePot WARNING: no winner at potLevel[0]=" + std::to_string(level) +
                               " potLevel[1]=" + std::to_string(levelPot) +
                               " highestCardsValue=" + std::to_string(highest) + " seats=[";
            for (size_t s = 0; s < n; ++s) {
                line += (s ? ", " : "") + std::string("{id=") + std::to_string(seats[s]->getMyUniqueID()) +
                        " active=" + (seats[s]->getMyActiveStatus() ? "1" : "0") +
                        " action=" + std::to_string(seats[s]->getMyAction()) +
                        " cardsVal=" + std::to_string(seats[s]->getMyCardsValueInt()) +
                        " set=" + std::to_string(contribution[s]) + "}";
            }
            internal_log_err(line + "]\n");
            carry = levelPot;
            for (size_t s = 0; s < n; ++s)
                if (contribution[s] >= level)
                    uncalled[s] += int(level);
        } else if (!someoneAllInAtLevel) {
            // Every winner has more in than this level: its chips go up with the next one.
            carry = levelPot;
        } else {
            const uint32_t count = uint32_t(levelWinners.size());
            // For example, 100 chips among three winners give a share of 33 and one odd chip, so
            // the first winner after the dealer gets 34 and the others 33.
            const int share = int(uint32_t(levelPot) / count);
            uint32_t oddChips = uint32_t(levelPot) % count;
            if (oddChips == 0) {
                for (size_t s : levelWinners)
                    payWinner(*seats[s], share);
            } else {
                // Odd chips go one each to the winners that follow the dealer most closely.
                size_t position = n;
                for (size_t s = 0; s < n; ++s)
                    if (seats[s]->getMyUniqueID() == dealerPosition) {
                        position = s;
                        break;
                    }
                // The dealer's seat is needed only to place odd chips, so an unknown dealer id
                // throws in this case alone.
                if (position == n)
                    throw LocalException(__FILE__, __LINE__, ERR_SEAT_NOT_FOUND);
                for (uint32_t paid = 0; paid < count; ++paid) {
                    for (size_t step = 0; step < 10; ++step) {
                        position = (position + 1) % n;
                        if (seats[position]->getMyActiveStatus() &&
                            std::find(levelWinners.begin(), levelWinners.end(), position) != levelWinners.end())
                            break;
                    }
                    payWinner(*seats[position], share + (oddChips > 0 ? 1 : 0));
                    if (oddChips > 0)
                        --oddChips;
                }
            }
            pot -= levelPot;
            carry = 0;
        }

        // The level is the smallest contribution above 0, so the subtraction can't go below zero.
        // At least one seat drops to 0 each time, which keeps sorted[i] at the next level or at 0.
        for (uint32_t &c : contribution)
            if (c != 0)
                c -= level;
        sorted = contribution;
        std::sort(sorted.begin(), sorted.end());
    }

    if (carry > 0) {
        internal_log_err("distributePot: " + std::to_string(carry) +
                         " chips unclaimed after all levels, returned to the players who put them in.\n");
        // Take a folded player with 30 in and the others with 20: the last 10 come back here. They
        // count as money won, but he does not join the winners, as payWinner() is not used.
        for (size_t s = 0; s < n && carry > 0; ++s) {
            const int back = std::min(uncalled[s], carry);
            if (back <= 0)
                continue;
            seats[s]->setMyCash(seats[s]->getMyCash() + back);
            seats[s]->setLastMoneyWon(seats[s]->getLastMoneyWon() + back);
            pot -= back;
            carry -= back;
        }
    }
    // Chips that still have no owner go to the first active player who has not folded, or failing
    // that to the first active one, who is then listed as a winner.
    if (carry > 0) {
        std::shared_ptr<PlayerInterface> target;
        for (const auto &seat : seats)
            if (seat->getMyActiveStatus() && seat->getMyAction() != playerActionFold) {
                target = seat;
                break;
            }
        if (!target)
            for (const auto &seat : seats)
                if (seat->getMyActiveStatus()) {
                    target = seat;
                    break;
                }
        if (target) {
            payWinner(*target, carry);
            pot -= carry;
        }
    }

    // unique() removes only neighbouring duplicates, so the list has to be sorted first.
    winners.sort();
    winners.unique();

    for (const auto &seat : seats)
        if (seat->getMyAction() == playerActionAllIn && seat->getLastMoneyWon() == 0)
            seat->setMyCash(0);

    // The mismatch is only logged; the pot keeps its remainder.
    if (pot != 0)
        logErrorAt(__FILE__, __LINE__, "distributePot-ERROR: Pot = " + std::to_string(pot));
}

// The all-in condition and the last acting player must be set beforehand, as the result is worked
// out from their stored values.
void LocalBoard::determinePlayerNeedToShowCards()
{
    playerNeedToShowCards = playersWhoMustShow(activePlayerList, allInCondition, lastActionPlayerID);
}

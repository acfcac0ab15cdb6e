/*
 * Walks the distinct contributions upwards, gathers the chips between neighbouring amounts in
 * pending, and pays them out once one of the best hands has nothing more in. Every seat passed in
 * appears in the result, and the payouts add up to the contributions, or the function throws.
 */
#include "potreference.h"

#include <algorithm>
#include <set>
#include <stdexcept>

std::map<unsigned, int> ReferencePayout(const std::vector<PotSeat> &seats, unsigned dealerId)
{
    std::map<unsigned, int> won;
    std::set<int> levels;
    for (const PotSeat &seat : seats) {
        won[seat.id] = 0;
        if (seat.contribution > 0)
            levels.insert(seat.contribution);
    }
    const auto dealer = std::find_if(seats.begin(), seats.end(), [&](const PotSeat &s) { return s.id == dealerId; });
    if (dealer == seats.end())
        throw std::logic_error("the dealer has no seat");
    const size_t dealerIndex = size_t(dealer - seats.begin());

    int previous = 0;
    int pending = 0;
    for (int level : levels) {
        int slice = 0;
        bool anyone = false;
        int best = 0;
        for (const PotSeat &seat : seats) {
            // For contributions 51, 100, 100 the step from 51 to 100 adds 0 + 49 + 49 = 98.
            slice += std::min(seat.contribution, level) - std::min(seat.contribution, previous);
            if (!seat.folded && seat.contribution >= level) {
                best = anyone ? std::max(best, seat.value) : seat.value;
                anyone = true;
            }
        }
        if (!anyone) {
            // Chips are only carried past a level when its winners have more in, so an unfolded
            // player must reach the next level too.
            if (pending != 0)
                throw std::logic_error("chips of a lower level left unpaid");
            for (const PotSeat &seat : seats)
                won[seat.id] += std::min(seat.contribution, level) - std::min(seat.contribution, previous);
            previous = level;
            continue;
        }
        pending += slice;
        std::vector<size_t> winners;
        bool capped = false;
        for (size_t i = 0; i < seats.size(); ++i) {
            if (!seats[i].folded && seats[i].contribution >= level && seats[i].value == best) {
                winners.push_back(i);
                capped |= seats[i].contribution == level;
            }
        }
        previous = level;
        // With 51, 100, 100 and the two larger stacks tied, 153 is carried and 98 added: 251 gives
        // 125 each and one odd chip.
        if (!capped)
            continue;
        const int share = pending / int(winners.size());
        int odd = pending % int(winners.size());
        for (size_t i : winners)
            won[seats[i].id] += share;
        // Starts left of the dealer and reaches him last. There are fewer odd chips than winners,
        // so one lap is enough.
        for (size_t step = 1; step <= seats.size() && odd > 0; ++step) {
            const size_t i = (dealerIndex + step) % seats.size();
            if (std::find(winners.begin(), winners.end(), i) != winners.end()) {
                ++won[seats[i].id];
                --odd;
            }
        }
        pending = 0;
    }
    if (pending != 0)
        throw std::logic_error("chips left in the pot");
    return won;
}

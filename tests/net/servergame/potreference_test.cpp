/*
 * Runs ReferencePayout over a table of three-seat hands with known payouts, each traced by its
 * description, and then checks that a dealer without a seat is refused. In each case the expected
 * winnings add up to the contributions, which a new case must also do.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "potreference.h"

namespace {

// The reference that table results are checked against, on hands worked out by hand. Seats
// are 1, 2, 3 in seat order; a higher value is the better hand.
TEST(ReferencePayout, PaysMainSideSplitAndUncalledChipsAsWorkedOut)
{
    struct Case
    {
        const char *what;
        std::vector<PotSeat> seats;
        unsigned dealer;
        std::map<unsigned, int> won;
    };
    // Seats read id, contribution, folded, value. In the last case level 50 pays 100 to seat 2,
    // and only folded seat 1 reaches level 100, so he gets his other 50 back. The folded 99 in the
    // first case shows that such values are ignored.
    const Case cases[] = {
        {"one pot, best hand", {{1, 20, false, 5}, {2, 20, false, 9}, {3, 20, true, 99}}, 1, {{1, 0}, {2, 60}, {3, 0}}},
        {"short all-in wins the main pot, the side pot goes on",
         {{1, 50, false, 9}, {2, 100, false, 5}, {3, 100, false, 3}}, 1, {{1, 150}, {2, 100}, {3, 0}}},
        {"odd chip to the first winner after the dealer",
         {{1, 5, true, 0}, {2, 10, false, 7}, {3, 10, false, 7}}, 1, {{1, 0}, {2, 13}, {3, 12}}},
        {"odd chip passes the dealer round the table",
         {{1, 10, false, 7}, {2, 5, true, 0}, {3, 10, false, 7}}, 1, {{1, 12}, {2, 0}, {3, 13}}},
        {"dealer who wins is paid last", {{1, 10, false, 7}, {2, 10, false, 7}, {3, 5, true, 0}}, 2,
         {{1, 13}, {2, 12}, {3, 0}}},
        {"winners above a short stack share the whole amount once",
         {{1, 51, false, 1}, {2, 100, false, 7}, {3, 100, false, 7}}, 1, {{1, 0}, {2, 126}, {3, 125}}},
        {"chips nobody unfolded matched go back",
         {{1, 100, true, 0}, {2, 50, false, 1}, {3, 0, true, 0}}, 3, {{1, 50}, {2, 100}, {3, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReferencePayout(c.seats, c.dealer), c.won);
    }
    EXPECT_THROW(ReferencePayout({{1, 10, false, 1}, {2, 10, false, 2}}, 7), std::logic_error);
}

} // namespace

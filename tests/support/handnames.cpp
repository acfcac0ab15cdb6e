/*
 * Enumerates hand codes class by class and asks the engine to name each one against opponents
 * chosen to force out the tie-break detail. widestHandNames then picks one name per class by a
 * caller's measure, for instance to size a label.
 */
#include "handnames.h"

#include <memory>

#include "engine/cardsvalue.h"
#include "fakeplayer.h"

namespace {

const int kClass = 100000000;

// A code with its ranks at the places the engine reads them.
int code(int cls, int r1, int r2 = 0, int r3 = 0, int rest = 0)
{
    return cls * kClass + r1 * 1000000 + r2 * 10000 + r3 * 100 + rest;
}

bool isStraight(const std::vector<int> &ranks)
{
    // Expects five distinct ranks in descending order. The second test catches 12, 3, 2, 1, 0,
    // where the ace plays low.
    return ranks[0] - ranks[4] == 4 || (ranks[0] == 12 && ranks[1] == 3);
}

// The own player and, for every place the engine compares, an opponent who differs from the
// own code there and nowhere before it.
std::string nameWithEveryLevel(int own)
{
    PlayerList players = std::make_shared<std::list<std::shared_ptr<PlayerInterface>>>();
    int seat = 0;
    auto add = [&](int value) {
        auto player = std::make_shared<FakePlayer>(seat, "p" + std::to_string(seat));
        ++seat;
        player->cardsValue = value;
        player->lastAction = playerActionCall;
        players->push_back(player);
    };
    add(own);
    // Changes a single digit without a carry: at place 100, 212050300 becomes 212050400, but
    // 212050900 becomes 212050800, because adding would alter the digit before it.
    for (int place : {1, 10, 100, 10000})
        add(own / place % 10 < 9 ? own + place : own - place);
    return CardsValue::determineHandName(own, players);
}

} // namespace

std::vector<std::vector<std::string>> handNamesWithFullDetail()
{
    std::vector<std::vector<int>> codes(10);
    for (int a = 12; a >= 0; --a)
        for (int b = a - 1; b >= 0; --b) {
            codes[6].push_back(code(6, a, b));
            codes[6].push_back(code(6, b, a));
            for (int k = 0; k < 13; ++k)
                if (k != a && k != b) {
                    codes[2].push_back(code(2, a, b, k));
                    // The same code recurs for different pairs, so this class holds repeated
                    // names.
                    codes[7].push_back(code(7, k, a));
                    codes[7].push_back(code(7, k, b));
                }
            for (int c = b - 1; c >= 0; --c) {
                for (int k = 0; k < 13; ++k)
                    if (k != a && k != b && k != c)
                        codes[1].push_back(code(1, k, a, b, c));
                codes[3].push_back(code(3, c, a, b));
                codes[3].push_back(code(3, b, a, c));
                codes[3].push_back(code(3, a, b, c));
                for (int d = c - 1; d >= 0; --d)
                    for (int e = d - 1; e >= 0; --e)
                        if (!isStraight({a, b, c, d, e})) {
                            // Here d is at most 9 and e at most 8, so each fits one digit.
                            codes[0].push_back(code(0, a, b, c, d * 10 + e));
                            codes[5].push_back(code(5, a, b, c, d * 10 + e));
                        }
            }
        }
    // Starts at 3, the top of the straight with a low ace. Class 8 stops before 12, since that
    // hand is class 9.
    for (int high = 3; high <= 12; ++high) {
        codes[4].push_back(code(4, high));
        if (high < 12)
            codes[8].push_back(code(8, high));
    }
    codes[9].push_back(9 * kClass);

    std::vector<std::vector<std::string>> names(10);
    for (int cls = 0; cls < 10; ++cls)
        for (int own : codes[cls])
            names[cls].push_back(nameWithEveryLevel(own));
    return names;
}

std::vector<std::string> widestHandNames(const std::function<double(const std::string &)> &width)
{
    std::vector<std::string> widest;
    for (const std::vector<std::string> &names : handNamesWithFullDetail()) {
        std::string best;
        double bestWidth = -1;
        for (const std::string &name : names) {
            const double w = width(name);
            // A strict comparison keeps the first name on a tie, and starting from -1 lets a width
            // of 0 win.
            if (w > bestWidth) {
                bestWidth = w;
                best = name;
            }
        }
        widest.push_back(best);
    }
    return widest;
}

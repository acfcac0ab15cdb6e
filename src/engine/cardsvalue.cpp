/*
 * Converts hole cards into table keys and strength classes, works out the odds of each hand class,
 * and turns hand codes into English names. Pre-flop odds are looked up in ArrayData; on the flop
 * and turn each possible completion of the board is passed to HandEvaluator and counted by class.
 * For names, translateCardsValueCode cuts a code into text pieces and kickerRule says which piece
 * matters at which digit position. The piece indexes in the rules therefore depend on the order in
 * which the pieces are returned.
 */
#include "engine/cardsvalue.h"

#include <algorithm>

#include "engine/arraydata.h"
#include "engine/handevaluator.h"

namespace {

// Dividing by this leaves the class alone: 109121006 gives 1, one pair, and the digits below it
// hold the ranks.
const int kClassDivisor = 100000000;

const char *const kRankWords[13] = {"Deuce", "Three", "Four", "Five", "Six",  "Seven", "Eight",
                                    "Nine",  "Ten",   "Jack", "Queen", "King", "Ace"};
const char *const kRankPlurals[13] = {"Deuces", "Threes", "Fours", "Fives", "Sixes",  "Sevens", "Eights",
                                      "Nines",  "Tens",   "Jacks", "Queens", "Kings", "Aces"};

std::string rankWord(int rank)
{
    return rank >= 0 && rank <= 12 ? kRankWords[rank] : "ERROR";
}

std::string rankPlural(int rank)
{
    return rank >= 0 && rank <= 12 ? kRankPlurals[rank] : "ERROR";
}

// The bounds are the ranks the class can have; a rank outside them marks a malformed code and
// yields "ERROR" instead of a plausible name.
std::string highForm(int rank, int lowest, int highest)
{
    return rank >= lowest && rank <= highest ? rankWord(rank) + " high" : "ERROR";
}

// The tie-break levels of a class: the divisor at which a still-tied opponent is compared,
// the text, and the piece of the own code that the text names.
struct KickerLevel
{
    // Two codes that are equal after division by this tie on this card and on all cards before it.
    int divisor;
    const char *text;
    // Index into the vector that translateCardsValueCode returns for the same class.
    int piece;
};

struct KickerRule
{
    // Only opponents whose code matches the own code after this division are compared; the others
    // already differ in the part that the plain name shows.
    int grouping;
    std::vector<KickerLevel> levels;
};

const std::vector<KickerLevel> kHighCardLevels = {
    {10000, ", second card ", 2}, {100, ", third card ", 3}, {10, ", fourth card ", 4}, {1, ", fifth card ", 5}};

// Returns false and leaves the rule untouched for the classes whose plain name already holds every
// rank that counts, such as a straight or a full house.
bool kickerRule(int cls, KickerRule &rule)
{
    switch (cls) {
    case 0:
    case 5:
        rule = {1000000, kHighCardLevels};
        return true;
    case 1:
        rule = {1000000, {{10000, ", third card ", 2}, {100, ", fourth card ", 3}, {1, ", fifth card ", 4}}};
        return true;
    case 2:
        // Both pair ranks are in the plain name, so the grouping keeps four rank digits where the
        // other classes keep two, and only the fifth card is left to compare.
        rule = {10000, {{100, ", fifth card ", 3}}};
        return true;
    case 3:
        rule = {1000000, {{10000, ", fourth card ", 2}, {100, ", fifth card ", 3}}};
        return true;
    case 7:
        rule = {1000000, {{10000, ", fifth card ", 2}}};
        return true;
    default:
        return false;
    }
}

// The flag comes from the raw count because a rare class can round to 0 percent: one hit in 1081
// boards is about 0.09, giving percentage 0 but flag 1. The total must not be zero.
void fillChance(const int *counts, int total, std::vector<std::vector<int>> &result)
{
    for (int k = 0; k < 10; ++k) {
        result[1][k] = counts[k] > 0 ? 1 : 0;
        result[0][k] = int(double(counts[k]) / double(total) * 100.0 + 0.5);
    }
}

} // namespace

// The lower rank comes first, so the order of the two cards does not matter. Ace and king of one
// suit give 11 * 1000 + 12 * 10 + 1 = 11121. A pair fits the same layout with the suited digit 0,
// since x * 1010 is x * 1000 + x * 10.
int CardsValue::holeCardsToIntCode(const int *cards)
{
    const int x = cards[0] % 13, y = cards[1] % 13;
    if (x == y)
        return x * 1010;
    const int suited = cards[0] / 13 == cards[1] / 13 ? 1 : 0;
    return std::min(x, y) * 1000 + std::max(x, y) * 10 + suited;
}

int CardsValue::holeCardsClass(int card1, int card2)
{
    const int r1 = card1 % 13, r2 = card2 % 13;
    const int high = std::max(r1, r2), low = std::min(r1, r2);
    const bool suited = card1 / 13 == card2 / 13;
    if (high == low) {
        // Indexed by rank: twos to sixes share class 5, and jacks and better reach 10.
        static const int pairClass[13] = {5, 5, 5, 5, 5, 6, 7, 8, 9, 10, 10, 10, 10};
        return pairClass[high];
    }
    // With nine as the highest card only the gap between the ranks counts, and suit matters just
    // for gaps up to two. A nine and a six have gap 3 and get class 2, suited or not.
    if (high <= 7) {
        const int gap = high - low;
        if (gap <= 2)
            return suited ? 5 : 3;
        return gap == 3 ? 2 : 1;
    }
    // Rows ace, king, queen, jack, ten; columns king, queen, jack, ten, nine, eight, seven,
    // six or lower; each cell suited then not suited.
    static const int chart[5][8][2] = {
        {{10, 9}, {9, 8}, {9, 7}, {8, 7}, {7, 4}, {7, 4}, {7, 4}, {7, 4}},
        {{0, 0}, {9, 7}, {8, 6}, {8, 6}, {6, 4}, {5, 4}, {5, 4}, {5, 4}},
        {{0, 0}, {0, 0}, {8, 6}, {7, 6}, {6, 4}, {5, 3}, {4, 3}, {4, 3}},
        {{0, 0}, {0, 0}, {0, 0}, {7, 6}, {6, 5}, {5, 4}, {4, 2}, {3, 2}},
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {6, 5}, {5, 4}, {2, 1}, {2, 1}}};
    // The high card is at least a ten here, so the row is 0 to 4. Jack and ten of different suits
    // have ranks 9 and 8, giving row 3, column 3 and class 6. The zero cells cannot be reached,
    // because the low card is below the high one.
    const int row = 12 - high;
    const int column = std::min(11 - low, 7);
    return chart[row][column][suited ? 0 : 1];
}

// All five board slots are copied before the round is looked at, so boardCards must point to five
// readable ints even when fewer cards are dealt. The undealt slots are overwritten on the flop and
// turn and ignored pre-flop.
std::vector<std::vector<int>> CardsValue::calcCardsChance(GameState round, const int *playerCards,
                                                          const int *boardCards)
{
    std::vector<std::vector<int>> result(2, std::vector<int>(10, 0));
    int cards[7] = {playerCards[0], playerCards[1], boardCards[0], boardCards[1],
                    boardCards[2], boardCards[3], boardCards[4]};
    int counts[10] = {};
    switch (round) {
    case gameStatePreflop:
        return ArrayData::getHandChancePreflop(holeCardsToIntCode(playerCards));
    case gameStateFlop: {
        // The card numbers serve as indexes, so the two hole cards and the three flop cards must
        // be 0 to 51.
        bool known[52] = {};
        for (int i = 0; i < 5; ++i)
            known[cards[i]] = true;
        int total = 0;
        for (int j = 0; j < 51; ++j) {
            if (known[j])
                continue;
            cards[5] = j;
            // Starting above j takes each unordered pair once: 47 unseen cards give 47 * 46 / 2 =
            // 1081 boards.
            for (int i = j + 1; i < 52; ++i) {
                if (known[i])
                    continue;
                cards[6] = i;
                ++counts[HandEvaluator::evaluate(cards) / kClassDivisor];
                ++total;
            }
        }
        fillChance(counts, total, result);
        return result;
    }
    case gameStateTurn: {
        int total = 0;
        for (int i = 0; i < 52; ++i) {
            // Only the first six slots are searched, as slot 6 is the one being filled; 46 river
            // cards remain.
            if (std::find(cards, cards + 6, i) != cards + 6)
                continue;
            cards[6] = i;
            ++counts[HandEvaluator::evaluate(cards) / kClassDivisor];
            ++total;
        }
        fillChance(counts, total, result);
        return result;
    }
    case gameStateRiver: {
        const int cls = HandEvaluator::evaluate(cards) / kClassDivisor;
        result[0][cls] = 100;
        result[1][cls] = 1;
        return result;
    }
    default:
        return result;
    }
}

// For example, 512100753 splits into class 5 and ranks 12, 10, 7, 5 and 3: "Flush, ", "Ace high",
// "Queen", "Nine", "Seven", "Five".
std::vector<std::string> CardsValue::translateCardsValueCode(int code)
{
    const int cls = code / kClassDivisor;
    const int r1 = code / 1000000 % 100, r2 = code / 10000 % 100, r3 = code / 100 % 100;
    // One digit each is enough for the last two of five different ranks: with ace, king, queen and
    // jack on top, the fourth is 9 and the fifth at most 8.
    const int r4 = code / 10 % 10, r5 = code % 10;
    switch (cls) {
    case 0:
        return {"High Card, ", rankWord(r1), rankWord(r2), rankWord(r3), rankWord(r4), rankWord(r5)};
    case 1:
        // The last kicker needs two digits here, since a pair of twos with ace, king and queen
        // puts rank 10 in that place.
        return {"One Pair, ", rankPlural(r1), rankWord(r2), rankWord(r3), rankWord(code % 100)};
    case 2:
        return {"Two Pair, ", rankPlural(r1) + " and ", rankPlural(r2), rankWord(r3)};
    case 3:
        return {"Three of a Kind, ", rankPlural(r1), rankWord(r2), rankWord(r3)};
    case 4:
        return {"Straight, ", highForm(r1, 3, 12)};
    case 5:
        return {"Flush, ", highForm(r1, 4, 12), rankWord(r2), rankWord(r3), rankWord(r4), rankWord(r5)};
    case 6:
        return {"Full House, ", rankPlural(r1) + " full of ", rankPlural(r2)};
    case 7:
        return {"Four of a Kind, ", rankPlural(r1), rankWord(r2)};
    case 8:
        // Stops at king high because the ace-high straight flush has its own class, 9.
        return {"Straight Flush, ", highForm(r1, 3, 11)};
    case 9:
        return {"Royal Flush"};
    default:
        return {"ERROR"};
    }
}

std::string CardsValue::determineHandName(int code, PlayerList players)
{
    std::vector<int> others;
    // A null list counts as no opponents and gives the plain name.
    if (players) {
        for (const auto &player : *players)
            if (player->getMyAction() != playerActionFold)
                others.push_back(player->getMyCardsValueInt());
    }
    // Only one equal code is taken out as the player's own. Another equal code is an opponent who
    // splits the pot; he ties at every level and so adds no text.
    const auto own = std::find(others.begin(), others.end(), code);
    if (own != others.end())
        others.erase(own);

    const std::vector<std::string> pieces = translateCardsValueCode(code);
    const int cls = code / kClassDivisor;
    std::string name;
    switch (cls) {
    case 0:
    case 1:
    case 3:
    case 5:
    case 7:
    case 4:
    case 8:
        name = pieces[0] + pieces[1];
        break;
    case 2:
    case 6:
        name = pieces[0] + pieces[1] + pieces[2];
        break;
    case 9:
        return "Royal Flush";
    default:
        return "";
    }

    KickerRule rule;
    if (!kickerRule(cls, rule))
        return name;
    std::vector<int> candidates;
    for (int other : others)
        if (other / rule.grouping == code / rule.grouping)
            candidates.push_back(other);
    // Each level drops the opponents who differ there, whether better or worse, and names the own
    // card only if someone was dropped. Take 109121006 against 109120806: both are jacks with an
    // ace, so the third card adds nothing, but 1091210 and 1091208 differ, which gives "One Pair,
    // Jacks, fourth card Queen". Nobody is left after that, and the last card stays unnamed.
    for (const KickerLevel &level : rule.levels) {
        if (candidates.empty())
            break;
        const auto tied = std::remove_if(candidates.begin(), candidates.end(),
                                         [&](int other) { return other / level.divisor != code / level.divisor; });
        if (tied != candidates.end()) {
            candidates.erase(tied, candidates.end());
            name += level.text + pieces[level.piece];
        }
    }
    return name;
}

/*
 * Checks the names given to hand codes, whole and in pieces. For whole names a list of players is
 * built, because the kickers mentioned depend on what the opponents still in the hand hold.
 */
#include <gtest/gtest.h>

#include "engine/cardsvalue.h"
#include "engine/local_engine/localplayer.h"

namespace {

// The own code and the codes of the other players; a negative code stands for a player who
// folded holding that hand.
PlayerList playersWith(int own, const std::vector<int> &others)
{
    PlayerList list = std::make_shared<std::list<std::shared_ptr<PlayerInterface>>>();
    std::vector<int> codes = others;
    codes.insert(codes.begin() + codes.size() / 2, own); // the own entry need not come first
    int seat = 0;
    for (int code : codes) {
        auto player = std::make_shared<LocalPlayer>(nullptr, seat, 100u + unsigned(seat), playerTypeComputer, "", "",
                                                    1000, true, false, buttonNone);
        ++seat;
        // The sign only marks the fold; the player holds the positive code, so a folded hand
        // differs from a live one by its action alone.
        player->setMyCardsValueInt(code < 0 ? -code : code);
        player->setMyAction(code < 0 ? playerActionFold : playerActionCall, false);
        list->push_back(player);
    }
    return list;
}

} // namespace

TEST(CardsValue, HandNamesWithKickerDetail)
{
    struct Case
    {
        int own;
        std::vector<int> others;
        const char *name;
    };
    // A kicker is named where an opponent with the same named ranks first differs. 112111009 is
    // aces with king, queen, jack; against 112100908 the king already differs, so the third card
    // is named, while against 112111008 only the jack does, the fifth card. Several opponents can
    // each add a card. An opponent whose pair, second pair or full house differs adds none.
    const Case cases[] = {
        {112111009, {}, "One Pair, Aces"},
        {112111009, {112100908}, "One Pair, Aces, third card King"},
        {112111009, {112111008}, "One Pair, Aces, fifth card Jack"},
        {112111009, {111121009}, "One Pair, Aces"},
        {12111031, {12110931, 12111030}, "High Card, Ace, third card Queen, fifth card Three"},
        {12100931, {12111031}, "High Card, Ace, second card Queen"},
        {512100864, {512090864, 512100854, 512100863}, "Flush, Ace high, second card Queen, fourth card Eight, fifth card Six"},
        {212111000, {212110900}, "Two Pair, Aces and Kings, fifth card Queen"},
        {212111000, {212100900}, "Two Pair, Aces and Kings"},
        {305121100, {305111000, 305121000}, "Three of a Kind, Sevens, fourth card Ace, fifth card King"},
        {703120000, {703110000}, "Four of a Kind, Fives, fifth card Ace"},
        {612110000, {612100000}, "Full House, Aces full of Kings"},
        {403000000, {}, "Straight, Five high"},
        {412000000, {412000000}, "Straight, Ace high"},
        {803000000, {}, "Straight Flush, Five high"},
        {900000000, {}, "Royal Flush"},
        // A folded opponent with the same leading ranks is ignored; an equal code adds nothing.
        {112111009, {-112100908}, "One Pair, Aces"},
        {112111009, {112111009}, "One Pair, Aces"},
        {1000000000, {}, ""},
    };
    for (const Case &c : cases) {
        // The own code is passed twice, as the hand to name and as one entry of the list.
        EXPECT_EQ(CardsValue::determineHandName(c.own, playersWith(c.own, c.others)), c.name) << c.own;
    }
}

TEST(CardsValue, HandCodePieces)
{
    EXPECT_EQ(CardsValue::translateCardsValueCode(100121110),
              (std::vector<std::string>{"One Pair, ", "Deuces", "Ace", "King", "Queen"}));
    // An unknown class gives the single piece ERROR here, but an empty name in determineHandName.
    EXPECT_EQ(CardsValue::translateCardsValueCode(1000000000), (std::vector<std::string>{"ERROR"}));
    // Rank 2 is a four, and no straight ends there: the lowest is five high, 403000000.
    EXPECT_EQ(CardsValue::translateCardsValueCode(402000000), (std::vector<std::string>{"Straight, ", "ERROR"}));
    // An ace-high straight flush has its own class, 900000000, so rank 12 is not valid in class 8.
    EXPECT_EQ(CardsValue::translateCardsValueCode(812000000),
              (std::vector<std::string>{"Straight Flush, ", "ERROR"}));
}

/*
 * Checks the text that carries a player's two hole cards and its encryption under a password.
 * Format writes three identifying numbers followed by the cards, and Encrypt turns the same five
 * numbers into a cipher. Decrypt and Parse hand out cards only when the three numbers given by the
 * caller match those in the text.
 */
#include <gtest/gtest.h>

#include "net/holecardtext.h"

namespace {

TEST(HoleCardText, TextIsFiveNumbersWithSingleBlanks)
{
    EXPECT_EQ(HoleCardText::Format(12, 3, 7, 17, 38), "12 3 7 17 38");
    EXPECT_EQ(HoleCardText::Format(12, 3, 7, 17, 38).size(), 12u);
}

TEST(HoleCardText, RoundTripUnderThePasswordGivesTheCards)
{
    std::string cipher;
    ASSERT_TRUE(HoleCardText::Encrypt("secret", 12, 3, 7, 17, 38, cipher));
    // The 12 characters come out as 16 bytes, so the 15-byte prefix tried in the next test is one
    // byte short.
    EXPECT_EQ(cipher.size(), 16u);
    int cards[2] = {-1, -1};
    ASSERT_TRUE(HoleCardText::Decrypt("secret", cipher, 12, 3, 7, cards));
    EXPECT_EQ(cards[0], 17);
    EXPECT_EQ(cards[1], 38);
}

TEST(HoleCardText, WrongPlayerGameHandOrPasswordYieldsNoCards)
{
    std::string cipher;
    ASSERT_TRUE(HoleCardText::Encrypt("secret", 12, 3, 7, 17, 38, cipher));
    int cards[2] = {-1, -1};
    EXPECT_FALSE(HoleCardText::Decrypt("secret", cipher, 13, 3, 7, cards));
    EXPECT_FALSE(HoleCardText::Decrypt("secret", cipher, 12, 4, 7, cards));
    EXPECT_FALSE(HoleCardText::Decrypt("secret", cipher, 12, 3, 8, cards));
    EXPECT_FALSE(HoleCardText::Decrypt("Secret", cipher, 12, 3, 7, cards));
    EXPECT_FALSE(HoleCardText::Decrypt("", cipher, 12, 3, 7, cards));
    EXPECT_FALSE(HoleCardText::Decrypt("secret", std::string(), 12, 3, 7, cards));
    EXPECT_FALSE(HoleCardText::Decrypt("secret", cipher.substr(0, 15), 12, 3, 7, cards));
    // No failed call may touch the output, so both slots still hold -1, which is no card.
    EXPECT_EQ(cards[0], -1);
    EXPECT_EQ(cards[1], -1);
    EXPECT_FALSE(HoleCardText::Encrypt("", 12, 3, 7, 17, 38, cipher));
}

TEST(HoleCardText, ParseRefusesAnythingButTheExactForm)
{
    // Cards run from 0 to 51, hence 52 fails; the eleven-digit number does not fit a 32-bit int.
    const char *bad[] = {"12 3 7 17 52", "12 3 7 17", "12 3 7 17 38 1", "12  3 7 17 38", " 12 3 7 17 38",
                         "12 3 7 17 38 ", "12 3 7 -1 38", "12 3 7 17 3x", "12 3 7 17 99999999999", ""};
    for (const char *text : bad) {
        int cards[2] = {-1, -1};
        EXPECT_FALSE(HoleCardText::Parse(text, 12, 3, 7, cards)) << text;
        EXPECT_EQ(cards[0], -1) << text;
    }
    int cards[2] = {-1, -1};
    // Both ends of the card range in one text.
    EXPECT_TRUE(HoleCardText::Parse("12 3 7 0 51", 12, 3, 7, cards));
    EXPECT_EQ(cards[1], 51);
}

} // namespace

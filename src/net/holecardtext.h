#pragma once

#include <string>

// The hole cards that a server sends to a player who logged in with a password travel as
// the text "playerId gameId handNum card1 card2", encrypted with the login password. The
// scheme is fixed by what other copies of the program read; what we decrypt is checked
// strictly before any card is believed.
class HoleCardText
{
public:
    // Five decimal numbers separated by single blanks, nothing else.
    static std::string Format(unsigned playerId, unsigned gameId, unsigned handNum, int card1, int card2);

    // The cipher bytes for HandStartMessage.encryptedCards; false when the password is empty
    // or the cipher fails.
    static bool Encrypt(const std::string &password, unsigned playerId, unsigned gameId, unsigned handNum,
                        int card1, int card2, std::string &cipher);

    // True, with the two cards, only when the cipher decrypts under the password to exactly
    // five numbers naming this player, game and hand, with both cards in 0..51.
    static bool Decrypt(const std::string &password, const std::string &cipher, unsigned expectedPlayerId,
                        unsigned expectedGameId, unsigned expectedHandNum, int cards[2]);

    // The parsing half of Decrypt, on clear text.
    static bool Parse(const std::string &text, unsigned expectedPlayerId, unsigned expectedGameId,
                      unsigned expectedHandNum, int cards[2]);
};

#include "net/holecardtext.h"

#include <cstdint>
#include <vector>

#include "core/crypthelper.h"

namespace {

constexpr int HighestCard = 51;

// One decimal number of at most ten digits that fits 32 bits; no sign, no blanks.
bool parseNumber(const std::string &text, size_t begin, size_t end, uint32_t &value)
{
    if (begin >= end || end - begin > 10)
        return false;
    uint64_t result = 0;
    for (size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + static_cast<uint64_t>(c - '0');
    }
    if (result > UINT32_MAX)
        return false;
    value = static_cast<uint32_t>(result);
    return true;
}

const unsigned char *bytesOf(const std::string &text)
{
    return reinterpret_cast<const unsigned char *>(text.data());
}

} // namespace

std::string HoleCardText::Format(unsigned playerId, unsigned gameId, unsigned handNum, int card1, int card2)
{
    return std::to_string(playerId) + ' ' + std::to_string(gameId) + ' ' + std::to_string(handNum) + ' '
        + std::to_string(card1) + ' ' + std::to_string(card2);
}

bool HoleCardText::Encrypt(const std::string &password, unsigned playerId, unsigned gameId, unsigned handNum,
                           int card1, int card2, std::string &cipher)
{
    if (password.empty())
        return false;
    std::vector<unsigned char> out;
    if (!CryptHelper::AES128Encrypt(bytesOf(password), static_cast<unsigned>(password.size()),
                                    Format(playerId, gameId, handNum, card1, card2), out)
        || out.empty())
        return false;
    cipher.assign(out.begin(), out.end());
    return true;
}

bool HoleCardText::Decrypt(const std::string &password, const std::string &cipher, unsigned expectedPlayerId,
                           unsigned expectedGameId, unsigned expectedHandNum, int cards[2])
{
    if (password.empty() || cipher.empty())
        return false;
    std::string text;
    if (!CryptHelper::AES128Decrypt(bytesOf(password), static_cast<unsigned>(password.size()), bytesOf(cipher),
                                    static_cast<unsigned>(cipher.size()), text))
        return false;
    return Parse(text, expectedPlayerId, expectedGameId, expectedHandNum, cards);
}

bool HoleCardText::Parse(const std::string &text, unsigned expectedPlayerId, unsigned expectedGameId,
                         unsigned expectedHandNum, int cards[2])
{
    uint32_t values[5];
    size_t begin = 0;
    for (int i = 0; i < 5; ++i) {
        size_t end = text.find(' ', begin);
        const bool last = i == 4;
        if (last != (end == std::string::npos))
            return false;
        if (last)
            end = text.size();
        if (!parseNumber(text, begin, end, values[i]))
            return false;
        begin = end + 1;
    }
    if (values[0] != expectedPlayerId || values[1] != expectedGameId || values[2] != expectedHandNum)
        return false;
    if (values[3] > HighestCard || values[4] > HighestCard)
        return false;
    cards[0] = static_cast<int>(values[3]);
    cards[1] = static_cast<int>(values[4]);
    return true;
}

/*
 * Turns digests into hexadecimal text and back and compares them, reaching the bytes through the
 * virtual GetData and GetDataSize, so that one implementation serves each digest size. FromString
 * is the only function here that changes the digest.
 */
#include "core/hashbuf.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // A value outside 0 to 15 lets FromString tell a bad character from a digit.
    return -1;
}

} // namespace

HashBuf::~HashBuf() = default;

std::string HashBuf::ToString() const
{
    static const char digits[] = "0123456789abcdef";
    const unsigned char *data = GetData();
    const int size = GetDataSize();
    std::string text;
    text.reserve(static_cast<size_t>(size) * 2);
    for (int i = 0; i < size; ++i) {
        // The high half comes first: byte 0xa7 gives 'a' (10), then '7'.
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0f];
    }
    return text;
}

bool HashBuf::FromString(const std::string &text)
{
    const size_t size = static_cast<size_t>(GetDataSize());
    if (text.size() != size * 2)
        return false;
    // Parsed aside first, so that a bad digit half-way does not leave a mixed digest.
    std::vector<unsigned char> parsed(size);
    for (size_t i = 0; i < size; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // Joins the halves in the order ToString writes them: "3F" gives 3 << 4 | 15, which is
        // 0x3f.
        parsed[i] = static_cast<unsigned char>(high << 4 | low);
    }
    std::memcpy(GetData(), parsed.data(), size);
    return true;
}

bool HashBuf::IsZero() const
{
    const unsigned char *data = GetData();
    return std::all_of(data, data + GetDataSize(), [](unsigned char b) { return b == 0; });
}

bool HashBuf::operator==(const HashBuf &other) const
{
    return GetDataSize() == other.GetDataSize() &&
           std::memcmp(GetData(), other.GetData(), static_cast<size_t>(GetDataSize())) == 0;
}

bool HashBuf::operator<(const HashBuf &other) const
{
    // memcmp compares unsigned bytes from the front, so 0x7f sorts before 0x80.
    const int n = std::min(GetDataSize(), other.GetDataSize());
    return std::memcmp(GetData(), other.GetData(), static_cast<size_t>(n)) < 0;
}

/*
 * Converts test data between hex text and raw bytes held in a std::string. hexBytes drops blanks
 * wherever they stand, so "0 8" also gives the byte 08, and throws std::invalid_argument on other
 * characters or a leftover digit.
 */
#pragma once

#include <cctype>
#include <stdexcept>
#include <string>

// "08 44 AA" -> the three bytes; blanks between byte pairs are optional.
inline std::string hexBytes(const std::string &hex)
{
    std::string out;
    std::string digits;
    for (char c : hex) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw std::invalid_argument("not a hex digit in test data");
        digits += c;
        if (digits.size() == 2) {
            out += static_cast<char>(std::stoi(digits, nullptr, 16));
            digits.clear();
        }
    }
    if (!digits.empty())
        throw std::invalid_argument("odd number of hex digits in test data");
    return out;
}

inline std::string toHex(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps the shift from giving a negative index: AA splits into 10 and 10.
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

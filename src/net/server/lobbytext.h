#pragma once

#include <string>

// Cuts a UTF-8 text to at most maxBytes without splitting a character.
inline std::string CutUtf8(const std::string &text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// A text from a peer made safe for one log line: control characters become '?'.
inline std::string LogSafe(const std::string &text)
{
    std::string safe = text;
    for (char &c : safe) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return safe;
}

#pragma once

#include <cstddef>
#include <string>

// How often a part occurs in a text, counting occurrences that do not overlap: tests that
// check a console line is said once, or a request arrives once, count with it.
inline size_t occurrences(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

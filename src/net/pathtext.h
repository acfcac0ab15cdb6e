#pragma once

#include <string>

// Path texts as the network layer handles them: "/" separated, no file-system access.

// The last element of a path: the file's name.
inline std::string PathLastElement(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One "/" between the parts unless either side already has it.
inline std::string PathJoin(const std::string &left, const std::string &right)
{
    if (left.empty() || left.back() == '/' || (!right.empty() && right.front() == '/'))
        return left + right;
    return left + "/" + right;
}

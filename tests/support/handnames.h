#pragma once

#include <functional>
#include <string>
#include <vector>

// The engine's name of every hand code, each with the most tie-break detail it can carry:
// unfolded opponents tied with the hand up to each of its kicker levels make the name spell
// out every level. Index 0 (high card) to 9 (royal flush).
std::vector<std::vector<std::string>> handNamesWithFullDetail();

// Per hand class, the name that the given measure finds widest.
std::vector<std::string> widestHandNames(const std::function<double(const std::string &)> &width);

#pragma once

#include <string>
#include <vector>

// Cards written as rank letter (A K Q J T 9 .. 2) and suit letter (d h s c), e.g.
// "Ad Kd Qd". Returns the card integers (suit * 13 + rank) in the order written.
std::vector<int> parseCards(const std::string &text);

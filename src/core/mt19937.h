#pragma once

#include <cstdint>

// The 32-bit Mersenne Twister with the published parameters, whose 624 state words are
// set directly. The deck shuffle seeds it with raw words of the system's random source;
// std::mt19937 can only be seeded through its own mixing of the seed.
class Mt19937
{
public:
    static constexpr int StateSize = 624;

    // The state is state[0..623] as given; the first output twists it.
    explicit Mt19937(const uint32_t (&state)[StateSize]);

    uint32_t operator()();

private:
    void twist();

    uint32_t m_state[StateSize];
    int m_index = StateSize;
};

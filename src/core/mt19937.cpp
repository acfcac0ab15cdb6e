/*
 * Generates 32-bit words from a 624-word state: the call operator hands out one tempered word at a
 * time and has twist renew the whole state when all are used.
 */
#include "core/mt19937.h"

#include <algorithm>

namespace {
constexpr int kShift = 397;
constexpr uint32_t kMatrixA = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;
} // namespace

Mt19937::Mt19937(const uint32_t (&state)[StateSize])
{
    // The check below ignores the low 31 bits of word 0, because the first twist reads only its
    // top bit before overwriting it.
    std::copy(state, state + StateSize, m_state);
    // An all-zero state would produce zeros for ever.
    if ((m_state[0] & kUpperMask) == 0 && std::all_of(m_state + 1, m_state + StateSize, [](uint32_t w) { return w == 0; }))
        m_state[0] = kUpperMask;
}

void Mt19937::twist()
{
    for (int i = 0; i < StateSize; ++i) {
        const uint32_t y = (m_state[i] & kUpperMask) | (m_state[(i + 1) % StateSize] & kLowerMask);
        // Works in place: from i = 227 on, the shifted index wraps to words already renewed in
        // this pass.
        m_state[i] = m_state[(i + kShift) % StateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    m_index = 0;
}

uint32_t Mt19937::operator()()
{
    if (m_index >= StateSize)
        twist();
    uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

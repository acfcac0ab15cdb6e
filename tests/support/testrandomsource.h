#pragma once

#include "core/randomsource.h"

#include <cstdint>
#include <mutex>
#include <random>
#include <stdexcept>
#include <vector>

// Random sources for tests; install one with ScopedRandomSource (core/randomsource.h).

// Hands out the given words in order and starts again at the end; counts the draws.
class ScriptedRandomSource : public RandomSource
{
public:
    explicit ScriptedRandomSource(std::vector<uint32_t> words) : m_words(std::move(words))
    {
        if (m_words.empty())
            throw std::invalid_argument("ScriptedRandomSource needs at least one word");
    }

    uint32_t draw() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_draws;
        const uint32_t word = m_words[m_next];
        m_next = (m_next + 1) % m_words.size();
        return word;
    }

    size_t draws() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_draws;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<uint32_t> m_words;
    size_t m_next = 0;
    size_t m_draws = 0;
};

// A reproducible stream: the same seed gives the same decks and the same computer choices.
class SeededRandomSource : public RandomSource
{
public:
    explicit SeededRandomSource(uint32_t seed) : m_engine(seed) {}

    uint32_t draw() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<uint32_t>(m_engine());
    }

    // A shuffle's 624 seed words under one lock: the same words as as many single draws.
    void draw(uint32_t *out, size_t n) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<uint32_t>(m_engine());
    }

private:
    std::mutex m_mutex;
    std::mt19937 m_engine;
};

// Deals a fixed deck: every shuffle puts the given cards first, in order, and the rest of
// the array after them in their old order. Other draws come from a seeded stream.
class FixedDeckRandomSource : public SeededRandomSource
{
public:
    explicit FixedDeckRandomSource(std::vector<int> top, uint32_t seed = 1)
        : SeededRandomSource(seed), m_top(std::move(top))
    {
    }

    void setTop(std::vector<int> top)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_top = std::move(top);
    }

    void shuffle(int *array, unsigned count) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int> rest(array, array + count);
        std::vector<int> order;
        for (int card : m_top) {
            for (auto it = rest.begin(); it != rest.end(); ++it) {
                if (*it == card) {
                    order.push_back(card);
                    rest.erase(it);
                    break;
                }
            }
        }
        order.insert(order.end(), rest.begin(), rest.end());
        std::copy(order.begin(), order.end(), array);
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_top;
};

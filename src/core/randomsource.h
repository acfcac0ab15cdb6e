#pragma once

#include <cstddef>
#include <cstdint>

// Where the random helpers draw from. By default every thread reads the system's random
// source through its own device. A test installs its own source with ScopedRandomSource
// to make the computer players' choices reproducible (draw) or to fix the deck (shuffle).
class RandomSource
{
public:
    virtual ~RandomSource();

    // One uniformly distributed 32-bit word.
    virtual uint32_t draw() = 0;
    // n consecutive words, the same as n calls of draw().
    virtual void draw(uint32_t *out, size_t n);
    // Permutes array[0..count-1]. The default seeds a Mersenne Twister with 624 draws (also
    // for fewer than two elements) and swaps from the front with unbiased positions.
    virtual void shuffle(int *array, unsigned count);

    // The source of the calling thread: the installed one, else the thread's own device
    // (created at the first call; it throws std::system_error when the system source
    // cannot be read).
    static RandomSource &current();
    // Installs a source for every thread (nullptr goes back to the system source). The
    // caller keeps it alive and safe to call from all drawing threads while installed.
    static void setOverride(RandomSource *source);
};

// Installs a source for its lifetime and restores the previous one afterwards.
class ScopedRandomSource
{
public:
    explicit ScopedRandomSource(RandomSource &source);
    ~ScopedRandomSource();
    ScopedRandomSource(const ScopedRandomSource &) = delete;
    ScopedRandomSource &operator=(const ScopedRandomSource &) = delete;

private:
    RandomSource *m_previous;
};

#pragma once

// The process's sources of chance, drawn from RandomSource::current().
class Tools
{
public:
    // count integers, each uniform over [min, max], into out[0..count-1]; min <= max.
    static void GetRand(int min, int max, unsigned count, int *out);
    // Permutes array[0..count-1] in place, every order equally likely (the deck shuffle).
    static void ShuffleArrayNonDeterministic(int *array, unsigned count);
};

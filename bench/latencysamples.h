#pragma once

// Latency samples of the server's lobby loop, in milliseconds, and their percentiles as
// benchmark counters. Shared by the server benchmarks so that every one of them reports the
// loop's latency the same way.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

class LatencySamples
{
public:
    void Add(double milliseconds) { m_samples.push_back(milliseconds); }
    void Clear() { m_samples.clear(); }
    bool Empty() const { return m_samples.empty(); }
    size_t Size() const { return m_samples.size(); }

    // The nearest-rank percentile (0 < p <= 100): the smallest sample that at least p per cent
    // of the samples do not exceed. 0 without samples.
    double Percentile(double p) const
    {
        if (m_samples.empty())
            return 0;
        std::vector<double> sorted = m_samples;
        std::sort(sorted.begin(), sorted.end());
        size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
        rank = std::min(std::max<size_t>(rank, 1), sorted.size());
        return sorted[rank - 1];
    }

    double Max() const { return m_samples.empty() ? 0 : *std::max_element(m_samples.begin(), m_samples.end()); }

    size_t CountAbove(double milliseconds) const
    {
        return static_cast<size_t>(std::count_if(m_samples.begin(), m_samples.end(), [milliseconds](double s) { return s > milliseconds; }));
    }

    // Counters <prefix>p50_ms, p90_ms, p99_ms and max_ms.
    void Report(benchmark::State &state, const std::string &prefix) const
    {
        state.counters[prefix + "p50_ms"] = Percentile(50);
        state.counters[prefix + "p90_ms"] = Percentile(90);
        state.counters[prefix + "p99_ms"] = Percentile(99);
        state.counters[prefix + "max_ms"] = Max();
    }

private:
    std::vector<double> m_samples;
};

#pragma once
// Timing helpers shared by the benchmark programs.

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds one run of the body takes.
template <typename F> double measure(F&& body)
{
    const Clock::time_point start = Clock::now();
    body();
    return secondsSince(start);
}

// The fastest of a few runs, in seconds.
template <typename F> double best(int runs, F&& body)
{
    double fastest = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double elapsed = measure(body);
        if (elapsed < fastest)
            fastest = elapsed;
    }
    return fastest;
}

// The median of a few runs, in seconds: steadier than the fastest when runs vary.
template <typename F> double median(int runs, F&& body)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(measure(body));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace bench

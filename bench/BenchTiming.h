#pragma once
// Timing helpers shared by the benchmark programs.

#include <chrono>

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

} // namespace bench

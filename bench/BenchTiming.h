#pragma once
// Timing helpers shared by the benchmark programs.

#include <chrono>
#include <ctime>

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

// Seconds of the calling thread's CPU time one run of the body takes: unlike the wall clock, not
// lengthened by other processes on a busy machine.
template <typename F> double measureThreadCpu(F&& body)
{
    timespec start {};
    timespec end {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    body();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) * 1e-9;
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

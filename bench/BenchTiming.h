#pragma once
// Timing helpers shared by the benchmark programs.

#include <algorithm>
#include <chrono>
#include <ctime>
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

// Seconds of CPU that this thread has used: on a busy machine, steadier than the wall clock.
inline double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds of the calling thread's CPU time one run of the body takes: unlike the wall clock, not
// lengthened by other processes on a busy machine.
template <typename F> double measureThreadCpu(F&& body)
{
    const double start = threadSeconds();
    body();
    return threadSeconds() - start;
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

// The median of a few runs, in seconds of this thread's CPU: steadier than the fastest when
// runs vary, and than the wall clock when other work shares the machine.
template <typename F> double median(int runs, F&& body)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = threadSeconds();
        body();
        times.push_back(threadSeconds() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace bench

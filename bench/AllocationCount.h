#pragma once
// Counts every allocation of the process (libraries' included) while a measurement runs. Include it
// in one source of a benchmark program only: it replaces malloc, calloc and realloc. Under a
// sanitizer, which has its own allocator, nothing is counted.

#include <atomic>
#include <cstddef>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LARK_BENCH_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LARK_BENCH_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef LARK_BENCH_COUNTS_ALLOCATIONS
#define LARK_BENCH_COUNTS_ALLOCATIONS 1
#endif

namespace bench {

inline std::atomic<long> s_allocations { 0 };
inline std::atomic<bool> s_countingAllocations { false };

// Runs the body with allocations counted; returns how many it made.
template <typename F> long allocationsOf(F&& body)
{
    s_allocations = 0;
    s_countingAllocations = true;
    body();
    s_countingAllocations = false;
    return s_allocations.load();
}

inline std::string allocationText(long count)
{
    return LARK_BENCH_COUNTS_ALLOCATIONS ? std::to_string(count) : std::string("not counted here");
}

} // namespace bench

#if LARK_BENCH_COUNTS_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);

void* malloc(size_t size)
{
    if (bench::s_countingAllocations.load(std::memory_order_relaxed))
        bench::s_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    if (bench::s_countingAllocations.load(std::memory_order_relaxed))
        bench::s_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size)
{
    if (bench::s_countingAllocations.load(std::memory_order_relaxed))
        bench::s_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
}
#endif

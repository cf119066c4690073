#pragma once
// Shared by the reader benchmarks: writing an export to a scratch file and timing its loads.

#include "BenchTiming.h"
#include "lark.h"

#include <fstream>
#include <functional>
#include <string>

namespace bench {

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Thread CPU milliseconds per load, the autorelease pool drained after each.
inline double millisecondsPerLoad(const std::function<void()>& load, int loads = 10)
{
    double total = 0;
    for (int i = 0; i < loads; ++i) {
        total += measureThreadCpu(load);
        lark::LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
    }
    return total * 1000.0 / loads;
}

} // namespace bench

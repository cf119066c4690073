#include "platform/LKRunEnd.h"

#include "platform/LKUserDefault.h"

#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace lark {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<unsigned long, LKRunEnd::Worker> workers;
    unsigned long lastToken = 0;
    bool leftWorkers = false;
};

// Never destroyed: workers may register and leave while statics are destroyed.
Registry& registry()
{
    static Registry* workers = new Registry();
    return *workers;
}

} // namespace

unsigned long LKRunEnd::add(Worker worker)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const unsigned long token = ++r.lastToken;
    r.workers.emplace(token, std::move(worker));
    return token;
}

void LKRunEnd::remove(unsigned long token)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.workers.erase(token);
}

bool LKRunEnd::stopWorkers(std::chrono::milliseconds limit)
{
    Registry& r = registry();
    std::vector<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        for (auto it = r.workers.rbegin(); it != r.workers.rend(); ++it)
            workers.push_back(std::move(it->second));
        r.workers.clear();
    }
    // All are asked first, so that they end side by side.
    for (Worker& worker : workers) {
        if (worker.stop)
            worker.stop();
    }
    const Clock::time_point deadline = Clock::now() + limit;
    bool allEnded = true;
    for (Worker& worker : workers) {
        if (worker.waitUntil && !worker.waitUntil(deadline))
            allEnded = false;
    }
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!allEnded)
        r.leftWorkers = true;
    return !r.leftWorkers;
}

void LKRunEnd::stopWorkersBeforeExit(int status)
{
    // First, so that neither a worker that never ends nor a second signal during the wait costs
    // the game what it stored.
    LKUserDefault::flushSharedUserDefault();
    if (stopWorkers())
        return;
    // A worker still blocked (in a host lookup) would meet the libraries' exit handlers.
    std::fputs("lark: a worker thread did not stop in time; the process ends without its exit handlers\n", stderr);
    std::fflush(nullptr);
    _exit(status);
}

} // namespace lark

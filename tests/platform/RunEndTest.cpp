#include "platform/LKRunEnd.h"
#include "platform/LKWorkerThread.h"

#include "StepUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using namespace lark;

namespace {

using RunEndClock = std::chrono::steady_clock;

// Each worker of the table stops once, the last registered first, all asked before any is waited
// for; a removed one is not stopped, and one registered later waits for the next call. A worker
// that does not end in time makes that call, and every later one, answer false.
TEST(RunEndTest, StopsEachWorkerOnceAndTellsWhenOneIsLeft)
{
    // Whatever earlier tests of this process left registered goes first.
    LKRunEnd::stopWorkers();

    std::vector<std::string> calls;
    auto worker = [&calls](const std::string& name, bool ends) {
        return LKRunEnd::Worker { [&calls, name] { calls.push_back("stop " + name); },
            [&calls, name, ends](RunEndClock::time_point) {
                calls.push_back("wait " + name);
                return ends;
            } };
    };
    LKRunEnd::add(worker("a", true));
    const unsigned long removed = LKRunEnd::add(worker("b", true));
    LKRunEnd::add(worker("c", true));
    LKRunEnd::remove(removed);
    EXPECT_TRUE(LKRunEnd::stopWorkers());
    EXPECT_EQ(calls, (std::vector<std::string> { "stop c", "stop a", "wait c", "wait a" }));

    calls.clear();
    EXPECT_TRUE(LKRunEnd::stopWorkers());
    EXPECT_TRUE(calls.empty());

    LKRunEnd::add(worker("blocked", false));
    LKRunEnd::add({ [&calls] { calls.push_back("stop ended at once"); }, nullptr });
    EXPECT_FALSE(LKRunEnd::stopWorkers(std::chrono::milliseconds(10)));
    EXPECT_EQ(calls, (std::vector<std::string> { "stop ended at once", "stop blocked", "wait blocked" }));
    EXPECT_FALSE(LKRunEnd::stopWorkers());
}

// A worker thread is joined once its work has returned, and only then; a deadline that passes
// first leaves it running.
TEST(RunEndTest, WorkerThreadIsJoinedByADeadline)
{
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    LKWorkerThread thread;
    EXPECT_TRUE(thread.joinUntil(RunEndClock::now()));
    ASSERT_TRUE(thread.start([&] {
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(released.wait_for(lock, lark::testing::kEventWait, [&] { return release; }))
            << "the worker was not released within " << lark::testing::kEventWait.count() << " s";
    }));
    EXPECT_FALSE(thread.start([] {}));
    EXPECT_FALSE(thread.joinUntil(RunEndClock::now() + std::chrono::milliseconds(10)));
    EXPECT_FALSE(thread.finished());
    EXPECT_TRUE(thread.joinable());
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    released.notify_all();
    EXPECT_TRUE(thread.joinUntil(RunEndClock::now() + std::chrono::seconds(30)));
    EXPECT_FALSE(thread.joinable());
    EXPECT_TRUE(thread.finished());
    // Once joined it can run again.
    ASSERT_TRUE(thread.start([] {}));
    thread.join();
    EXPECT_TRUE(thread.finished());
}

} // namespace

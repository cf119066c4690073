#pragma once
// What stands in for the dispatch queues of the account SDK: a small pool of worker threads for
// the blocking exchanges, and a guarded queue of completions for the main thread that a per-frame
// callback of the director's scheduler empties one completion per frame.

#include <chrono>
#include <functional>

namespace lark::account {

class ZOLVDispatch {
public:
    // Any thread: the work runs on one of the workers.
    static void runInBackground(std::function<void()> work);
    // Any thread: the completion runs on the main thread.
    static void postToMain(std::function<void()> completion);

    // Main thread: runs the oldest completion; false when none was waiting.
    static bool runOneOnMain();
    // Main thread: has the director's scheduler run one completion every frame. Idempotent.
    static void attachToScheduler();

    // What waitForMainWork found.
    enum class MainWork { Waiting, Idle, TimedOut };
    // Blocks until a completion waits, no background work is left or the deadline has passed; the
    // greatest time point waits without a bound. For callers (tests, benchmarks) that drive the
    // main thread themselves.
    static MainWork waitForMainWork(std::chrono::steady_clock::time_point deadline);
};

} // namespace lark::account

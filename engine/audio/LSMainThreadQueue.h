#pragma once
// Work that other threads hand to the main thread: the music players' feeders post their finishes
// here, and the main run loop runs them at its next refresh.

#include <functional>

namespace lark {

class LSMainThreadQueue {
public:
    // Any thread.
    static void post(std::function<void()> work);
    // Main thread: runs what was posted before the call, in order.
    static void drain();
    // Main thread: has the main run loop drain the queue at every refresh from now on. Idempotent.
    static void attachToMainRunLoop();
};

} // namespace lark

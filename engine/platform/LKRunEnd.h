#pragma once
// Where the engine's worker threads (transfers, sockets, loaders, sound) say how to stop them, so
// that the host stops them all before any library's exit handler runs, however the run ends: a
// library cleaned up under a thread that still uses it crashes the process on its way out.

#include <chrono>
#include <functional>

namespace lark {

class LKRunEnd {
public:
    using Clock = std::chrono::steady_clock;

    // A worker ends once it has been stopped and waited for.
    struct Worker {
        // Asks it to stop and silences it: nothing of it reaches the scripts any more. Must not
        // block. Main thread.
        std::function<void()> stop;
        // Waits until it has ended (its thread joined) or the deadline has passed; true when it has
        // ended. Empty for a worker that stop has ended already. Main thread.
        std::function<bool(Clock::time_point deadline)> waitUntil;
    };

    // How long a run's end waits in all for the workers.
    static constexpr std::chrono::milliseconds kWaitLimit { 5000 };

    // Any thread. The token names the worker to remove.
    static unsigned long add(Worker worker);
    // Forgets a worker that ended by itself (its owner went); any thread. Nothing for a token that
    // is unknown or already stopped.
    static void remove(unsigned long token);

    // Main thread: stops every worker registered now, the last registered first, then waits for
    // them, at most the limit in all. Each worker is stopped once; workers registered later are
    // left to a later call. False when a worker did not end in time, in this call or an earlier
    // one: the process must then end without running the exit handlers.
    static bool stopWorkers(std::chrono::milliseconds limit = kWaitLimit);

    // Main thread, right before the process ends with status: writes the settings not yet written,
    // stops the workers, and ends the process at once, without the exit handlers, when one did not
    // stop in time.
    static void stopWorkersBeforeExit(int status);
};

} // namespace lark

#pragma once
// Waiting for what another thread, a socket or a process brings: steps (frames, a yield) until the
// condition holds, bounded by time on the steady clock. A count of steps would be no bound at all:
// headless frames run back to back, and a busy machine may take long to give the other side a turn.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <poll.h>
#include <thread>

namespace lark::testing {

// Generous: only a fault waits this long.
constexpr std::chrono::seconds kEventWait { 30 };

// Calls step, then yields, until done() holds or the wait has passed; whether done() held.
template <class Done, class Step>
bool stepUntil(Done&& done, Step&& step, std::chrono::steady_clock::duration wait = kEventWait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        step();
        std::this_thread::yield();
    }
    return true;
}

// Blocks until the descriptor has one of the events (a hang-up counts) or the deadline has
// passed; whether it has. A signal does not end the wait early.
inline bool pollUntil(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    using std::chrono::milliseconds;
    pollfd waiting = { fd, events, 0 };
    for (;;) {
        // Rounded up: poll must not end before the deadline.
        const auto left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
        const int ready
            = poll(&waiting, 1, static_cast<int>(std::clamp<milliseconds::rep>(left.count(), 0, INT_MAX)));
        if (ready >= 0 || errno != EINTR)
            return ready > 0;
    }
}

} // namespace lark::testing

#pragma once
// Waiting for what another thread, a socket or a process brings: steps (frames, a yield) until the
// condition holds, bounded by time on the steady clock. A count of steps would be no bound at all:
// headless frames run back to back, and a busy machine may take long to give the other side a turn.

#include <chrono>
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

} // namespace lark::testing

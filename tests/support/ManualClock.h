#pragma once
// A clock for tests: refreshes come when asked, time moves only when a test moves it, and the clock
// is the engine's clock for as long as it lives.

#include "platform/LKClock.h"

namespace lark::testing {

class ManualClock : public LKClock {
public:
    explicit ManualClock(int64_t start = 0)
        : m_now(start)
    {
        LKClock::setCurrent(this);
    }
    ~ManualClock() override { LKClock::setCurrent(nullptr); }

    int64_t now() override { return m_now; }
    void waitForRefresh() override { ++refreshes; }
    void frameWillBegin() override { ++framesBegun; }

    void advance(int64_t microseconds) { m_now += microseconds; }

    int refreshes = 0;
    int framesBegun = 0;

private:
    int64_t m_now;
};

} // namespace lark::testing

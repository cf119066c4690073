/*
 * Chooses the clock in use, falling back to one process-wide display clock. It paces the display
 * clock at 60 Hz and gives the fixed-step clock a time of frame count times step.
 */
#include "platform/LKClock.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace lark {

namespace {

LKClock* s_currentClock = nullptr;

LKDisplayClock& displayClock()
{
    static LKDisplayClock clock;
    return clock;
}

int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t wallMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

LKClock* LKClock::current()
{
    return s_currentClock ? s_currentClock : &displayClock();
}

void LKClock::setCurrent(LKClock* clock)
{
    s_currentClock = clock;
}

int64_t LKDisplayClock::now()
{
    return wallMicroseconds();
}

void LKDisplayClock::waitForRefresh()
{
    const int64_t period = 1000000000 / kRefreshesPerSecond;
    int64_t now = steadyNanoseconds();
    // The next refresh moves on by exactly one period while waits keep up; on the first wait, or
    // when more than a period late, it restarts from now. Due at 100 ms, a wait at 110 ms sleeps
    // until about 116.7 ms.
    if (m_nextRefresh == 0 || now > m_nextRefresh + period)
        m_nextRefresh = now + period;
    else
        m_nextRefresh += period;
    std::this_thread::sleep_for(std::chrono::nanoseconds(m_nextRefresh - now));
}

LKFixedStepClock::LKFixedStepClock(double stepSeconds, bool paced)
    : LKFixedStepClock(stepSeconds, paced, wallMicroseconds())
{
}

LKFixedStepClock::LKFixedStepClock(double stepSeconds, bool paced, int64_t start)
    : m_start(start)
    , m_stepMicroseconds(std::isfinite(stepSeconds) && stepSeconds > 0.0 ? stepSeconds * 1e6 : 0.0)
    , m_paced(paced)
{
}

int64_t LKFixedStepClock::now()
{
    return m_start + std::llround(static_cast<double>(m_frames) * m_stepMicroseconds);
}

void LKFixedStepClock::waitForRefresh()
{
    if (m_paced)
        LKDisplayClock::waitForRefresh();
}

void LKFixedStepClock::frameWillBegin()
{
    ++m_frames;
}

} // namespace lark

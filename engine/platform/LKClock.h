#pragma once
// The clock the engine runs on: the time of day the director measures frames with, and the screen
// refreshes that pace the frame driver. Deterministic runs and tests put in a clock of their own.

#include <cstdint>

namespace lark {

class LKClock {
public:
    virtual ~LKClock() { }

    // Wall time in microseconds since the epoch.
    virtual int64_t now() = 0;
    // Returns at the next screen refresh.
    virtual void waitForRefresh() = 0;
    // The frame driver is about to draw a frame.
    virtual void frameWillBegin() { }

    // The clock in use; the display clock until another is set. Not owned; null restores the
    // display clock. Main thread only.
    static LKClock* current();
    static void setCurrent(LKClock* clock);
};

// The system's wall time, with refreshes at a steady 60 a second. A refresh that is already past
// when waited for is dropped, as a display drops the refreshes a slow frame missed.
class LKDisplayClock : public LKClock {
public:
    static constexpr int kRefreshesPerSecond = 60;

    int64_t now() override;
    void waitForRefresh() override;

private:
    // Steady-clock nanoseconds of the next refresh; 0 before the first wait.
    int64_t m_nextRefresh = 0;
};

// Time that moves only when a frame begins, by a fixed step, so that runs are deterministic. The
// time at the n-th frame is the start plus n steps, rounded to the microsecond. Unpaced, refreshes
// come at once and frames are drawn back to back.
class LKFixedStepClock : public LKDisplayClock {
public:
    // The step must be positive and finite. The start defaults to the wall time now.
    LKFixedStepClock(double stepSeconds, bool paced);
    LKFixedStepClock(double stepSeconds, bool paced, int64_t start);

    int64_t now() override;
    void waitForRefresh() override;
    void frameWillBegin() override;

    uint64_t frames() const { return m_frames; }

private:
    int64_t m_start;
    double m_stepMicroseconds;
    bool m_paced;
    uint64_t m_frames = 0;
};

} // namespace lark

#pragma once
// Actions that animate the percentage of a progress timer: to a target from wherever the timer is,
// or between two given percentages. On any other target they do nothing.

#include "actions/LKActionInterval.h"

namespace lark {

class LKProgressTo : public LKActionInterval {
public:
    LKProgressTo();
    ~LKProgressTo() override;

    // Autoreleased.
    static LKProgressTo* create(float duration, float percent);
    bool initWithDuration(float duration, float percent);

    LKObject* copyWithZone(LKZone* zone) override;
    // A timer at exactly 100 starts again from 0.
    void startWithTarget(LKNode* target) override;
    void update(float time) override;

protected:
    float m_fTo;
    float m_fFrom;
};

class LKProgressFromTo : public LKActionInterval {
public:
    LKProgressFromTo();
    ~LKProgressFromTo() override;

    // Autoreleased.
    static LKProgressFromTo* create(float duration, float fromPercentage, float toPercentage);
    bool initWithDuration(float duration, float fromPercentage, float toPercentage);

    LKObject* copyWithZone(LKZone* zone) override;
    // From the end percentage to the start one over the same time.
    LKActionInterval* reverse() override;
    void startWithTarget(LKNode* target) override;
    void update(float time) override;

protected:
    float m_fTo;
    float m_fFrom;
};

} // namespace lark

#pragma once
// A frame runner for ease actions: a traced inner action and the time an ease hands it.

#include "ActionTestSupport.h"
#include "FrameRunner.h"

#include "actions/LKActionEase.h"

namespace lark::testing {

class EaseRunnerTest : public FrameRunnerTest {
protected:
    TracingInterval* inner(float duration = 2) { return TracingInterval::create("inner", &log, duration); }

    // The time the ease hands its inner action for t.
    static float handed(LKActionEase* ease, float t)
    {
        auto* traced = static_cast<TracingInterval*>(ease->getInnerAction());
        ease->update(t);
        return traced->times.back();
    }

    Log log;
};

} // namespace lark::testing

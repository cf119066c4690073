#pragma once
// A native type for the binding generator's forms that the core declarations do not use yet:
// constant-reference results, optional out-parameters, const value arguments, class constants,
// class functions and hand-written wrappers.

#include "base/LKTypes.h"

namespace lark::testing {

struct Probe {
    lkColor3B color { 1, 2, 3 };
    float x = 4;
    float y = 5;

    const lkColor3B& getColor() const { return color; }
    void setColor(const lkColor3B& c) { color = c; }
    void getXY(float* outX, float* outY) const
    {
        *outX = x;
        *outY = y;
    }
    static int twice(int value) { return 2 * value; }
};

struct ProbeTag {
};

} // namespace lark::testing

#pragma once
// A native type for the binding generator's forms that the core declarations do not use yet:
// constant-reference results, optional out-parameters, const value arguments, class constants,
// class functions and hand-written wrappers; const selves, enumerations bound as values, string
// out-parameters, base parts and functions without the nil test.

#include "base/LKTypes.h"

#include <string>

namespace lark::testing {

enum ProbeAlign {
    kProbeAlignNone,
    kProbeAlignLeft,
    kProbeAlignRight,
};

struct ProbeFirst {
    int first = 1;
};

struct ProbeBase {
    int baseValue = 11;
};

struct Probe : ProbeFirst, ProbeBase {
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

    ProbeAlign align = kProbeAlignLeft;
    ProbeAlign getAlign() const { return align; }
    void setAlign(ProbeAlign a) { align = a; }
    void describeInto(std::string& text) const { text += "!"; }
    static int baseValueOf(ProbeBase* base) { return base ? base->baseValue : -1; }
};

struct ProbeTag {
};

} // namespace lark::testing

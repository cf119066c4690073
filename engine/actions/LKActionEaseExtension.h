#pragma once
// The UI editor's extra eases: a cubic Bézier with four control values and the quadratic, cubic,
// quartic, quintic and circular curves. Each hands its inner action a reshaped time; reversing
// keeps the curve (only the Bézier's control values turn round).

#include "actions/LKActionEase.h"

namespace lark::extension {

class LKEaseBezierAction : public LKActionEase {
public:
    LKEaseBezierAction();

    // The control values start at 0; set them with setBezierParamer.
    static LKEaseBezierAction* create(LKActionInterval* action);
    virtual void setBezierParamer(float p0, float p1, float p2, float p3);

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;

protected:
    float m_p0;
    float m_p1;
    float m_p2;
    float m_p3;
};

#define LK_DECLARE_CURVE_EASE(Class)                                                                         \
    class Class : public LKActionEase {                                                                      \
    public:                                                                                                  \
        static Class* create(LKActionInterval* action);                                                      \
        LKObject* copyWithZone(LKZone* zone) override;                                                       \
        void update(float time) override;                                                                    \
        LKActionInterval* reverse() override;                                                                \
    };

LK_DECLARE_CURVE_EASE(LKEaseQuadraticActionIn)
LK_DECLARE_CURVE_EASE(LKEaseQuadraticActionOut)
LK_DECLARE_CURVE_EASE(LKEaseQuadraticActionInOut)
LK_DECLARE_CURVE_EASE(LKEaseQuarticActionIn)
LK_DECLARE_CURVE_EASE(LKEaseQuarticActionInOut)
LK_DECLARE_CURVE_EASE(LKEaseQuinticActionIn)
LK_DECLARE_CURVE_EASE(LKEaseQuinticActionOut)
LK_DECLARE_CURVE_EASE(LKEaseQuinticActionInOut)
LK_DECLARE_CURVE_EASE(LKEaseCircleActionIn)
LK_DECLARE_CURVE_EASE(LKEaseCircleActionOut)
LK_DECLARE_CURVE_EASE(LKEaseCircleActionInOut)
LK_DECLARE_CURVE_EASE(LKEaseCubicActionIn)
LK_DECLARE_CURVE_EASE(LKEaseCubicActionOut)
LK_DECLARE_CURVE_EASE(LKEaseCubicActionInOut)

#undef LK_DECLARE_CURVE_EASE

} // namespace lark::extension

// The UI editor's extra eases: their curves in single precision, the Bézier's control values,
// reversing (same curve, the inner action reversed) and copying.

#include "ActionTestSupport.h"
#include "EaseRunner.h"

#include "actions/LKActionEaseExtension.h"
#include "actions/LKPropertyActions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

using namespace lark;
using lark::extension::LKEaseBezierAction;
using lark::extension::LKEaseQuadraticActionIn;
using lark::extension::LKEaseQuadraticActionOut;
using lark::extension::LKEaseQuadraticActionInOut;
using lark::extension::LKEaseQuarticActionIn;
using lark::extension::LKEaseQuarticActionInOut;
using lark::extension::LKEaseQuinticActionIn;
using lark::extension::LKEaseQuinticActionOut;
using lark::extension::LKEaseQuinticActionInOut;
using lark::extension::LKEaseCircleActionIn;
using lark::extension::LKEaseCircleActionOut;
using lark::extension::LKEaseCircleActionInOut;
using lark::extension::LKEaseCubicActionIn;
using lark::extension::LKEaseCubicActionOut;
using lark::extension::LKEaseCubicActionInOut;
using lark::testing::Log;
using lark::testing::TracingInterval;

namespace {

// One extra ease: build wraps the fixture's inner interval in it, and curve is its formula written
// out here, against which the handed() values are checked.
struct ExtraEaseCase {
    const char* name;
    std::function<LKActionEase*(LKActionInterval*)> build;
    std::function<float(float)> curve;
};

// Cubic Bézier in Bernstein form over four control values; with (0, 0.2, 0.9, 1) at t = 0.5, u =
// 0.5 and the four terms give 0 + 0.075 + 0.3375 + 0.125 = 0.5375.
float bezierCurve(float t, float p0, float p1, float p2, float p3)
{
    const float u = 1 - t;
    return powf(u, 3) * p0 + 3 * t * powf(u, 2) * p1 + 3 * powf(t, 2) * u * p2 + powf(t, 3) * p3;
}

// Creates the Bézier ease and then sets its four control values; without the second call the ease
// has none set, a case tested below.
LKEaseBezierAction* bezier(LKActionInterval* inner, float p0, float p1, float p2, float p3)
{
    LKEaseBezierAction* ease = LKEaseBezierAction::create(inner);
    ease->setBezierParamer(p0, p1, p2, p3);
    return ease;
}

// Each curve written out from its formula.
std::vector<ExtraEaseCase> extraEaseCases()
{
    return {
        { "bezier (0, 0.2, 0.9, 1)",
            [](LKActionInterval* a) -> LKActionEase* { return bezier(a, 0, 0.2f, 0.9f, 1); },
            [](float t) { return bezierCurve(t, 0, 0.2f, 0.9f, 1); } },
        { "quadratic in",
            [](LKActionInterval* a) -> LKActionEase* { return LKEaseQuadraticActionIn::create(a); },
            [](float t) { return t * t; } },
        { "quadratic out",
            [](LKActionInterval* a) -> LKActionEase* { return LKEaseQuadraticActionOut::create(a); },
            [](float t) { return -t * (t - 2); } },
        { "quadratic in-out",
            [](LKActionInterval* a) -> LKActionEase* { return LKEaseQuadraticActionInOut::create(a); },
            [](float t) {
                // Doubling t splits the curve at its middle; t = 0.75 gives u = 1.5 and
                // -0.5·((0.5)(-1.5) - 1) = 0.875, the mirror of 0.125 at t = 0.25.
                const float u = 2 * t;
                return u < 1 ? 0.5f * u * u : -0.5f * ((u - 1) * (u - 3) - 1);
            } },
        { "quartic in", [](LKActionInterval* a) -> LKActionEase* { return LKEaseQuarticActionIn::create(a); },
            [](float t) { return powf(t, 4); } },
        { "quartic in-out",
            [](LKActionInterval* a) -> LKActionEase* { return LKEaseQuarticActionInOut::create(a); },
            [](float t) {
                const float u = 2 * t;
                // At t = 0.75, u = 1.5 and the second branch gives 1 - 0.5·0.5⁴ = 0.96875.
                return u < 1 ? 0.5f * powf(u, 4) : 1 - 0.5f * powf(u - 2, 4);
            } },
        { "quintic in", [](LKActionInterval* a) -> LKActionEase* { return LKEaseQuinticActionIn::create(a); },
            [](float t) { return powf(t, 5); } },
        { "quintic out",
            [](LKActionInterval* a) -> LKActionEase* { return LKEaseQuinticActionOut::create(a); },
            [](float t) { return powf(t - 1, 5) + 1; } },
        { "quintic in-out",
            [](LKActionInterval* a) -> LKActionEase* { return LKEaseQuinticActionInOut::create(a); },
            [](float t) {
                const float u = 2 * t;
                return u < 1 ? 0.5f * powf(u, 5) : 1 + 0.5f * powf(u - 2, 5);
            } },
        { "circle in", [](LKActionInterval* a) -> LKActionEase* { return LKEaseCircleActionIn::create(a); },
            [](float t) { return 1 - sqrtf(1 - t * t); } },
        { "circle out", [](LKActionInterval* a) -> LKActionEase* { return LKEaseCircleActionOut::create(a); },
            [](float t) { return sqrtf(1 - (t - 1) * (t - 1)); } },
        { "circle in-out",
            [](LKActionInterval* a) -> LKActionEase* { return LKEaseCircleActionInOut::create(a); },
            [](float t) {
                // Each half is a quarter circle; t = 0.25 gives u = 0.5 and -0.5·(√0.75 - 1),
                // about 0.067.
                const float u = 2 * t;
                if (u < 1)
                    return -0.5f * (sqrtf(1 - u * u) - 1);
                return 0.5f * (sqrtf(1 - (u - 2) * (u - 2)) + 1);
            } },
        { "cubic in", [](LKActionInterval* a) -> LKActionEase* { return LKEaseCubicActionIn::create(a); },
            [](float t) { return powf(t, 3); } },
        { "cubic out", [](LKActionInterval* a) -> LKActionEase* { return LKEaseCubicActionOut::create(a); },
            [](float t) { return powf(t - 1, 3) + 1; } },
        { "cubic in-out",
            [](LKActionInterval* a) -> LKActionEase* { return LKEaseCubicActionInOut::create(a); },
            [](float t) {
                const float u = 2 * t;
                // The second branch shifts by 2 so that u = 2 gives exactly 1.
                return u < 1 ? 0.5f * powf(u, 3) : 0.5f * (powf(u - 2, 3) + 2);
            } },
    };
}

class ActionEaseExtensionTest : public lark::testing::EaseRunnerTest {};

// The samples include both ends and 0.5, where every in-out curve switches branch, with points
// close on each side of it.
const float kSamples[] = { 0, 0.05f, 0.1f, 0.25f, 0.3f, 0.45f, 0.5f, 0.55f, 0.7f, 0.75f, 0.9f, 0.99f, 1 };

TEST_F(ActionEaseExtensionTest, EveryCurveAtSampleTimesWithItsEnds)
{
    for (const ExtraEaseCase& c : extraEaseCases()) {
        LKActionEase* ease = c.build(inner());
        ASSERT_NE(ease, nullptr) << c.name;
        // Every extra ease is expected to report a duration of 2, whatever its curve.
        EXPECT_FLOAT_EQ(ease->getDuration(), 2.0f) << c.name;
        for (float t : kSamples)
            EXPECT_NEAR(handed(ease, t), c.curve(t), 2e-6f) << c.name << " at t = " << t;
        EXPECT_NEAR(handed(ease, 0), 0.0f, 1e-6f) << c.name;
        EXPECT_NEAR(handed(ease, 1), 1.0f, 1e-6f) << c.name;
    }
    // Every in-out curve must give exactly 0.5 at its midpoint; for the Bézier (0, 0, 1, 1) at t =
    // 0.5 the four terms are 0, 0, 0.375 and 0.125.
    const struct {
        const char* name;
        std::function<LKActionEase*(LKActionInterval*)> build;
    } halves[] = {
        { "quadratic",
            [](LKActionInterval* a) -> LKActionEase* { return LKEaseQuadraticActionInOut::create(a); } },
        { "quartic",
            [](LKActionInterval* a) -> LKActionEase* { return LKEaseQuarticActionInOut::create(a); } },
        { "quintic",
            [](LKActionInterval* a) -> LKActionEase* { return LKEaseQuinticActionInOut::create(a); } },
        { "cubic", [](LKActionInterval* a) -> LKActionEase* { return LKEaseCubicActionInOut::create(a); } },
        { "circle", [](LKActionInterval* a) -> LKActionEase* { return LKEaseCircleActionInOut::create(a); } },
        { "bezier (0, 0, 1, 1)", [](LKActionInterval* a) -> LKActionEase* { return bezier(a, 0, 0, 1, 1); } },
    };
    for (const auto& c : halves)
        EXPECT_FLOAT_EQ(handed(c.build(inner()), 0.5f), 0.5f) << c.name;
    // A curve from a nested ease may be handed times outside [0, 1]: no root of a negative number.
    EXPECT_FALSE(std::isnan(handed(LKEaseCircleActionIn::create(inner()), 1.5f)));
    // At -0.5 the written circle-out formula would take the root of 1 - 2.25; the ease must still
    // give a number.
    EXPECT_FALSE(std::isnan(handed(LKEaseCircleActionOut::create(inner()), -0.5f)));
}

TEST_F(ActionEaseExtensionTest, ABezierWhoseValuesWereNeverSetHoldsItsActionAtTheStart)
{
    auto* mover = LKMoveTo::create(1, LKPoint(100, 40));
    // No control values are set, so the eased time stays at the start and the mover must stay at
    // the origin through three frames of 0.3.
    run(LKEaseBezierAction::create(mover));
    for (int i = 0; i < 3; ++i) {
        frame(0.3f);
        EXPECT_FLOAT_EQ(node->getPositionX(), 0) << "frame " << i;
        EXPECT_FLOAT_EQ(node->getPositionY(), 0) << "frame " << i;
    }
    // Creating an extra ease without an inner action gives null.
    EXPECT_EQ(LKEaseBezierAction::create(nullptr), nullptr);
    EXPECT_EQ(LKEaseQuinticActionOut::create(nullptr), nullptr);
}

TEST_F(ActionEaseExtensionTest, ReversesKeepTheCurveAndCopiesFollowIt)
{
    for (const ExtraEaseCase& c : extraEaseCases()) {
        LKActionEase* ease = c.build(inner());
        // The reverse must be the same ease type wrapped around the inner action's own reverse,
        // which the tracing interval names inner.reversed.
        auto* reversed = dynamic_cast<LKActionEase*>(ease->reverse());
        ASSERT_NE(reversed, nullptr) << c.name;
        EXPECT_EQ(typeid(*reversed), typeid(*ease)) << c.name;
        EXPECT_EQ(static_cast<TracingInterval*>(reversed->getInnerAction())->name, "inner.reversed")
            << c.name;

        auto* copy = static_cast<LKActionEase*>(ease->copy());
        // copy() gives a reference the test owns, so it is autoreleased here rather than released
        // after use.
        copy->autorelease();
        EXPECT_EQ(typeid(*copy), typeid(*ease)) << c.name;
        // The copy must hold its own inner action, not share the one it was copied from.
        EXPECT_NE(copy->getInnerAction(), ease->getInnerAction()) << c.name;
        for (float t : kSamples) {
            // The Bézier is left out here because its reverse reorders its control values, which
            // is checked below.
            if (typeid(*ease) != typeid(LKEaseBezierAction)) {
                EXPECT_FLOAT_EQ(handed(reversed, t), c.curve(t)) << c.name << " reversed at t = " << t;
            }
            EXPECT_FLOAT_EQ(handed(copy, t), c.curve(t)) << c.name << " copied at t = " << t;
        }
    }

    // The Bézier's reverse takes its control values in opposite order.
    auto* reversed = static_cast<LKActionEase*>(bezier(inner(), 0, 0.2f, 0.9f, 1)->reverse());
    for (float t : kSamples)
        EXPECT_FLOAT_EQ(handed(reversed, t), bezierCurve(t, 1, 0.9f, 0.2f, 0)) << "t = " << t;

    // An inner action without a reverse gives none.
    TracingInterval* oneWay = inner();
    // With the inner action marked not reversible, reverse() must give null.
    oneWay->reversible = false;
    EXPECT_EQ(LKEaseCubicActionIn::create(oneWay)->reverse(), nullptr);
}

} // namespace

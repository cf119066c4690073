/*
 * Checks the library's standard eases against their formulas written out in single precision. The
 * tests cover each curve at sample times, known points and edge values, zero rates and periods,
 * which type and parameter each reverse takes, and that copies keep their own inner action. Curves
 * are read through handed() on an ease wrapped around the fixture's tracing inner interval, and
 * one test runs eased moves under the action manager. The reference curves here, bounce and the
 * elastic helpers included, are the yardstick, so changing one changes what every matching case
 * expects.
 */
#include "ActionTestSupport.h"
#include "EaseRunner.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

using namespace lark;
using lark::testing::Log;
using lark::testing::TracingInterval;

namespace {

using Curve = std::function<float(float)>;
using EaseBuilder = std::function<LKActionEase*(LKActionInterval*)>;

// The curves written out directly from their formulas, in single precision.
float bounce(float x)
{
    // Piecewise parabolas whose thresholds are compared in double precision, as the library is
    // checked to do at the end of KnownValuesOfTheCurves; bounce(0.5) falls in the second piece:
    // 7.5625·(0.5 - 0.54545456)² + 0.75 = 0.765625.
    const double d = x;
    if (d < 1 / 2.75)
        return 7.5625f * x * x;
    if (d < 2 / 2.75)
        return 7.5625f * (x - 0.54545456f) * (x - 0.54545456f) + 0.75f;
    if (d < 2.5 / 2.75)
        return 7.5625f * (x - 0.8181818f) * (x - 0.8181818f) + 0.9375f;
    return 7.5625f * (x - 0.95454544f) * (x - 0.95454544f) + 0.984375f;
}

float elasticIn(float t, float period)
{
    // Both ends return t exactly, so the curve meets 0 and 1 without the error of the sine term.
    if (t == 0 || t == 1)
        return t;
    const float u = t - 1;
    return exp2f(10 * u) * sinf(-2 * 3.1415927f * (u - period / 4) / period);
}

float elasticOut(float t, float period)
{
    if (t == 0 || t == 1)
        return t;
    return exp2f(-10 * t) * sinf(2 * 3.1415927f * (t - period / 4) / period) + 1;
}

float elasticInOut(float t, float period)
{
    if (t == 0 || t == 1)
        return t;
    // Doubling maps t to u in [-1, 1]; the negative half is a halved in-curve, and the positive
    // half a halved out-curve raised by 1, both shifted by a quarter period.
    const float u = 2 * t - 1;
    const float s = period / 4;
    if (u < 0)
        return -0.5f * exp2f(10 * u) * sinf(2 * 3.1415927f * (u - s) / period);
    return 0.5f * exp2f(-10 * u) * sinf(2 * 3.1415927f * (u - s) / period) + 1;
}

// One standard ease: how to wrap the inner interval, and the reference curve its handed() values
// must match.
struct EaseCase {
    const char* name;
    EaseBuilder build;
    Curve curve;
};

std::vector<EaseCase> easeCases()
{
    // Entries whose curve is plain t (the base ease, the rate ease, elastic and bounce) are the
    // bases without a curve; their handed time must equal t.
    return {
        { "ease", [](LKActionInterval* a) { return LKActionEase::create(a); }, [](float t) { return t; } },
        { "rate", [](LKActionInterval* a) { return LKEaseRateAction::create(a, 3); },
            [](float t) { return t; } },
        { "in 2", [](LKActionInterval* a) { return LKEaseIn::create(a, 2); },
            [](float t) { return powf(t, 2); } },
        { "in 0.5", [](LKActionInterval* a) { return LKEaseIn::create(a, 0.5f); },
            [](float t) { return powf(t, 0.5f); } },
        { "out 3", [](LKActionInterval* a) { return LKEaseOut::create(a, 3); },
            [](float t) { return powf(t, 1 / 3.0f); } },
        { "in-out 2", [](LKActionInterval* a) { return LKEaseInOut::create(a, 2); },
            [](float t) {
                const float u = 2 * t;
                // In-out 2 at t = 0.75 gives u = 1.5 and 1 - 0.5·0.5² = 0.875, matching the known
                // value below.
                return u < 1 ? 0.5f * powf(u, 2) : 1 - 0.5f * powf(2 - u, 2);
            } },
        { "exponential in", [](LKActionInterval* a) { return LKEaseExponentialIn::create(a); },
            [](float t) { return t == 0 ? 0 : exp2f(10 * (t - 1)) - 0.001f; } },
        { "exponential out", [](LKActionInterval* a) { return LKEaseExponentialOut::create(a); },
            [](float t) { return t == 1 ? 1 : 1 - exp2f(-10 * t); } },
        { "exponential in-out", [](LKActionInterval* a) { return LKEaseExponentialInOut::create(a); },
            [](float t) {
                const float u = 2 * t;
                // At t = 0 this gives 0.5·2⁻¹⁰ = 0.00048828125, and at t = 1 it gives 0.5·(2 -
                // 2⁻¹⁰) = 0.99951171875, so neither end is exact, as the known values expect.
                return u < 1 ? 0.5f * exp2f(10 * (u - 1)) : 0.5f * (2 - exp2f(-10 * (u - 1)));
            } },
        { "sine in", [](LKActionInterval* a) { return LKEaseSineIn::create(a); },
            [](float t) { return 1 - cosf(t * 1.5707964f); } },
        { "sine out", [](LKActionInterval* a) { return LKEaseSineOut::create(a); },
            [](float t) { return sinf(t * 1.5707964f); } },
        { "sine in-out", [](LKActionInterval* a) { return LKEaseSineInOut::create(a); },
            [](float t) { return -0.5f * (cosf(3.1415927f * t) - 1); } },
        { "elastic", [](LKActionInterval* a) { return LKEaseElastic::create(a); },
            [](float t) { return t; } },
        { "elastic in", [](LKActionInterval* a) { return LKEaseElasticIn::create(a); },
            [](float t) { return elasticIn(t, 0.3f); } },
        { "elastic in 0.5", [](LKActionInterval* a) { return LKEaseElasticIn::create(a, 0.5f); },
            [](float t) { return elasticIn(t, 0.5f); } },
        { "elastic out", [](LKActionInterval* a) { return LKEaseElasticOut::create(a); },
            [](float t) { return elasticOut(t, 0.3f); } },
        { "elastic in-out 0.6", [](LKActionInterval* a) { return LKEaseElasticInOut::create(a, 0.6f); },
            [](float t) { return elasticInOut(t, 0.6f); } },
        { "bounce", [](LKActionInterval* a) { return LKEaseBounce::create(a); }, [](float t) { return t; } },
        { "bounce in", [](LKActionInterval* a) { return LKEaseBounceIn::create(a); },
            [](float t) { return 1 - bounce(1 - t); } },
        { "bounce out", [](LKActionInterval* a) { return LKEaseBounceOut::create(a); }, bounce },
        { "bounce in-out", [](LKActionInterval* a) { return LKEaseBounceInOut::create(a); },
            [](float t) {
                // Each half reuses bounce on a doubled time; t = 0.25 gives 0.5·(1 - bounce(0.5))
                // = 0.5·0.234375 = 0.1171875.
                return t < 0.5f ? 0.5f * (1 - bounce(1 - 2 * t)) : 0.5f * bounce(2 * t - 1) + 0.5f;
            } },
        { "back in", [](LKActionInterval* a) { return LKEaseBackIn::create(a); },
            [](float t) { return t * t * (2.70158f * t - 1.70158f); } },
        { "back out", [](LKActionInterval* a) { return LKEaseBackOut::create(a); },
            [](float t) {
                const float u = t - 1;
                // Back out mirrors back in: u = t - 1 flips the sign of the linear term, and t = 0
                // gives u = -1, so 1·(-1) + 1 = 0 exactly.
                return u * u * (2.70158f * u + 1.70158f) + 1;
            } },
        { "back in-out", [](LKActionInterval* a) { return LKEaseBackInOut::create(a); },
            [](float t) {
                const float u = 2 * t;
                if (u < 1)
                    return 0.5f * u * u * (3.5949094f * u - 2.5949094f);
                const float v = u - 2;
                return 0.5f * v * v * (3.5949094f * v + 2.5949094f) + 1;
            } },
    };
}

class ActionEaseTest : public lark::testing::EaseRunnerTest {};

TEST_F(ActionEaseTest, EveryCurveAtSampleTimes)
{
    // Sample times straddle each bounce threshold and the 0.5 split of the in-out curves.
    const float samples[] = { 0, 0.05f, 0.1f, 0.2f, 0.25f, 0.3f, 0.36f, 0.45f, 0.5f, 0.55f, 0.7f, 0.75f, 0.8f,
        0.9f, 0.95f, 0.99f, 1 };
    for (const EaseCase& c : easeCases()) {
        LKActionEase* ease = c.build(inner());
        ASSERT_NE(ease, nullptr) << c.name;
        EXPECT_FLOAT_EQ(ease->getDuration(), 2.0f) << c.name;
        for (float t : samples)
            EXPECT_NEAR(handed(ease, t), c.curve(t), 2e-6f) << c.name << " at t = " << t;
    }
}

TEST_F(ActionEaseTest, KnownValuesOfTheCurves)
{
    // Points worth pinning: branch boundaries, both ends, and the exponential curves whose ends
    // are not exactly 0 and 1.
    const struct {
        const char* name;
        EaseBuilder build;
        float t;
        float expected;
    } cases[] = {
        { "in 2 halves to a quarter", [](LKActionInterval* a) { return LKEaseIn::create(a, 2); }, 0.5f,
            0.25f },
        { "in-out 2 at 0.25", [](LKActionInterval* a) { return LKEaseInOut::create(a, 2); }, 0.25f, 0.125f },
        { "in-out 2 at 0.5 takes the second branch",
            [](LKActionInterval* a) { return LKEaseInOut::create(a, 2); }, 0.5f, 0.5f },
        { "in-out 2 at 0.75", [](LKActionInterval* a) { return LKEaseInOut::create(a, 2); }, 0.75f, 0.875f },
        { "exponential in at 0", [](LKActionInterval* a) { return LKEaseExponentialIn::create(a); }, 0, 0 },
        { "exponential in at 1", [](LKActionInterval* a) { return LKEaseExponentialIn::create(a); }, 1,
            0.999f },
        { "exponential out at 0", [](LKActionInterval* a) { return LKEaseExponentialOut::create(a); }, 0, 0 },
        { "exponential out at 1", [](LKActionInterval* a) { return LKEaseExponentialOut::create(a); }, 1, 1 },
        { "exponential in-out at 0", [](LKActionInterval* a) { return LKEaseExponentialInOut::create(a); }, 0,
            0.00048828125f },
        { "exponential in-out at 1", [](LKActionInterval* a) { return LKEaseExponentialInOut::create(a); }, 1,
            0.99951171875f },
        { "bounce out at 0", [](LKActionInterval* a) { return LKEaseBounceOut::create(a); }, 0, 0 },
        { "bounce out at 0.5", [](LKActionInterval* a) { return LKEaseBounceOut::create(a); }, 0.5f,
            0.765625f },
        { "bounce out at 1", [](LKActionInterval* a) { return LKEaseBounceOut::create(a); }, 1, 1 },
        { "back in at 1", [](LKActionInterval* a) { return LKEaseBackIn::create(a); }, 1, 1 },
        { "back out at 0", [](LKActionInterval* a) { return LKEaseBackOut::create(a); }, 0, 0 },
        { "sine in-out at 0.5", [](LKActionInterval* a) { return LKEaseSineInOut::create(a); }, 0.5f, 0.5f },
        { "elastic out passes 0 through", [](LKActionInterval* a) { return LKEaseElasticOut::create(a); }, 0,
            0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(handed(c.build(inner()), c.t), c.expected, 1e-6f) << c.name;

    // The back curve dips to about -0.1 near t = 0.41990 and crosses 0 again near t = 0.62985.
    LKActionEase* back = LKEaseBackIn::create(inner());
    // Back in at 0.4199: t²·(2.70158t - 1.70158) = 0.1763·(-0.5672), about -0.1; the curve is 0
    // again at 1.70158 / 2.70158, about 0.62985, hence the pair of checks either side.
    EXPECT_NEAR(handed(back, 0.4199f), -0.1f, 1e-4f);
    EXPECT_LT(handed(back, 0.6298f), 0);
    EXPECT_GT(handed(back, 0.6299f), 0);

    // The bounce thresholds are compared in double precision: the float just above 1/2.75 is past it.
    const float past = std::nextafter(static_cast<float>(1 / 2.75), 1.0f);
    EXPECT_NEAR(
        LKEaseBounce::bounceTime(past), 7.5625f * (past - 0.54545456f) * (past - 0.54545456f) + 0.75f, 1e-6f);
}

TEST_F(ActionEaseTest, ElasticInOutWithPeriodZeroTakesPointFourFiveFromItsFirstInnerUpdate)
{
    // Handing the ends leaves a period of 0 unchanged; the first update inside (0, 1) sets it to
    // 1.5 times that time, here 0.3·1.5, which is 0.45000002f in float.
    auto* ease = static_cast<LKEaseElasticInOut*>(LKEaseElasticInOut::create(inner(), 0));
    EXPECT_EQ(handed(ease, 0), 0.0f);
    EXPECT_EQ(handed(ease, 1), 1.0f);
    EXPECT_EQ(ease->getPeriod(), 0.0f);

    EXPECT_NEAR(handed(ease, 0.3f), elasticInOut(0.3f, 0.45000002f), 1e-6f);
    EXPECT_EQ(ease->getPeriod(), 0.3f * 1.5f);
    // The later update at 0.7 must keep the period at 0.45 rather than compute it again from 0.7.
    EXPECT_NEAR(handed(ease, 0.7f), elasticInOut(0.7f, 0.45000002f), 1e-6f);

    // Copy and reverse both carry the period set by that first update.
    auto* copy = static_cast<LKEaseElasticInOut*>(ease->copy());
    EXPECT_EQ(copy->getPeriod(), 0.3f * 1.5f);
    copy->release();
    auto* reverse = static_cast<LKEaseElasticInOut*>(ease->reverse());
    EXPECT_EQ(reverse->getPeriod(), 0.3f * 1.5f);
}

TEST_F(ActionEaseTest, ZeroRatesAndPeriodsGiveNumbers)
{
    // Rate or period 0 means dividing by zero or raising to an infinite power in the written
    // formulas; every curve and its reverse must still give numbers at these times.
    const EaseBuilder builders[] = {
        [](LKActionInterval* a) { return LKEaseIn::create(a, 0); },
        [](LKActionInterval* a) { return LKEaseOut::create(a, 0); },
        [](LKActionInterval* a) { return LKEaseInOut::create(a, 0); },
        [](LKActionInterval* a) { return LKEaseElasticIn::create(a, 0); },
        [](LKActionInterval* a) { return LKEaseElasticOut::create(a, 0); },
    };
    for (const EaseBuilder& build : builders) {
        LKActionEase* ease = build(inner());
        LKActionEase* reverse = static_cast<LKActionEase*>(ease->reverse());
        for (LKActionEase* e : { ease, reverse }) {
            for (float t : { 0.0f, 0.3f, 0.5f, 0.8f, 1.0f })
                EXPECT_FALSE(std::isnan(handed(e, t))) << typeid(*e).name() << " at " << t;
        }
    }
    // Rate 0 out: the limit curve stays at the start until the end.
    LKActionEase* out = LKEaseOut::create(inner(), 0);
    // Rate 0 makes the out curve t^(1/0), which is 0 for any t below 1 and 1 at t = 1, so 0.9
    // still hands 0.
    EXPECT_EQ(handed(out, 0.9f), 0.0f);
    EXPECT_EQ(handed(out, 1), 1.0f);
}

TEST_F(ActionEaseTest, ReversesWrapTheReversedInnerAction)
{
    const struct {
        const char* name;
        EaseBuilder build;
        const std::type_info& reverseType;
        float parameter; // the reverse's rate or period, or 0 when it has none
    } cases[] = {
        { "ease", [](LKActionInterval* a) { return LKActionEase::create(a); }, typeid(LKActionEase), 0 },
        { "rate", [](LKActionInterval* a) { return LKEaseRateAction::create(a, 4); },
            typeid(LKEaseRateAction), 0.25f },
        { "in", [](LKActionInterval* a) { return LKEaseIn::create(a, 2); }, typeid(LKEaseIn), 0.5f },
        { "out", [](LKActionInterval* a) { return LKEaseOut::create(a, 4); }, typeid(LKEaseOut), 0.25f },
        { "in-out", [](LKActionInterval* a) { return LKEaseInOut::create(a, 2); }, typeid(LKEaseInOut), 2 },
        { "exponential in", [](LKActionInterval* a) { return LKEaseExponentialIn::create(a); },
            typeid(LKEaseExponentialOut), 0 },
        { "exponential out", [](LKActionInterval* a) { return LKEaseExponentialOut::create(a); },
            typeid(LKEaseExponentialIn), 0 },
        { "exponential in-out", [](LKActionInterval* a) { return LKEaseExponentialInOut::create(a); },
            typeid(LKEaseExponentialInOut), 0 },
        { "sine in", [](LKActionInterval* a) { return LKEaseSineIn::create(a); }, typeid(LKEaseSineOut), 0 },
        { "sine out", [](LKActionInterval* a) { return LKEaseSineOut::create(a); }, typeid(LKEaseSineIn), 0 },
        { "sine in-out", [](LKActionInterval* a) { return LKEaseSineInOut::create(a); },
            typeid(LKEaseSineInOut), 0 },
        { "elastic in", [](LKActionInterval* a) { return LKEaseElasticIn::create(a, 0.4f); },
            typeid(LKEaseElasticOut), 0.4f },
        { "elastic out", [](LKActionInterval* a) { return LKEaseElasticOut::create(a, 0.4f); },
            typeid(LKEaseElasticIn), 0.4f },
        { "elastic in-out", [](LKActionInterval* a) { return LKEaseElasticInOut::create(a, 0.4f); },
            typeid(LKEaseElasticInOut), 0.4f },
        { "bounce", [](LKActionInterval* a) { return LKEaseBounce::create(a); }, typeid(LKEaseBounce), 0 },
        { "bounce in", [](LKActionInterval* a) { return LKEaseBounceIn::create(a); }, typeid(LKEaseBounceOut),
            0 },
        { "bounce out", [](LKActionInterval* a) { return LKEaseBounceOut::create(a); },
            typeid(LKEaseBounceIn), 0 },
        { "bounce in-out", [](LKActionInterval* a) { return LKEaseBounceInOut::create(a); },
            typeid(LKEaseBounceInOut), 0 },
        { "back in", [](LKActionInterval* a) { return LKEaseBackIn::create(a); }, typeid(LKEaseBackOut), 0 },
        { "back out", [](LKActionInterval* a) { return LKEaseBackOut::create(a); }, typeid(LKEaseBackIn), 0 },
        { "back in-out", [](LKActionInterval* a) { return LKEaseBackInOut::create(a); },
            typeid(LKEaseBackInOut), 0 },
    };
    for (const auto& c : cases) {
        // Each reverse must wrap the inner action's own reverse, named inner.reversed by the
        // tracing interval, in the type listed.
        auto* reverse = static_cast<LKActionEase*>(c.build(inner())->reverse());
        ASSERT_NE(reverse, nullptr) << c.name;
        EXPECT_EQ(typeid(*reverse), c.reverseType) << c.name;
        EXPECT_EQ(static_cast<TracingInterval*>(reverse->getInnerAction())->name, "inner.reversed") << c.name;
        // Per the table, rate eases reverse with the reciprocal rate (4 to 0.25, 2 to 0.5), except
        // in-out, which keeps 2; elastic eases keep their period.
        if (auto* rate = dynamic_cast<LKEaseRateAction*>(reverse)) {
            EXPECT_FLOAT_EQ(rate->getRate(), c.parameter) << c.name;
        }
        if (auto* elastic = dynamic_cast<LKEaseElastic*>(reverse)) {
            EXPECT_FLOAT_EQ(elastic->getPeriod(), c.parameter) << c.name;
        }

        // An inner action without a reverse leaves the ease without one.
        TracingInterval* fixed = inner();
        fixed->reversible = false;
        // A non-reversible inner action must leave every ease without a reverse.
        EXPECT_EQ(c.build(fixed)->reverse(), nullptr) << c.name;
    }
    // The bare elastic base gives no reverse even around a reversible inner action.
    EXPECT_EQ(LKEaseElastic::create(inner())->reverse(), nullptr);
}

TEST_F(ActionEaseTest, CopiesHoldTheirOwnInnerActionAndKeepTheParameters)
{
    for (const EaseCase& c : easeCases()) {
        LKActionEase* ease = c.build(inner());
        ease->setTag(5);
        auto* copy = static_cast<LKActionEase*>(ease->copy());
        EXPECT_EQ(typeid(*copy), typeid(*ease)) << c.name;
        // Only the plain ease copies the interval part, and with it the tag.
        const int tag = typeid(*ease) == typeid(LKActionEase) ? 5 : kLKActionTagInvalid;
        EXPECT_EQ(copy->getTag(), tag) << c.name;
        EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f) << c.name;
        // ASSERT stops here, since the steps below would drive the source ease's inner action if
        // the two were shared.
        ASSERT_NE(copy->getInnerAction(), ease->getInnerAction()) << c.name;
        for (float t : { 0.1f, 0.6f, 0.9f })
            EXPECT_NEAR(handed(copy, t), c.curve(t), 2e-6f) << c.name;

        // Starting, advancing and stopping the copy leaves the original's inner action alone.
        auto* original = static_cast<TracingInterval*>(ease->getInnerAction());
        // Counts the source inner action's updates so that any update reaching it through the copy
        // would show.
        const size_t updates = original->times.size();
        // Start, two steps and stop cover each path by which the copy drives its inner action.
        copy->startWithTarget(node);
        copy->step(0.5f);
        copy->step(0.5f);
        copy->stop();
        EXPECT_EQ(original->times.size(), updates) << c.name;
        // Starting the copy must not give the source ease's inner action a target.
        EXPECT_EQ(original->getTarget(), nullptr) << c.name;
        copy->release();
    }
}

TEST_F(ActionEaseTest, EasedMoveUnderTheActionManager)
{
    node->setPosition(LKPoint(0, 0));
    // EaseIn at rate 2 on a move of 100: after three frames x = 25, which is 100·0.5², and one
    // frame later 56.25 = 100·0.75².
    run(LKEaseIn::create(LKMoveBy::create(1, LKPoint(100, 0)), 2));
    frames(3);
    EXPECT_FLOAT_EQ(node->getPosition().x, 25);
    frame();
    EXPECT_FLOAT_EQ(node->getPosition().x, 56.25f);
    EXPECT_EQ(running(), 1u);
    frame();
    // One more frame ends the move at exactly 100 and leaves no running action.
    EXPECT_EQ(running(), 0u);
    EXPECT_FLOAT_EQ(node->getPosition().x, 100);

    // The ease is done by its own clock; its inner action gets its last update through it.
    node->setPosition(LKPoint(0, 0));
    // Back out and exponential out both give exactly 1 at their end, so once all nine frames have
    // run the sequence must leave the node at exactly (10, 50).
    run(LKSequence::createWithTwoActions(LKEaseBackOut::create(LKMoveBy::create(1, LKPoint(0, 50))),
        LKEaseExponentialOut::create(LKMoveBy::create(1, LKPoint(10, 0)))));
    frames(9);
    EXPECT_EQ(running(), 0u);
    EXPECT_FLOAT_EQ(node->getPosition().x, 10);
    EXPECT_FLOAT_EQ(node->getPosition().y, 50);
}

TEST_F(ActionEaseTest, CreationWithoutAnInnerActionGivesNull)
{
    EXPECT_EQ(LKActionEase::create(nullptr), nullptr);
    EXPECT_EQ(LKEaseIn::create(nullptr, 2), nullptr);
    EXPECT_EQ(LKEaseElasticInOut::create(nullptr, 0.3f), nullptr);
    EXPECT_EQ(LKEaseBounceOut::create(nullptr), nullptr);
}

} // namespace

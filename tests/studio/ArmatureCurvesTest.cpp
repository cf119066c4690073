// Easing curves, transform maths and the record operations of armature data.

#include "actions/LKEaseCurves.h"
#include "base/LKAffineTransform.h"
#include "base/LKAutoreleasePool.h"
#include "studio/LKDatas.h"
#include "studio/LKTransformHelp.h"
#include "studio/LKTweenFunction.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lark;
using namespace lark::extension;

namespace {

// Pi as a float, used to build the expected skews and rotations below.
constexpr float kCurvesTestPi = 3.14159265358979323846f;

// The type is held as an int so that values outside the enum, such as 31, can be listed. Empty
// params means a null pointer is passed.
struct CurveCase {
    const char* label;
    int type;
    float t;
    float expected;
    std::vector<float> params;
};

} // namespace

TEST(ArmatureCurves, CurvesGiveTheirValuesAtKnownPoints)
{
    // TWEEN_EASING_MAX and an unknown type fall back to sine in-out. For 31 at 0.25 that gives
    // -0.5·(cos(π/4)−1) ≈ 0.146. Exponential in reaches 0.999 at 1, not 1. Exponential in-out
    // starts at 2^-11 ≈ 0.00049 and ends 2^-11 short of 1.
    const std::vector<CurveCase> cases = {
        { "linear at a half", Linear, 0.5f, 0.5f, {} },
        { "sine in-out at a half", Sine_EaseInOut, 0.5f, 0.5f, {} },
        { "the hold marker eases as sine in-out", TWEEN_EASING_MAX, 0.5f, 0.5f, {} },
        { "an unknown type eases as sine in-out", 31, 0.25f, -0.5f * (std::cos(kCurvesTestPi * 0.25f) - 1.0f), {} },
        { "exponential in at 0", Expo_EaseIn, 0.0f, 0.0f, {} },
        { "exponential in at 1", Expo_EaseIn, 1.0f, 0.999f, {} },
        { "exponential in-out at 0", Expo_EaseInOut, 0.0f, std::pow(2.0f, -11.0f), {} },
        { "exponential in-out at 1", Expo_EaseInOut, 1.0f, 1.0f - std::pow(2.0f, -11.0f), {} },
        { "custom curve reads the odd parameters", CUSTOM_EASING, 0.5f, 0.5f, { 9, 0, 9, 0, 9, 1, 9, 1 } },
        { "custom curve at 0", CUSTOM_EASING, 0.0f, 0.0f, { 9, 0, 9, 0, 9, 1, 9, 1 } },
        { "custom curve at 1", CUSTOM_EASING, 1.0f, 1.0f, { 9, 0, 9, 0, 9, 1, 9, 1 } },
        { "custom curve with too few parameters is linear", CUSTOM_EASING, 0.3f, 0.3f, { 1, 1, 1 } },
        { "custom curve without parameters is linear", CUSTOM_EASING, 0.3f, 0.3f, {} },
        { "elastic out at 1 is exactly 1", Elastic_EaseOut, 1.0f, 1.0f, { 0.3f } },
        { "elastic in with period 0 does not divide by zero", Elastic_EaseIn, 0.4f, 0.4f, { 0.0f } },
        { "bounce out at 1", Bounce_EaseOut, 1.0f, 1.0f, {} },
        { "quadratic in-out past the middle", Quad_EaseInOut, 0.75f, 0.875f, {} },
        { "cubic in-out at a quarter", Cubic_EaseInOut, 0.25f, 0.0625f, {} },
        { "circular in-out at a half", Circ_EaseInOut, 0.5f, 0.5f, {} },
        { "back in at 1", Back_EaseIn, 1.0f, 1.0f, {} },
    };
    for (const CurveCase& c : cases) {
        // With no parameters, a null pointer and a count of 0 are passed. The custom curve then
        // sees nothing to read and falls back to linear.
        const float* params = c.params.empty() ? nullptr : c.params.data();
        float value = LKTweenFunction::tweenTo(c.t, static_cast<LKTweenType>(c.type), params,
                                               static_cast<int>(c.params.size()));
        EXPECT_NEAR(value, c.expected, 1e-5f) << c.label;
    }
}

TEST(ArmatureCurves, ElasticInOutWithPeriodZeroUsesPointFourFive)
{
    // A period of 0 must give exactly the values of a period of 0.45 at each sampled point.
    const float zero[] = { 0.0f };
    const float period[] = { 0.45f };
    for (float t : { 0.1f, 0.3f, 0.6f, 0.9f })
        EXPECT_FLOAT_EQ(LKTweenFunction::elasticEaseInOut(t, zero), LKTweenFunction::elasticEaseInOut(t, period));
}

TEST(ArmatureCurves, SharedEaseFormulasMatchTheCurveTable)
{
    // The shared easeCubicInOut and easeCircInOut formulas must agree with tweenTo at five points
    // from 0 to 1, with null parameters and the default count.
    for (float t : { 0.0f, 0.2f, 0.5f, 0.7f, 1.0f }) {
        EXPECT_FLOAT_EQ(easeCubicInOut(t), LKTweenFunction::tweenTo(t, Cubic_EaseInOut, nullptr));
        EXPECT_FLOAT_EQ(easeCircInOut(t), LKTweenFunction::tweenTo(t, Circ_EaseInOut, nullptr));
    }
    // Outside the unit range the circle's root stays real.
    EXPECT_TRUE(std::isfinite(easeCircInOut(1.5f)));
    // Below the range, at -0.5, the result is checked to be finite too.
    EXPECT_TRUE(std::isfinite(easeCircInOut(-0.5f)));
}

TEST(ArmatureTransforms, MatrixRoundTripKeepsSkewsAndScales)
{
    // Skews, scales and translation go into a matrix and are read back. Skews and scales survive
    // within 1e-5, and translation compares equal as floats.
    LKBaseData node;
    node.skewX = node.skewY = 0.5f;
    node.scaleX = 2.0f;
    node.scaleY = 3.0f;
    node.x = 7.0f;
    node.y = -4.0f;
    LKAffineTransform matrix;
    LKTransformHelp::nodeToMatrix(node, matrix);
    LKBaseData back;
    LKTransformHelp::matrixToNode(matrix, back);
    EXPECT_NEAR(back.skewX, 0.5f, 1e-5f);
    EXPECT_NEAR(back.skewY, 0.5f, 1e-5f);
    EXPECT_NEAR(back.scaleX, 2.0f, 1e-5f);
    EXPECT_NEAR(back.scaleY, 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(back.x, 7.0f);
    EXPECT_FLOAT_EQ(back.y, -4.0f);
}

TEST(ArmatureTransforms, PlainRotationUsesTheRotationForm)
{
    LKBaseData node;
    // The skews are π/2 and -π/2, opposite in sign. The expected entries 0, -1, 1, 0 are those of
    // a quarter turn, checked to 1e-6.
    node.skewX = kCurvesTestPi / 2;
    node.skewY = -kCurvesTestPi / 2;
    LKAffineTransform m;
    LKTransformHelp::nodeToMatrix(node, m);
    EXPECT_NEAR(m.a, 0.0f, 1e-6f);
    EXPECT_NEAR(m.b, -1.0f, 1e-6f);
    EXPECT_NEAR(m.c, 1.0f, 1e-6f);
    EXPECT_NEAR(m.d, 0.0f, 1e-6f);
}

TEST(ArmatureTransforms, FromParentUndoesTheParentsTranslation)
{
    // The node is at (15, 5) and the parent at (10, 0) with default rotation and scale. Undoing
    // the parent gives (5, 5).
    LKBaseData node;
    node.x = 15.0f;
    node.y = 5.0f;
    LKBaseData parent;
    parent.x = 10.0f;
    LKTransformHelp::transformFromParent(node, parent);
    EXPECT_NEAR(node.x, 5.0f, 1e-5f);
    EXPECT_NEAR(node.y, 5.0f, 1e-5f);
}

TEST(ArmatureData, FreshRecordIsWhiteWithoutColour)
{
    LKBaseData from, to, difference;
    // New records start with alpha and red at 255 and without colour.
    EXPECT_EQ(from.a, 255);
    EXPECT_EQ(from.r, 255);
    EXPECT_FALSE(from.hasColor);
    // Two records without colour give a difference without colour, with zero channels.
    difference.subtract(&from, &to, false);
    EXPECT_FALSE(difference.hasColor);
    EXPECT_EQ(difference.a, 0);
    EXPECT_EQ(difference.b, 0);
}

TEST(ArmatureData, SubtractTakesTheShortWayOnlyWithLimit)
{
    LKBaseData from, to, difference;
    // The raw difference is -3−3 = -6. With the limit, a turn larger than π is taken the short
    // way: -6+2π ≈ 0.283. Without it, the difference stays -6.
    from.skewX = 3.0f;
    to.skewX = -3.0f;
    difference.subtract(&from, &to, true);
    EXPECT_NEAR(difference.skewX, -6.0f + 2 * kCurvesTestPi, 1e-5f);
    EXPECT_NEAR(difference.skewX, 0.283f, 1e-3f);
    difference.subtract(&from, &to, false);
    EXPECT_FLOAT_EQ(difference.skewX, -6.0f);
}

TEST(ArmatureData, SubtractAddsWholeTurnsAndColourDifferences)
{
    LKBaseData from, to, difference;
    from.skewX = from.skewY = 0.25f;
    to.skewX = to.skewY = 0.25f;
    // One whole turn on the target adds +2π to skewX and -2π to skewY. The two skews move in
    // opposite directions although they start equal.
    to.rotationTurns = 1.0f;
    to.hasColor = true;
    // Because the target has colour, the difference has colour too. Alpha gives 100−255 = -155,
    // and red, equal on both sides, gives 0.
    to.a = 100;
    difference.subtract(&from, &to, true);
    EXPECT_NEAR(difference.skewX, 2 * kCurvesTestPi, 1e-5f);
    EXPECT_NEAR(difference.skewY, -2 * kCurvesTestPi, 1e-5f);
    EXPECT_TRUE(difference.hasColor);
    EXPECT_EQ(difference.a, -155);
    EXPECT_EQ(difference.r, 0);
}

TEST(ArmatureData, FrameCopyReplacesParametersAndKeepsStartAndStrings)
{
    // A pool is pushed so that the objects from create() are released when it is popped at the end
    // of the test.
    LKPoolManager::sharedPoolManager()->push();
    LKFrameData* source = LKFrameData::create();
    const float three[] = { 1, 2, 3 };
    source->setEasingParams(three, 3);
    source->duration = 7;
    source->displayIndex = 2;
    source->tweened = false;
    source->event = "hit";
    LKFrameData* target = LKFrameData::create();
    const float five[] = { 9, 9, 9, 9, 9 };
    target->setEasingParams(five, 5);
    target->startFrame = 12;
    target->event = "keep";
    // The copy replaces the five easing parameters with the source's three and takes duration,
    // display index and tweened. The target's startFrame 12 and event "keep" are left alone.
    target->copy(source);
    ASSERT_EQ(target->getEasingParamCount(), 3);
    EXPECT_FLOAT_EQ(target->getEasingParams()[2], 3.0f);
    EXPECT_EQ(target->duration, 7);
    EXPECT_EQ(target->displayIndex, 2);
    EXPECT_FALSE(target->tweened);
    EXPECT_EQ(target->startFrame, 12);
    EXPECT_EQ(target->event, "keep");
    LKPoolManager::sharedPoolManager()->pop();
}

TEST(ArmatureData, RepeatedMovementNameIsListedTwiceAndReplaced)
{
    LKPoolManager::sharedPoolManager()->push();
    LKAnimationData* animation = LKAnimationData::create();
    LKMovementData* first = LKMovementData::create();
    first->name = "run";
    LKMovementData* second = LKMovementData::create();
    second->name = "run";
    // Two movements share one name. The order list keeps both entries, the lookup keeps only the
    // later one, and looking up a null name gives null.
    animation->addMovement(first);
    animation->addMovement(second);
    EXPECT_EQ(animation->movementOrder.size(), 2u);
    EXPECT_EQ(animation->getMovementCount(), 1);
    EXPECT_EQ(animation->getMovement("run"), second);
    EXPECT_EQ(animation->getMovement(nullptr), nullptr);
    LKPoolManager::sharedPoolManager()->pop();
}

TEST(ArmatureData, SpriteDisplayCopyTakesTheSkinOnlyFromSprites)
{
    LKPoolManager::sharedPoolManager()->push();
    LKSpriteDisplayData* sprite = LKSpriteDisplayData::create();
    sprite->name = "arm";
    sprite->skin.x = 4.0f;
    LKSpriteDisplayData* copy = LKSpriteDisplayData::create();
    // Copying from sprite data takes the name and the skin.
    copy->copy(sprite);
    EXPECT_EQ(copy->name, "arm");
    EXPECT_FLOAT_EQ(copy->skin.x, 4.0f);
    LKArmatureDisplayData* armature = LKArmatureDisplayData::create();
    armature->name = "inner";
    // Copying from armature display data changes the display type, but the skin x of 4 from the
    // sprite stays.
    copy->copy(armature);
    EXPECT_EQ(copy->displayType, LK_DISPLAY_ARMATURE);
    EXPECT_FLOAT_EQ(copy->skin.x, 4.0f);
    LKPoolManager::sharedPoolManager()->pop();
}

/*
 * Checks the engine's 2D affine transform functions against hand-worked numbers. The six fields
 * map a point as x' = a*x + c*y + tx and y' = b*x + d*y + ty, as the first test's expectations
 * spell out. Tests build transforms with __LKAffineTransformMake or from the identity. They then
 * combine them with translate, rotate, concat and invert, and compare results field by field or
 * point by point. Quarter-turn rotations appear throughout, and their sine and cosine are only
 * near 1 and 0 in float, so those checks use small tolerances instead of exact equality.
 */
#include "lark.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lark;

namespace {

// Computed in double and narrowed once to float, so its cosine is tiny but not zero; this is why
// rotated results are compared within 1e-7 instead of exactly.
const float kHalfPi = static_cast<float>(M_PI / 2);

// Checks all six fields against one tolerance; a tolerance of 0 demands exact equality for each
// field.
void expectTransformNear(const LKAffineTransform& actual, const LKAffineTransform& expected, float tolerance)
{
    EXPECT_NEAR(actual.a, expected.a, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.c, expected.c, tolerance);
    EXPECT_NEAR(actual.d, expected.d, tolerance);
    EXPECT_NEAR(actual.tx, expected.tx, tolerance);
    EXPECT_NEAR(actual.ty, expected.ty, tolerance);
}

TEST(AffineTransformTest, ApplyMapsByTheSixFields)
{
    const LKAffineTransform t = __LKAffineTransformMake(2, 0.5f, -1, 3, 5, 7);
    const LKPoint p = __LKPointApplyAffineTransform(LKPoint(1, 2), t);
    // Worked through the mapping for the point (1, 2): x = 2 - 2 + 5 = 5 and y = 0.5 + 6 + 7 =
    // 13.5.
    EXPECT_FLOAT_EQ(p.x, 2 * 1 + -1 * 2 + 5);
    EXPECT_FLOAT_EQ(p.y, 0.5f * 1 + 3 * 2 + 7);

    // The public functions without the leading underscores must give exactly the same point.
    const LKPoint same
        = LKPointApplyAffineTransform(LKPoint(1, 2), LKAffineTransformMake(2, 0.5f, -1, 3, 5, 7));
    EXPECT_TRUE(same.equals(p));
}

TEST(AffineTransformTest, ApplyRoundsOnceFromDouble)
{
    // In float, 1e8 + 1 rounds back to 1e8 and the result would be 0.
    const LKAffineTransform t = __LKAffineTransformMake(1, 0, 1, 1, -1e8f, 0);
    // Done in double, 1e8 * 1 + 1 * 1 - 1e8 is exactly 1 and is rounded to float only at the end,
    // so x must be exactly 1; y is 0 * 1e8 + 1 * 1 + 0 = 1.
    const LKPoint p = __LKPointApplyAffineTransform(LKPoint(1e8f, 1), t);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 1.0f);
}

TEST(AffineTransformTest, IdentityLeavesPointsAlone)
{
    const LKAffineTransform identity = LKAffineTransformMakeIdentity();
    // Identity is a = d = 1 with everything else zero, and the shared constant must match the made
    // one bit for bit.
    expectTransformNear(identity, LKAffineTransform { 1, 0, 0, 1, 0, 0 }, 0);
    expectTransformNear(LKAffineTransformIdentity, identity, 0);
    EXPECT_TRUE(__LKPointApplyAffineTransform(LKPoint(3, -4), identity).equals(LKPoint(3, -4)));
}

TEST(AffineTransformTest, TranslateMovesInTheTransformedFrame)
{
    const LKAffineTransform t
        = LKAffineTransformTranslate(__LKAffineTransformMake(2, 1, 0.5f, 3, 1, 1), 4, 5);
    // The offset goes through the existing linear part and a, b, c, d stay unchanged: tx = 1 + 2*4
    // + 0.5*5 = 11.5 and ty = 1 + 1*4 + 3*5 = 20.
    expectTransformNear(t, LKAffineTransform { 2, 1, 0.5f, 3, 1 + 2 * 4 + 0.5f * 5, 1 + 1 * 4 + 3 * 5 }, 0);
}

TEST(AffineTransformTest, RotateTurnsCounterClockwise)
{
    const LKAffineTransform t = LKAffineTransformRotate(LKAffineTransformIdentity, kHalfPi);
    // A quarter turn from identity gives a = cos = 0, b = sin = 1, c = -sin = -1, d = cos = 0, so
    // the x axis (1, 0) lands on (0, 1).
    expectTransformNear(t, LKAffineTransform { 0, 1, -1, 0, 0, 0 }, 1e-7f);
    const LKPoint p = __LKPointApplyAffineTransform(LKPoint(1, 0), t);
    EXPECT_NEAR(p.x, 0, 1e-7);
    EXPECT_NEAR(p.y, 1, 1e-7);

    // The translation stays as it was.
    const LKAffineTransform moved
        = LKAffineTransformRotate(__LKAffineTransformMake(1, 0, 0, 1, 3, 4), kHalfPi);
    // Rotation changes only the linear part, so the starting tx and ty of 3 and 4 must survive
    // exactly.
    EXPECT_EQ(moved.tx, 3);
    EXPECT_EQ(moved.ty, 4);
}

TEST(AffineTransformTest, ConcatAppliesTheFirstTransformFirst)
{
    const LKAffineTransform translate = __LKAffineTransformMake(1, 0, 0, 1, 10, 0);
    const LKAffineTransform rotate = LKAffineTransformRotate(LKAffineTransformIdentity, kHalfPi);

    const LKPoint translatedThenRotated
        = __LKPointApplyAffineTransform(LKPointZero, LKAffineTransformConcat(translate, rotate));
    EXPECT_NEAR(translatedThenRotated.x, 0, 1e-5);
    EXPECT_NEAR(translatedThenRotated.y, 10, 1e-5);

    const LKPoint rotatedThenTranslated
        = __LKPointApplyAffineTransform(LKPointZero, LKAffineTransformConcat(rotate, translate));
    // In the other order the origin stays put under the rotation and is then moved to (10, 0).
    EXPECT_NEAR(rotatedThenTranslated.x, 10, 1e-5);
    EXPECT_NEAR(rotatedThenTranslated.y, 0, 1e-5);
}

TEST(AffineTransformTest, InvertUndoesTheTransform)
{
    // The identity's inverse must come back exactly, with no rounding at all.
    expectTransformNear(LKAffineTransformInvert(LKAffineTransformIdentity), LKAffineTransformIdentity, 0);

    // Mixes a scale and shear, a 0.7 radian turn and a translation, so the round trip exercises
    // every field of the inverse.
    const LKAffineTransform t
        = LKAffineTransformConcat(LKAffineTransformRotate(__LKAffineTransformMake(2, 0, 0.5f, 3, 0, 0), 0.7f),
            __LKAffineTransformMake(1, 0, 0, 1, -12, 30));
    const LKAffineTransform inverse = LKAffineTransformInvert(t);
    const LKPoint points[] = { { 0, 0 }, { 5, -7 }, { 123.5f, 42 } };
    for (const LKPoint& p : points) {
        // Each point goes forward and back. The tolerance is 1e-4 because coordinates like 123.5
        // lose more float precision than small ones.
        const LKPoint back = __LKPointApplyAffineTransform(__LKPointApplyAffineTransform(p, t), inverse);
        EXPECT_NEAR(back.x, p.x, 1e-4);
        EXPECT_NEAR(back.y, p.y, 1e-4);
    }
    // A transform followed by its inverse must compose back to the identity.
    expectTransformNear(LKAffineTransformConcat(t, inverse), LKAffineTransformIdentity, 1e-5f);
}

TEST(AffineTransformTest, InvertOfASingularTransformIsNotFinite)
{
    // Determinant a*d - b*c = 1*4 - 2*2 = 0, and the test expects an infinite or NaN field instead
    // of any reported failure.
    const LKAffineTransform inverse = LKAffineTransformInvert(__LKAffineTransformMake(1, 2, 2, 4, 0, 0));
    EXPECT_FALSE(std::isfinite(inverse.a));
}

TEST(AffineTransformTest, RectApplyGivesTheBoundingRectangle)
{
    const LKRect rect(0, 0, 2, 1);
    // Corners (0,0), (2,0), (0,1), (2,1) turn to (0,0), (0,2), (-1,0), (-1,2), so the bounding
    // rectangle starts at (-1, 0) and is 1 wide and 2 high.
    const LKRect turned
        = LKRectApplyAffineTransform(rect, LKAffineTransformRotate(LKAffineTransformIdentity, kHalfPi));
    EXPECT_NEAR(turned.origin.x, -1, 1e-6);
    EXPECT_NEAR(turned.origin.y, 0, 1e-6);
    EXPECT_NEAR(turned.size.width, 1, 1e-6);
    EXPECT_NEAR(turned.size.height, 2, 1e-6);

    const LKRect scaled
        = LKRectApplyAffineTransform(LKRect(1, 1, 2, 2), __LKAffineTransformMake(-2, 0, 0, 3, 10, 5));
    EXPECT_TRUE(scaled.equals(LKRect(4, 8, 4, 6)));
}

TEST(AffineTransformTest, ToGLWritesAColumnMajorMatrix)
{
    float m[16];
    // Prefilled with 99 so that any element the conversion left unwritten would fail the
    // comparison.
    for (float& value : m)
        value = 99;
    const LKAffineTransform t = __LKAffineTransformMake(1, 2, 3, 4, 5, 6);
    CGAffineToGL(&t, m);
    // Column-major 4x4: a, b fill column 0 and c, d fill column 1. The z axis is identity, and tx,
    // ty sit at elements 12 and 13.
    const float expected[16] = { 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1 };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << "element " << i;

    // A null source or destination is expected to be ignored. m keeps the values written above, so
    // m[12] is still 5.
    CGAffineToGL(nullptr, m);
    CGAffineToGL(&t, nullptr);
    EXPECT_EQ(m[12], 5);
}

} // namespace

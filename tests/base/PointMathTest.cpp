/*
 * Checks the free point-math helpers, the scalar clampf and lkNextPOT, and lkVertexLineToPolygon,
 * which turns a polyline into a strip of vertices. Most cases compare against hand-worked values.
 * Results that pass through sin, cos, acos or division go through expectPointNear or EXPECT_NEAR,
 * and exact ones go through EXPECT_EQ or equals. The intersection cases share the LineCase table.
 * The polygon cases share a fixture whose vertex buffer is pre-filled with a sentinel, so any slot
 * the call did not write is visible.
 */
#include "lark.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lark;

namespace {

// Compares each component on its own within the tolerance. The default 1e-6 suits values near unit
// size, such as the results of sin and cos.
void expectPointNear(const LKPoint& actual, const LKPoint& expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(PointMathTest, LengthsAndDistances)
{
    // This is a 3-4-5 triangle: sqrt(9 + 16) is exactly 5 in float, so an exact comparison holds.
    // The distance from (1,1) to (4,5) is the same triangle shifted.
    EXPECT_EQ(lkpLength(LKPoint(3, 4)), 5);
    EXPECT_EQ(lkpLength(LKPointZero), 0);
    EXPECT_EQ(lkpDistance(LKPoint(1, 1), LKPoint(4, 5)), 5);
}

TEST(PointMathTest, NormalizeDividesByTheLengthAndMapsZeroToUnitX)
{
    // (3,4) has length 5, so the result must be exactly (3/5, 4/5) in float. The zero vector has
    // no direction and comes back as (1,0) instead of a division by zero.
    const LKPoint unit = lkpNormalize(LKPoint(3, 4));
    EXPECT_EQ(unit.x, 3.f / 5.f);
    EXPECT_EQ(unit.y, 4.f / 5.f);
    EXPECT_TRUE(lkpNormalize(LKPointZero).equals(LKPoint(1, 0)));
    EXPECT_TRUE(lkpNormalize(LKPoint(0, -2)).equals(LKPoint(0, -1)));
}

TEST(PointMathTest, AnglesAndDirections)
{
    // cos(pi/2) in float is a tiny nonzero value rather than 0, so only a near comparison works
    // here.
    expectPointNear(lkpForAngle(static_cast<float>(M_PI / 2)), LKPoint(0, 1));
    expectPointNear(lkpForAngle(0), LKPoint(1, 0));
    // The angle is measured from the positive x axis and ignores length: (0,5) gives pi/2 and
    // (-1,0) gives pi.
    EXPECT_NEAR(lkpToAngle(LKPoint(0, 5)), M_PI / 2, 1e-6);
    EXPECT_NEAR(lkpToAngle(LKPoint(-1, 0)), M_PI, 1e-6);
}

TEST(PointMathTest, LerpClampAndComponentHelpers)
{
    // Each component moves by a quarter of the gap: 0 + 10*0.25 = 2.5 and 10 + 10*0.25 = 12.5. A
    // weight of 0 or 1 returns the matching endpoint.
    expectPointNear(lkpLerp(LKPoint(0, 10), LKPoint(10, 20), 0.25f), LKPoint(2.5f, 12.5f));
    expectPointNear(lkpLerp(LKPoint(1, 2), LKPoint(5, 6), 0), LKPoint(1, 2));
    expectPointNear(lkpLerp(LKPoint(1, 2), LKPoint(5, 6), 1), LKPoint(5, 6));

    // Each component is clamped on its own: x of -5 rises to 0 and y of 50 drops to 10. In the
    // next call the bounds come maximum first, and (5,5) still lies between them, so it is
    // unchanged.
    expectPointNear(lkpClamp(LKPoint(-5, 50), LKPoint(0, 0), LKPoint(10, 10)), LKPoint(0, 10));
    expectPointNear(lkpClamp(LKPoint(5, 5), LKPoint(10, 10), LKPoint(0, 0)), LKPoint(5, 5));

    EXPECT_TRUE(lkpFromSize(LKSize(7, 8)).equals(LKPoint(7, 8)));
    EXPECT_TRUE(lkpCompMult(LKPoint(2, 3), LKPoint(4, -5)).equals(LKPoint(8, -15)));
    // Both components differ by exactly 0.5. A variance of 0.5 accepts them, so the boundary
    // counts as equal, while 0.4 rejects them.
    EXPECT_TRUE(lkpFuzzyEqual(LKPoint(1, 1), LKPoint(1.5f, 0.5f), 0.5f));
    EXPECT_FALSE(lkpFuzzyEqual(LKPoint(1, 1), LKPoint(1.5f, 0.5f), 0.4f));
}

TEST(PointMathTest, ClampfAcceptsTheBoundsInEitherOrder)
{
    // Each row holds a value, two bounds and the expected result. The middle three rows give the
    // bounds high first, and the last two show that a value equal to a bound comes back unchanged.
    const struct {
        float value, bound1, bound2, expected;
    } cases[] = {
        { 5, 0, 10, 5 },
        { -1, 0, 10, 0 },
        { 11, 0, 10, 10 },
        { 5, 10, 0, 5 },
        { 15, 10, 0, 10 },
        { -3, 10, 0, 0 },
        { 0, 0, 10, 0 },
        { 10, 0, 10, 10 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(clampf(c.value, c.bound1, c.bound2), c.expected)
            << c.value << " in " << c.bound1 << ".." << c.bound2;
}

TEST(PointMathTest, SignedAndUnsignedAngles)
{
    // The signed angle runs from the first vector to the second and is positive counterclockwise.
    // 1.5707964f is pi/2 rounded to float. Parallel vectors such as (2,2) and (5,5) give exactly
    // 0.
    EXPECT_NEAR(lkpAngleSigned(LKPoint(1, 0), LKPoint(0, 1)), 1.5707964f, 1e-6);
    EXPECT_NEAR(lkpAngleSigned(LKPoint(0, 1), LKPoint(1, 0)), -1.5707964f, 1e-6);
    EXPECT_EQ(lkpAngleSigned(LKPoint(2, 2), LKPoint(5, 5)), 0.f);

    EXPECT_EQ(lkpAngle(LKPoint(1, 0), LKPoint(1, 0)), 0.f);
    EXPECT_NEAR(lkpAngle(LKPoint(1, 0), LKPoint(-3, 0)), M_PI, 1e-6);
    EXPECT_NEAR(lkpAngle(LKPoint(0, 1), LKPoint(1, 0)), M_PI / 2, 1e-6);
    // The normalised (1, 4) has a dot product with itself just above 1.
    EXPECT_EQ(lkpAngle(LKPoint(1, 4), LKPoint(1, 4)), 0.f);
    // (2,8) points the same way as (1,4), so the unsigned angle must come out exactly 0. It must
    // not be the NaN that acos would give for a normalised dot product above 1.
    EXPECT_EQ(lkpAngle(LKPoint(1, 4), LKPoint(2, 8)), 0.f);
}

TEST(PointMathTest, RotateByAngleMatchesTheMemberFunction)
{
    // Turning (2,1) about (1,1) by 90 degrees turns the offset (1,0) into (0,1), and adding the
    // pivot back gives (1,2).
    const LKPoint turned = lkpRotateByAngle(LKPoint(2, 1), LKPoint(1, 1), static_cast<float>(M_PI / 2));
    expectPointNear(turned, LKPoint(1, 2));
    EXPECT_TRUE(turned.equals(LKPoint(2, 1).rotateByAngle(LKPoint(1, 1), static_cast<float>(M_PI / 2))));
}

// One row for lkpLineIntersect: line a-b, line c-d, the expected return value and the expected s
// and t outputs.
struct LineCase {
    const char* name;
    LKPoint a, b, c, d;
    bool intersects;
    // s is the parameter along a-b and t the one along c-d. Each is 0 at the first point and 1 at
    // the second.
    float s, t;
};

TEST(PointMathTest, LineIntersectParameters)
{
    // In "beyond the segments" the lines meet at (2,0). That is s = 2 along the unit-length a-b
    // and t = 0.5 along c-d, yet the call still returns true. The degenerate rows expect the
    // starting values 7 and 9, which shows that s and t are not written when a segment has zero
    // length.
    const LineCase cases[] = {
        { "crossing diagonals", { 0, 0 }, { 2, 2 }, { 0, 2 }, { 2, 0 }, true, 0.5f, 0.5f },
        { "vertical through the middle", { 0, 0 }, { 2, 0 }, { 1, -1 }, { 1, 1 }, true, 0.5f, 0.5f },
        { "beyond the segments", { 0, 0 }, { 1, 0 }, { 2, -1 }, { 2, 1 }, true, 2.0f, 0.5f },
        { "degenerate first", { 0, 0 }, { 0, 0 }, { 1, 1 }, { 2, 2 }, false, 7, 9 },
        { "degenerate second", { 0, 0 }, { 1, 1 }, { 3, 3 }, { 3, 3 }, false, 7, 9 },
        // Parallel lines keep the undivided numerators.
        { "parallel distinct", { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 }, false, -1, -1 },
        { "collinear overlapping", { 0, 0 }, { 2, 0 }, { 1, 0 }, { 3, 0 }, true, 0, 0 },
    };
    for (const LineCase& c : cases) {
        // The sentinels 7 and 9 let the degenerate rows prove that the outputs were left alone.
        float s = 7, t = 9;
        EXPECT_EQ(lkpLineIntersect(c.a, c.b, c.c, c.d, &s, &t), c.intersects) << c.name;
        EXPECT_FLOAT_EQ(s, c.s) << c.name;
        EXPECT_FLOAT_EQ(t, c.t) << c.name;
    }
    // Both output pointers may be null when only the yes/no answer is wanted.
    EXPECT_TRUE(
        lkpLineIntersect(LKPoint(0, 0), LKPoint(2, 2), LKPoint(0, 2), LKPoint(2, 0), nullptr, nullptr));
}

TEST(PointMathTest, SegmentIntersectNeedsBothParametersInTheUnitRange)
{
    EXPECT_TRUE(lkpSegmentIntersect(LKPoint(0, 0), LKPoint(2, 2), LKPoint(0, 2), LKPoint(2, 0)));
    // This is the "beyond the segments" pair: s = 2 lies outside [0,1], so the segments miss. In
    // the next call the crossing sits exactly at the end of the first segment (s = 1), and that
    // counts as an intersection.
    EXPECT_FALSE(lkpSegmentIntersect(LKPoint(0, 0), LKPoint(1, 0), LKPoint(2, -1), LKPoint(2, 1)));
    EXPECT_TRUE(lkpSegmentIntersect(LKPoint(0, 0), LKPoint(1, 0), LKPoint(1, -1), LKPoint(1, 1)));
    EXPECT_FALSE(lkpSegmentIntersect(LKPoint(0, 0), LKPoint(1, 0), LKPoint(0, 1), LKPoint(1, 1)));
}

TEST(PointMathTest, IntersectPointOrZero)
{
    // The point is a + s*(b - a): here s = 0.5 along (0,0)-(2,0) gives (1,0).
    expectPointNear(
        lkpIntersectPoint(LKPoint(0, 0), LKPoint(2, 0), LKPoint(1, -1), LKPoint(1, 1)), LKPoint(1, 0));
    expectPointNear(
        lkpIntersectPoint(LKPoint(1, 1), LKPoint(3, 3), LKPoint(1, 3), LKPoint(3, 1)), LKPoint(2, 2));
    // Parallel lines yield LKPointZero, so a zero result cannot tell "no crossing" apart from a
    // real crossing at the origin.
    EXPECT_TRUE(
        lkpIntersectPoint(LKPoint(0, 0), LKPoint(1, 0), LKPoint(0, 1), LKPoint(1, 1)).equals(LKPointZero));
}

// Each value maps to the smallest power of two at or above it, and 0 maps to 0. Values above 2^31
// have no 32-bit power of two at or above them, so they give 0.
TEST(PointMathTest, NextPowerOfTwo)
{
    const struct {
        unsigned int value, expected;
    } cases[] = {
        { 0, 0 },
        { 1, 1 },
        { 2, 2 },
        { 3, 4 },
        { 5, 8 },
        { 1024, 1024 },
        { 1025, 2048 },
        { 4097, 8192 },
        { 0x80000000u, 0x80000000u },
        { 0x80000001u, 0 },
        { 0xFFFFFFFFu, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(lkNextPOT(c.value), c.expected) << c.value;
}

// The endpoints come as raw coordinates and only t along the first line is reported. The line x =
// 1 cuts (0,0)-(4,0) a quarter of the way along, so t = 0.25. A crossing at x = 3 on a unit-length
// first line gives t = 3 and still returns true.
TEST(PointMathTest, VertexLineIntersectMeasuresAlongTheFirstLine)
{
    float t = -1;
    EXPECT_TRUE(lkVertexLineIntersect(0, 0, 4, 0, 1, -1, 1, 1, &t));
    EXPECT_FLOAT_EQ(t, 0.25f);
    EXPECT_TRUE(lkVertexLineIntersect(1, 1, 3, 3, 1, 3, 3, 1, &t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_TRUE(lkVertexLineIntersect(0, 0, 1, 0, 3, -1, 3, 1, &t));
    EXPECT_FLOAT_EQ(t, 3);

    // The reset to -1 lets the final check show that a zero-length first line, a zero-length
    // second line and parallel lines each return false without writing t.
    t = -1;
    EXPECT_FALSE(lkVertexLineIntersect(0, 0, 0, 0, 1, -1, 1, 1, &t));
    EXPECT_FALSE(lkVertexLineIntersect(0, 0, 1, 0, 1, 1, 1, 1, &t));
    EXPECT_FALSE(lkVertexLineIntersect(0, 0, 1, 0, 0, 1, 5, 1, &t));
    EXPECT_EQ(t, -1);
}

// Each point becomes two vertices, one on each side of the line and kHalf from it. Eight slots
// hold up to four points.
class VertexLineToPolygonTest : public ::testing::Test {
protected:
    static constexpr float kStroke = 4;
    static constexpr float kHalf = kStroke / 2;

    // Fills every slot with the -99 sentinel so each case can see exactly which slots a call
    // wrote.
    void SetUp() override
    {
        for (_lkVertex2F& v : vertices)
            v = { -99, -99 };
    }

    void expectVertex(unsigned int index, float x, float y)
    {
        EXPECT_NEAR(vertices[index].x, x, 1e-5) << "vertex " << index;
        EXPECT_NEAR(vertices[index].y, y, 1e-5) << "vertex " << index;
    }

    _lkVertex2F vertices[8];
};

TEST_F(VertexLineToPolygonTest, TwoPointsGiveFourVerticesAtHalfTheStroke)
{
    const LKPoint points[] = { { 0, 0 }, { 10, 0 } };
    // The arguments are the points, the full stroke width, the output vertices, a start offset and
    // a count. For a line along x the side offset is along y, so each point yields the pair (y -
    // 2, y + 2). Slot 4 keeps the sentinel, so only two vertices per point were written.
    lkVertexLineToPolygon(points, kStroke, vertices, 0, 2);
    expectVertex(0, 0, -kHalf);
    expectVertex(1, 0, kHalf);
    expectVertex(2, 10, -kHalf);
    expectVertex(3, 10, kHalf);
    expectVertex(4, -99, -99);
}

TEST_F(VertexLineToPolygonTest, FewerThanTwoPointsDoNothing)
{
    const LKPoint points[] = { { 0, 0 }, { 10, 0 } };
    // One point, a zero count and a null point array each leave all eight slots untouched.
    lkVertexLineToPolygon(points, kStroke, vertices, 0, 1);
    lkVertexLineToPolygon(points, kStroke, vertices, 1, 0);
    lkVertexLineToPolygon(nullptr, kStroke, vertices, 0, 2);
    for (unsigned int i = 0; i < 8; ++i)
        expectVertex(i, -99, -99);
}

TEST_F(VertexLineToPolygonTest, RightAngleCornerIsSwappedSoTheStripDoesNotTwist)
{
    const LKPoint points[] = { { 0, 0 }, { 10, 0 }, { 10, 10 } };
    lkVertexLineToPolygon(points, kStroke, vertices, 0, 3);
    // The corner offset still has length kHalf rather than a longer mitre length. Along the
    // diagonal, each component is therefore kHalf/sqrt(2), about 1.414.
    const float diagonal = kHalf * static_cast<float>(M_SQRT1_2);
    expectVertex(0, 0, -kHalf);
    expectVertex(1, 0, kHalf);
    // The corner lies along the mean of the two directions; the outer vertex pairs with the lower edge.
    expectVertex(2, 10 + diagonal, -diagonal);
    expectVertex(3, 10 - diagonal, diagonal);
    // The last point takes the direction of the final segment (0,1), so its pair sits at x = 12
    // and x = 8.
    expectVertex(4, 10 + kHalf, 10);
    expectVertex(5, 10 - kHalf, 10);
}

TEST_F(VertexLineToPolygonTest, StraightInnerPointUsesThePerpendicularOfItsNeighbours)
{
    const LKPoint points[] = { { 0, 0 }, { 5, 0 }, { 10, 0 } };
    lkVertexLineToPolygon(points, kStroke, vertices, 0, 3);
    // With both neighbours on the x axis, the middle point gets the same offsets as the endpoints
    // of a straight line.
    expectVertex(2, 5, -kHalf);
    expectVertex(3, 5, kHalf);
}

TEST_F(VertexLineToPolygonTest, HairpinTurnStrokesAcrossTheMeanDirection)
{
    // The two unit vectors at the middle point are equal, so their dot product rounds above 1.
    const LKPoint points[] = { { 1, 4 }, { 0, 0 }, { 1, 4 } };
    lkVertexLineToPolygon(points, kStroke, vertices, 0, 3);
    // Both neighbours are (1,4), so the mean direction is (1,4)/sqrt(17). The stroke runs across
    // it along (-4,1)/sqrt(17), scaled to kHalf.
    const LKPoint direction = LKPoint(-4, 1) / sqrtf(17) * kHalf;
    // Which of slots 2 and 3 holds the plus side is not pinned down, so the order is detected from
    // the x component before both sides are checked.
    const bool sameOrder = std::fabs(vertices[2].x - direction.x) < 1e-5f;
    const _lkVertex2F& plus = vertices[sameOrder ? 2 : 3];
    const _lkVertex2F& minus = vertices[sameOrder ? 3 : 2];
    EXPECT_NEAR(plus.x, direction.x, 1e-5);
    EXPECT_NEAR(plus.y, direction.y, 1e-5);
    EXPECT_NEAR(minus.x, -direction.x, 1e-5);
    EXPECT_NEAR(minus.y, -direction.y, 1e-5);
}

TEST_F(VertexLineToPolygonTest, LaterCallsKeepEarlierVertices)
{
    const LKPoint points[] = { { 0, 0 }, { 10, 0 }, { 10, 10 } };
    // The first call writes slots 0 to 3 for points 0 and 1. The second call, with offset 2 and
    // count 1, adds point 2 at slots 4 and 5 and uses point 1 as its neighbour.
    lkVertexLineToPolygon(points, kStroke, vertices, 0, 2);
    _lkVertex2F before[4];
    std::copy(vertices, vertices + 4, before);

    lkVertexLineToPolygon(points, kStroke, vertices, 2, 1);
    for (unsigned int i = 0; i < 4; ++i) {
        EXPECT_EQ(vertices[i].x, before[i].x);
        EXPECT_EQ(vertices[i].y, before[i].y);
    }
    // The new pair already lies on the same sides as the previous one, so it stays as built.
    expectVertex(4, 10 + kHalf, 10);
    expectVertex(5, 10 - kHalf, 10);
}

TEST_F(VertexLineToPolygonTest, RepairOfALaterCallStartsAtThePreviousPair)
{
    // The line doubles back, so the new pair would twist against the one before it.
    const LKPoint points[] = { { 0, 0 }, { 10, 0 }, { 0, 1 } };
    lkVertexLineToPolygon(points, kStroke, vertices, 0, 2);
    lkVertexLineToPolygon(points, kStroke, vertices, 2, 1);
    // The last segment runs from (10,0) to (0,1), direction (-10,1)/sqrt(101). Its side offset is
    // therefore (1,10)/sqrt(101) at half the stroke. Slots 4 and 5 are expected in the order that
    // keeps the strip untwisted against slots 2 and 3 from the first call.
    const LKPoint side = LKPoint(1, 10) / sqrtf(101) * kHalf;
    expectVertex(4, -side.x, 1 - side.y);
    expectVertex(5, side.x, 1 + side.y);
}

} // namespace

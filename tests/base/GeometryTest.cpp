/*
 * Checks LKPoint, LKSize and LKRect: tolerant equality, construction and zero constants, point
 * arithmetic, angles and rotation, and rectangle edges, containment, intersection and merging. The
 * tests are table-driven where they can be, and each comparison is checked in both directions.
 */
#include "lark.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lark;

namespace {

struct PointPair {
    LKPoint a;
    LKPoint b;
    bool equal;
};

// Two points are equal when each coordinate differs by strictly less than FLT_EPSILON (about
// 1.19e-7): 1e-7 passes, while 2e-7 and FLT_EPSILON itself do not. NaN never compares equal, not
// even to itself.
TEST(GeometryTest, PointEqualityAllowsLessThanFloatEpsilonPerCoordinate)
{
    const PointPair cases[] = {
        { { 0, 0 }, { 1e-7f, 0 }, true },
        { { 0, 0 }, { 2e-7f, 0 }, false },
        { { 0, 0 }, { 0, 1e-7f }, true },
        { { 0, 0 }, { 0, -2e-7f }, false },
        { { 5, 5 }, { 5, 5 }, true },
        { { -3, 4 }, { -3, 4.5f }, false },
        { { 0, 0 }, { FLT_EPSILON, 0 }, false },
    };
    for (const PointPair& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.a.x << "," << c.a.y << " vs " << c.b.x << "," << c.b.y;
        EXPECT_EQ(c.b.equals(c.a), c.equal);
    }
    const LKPoint notANumber(NAN, 0);
    EXPECT_FALSE(notANumber.equals(notANumber));
}

TEST(GeometryTest, SizeAndRectEqualityCompareEveryComponent)
{
    // Sizes use the same per-component tolerance: 0.001 or 2e-7 apart is unequal.
    EXPECT_TRUE(LKSize(3, 4).equals(LKSize(3 + 1e-7f, 4)));
    EXPECT_FALSE(LKSize(0, 4).equals(LKSize(0, 4.001f)));
    EXPECT_FALSE(LKSize(0, 0).equals(LKSize(2e-7f, 0)));

    const LKRect base(1, 2, 3, 4);
    EXPECT_TRUE(base.equals(LKRect(1, 2, 3, 4)));
    EXPECT_FALSE(base.equals(LKRect(1.01f, 2, 3, 4)));
    EXPECT_FALSE(base.equals(LKRect(1, 2.01f, 3, 4)));
    EXPECT_FALSE(base.equals(LKRect(1, 2, 3.01f, 4)));
    EXPECT_FALSE(base.equals(LKRect(1, 2, 3, 4.01f)));
}

TEST(GeometryTest, ConstructionAndZeroValues)
{
    EXPECT_EQ(LKPoint().x, 0);
    EXPECT_EQ(LKPoint().y, 0);
    EXPECT_EQ(LKSize().width, 0);
    EXPECT_EQ(LKRect().size.height, 0);

    // Converting between point and size copies the components across, x to width and y to height.
    const LKPoint fromSize(LKSize(3, 4));
    EXPECT_EQ(fromSize.x, 3);
    EXPECT_EQ(fromSize.y, 4);
    const LKSize fromPoint(LKPoint(5, 6));
    EXPECT_EQ(fromPoint.width, 5);
    EXPECT_EQ(fromPoint.height, 6);

    LKPoint p;
    p.setPoint(7, 8);
    EXPECT_TRUE(p.equals(LKPoint(7, 8)));
    LKSize s;
    s.setSize(9, 10);
    EXPECT_TRUE(s.equals(LKSize(9, 10)));
    LKRect r;
    r.setRect(1, 2, 3, 4);
    EXPECT_TRUE(r.equals(LKRect(1, 2, 3, 4)));

    EXPECT_TRUE(LKPointZero.equals(LKPoint(0, 0)));
    EXPECT_TRUE(LKSizeZero.equals(LKSize(0, 0)));
    EXPECT_TRUE(LKRectZero.equals(LKRect(0, 0, 0, 0)));
}

TEST(GeometryTest, PointOperators)
{
    const LKPoint a(1, 2);
    const LKPoint b(3, 5);
    EXPECT_TRUE((a + b).equals(LKPoint(4, 7)));
    EXPECT_TRUE((a - b).equals(LKPoint(-2, -3)));
    EXPECT_TRUE((-a).equals(LKPoint(-1, -2)));
    EXPECT_TRUE((a * 3).equals(LKPoint(3, 6)));
    // Division is in floats, so (3,5)/2 gives (1.5, 2.5).
    EXPECT_TRUE((b / 2).equals(LKPoint(1.5f, 2.5f)));
}

TEST(GeometryTest, FuzzyEqualsIncludesTheBounds)
{
    // Both coordinates must be within the variance, and the bounds are included: a difference of
    // exactly 0.5 passes with a variance of 0.5, and a variance of 0 still matches the same point.
    const LKPoint a(1, 1);
    EXPECT_TRUE(a.fuzzyEquals(LKPoint(1.5f, 0.5f), 0.5f));
    EXPECT_TRUE(a.fuzzyEquals(LKPoint(0.5f, 1.5f), 0.5f));
    EXPECT_FALSE(a.fuzzyEquals(LKPoint(1.5f, 1), 0.25f));
    EXPECT_FALSE(a.fuzzyEquals(LKPoint(1, 0.5f), 0.25f));
    EXPECT_TRUE(a.fuzzyEquals(a, 0));
}

TEST(GeometryTest, GetAngleIsSignedAndZeroForParallelVectors)
{
    // The angle goes from the first vector to the second and is positive counterclockwise;
    // parallel vectors give exactly 0.
    EXPECT_NEAR(LKPoint(1, 0).getAngle(LKPoint(0, 1)), M_PI / 2, 1e-6);
    EXPECT_NEAR(LKPoint(0, 1).getAngle(LKPoint(1, 0)), -M_PI / 2, 1e-6);
    EXPECT_EQ(LKPoint(3, 4).getAngle(LKPoint(6, 8)), 0.f);
    // A zero vector counts as (1, 0).
    EXPECT_NEAR(LKPoint(0, 0).getAngle(LKPoint(0, 2)), M_PI / 2, 1e-6);
}

TEST(GeometryTest, RotateByAngleTurnsAboutThePivot)
{
    // (2,1) is offset (1,0) from the pivot (1,1); a quarter turn makes the offset (0,1), so the
    // point ends up at (1,2).
    const LKPoint turned = LKPoint(2, 1).rotateByAngle(LKPoint(1, 1), static_cast<float>(M_PI / 2));
    EXPECT_NEAR(turned.x, 1, 1e-6);
    EXPECT_NEAR(turned.y, 2, 1e-6);
    const LKPoint half = LKPoint(3, 0).rotateByAngle(LKPointZero, static_cast<float>(M_PI));
    EXPECT_NEAR(half.x, -3, 1e-6);
    EXPECT_NEAR(half.y, 0, 1e-6);
}

TEST(GeometryTest, RectEdgesAndMiddles)
{
    // Width 30 from x 10 gives a middle of 25 and a maximum of 40; height 40 from y 20 gives 40
    // and 60.
    const LKRect r(10, 20, 30, 40);
    EXPECT_EQ(r.getMinX(), 10);
    EXPECT_EQ(r.getMidX(), 25);
    EXPECT_EQ(r.getMaxX(), 40);
    EXPECT_EQ(r.getMinY(), 20);
    EXPECT_EQ(r.getMidY(), 40);
    EXPECT_EQ(r.getMaxY(), 60);
}

TEST(GeometryTest, ContainsPointIncludesEveryEdge)
{
    // The rectangle is closed: points lying on any edge or corner are inside, and 0.01 beyond an
    // edge is outside.
    const LKRect r(0, 0, 10, 10);
    const struct {
        LKPoint point;
        bool inside;
    } cases[] = {
        { { 5, 5 }, true },
        { { 0, 0 }, true },
        { { 10, 5 }, true },
        { { 5, 10 }, true },
        { { 10, 10 }, true },
        { { -0.01f, 5 }, false },
        { { 10.01f, 5 }, false },
        { { 5, 10.01f }, false },
        { { 5, -0.01f }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.containsPoint(c.point), c.inside) << c.point.x << "," << c.point.y;
}

TEST(GeometryTest, IntersectsRectCountsTouchingEdges)
{
    // Touching counts as intersecting, even at a single corner such as (10,10,1,1); a gap of 0.5
    // or 1, as with (0,-6,5,5) whose top is -1, does not.
    const LKRect r(0, 0, 10, 10);
    const struct {
        LKRect other;
        bool intersects;
    } cases[] = {
        { { 5, 5, 10, 10 }, true },
        { { 10, 0, 5, 5 }, true },
        { { 0, 10, 5, 5 }, true },
        { { 10, 10, 1, 1 }, true },
        { { 2, 2, 1, 1 }, true },
        { { -5, -5, 20, 20 }, true },
        { { 10.5f, 0, 5, 5 }, false },
        { { 0, -6, 5, 5 }, false },
        { { -6, 0, 5, 5 }, false },
        { { 0, 11, 5, 5 }, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.intersectsRect(c.other), c.intersects) << c.other.origin.x << "," << c.other.origin.y;
        EXPECT_EQ(c.other.intersectsRect(r), c.intersects);
    }
}

TEST(GeometryTest, MergeGrowsToTheBoundingRectangle)
{
    // Merging takes the smallest minimum and largest maximum on each axis: (0,0,10,10) and
    // (5,20,10,10) span x 0 to 15 and y 0 to 30.
    LKRect r(0, 0, 10, 10);
    r.merge(LKRect(5, 20, 10, 10));
    EXPECT_TRUE(r.equals(LKRect(0, 0, 15, 30)));

    // (-5,-5,2,2) and (-10,3,1,1) span x -10 to -3 and y -5 to 4, giving width 7 and height 9.
    LKRect inner(-5, -5, 2, 2);
    inner.merge(LKRect(-10, 3, 1, 1));
    EXPECT_TRUE(inner.equals(LKRect(-10, -5, 7, 9)));

    LKRect same(1, 2, 3, 4);
    // Merging a contained rectangle leaves the original unchanged.
    same.merge(LKRect(2, 3, 1, 1));
    EXPECT_TRUE(same.equals(LKRect(1, 2, 3, 4)));
}

} // namespace

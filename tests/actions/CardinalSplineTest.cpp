/*
 * Tests lkCardinalSplineAt and the four spline actions: the to- and by-forms of cardinal and
 * Catmull-Rom. segment writes the cardinal weights out as a reference, and pointArray and pointsOf
 * move points between vectors and LKPointArray. The fixture's path runs an action and samples the
 * node's position after each frame. Positions are compared within 1e-3, and the tests also cover
 * copies, reverses, empty or null points, and eased times outside 0 to 1.
 */
#include "FrameRunner.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

using namespace lark;

namespace {

using Points = std::vector<LKPoint>;

LKPointArray* pointArray(const Points& points)
{
    // Capacity is the point count, and add appends the points in order.
    LKPointArray* array = LKPointArray::create(static_cast<unsigned int>(points.size()));
    for (const LKPoint& point : points)
        array->add(point);
    return array;
}

Points pointsOf(const LKPointArray* array)
{
    Points points;
    for (unsigned int i = 0; i < array->count(); ++i)
        points.push_back(array->get(i));
    return points;
}

// The cardinal segment written out from its weights.
LKPoint segment(LKPoint p0, LKPoint p1, LKPoint p2, LKPoint p3, float tension, float t)
{
    // s = (1 − tension) / 2: tension 0.5 gives 0.25 and tension 1 gives 0, which zeroes b1 and b4
    // so that only p1 and p2 count. At t = 0 the weights are 0, 1, 0, 0 and at t = 1 they are 0,
    // 0, 1, 0, so the segment runs from p1 to p2.
    const float s = (1 - tension) * 0.5f;
    const float b1 = s * (-t * t * t + 2 * t * t - t);
    // At t = 0.5 with tension 1, b2 = b3 = 0.5, giving the midpoint (10, 5) of (0, 0) and (20, 10)
    // that is checked below.
    const float b2 = s * (-t * t * t + t * t) + (2 * t * t * t - 3 * t * t + 1);
    const float b3 = s * (t * t * t - 2 * t * t + t) + (-2 * t * t * t + 3 * t * t);
    const float b4 = s * (t * t * t - t * t);
    return LKPoint(
        p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4, p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4);
}

void expectPoint(const LKPoint& seen, const LKPoint& expected, const std::string& what)
{
    EXPECT_NEAR(seen.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(seen.y, expected.y, 1e-3f) << what;
}

class CardinalSplineTest : public lark::testing::FrameRunnerTest {
protected:
    // The node's position after each 0.25 s frame of a one-second action.
    std::vector<LKPoint> path(LKAction* action, LKNode* target, int count = 5)
    {
        std::vector<LKPoint> seen;
        run(action, target);
        for (int i = 0; i < count; ++i) {
            frame();
            // The position is read after each frame, so the first entry is where the first frame
            // put the node.
            seen.push_back(target->getPosition());
        }
        return seen;
    }
};

TEST_F(CardinalSplineTest, SegmentWeights)
{
    const LKPoint p0(-10, 5), p1(0, 0), p2(20, 10), p3(40, -30);
    for (float tension : { 0.0f, 0.5f, 1.0f, -0.5f }) {
        expectPoint(lkCardinalSplineAt(p0, p1, p2, p3, tension, 0), p1, "t = 0 is p1");
        expectPoint(lkCardinalSplineAt(p0, p1, p2, p3, tension, 1), p2, "t = 1 is p2");
        for (float t : { 0.2f, 0.5f, 0.7f })
            expectPoint(lkCardinalSplineAt(p0, p1, p2, p3, tension, t), segment(p0, p1, p2, p3, tension, t),
                "tension " + std::to_string(tension) + ", t " + std::to_string(t));
    }
    // The weights sum to 1: the same point four times is that point.
    expectPoint(lkCardinalSplineAt(p3, p3, p3, p3, 0.3f, 0.4f), p3, "weights sum to 1");
    // Tension 1 ignores the outer points: the segment eases from p1 to p2 without overshoot.
    expectPoint(lkCardinalSplineAt(LKPoint(1000, 1000), p1, p2, LKPoint(-1000, 0), 1, 0.5f), LKPoint(10, 5),
        "tension 1");
}

TEST_F(CardinalSplineTest, PositionsAlongThreePoints)
{
    const Points points { LKPoint(0, 0), LKPoint(100, 0), LKPoint(100, 100) };
    const float tension = 0.5f;
    // deltaT = 0.5: t = 0.25 is segment 0 at 0.5 with p0 = p1; t = 0.75 is segment 1 at 0.5.
    const std::vector<LKPoint> expected {
        points[0],
        segment(points[0], points[0], points[1], points[2], tension, 0.5f),
        points[1],
        segment(points[0], points[1], points[2], points[2], tension, 0.5f),
        points[2],
    };
    // To-forms start at (7, 7) yet must begin at points[0], so they move absolutely; by-forms
    // start at (50, 50) and add that offset. Catmull-Rom forms are held to the same tension-0.5
    // positions as the cardinal forms.
    const struct {
        const char* name;
        std::function<LKActionInterval*(LKPointArray*)> build;
        LKPoint start;
        LKPoint offset;
    } cases[] = {
        { "cardinal to", [](LKPointArray* a) { return LKCardinalSplineTo::create(1, a, 0.5f); },
            LKPoint(7, 7), LKPoint(0, 0) },
        { "catmull-rom to", [](LKPointArray* a) { return LKCatmullRomTo::create(1, a); }, LKPoint(7, 7),
            LKPoint(0, 0) },
        { "cardinal by", [](LKPointArray* a) { return LKCardinalSplineBy::create(1, a, 0.5f); },
            LKPoint(50, 50), LKPoint(50, 50) },
        { "catmull-rom by", [](LKPointArray* a) { return LKCatmullRomBy::create(1, a); }, LKPoint(50, 50),
            LKPoint(50, 50) },
    };
    for (const auto& c : cases) {
        LKNode* target = new LKNode();
        target->setPosition(c.start);
        LKActionInterval* action = c.build(pointArray(points));
        action->setTag(6);
        // Retained so the action can still be copied after its run has ended.
        action->retain();
        const std::vector<LKPoint> seen = path(action, target);
        for (size_t i = 0; i < seen.size(); ++i)
            expectPoint(
                seen[i], expected[i] + c.offset, std::string(c.name) + ", frame " + std::to_string(i));
        EXPECT_EQ(running(target), 0u);

        // A copy is of the same class, shares the points and runs relative to its own start.
        auto* copy = static_cast<LKCardinalSplineTo*>(action->copy());
        EXPECT_EQ(typeid(*copy), typeid(*action)) << c.name;
        EXPECT_EQ(copy->getTag(), 6) << c.name;
        EXPECT_EQ(copy->getPoints(), static_cast<LKCardinalSplineTo*>(action)->getPoints()) << c.name;
        action->release();
        // Reset because the by-forms move relative to where the node stands.
        target->setPosition(c.start);
        const std::vector<LKPoint> again = path(copy, target);
        copy->release();
        for (size_t i = 0; i < again.size(); ++i)
            expectPoint(again[i], seen[i], std::string(c.name) + " copy, frame " + std::to_string(i));
        target->release();
    }
}

TEST_F(CardinalSplineTest, OutsideMovesStay)
{
    node->setPosition(LKPoint(0, 0));
    run(LKCatmullRomTo::create(1, pointArray({ LKPoint(0, 0), LKPoint(40, 0), LKPoint(40, 40) })));
    frames(2);
    // An outside move of 5 in x after two frames; the to-form keeps that difference and ends at
    // (40, 40) + (5, 0).
    node->setPosition(node->getPosition() + LKPoint(5, 0));
    frames(3);
    expectPoint(node->getPosition(), LKPoint(45, 40), "the outside move of 5 stays");
}

TEST_F(CardinalSplineTest, ReversesRetraceThePath)
{
    // The by-form reverse starts at the negated first point and walks the steps back.
    LKCardinalSplineBy* by
        = LKCardinalSplineBy::create(1, pointArray({ LKPoint(0, 0), LKPoint(10, 0), LKPoint(10, 10) }), 0.3f);
    auto* back = static_cast<LKCardinalSplineBy*>(by->reverse());
    ASSERT_NE(back, nullptr);
    // Kept past the frames of the forward run.
    back->retain();
    EXPECT_EQ(typeid(*back), typeid(LKCardinalSplineBy));
    // The steps (10, 0) and (0, 10) are walked backwards and negated, giving (0, −10) and then
    // (−10, 0) from the origin: (0, 0), (0, −10), (−10, −10).
    const Points expected { LKPoint(0, 0), LKPoint(0, -10), LKPoint(-10, -10) };
    const Points reversed = pointsOf(back->getPoints());
    ASSERT_EQ(reversed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        expectPoint(reversed[i], expected[i], "reversed point " + std::to_string(i));

    // Started where the forward action ended, the reverse passes the same points backwards.
    node->setPosition(LKPoint(20, 30));
    const std::vector<LKPoint> forward = path(by, node);
    const std::vector<LKPoint> backward = path(back, node);
    for (size_t i = 0; i < forward.size(); ++i)
        expectPoint(backward[i], forward[forward.size() - 1 - i], "backward frame " + std::to_string(i));
    back->release();

    // The to-form reverse runs through the points in reverse order.
    LKCatmullRomTo* to
        = LKCatmullRomTo::create(2, pointArray({ LKPoint(1, 2), LKPoint(3, 4), LKPoint(5, 6) }));
    auto* toBack = static_cast<LKCardinalSplineTo*>(to->reverse());
    // The Catmull-Rom reverse is a plain cardinal spline of the same duration.
    EXPECT_EQ(typeid(*toBack), typeid(LKCardinalSplineTo));
    EXPECT_FLOAT_EQ(toBack->getDuration(), 2.0f);
    const Points toPoints = pointsOf(toBack->getPoints());
    ASSERT_EQ(toPoints.size(), 3u);
    expectPoint(toPoints[0], LKPoint(5, 6), "first of the reversed points");
    expectPoint(toPoints[2], LKPoint(1, 2), "last of the reversed points");
}

TEST_F(CardinalSplineTest, FewPointsAndOddTimes)
{
    // A null point array is refused at creation.
    EXPECT_EQ(LKCardinalSplineTo::create(1, nullptr, 0.5f), nullptr);
    EXPECT_EQ(LKCatmullRomBy::create(1, nullptr), nullptr);

    // No point: the node stays. One point: the node goes there (relative for the by-form).
    const struct {
        // The one-point by-form ends at the start (3, 4) plus (8, 9), that is (11, 13).
        const char* name;
        std::function<LKCardinalSplineTo*()> build;
        LKPoint end;
    } cases[] = {
        { "no point", [] { return LKCardinalSplineTo::create(1, pointArray({}), 0.5f); }, LKPoint(3, 4) },
        { "no point, by", [] { return LKCardinalSplineBy::create(1, pointArray({}), 0.5f); }, LKPoint(3, 4) },
        { "one point", [] { return LKCatmullRomTo::create(1, pointArray({ LKPoint(8, 9) })); },
            LKPoint(8, 9) },
        { "one point, by", [] { return LKCatmullRomBy::create(1, pointArray({ LKPoint(8, 9) })); },
            LKPoint(11, 13) },
    };
    for (const auto& c : cases) {
        node->setPosition(LKPoint(3, 4));
        LKCardinalSplineTo* action = c.build();
        // Set to null after creation; the one-point cases still end on their point, so the earlier
        // points stay, and a reverse must exist even with no points.
        action->setPoints(nullptr);
        EXPECT_NE(action->reverse(), nullptr) << c.name;
        const std::vector<LKPoint> seen = path(action, node);
        for (const LKPoint& point : seen)
            EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y)) << c.name;
        expectPoint(seen.back(), c.end, c.name);
    }

    // Eased times before 0 and after 1 stay on the first and last segments.
    const std::function<LKActionInterval*()> easedSplines[] = {
        [] {
            return LKEaseBackInOut::create(
                LKCatmullRomTo::create(1, pointArray({ LKPoint(0, 0), LKPoint(10, 0), LKPoint(10, 10) })));
        },
        [] {
            return LKEaseElasticOut::create(
                LKCatmullRomBy::create(1, pointArray({ LKPoint(0, 0), LKPoint(10, 0), LKPoint(10, 10) })));
        },
    };
    // Back-in-out and elastic-out ease times below 0 and above 1. Forty frames of 1/32 s, 1.25 s
    // in all, cover the 1 s run, and every position must stay finite.
    for (const auto& build : easedSplines) {
        LKActionInterval* eased = build();
        node->setPosition(LKPoint(0, 0));
        run(eased);
        for (int i = 0; i < 40; ++i) {
            frame(1.0f / 32);
            EXPECT_TRUE(std::isfinite(node->getPosition().x) && std::isfinite(node->getPosition().y));
        }
        EXPECT_EQ(running(), 0u);
    }
}

} // namespace

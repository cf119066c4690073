/*
 * Checks the vector type against tables of cases: each row builds a vector or computes a number
 * inside a lambda and names itself in any failure message. The fixture pushes an autorelease pool
 * for the vectors the cases create and purges the pool manager afterwards. Expected values are
 * exact geometry, compared within a small tolerance to absorb float rounding.
 */
#include "lark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

struct VectorCase {
    const char* what;
    std::function<LKPhysicsVector*()> make;
    float x, y;
};

struct NumberCase {
    const char* what;
    std::function<float()> compute;
    float expected;
};

class PhysicsVectorTest : public ::testing::Test {
protected:
    void SetUp() override { lark::LKPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { lark::LKPoolManager::purgePoolManager(); }
};

TEST_F(PhysicsVectorTest, MadeAndChangedVectors)
{
    // createForRotation takes degrees and turns clockwise, so 90 points down, while createForAngle
    // takes radians counterclockwise; perp turns (1, 0) to the left and rperp to the right.
    const VectorCase cases[] = {
        { "createForRotation(90) points down", [] { return LKPhysicsVector::createForRotation(90); }, 0, -1 },
        { "createForAngle(pi/2)", [] { return LKPhysicsVector::createForAngle(1.5707963f); }, 0, 1 },
        { "perp of (1, 0)", [] { return LKPhysicsVector::create(1, 0)->perp(); }, 0, 1 },
        { "rperp of (1, 0)", [] { return LKPhysicsVector::create(1, 0)->rperp(); }, 0, -1 },
        { "rotate (1, 0) by (0, 1)",
            [] {
                // Turning (1, 0) by the unit vector (0, 1) gives (0, 1).
                LKPhysicsVector* v = LKPhysicsVector::create(1, 0);
                v->rotate(LKPhysicsVector::create(0, 1));
                return v;
            },
            0, 1 },
        { "add, sub, multi, negate in place",
            [] {
                // (1, 2) + (1, 1) = (2, 3), minus (0.5, 0) = (1.5, 3), times 2 = (3, 6), negated =
                // (-3, -6).
                LKPhysicsVector* v = LKPhysicsVector::create(1, 2);
                v->add(LKPhysicsVector::create(1, 1));
                v->sub(0.5f, 0);
                v->multi(2);
                v->negate();
                return v;
            },
            -3, -6 },
        { "a null argument counts as (0, 0)",
            [] {
                // Built from an LKPoint; adding nullptr leaves (3, 4) as it was.
                LKPhysicsVector* v = LKPhysicsVector::create(lark::LKPoint(3, 4));
                v->add(nullptr);
                return v;
            },
            3, 4 },
    };
    for (const VectorCase& c : cases) {
        LKPhysicsVector* v = c.make();
        // Seeded with 7 so a getter that fails to write either output shows up as a mismatch.
        float x = 7, y = 7;
        v->getValue(&x, &y);
        EXPECT_NEAR(c.x, x, 1e-6) << c.what;
        EXPECT_NEAR(c.y, y, 1e-6) << c.what;
    }
}

TEST_F(PhysicsVectorTest, Measures)
{
    LKPhysicsVector* v = LKPhysicsVector::create(-3, 4);
    // For (-3, 4): sum adds the magnitudes, 3 + 4 = 7; dot with (1, 1) is -3 + 4 = 1; distsq to
    // (-3, 0) is 0 + 16 = 16; the rotation rows check that degrees survive a round trip.
    const NumberCase cases[] = {
        { "sum", [v] { return v->sum(); }, 7 },
        { "length", [v] { return v->length(); }, 5 },
        { "lengthsq", [v] { return v->lengthsq(); }, 25 },
        { "dist to (0, 0)", [v] { return v->dist(0, 0); }, 5 },
        { "distsq to (-3, 0)", [v] { return v->distsq(LKPhysicsVector::create(-3, 0)); }, 16 },
        { "dot", [v] { return v->dot(1, 1); }, 1 },
        { "cross (1, 0) x (0, 1)", [] { return LKPhysicsVector::create(1, 0)->cross(0, 1); }, 1 },
        { "angle of (0, 1)", [] { return LKPhysicsVector::create(0, 1)->angle(); }, 1.5707964f },
        { "rotation of createForRotation(90)", [] { return LKPhysicsVector::createForRotation(90)->rotation(); }, 90 },
        { "rotation of createForRotation(30)", [] { return LKPhysicsVector::createForRotation(30)->rotation(); }, 30 },
    };
    for (const NumberCase& c : cases)
        EXPECT_NEAR(c.expected, c.compute(), 1e-4) << c.what;
    EXPECT_TRUE(v->equal(-3, 4));
    // equal is exact: a difference of 0.0001 in y already fails, and nullptr does not match.
    EXPECT_FALSE(v->equal(LKPhysicsVector::create(-3, 4.0001f)));
    EXPECT_FALSE(v->equal(nullptr));
}

} // namespace

/*
 * Tests rigid bodies made through a physics world. It covers the circle, box and polygon factories
 * and the inputs they refuse, and rotation in degrees against angle in radians with a bound node
 * following. It also covers speed and spin limits, shape properties read and set through the body,
 * sleeping, removal and applied forces. Bodies of mass 0 are static. The world factories add their
 * bodies to the world, while LKPhysicsBody::create makes a body that enters it only through
 * addBody.
 */
#include "PhysicsFixture.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

using namespace lark;
using namespace lark::testing;

namespace {

using PhysicsBodyTest = PhysicsTest;

// A set makes the comparison independent of the order in which the vertices are listed.
std::set<std::pair<float, float>> cornersOf(LKPhysicsShape* shape)
{
    std::set<std::pair<float, float>> corners;
    for (const LKPoint& p : physics::polygonPoints(shape->getShape(), false))
        corners.insert({ p.x, p.y });
    return corners;
}

TEST_F(PhysicsBodyTest, FactoriesMakeBodiesWithTheirShapeAndMoment)
{
    LKPhysicsBody* wall = world->createCircleBody(0, 10, 0, 0);
    ASSERT_NE(nullptr, wall);
    EXPECT_TRUE(wall->isStatic());
    EXPECT_TRUE(world->getAllBodies()->containsObject(wall));

    LKPhysicsBody* box = world->createBoxBody(1, 20, 10);
    ASSERT_NE(nullptr, box);
    const std::set<std::pair<float, float>> expected { { -10, -5 }, { -10, 5 }, { 10, 5 }, { 10, -5 } };
    EXPECT_EQ(expected, cornersOf(static_cast<LKPhysicsShape*>(box->getShapes()->objectAtIndex(0))));
    // Moment of a solid box, m(w² + h²)/12: 1 × (400 + 100)/12 ≈ 41.67.
    EXPECT_FLOAT_EQ(1 * (20 * 20 + 10 * 10) / 12.0f, box->getInertia());

    LKPhysicsBody* ball = world->createCircleBody(2, 3, 4, 0);
    // Mass 2, radius 3 at offset 4: the disc moment m·r²/2 plus the parallel-axis term m·d²,
    // giving 2 × (4.5 + 16) = 41.
    EXPECT_FLOAT_EQ(2 * (3 * 3 / 2.0f + 4 * 4), ball->getInertia());

    const LKPoint triangle[] = { LKPoint(0, 0), LKPoint(0, 10), LKPoint(10, 0) };
    // The vertices shift by the (5, 5) offset, as the expected corners show.
    LKPhysicsBody* poly = world->createPolygonBody(1, 3, triangle, 5, 5);
    ASSERT_NE(nullptr, poly);
    const std::set<std::pair<float, float>> moved { { 5, 5 }, { 5, 15 }, { 15, 5 } };
    EXPECT_EQ(moved, cornersOf(static_cast<LKPhysicsShape*>(poly->getShapes()->objectAtIndex(0))));

    // Thirty steps confirm that the static body does not move.
    for (int i = 0; i < 30; ++i)
        world->step(world->getStepInterval());
    EXPECT_EQ(0, wall->getPositionX());
    EXPECT_EQ(0, wall->getPositionY());
}

TEST_F(PhysicsBodyTest, RefusedInputGivesNoBody)
{
    const LKPoint line[] = { LKPoint(0, 0), LKPoint(5, 5), LKPoint(10, 10) };
    const LKPoint twice[] = { LKPoint(0, 0), LKPoint(0, 0), LKPoint(10, 0) };
    const LKPoint dart[] = { LKPoint(0, 0), LKPoint(5, 2), LKPoint(10, 0), LKPoint(5, 10) };
    const LKPoint clockwise[] = { LKPoint(0, 0), LKPoint(0, 10), LKPoint(10, 10), LKPoint(10, 0) };
    const LKPoint anticlockwise[] = { LKPoint(0, 0), LKPoint(10, 0), LKPoint(10, 10), LKPoint(0, 10) };
    // 5000 points on a circle of radius 100 for the vertex-count limits: all 5000 are refused, and
    // the first 4096 are accepted.
    std::vector<LKPoint> circle;
    for (int i = 0; i < 5000; ++i)
        circle.emplace_back(100 * std::cos(i * 2 * M_PI / 5000), 100 * std::sin(i * 2 * M_PI / 5000));
    struct Case {
        const char* what;
        LKPhysicsBody* body;
        bool made;
    } cases[] = {
        { "NaN mass", world->createCircleBody(NAN, 1, 0, 0), false },
        { "infinite mass", world->createBoxBody(INFINITY, 1, 1), false },
        { "circle of radius 0 has no moment", world->createCircleBody(1, 0, 0, 0), false },
        { "static circle of radius 0", world->createCircleBody(0, 0, 0, 0), true },
        { "negative radius", world->createCircleBody(1, -1, 0, 0), false },
        { "box of width 0", world->createBoxBody(1, 0, 1), false },
        { "two points", world->createPolygonBody(1, 2, line, 0, 0), false },
        { "collinear", world->createPolygonBody(1, 3, line, 0, 0), false },
        { "repeated vertex", world->createPolygonBody(1, 3, twice, 0, 0), false },
        { "not convex", world->createPolygonBody(1, 4, dart, 0, 0), false },
        { "clockwise", world->createPolygonBody(1, 4, clockwise, 0, 0), true },
        { "anticlockwise", world->createPolygonBody(1, 4, anticlockwise, 0, 0), true },
        { "null points", world->createPolygonBody(1, nullptr, 0, 0), false },
        { "too many vertices", world->createPolygonBody(1, 5000, circle.data(), 0, 0), false },
        { "as many as allowed", world->createPolygonBody(1, 4096, circle.data(), 0, 0), true },
        { "bare body of moment 0", LKPhysicsBody::create(world, 1, 0), false },
        { "bare body without a world", LKPhysicsBody::create(nullptr, 1, 1), false },
    };
    // Either winding is accepted, while collinear, repeated or concave outlines are not.
    for (const Case& c : cases)
        EXPECT_EQ(c.made, c.body != nullptr) << c.what;
    // Four factory calls succeed: the static circle of radius 0, both squares and the 4096-vertex
    // polygon. None of the refused calls left a body in the world.
    EXPECT_EQ(4u, world->getAllBodies()->count());
}

TEST_F(PhysicsBodyTest, AnglesAreClockwiseAndTheBoundNodeFollows)
{
    LKPhysicsBody* body = world->createBoxBody(1, 2, 2);
    LKNode* node = LKNode::create();
    body->bind(node);
    // setRotation takes degrees, while getAngle reports radians: 90° gives π/2 ≈ 1.5708.
    body->setRotation(90);
    EXPECT_NEAR(1.5707963f, body->getAngle(), 1e-6);
    EXPECT_FLOAT_EQ(90, node->getRotation());
    body->setAngle(0.5f);
    EXPECT_FLOAT_EQ(0.5f, body->getAngle());
    body->setAngleVelocity(1);
    world->step(world->getStepInterval());
    // Angular velocity comes through a step unchanged.
    EXPECT_FLOAT_EQ(1, body->getAngleVelocity());
    EXPECT_FLOAT_EQ(body->getRotation(), node->getRotation());
    // 0.5 rad is about 28.65°, and after a step at positive spin the rotation must be beyond it.
    EXPECT_GT(body->getRotation(), 0.5f * 57.29578f);
    // Position changes reach the bound node at once, without a step.
    body->setPosition(3, 4);
    EXPECT_EQ(3, node->getPositionX());
    EXPECT_EQ(4, node->getPositionY());
    body->setTorque(2);
    EXPECT_FLOAT_EQ(2, body->getTorque());
}

TEST_F(PhysicsBodyTest, VelocityLimitsClampSpeedAndSpin)
{
    LKPhysicsBody* body = world->createCircleBody(1, 1, 0, 0);
    // A new body has no speed limit; the limit starts infinite.
    EXPECT_TRUE(std::isinf(body->getVelocityLimit()));
    body->setAngleVelocityLimit(5);
    body->setVelocityLimit(10);
    // A NaN limit is ignored, so the earlier 5 remains.
    body->setAngleVelocityLimit(NAN);
    EXPECT_EQ(5, body->getAngleVelocityLimit());
    body->setTorque(1000);
    body->setForce(1000, 1000);
    for (int i = 0; i < 10; ++i) {
        // Torque and force of 1000 would pass the limits within a step, so each step must hold
        // speed to 10 and spin to 5, within a small tolerance.
        world->step(world->getStepInterval());
        EXPECT_LE(std::fabs(body->getAngleVelocity()), 5.0001f);
        float x = 0, y = 0;
        body->getVelocity(&x, &y);
        EXPECT_LE(std::sqrt(x * x + y * y), 10.001f);
    }
}

TEST_F(PhysicsBodyTest, ShapePropertiesThroughTheBody)
{
    LKPhysicsBody* bare = LKPhysicsBody::create(world, 1, 1);
    // A body with no shapes has nothing to read, so these getters answer fixed values.
    EXPECT_EQ(-99999, bare->getElasticity());
    EXPECT_EQ(-99999, bare->getFriction());
    EXPECT_FALSE(bare->isSensor());
    EXPECT_EQ(0, bare->getCollisionLayers());

    LKPhysicsShape* first = bare->addCircleShape(1);
    LKPhysicsShape* second = bare->addBoxShape(2, 2, 1, 1);
    EXPECT_EQ(0, first->getElasticity());
    EXPECT_EQ(-1, first->getCollisionLayers());
    second->setElasticity(0.5f);
    second->setIsSensor(true);
    first->setCollisionType(3);
    // Reads through the body reflect values set on single shapes: 0.5 and the sensor flag come
    // from second, and type 3 comes from first.
    EXPECT_FLOAT_EQ(0.5f, bare->getElasticity());
    EXPECT_TRUE(bare->isSensor());
    EXPECT_EQ(3, bare->getCollisionType());
    // Setters on the body reach the shapes, as second shows, and a negative friction is stored as
    // 0.
    bare->setCollisionLayers(6);
    bare->setCollisionGroup(-2);
    bare->setFriction(-1);
    EXPECT_EQ(6, second->getCollisionLayers());
    EXPECT_EQ(-2, second->getCollisionGroup());
    EXPECT_EQ(0, second->getFriction());

    // An index past the end and a shape that belongs to another body are both ignored.
    bare->removeShapeAtIndex(5);
    bare->removeShape(world->createCircleBody(1, 1, 0, 0)->addCircleShape(1));
    EXPECT_EQ(2u, bare->getShapes()->count());
    // Removing index 0 moves second to the front.
    bare->removeShapeAtIndex(0);
    EXPECT_EQ(second, bare->getShapes()->objectAtIndex(0));
    bare->removeAllShape();
    EXPECT_EQ(0u, bare->getShapes()->count());
}

TEST_F(PhysicsBodyTest, ShapesOfAFreeBodyEnterTheSpaceWithIt)
{
    LKPhysicsBody* floor = world->createBoxBody(0, 100, 10);
    LKPhysicsBody* ball = LKPhysicsBody::create(world, 1, 1);
    ball->addCircleShape(5);
    ball->setPosition(0, 20);
    // Shapes added before addBody enter the space with the body, so the ball collides with the
    // floor.
    world->addBody(ball);
    world->setGravity(0, -100);
    for (int i = 0; i < 120; ++i)
        world->step(world->getStepInterval());
    // The floor of height 10 is centred at 0, so its top is at 5, and a ball of radius 5 rests
    // with its centre near 10.
    EXPECT_NEAR(10, ball->getPositionY(), 1);
    EXPECT_EQ(0, floor->getPositionY());
}

TEST_F(PhysicsBodyTest, SleepWishesHoldForBoundBodies)
{
    LKPhysicsBody* body = world->createCircleBody(1, 1, 0, 0);
    body->bind(LKNode::create());
    // Outside a step, sleep and activate take effect at once for a bound body.
    body->sleep();
    EXPECT_TRUE(body->isSleeping());
    body->activate();
    EXPECT_FALSE(body->isSleeping());

    // Asked for inside a handler, the sleep comes after the step.
    LKPhysicsBody* wall = world->createBoxBody(0, 10, 10);
    wall->setCollisionType(2);
    body->setCollisionType(1);
    body->setPosition(0, 12);
    body->setVelocity(0, -200);
    // Listens for collisions between collision types 1 and 2, which were set on the ball and the
    // wall above.
    RecordingListener* listener = RecordingListener::create(world, 1, 2);
    listener->onEvent = [&](const std::string& phase, LKPhysicsCollisionEvent*) {
        if (phase == "begin") {
            body->sleep();
            EXPECT_FALSE(body->isSleeping());
        }
    };
    world->addCollisionListener(listener);
    // Steps until the first begin event, at most 10 times, so the handler runs once inside a step.
    for (int i = 0; i < 10 && !listener->count("begin"); ++i)
        world->step(world->getStepInterval());
    ASSERT_EQ(1u, listener->count("begin"));
    // The sleep asked for during the step takes effect once the step has ended.
    EXPECT_TRUE(body->isSleeping());

    // A static body or one outside a space keeps only the wish.
    wall->sleep();
    LKPhysicsBody::create(world, 1, 1)->sleep();
    EXPECT_FALSE(wall->isSleeping());
}

TEST_F(PhysicsBodyTest, RemoveSelfUnbindsTheNodeOfABodyInTheWorld)
{
    LKPhysicsBody* inWorld = world->createCircleBody(1, 1, 0, 0);
    LKPhysicsBody* free = LKPhysicsBody::create(world, 1, 1);
    inWorld->bind(LKNode::create());
    free->bind(LKNode::create());
    // Both bodies are removed, yet only the one that was in the world loses its node.
    inWorld->removeSelf(false);
    free->removeSelf(false);
    EXPECT_EQ(nullptr, inWorld->getNode());
    EXPECT_NE(nullptr, free->getNode());
    // The world held only inWorld, so no bodies remain.
    EXPECT_EQ(0u, world->getAllBodies()->count());
}

TEST_F(PhysicsBodyTest, ForcesActAtThePositionPlusTheOffset)
{
    LKPhysicsBody* body = world->createCircleBody(1, 1, 0, 0);
    body->setPosition(50, 50);
    // An impulse of 10 on mass 1 through the centre gives velocity 10 and no spin.
    body->applyImpulse(10, 0);
    float x = 0, y = 0;
    body->getVelocity(&x, &y);
    EXPECT_FLOAT_EQ(10, x);
    EXPECT_FLOAT_EQ(0, body->getAngleVelocity());
    body->applyImpulse(LKPhysicsVector::create(0, 1), 1, 0);
    // An upward push right of the centre turns the body counter-clockwise: negative here.
    EXPECT_LT(body->getAngleVelocity(), 0);
    // applyForce sets the force that getForce reads back, and resetForces returns it to zero.
    body->applyForce(LKPoint(3, 4));
    body->getForce(&x, &y);
    EXPECT_FLOAT_EQ(3, x);
    body->resetForces();
    body->getForce(&x, &y);
    EXPECT_EQ(0, x);
}

} // namespace

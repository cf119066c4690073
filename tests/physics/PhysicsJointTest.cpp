/*
 * Checks joints between physics bodies: their stored anchors and rest distance, the lists each
 * body keeps of its joints, breaking by handle, by type and all at once, the pairings that are
 * refused, and what happens to joints made or broken inside a collision callback. Every test uses
 * the fixture's world, whose bodies come from createCircleBody. lists() asks one body whether its
 * joints with another include a given joint.
 */
#include "PhysicsFixture.h"

#include <cmath>

using namespace lark;
using namespace lark::testing;

namespace {

using PhysicsJointTest = PhysicsTest;

// Asks only one side; the tests call it both ways to see that both bodies list the joint.
bool lists(LKPhysicsBody* body, LKPhysicsBody* other, LKJoint* joint)
{
    return body->getJointsWith(other)->containsObject(joint);
}

TEST_F(PhysicsJointTest, PinJointJoinsTheCentresUntilBroken)
{
    LKPhysicsBody* a = world->createCircleBody(1, 1, 0, 0);
    LKPhysicsBody* b = world->createCircleBody(1, 1, 0, 0);
    b->setPosition(10, 0);
    LKPinJoint* pin = a->pinJoint(b);
    ASSERT_NE(nullptr, pin);
    // Anchors default to each centre, so the rest distance is the 10 units between the centres.
    EXPECT_TRUE(pin->getAnchrA()->equal(0, 0));
    EXPECT_TRUE(pin->getAnchrB()->equal(0, 0));
    EXPECT_FLOAT_EQ(10, pin->getDist());
    EXPECT_TRUE(lists(a, b, pin));
    EXPECT_TRUE(lists(b, a, pin));
    EXPECT_EQ(0u, a->getJointsWith(a)->count());
    EXPECT_EQ(0u, a->getJointsWith(nullptr)->count());
    // Only b is pushed: free, it would drift 100 × 10/60 ≈ 16.7 units over ten steps, so staying
    // within 1 of 10 shows the pin holds.
    b->setVelocity(100, 0);
    for (int i = 0; i < 10; ++i)
        world->step(world->getStepInterval());
    EXPECT_NEAR(10, a->dist(b), 1.0);

    LKPhysicsVector* before = pin->getAnchrA();
    pin->setAnchrA(LKPhysicsVector::create(5, 0));
    EXPECT_TRUE(pin->getAnchrA()->equal(5, 0));
    // The vector read before the set keeps its old value, so setAnchrA does not write into the
    // vector the getter returned.
    EXPECT_TRUE(before->equal(0, 0));

    // Retained so the handle stays usable after breaking takes the joint out of both lists; a
    // second breakJoint on a broken joint must do nothing.
    pin->retain();
    pin->breakJoint();
    EXPECT_FALSE(lists(a, b, pin));
    EXPECT_FALSE(lists(b, a, pin));
    EXPECT_EQ(nullptr, pin->getBodyA());
    pin->breakJoint();
    pin->release();
}

TEST_F(PhysicsJointTest, BreakingByTypeAndAll)
{
    LKPhysicsBody* a = world->createCircleBody(1, 1, 0, 0);
    LKPhysicsBody* b = world->createCircleBody(1, 1, 0, 0);
    b->setPosition(5, 0);
    a->pinJoint(b);
    // A pin with an anchor on a and none on b is still PIN_JOINT, so both pins fall to the type
    // break below.
    a->pinJoint(b, LKPhysicsVector::create(1, 0), nullptr);
    LKSlideJoint* slide = a->slideJoint(b, 1, 5);
    LKPivotJoint* pivot = b->pivotJoint(a, LKPhysicsVector::create(0, 0));
    LKDampedSpringJoint* spring = a->dampedSpringJoint(b, 3, 10, 1);
    EXPECT_EQ(SLIDE_JOINT, slide->getJointType());
    EXPECT_EQ(PIVOT_JOINT, pivot->getJointType());
    EXPECT_EQ(DAMPED_SPRING, spring->getJointType());
    EXPECT_EQ(5u, a->getJoints()->count());

    a->breakJointByType(PIN_JOINT);
    // Five joints minus the two pins leaves three, the slide among them.
    EXPECT_EQ(3u, a->getJoints()->count());
    EXPECT_TRUE(a->getJoints()->containsObject(slide));

    // Every joint breaks, however many there are.
    for (int i = 0; i < 1030; ++i)
        a->pinJoint(b);
    // Both bodies lose the joints, not only the one the call is made on.
    a->breakAllJoints();
    EXPECT_EQ(0u, a->getJoints()->count());
    EXPECT_EQ(0u, b->getJoints()->count());
}

TEST_F(PhysicsJointTest, RefusedJoints)
{
    LKPhysicsBody* a = world->createCircleBody(1, 1, 0, 0);
    // Bodies made with 0 as the first argument cannot be joined to each other, but a body made
    // with 1 may be joined to one.
    LKPhysicsBody* wall = world->createCircleBody(0, 1, 0, 0);
    LKPhysicsBody* floor = world->createCircleBody(0, 1, 0, 0);
    a->setPosition(3, 3);
    EXPECT_EQ(nullptr, a->pinJoint(a));
    EXPECT_EQ(nullptr, a->pinJoint(nullptr));
    EXPECT_EQ(nullptr, wall->pinJoint(floor));
    // A NaN length is refused.
    EXPECT_EQ(nullptr, a->slideJoint(wall, NAN, 1));
    // A body from a separate world cannot be joined.
    EXPECT_EQ(nullptr, a->pinJoint(LKPhysicsWorld::create()->createCircleBody(1, 1, 0, 0)));
    EXPECT_NE(nullptr, a->pinJoint(wall));
    EXPECT_NE(nullptr, a->pinJoint(LKPhysicsBody::defaultStaticBody(world)));
}

TEST_F(PhysicsJointTest, RemoveSelfBreaksTheJointsOfTheBody)
{
    LKPhysicsBody* a = world->createCircleBody(1, 1, 0, 0);
    LKPhysicsBody* b = world->createCircleBody(1, 1, 0, 0);
    a->pivotJoint(b);
    // Removing one end clears the joint from b at once; the step that follows must run with the
    // joint gone.
    a->removeSelf(true);
    EXPECT_EQ(0u, b->getJoints()->count());
    world->step(world->getStepInterval());
}

TEST_F(PhysicsJointTest, JointsMadeOrBrokenDuringAStepWaitForItsEnd)
{
    LKPhysicsBody* a = world->createCircleBody(1, 5, 0, 0);
    LKPhysicsBody* b = world->createCircleBody(1, 5, 0, 0);
    a->setCollisionType(1);
    b->setCollisionType(2);
    a->setPosition(0, 12);
    a->setVelocity(0, -120);
    LKJoint* made = nullptr;
    RecordingListener* listener = RecordingListener::create(world, 1, 2);
    // Inside begin a pin is made, changed, then broken along with everything else before a slide
    // is made; afterwards the body holds one joint and the space one constraint, so the pin never
    // reached the space.
    listener->onEvent = [&](const std::string& phase, LKPhysicsCollisionEvent*) {
        if (phase != "begin")
            return;
        LKPinJoint* pin = a->pinJoint(b);
        pin->setAnchrB(pin->getAnchrB());
        a->breakAllJoints();
        made = a->slideJoint(b, 0, 100);
    };
    world->addCollisionListener(listener);
    for (int i = 0; i < 10; ++i)
        world->step(world->getStepInterval());
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(1u, a->getJoints()->count());
    // constraintsOf counts what is in the engine space itself, not the body's list.
    EXPECT_EQ(1u, physics::constraintsOf(world->getSpace()).size());
}

} // namespace

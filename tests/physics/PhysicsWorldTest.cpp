/*
 * Exercises the physics world: gravity, damping and its fixed step, how update turns frame times
 * into steps, and the rule that bodies and listeners added, removed or replaced during a step take
 * effect only after it. Most tests use meetingPair so that a collision listener on types 1 and 2
 * sees a begin within the first few steps. They act from inside the callback through
 * RecordingListener::onEvent, then read the world's body list once the steps are done.
 */
#include "PhysicsFixture.h"

#include <algorithm>
#include <cmath>

using namespace lark;
using namespace lark::testing;

namespace {

using PhysicsWorldTest = PhysicsTest;

// Two circles of radius 5 that meet after a few steps: A (type 1) falls onto B (type 2).
struct Pair {
    LKPhysicsBody* a;
    LKPhysicsBody* b;
};

// A default world has no gravity, so A starts 2 units above touching B (centres 12 apart, radii 5
// + 5) and closes that gap at 120 × 1/60 = 2 units in one step.
Pair meetingPair(LKPhysicsWorld* world)
{
    LKPhysicsBody* a = world->createCircleBody(1, 5, 0, 0);
    LKPhysicsBody* b = world->createCircleBody(1, 5, 0, 0);
    a->setPosition(0, 12);
    a->setVelocity(0, -120);
    b->setPosition(0, 0);
    a->setCollisionType(1);
    b->setCollisionType(2);
    return { a, b };
}

TEST_F(PhysicsWorldTest, GravityAndStepInterval)
{
    // Seeded with 7 so a getter that writes nothing is caught.
    float x = 7, y = 7;
    world->getGravity(&x, &y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    LKPhysicsWorld* falling = LKPhysicsWorld::create(0, -100);
    falling->getGravity(&x, &y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(-100, y);
    // 1/60 s as a float.
    EXPECT_FLOAT_EQ(0.016666668f, world->getStepInterval());

    // Refused values change nothing.
    falling->setGravity(NAN, 3);
    falling->getGravity(&x, &y);
    EXPECT_EQ(-100, y);
    falling->setDamping(0.5f);
    // A negative damping is ignored, so the 0.5 set before stays.
    falling->setDamping(-1);
    EXPECT_FLOAT_EQ(0.5f, falling->getDamping());
}

TEST_F(PhysicsWorldTest, UpdateStepsByTheFixedIntervalWhateverTheFrameTime)
{
    LKPhysicsBody* body = world->createCircleBody(1, 1, 0, 0);
    body->setVelocity(60, 0);
    // Each update call runs exactly one step of the fixed interval however long the frame, so
    // three calls move the body 3 × 60 × 1/60 = 3 units.
    for (float frame : { 0.5f, 0.001f, 3.0f })
        world->update(frame);
    EXPECT_NEAR(3 * 60 * world->getStepInterval(), body->getPositionX(), 1e-4);
}

TEST_F(PhysicsWorldTest, BodiesAddedInAHandlerAppearAfterTheStep)
{
    Pair pair = meetingPair(world);
    RecordingListener* listener = RecordingListener::create(world, 1, 2);
    LKPhysicsBody* late = LKPhysicsBody::create(world, 1, 1);
    size_t countInHandler = 0;
    listener->onEvent = [&](const std::string& phase, LKPhysicsCollisionEvent* event) {
        if (phase != "begin")
            return;
        // The handler is given A as body 1 and B as body 2, the order the listener's types were
        // given in.
        EXPECT_EQ(pair.a, event->getBody1());
        EXPECT_EQ(pair.b, event->getBody2());
        // The addition is held until the step ends, so the world still counts 2 bodies here; after
        // the step late is last in the list.
        world->addBody(late);
        countInHandler = world->getAllBodies()->count();
    };
    world->addCollisionListener(listener);
    for (int i = 0; i < 10 && !listener->count("begin"); ++i)
        world->step(world->getStepInterval());
    ASSERT_EQ(1u, listener->count("begin"));
    EXPECT_EQ(2u, countInHandler);
    EXPECT_EQ(3u, world->getAllBodies()->count());
    EXPECT_EQ(late, world->getAllBodies()->lastObject());
}

TEST_F(PhysicsWorldTest, ARemovedBodyLeavesTheListAtOnceAndTheSpaceAfterTheNextStep)
{
    Pair pair = meetingPair(world);
    RecordingListener* listener = RecordingListener::create(world, 1, 2);
    world->addCollisionListener(listener);
    // b leaves getAllBodies at once but stays mapped from its engine body, and still collides,
    // until the next step completes.
    world->removeBody(pair.b, true);
    EXPECT_EQ(std::vector<LKPhysicsBody*> { pair.a }, bodiesOf(world->getAllBodies()));
    EXPECT_EQ(pair.b, world->getBodyByCpBody(pair.b->getBody()));
    // Still colliding during the next step.
    for (int i = 0; i < 10 && !listener->count("begin"); ++i)
        world->step(world->getStepInterval());
    EXPECT_EQ(1u, listener->count("begin"));
    EXPECT_EQ(nullptr, world->getBodyByCpBody(pair.b->getBody()));

    // A body whose addition is pending cannot be removed.
    LKPhysicsBody* late = LKPhysicsBody::create(world, 1, 1);
    // The add is queued for the end of the step, and a remove of that queued body in the same
    // callback has no effect.
    listener->onEvent = [&](const std::string&, LKPhysicsCollisionEvent*) {
        world->addBody(late);
        world->removeBody(late, true);
    };
    // A is lifted to y = 100 and a fresh type-2 circle is placed on it, so the overlapping pair
    // fires the listener during the next step.
    pair.a->setPosition(0, 100);
    LKPhysicsBody* c = world->createCircleBody(1, 5, 0, 0);
    c->setCollisionType(2);
    c->setPosition(0, 100);
    world->step(world->getStepInterval());
    EXPECT_TRUE(world->getAllBodies()->containsObject(late));
}

TEST_F(PhysicsWorldTest, AddingTwiceOrToAnotherWorldIsIgnored)
{
    LKPhysicsBody* body = world->createCircleBody(1, 1, 0, 0);
    // createCircleBody already added the body, so this add, the null add and the add to other
    // change nothing.
    world->addBody(body);
    world->addBody(nullptr);
    LKPhysicsWorld* other = LKPhysicsWorld::create();
    other->addBody(body);
    EXPECT_EQ(1u, world->getAllBodies()->count());
    EXPECT_EQ(0u, other->getAllBodies()->count());
    world->removeBody(body);
    // Adding again after a removal and before any step leaves the body in the world exactly once.
    world->addBody(body);
    world->step(world->getStepInterval());
    EXPECT_EQ(1u, world->getAllBodies()->count());
    // An unused tag removes nothing; removeAllBodies then empties the list.
    world->removeBodyByTag(42);
    world->removeAllBodies();
    EXPECT_EQ(0u, world->getAllBodies()->count());
}

TEST_F(PhysicsWorldTest, ASecondListenerForAPairReplacesTheFirst)
{
    meetingPair(world);
    RecordingListener* first = RecordingListener::create(world, 1, 2);
    RecordingListener* second = RecordingListener::create(world, 1, 2);
    // Retained so the replaced listener can still be inspected after the world drops it.
    first->retain();
    world->addCollisionListener(first);
    world->addCollisionListener(second);
    // Only ours and the autorelease pool's references are left.
    EXPECT_EQ(2u, first->retainCount());
    for (int i = 0; i < 10; ++i)
        world->step(world->getStepInterval());
    EXPECT_TRUE(first->phases.empty());
    EXPECT_EQ(1u, second->count("begin"));
    first->release();
}

TEST_F(PhysicsWorldTest, BeginDecidesWhetherTheShapesCollide)
{
    // Each pass builds its own world so the first pass cannot affect the second; the fixture's
    // world is unused here.
    for (bool collide : { false, true }) {
        LKPhysicsWorld* w = LKPhysicsWorld::create();
        Pair pair = meetingPair(w);
        RecordingListener* listener = RecordingListener::create(w, 1, 2);
        listener->beginResult = collide;
        w->addCollisionListener(listener);
        for (int i = 0; i < 20; ++i)
            w->step(w->getStepInterval());
        EXPECT_EQ(1u, listener->count("begin")) << collide;
        // postSolve can arrive on several contact steps, so its count is capped at 1 to ask only
        // whether any came.
        EXPECT_EQ(collide ? 1u : 0u, std::min<size_t>(1, listener->count("postSolve"))) << collide;
        // Passing through, A ends below B.
        EXPECT_EQ(collide, pair.a->getPositionY() > pair.b->getPositionY()) << collide;
    }
}

TEST_F(PhysicsWorldTest, ListenersRemovedOrChangedDuringAStepTakeEffectAfterIt)
{
    meetingPair(world);
    RecordingListener* listener = RecordingListener::create(world, 1, 2);
    // Removing the pair's listener from inside begin still lets that step's preSolve through;
    // after that no event arrives, not even separate.
    listener->onEvent = [&](const std::string& phase, LKPhysicsCollisionEvent*) {
        if (phase == "begin")
            world->removeCollisionScriptListener(1, 2);
    };
    world->addCollisionListener(listener);
    for (int i = 0; i < 10; ++i)
        world->step(world->getStepInterval());
    EXPECT_EQ(1u, listener->count("begin"));
    EXPECT_EQ(1u, listener->count("preSolve"));
    EXPECT_EQ(0u, listener->count("separate"));
}

TEST_F(PhysicsWorldTest, EventsAreInertOutsideTheirCallback)
{
    meetingPair(world);
    RecordingListener* listener = RecordingListener::create(world, 1, 2);
    LKPhysicsCollisionEvent* kept = nullptr;
    LKPoint normal, point, outside;
    int count = 0;
    // Values are read while the event is live; the retained object is read again after the step,
    // when count, depth and user data are back to 0 or null but the world is still reported.
    listener->onEvent = [&](const std::string& phase, LKPhysicsCollisionEvent* event) {
        if (phase != "begin")
            return;
        kept = event;
        kept->retain();
        count = event->getCount();
        normal = event->getNormal(0);
        point = event->getPoint(0);
        outside = event->getNormal(count);
        EXPECT_TRUE(event->isFirstContact());
        event->setUserData(&count);
        EXPECT_EQ(&count, event->getUserData());
    };
    world->addCollisionListener(listener);
    for (int i = 0; i < 10 && !kept; ++i)
        world->step(world->getStepInterval());
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(1, count);
    // The normal points down from A to B and the contact lies near B's top at y = 5; an index
    // equal to the count gives (0, 0).
    EXPECT_NEAR(-1, normal.y, 1e-5);
    EXPECT_NEAR(5, point.y, 0.5);
    EXPECT_EQ(0, outside.x);
    EXPECT_EQ(0, outside.y);
    EXPECT_EQ(0, kept->getCount());
    EXPECT_EQ(0, kept->getDepth(0));
    EXPECT_EQ(nullptr, kept->getUserData());
    EXPECT_EQ(world, kept->getWorld());
    kept->release();
}

TEST_F(PhysicsWorldTest, GetBodyByTagPicksTheLowestEngineBodyAddress)
{
    std::vector<LKPhysicsBody*> tagged;
    // Bodies 1 and 3 get tag 5, bodies 0 and 2 tag 6.
    for (int i = 0; i < 4; ++i) {
        LKPhysicsBody* body = world->createCircleBody(1, 1, 0, 0);
        body->setTag(i % 2 ? 5 : 6);
        if (i % 2)
            tagged.push_back(body);
    }
    // std::less gives a total order on pointers, which a plain < between unrelated objects does
    // not guarantee.
    auto lowest = *std::min_element(tagged.begin(), tagged.end(),
        [](LKPhysicsBody* a, LKPhysicsBody* b) { return std::less<cpBody*>()(a->getBody(), b->getBody()); });
    EXPECT_EQ(lowest, world->getBodyByTag(5));
    EXPECT_EQ(nullptr, world->getBodyByTag(9));
}

TEST_F(PhysicsWorldTest, BodiesOutliveTheirWorldAndThenDoNothing)
{
    LKPhysicsBody* body = world->createCircleBody(1, 1, 0, 0);
    LKPhysicsBody* other = world->createCircleBody(1, 1, 0, 0);
    LKPhysicsShape* shape = body->getShapes()->count() ? static_cast<LKPhysicsShape*>(body->getShapes()->objectAtIndex(0)) : nullptr;
    LKPinJoint* joint = body->pinJoint(other);
    ASSERT_NE(nullptr, joint);
    body->retain();
    shape->retain();
    joint->retain();
    world->addCollisionScriptListener(0, 1, 2);
    // The pointer is nulled so TearDown does not release it again; draining the pool then frees
    // the world while body, shape and joint live on through their own retains.
    world->release();
    world = nullptr;
    drainPool();
    EXPECT_EQ(nullptr, body->getWorld());
    // Without a world, setPosition is ignored and adding a shape returns nullptr; breaking the
    // orphaned joint must do nothing.
    body->setPosition(5, 5);
    EXPECT_EQ(0, body->getPositionX());
    EXPECT_EQ(nullptr, body->addCircleShape(2));
    joint->breakJoint();
    joint->release();
    shape->release();
    body->release();
}

} // namespace

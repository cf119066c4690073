/*
 * Gives each physics test a fresh world it owns and a listener that logs collision phases. SetUp
 * pushes an autorelease pool before creating the world, and retains the world so that draining the
 * pool leaves it alive. TearDown releases the world only if a test has not already released it and
 * set the pointer to null, then clears the pool and purges the pool manager last.
 * RecordingListener appends each phase name before it calls the optional onEvent hook, so the hook
 * already finds its own phase in phases.
 */
#pragma once
// A world at the director's start-up interval, and a native collision listener.

#include "lark.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lark::testing {

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LKPoolManager::sharedPoolManager()->push();
        world = LKPhysicsWorld::create();
        world->retain();
    }

    void TearDown() override
    {
        if (world)
            world->release();
        drainPool();
        LKDirector::sharedDirector()->release();
        LKPoolManager::purgePoolManager();
    }

    static void drainPool()
    {
        if (LKAutoreleasePool* pool = LKPoolManager::sharedPoolManager()->getCurAutoreleasePool())
            pool->clear();
    }

    // Copies an engine array into a vector so gtest can compare and print it; each element is cast
    // to a body without a check.
    static std::vector<LKPhysicsBody*> bodiesOf(LKArray* array)
    {
        std::vector<LKPhysicsBody*> bodies;
        for (unsigned int i = 0; i < array->count(); ++i)
            bodies.push_back(static_cast<LKPhysicsBody*>(array->objectAtIndex(i)));
        return bodies;
    }

    LKPhysicsWorld* world = nullptr;
};

// Records the phases it sees and answers begin and pre-solve as told.
class RecordingListener : public LKPhysicsCollisionProxy {
public:
    // The constructor is private, so this is the only way to make one; the result is autoreleased
    // and goes away with the pool unless something retains it.
    static RecordingListener* create(LKPhysicsWorld* world, int a, int b)
    {
        auto* listener = new RecordingListener(world, a, b);
        listener->autorelease();
        return listener;
    }

    bool collisionBegin(LKPhysicsCollisionEvent* event) override
    {
        phases.push_back("begin");
        if (onEvent)
            onEvent("begin", event);
        // A test sets beginResult to false to refuse the contact; PhysicsWorldTest shows the
        // shapes then pass through each other.
        return beginResult;
    }
    bool collisionPreSolve(LKPhysicsCollisionEvent* event) override
    {
        phases.push_back("preSolve");
        if (onEvent)
            onEvent("preSolve", event);
        return true;
    }
    void collisionPostSolve(LKPhysicsCollisionEvent* event) override
    {
        phases.push_back("postSolve");
        if (onEvent)
            onEvent("postSolve", event);
    }
    void collisionSeparate(LKPhysicsCollisionEvent* event) override
    {
        phases.push_back("separate");
        if (onEvent)
            onEvent("separate", event);
    }

    size_t count(const std::string& phase) const
    {
        size_t n = 0;
        for (const std::string& p : phases)
            n += p == phase;
        return n;
    }

    std::vector<std::string> phases;
    bool beginResult = true;
    std::function<void(const std::string&, LKPhysicsCollisionEvent*)> onEvent;

private:
    RecordingListener(LKPhysicsWorld* world, int a, int b) : LKPhysicsCollisionProxy(world, 0, a, b) {}
};

} // namespace lark::testing

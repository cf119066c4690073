// Physics: the time per step of circles falling into a box of static segments, the library's step
// apart from the wrappers' work (node updates, queues), and the cost of one Lua collision handler
// call with about 500 contacts a frame.

#include "BenchTiming.h"
#include "lark.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"

#include <lauxlib.h>
#include <lua.h>

#include <cstdio>

using namespace lark;

namespace {

constexpr int kSteps = 120;

// A box 1,000 wide of four static segments, and circles of radius 4 in a grid above its floor.
LKPhysicsWorld* fallingCircles(int count)
{
    LKPhysicsWorld* world = LKPhysicsWorld::create(0, -300);
    world->retain();
    LKPhysicsBody* box = LKPhysicsBody::createStaticBody(world);
    const LKPoint corners[] = { LKPoint(0, 0), LKPoint(1000, 0), LKPoint(1000, 4000), LKPoint(0, 4000) };
    for (int i = 0; i < 4; ++i)
        box->addSegmentShape(corners[i], corners[(i + 1) % 4], 2);
    world->addBody(box);
    for (int i = 0; i < count; ++i) {
        LKPhysicsBody* body = world->createCircleBody(1, 4, 0, 0);
        body->setPosition(10 + (i % 98) * 10.0f, 20 + (i / 98) * 10.0f);
        body->bind(LKNode::create());
    }
    return world;
}

void stepTimes(int count)
{
    LKPhysicsWorld* world = fallingCircles(count);
    // Let them fall and pile up first: the figures are for a busy pile.
    for (int i = 0; i < 60; ++i)
        world->step(world->getStepInterval());
    const double whole = bench::measureThreadCpu([&] {
        for (int i = 0; i < kSteps; ++i)
            world->step(world->getStepInterval());
    });
    const double library = bench::measureThreadCpu([&] {
        for (int i = 0; i < kSteps; ++i)
            physics::step(world->getSpace(), world->getStepInterval());
    });
    std::printf("%5d circles: %8.3f ms a step in all, %8.3f ms in the library, %7.3f ms in the wrappers\n", count,
        whole * 1e3 / kSteps, library * 1e3 / kSteps, (whole - library) * 1e3 / kSteps);
    world->release();
}

int handlerCost(lua_State* L)
{
    // 500 circles resting on the floor: about 500 contacts, each calling pre-solve and post-solve.
    const char* setUp = "calls = 0\n"
                        "world = LKPhysicsWorld:create(0, -300) world:retain()\n"
                        "local floor = world:createBoxBody(0, 6000, 10) floor:setCollisionType(2)\n"
                        "for i = 1, 500 do\n"
                        "  local b = world:createCircleBody(1, 4) b:setPosition(-2990 + i * 11, 9) b:setCollisionType(1)\n"
                        "end\n"
                        "for i = 1, 30 do world:step(1 / 60) end\n";
    if (luaL_dostring(L, setUp) != 0) {
        std::printf("bench set-up failed: %s\n", lua_tostring(L, -1));
        return 1;
    }
    auto* world = static_cast<LKPhysicsWorld*>(nullptr);
    lua_getglobal(L, "world");
    world = static_cast<LKPhysicsWorld*>(lbind_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    // A frame's events go with its autorelease pool, as in the game.
    auto frames = [&] {
        for (int i = 0; i < kSteps; ++i) {
            world->step(world->getStepInterval());
            LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
        }
    };
    const double without = bench::measureThreadCpu(frames);
    if (luaL_dostring(L, "world:addCollisionScriptListener(function(phase, e) calls = calls + 1 return true end, 1, 2)")
        != 0) {
        std::printf("bench listener failed: %s\n", lua_tostring(L, -1));
        return 1;
    }
    const double with = bench::measureThreadCpu(frames);
    lua_getglobal(L, "calls");
    const double calls = lua_tonumber(L, -1);
    lua_pop(L, 1);
    std::printf("Lua collision handler: %.0f calls a step, %.0f ns a call (%.3f ms a step without, %.3f with)\n",
        calls / kSteps, calls > 0 ? (with - without) * 1e9 / calls : 0.0, without * 1e3 / kSteps, with * 1e3 / kSteps);
    luaL_dostring(L, "world:release() world = nil");
    return 0;
}

} // namespace

int main()
{
    LKPoolManager::sharedPoolManager()->push();
    for (int count : { 1000, 5000 }) {
        stepTimes(count);
        LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
    }
    LKLuaEngine* engine = LKLuaEngine::defaultEngine();
    LKScriptEngineManager::sharedManager()->setScriptEngine(engine);
    const int result = handlerCost(engine->getLuaStack()->getLuaState());
    LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
    return result;
}

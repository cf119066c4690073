/*
 * Bridges engine collision callbacks to a Lua handler and exposes one collision's data to it. A
 * proxy holds a script handler id and two collision types, and each phase calls the handler with
 * the phase name and an event. An event wraps the current arbiter and resolves its bodies through
 * the world link. Once the arbiter is null, the event returns neutral values: 0, null or (0, 0).
 */
#include "physics/LKPhysicsCollisionEvent.h"

#include "physics/ChipmunkAdapter.h"
#include "physics/LKPhysicsShape.h"
#include "physics/LKPhysicsWorld.h"
#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"

#include <lua.h>

using namespace lark;

LKPhysicsCollisionProxy* LKPhysicsCollisionProxy::createWithScriptHandler(
    LKPhysicsWorld* world, int handler, int collisionTypeA, int collisionTypeB)
{
    // Autoreleased. The proxy removes its handler from the script engine when it is destroyed.
    auto* proxy = new LKPhysicsCollisionProxy(world, handler, collisionTypeA, collisionTypeB);
    proxy->autorelease();
    return proxy;
}

LKPhysicsCollisionProxy::~LKPhysicsCollisionProxy()
{
    // A handler id of 0 means none was registered, so nothing is removed.
    if (m_handler == 0)
        return;
    if (LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine())
        engine->removeScriptHandler(m_handler);
}

int LKPhysicsCollisionProxy::callHandler(const char* phase, LKPhysicsCollisionEvent* event)
{
    auto* engine = dynamic_cast<LKLuaEngine*>(LKScriptEngineManager::sharedManager()->getScriptEngine());
    // Returns 0 when there is no Lua engine or no handler.
    if (!engine || !m_handler)
        return 0;
    LKLuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    const int top = lua_gettop(L);
    stack->pushString(phase);
    stack->pushLKObject(event, "LKPhysicsCollisionEvent");
    // Pushes the phase string and the event, runs the handler with those two arguments, and then
    // restores the saved top so the result and any leftovers are popped.
    const int result = stack->executeFunctionByHandler(m_handler, 2);
    lua_settop(L, top);
    return result;
}

bool LKPhysicsCollisionProxy::collisionBegin(LKPhysicsCollisionEvent* event)
{
    // A non-zero handler result gives true, and a missing handler makes both begin and preSolve
    // return false.
    return callHandler("begin", event) != 0;
}

bool LKPhysicsCollisionProxy::collisionPreSolve(LKPhysicsCollisionEvent* event)
{
    return callHandler("preSolve", event) != 0;
}

void LKPhysicsCollisionProxy::collisionPostSolve(LKPhysicsCollisionEvent* event)
{
    // postSolve and separate discard the handler's result.
    callHandler("postSolve", event);
}

void LKPhysicsCollisionProxy::collisionSeparate(LKPhysicsCollisionEvent* event)
{
    callHandler("separate", event);
}

LKPhysicsCollisionEvent* LKPhysicsCollisionEvent::create(LKPhysicsWorld* world, cpArbiter* arbiter)
{
    auto* event = new LKPhysicsCollisionEvent(world, arbiter);
    event->autorelease();
    return event;
}

LKPhysicsCollisionEvent::LKPhysicsCollisionEvent(LKPhysicsWorld* world, cpArbiter* arbiter)
    : m_link(world ? world->getLink() : nullptr), m_arbiter(arbiter), m_body1(nullptr), m_body2(nullptr)
{
    // A null world leaves m_link null, so getWorld and both body getters return null.
    if (m_link)
        m_link->retain();
    if (arbiter) {
        // The library hands the shapes in the handler's order: the first has type A.
        cpShape* a = nullptr;
        cpShape* b = nullptr;
        physics::shapesOf(arbiter, &a, &b);
        // Only raw engine bodies are stored. Each getBody call maps them to wrappers through the
        // world.
        m_body1 = a ? physics::bodyOf(a) : nullptr;
        m_body2 = b ? physics::bodyOf(b) : nullptr;
    }
}

LKPhysicsCollisionEvent::~LKPhysicsCollisionEvent()
{
    if (m_link)
        m_link->release();
}

LKPhysicsWorld* LKPhysicsCollisionEvent::getWorld() const
{
    return m_link ? m_link->world : nullptr;
}

LKPhysicsBody* LKPhysicsCollisionEvent::getBody1()
{
    LKPhysicsWorld* world = getWorld();
    // Null when the world is gone or the arbiter gave no shape.
    return world && m_body1 ? world->getBodyByCpBody(m_body1) : nullptr;
}

LKPhysicsBody* LKPhysicsCollisionEvent::getBody2()
{
    LKPhysicsWorld* world = getWorld();
    return world && m_body2 ? world->getBodyByCpBody(m_body2) : nullptr;
}

bool LKPhysicsCollisionEvent::isFirstContact()
{
    return m_arbiter && physics::isFirstContact(m_arbiter);
}

float LKPhysicsCollisionEvent::getElasticity()
{
    return m_arbiter ? physics::restitution(m_arbiter) : 0;
}

void LKPhysicsCollisionEvent::setElasticity(float elasticity)
{
    if (m_arbiter)
        physics::setRestitution(m_arbiter, elasticity);
}

float LKPhysicsCollisionEvent::getFriction()
{
    return m_arbiter ? physics::friction(m_arbiter) : 0;
}

void LKPhysicsCollisionEvent::setFriction(float friction)
{
    if (m_arbiter)
        physics::setFriction(m_arbiter, friction);
}

LKPoint LKPhysicsCollisionEvent::getSurfaceVelocities()
{
    return m_arbiter ? physics::surfaceVelocity(m_arbiter) : LKPoint(0, 0);
}

void LKPhysicsCollisionEvent::getSurfaceVelocities(float* x, float* y)
{
    const LKPoint v = getSurfaceVelocities();
    if (x)
        *x = v.x;
    if (y)
        *y = v.y;
}

void LKPhysicsCollisionEvent::setSurfaceVelocities(float x, float y)
{
    if (m_arbiter)
        physics::setSurfaceVelocity(m_arbiter, x, y);
}

void LKPhysicsCollisionEvent::setSurfaceVelocities(const LKPoint& velocity)
{
    setSurfaceVelocities(velocity.x, velocity.y);
}

int LKPhysicsCollisionEvent::getCount()
{
    return m_arbiter ? physics::contactCount(m_arbiter) : 0;
}

bool LKPhysicsCollisionEvent::validIndex(int index)
{
    // The index must be in [0, contactCount). For example, with 2 contacts only 0 and 1 pass.
    return m_arbiter && index >= 0 && index < physics::contactCount(m_arbiter);
}

LKPoint LKPhysicsCollisionEvent::getNormal(int index)
{
    // Returns the same normal for every valid index; the index only gates the call.
    return validIndex(index) ? physics::contactNormal(m_arbiter) : LKPoint(0, 0);
}

void LKPhysicsCollisionEvent::getNormal(int index, float* x, float* y)
{
    const LKPoint n = getNormal(index);
    if (x)
        *x = n.x;
    if (y)
        *y = n.y;
}

LKPoint LKPhysicsCollisionEvent::getPoint(int index)
{
    return validIndex(index) ? physics::contactPoint(m_arbiter, index) : LKPoint(0, 0);
}

void LKPhysicsCollisionEvent::getPoint(int index, float* x, float* y)
{
    const LKPoint p = getPoint(index);
    if (x)
        *x = p.x;
    if (y)
        *y = p.y;
}

float LKPhysicsCollisionEvent::getDepth(int index)
{
    return validIndex(index) ? physics::contactDepth(m_arbiter, index) : 0;
}

void* LKPhysicsCollisionEvent::getUserData()
{
    // Reads the arbiter's own user data pointer, not a body's.
    return m_arbiter ? physics::userDataOf(m_arbiter) : nullptr;
}

void LKPhysicsCollisionEvent::setUserData(void* data)
{
    if (m_arbiter)
        physics::setUserData(m_arbiter, data);
}

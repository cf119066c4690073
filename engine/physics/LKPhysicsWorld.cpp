/*
 * Runs a physics world as a scene node around one engine space. Bodies live in a map keyed by
 * engine body, each holding one reference, plus an array of them. While the space is locked, as it
 * is during a step, adding or removing shapes, joints and bodies and changing listeners is queued;
 * body removals are queued even when the space is unlocked. After each successful step the queues
 * are drained in a fixed order. Collision callbacks hand each phase to the pair's proxy with a
 * fresh event, and a shared link lets debug nodes and events see when the world is gone.
 */
#include "physics/LKPhysicsWorld.h"

#include "base/LKArray.h"
#include "base/LKPointArray.h"
#include "physics/ChipmunkAdapter.h"
#include "physics/LKJoint.h"
#include "physics/LKPhysicsBody.h"
#include "physics/LKPhysicsCollisionEvent.h"
#include "physics/LKPhysicsDebugNode.h"
#include "physics/LKPhysicsShape.h"
#include "physics/LKPhysicsVectorArray.h"
#include "scene/LKDirector.h"

#include <climits>
#include <cmath>

using namespace lark;

namespace {

LKArray* newArray()
{
    LKArray* array = LKArray::create();
    // Retained so the arrays survive autorelease; the destructor releases each.
    array->retain();
    return array;
}

template <class T> T* at(LKArray* array, unsigned int i)
{
    // Unchecked cast: callers must know what type each array holds.
    return static_cast<T*>(array->objectAtIndex(i));
}

} // namespace

LKPhysicsWorld* LKPhysicsWorld::create()
{
    return lkCreateAutoreleased<LKPhysicsWorld>([](LKPhysicsWorld* w) { return w->init(); });
}

LKPhysicsWorld* LKPhysicsWorld::create(float gravityX, float gravityY)
{
    LKPhysicsWorld* world = create();
    // If creation fails the gravity is left unset and null comes back.
    if (world)
        world->setGravity(gravityX, gravityY);
    return world;
}

LKPhysicsWorld::LKPhysicsWorld()
    : m_space(nullptr)
    , m_stepInterval(0)
    , m_allBodies(nullptr)
    , m_pendingBodyRemovals(nullptr)
    , m_pendingShapeRemovals(nullptr)
    , m_pendingBodyAdditions(nullptr)
    , m_pendingShapeAdditions(nullptr)
    , m_listeners(nullptr)
    , m_pendingJoints(nullptr)
    , m_link(nullptr)
    , m_stepping(false)
{
}

bool LKPhysicsWorld::init()
{
    // Fails only if base init fails on a first call; a second init keeps the existing space and
    // returns true.
    if (!LKNode::init() || m_space)
        return m_space != nullptr;
    m_space = physics::newSpace(this);
    // Each update steps by this fixed interval, not by the frame's delta.
    m_stepInterval = static_cast<float>(LKDirector::sharedDirector()->getAnimationInterval());
    m_allBodies = newArray();
    m_pendingBodyRemovals = newArray();
    m_pendingShapeRemovals = newArray();
    m_pendingBodyAdditions = newArray();
    m_pendingShapeAdditions = newArray();
    m_listeners = newArray();
    m_pendingJoints = newArray();
    // The link can outlive the world while debug nodes or events still hold it.
    m_link = new LKPhysicsWorldLink();
    m_link->world = this;
    return true;
}

LKPhysicsWorld::~LKPhysicsWorld()
{
    // Nothing was built if init never made a space.
    if (!m_space)
        return;
    // Everything leaves the space before it is freed; bodies, shapes and joints that scripts
    // still hold outlive it and from now on do nothing.
    for (const ListenerChange& change : m_pendingListeners) {
        if (change.proxy)
            change.proxy->release();
    }
    m_pendingListeners.clear();
    removeAllCollisionListeners();
    // This moves every body into the removal queue; the loop below takes each out of the space.
    removeAllBodies(true);
    // Every constraint and shape still in the space leaves before the queued bodies do.
    for (cpConstraint* c : physics::constraintsOf(m_space))
        physics::removeConstraint(m_space, c);
    for (cpShape* s : physics::shapesOf(m_space))
        physics::removeShape(m_space, s);
    for (unsigned int i = 0; i < m_pendingBodyRemovals->count(); ++i)
        leaveSpace(at<LKPhysicsBody>(m_pendingBodyRemovals, i));
    // Holders of the link now see no world.
    m_link->world = nullptr;
    m_link->release();
    m_allBodies->release();
    m_pendingBodyRemovals->release();
    m_pendingShapeRemovals->release();
    m_pendingBodyAdditions->release();
    m_pendingShapeAdditions->release();
    m_listeners->release();
    m_pendingJoints->release();
    // Freed last, after everything has left it.
    physics::freeSpace(m_space);
}

void LKPhysicsWorld::getGravity(float* x, float* y)
{
    const LKPoint g = physics::gravity(m_space);
    if (x)
        *x = g.x;
    if (y)
        *y = g.y;
}

void LKPhysicsWorld::setGravity(float x, float y)
{
    physics::setGravity(m_space, x, y);
}

float LKPhysicsWorld::getDamping()
{
    return physics::damping(m_space);
}

void LKPhysicsWorld::setDamping(float damping)
{
    physics::setDamping(m_space, damping);
}

float LKPhysicsWorld::getIdleSpeedThreshold()
{
    return physics::idleSpeedThreshold(m_space);
}

void LKPhysicsWorld::setIdleSpeedThreshold(float threshold)
{
    physics::setIdleSpeedThreshold(m_space, threshold);
}

bool LKPhysicsWorld::isLocked()
{
    return physics::isLocked(m_space);
}

void LKPhysicsWorld::enterSpace(LKPhysicsBody* body)
{
    cpBody* engineBody = body->getBody();
    // A body already in this space is not added twice. Its shapes enter only if they are in no
    // space, and its joints enter or leave by their broken state.
    if (physics::spaceOf(engineBody) != m_space)
        physics::addBody(m_space, engineBody);
    LKArray* shapes = body->getShapes();
    for (unsigned int i = 0; i < shapes->count(); ++i) {
        cpShape* shape = at<LKPhysicsShape>(shapes, i)->getShape();
        if (!physics::spaceOf(shape))
            physics::addShape(m_space, shape);
    }
    LKArray* joints = body->getJoints();
    for (unsigned int i = 0; i < joints->count(); ++i)
        syncJoint(at<LKJoint>(joints, i));
}

void LKPhysicsWorld::leaveSpace(LKPhysicsBody* body)
{
    cpBody* engineBody = body->getBody();
    LKArray* joints = body->getJoints();
    // The reverse of enterSpace: joints and shapes go before the body they hang on.
    for (unsigned int i = 0; i < joints->count(); ++i)
        physics::removeConstraint(m_space, at<LKJoint>(joints, i)->getConstraint());
    LKArray* shapes = body->getShapes();
    for (unsigned int i = 0; i < shapes->count(); ++i)
        physics::removeShape(m_space, at<LKPhysicsShape>(shapes, i)->getShape());
    physics::removeBody(m_space, engineBody);
}

void LKPhysicsWorld::syncJoint(LKJoint* joint)
{
    cpConstraint* c = joint->getConstraint();
    if (!c)
        return;
    // A broken joint leaves the space; an intact one enters unless it is already in some space.
    if (joint->isBroken())
        physics::removeConstraint(m_space, c);
    else if (!physics::spaceOf(c))
        physics::addConstraint(m_space, c);
}

void LKPhysicsWorld::addBody(LKPhysicsBody* body)
{
    // Bodies made for another world, and bodies already present or queued, are ignored.
    if (!body || body->getWorld() != this)
        return;
    if (m_bodies.count(body->getBody()) || m_pendingBodyAdditions->containsObject(body))
        return;
    // One reference per body in the map or the addition queue; removeBody or the step's drain
    // gives it back.
    body->retain();
    if (isLocked()) {
        m_pendingBodyAdditions->addObject(body);
        return;
    }
    // A body whose removal is still pending simply stays.
    if (m_pendingBodyRemovals->containsObject(body))
        m_pendingBodyRemovals->removeObject(body);
    else
        enterSpace(body);
    m_bodies[body->getBody()] = body;
    m_allBodies->addObject(body);
}

void LKPhysicsWorld::removeBody(LKPhysicsBody* body, bool unbindNode)
{
    if (!body)
        return;
    auto found = m_bodies.find(body->getBody());
    // Only the very wrapper stored for that engine body can be removed.
    if (found == m_bodies.end() || found->second != body)
        return;
    m_pendingBodyAdditions->removeObject(body);
    // Queued even when the space is unlocked, so the engine body stays in the space until the end
    // of the next successful step, or until the world is destroyed.
    m_pendingBodyRemovals->addObject(body);
    m_allBodies->removeObject(body);
    if (unbindNode)
        body->unbind();
    m_bodies.erase(found);
    body->release();
}

void LKPhysicsWorld::removeBodyByTag(int tag, bool unbindNode)
{
    if (LKPhysicsBody* body = getBodyByTag(tag))
        removeBody(body, unbindNode);
}

void LKPhysicsWorld::removeAllBodies(bool unbindNode)
{
    // Each removeBody erases one entry, so the loop ends.
    while (!m_bodies.empty())
        removeBody(m_bodies.begin()->second, unbindNode);
}

LKPhysicsBody* LKPhysicsWorld::getBodyByTag(int tag)
{
    // Linear scan; with repeated tags, the first body the map visits wins.
    for (const auto& entry : m_bodies) {
        if (entry.second->getTag() == tag)
            return entry.second;
    }
    return nullptr;
}

LKPhysicsBody* LKPhysicsWorld::getBodyByCpBody(cpBody* body)
{
    auto found = m_bodies.find(body);
    if (found != m_bodies.end())
        return found->second;
    // Bodies waiting to leave are still in the space, so engine callbacks can still report them.
    for (unsigned int i = 0; i < m_pendingBodyRemovals->count(); ++i) {
        LKPhysicsBody* pending = at<LKPhysicsBody>(m_pendingBodyRemovals, i);
        if (pending->getBody() == body)
            return pending;
    }
    return nullptr;
}

void LKPhysicsWorld::addShape(LKPhysicsShape* shape)
{
    if (!shape)
        return;
    if (isLocked()) {
        if (!m_pendingShapeAdditions->containsObject(shape))
            m_pendingShapeAdditions->addObject(shape);
        return;
    }
    // A shape of a body outside the space enters with its body.
    cpShape* engineShape = shape->getShape();
    if (!physics::spaceOf(engineShape) && physics::spaceOf(physics::bodyOf(engineShape)) == m_space)
        physics::addShape(m_space, engineShape);
}

void LKPhysicsWorld::removeShape(LKPhysicsShape* shape)
{
    if (!shape)
        return;
    // Added and removed within one step: it never enters.
    m_pendingShapeAdditions->removeObject(shape);
    if (isLocked()) {
        // Only a shape actually in this space is queued, and only once.
        if (physics::spaceOf(shape->getShape()) == m_space && !m_pendingShapeRemovals->containsObject(shape))
            m_pendingShapeRemovals->addObject(shape);
        return;
    }
    physics::removeShape(m_space, shape->getShape());
}

void LKPhysicsWorld::addJoint(LKJoint* joint)
{
    if (!joint)
        return;
    if (isLocked()) {
        if (!m_pendingJoints->containsObject(joint))
            m_pendingJoints->addObject(joint);
        return;
    }
    syncJoint(joint);
}

void LKPhysicsWorld::removeJoint(LKJoint* joint)
{
    // Same path as adding: syncJoint removes the constraint only if the joint is marked broken,
    // and otherwise adds it.
    addJoint(joint);
}

void LKPhysicsWorld::start()
{
    // Scheduled with the lowest possible priority value.
    scheduleUpdateWithPriority(INT_MIN);
}

void LKPhysicsWorld::stop()
{
    unscheduleUpdate();
}

void LKPhysicsWorld::update(float)
{
    step(m_stepInterval);
}

void LKPhysicsWorld::onExit()
{
    // Stops stepping once the world leaves the scene.
    unscheduleUpdate();
    LKNode::onExit();
}

void LKPhysicsWorld::step(float dt)
{
    // Refuses a nested step, such as one started from a collision handler, or any step while the
    // space is locked.
    if (m_stepping || isLocked()) {
        physics::refuse("step", "the world is stepping");
        return;
    }
    // Handlers may release the world's last reference.
    retain();
    m_stepping = true;
    // The queues are drained only when the engine step succeeds; otherwise they wait for the next
    // one.
    if (physics::step(m_space, dt)) {
        for (const auto& entry : m_bodies)
            entry.second->update(dt);
        // Drain order matters. Body additions come before shape additions, so a queued shape whose
        // body was also queued finds that body in the space. Body removals also come first, so
        // shapes of a body that just left are not added.
        while (m_pendingShapeRemovals->count()) {
            LKPhysicsShape* shape = at<LKPhysicsShape>(m_pendingShapeRemovals, 0);
            physics::removeShape(m_space, shape->getShape());
            m_pendingShapeRemovals->removeObjectAtIndex(0);
        }
        while (m_pendingBodyAdditions->count()) {
            // The space is unlocked now: the body enters as addBody makes it, which takes a
            // reference of its own in place of the one taken when it was queued.
            LKPhysicsBody* body = at<LKPhysicsBody>(m_pendingBodyAdditions, 0);
            m_pendingBodyAdditions->removeObjectAtIndex(0);
            addBody(body);
            body->release();
        }
        while (m_pendingBodyRemovals->count()) {
            LKPhysicsBody* body = at<LKPhysicsBody>(m_pendingBodyRemovals, 0);
            // Kept alive across its removal from the queue while it leaves the space.
            body->retain();
            m_pendingBodyRemovals->removeObjectAtIndex(0);
            leaveSpace(body);
            body->release();
        }
        while (m_pendingShapeAdditions->count()) {
            // addShape sees an unlocked space now, so it adds the shape or skips it rather than
            // queuing it again.
            addShape(at<LKPhysicsShape>(m_pendingShapeAdditions, 0));
            m_pendingShapeAdditions->removeObjectAtIndex(0);
        }
        applyPendingJoints();
        applyPendingListeners();
    }
    m_stepping = false;
    release();
}

void LKPhysicsWorld::applyPendingJoints()
{
    while (m_pendingJoints->count()) {
        LKJoint* joint = at<LKJoint>(m_pendingJoints, 0);
        // Held across its removal from the queue and the sync.
        joint->retain();
        m_pendingJoints->removeObjectAtIndex(0);
        syncJoint(joint);
        joint->release();
    }
}

void LKPhysicsWorld::addCollisionScriptListener(int handler, int collisionTypeA, int collisionTypeB)
{
    addCollisionListener(LKPhysicsCollisionProxy::createWithScriptHandler(this, handler, collisionTypeA, collisionTypeB));
}

void LKPhysicsWorld::addCollisionListener(LKPhysicsCollisionProxy* proxy)
{
    if (!proxy)
        return;
    if (isLocked()) {
        proxy->retain();
        // Retained until applyPendingListeners installs it; every false marks a single-pair
        // change.
        m_pendingListeners.push_back({ proxy, proxy->getCollisionTypeA(), proxy->getCollisionTypeB(), false });
        return;
    }
    // A new proxy replaces any listener for the same ordered pair of types; a listener for (B, A)
    // stays.
    removeCollisionScriptListener(proxy->getCollisionTypeA(), proxy->getCollisionTypeB());
    m_listeners->addObject(proxy);
    physics::setCollisionHandler(m_space, proxy->getCollisionTypeA(), proxy->getCollisionTypeB(),
        static_cast<LKPhysicsCollisionDelegate*>(proxy));
}

void LKPhysicsWorld::removeCollisionScriptListener(int collisionTypeA, int collisionTypeB)
{
    if (isLocked()) {
        // A null proxy marks a removal for one pair.
        m_pendingListeners.push_back({ nullptr, collisionTypeA, collisionTypeB, false });
        return;
    }
    physics::resetCollisionHandler(m_space, collisionTypeA, collisionTypeB);
    // Walks backwards so removing an index does not skip the next entry.
    for (unsigned int i = m_listeners->count(); i-- > 0;) {
        auto* proxy = at<LKPhysicsCollisionProxy>(m_listeners, i);
        if (proxy->getCollisionTypeA() == collisionTypeA && proxy->getCollisionTypeB() == collisionTypeB)
            m_listeners->removeObjectAtIndex(i);
    }
}

void LKPhysicsWorld::removeAllCollisionListeners()
{
    if (isLocked()) {
        // With every set, the change removes all listeners and its pair is ignored.
        m_pendingListeners.push_back({ nullptr, 0, 0, true });
        return;
    }
    for (unsigned int i = m_listeners->count(); i-- > 0;) {
        auto* proxy = at<LKPhysicsCollisionProxy>(m_listeners, i);
        physics::resetCollisionHandler(m_space, proxy->getCollisionTypeA(), proxy->getCollisionTypeB());
    }
    m_listeners->removeAllObjects();
}

void LKPhysicsWorld::applyPendingListeners()
{
    std::vector<ListenerChange> changes;
    // Swapped out so the replay works on its own copy; the space is unlocked here, so the calls
    // below act at once.
    changes.swap(m_pendingListeners);
    for (const ListenerChange& change : changes) {
        if (change.proxy) {
            addCollisionListener(change.proxy);
            change.proxy->release();
        } else if (change.every) {
            removeAllCollisionListeners();
        } else {
            removeCollisionScriptListener(change.typeA, change.typeB);
        }
    }
}

LKPhysicsDebugNode* LKPhysicsWorld::createDebugNode()
{
    return LKPhysicsDebugNode::create(this);
}

LKPhysicsBody* LKPhysicsWorld::createBodyFor(float mass, float moment, const char* operation)
{
    // NaN is checked first: every comparison with it is false, so it would slip past the mass <= 0
    // test.
    if (std::isnan(mass)) {
        physics::refuse(operation, "the mass is not a number");
        return nullptr;
    }
    // Zero or negative mass makes a static body and the moment is ignored: createBoxBody(0, 10,
    // 10) gives a static box.
    if (mass <= 0)
        return LKPhysicsBody::createStaticBody(this);
    if (!physics::isValidMass(mass, operation))
        return nullptr;
    // Dynamic bodies need a finite moment above 0.
    if (!physics::isFinite(moment) || moment <= 0) {
        physics::refuse(operation, "the moment must be above 0");
        return nullptr;
    }
    return LKPhysicsBody::create(this, mass, moment);
}

LKPhysicsBody* LKPhysicsWorld::createCircleBody(float mass, float radius, float offsetX, float offsetY)
{
    if (!physics::isFinite(radius) || radius < 0 || !physics::isFinite(offsetX) || !physics::isFinite(offsetY)) {
        physics::refuse("createCircleBody", "the radius must be 0 or more and the offset finite");
        return nullptr;
    }
    // The moment is worked out only for dynamic bodies.
    const float moment = mass > 0 ? physics::momentForCircle(mass, radius, offsetX, offsetY) : 0;
    LKPhysicsBody* body = createBodyFor(mass, moment, "createCircleBody");
    // If the shape cannot be added, null comes back and the body is never added to the world.
    if (!body || !body->addCircleShape(radius, offsetX, offsetY))
        return nullptr;
    addBody(body);
    return body;
}

LKPhysicsBody* LKPhysicsWorld::createBoxBody(float mass, float width, float height)
{
    if (!physics::isFinite(width) || !physics::isFinite(height) || width <= 0 || height <= 0) {
        physics::refuse("createBoxBody", "the sizes must be above 0");
        return nullptr;
    }
    const float moment = mass > 0 ? physics::momentForBox(mass, width, height) : 0;
    LKPhysicsBody* body = createBodyFor(mass, moment, "createBoxBody");
    if (!body || !body->addBoxShape(width, height, 0, 0))
        return nullptr;
    addBody(body);
    return body;
}

LKPhysicsBody* LKPhysicsWorld::createPolygonBody(float mass, LKPointArray* vertexes, float offsetX, float offsetY)
{
    LKPhysicsVectorArray* points = LKPhysicsVectorArray::createFromLKPointArray(vertexes);
    // A null or empty point array gives count 0 and null data to the validation below.
    return createPolygonBody(mass, points->count(), points->data(), offsetX, offsetY);
}

LKPhysicsBody* LKPhysicsWorld::createPolygonBody(float mass, int tableIndex, float offsetX, float offsetY)
{
    LKPhysicsVectorArray* points = LKPhysicsVectorArray::createFromLuaTable(tableIndex);
    return createPolygonBody(mass, points->count(), points->data(), offsetX, offsetY);
}

LKPhysicsBody* LKPhysicsWorld::createPolygonBody(
    float mass, int count, const LKPoint* vertexes, float offsetX, float offsetY)
{
    // Vertex and offset checks come before any body is made.
    if (!physics::isValidPolygon(vertexes, count, "createPolygonBody") || !physics::isFinite(offsetX)
        || !physics::isFinite(offsetY))
        return nullptr;
    const float moment = mass > 0 ? physics::momentForPolygon(mass, vertexes, count, offsetX, offsetY) : 0;
    LKPhysicsBody* body = createBodyFor(mass, moment, "createPolygonBody");
    if (!body || !body->addPolygonShape(count, vertexes, offsetX, offsetY))
        return nullptr;
    addBody(body);
    return body;
}

namespace {

// Runs one phase of a pair's listener with an event that is inert once the phase is over.
template <class Call> auto dispatch(cpArbiter* arbiter, void* data, Call call)
{
    // The registered pointer is the delegate base of the proxy, so it is cast back through that
    // type before reaching the proxy.
    auto* proxy = static_cast<LKPhysicsCollisionProxy*>(static_cast<LKPhysicsCollisionDelegate*>(data));
    LKPhysicsCollisionEvent* event = LKPhysicsCollisionEvent::create(proxy->getWorld(), arbiter);
    // Both are held through the handler, so it cannot free them mid-call.
    proxy->retain();
    event->retain();
    struct Done {
        LKPhysicsCollisionProxy* proxy;
        LKPhysicsCollisionEvent* event;
        // Runs after call returns, for bool and void phases alike, so an event kept by a script is
        // inert afterwards.
        ~Done()
        {
            event->invalidate();
            event->release();
            proxy->release();
        }
    } done { proxy, event };
    // Gives back whatever the phase returns: the accept flag for begin and pre-solve, nothing for
    // the others.
    return call(proxy, event);
}

} // namespace

bool LKPhysicsWorld::collisionBeginCallback(cpArbiter* arbiter, cpSpace*, void* data)
{
    return dispatch(arbiter, data, [](LKPhysicsCollisionDelegate* d, LKPhysicsCollisionEvent* e) {
        return d->collisionBegin(e);
    });
}

bool LKPhysicsWorld::collisionPreSolveCallback(cpArbiter* arbiter, cpSpace*, void* data)
{
    return dispatch(arbiter, data, [](LKPhysicsCollisionDelegate* d, LKPhysicsCollisionEvent* e) {
        return d->collisionPreSolve(e);
    });
}

void LKPhysicsWorld::collisionPostSolveCallback(cpArbiter* arbiter, cpSpace*, void* data)
{
    dispatch(arbiter, data, [](LKPhysicsCollisionDelegate* d, LKPhysicsCollisionEvent* e) {
        d->collisionPostSolve(e);
    });
}

void LKPhysicsWorld::collisionSeparateCallback(cpArbiter* arbiter, cpSpace*, void* data)
{
    dispatch(arbiter, data, [](LKPhysicsCollisionDelegate* d, LKPhysicsCollisionEvent* e) {
        d->collisionSeparate(e);
    });
}

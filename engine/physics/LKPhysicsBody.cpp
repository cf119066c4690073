/*
 * Wraps one engine body from the physics adapter and keeps retained arrays of the shapes and
 * joints attached to it, plus a retained node that mirrors it and a retained link through which
 * the owning world is reached. Each mutator first calls usable(), so once the link's world is null
 * the call is logged and dropped, while getters still read the engine body. Positions and angles
 * set here are pushed to the bound node at once. update() copies the engine state back to the node
 * and re-applies the last requested sleep state. Creating a shape or joint registers it both in
 * the body's arrays and with the world.
 */
#include "physics/LKPhysicsBody.h"

#include "base/LKArray.h"
#include "base/LKPointArray.h"
#include "physics/ChipmunkAdapter.h"
#include "physics/LKJoint.h"
#include "physics/LKPhysicsShape.h"
#include "physics/LKPhysicsVector.h"
#include "physics/LKPhysicsVectorArray.h"
#include "physics/LKPhysicsWorld.h"
#include "scene/LKNode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace lark;

namespace {

// Conversion factors between engine radians and node degrees.
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;
// Start value for the maximum taken over shapes, so a body with no shapes reports this from
// getElasticity and getFriction.
constexpr float kNoShapeValue = -99999.0f;

// Casts element i to T without checking its type or range, so i must be below the array's count.
template <class T> T* at(LKArray* array, unsigned int i)
{
    return static_cast<T*>(array->objectAtIndex(i));
}

// A null vector reads as (0, 0), so the LKPhysicsVector* overloads and null anchors act at the
// origin.
LKPoint valueOf(LKPhysicsVector* v)
{
    return v ? v->getVector() : LKPoint(0, 0);
}

} // namespace

// Starts with no node, tag 0, no sleep request and infinite limits. world must be non-null because
// getLink is called on it. The link and both arrays are retained here and released in the
// destructor.
LKPhysicsBody::LKPhysicsBody(LKPhysicsWorld* world, cpBody* body, bool isStatic, bool ownsBody)
    : m_link(world->getLink())
    , m_body(body)
    , m_shapes(LKArray::create())
    , m_joints(LKArray::create())
    , m_node(nullptr)
    , m_tag(0)
    , m_sleepRequested(false)
    , m_static(isStatic)
    , m_ownsBody(ownsBody)
    , m_velocityLimit(std::numeric_limits<float>::infinity())
    , m_angleVelocityLimit(std::numeric_limits<float>::infinity())
{
    m_link->retain();
    m_shapes->retain();
    m_joints->retain();
}

// Returns null when the adapter gave no body. Only an owned body gets its user data pointed back
// at the wrapper, and only an owned dynamic body is switched to velocity limits, so the space's
// default static body is left untouched.
LKPhysicsBody* LKPhysicsBody::wrap(LKPhysicsWorld* world, cpBody* body, bool isStatic, bool ownsBody)
{
    if (!body)
        return nullptr;
    auto* wrapper = new LKPhysicsBody(world, body, isStatic, ownsBody);
    if (ownsBody) {
        physics::setUserData(body, wrapper);
        if (!isStatic)
            physics::useVelocityLimits(body);
    }
    // The caller receives an autoreleased object and must retain it to keep it.
    wrapper->autorelease();
    return wrapper;
}

// Refuses and returns null when the world or its space is missing. The new body is dynamic and
// owned, so the destructor frees it.
LKPhysicsBody* LKPhysicsBody::create(LKPhysicsWorld* world, float mass, float moment)
{
    if (!world || !world->getSpace()) {
        physics::refuse("create", "no world");
        return nullptr;
    }
    return wrap(world, physics::newBody(mass, moment, nullptr), false, true);
}

LKPhysicsBody* LKPhysicsBody::createStaticBody(LKPhysicsWorld* world)
{
    if (!world || !world->getSpace()) {
        physics::refuse("createStaticBody", "no world");
        return nullptr;
    }
    return wrap(world, physics::newStaticBody(nullptr), true, true);
}

// Wraps the space's own static body without owning it. Each call makes a new wrapper over the same
// engine body, and none of these wrappers frees it.
LKPhysicsBody* LKPhysicsBody::defaultStaticBody(LKPhysicsWorld* world)
{
    if (!world || !world->getSpace()) {
        physics::refuse("defaultStaticBody", "no world");
        return nullptr;
    }
    return wrap(world, physics::staticBodyOf(world->getSpace()), true, false);
}

LKPhysicsBody::~LKPhysicsBody()
{
    // Runs while the link can still reach the world, so shapes and joints are detached and the
    // world drops this body before the arrays and the link are released.
    removeSelf(true);
    m_shapes->release();
    if (m_node)
        m_node->release();
    m_joints->release();
    m_link->release();
    // The space's own static body belongs to the space.
    if (m_ownsBody) {
        // An owned body that is still in a space is removed from that space before it is freed.
        if (cpSpace* space = physics::spaceOf(m_body))
            physics::removeBody(space, m_body);
        physics::freeBody(m_body);
    }
}

LKPhysicsWorld* LKPhysicsBody::getWorld() const
{
    return m_link->world;
}

bool LKPhysicsBody::usable(const char* operation) const
{
    if (m_link->world)
        return true;
    physics::refuse(operation, "the body's world is gone");
    return false;
}

// Reports false when there is no world; callers check usable() first.
bool LKPhysicsBody::worldLocked() const
{
    return m_link->world && m_link->world->isLocked();
}

bool LKPhysicsBody::isSleeping()
{
    return physics::isSleeping(m_body);
}

void LKPhysicsBody::activate()
{
    // The request is cleared even when the call is refused or the world is locked, so the next
    // update() with a bound node wakes the body.
    m_sleepRequested = false;
    if (usable("activate") && !worldLocked())
        physics::activate(m_body);
}

void LKPhysicsBody::sleep()
{
    // Set before the checks, so a refused or deferred sleep is tried again by update() while a
    // node is bound.
    m_sleepRequested = true;
    // A static body, or one outside a space, keeps only the wish.
    if (usable("sleep") && !worldLocked() && physics::isDynamic(m_body) && physics::spaceOf(m_body))
        physics::sleep(m_body);
}

float LKPhysicsBody::getMass()
{
    return physics::mass(m_body);
}

void LKPhysicsBody::setMass(float mass)
{
    if (usable("setMass"))
        physics::setMass(m_body, mass);
}

float LKPhysicsBody::getInertia()
{
    return physics::moment(m_body);
}

void LKPhysicsBody::setInertia(float inertia)
{
    if (usable("setInertia"))
        physics::setMoment(m_body, inertia);
}

void LKPhysicsBody::getVelocity(float* x, float* y)
{
    const LKPoint v = physics::velocity(m_body);
    if (x)
        *x = v.x;
    if (y)
        *y = v.y;
}

void LKPhysicsBody::setVelocity(const LKPoint& velocity)
{
    setVelocity(velocity.x, velocity.y);
}

void LKPhysicsBody::setVelocity(LKPhysicsVector* velocity)
{
    const LKPoint v = valueOf(velocity);
    setVelocity(v.x, v.y);
}

void LKPhysicsBody::setVelocity(float x, float y)
{
    if (usable("setVelocity"))
        physics::setVelocity(m_body, x, y);
}

void LKPhysicsBody::setVelocityLimit(float limit)
{
    // The limit is stored only after the adapter accepts it, and an invalid limit keeps the old
    // value. The body is woken before the store. The limit is kept only in this wrapper and is not
    // passed to the adapter here.
    if (usable("setVelocityLimit") && physics::isValidLimit(limit, "setVelocityLimit")) {
        physics::activate(m_body);
        m_velocityLimit = limit;
    }
}

float LKPhysicsBody::getAngleVelocity()
{
    // Negated so the value is clockwise positive, matching getAngle.
    return -physics::angularVelocity(m_body);
}

void LKPhysicsBody::setAngleVelocity(float w)
{
    // Negated back to the engine's counterclockwise sign.
    if (usable("setAngleVelocity"))
        physics::setAngularVelocity(m_body, -w);
}

void LKPhysicsBody::setAngleVelocityLimit(float limit)
{
    if (usable("setAngleVelocityLimit") && physics::isValidLimit(limit, "setAngleVelocityLimit")) {
        physics::activate(m_body);
        m_angleVelocityLimit = limit;
    }
}

void LKPhysicsBody::getForce(float* x, float* y)
{
    const LKPoint f = physics::force(m_body);
    if (x)
        *x = f.x;
    if (y)
        *y = f.y;
}

void LKPhysicsBody::setForce(const LKPoint& force)
{
    setForce(force.x, force.y);
}

void LKPhysicsBody::setForce(LKPhysicsVector* force)
{
    const LKPoint f = valueOf(force);
    setForce(f.x, f.y);
}

void LKPhysicsBody::setForce(float x, float y)
{
    if (usable("setForce"))
        physics::setForce(m_body, x, y);
}

float LKPhysicsBody::getTorque()
{
    return physics::torque(m_body);
}

void LKPhysicsBody::setTorque(float torque)
{
    if (usable("setTorque"))
        physics::setTorque(m_body, torque);
}

void LKPhysicsBody::resetForces()
{
    // Clears both the accumulated force and the torque after a single refusal check.
    if (usable("resetForces")) {
        physics::setForce(m_body, 0, 0);
        physics::setTorque(m_body, 0);
    }
}

void LKPhysicsBody::applyForce(float forceX, float forceY, float offsetX, float offsetY)
{
    if (usable("applyForce"))
        physics::applyForce(m_body, forceX, forceY, offsetX, offsetY);
}

void LKPhysicsBody::applyForce(const LKPoint& force, float offsetX, float offsetY)
{
    applyForce(force.x, force.y, offsetX, offsetY);
}

void LKPhysicsBody::applyForce(LKPhysicsVector* force, float offsetX, float offsetY)
{
    const LKPoint f = valueOf(force);
    applyForce(f.x, f.y, offsetX, offsetY);
}

void LKPhysicsBody::applyImpulse(float impulseX, float impulseY, float offsetX, float offsetY)
{
    if (usable("applyImpulse"))
        physics::applyImpulse(m_body, impulseX, impulseY, offsetX, offsetY);
}

void LKPhysicsBody::applyImpulse(const LKPoint& impulse, float offsetX, float offsetY)
{
    applyImpulse(impulse.x, impulse.y, offsetX, offsetY);
}

void LKPhysicsBody::applyImpulse(LKPhysicsVector* impulse, float offsetX, float offsetY)
{
    const LKPoint j = valueOf(impulse);
    applyImpulse(j.x, j.y, offsetX, offsetY);
}

void LKPhysicsBody::getPosition(float* x, float* y)
{
    const LKPoint p = getPosition();
    if (x)
        *x = p.x;
    if (y)
        *y = p.y;
}

LKPoint LKPhysicsBody::getPosition()
{
    return physics::position(m_body);
}

float LKPhysicsBody::getPositionX()
{
    return getPosition().x;
}

float LKPhysicsBody::getPositionY()
{
    return getPosition().y;
}

void LKPhysicsBody::setPosition(const LKPoint& position)
{
    setPosition(position.x, position.y);
}

void LKPhysicsBody::setPosition(float x, float y)
{
    // Stops when the adapter rejects the position.
    if (!usable("setPosition") || !physics::setPosition(m_body, x, y))
        return;
    // The shapes' spatial index is refreshed only outside a locked step. The bound node is moved
    // in either case.
    if (!worldLocked())
        physics::reindexShapesForBody(m_link->world->getSpace(), m_body);
    if (m_node)
        m_node->setPosition(x, y);
}

void LKPhysicsBody::setPositionX(float x)
{
    // Pairs the new X with the current Y, so the call goes through the same checks, reindexing and
    // node update as setPosition.
    setPosition(x, getPositionY());
}

void LKPhysicsBody::setPositionY(float y)
{
    setPosition(getPositionX(), y);
}

float LKPhysicsBody::getAngle()
{
    // Engine angles are counterclockwise, so negating gives clockwise radians. For example, an
    // engine angle of 0.5 returns -0.5.
    return -physics::angle(m_body);
}

void LKPhysicsBody::setAngle(float radians)
{
    if (!usable("setAngle") || !physics::setAngle(m_body, -radians))
        return;
    // The node takes degrees. For example, 1.5708 radians becomes about 90 degrees of node
    // rotation.
    if (m_node)
        m_node->setRotation(radians * kDegreesPerRadian);
}

float LKPhysicsBody::getRotation()
{
    // For example, an engine angle of pi/2 gives -90 degrees.
    return physics::angle(m_body) * -kDegreesPerRadian;
}

void LKPhysicsBody::setRotation(float degrees)
{
    if (!usable("setRotation") || !physics::setAngle(m_body, -(degrees * kRadiansPerDegree)))
        return;
    if (m_node)
        m_node->setRotation(degrees);
}

float LKPhysicsBody::getElasticity()
{
    float value = kNoShapeValue;
    // Takes the largest elasticity over all shapes. With no shapes the loop never runs and
    // kNoShapeValue is returned.
    for (unsigned int i = 0; i < m_shapes->count(); ++i)
        value = std::max(value, at<LKPhysicsShape>(m_shapes, i)->getElasticity());
    return value;
}

void LKPhysicsBody::setElasticity(float elasticity)
{
    // Counts down from the last index to 0, so every shape is written.
    for (unsigned int i = m_shapes->count(); i-- > 0;)
        at<LKPhysicsShape>(m_shapes, i)->setElasticity(elasticity);
}

float LKPhysicsBody::getFriction()
{
    // Takes the largest friction over all shapes, with kNoShapeValue when there are none.
    float value = kNoShapeValue;
    for (unsigned int i = 0; i < m_shapes->count(); ++i)
        value = std::max(value, at<LKPhysicsShape>(m_shapes, i)->getFriction());
    return value;
}

void LKPhysicsBody::setFriction(float friction)
{
    for (unsigned int i = m_shapes->count(); i-- > 0;)
        at<LKPhysicsShape>(m_shapes, i)->setFriction(friction);
}

bool LKPhysicsBody::isSensor()
{
    // True when any shape is a sensor, and false when there are no shapes.
    for (unsigned int i = 0; i < m_shapes->count(); ++i) {
        if (at<LKPhysicsShape>(m_shapes, i)->isSensor())
            return true;
    }
    return false;
}

void LKPhysicsBody::setIsSensor(bool sensor)
{
    for (unsigned int i = m_shapes->count(); i-- > 0;)
        at<LKPhysicsShape>(m_shapes, i)->setIsSensor(sensor);
}

int LKPhysicsBody::getCollisionType()
{
    // Reports only the first shape's type, without comparing the other shapes. Returns 0 with no
    // shapes. The group and layers getters below work the same way.
    return m_shapes->count() ? at<LKPhysicsShape>(m_shapes, 0)->getCollisionType() : 0;
}

void LKPhysicsBody::setCollisionType(int type)
{
    for (unsigned int i = m_shapes->count(); i-- > 0;)
        at<LKPhysicsShape>(m_shapes, i)->setCollisionType(type);
}

int LKPhysicsBody::getCollisionGroup()
{
    return m_shapes->count() ? at<LKPhysicsShape>(m_shapes, 0)->getCollisionGroup() : 0;
}

void LKPhysicsBody::setCollisionGroup(int group)
{
    for (unsigned int i = m_shapes->count(); i-- > 0;)
        at<LKPhysicsShape>(m_shapes, i)->setCollisionGroup(group);
}

int LKPhysicsBody::getCollisionLayers()
{
    return m_shapes->count() ? at<LKPhysicsShape>(m_shapes, 0)->getCollisionLayers() : 0;
}

void LKPhysicsBody::setCollisionLayers(int layers)
{
    for (unsigned int i = m_shapes->count(); i-- > 0;)
        at<LKPhysicsShape>(m_shapes, i)->setCollisionLayers(layers);
}

float LKPhysicsBody::dist(LKPhysicsBody* other)
{
    // A null other gives 0. Otherwise the result is the straight-line distance between positions;
    // for example, (0,0) and (3,4) give 5.
    if (!other)
        return 0;
    const LKPoint a = getPosition();
    const LKPoint b = other->getPosition();
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

void LKPhysicsBody::bind(LKNode* node)
{
    // Rebinding the current node does nothing. For a different node, the new node is retained
    // before the old one is released.
    if (node == m_node)
        return;
    if (node)
        node->retain();
    if (m_node)
        m_node->release();
    m_node = node;
}

void LKPhysicsBody::unbind()
{
    if (m_node) {
        m_node->release();
        m_node = nullptr;
    }
}

void LKPhysicsBody::update(float)
{
    // Does nothing without a bound node, so sleep requests are re-applied only for bodies that
    // have a node.
    if (!m_node)
        return;
    m_node->setPosition(getPosition());
    m_node->setRotation(getRotation());
    // After copying position and rotation, pushes the engine's sleep state toward
    // m_sleepRequested. Sleep is attempted only for a dynamic body that is in a space.
    if (physics::isSleeping(m_body) != m_sleepRequested) {
        if (m_sleepRequested) {
            if (physics::isDynamic(m_body) && physics::spaceOf(m_body))
                physics::sleep(m_body);
        } else {
            physics::activate(m_body);
        }
    }
}

void LKPhysicsBody::removeSelf(bool unbindNode)
{
    // Passing false keeps the node bound. Shapes go first, then joints, and the world drops the
    // body last.
    if (unbindNode)
        unbind();
    removeAllShape();
    breakAllJoints();
    if (LKPhysicsWorld* world = m_link->world)
        world->removeBody(this, true);
}

LKPhysicsShape* LKPhysicsBody::attach(LKPhysicsShape* shape)
{
    // A null shape, as when creation failed, returns null. m_link->world is dereferenced, so
    // callers must have checked usable() first.
    if (!shape)
        return nullptr;
    m_shapes->addObject(shape);
    m_link->world->addShape(shape);
    return shape;
}

LKPhysicsShape* LKPhysicsBody::addSegmentShape(const LKPoint& from, const LKPoint& to, float radius)
{
    if (!usable("addSegmentShape"))
        return nullptr;
    return attach(LKPhysicsShape::create(physics::newSegment(m_body, from, to, radius, nullptr), LKPhysicsShape::Segment));
}

LKPhysicsShape* LKPhysicsBody::addCircleShape(float radius, float offsetX, float offsetY)
{
    if (!usable("addCircleShape"))
        return nullptr;
    return attach(LKPhysicsShape::create(physics::newCircle(m_body, radius, offsetX, offsetY, nullptr), LKPhysicsShape::Circle));
}

LKPhysicsShape* LKPhysicsBody::addBoxShape(float width, float height, float offsetX, float offsetY)
{
    // Checks sizes itself and refuses non-finite or non-positive ones. It then builds four corners
    // centred on the origin; for example, width 4 and height 2 give (-2,-1), (-2,1), (2,1) and
    // (2,-1).
    if (!physics::isFinite(width) || !physics::isFinite(height) || width <= 0 || height <= 0) {
        physics::refuse("addBoxShape", "the sizes must be above 0");
        return nullptr;
    }
    const float hw = width * 0.5f;
    const float hh = height * 0.5f;
    const LKPoint corners[] = { LKPoint(-hw, -hh), LKPoint(-hw, hh), LKPoint(hw, hh), LKPoint(hw, -hh) };
    return addPolygonShape(4, corners, offsetX, offsetY);
}

LKPhysicsShape* LKPhysicsBody::addPolygonShape(LKPointArray* vertexes, float offsetX, float offsetY)
{
    // Converts the point array to a vector array, whose storage feeds the pointer-and-count
    // overload.
    LKPhysicsVectorArray* points = LKPhysicsVectorArray::createFromLKPointArray(vertexes);
    return addPolygonShape(points->count(), points->data(), offsetX, offsetY);
}

LKPhysicsShape* LKPhysicsBody::addPolygonShape(int count, const LKPoint* vertexes, float offsetX, float offsetY)
{
    if (!usable("addPolygonShape"))
        return nullptr;
    return attach(LKPhysicsShape::create(
        physics::newPolygon(m_body, vertexes, count, offsetX, offsetY, nullptr), LKPhysicsShape::Polygon));
}

LKPhysicsShape* LKPhysicsBody::addPolygonShape(int tableIndex, float offsetX, float offsetY)
{
    // Reads the vertices from the Lua table named by tableIndex through createFromLuaTable.
    LKPhysicsVectorArray* points = LKPhysicsVectorArray::createFromLuaTable(tableIndex);
    return addPolygonShape(points->count(), points->data(), offsetX, offsetY);
}

void LKPhysicsBody::removeShapeAtIndex(unsigned int index)
{
    // Out-of-range indices are ignored.
    if (index >= m_shapes->count())
        return;
    LKPhysicsShape* shape = at<LKPhysicsShape>(m_shapes, index);
    // Removed from the world before the array releases it, so the shape is still alive during the
    // world call.
    if (LKPhysicsWorld* world = m_link->world)
        world->removeShape(shape);
    m_shapes->removeObjectAtIndex(index);
}

void LKPhysicsBody::removeShape(LKPhysicsShape* shape)
{
    // Ignores null and shapes not attached to this body.
    if (!shape || !m_shapes->containsObject(shape))
        return;
    removeShapeAtIndex(m_shapes->indexOfObject(shape));
}

void LKPhysicsBody::removeAllShape()
{
    // Each shape leaves the world one by one, and then the array is emptied in one call. Without a
    // world, only the array is cleared.
    if (LKPhysicsWorld* world = m_link->world) {
        for (unsigned int i = 0; i < m_shapes->count(); ++i)
            world->removeShape(at<LKPhysicsShape>(m_shapes, i));
    }
    m_shapes->removeAllObjects();
}

bool LKPhysicsBody::canJoin(LKPhysicsBody* other, const char* operation)
{
    if (!usable(operation))
        return false;
    // Refuses a null body, this body itself, or a body from another world, logging one message.
    if (!other || other == this || other->getWorld() != getWorld()) {
        physics::refuse(operation, "a joint needs another body of the same world");
        return false;
    }
    return true;
}

template <class Joint> Joint* LKPhysicsBody::finishJoint(Joint* joint)
{
    // Registers the joint on this body, on the joint's m_bodyB and with the world. Duplicates are
    // skipped by addJoint.
    addJoint(joint);
    joint->m_bodyB->addJoint(joint);
    m_link->world->addJoint(joint);
    return joint;
}

LKPinJoint* LKPhysicsBody::pinJoint(LKPhysicsBody* other)
{
    return pinJoint(other, nullptr, nullptr);
}

LKPinJoint* LKPhysicsBody::pinJoint(LKPhysicsBody* other, LKPhysicsVector* anchorA, LKPhysicsVector* anchorB)
{
    if (!canJoin(other, "pinJoint"))
        return nullptr;
    // Null anchors become (0, 0) through valueOf. A null constraint from the adapter yields null
    // and no joint object is made.
    cpConstraint* c = physics::newPinJoint(m_body, other->m_body, valueOf(anchorA), valueOf(anchorB), nullptr);
    return c ? finishJoint(new LKPinJoint(this, other, c)) : nullptr;
}

LKSlideJoint* LKPhysicsBody::slideJoint(LKPhysicsBody* other, float min, float max)
{
    return slideJoint(other, nullptr, nullptr, min, max);
}

LKSlideJoint* LKPhysicsBody::slideJoint(
    LKPhysicsBody* other, LKPhysicsVector* anchorA, LKPhysicsVector* anchorB, float min, float max)
{
    if (!canJoin(other, "slideJoint"))
        return nullptr;
    cpConstraint* c
        = physics::newSlideJoint(m_body, other->m_body, valueOf(anchorA), valueOf(anchorB), min, max, nullptr);
    return c ? finishJoint(new LKSlideJoint(this, other, c)) : nullptr;
}

LKPivotJoint* LKPhysicsBody::pivotJoint(LKPhysicsBody* other)
{
    return pivotJoint(other, nullptr, nullptr);
}

LKPivotJoint* LKPhysicsBody::pivotJoint(LKPhysicsBody* other, LKPhysicsVector* anchorA, LKPhysicsVector* anchorB)
{
    if (!canJoin(other, "pivotJoint"))
        return nullptr;
    cpConstraint* c = physics::newPivotJoint(m_body, other->m_body, valueOf(anchorA), valueOf(anchorB), nullptr);
    return c ? finishJoint(new LKPivotJoint(this, other, c)) : nullptr;
}

LKPivotJoint* LKPhysicsBody::pivotJoint(LKPhysicsBody* other, LKPhysicsVector* pivot)
{
    if (!canJoin(other, "pivotJoint"))
        return nullptr;
    cpConstraint* c = physics::newPivotJointAt(m_body, other->m_body, valueOf(pivot), nullptr);
    return c ? finishJoint(new LKPivotJoint(this, other, c)) : nullptr;
}

LKDampedSpringJoint* LKPhysicsBody::dampedSpringJoint(
    LKPhysicsBody* other, float restLength, float stiffness, float damping)
{
    return dampedSpringJoint(other, nullptr, nullptr, restLength, stiffness, damping);
}

LKDampedSpringJoint* LKPhysicsBody::dampedSpringJoint(LKPhysicsBody* other, LKPhysicsVector* anchorA,
    LKPhysicsVector* anchorB, float restLength, float stiffness, float damping)
{
    if (!canJoin(other, "dampedSpringJoint"))
        return nullptr;
    cpConstraint* c = physics::newDampedSpring(
        m_body, other->m_body, valueOf(anchorA), valueOf(anchorB), restLength, stiffness, damping, nullptr);
    return c ? finishJoint(new LKDampedSpringJoint(this, other, c)) : nullptr;
}

void LKPhysicsBody::addJoint(LKJoint* joint)
{
    // Duplicates are skipped, so a joint is stored only once.
    if (joint && !m_joints->containsObject(joint))
        m_joints->addObject(joint);
}

void LKPhysicsBody::removeJoint(LKJoint* joint)
{
    if (joint && m_joints->containsObject(joint))
        m_joints->removeObject(joint);
}

void LKPhysicsBody::breakAllJoints()
{
    // Every joint breaks: one left holding this body would outlive the engine body it ties.
    std::vector<LKJoint*> joints;
    // Joints are copied out and retained first, so the loop never walks m_joints while breaking
    // them changes it. Each joint also stays alive until its breakJoint returns.
    for (unsigned int i = 0; i < m_joints->count(); ++i) {
        joints.push_back(at<LKJoint>(m_joints, i));
        joints.back()->retain();
    }
    for (LKJoint* joint : joints) {
        joint->breakJoint();
        joint->release();
    }
}

void LKPhysicsBody::breakJointByType(int type)
{
    // Uses the same two-pass scheme as breakAllJoints, limited to joints whose type equals type.
    std::vector<LKJoint*> joints;
    for (unsigned int i = 0; i < m_joints->count(); ++i) {
        LKJoint* joint = at<LKJoint>(m_joints, i);
        if (joint->getJointType() == type) {
            joint->retain();
            joints.push_back(joint);
        }
    }
    for (LKJoint* joint : joints) {
        joint->breakJoint();
        joint->release();
    }
}

LKArray* LKPhysicsBody::getJointsWith(LKPhysicsBody* other)
{
    LKArray* result = LKArray::create();
    // Returns an empty array for null or for this body. Otherwise it returns each joint that has
    // other at either end, in m_joints order.
    if (!other || other == this)
        return result;
    for (unsigned int i = 0; i < m_joints->count(); ++i) {
        LKJoint* joint = at<LKJoint>(m_joints, i);
        if (joint->getBodyA() == other || joint->getBodyB() == other)
            result->addObject(joint);
    }
    return result;
}

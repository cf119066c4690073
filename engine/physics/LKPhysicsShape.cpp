/*
 * Wraps one engine shape. Create stores the wrapper in the engine shape's user data, which is how
 * the debug node gets from an engine shape back to its wrapper. The destructor takes the shape out
 * of any space before freeing it. Every setter except setElasticity first wakes the shape's body,
 * if it has one.
 */
#include "physics/LKPhysicsShape.h"

#include "physics/ChipmunkAdapter.h"

using namespace lark;

LKPhysicsShape* LKPhysicsShape::create(cpShape* shape, Kind kind)
{
    // Null in gives null out, with no wrapper made.
    if (!shape)
        return nullptr;
    auto* wrapper = new LKPhysicsShape(shape, kind);
    physics::setUserData(shape, wrapper);
    wrapper->autorelease();
    return wrapper;
}

LKPhysicsShape::~LKPhysicsShape()
{
    // Every shape has left the space by now: the body's shapes array and the world's queues hold
    // their shapes until they have.
    if (cpSpace* space = physics::spaceOf(m_shape))
        physics::removeShape(space, m_shape);
    physics::freeShape(m_shape);
}

void LKPhysicsShape::wakeBody()
{
    // A shape with no body wakes nothing.
    if (cpBody* body = physics::bodyOf(m_shape))
        physics::activate(body);
}

float LKPhysicsShape::getElasticity()
{
    return physics::elasticity(m_shape);
}

void LKPhysicsShape::setElasticity(float elasticity)
{
    physics::setElasticity(m_shape, elasticity);
}

float LKPhysicsShape::getFriction()
{
    return physics::friction(m_shape);
}

void LKPhysicsShape::setFriction(float friction)
{
    wakeBody();
    physics::setFriction(m_shape, friction);
}

bool LKPhysicsShape::isSensor()
{
    return physics::isSensor(m_shape);
}

void LKPhysicsShape::setIsSensor(bool sensor)
{
    wakeBody();
    physics::setSensor(m_shape, sensor);
}

int LKPhysicsShape::getCollisionType()
{
    return physics::collisionType(m_shape);
}

void LKPhysicsShape::setCollisionType(int type)
{
    wakeBody();
    physics::setCollisionType(m_shape, type);
}

int LKPhysicsShape::getCollisionGroup()
{
    return physics::collisionGroup(m_shape);
}

void LKPhysicsShape::setCollisionGroup(int group)
{
    wakeBody();
    physics::setCollisionGroup(m_shape, group);
}

int LKPhysicsShape::getCollisionLayers()
{
    return physics::collisionLayers(m_shape);
}

void LKPhysicsShape::setCollisionLayers(int layers)
{
    wakeBody();
    physics::setCollisionLayers(m_shape, layers);
}

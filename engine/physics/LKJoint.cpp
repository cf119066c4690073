/*
 * Implements the joint base's lifetime and the anchor, distance, limit and groove accessors of
 * each joint kind, all through the physics adapter. The constructor takes a reference on the world
 * link and tags the constraint with the joint. breakJoint unhooks the joint from world and bodies,
 * and the destructor takes the constraint out of any space and frees it. Getters read the
 * constraint whenever one exists, even after a break, and give (0, 0) or 0 without one. Setters
 * act only while usable() holds, wake the constraint's bodies first, and ignore the adapter's
 * refusal, which leaves the value as it was.
 */
#include "physics/LKJoint.h"

#include "physics/ChipmunkAdapter.h"
#include "physics/LKPhysicsBody.h"
#include "physics/LKPhysicsVector.h"
#include "physics/LKPhysicsWorld.h"

using namespace lark;
using lark::physics::Anchor;

namespace {

// A null vector stands for the origin, so setting an anchor from null moves it to (0, 0) rather
// than leaving it alone.
LKPoint anchorPointOf(LKPhysicsVector* v)
{
    return v ? v->getVector() : LKPoint(0, 0);
}

} // namespace

// Body a must be non-null and belong to a world, since its world's link is read here; b is only
// stored. The link reference taken below is held until the destructor, so reading m_link stays
// valid for the joint's whole life.
LKJoint::LKJoint(LKPhysicsBody* a, LKPhysicsBody* b, cpConstraint* constraint, int type)
    : m_link(a->getWorld()->getLink())
    , m_bodyA(a)
    , m_bodyB(b)
    , m_constraint(constraint)
    , m_type(type)
    , m_broken(false)
{
    m_link->retain();
    // Tagging the constraint lets adapter callers map it back to this joint; a null constraint is
    // allowed and is simply left untagged.
    if (m_constraint)
        physics::setUserData(m_constraint, this);
}

LKJoint::~LKJoint()
{
    // A constraint still in a space is removed before it is freed, so the space keeps no pointer
    // to freed memory; one no longer in a space is just freed.
    if (m_constraint) {
        if (cpSpace* space = physics::spaceOf(m_constraint))
            physics::removeConstraint(space, m_constraint);
        physics::freeConstraint(m_constraint);
    }
    // Released last, matching the retain in the constructor; nothing touches the link after this.
    m_link->release();
}

LKPhysicsWorld* LKJoint::getWorld() const
{
    return m_link->world;
}

// Getters do not consult this check; only setters do.
bool LKJoint::usable() const
{
    return m_constraint && !m_broken && m_link->world;
}

void LKJoint::breakJoint()
{
    // The flag makes a second call return here, so the joint's own reference is released only
    // once.
    if (m_broken)
        return;
    m_broken = true;
    // A joint broken during a step waits, held by the world, until the step ends to leave the space.
    retain();
    if (LKPhysicsWorld* world = m_link->world)
        world->removeJoint(this);
    // Each body takes the joint out of its list; the pointers are then cleared, so getBodyA and
    // getBodyB give null on a broken joint.
    if (m_bodyA)
        m_bodyA->removeJoint(this);
    if (m_bodyB)
        m_bodyB->removeJoint(this);
    m_bodyA = nullptr;
    m_bodyB = nullptr;
    // Drops the temporary reference; the next release drops the joint's own and may destroy it, so
    // nothing after it touches a member.
    release();
    // The joint's own reference.
    release();
}

LKPhysicsVector* LKPinJoint::getAnchrA()
{
    // Reads even when broken or without a world, as long as a constraint exists; with none, (0,
    // 0). Each call creates a new vector.
    return LKPhysicsVector::create(m_constraint ? physics::pinAnchor(m_constraint, Anchor::A) : LKPoint(0, 0));
}

void LKPinJoint::setAnchrA(LKPhysicsVector* anchor)
{
    if (usable()) {
        // Bodies are woken first so a sleeping pair responds to the new anchor; a value the
        // adapter refuses leaves the anchor unchanged and only logs.
        physics::wakeBodies(m_constraint);
        physics::setPinAnchor(m_constraint, Anchor::A, anchorPointOf(anchor));
    }
}

LKPhysicsVector* LKPinJoint::getAnchrB()
{
    return LKPhysicsVector::create(m_constraint ? physics::pinAnchor(m_constraint, Anchor::B) : LKPoint(0, 0));
}

void LKPinJoint::setAnchrB(LKPhysicsVector* anchor)
{
    if (usable()) {
        physics::wakeBodies(m_constraint);
        physics::setPinAnchor(m_constraint, Anchor::B, anchorPointOf(anchor));
    }
}

float LKPinJoint::getDist()
{
    // Gives 0 when there is no constraint, which cannot be told apart from a real distance of 0.
    return m_constraint ? physics::pinDist(m_constraint) : 0;
}

void LKPinJoint::setDist(float dist)
{
    if (usable()) {
        physics::wakeBodies(m_constraint);
        physics::setPinDist(m_constraint, dist);
    }
}

LKPhysicsVector* LKSlideJoint::getAnchrA()
{
    return LKPhysicsVector::create(m_constraint ? physics::slideAnchor(m_constraint, Anchor::A) : LKPoint(0, 0));
}

void LKSlideJoint::setAnchrA(LKPhysicsVector* anchor)
{
    if (usable()) {
        physics::wakeBodies(m_constraint);
        physics::setSlideAnchor(m_constraint, Anchor::A, anchorPointOf(anchor));
    }
}

LKPhysicsVector* LKSlideJoint::getAnchrB()
{
    return LKPhysicsVector::create(m_constraint ? physics::slideAnchor(m_constraint, Anchor::B) : LKPoint(0, 0));
}

void LKSlideJoint::setAnchrB(LKPhysicsVector* anchor)
{
    if (usable()) {
        physics::wakeBodies(m_constraint);
        physics::setSlideAnchor(m_constraint, Anchor::B, anchorPointOf(anchor));
    }
}

float LKSlideJoint::getMin()
{
    return m_constraint ? physics::slideMin(m_constraint) : 0;
}

void LKSlideJoint::setMin(float min)
{
    // Min and max are set independently; the adapter decides whether a value is accepted, and a
    // refusal leaves the old limit in place.
    if (usable()) {
        physics::wakeBodies(m_constraint);
        physics::setSlideMin(m_constraint, min);
    }
}

float LKSlideJoint::getMax()
{
    return m_constraint ? physics::slideMax(m_constraint) : 0;
}

void LKSlideJoint::setMax(float max)
{
    if (usable()) {
        physics::wakeBodies(m_constraint);
        physics::setSlideMax(m_constraint, max);
    }
}

LKPhysicsVector* LKPivotJoint::getAnchrA()
{
    return LKPhysicsVector::create(m_constraint ? physics::pivotAnchor(m_constraint, Anchor::A) : LKPoint(0, 0));
}

void LKPivotJoint::setAnchrA(LKPhysicsVector* anchor)
{
    if (usable()) {
        physics::wakeBodies(m_constraint);
        physics::setPivotAnchor(m_constraint, Anchor::A, anchorPointOf(anchor));
    }
}

LKPhysicsVector* LKPivotJoint::getAnchrB()
{
    return LKPhysicsVector::create(m_constraint ? physics::pivotAnchor(m_constraint, Anchor::B) : LKPoint(0, 0));
}

void LKPivotJoint::setAnchrB(LKPhysicsVector* anchor)
{
    if (usable()) {
        physics::wakeBodies(m_constraint);
        physics::setPivotAnchor(m_constraint, Anchor::B, anchorPointOf(anchor));
    }
}

LKPhysicsVector* LKDampedSpringJoint::getAnchrA()
{
    return LKPhysicsVector::create(m_constraint ? physics::springAnchor(m_constraint, Anchor::A) : LKPoint(0, 0));
}

void LKDampedSpringJoint::setAnchrA(LKPhysicsVector* anchor)
{
    if (usable()) {
        physics::wakeBodies(m_constraint);
        physics::setSpringAnchor(m_constraint, Anchor::A, anchorPointOf(anchor));
    }
}

LKPhysicsVector* LKDampedSpringJoint::getAnchrB()
{
    return LKPhysicsVector::create(m_constraint ? physics::springAnchor(m_constraint, Anchor::B) : LKPoint(0, 0));
}

void LKDampedSpringJoint::setAnchrB(LKPhysicsVector* anchor)
{
    if (usable()) {
        physics::wakeBodies(m_constraint);
        physics::setSpringAnchor(m_constraint, Anchor::B, anchorPointOf(anchor));
    }
}

// A groove joint has no anchor on body A: its groove runs there.
LKPhysicsVector* LKGrooveJoint::getAnchrA()
{
    return LKPhysicsVector::create(0, 0);
}

// Accepts any vector, null included, and changes nothing.
void LKGrooveJoint::setAnchrA(LKPhysicsVector*) {}

LKPhysicsVector* LKGrooveJoint::getAnchrB()
{
    return LKPhysicsVector::create(m_constraint ? physics::grooveAnchor(m_constraint) : LKPoint(0, 0));
}

void LKGrooveJoint::setAnchrB(LKPhysicsVector* anchor)
{
    if (usable()) {
        physics::wakeBodies(m_constraint);
        // Sets the single anchor on body B, the point that moves along the groove on body A.
        physics::setGrooveAnchor(m_constraint, anchorPointOf(anchor));
    }
}

LKPhysicsVector* LKGrooveJoint::getGrooveA()
{
    return LKPhysicsVector::create(m_constraint ? physics::grooveEnd(m_constraint, Anchor::A) : LKPoint(0, 0));
}

void LKGrooveJoint::setGrooveA(LKPhysicsVector* end)
{
    // The groove's two ends are set one at a time, each call waking the bodies first.
    if (usable()) {
        physics::wakeBodies(m_constraint);
        physics::setGrooveEnd(m_constraint, Anchor::A, anchorPointOf(end));
    }
}

LKPhysicsVector* LKGrooveJoint::getGrooveB()
{
    return LKPhysicsVector::create(m_constraint ? physics::grooveEnd(m_constraint, Anchor::B) : LKPoint(0, 0));
}

void LKGrooveJoint::setGrooveB(LKPhysicsVector* end)
{
    if (usable()) {
        physics::wakeBodies(m_constraint);
        physics::setGrooveEnd(m_constraint, Anchor::B, anchorPointOf(end));
    }
}

/*
 * Implements the root action, the base of actions with a duration, and the speed wrapper. LKSpeed
 * retains one inner interval action and forwards start, stop, step and isDone to it. Copies follow
 * the zone protocol: the most derived class puts its object in the zone, and each base fills its
 * own fields on it.
 */
#include "actions/LKAction.h"

#include "actions/LKActionInterval.h"

namespace lark {

// LKAction

LKAction::LKAction()
    : m_pStartTarget(nullptr)
    , m_pTarget(nullptr)
    , m_nTag(kLKActionTagInvalid)
{
}

LKAction::~LKAction() = default;

// With a copy object already in the zone, only the tag is set on it. Otherwise a new LKAction is
// made and returned after the temporary zone is deleted.
LKObject* LKAction::copyWithZone(LKZone* zone)
{
    LKZone* newZone = nullptr;
    LKAction* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<LKAction*>(zone->m_pCopyObject);
    } else {
        copy = new LKAction();
        newZone = new LKZone(copy);
    }
    copy->m_nTag = m_nTag;
    delete newZone;
    return copy;
}

void LKAction::update(float) { }

// The base action counts as finished at once.
bool LKAction::isDone()
{
    return true;
}

void LKAction::startWithTarget(LKNode* target)
{
    m_pStartTarget = target;
    m_pTarget = target;
}

void LKAction::stop()
{
    m_pTarget = nullptr;
}

void LKAction::step(float) { }

// LKFiniteTimeAction

LKFiniteTimeAction::LKFiniteTimeAction()
    : m_fDuration(0)
{
}

LKFiniteTimeAction* LKFiniteTimeAction::reverse()
{
    return nullptr;
}

// LKSpeed

LKSpeed::LKSpeed()
    : m_fSpeed(0)
    , m_pInnerAction(nullptr)
{
}

LKSpeed::~LKSpeed()
{
    if (m_pInnerAction)
        m_pInnerAction->release();
}

// A null action fails initWithAction, and the new object is released so that null is returned.
// Otherwise the result is autoreleased.
LKSpeed* LKSpeed::create(LKActionInterval* action, float speed)
{
    LKSpeed* result = new LKSpeed();
    if (!result->initWithAction(action, speed)) {
        result->release();
        return nullptr;
    }
    result->autorelease();
    return result;
}

// The new action is retained before the old one is released, so initialising again with the same
// action does not free it.
bool LKSpeed::initWithAction(LKActionInterval* action, float speed)
{
    if (!action)
        return false;
    action->retain();
    if (m_pInnerAction)
        m_pInnerAction->release();
    m_pInnerAction = action;
    m_fSpeed = speed;
    return true;
}

LKObject* LKSpeed::copyWithZone(LKZone* zone)
{
    LKZone* newZone = nullptr;
    LKSpeed* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<LKSpeed*>(zone->m_pCopyObject);
    } else {
        copy = new LKSpeed();
        zone = newZone = new LKZone(copy);
    }
    // The base fills in the tag on the copy.
    LKAction::copyWithZone(zone);

    if (m_pInnerAction) {
        // initWithAction takes its own retain, so the reference obtained from copy() is dropped
        // right after.
        LKObject* inner = m_pInnerAction->copy();
        if (inner) {
            copy->initWithAction(static_cast<LKActionInterval*>(inner), m_fSpeed);
            inner->release();
        }
    }
    delete newZone;
    return copy;
}

bool LKSpeed::isDone()
{
    return !m_pInnerAction || m_pInnerAction->isDone();
}

void LKSpeed::startWithTarget(LKNode* target)
{
    LKAction::startWithTarget(target);
    if (m_pInnerAction)
        m_pInnerAction->startWithTarget(target);
}

void LKSpeed::stop()
{
    if (m_pInnerAction)
        m_pInnerAction->stop();
    LKAction::stop();
}

// A speed of 2 with dt 0.016 steps the inner action by 0.032; a speed of 0 freezes it.
void LKSpeed::step(float dt)
{
    if (m_pInnerAction)
        m_pInnerAction->step(dt * m_fSpeed);
}

LKSpeed* LKSpeed::reverse()
{
    if (!m_pInnerAction)
        return nullptr;
    // When the inner action has no reverse, create receives null and returns null.
    return create(m_pInnerAction->reverse(), m_fSpeed);
}

} // namespace lark

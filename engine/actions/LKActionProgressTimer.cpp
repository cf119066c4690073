/*
 * Drives a progress timer's percentage by interpolating linearly between a start and an end
 * percentage with update's time t. LKProgressTo takes its start from the timer when started, while
 * LKProgressFromTo is given both ends. Both find the timer through a dynamic_cast at each call, so
 * on a target that is not a timer they change nothing while their time still runs.
 */
#include "actions/LKActionProgressTimer.h"

#include "render/LKProgressTimer.h"

namespace lark {

namespace {

// Scripts can run these actions on any node; only a timer has a percentage.
LKProgressTimer* progressTimer(LKNode* target)
{
    return dynamic_cast<LKProgressTimer*>(target);
}

} // namespace

// LKProgressTo

LKProgressTo::LKProgressTo()
    : m_fTo(0.0f)
    , m_fFrom(0.0f)
{
}

LKProgressTo::~LKProgressTo() = default;

LKProgressTo* LKProgressTo::create(float duration, float percent)
{
    LKProgressTo* action = new LKProgressTo();
    action->initWithDuration(duration, percent);
    action->autorelease();
    return action;
}

bool LKProgressTo::initWithDuration(float duration, float percent)
{
    if (!LKActionInterval::initWithDuration(duration))
        return false;
    m_fTo = percent;
    return true;
}

LKObject* LKProgressTo::copyWithZone(LKZone* zone)
{
    LKZone* newZone = nullptr;
    LKProgressTo* copy = nullptr;
    // A subclass copying through this method passes its own copy in the zone; otherwise a new copy
    // is made with a zone of its own, deleted once the base class has copied into it.
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<LKProgressTo*>(zone->m_pCopyObject);
    } else {
        copy = new LKProgressTo();
        zone = newZone = new LKZone(copy);
    }
    LKActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_fTo);
    delete newZone;
    return copy;
}

void LKProgressTo::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    LKProgressTimer* timer = progressTimer(target);
    // A target that is not a timer starts from 0.
    m_fFrom = timer ? timer->getPercentage() : 0.0f;
    // A finished timer runs again from empty.
    if (m_fFrom == 100.0f)
        m_fFrom = 0.0f;
}

void LKProgressTo::update(float time)
{
    if (LKProgressTimer* timer = progressTimer(m_pTarget))
        timer->setPercentage(m_fFrom + (m_fTo - m_fFrom) * time);
}

// LKProgressFromTo

LKProgressFromTo::LKProgressFromTo()
    : m_fTo(0.0f)
    , m_fFrom(0.0f)
{
}

LKProgressFromTo::~LKProgressFromTo() = default;

LKProgressFromTo* LKProgressFromTo::create(float duration, float fromPercentage, float toPercentage)
{
    LKProgressFromTo* action = new LKProgressFromTo();
    action->initWithDuration(duration, fromPercentage, toPercentage);
    action->autorelease();
    return action;
}

bool LKProgressFromTo::initWithDuration(float duration, float fromPercentage, float toPercentage)
{
    if (!LKActionInterval::initWithDuration(duration))
        return false;
    m_fTo = toPercentage;
    m_fFrom = fromPercentage;
    return true;
}

LKObject* LKProgressFromTo::copyWithZone(LKZone* zone)
{
    LKZone* newZone = nullptr;
    LKProgressFromTo* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<LKProgressFromTo*>(zone->m_pCopyObject);
    } else {
        copy = new LKProgressFromTo();
        zone = newZone = new LKZone(copy);
    }
    LKActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_fFrom, m_fTo);
    delete newZone;
    return copy;
}

LKActionInterval* LKProgressFromTo::reverse()
{
    // Made through create, so the reverse comes back autoreleased.
    return LKProgressFromTo::create(m_fDuration, m_fTo, m_fFrom);
}

void LKProgressFromTo::startWithTarget(LKNode* target)
{
    // Both percentages are fixed at init, so starting reads nothing from the timer.
    LKActionInterval::startWithTarget(target);
}

void LKProgressFromTo::update(float time)
{
    if (LKProgressTimer* timer = progressTimer(m_pTarget))
        timer->setPercentage(m_fFrom + (m_fTo - m_fFrom) * time);
}

} // namespace lark

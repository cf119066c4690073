/*
 * Wraps an inner finite action so that its start, updates and stop go to a retained forced node
 * instead of the node the wrapper runs on. initWithTarget copies the inner action's duration and
 * retains both objects, which the destructor releases. startWithTarget records whether the inner
 * action was started, and update and stop forward only in that case.
 */
#include "actions/LKTargetedAction.h"

#include "actions/LKActionCopy.h"
#include "scene/LKNode.h"

namespace lark {

LKTargetedAction::LKTargetedAction()
    : m_pForcedTarget(nullptr)
    , m_pAction(nullptr)
    , m_bInnerStarted(false)
{
}

LKTargetedAction::~LKTargetedAction()
{
    if (m_pForcedTarget)
        m_pForcedTarget->release();
    if (m_pAction)
        m_pAction->release();
}

LKTargetedAction* LKTargetedAction::create(LKNode* target, LKFiniteTimeAction* action)
{
    auto* targeted = new LKTargetedAction();
    return autoreleasedIfInit(targeted, targeted->initWithTarget(target, action));
}

bool LKTargetedAction::initWithTarget(LKNode* target, LKFiniteTimeAction* action)
{
    if (!action)
        return false;
    LKActionInterval::initWithDuration(action->getDuration());
    setForcedTarget(target);
    // The new action is retained before the old one is released, so passing the same action again
    // does not drop it to zero first.
    action->retain();
    if (m_pAction)
        m_pAction->release();
    m_pAction = action;
    return true;
}

LKObject* LKTargetedAction::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKTargetedAction, LKActionInterval>(this, zone, [this](LKTargetedAction* copy) {
        if (!m_pAction)
            return;
        // The inner action is copied too, and the copy's initWithTarget takes its own retain, so
        // the local reference is released right after.
        auto* action = static_cast<LKFiniteTimeAction*>(m_pAction->copy());
        copy->initWithTarget(m_pForcedTarget, action);
        action->release();
    });
}

void LKTargetedAction::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    m_bInnerStarted = m_pForcedTarget != nullptr;
    if (m_bInnerStarted)
        m_pAction->startWithTarget(m_pForcedTarget);
}

void LKTargetedAction::stop()
{
    if (m_bInnerStarted)
        m_pAction->stop();
}

void LKTargetedAction::update(float t)
{
    // t goes through unchanged; the two progress at the same rate because init gave this action
    // the inner action's duration.
    if (m_bInnerStarted)
        m_pAction->update(t);
}

LKNode* LKTargetedAction::getForcedTarget()
{
    return m_pForcedTarget;
}

void LKTargetedAction::setForcedTarget(LKNode* forcedTarget)
{
    if (forcedTarget == m_pForcedTarget)
        return;
    if (forcedTarget)
        forcedTarget->retain();
    if (m_pForcedTarget)
        m_pForcedTarget->release();
    m_pForcedTarget = forcedTarget;
}

} // namespace lark

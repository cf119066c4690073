/*
 * Implements the tween. Init stores the key and both end values, start fixes the span between
 * them, and each update hands the current value with the key to a target that implements the
 * delegate interface.
 */
#include "actions/LKActionTween.h"

#include "actions/LKActionCopy.h"
#include "scene/LKNode.h"

namespace lark {

LKActionTween::LKActionTween()
    : m_fFrom(0)
    , m_fTo(0)
    , m_fDelta(0)
{
}

LKActionTween* LKActionTween::create(float duration, const char* key, float from, float to)
{
    auto* tween = new LKActionTween();
    return autoreleasedIfInit(tween, tween->initWithDuration(duration, key, from, to));
}

bool LKActionTween::initWithDuration(float duration, const char* key, float from, float to)
{
    LKActionInterval::initWithDuration(duration);
    m_strKey = key ? key : "";
    m_fFrom = from;
    m_fTo = to;
    return true;
}

LKObject* LKActionTween::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKActionTween, LKActionInterval>(this, zone, [this](LKActionTween* copy) {
        copy->initWithDuration(m_fDuration, m_strKey.c_str(), m_fFrom, m_fTo);
    });
}

void LKActionTween::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    // Until the first start the delta is 0, so an update would report only the end value.
    m_fDelta = m_fTo - m_fFrom;
}

void LKActionTween::update(float t)
{
    // Counts back from the end value. From 2 to 10 at t 0.25, 10 - 8 × 0.75 gives 4, and t 1 gives
    // exactly 10.
    if (auto* delegate = dynamic_cast<LKActionTweenDelegate*>(m_pTarget))
        delegate->updateTweenAction(m_fTo - m_fDelta * (1 - t), m_strKey.c_str());
}

LKActionInterval* LKActionTween::reverse()
{
    return LKActionTween::create(m_fDuration, m_strKey.c_str(), m_fTo, m_fFrom);
}

} // namespace lark

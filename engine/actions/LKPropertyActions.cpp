/*
 * Interval actions that change one property of a node in step with the progress value t that
 * update receives: position (move, jump, Bezier), rotation, skew, scale, visibility, opacity and
 * colour. Init stores each action's settings. Most actions then read the node's current value in
 * startWithTarget and derive the change from it, and update applies start plus change times t, so
 * t may arrive eased and even outside 0..1. The position actions go through placeStacked, which
 * keeps moves made by others during the run. Copies pass the stored settings, never values
 * computed at a start, back into init, and most reverse methods build a new action that undoes the
 * change.
 */
#include "actions/LKPropertyActions.h"

#include "actions/LKActionCopy.h"
#include "scene/LKNode.h"

#include <cmath>

namespace lark {

namespace {

// Truncates toward zero and keeps the low 8 bits, so values past 0..255 wrap; a value no 32-bit
// integer holds (only reachable through a wild ease curve) gives 0 instead of undefined behaviour.
unsigned char lowByte(float value)
{
    // Examples: 306.0 truncates to 306 and keeps 50; -10.5 truncates to -10, which as a 32-bit
    // unsigned value keeps 246. The negated test also catches NaN, since every comparison with it
    // is false.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return static_cast<unsigned char>(static_cast<uint32_t>(static_cast<int32_t>(value)));
}

// Wraps a difference of angles into -180..180 so the node turns the shorter way.
float shorterTurn(float difference)
{
    // Example: turning from 350 to 10 gives a difference of -340, which becomes 20, so the node
    // goes on to 370 instead of back through 180. At most one 360 is added or taken away.
    if (difference > 180)
        difference -= 360;
    if (difference < -180)
        difference += 360;
    return difference;
}

// The offset of the node's outside moves since the last update is added to the start, so that
// moves made by other actions or by scripts stay in effect.
void placeStacked(LKNode* target, LKPoint& startPosition, LKPoint& previousPosition, const LKPoint& offset)
{
    // Example: the start is (0,0) and the last set position is (10,0); if a script moved the node
    // to (10,5), the start becomes (0,5) and the new offset is applied from there.
    const LKPoint& current = target->getPosition();
    startPosition = startPosition + (current - previousPosition);
    const LKPoint newPosition = startPosition + offset;
    target->setPosition(newPosition);
    previousPosition = newPosition;
}

float bezierAt(float c1, float c2, float end, float t)
{
    // The cubic Bezier term for one axis with the curve's first point at 0, so the result is an
    // offset from the start: 0 at t = 0 and end at t = 1.
    const float u = 1 - t;
    return 3 * t * u * u * c1 + 3 * t * t * u * c2 + t * t * t * end;
}

} // namespace

// LKMoveBy

LKMoveBy::LKMoveBy() = default;

LKMoveBy* LKMoveBy::create(float duration, const LKPoint& deltaPosition)
{
    auto* action = new LKMoveBy();
    return autoreleasedIfInit(action, action->initWithDuration(duration, deltaPosition));
}

bool LKMoveBy::initWithDuration(float duration, const LKPoint& deltaPosition)
{
    LKActionInterval::initWithDuration(duration);
    m_positionDelta = deltaPosition;
    return true;
}

LKObject* LKMoveBy::copyWithZone(LKZone* zone)
{
    // The lambda passes this action's stored settings to the copy's init.
    return copyActionWithZone<LKMoveBy, LKActionInterval>(
        this, zone, [this](LKMoveBy* copy) { copy->initWithDuration(m_fDuration, m_positionDelta); });
}

void LKMoveBy::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    if (!target)
        return;
    // Start and last set position both begin at the node's position, so the first update sees no
    // outside move.
    m_previousPosition = m_startPosition = target->getPosition();
}

void LKMoveBy::update(float t)
{
    // The offset is the delta times t, so t = 0.5 with a delta of (100,0) puts the node 50 to the
    // right of its start, plus any outside moves.
    if (m_pTarget)
        placeStacked(m_pTarget, m_startPosition, m_previousPosition, m_positionDelta * t);
}

LKActionInterval* LKMoveBy::reverse()
{
    return LKMoveBy::create(m_fDuration, -m_positionDelta);
}

// LKMoveTo

LKMoveTo* LKMoveTo::create(float duration, const LKPoint& position)
{
    auto* action = new LKMoveTo();
    return autoreleasedIfInit(action, action->initWithDuration(duration, position));
}

bool LKMoveTo::initWithDuration(float duration, const LKPoint& position)
{
    LKActionInterval::initWithDuration(duration);
    m_endPosition = position;
    return true;
}

LKObject* LKMoveTo::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKMoveTo, LKActionInterval>(
        this, zone, [this](LKMoveTo* copy) { copy->initWithDuration(m_fDuration, m_endPosition); });
}

void LKMoveTo::startWithTarget(LKNode* target)
{
    LKMoveBy::startWithTarget(target);
    if (!target)
        return;
    // The base start captures the start and previous positions. The delta is then the distance
    // still to travel, so the inherited update runs unchanged.
    m_positionDelta = m_endPosition - target->getPosition();
}

// LKRotateTo

LKRotateTo::LKRotateTo()
    : m_fDstAngleX(0)
    , m_fStartAngleX(0)
    , m_fDiffAngleX(0)
    , m_fDstAngleY(0)
    , m_fStartAngleY(0)
    , m_fDiffAngleY(0)
{
}

LKRotateTo* LKRotateTo::create(float duration, float deltaAngle)
{
    // One angle turns both axes by the same amount.
    return create(duration, deltaAngle, deltaAngle);
}

LKRotateTo* LKRotateTo::create(float duration, float deltaAngleX, float deltaAngleY)
{
    auto* action = new LKRotateTo();
    return autoreleasedIfInit(action, action->initWithDuration(duration, deltaAngleX, deltaAngleY));
}

bool LKRotateTo::initWithDuration(float duration, float deltaAngleX, float deltaAngleY)
{
    LKActionInterval::initWithDuration(duration);
    m_fDstAngleX = deltaAngleX;
    m_fDstAngleY = deltaAngleY;
    return true;
}

LKObject* LKRotateTo::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKRotateTo, LKActionInterval>(this, zone,
        [this](LKRotateTo* copy) { copy->initWithDuration(m_fDuration, m_fDstAngleX, m_fDstAngleY); });
}

void LKRotateTo::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    if (!target)
        return;
    // fmod keeps the sign, so -370 becomes -10 and 370 becomes 10 before the difference is
    // wrapped.
    m_fStartAngleX = std::fmod(target->getRotationX(), 360.0f);
    m_fDiffAngleX = shorterTurn(m_fDstAngleX - m_fStartAngleX);
    m_fStartAngleY = std::fmod(target->getRotationY(), 360.0f);
    m_fDiffAngleY = shorterTurn(m_fDstAngleY - m_fStartAngleY);
}

void LKRotateTo::update(float t)
{
    if (!m_pTarget)
        return;
    // At t = 1 the node ends at start + difference. This may differ from the destination by 360
    // (370 for a destination of 10) but shows the same angle.
    m_pTarget->setRotationX(m_fStartAngleX + m_fDiffAngleX * t);
    m_pTarget->setRotationY(m_fStartAngleY + m_fDiffAngleY * t);
}

// LKRotateBy

LKRotateBy::LKRotateBy()
    : m_fAngleX(0)
    , m_fStartAngleX(0)
    , m_fAngleY(0)
    , m_fStartAngleY(0)
{
}

LKRotateBy* LKRotateBy::create(float duration, float deltaAngle)
{
    return create(duration, deltaAngle, deltaAngle);
}

LKRotateBy* LKRotateBy::create(float duration, float deltaAngleX, float deltaAngleY)
{
    auto* action = new LKRotateBy();
    return autoreleasedIfInit(action, action->initWithDuration(duration, deltaAngleX, deltaAngleY));
}

bool LKRotateBy::initWithDuration(float duration, float deltaAngleX, float deltaAngleY)
{
    LKActionInterval::initWithDuration(duration);
    m_fAngleX = deltaAngleX;
    m_fAngleY = deltaAngleY;
    return true;
}

LKObject* LKRotateBy::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKRotateBy, LKActionInterval>(
        this, zone, [this](LKRotateBy* copy) { copy->initWithDuration(m_fDuration, m_fAngleX, m_fAngleY); });
}

void LKRotateBy::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    if (!target)
        return;
    // Unlike rotate to, the start is not reduced and the amount is not wrapped, so an amount of
    // 720 turns the node twice.
    m_fStartAngleX = target->getRotationX();
    m_fStartAngleY = target->getRotationY();
}

void LKRotateBy::update(float t)
{
    if (!m_pTarget)
        return;
    m_pTarget->setRotationX(m_fStartAngleX + m_fAngleX * t);
    m_pTarget->setRotationY(m_fStartAngleY + m_fAngleY * t);
}

LKActionInterval* LKRotateBy::reverse()
{
    return LKRotateBy::create(m_fDuration, -m_fAngleX, -m_fAngleY);
}

// LKSkewTo

LKSkewTo::LKSkewTo()
    : m_fSkewX(0)
    , m_fSkewY(0)
    , m_fStartSkewX(0)
    , m_fStartSkewY(0)
    , m_fEndSkewX(0)
    , m_fEndSkewY(0)
    , m_fDeltaX(0)
    , m_fDeltaY(0)
{
}

LKSkewTo* LKSkewTo::create(float duration, float skewX, float skewY)
{
    auto* action = new LKSkewTo();
    return autoreleasedIfInit(action, action->initWithDuration(duration, skewX, skewY));
}

bool LKSkewTo::initWithDuration(float duration, float skewX, float skewY)
{
    LKActionInterval::initWithDuration(duration);
    m_fEndSkewX = skewX;
    m_fEndSkewY = skewY;
    return true;
}

LKObject* LKSkewTo::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKSkewTo, LKActionInterval>(this, zone,
        [this](LKSkewTo* copy) { copy->initWithDuration(m_fDuration, m_fEndSkewX, m_fEndSkewY); });
}

void LKSkewTo::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    if (!target)
        return;
    // The skews are reduced and their differences wrapped like rotation angles, so the change
    // takes the shorter way.
    m_fStartSkewX = std::fmod(target->getSkewX(), 180.0f);
    m_fDeltaX = shorterTurn(m_fEndSkewX - m_fStartSkewX);
    m_fStartSkewY = std::fmod(target->getSkewY(), 360.0f);
    m_fDeltaY = shorterTurn(m_fEndSkewY - m_fStartSkewY);
}

void LKSkewTo::update(float t)
{
    if (!m_pTarget)
        return;
    m_pTarget->setSkewX(m_fStartSkewX + m_fDeltaX * t);
    m_pTarget->setSkewY(m_fStartSkewY + m_fDeltaY * t);
}

// LKSkewBy

LKSkewBy* LKSkewBy::create(float duration, float deltaSkewX, float deltaSkewY)
{
    auto* action = new LKSkewBy();
    return autoreleasedIfInit(action, action->initWithDuration(duration, deltaSkewX, deltaSkewY));
}

bool LKSkewBy::initWithDuration(float duration, float deltaSkewX, float deltaSkewY)
{
    LKSkewTo::initWithDuration(duration, deltaSkewX, deltaSkewY);
    // The amounts are kept separately because the init above also stores them as end skews, which
    // startWithTarget overwrites with absolute values.
    m_fSkewX = deltaSkewX;
    m_fSkewY = deltaSkewY;
    return true;
}

LKObject* LKSkewBy::copyWithZone(LKZone* zone)
{
    // The amounts, not the end skews, which a start has turned into absolute values.
    return copyActionWithZone<LKSkewBy, LKActionInterval>(
        this, zone, [this](LKSkewBy* copy) { copy->initWithDuration(m_fDuration, m_fSkewX, m_fSkewY); });
}

void LKSkewBy::startWithTarget(LKNode* target)
{
    LKSkewTo::startWithTarget(target);
    if (!target)
        return;
    // The raw amounts replace the wrapped differences the base computed, so a skew by 270 is not
    // shortened to -90.
    m_fDeltaX = m_fSkewX;
    m_fDeltaY = m_fSkewY;
    m_fEndSkewX = m_fStartSkewX + m_fDeltaX;
    m_fEndSkewY = m_fStartSkewY + m_fDeltaY;
}

LKActionInterval* LKSkewBy::reverse()
{
    return LKSkewBy::create(m_fDuration, -m_fSkewX, -m_fSkewY);
}

// LKJumpBy

LKJumpBy::LKJumpBy()
    : m_height(0)
    , m_nJumps(0)
{
}

LKJumpBy* LKJumpBy::create(float duration, const LKPoint& position, float height, unsigned int jumps)
{
    auto* action = new LKJumpBy();
    return autoreleasedIfInit(action, action->initWithDuration(duration, position, height, jumps));
}

bool LKJumpBy::initWithDuration(float duration, const LKPoint& position, float height, unsigned int jumps)
{
    LKActionInterval::initWithDuration(duration);
    m_delta = position;
    m_height = height;
    m_nJumps = jumps;
    return true;
}

LKObject* LKJumpBy::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKJumpBy, LKActionInterval>(this, zone,
        [this](LKJumpBy* copy) { copy->initWithDuration(m_fDuration, m_delta, m_height, m_nJumps); });
}

void LKJumpBy::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    if (!target)
        return;
    m_previousPos = m_startPosition = target->getPosition();
}

void LKJumpBy::update(float t)
{
    if (!m_pTarget)
        return;
    // frac runs from 0 to 1 once per jump, and 4 frac (1 - frac) is 0 at both ends and 1 at frac
    // 0.5. Example with 2 jumps: t = 0.25 gives frac 0.5 and the full height above the straight
    // line, and t = 1 gives frac 0, landing on the delta. Zero jumps keep frac at 0, a plain
    // straight move.
    const float frac = std::fmod(t * static_cast<float>(m_nJumps), 1.0f);
    const float y = m_height * 4 * frac * (1 - frac) + m_delta.y * t;
    const float x = m_delta.x * t;
    placeStacked(m_pTarget, m_startPosition, m_previousPos, LKPoint(x, y));
}

LKActionInterval* LKJumpBy::reverse()
{
    return LKJumpBy::create(m_fDuration, -m_delta, m_height, m_nJumps);
}

// LKJumpTo

LKJumpTo* LKJumpTo::create(float duration, const LKPoint& position, float height, int jumps)
{
    auto* action = new LKJumpTo();
    // A negative count becomes zero jumps, a straight move.
    const unsigned int count = jumps > 0 ? static_cast<unsigned int>(jumps) : 0;
    const bool initialised = action->initWithDuration(duration, position, height, count);
    // The jump-by init stores the position as its delta. The destination is kept separately
    // because startWithTarget replaces the delta with the distance from the start.
    action->m_destination = position;
    return autoreleasedIfInit(action, initialised);
}

LKObject* LKJumpTo::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKJumpTo, LKActionInterval>(this, zone, [this](LKJumpTo* copy) {
        copy->initWithDuration(m_fDuration, m_destination, m_height, m_nJumps);
        // Set after init for the same reason as in create.
        copy->m_destination = m_destination;
    });
}

void LKJumpTo::startWithTarget(LKNode* target)
{
    LKJumpBy::startWithTarget(target);
    if (!target)
        return;
    m_delta = m_destination - m_startPosition;
}

// LKBezierBy

LKBezierBy* LKBezierBy::create(float duration, const lkBezierConfig& config)
{
    auto* action = new LKBezierBy();
    return autoreleasedIfInit(action, action->initWithDuration(duration, config));
}

bool LKBezierBy::initWithDuration(float duration, const lkBezierConfig& config)
{
    LKActionInterval::initWithDuration(duration);
    m_sConfig = config;
    return true;
}

LKObject* LKBezierBy::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKBezierBy, LKActionInterval>(
        this, zone, [this](LKBezierBy* copy) { copy->initWithDuration(m_fDuration, m_sConfig); });
}

void LKBezierBy::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    if (!target)
        return;
    m_previousPosition = m_startPosition = target->getPosition();
}

void LKBezierBy::update(float t)
{
    if (!m_pTarget)
        return;
    const float x
        = bezierAt(m_sConfig.controlPoint_1.x, m_sConfig.controlPoint_2.x, m_sConfig.endPosition.x, t);
    const float y
        = bezierAt(m_sConfig.controlPoint_1.y, m_sConfig.controlPoint_2.y, m_sConfig.endPosition.y, t);
    placeStacked(m_pTarget, m_startPosition, m_previousPosition, LKPoint(x, y));
}

LKActionInterval* LKBezierBy::reverse()
{
    // The same curve walked back from its end.
    lkBezierConfig reversed;
    // Example: control points (10,20), (30,20) and end (40,0) give (-10,20), (-30,20) and (-40,0).
    // Added to the forward end (40,0) they are (30,20), (10,20) and (0,0), the forward curve's
    // points in reverse order.
    reversed.endPosition = -m_sConfig.endPosition;
    reversed.controlPoint_1 = m_sConfig.controlPoint_2 - m_sConfig.endPosition;
    reversed.controlPoint_2 = m_sConfig.controlPoint_1 - m_sConfig.endPosition;
    return LKBezierBy::create(m_fDuration, reversed);
}

// LKBezierTo

LKBezierTo* LKBezierTo::create(float duration, const lkBezierConfig& config)
{
    auto* action = new LKBezierTo();
    return autoreleasedIfInit(action, action->initWithDuration(duration, config));
}

bool LKBezierTo::initWithDuration(float duration, const lkBezierConfig& config)
{
    LKActionInterval::initWithDuration(duration);
    m_sToConfig = config;
    return true;
}

LKObject* LKBezierTo::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKBezierTo, LKActionInterval>(
        this, zone, [this](LKBezierTo* copy) { copy->initWithDuration(m_fDuration, m_sToConfig); });
}

void LKBezierTo::startWithTarget(LKNode* target)
{
    LKBezierBy::startWithTarget(target);
    if (!target)
        return;
    // m_sToConfig keeps the absolute points, so every start recomputes the offsets from where the
    // node is at that moment.
    m_sConfig.controlPoint_1 = m_sToConfig.controlPoint_1 - m_startPosition;
    m_sConfig.controlPoint_2 = m_sToConfig.controlPoint_2 - m_startPosition;
    m_sConfig.endPosition = m_sToConfig.endPosition - m_startPosition;
}

// LKScaleTo

LKScaleTo::LKScaleTo()
    : m_fStartScaleX(0)
    , m_fStartScaleY(0)
    , m_fEndScaleX(0)
    , m_fEndScaleY(0)
    , m_fDeltaX(0)
    , m_fDeltaY(0)
{
}

LKScaleTo* LKScaleTo::create(float duration, float scale)
{
    return create(duration, scale, scale);
}

LKScaleTo* LKScaleTo::create(float duration, float scaleX, float scaleY)
{
    auto* action = new LKScaleTo();
    return autoreleasedIfInit(action, action->initWithDuration(duration, scaleX, scaleY));
}

bool LKScaleTo::initWithDuration(float duration, float scaleX, float scaleY)
{
    LKActionInterval::initWithDuration(duration);
    m_fEndScaleX = scaleX;
    m_fEndScaleY = scaleY;
    return true;
}

LKObject* LKScaleTo::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKScaleTo, LKActionInterval>(this, zone,
        [this](LKScaleTo* copy) { copy->initWithDuration(m_fDuration, m_fEndScaleX, m_fEndScaleY); });
}

void LKScaleTo::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    if (!target)
        return;
    m_fStartScaleX = target->getScaleX();
    m_fStartScaleY = target->getScaleY();
    // Scale to changes linearly in t from the start scale to the end scale.
    m_fDeltaX = m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fEndScaleY - m_fStartScaleY;
}

void LKScaleTo::update(float t)
{
    if (!m_pTarget)
        return;
    m_pTarget->setScaleX(m_fStartScaleX + m_fDeltaX * t);
    m_pTarget->setScaleY(m_fStartScaleY + m_fDeltaY * t);
}

// LKScaleBy

LKScaleBy* LKScaleBy::create(float duration, float scale)
{
    return create(duration, scale, scale);
}

LKScaleBy* LKScaleBy::create(float duration, float scaleX, float scaleY)
{
    auto* action = new LKScaleBy();
    return autoreleasedIfInit(action, action->initWithDuration(duration, scaleX, scaleY));
}

LKObject* LKScaleBy::copyWithZone(LKZone* zone)
{
    // The factors go to the copy as they were given, since startWithTarget changes only the
    // deltas.
    return copyActionWithZone<LKScaleBy, LKActionInterval>(this, zone,
        [this](LKScaleBy* copy) { copy->initWithDuration(m_fDuration, m_fEndScaleX, m_fEndScaleY); });
}

void LKScaleBy::startWithTarget(LKNode* target)
{
    LKScaleTo::startWithTarget(target);
    if (!target)
        return;
    // The factors stored as end scales become a change from the start: start 2 and factor 1.5 give
    // a delta of 1, ending at 3.
    m_fDeltaX = m_fStartScaleX * m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fStartScaleY * m_fEndScaleY - m_fStartScaleY;
}

LKActionInterval* LKScaleBy::reverse()
{
    // A zero factor has no inverse, so there is no reverse; a factor of 2 reverses with 0.5.
    if (m_fEndScaleX == 0 || m_fEndScaleY == 0)
        return nullptr;
    return LKScaleBy::create(m_fDuration, 1 / m_fEndScaleX, 1 / m_fEndScaleY);
}

// LKBlink

LKBlink::LKBlink()
    : m_nTimes(0)
    , m_bOriginalState(true)
{
}

LKBlink* LKBlink::create(float duration, unsigned int blinks)
{
    auto* action = new LKBlink();
    return autoreleasedIfInit(action, action->initWithDuration(duration, blinks));
}

bool LKBlink::initWithDuration(float duration, unsigned int blinks)
{
    LKActionInterval::initWithDuration(duration);
    m_nTimes = blinks;
    return true;
}

LKObject* LKBlink::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKBlink, LKActionInterval>(
        this, zone, [this](LKBlink* copy) { copy->initWithDuration(m_fDuration, m_nTimes); });
}

void LKBlink::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    if (!target)
        return;
    // Kept so that stop can restore it, since update leaves the node hidden or shown according to
    // the phase of t.
    m_bOriginalState = target->isVisible();
}

void LKBlink::stop()
{
    if (m_pTarget)
        m_pTarget->setVisible(m_bOriginalState);
    LKActionInterval::stop();
}

void LKBlink::update(float t)
{
    // No blinks leave the node alone rather than dividing by zero.
    if (!m_pTarget || isDone() || m_nTimes == 0)
        return;
    // Each blink takes one slice of progress, hidden in the first half and shown in the second.
    // With 4 blinks the slice is 0.25, so t = 0.1 hides the node and t = 0.2 shows it.
    const float slice = 1.0f / static_cast<float>(m_nTimes);
    const float m = std::fmod(t, slice);
    m_pTarget->setVisible(m > slice / 2);
}

LKActionInterval* LKBlink::reverse()
{
    // The reverse is a new blink with the same duration and count.
    return LKBlink::create(m_fDuration, m_nTimes);
}

// LKFadeIn

LKFadeIn* LKFadeIn::create(float duration)
{
    auto* action = new LKFadeIn();
    return autoreleasedIfInit(action, action->initWithDuration(duration));
}

LKObject* LKFadeIn::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKFadeIn, LKActionInterval>(this, zone, [](LKFadeIn*) {});
}

void LKFadeIn::update(float t)
{
    // Opacity rises linearly from 0 at t = 0 to 255 at t = 1, whatever the node's opacity was
    // before the start. Eased values past 1 wrap through lowByte.
    if (m_pTarget)
        m_pTarget->setOpacity(lowByte(255 * t));
}

LKActionInterval* LKFadeIn::reverse()
{
    return LKFadeOut::create(m_fDuration);
}

// LKFadeOut

LKFadeOut* LKFadeOut::create(float duration)
{
    auto* action = new LKFadeOut();
    return autoreleasedIfInit(action, action->initWithDuration(duration));
}

LKObject* LKFadeOut::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKFadeOut, LKActionInterval>(this, zone, [](LKFadeOut*) {});
}

void LKFadeOut::update(float t)
{
    // Falls from 255 to 0 on the same scale, whatever the node's opacity was before the start.
    if (m_pTarget)
        m_pTarget->setOpacity(lowByte(255 * (1 - t)));
}

LKActionInterval* LKFadeOut::reverse()
{
    return LKFadeIn::create(m_fDuration);
}

// LKFadeTo

LKFadeTo::LKFadeTo()
    : m_toOpacity(0)
    , m_fromOpacity(0)
{
}

LKFadeTo* LKFadeTo::create(float duration, unsigned char opacity)
{
    auto* action = new LKFadeTo();
    return autoreleasedIfInit(action, action->initWithDuration(duration, opacity));
}

bool LKFadeTo::initWithDuration(float duration, unsigned char opacity)
{
    LKActionInterval::initWithDuration(duration);
    m_toOpacity = opacity;
    return true;
}

LKObject* LKFadeTo::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKFadeTo, LKActionInterval>(
        this, zone, [this](LKFadeTo* copy) { copy->initWithDuration(m_fDuration, m_toOpacity); });
}

void LKFadeTo::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    if (!target)
        return;
    m_fromOpacity = target->getOpacity();
}

void LKFadeTo::update(float t)
{
    if (!m_pTarget)
        return;
    const float from = m_fromOpacity;
    // Example: from 50 to 250, t = 0.5 gives 150.
    m_pTarget->setOpacity(lowByte(from + (static_cast<float>(m_toOpacity) - from) * t));
}

// LKTintTo

LKTintTo::LKTintTo()
    : m_to { 0, 0, 0 }
    , m_from { 0, 0, 0 }
{
}

LKTintTo* LKTintTo::create(float duration, unsigned char red, unsigned char green, unsigned char blue)
{
    auto* action = new LKTintTo();
    return autoreleasedIfInit(action, action->initWithDuration(duration, red, green, blue));
}

bool LKTintTo::initWithDuration(float duration, unsigned char red, unsigned char green, unsigned char blue)
{
    LKActionInterval::initWithDuration(duration);
    m_to = lkc3(red, green, blue);
    return true;
}

LKObject* LKTintTo::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKTintTo, LKActionInterval>(
        this, zone, [this](LKTintTo* copy) { copy->initWithDuration(m_fDuration, m_to.r, m_to.g, m_to.b); });
}

void LKTintTo::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    if (!target)
        return;
    m_from = target->getColor();
}

void LKTintTo::update(float t)
{
    if (!m_pTarget)
        return;
    auto component = [t](unsigned char from, unsigned char to) {
        const float start = from;
        // Example: a channel going from 0 to 200 is 50 at t = 0.25.
        return lowByte(start + (static_cast<float>(to) - start) * t);
    };
    m_pTarget->setColor(
        lkc3(component(m_from.r, m_to.r), component(m_from.g, m_to.g), component(m_from.b, m_to.b)));
}

// LKTintBy

LKTintBy::LKTintBy()
    : m_deltaR(0)
    , m_deltaG(0)
    , m_deltaB(0)
    , m_fromR(0)
    , m_fromG(0)
    , m_fromB(0)
{
}

LKTintBy* LKTintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    auto* action = new LKTintBy();
    return autoreleasedIfInit(action, action->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue));
}

bool LKTintBy::initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    LKActionInterval::initWithDuration(duration);
    // Signed 16-bit deltas let a channel darken as well as brighten, by up to the full byte range.
    m_deltaR = deltaRed;
    m_deltaG = deltaGreen;
    m_deltaB = deltaBlue;
    return true;
}

LKObject* LKTintBy::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKTintBy, LKActionInterval>(this, zone,
        [this](LKTintBy* copy) { copy->initWithDuration(m_fDuration, m_deltaR, m_deltaG, m_deltaB); });
}

void LKTintBy::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    if (!target)
        return;
    const lkColor3B& color = target->getColor();
    // Stored as int16 so that update can add a signed delta in float before lowByte cuts the
    // result to a byte.
    m_fromR = color.r;
    m_fromG = color.g;
    m_fromB = color.b;
}

void LKTintBy::update(float t)
{
    if (!m_pTarget)
        return;
    auto component = [t](int16_t from, int16_t delta) {
        // Example: from 200 with delta 100 reaches 300 at t = 1, which lowByte wraps to 44.
        return lowByte(static_cast<float>(from) + static_cast<float>(delta) * t);
    };
    m_pTarget->setColor(
        lkc3(component(m_fromR, m_deltaR), component(m_fromG, m_deltaG), component(m_fromB, m_deltaB)));
}

LKActionInterval* LKTintBy::reverse()
{
    // Each delta is negated through int, so a tint by 30, -20, 0 reverses with -30, 20, 0.
    auto negated = [](int16_t delta) { return static_cast<int16_t>(-static_cast<int>(delta)); };
    return LKTintBy::create(m_fDuration, negated(m_deltaR), negated(m_deltaG), negated(m_deltaB));
}

} // namespace lark

/*
 * Computes points on a cardinal spline and moves a node along it as the action's progress runs.
 * lkCardinalSplineAt blends four neighbouring control points. update picks the segment for the
 * progress value and fetches that segment's neighbours through clampedPoint, so the two ends reuse
 * the first or last point. It then hands the curve point to updatePosition. The To form places the
 * node at that point, the By form adds the start position captured in startWithTarget, and the
 * Catmull-Rom forms only fix the tension at 0.5. Moves made to the node by others between updates
 * are summed and added to every later position.
 */
#include "actions/LKCardinalSpline.h"

#include "actions/LKActionCopy.h"
#include "base/LKPointArray.h"
#include "scene/LKNode.h"

namespace lark {

namespace {

// Indices before the first point give the first point, indices past the end the last one.
LKPoint clampedPoint(const LKPointArray* points, long index)
{
    // update returns before calling this when the array is empty, so last is at least 0 and the
    // clamped index always names a stored point.
    const long last = static_cast<long>(points->count()) - 1;
    if (index < 0)
        index = 0;
    if (index > last)
        index = last;
    return points->get(static_cast<unsigned int>(index));
}

} // namespace

LKPoint lkCardinalSplineAt(
    const LKPoint& p0, const LKPoint& p1, const LKPoint& p2, const LKPoint& p3, float tension, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    // The four weights sum to 1 for any t. At t = 0 only b2 is 1 and at t = 1 only b3 is 1, so
    // each segment starts exactly on p1 and ends exactly on p2. Tension scales s, the share of the
    // neighbours p0 and p3 in the slope; tension 1 makes s zero.
    const float s = (1 - tension) / 2;
    const float b1 = s * ((2 * t2 - t3) - t);
    const float b2 = s * (t2 - t3) + (2 * t3 - 3 * t2 + 1);
    const float b3 = s * (t3 - 2 * t2 + t) + (3 * t2 - 2 * t3);
    const float b4 = s * (t3 - t2);
    const float x = p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4;
    const float y = p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4;
    return LKPoint(x, y);
}

// LKCardinalSplineTo

LKCardinalSplineTo::LKCardinalSplineTo()
    : m_pPoints(nullptr)
    , m_fDeltaT(0)
    , m_fTension(0)
{
}

LKCardinalSplineTo::~LKCardinalSplineTo()
{
    // Balances the retain taken in setPoints.
    if (m_pPoints)
        m_pPoints->release();
}

LKCardinalSplineTo* LKCardinalSplineTo::create(float duration, LKPointArray* points, float tension)
{
    auto* action = new LKCardinalSplineTo();
    return autoreleasedIfInit(action, action->initWithDuration(duration, points, tension));
}

bool LKCardinalSplineTo::initWithDuration(float duration, LKPointArray* points, float tension)
{
    if (!points)
        return false;
    LKActionInterval::initWithDuration(duration);
    setPoints(points);
    m_fTension = tension;
    return true;
}

void LKCardinalSplineTo::setPoints(LKPointArray* points)
{
    if (!points)
        return;
    // Retaining the new array before releasing the old one keeps it alive when the same array is
    // set again.
    points->retain();
    if (m_pPoints)
        m_pPoints->release();
    m_pPoints = points;
}

LKObject* LKCardinalSplineTo::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKCardinalSplineTo, LKActionInterval>(this, zone,
        [this](LKCardinalSplineTo* copy) { copy->initWithDuration(m_fDuration, m_pPoints, m_fTension); });
}

void LKCardinalSplineTo::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    if (!target)
        return;
    const unsigned int count = m_pPoints ? m_pPoints->count() : 0;
    // A lone point has no segment to share the time with.
    m_fDeltaT = count > 1 ? 1.0f / static_cast<float>(count - 1) : 0;
    // update compares the node's position with this value to find outside moves, and the sum of
    // those moves starts again from zero on each start.
    m_previousPosition = target->getPosition();
    m_accumulatedDiff = LKPointZero;
}

void LKCardinalSplineTo::update(float t)
{
    const unsigned int count = m_pPoints ? m_pPoints->count() : 0;
    if (!m_pTarget || count == 0)
        return;
    // Points given after a start with fewer than two need a share of time now.
    if (m_fDeltaT == 0 && count > 1)
        m_fDeltaT = 1.0f / static_cast<float>(count - 1);

    long p = 0;
    float lt = 0;
    // A single point leaves p and lt at 0, so all four neighbours clamp to that point and the node
    // is placed on it.
    if (count == 1) {
        p = 0;
    } else if (t == 1) {
        p = static_cast<long>(count) - 1;
        lt = 1;
    } else {
        // Eased times may fall outside 0..1: the segment index stays within the points and the
        // local time extrapolates the first or last segment.
        const float segment = t / m_fDeltaT;
        if (segment > 0)
            p = segment < static_cast<float>(count) ? static_cast<long>(segment)
                                                    : static_cast<long>(count) - 1;
        // Example with five points: m_fDeltaT is 0.25, and t = 0.6 gives segment 2.4, so p = 2 and
        // lt = (0.6 - 0.5) / 0.25 = 0.4, between points 2 and 3.
        lt = (t - m_fDeltaT * static_cast<float>(p)) / m_fDeltaT;
    }

    const LKPoint pp0 = clampedPoint(m_pPoints, p - 1);
    const LKPoint pp1 = clampedPoint(m_pPoints, p);
    const LKPoint pp2 = clampedPoint(m_pPoints, p + 1);
    const LKPoint pp3 = clampedPoint(m_pPoints, p + 2);
    LKPoint newPosition = lkCardinalSplineAt(pp0, pp1, pp2, pp3, m_fTension, lt);

    // Any difference between the node's position and the one this action set last comes from
    // someone else. It is added to the running offset, so those moves stay in effect on top of the
    // curve.
    const LKPoint diff = m_pTarget->getPosition() - m_previousPosition;
    if (diff.x != 0 || diff.y != 0)
        m_accumulatedDiff = m_accumulatedDiff + diff;
    newPosition = newPosition + m_accumulatedDiff;
    updatePosition(newPosition);
}

void LKCardinalSplineTo::updatePosition(LKPoint& newPosition)
{
    m_pTarget->setPosition(newPosition);
    // Stored after any offset is applied, so the next update measures outside moves from the place
    // the node was actually put.
    m_previousPosition = newPosition;
}

LKActionInterval* LKCardinalSplineTo::reverse()
{
    // The To form walks the same absolute points in the opposite order.
    return LKCardinalSplineTo::create(m_fDuration, m_pPoints->reverse(), m_fTension);
}

// LKCardinalSplineBy

LKCardinalSplineBy* LKCardinalSplineBy::create(float duration, LKPointArray* points, float tension)
{
    auto* action = new LKCardinalSplineBy();
    return autoreleasedIfInit(action, action->initWithDuration(duration, points, tension));
}

LKObject* LKCardinalSplineBy::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKCardinalSplineBy, LKCardinalSplineTo>(this, zone, [](LKCardinalSplineBy*) {});
}

void LKCardinalSplineBy::startWithTarget(LKNode* target)
{
    LKCardinalSplineTo::startWithTarget(target);
    if (!target)
        return;
    // Captured after the base start, so the curve's points, taken as offsets, are measured from
    // where the node stood when the action began.
    m_startPosition = target->getPosition();
}

void LKCardinalSplineBy::updatePosition(LKPoint& newPosition)
{
    LKPoint absolute = newPosition + m_startPosition;
    LKCardinalSplineTo::updatePosition(absolute);
}

LKActionInterval* LKCardinalSplineBy::reverse()
{
    const unsigned int count = m_pPoints->count();
    // An empty array gives an action that leaves the node where it is.
    if (count == 0)
        return LKCardinalSplineBy::create(m_fDuration, LKPointArray::create(0), m_fTension);

    // The steps between consecutive points, after the first point.
    auto* steps = static_cast<LKPointArray*>(m_pPoints->copy());
    // Example with points (0,0), (10,0), (10,10): the loop turns the copy into (0,0), (10,0),
    // (0,10), which is the first point followed by each step.
    LKPoint previous = steps->get(0);
    for (unsigned int i = 1; i < count; ++i) {
        const LKPoint current = steps->get(i);
        steps->replace(current - previous, i);
        previous = current;
    }
    LKPointArray* reversed = steps->reverse();
    steps->release();

    // Start at the negated first point and walk the steps backwards.
    LKPoint position = -reversed->get(count - 1);
    reversed->remove(count - 1);
    reversed->insert(position, 0);
    for (unsigned int i = 1; i < count; ++i) {
        position = position + (-reversed->get(i));
        reversed->replace(position, i);
    }
    return LKCardinalSplineBy::create(m_fDuration, reversed, m_fTension);
}

// LKCatmullRomTo

LKCatmullRomTo* LKCatmullRomTo::create(float duration, LKPointArray* points)
{
    auto* action = new LKCatmullRomTo();
    return autoreleasedIfInit(action, action->initWithDuration(duration, points));
}

bool LKCatmullRomTo::initWithDuration(float duration, LKPointArray* points)
{
    // The Catmull-Rom forms differ from the cardinal spline only in this fixed tension.
    return LKCardinalSplineTo::initWithDuration(duration, points, 0.5f);
}

LKObject* LKCatmullRomTo::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKCatmullRomTo, LKCardinalSplineTo>(this, zone, [](LKCatmullRomTo*) {});
}

// LKCatmullRomBy

LKCatmullRomBy* LKCatmullRomBy::create(float duration, LKPointArray* points)
{
    auto* action = new LKCatmullRomBy();
    return autoreleasedIfInit(action, action->initWithDuration(duration, points));
}

bool LKCatmullRomBy::initWithDuration(float duration, LKPointArray* points)
{
    return LKCardinalSplineTo::initWithDuration(duration, points, 0.5f);
}

LKObject* LKCatmullRomBy::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKCatmullRomBy, LKCardinalSplineBy>(this, zone, [](LKCatmullRomBy*) {});
}

} // namespace lark

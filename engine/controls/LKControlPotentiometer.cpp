/*
 * Builds a rotary control from a track, a progress timer and a thumb, and keeps a value clamped
 * between a minimum and a maximum. Every change goes through setValue, which fills the timer,
 * turns the thumb to match and then sends a value-change event. A drag is tracked as the angle
 * swept around the timer's position since the last touch. One whole turn covers the whole range.
 */
#include "controls/LKControlPotentiometer.h"

#include "controls/LKControlRetain.h"
#include "render/LKProgressTimer.h"
#include "render/LKSprite.h"
#include "scene/LKTouch.h"

#include <algorithm>
#include <cmath>

namespace lark {
namespace extension {

LKControlPotentiometer::LKControlPotentiometer()
    : m_thumbSprite(nullptr)
    , m_progressTimer(nullptr)
    , m_value(0)
    , m_minimumValue(0)
    , m_maximumValue(0)
{
}

LKControlPotentiometer::~LKControlPotentiometer()
{
    if (m_thumbSprite)
        m_thumbSprite->release();
    if (m_progressTimer)
        m_progressTimer->release();
}

LKControlPotentiometer* LKControlPotentiometer::create(
    const char* backgroundFile, const char* progressFile, const char* thumbFile)
{
    LKControlPotentiometer* knob = new LKControlPotentiometer();
    LKSprite* track = LKSprite::create(backgroundFile ? backgroundFile : "");
    LKSprite* thumb = LKSprite::create(thumbFile ? thumbFile : "");
    LKSprite* progress = LKSprite::create(progressFile ? progressFile : "");
    // A timer is wrapped only round a progress sprite that loaded; otherwise the knob is built
    // without one.
    LKProgressTimer* timer = progress ? LKProgressTimer::create(progress) : nullptr;
    if (knob->initWithTrackSprite_ProgressTimer_ThumbSprite(track, timer, thumb)) {
        knob->autorelease();
        return knob;
    }
    delete knob;
    return nullptr;
}

bool LKControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(
    LKSprite* trackSprite, LKProgressTimer* progressTimer, LKSprite* thumbSprite)
{
    if (!LKControl::init())
        return false;
    setTouchEnabled(true);
    setProgressTimer(progressTimer);
    setThumbSprite(thumbSprite);
    // The thumb sits on the timer's position, which is the same centre that touches are measured
    // from; z orders 2 and 1 stack the thumb over the timer over the track.
    if (thumbSprite && progressTimer)
        thumbSprite->setPosition(progressTimer->getPosition());
    if (thumbSprite)
        addChild(thumbSprite, 2);
    if (progressTimer)
        addChild(progressTimer, 1);
    if (trackSprite) {
        addChild(trackSprite);
        setContentSize(trackSprite->getContentSize());
    }
    // The range is set before the first setValue so its percent divides by 1 rather than by the
    // zeroed range; this first call also sends a value change.
    m_minimumValue = 0.0f;
    m_maximumValue = 1.0f;
    setValue(0.0f);
    return true;
}

void LKControlPotentiometer::setThumbSprite(LKSprite* sprite)
{
    retainInto(m_thumbSprite, sprite);
}
void LKControlPotentiometer::setProgressTimer(LKProgressTimer* timer)
{
    retainInto(m_progressTimer, timer);
}

void LKControlPotentiometer::setEnabled(bool enabled)
{
    LKControl::setEnabled(enabled);
    if (m_thumbSprite)
        m_thumbSprite->setOpacity(enabled ? 255 : 128);
}

void LKControlPotentiometer::setValue(float value)
{
    // Example with a range of 0 to 10: 2.5 gives a 25 percent fill and a thumb turned 90 degrees,
    // while 12 clamps to 10, a full fill and 360 degrees. A value change is sent even when the
    // value did not move.
    if (std::isnan(value))
        value = m_value;
    value = std::min(std::max(value, m_minimumValue), m_maximumValue);
    m_value = value;
    float percent = (value - m_minimumValue) / (m_maximumValue - m_minimumValue);
    if (m_progressTimer)
        m_progressTimer->setPercentage(percent * 100.0f);
    if (m_thumbSprite)
        m_thumbSprite->setRotation(percent * 360.0f);
    sendActionsForControlEvents(LKControlEventValueChanged);
}

void LKControlPotentiometer::setMinimumValue(float minimumValue)
{
    if (!std::isfinite(minimumValue))
        return;
    m_minimumValue = minimumValue;
    // Moving the maximum to one above the new minimum keeps the range's width, the divisor in
    // setValue, above zero.
    if (m_minimumValue >= m_maximumValue)
        m_maximumValue = m_minimumValue + 1.0f;
    setValue(m_maximumValue);
}

void LKControlPotentiometer::setMaximumValue(float maximumValue)
{
    if (!std::isfinite(maximumValue))
        return;
    m_maximumValue = maximumValue;
    if (m_maximumValue <= m_minimumValue)
        m_minimumValue = m_maximumValue - 1.0f;
    setValue(m_minimumValue);
}

bool LKControlPotentiometer::isTouchInside(LKTouch* touch)
{
    LKPoint location = getTouchLocation(touch);
    // Without a timer the centre falls back to the node's origin; for a 100 by 80 content size a
    // touch must lie within 40 of it.
    LKPoint centre = m_progressTimer ? m_progressTimer->getPosition() : LKPoint();
    float distance = distanceBetweenPointAndPoint(centre, location);
    const LKSize& size = getContentSize();
    return distance < std::min(size.width, size.height) / 2;
}

bool LKControlPotentiometer::controlTouchBegan(LKTouch* touch, LKEvent* event)
{
    (void)event;
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    m_previousLocation = getTouchLocation(touch);
    setSelected(true);
    if (m_thumbSprite)
        m_thumbSprite->setColor(lkGRAY);
    return true;
}

void LKControlPotentiometer::controlTouchMoved(LKTouch* touch, LKEvent* event)
{
    (void)event;
    LKPoint location = getTouchLocation(touch);
    LKPoint centre = m_progressTimer ? m_progressTimer->getPosition() : LKPoint();
    float angle = angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
        centre, location, centre, m_previousLocation);
    // The difference of two atan2 results lies between -360 and 360, and this folds it into half a
    // turn either way so crossing straight below the centre is not read as a near full turn.
    // Example: a previous touch at 170 degrees and a touch at -170 give -340, folded to +20, which
    // on a 0 to 1 range adds about 0.056.
    if (angle > 180)
        angle -= 360;
    else if (angle < -180)
        angle += 360;
    setValue(m_value + angle / 360.0f * (m_maximumValue - m_minimumValue));
    // Moving the reference on each move makes the small deltas add up along the drag.
    m_previousLocation = location;
}

void LKControlPotentiometer::controlTouchEnded(LKTouch* touch, LKEvent* event)
{
    (void)touch;
    (void)event;
    if (m_thumbSprite)
        m_thumbSprite->setColor(lkWHITE);
    setSelected(false);
}

float LKControlPotentiometer::distanceBetweenPointAndPoint(LKPoint point1, LKPoint point2)
{
    float dx = point1.x - point2.x;
    float dy = point1.y - point2.y;
    return std::sqrt(dx * dx + dy * dy);
}

float LKControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
    LKPoint beginLineA, LKPoint endLineA, LKPoint beginLineB, LKPoint endLineB)
{
    float a = endLineA.x - beginLineA.x;
    float b = endLineA.y - beginLineA.y;
    float c = endLineB.x - beginLineB.x;
    float d = endLineB.y - beginLineB.y;
    // atan2 with x first measures each line's direction from the positive y axis, turning
    // clockwise toward positive x; the result is A minus B in degrees.
    float atanA = std::atan2(a, b);
    float atanB = std::atan2(c, d);
    return (atanA - atanB) * 180.0f / static_cast<float>(M_PI);
}

} // namespace extension
} // namespace lark

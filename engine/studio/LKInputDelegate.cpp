/*
 * Switches touch, accelerometer and keypad input on and off by registering this object with the
 * director's dispatchers. Each setter returns early when the flag already has the asked value, so
 * a dispatcher is only called on a real change and never gets the object added or removed twice.
 * Touch registration depends on the stored mode and priority, so changing either while touch is on
 * takes the object off and puts it back. The handlers do nothing, and the destructor only clears
 * the accelerometer when this object is still its delegate.
 */
#include "studio/LKInputDelegate.h"

#include "platform/LKAccelerometer.h"
#include "scene/LKDirector.h"
#include "scene/LKKeypadDispatcher.h"
#include "scene/LKTouchDispatcher.h"

namespace lark::extension {

LKInputDelegate::LKInputDelegate() = default;

// The extra check keeps the destructor from clearing an accelerometer delegate that another object
// has since taken over.
LKInputDelegate::~LKInputDelegate()
{
    // The touch and keypad dispatchers retain what they hold; the accelerometer keeps a plain pointer.
    LKAccelerometer* accelerometer = LKDirector::sharedDirector()->getAccelerometer();
    if (m_bAccelerometerEnabled && accelerometer
        && AccelerometerDispatcher::sharedAccelerometerDispather()->delegate_() == this)
        accelerometer->setDelegate(nullptr);
}

bool LKInputDelegate::lkTouchBegan(LKTouch*, LKEvent*) { return true; }
void LKInputDelegate::lkTouchMoved(LKTouch*, LKEvent*) { }
void LKInputDelegate::lkTouchEnded(LKTouch*, LKEvent*) { }
void LKInputDelegate::lkTouchCancelled(LKTouch*, LKEvent*) { }
void LKInputDelegate::lkTouchesBegan(LKSet*, LKEvent*) { }
void LKInputDelegate::lkTouchesMoved(LKSet*, LKEvent*) { }
void LKInputDelegate::lkTouchesEnded(LKSet*, LKEvent*) { }
void LKInputDelegate::lkTouchesCancelled(LKSet*, LKEvent*) { }
void LKInputDelegate::didAccelerate(LKAcceleration*) { }

bool LKInputDelegate::isTouchEnabled() { return m_bTouchEnabled; }

void LKInputDelegate::setTouchEnabled(bool value)
{
    if (m_bTouchEnabled == value)
        return;
    // The flag is stored before the dispatcher is looked up, so with no dispatcher the request is
    // still recorded but nothing is registered.
    m_bTouchEnabled = value;
    LKTouchDispatcher* dispatcher = LKDirector::sharedDirector()->getTouchDispatcher();
    if (!dispatcher)
        return;
    // Any mode other than 0 takes the targeted path, using m_nTouchPriority and swallowing the
    // touches it claims.
    if (!value)
        dispatcher->removeDelegate(this);
    else if (m_eTouchMode == 0)
        dispatcher->addStandardDelegate(this, 0);
    else
        dispatcher->addTargetedDelegate(this, m_nTouchPriority, true);
}

bool LKInputDelegate::isAccelerometerEnabled() { return m_bAccelerometerEnabled; }

void LKInputDelegate::setAccelerometerEnabled(bool value)
{
    if (m_bAccelerometerEnabled == value)
        return;
    m_bAccelerometerEnabled = value;
    // Turning off sets the delegate to null no matter which object currently holds it.
    if (LKAccelerometer* accelerometer = LKDirector::sharedDirector()->getAccelerometer())
        accelerometer->setDelegate(value ? this : nullptr);
}

bool LKInputDelegate::isKeypadEnabled() { return m_bKeypadEnabled; }

void LKInputDelegate::setKeypadEnabled(bool value)
{
    if (m_bKeypadEnabled == value)
        return;
    m_bKeypadEnabled = value;
    LKKeypadDispatcher* dispatcher = LKDirector::sharedDirector()->getKeypadDispatcher();
    if (!dispatcher)
        return;
    if (value)
        dispatcher->addDelegate(this);
    else
        dispatcher->removeDelegate(this);
}

void LKInputDelegate::setTouchMode(int mode)
{
    if (m_eTouchMode == mode)
        return;
    m_eTouchMode = mode;
    // The off step is needed because setTouchEnabled(true) is a no-op while the flag is already
    // true; the new mode is already stored, so the on step registers with it.
    if (m_bTouchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int LKInputDelegate::getTouchMode() { return m_eTouchMode; }

void LKInputDelegate::setTouchPriority(int priority)
{
    if (m_nTouchPriority == priority)
        return;
    m_nTouchPriority = priority;
    // Same off-then-on cycle as setTouchMode, so the dispatcher picks up the new priority.
    if (m_bTouchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int LKInputDelegate::getTouchPriority() { return m_nTouchPriority; }

} // namespace lark::extension

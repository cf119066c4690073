#pragma once
// Touch, accelerometer and keypad input for a scene controller: each switch registers the object
// with the director's dispatcher for that input, once.

#include "platform/LKAccelerometerDelegate.h"
#include "scene/LKKeypadDelegate.h"
#include "scene/LKTouchDelegateProtocol.h"

namespace lark::extension {

class LKInputDelegate : public LKTouchDelegate, public LKKeypadDelegate, public LKAccelerometerDelegate {
public:
    LKInputDelegate();
    ~LKInputDelegate() override;

    // Claims every touch.
    bool lkTouchBegan(LKTouch* touch, LKEvent* event) override;
    void lkTouchMoved(LKTouch* touch, LKEvent* event) override;
    void lkTouchEnded(LKTouch* touch, LKEvent* event) override;
    void lkTouchCancelled(LKTouch* touch, LKEvent* event) override;
    void lkTouchesBegan(LKSet* touches, LKEvent* event) override;
    void lkTouchesMoved(LKSet* touches, LKEvent* event) override;
    void lkTouchesEnded(LKSet* touches, LKEvent* event) override;
    void lkTouchesCancelled(LKSet* touches, LKEvent* event) override;
    void didAccelerate(LKAcceleration* acceleration) override;

    virtual bool isTouchEnabled();
    // Mode 0 registers as a standard delegate at priority 0, mode 1 as a swallowing targeted one.
    virtual void setTouchEnabled(bool value);
    virtual bool isAccelerometerEnabled();
    virtual void setAccelerometerEnabled(bool value);
    virtual bool isKeypadEnabled();
    virtual void setKeypadEnabled(bool value);
    // Re-registers when touch is on.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode();
    // Re-registers when touch is on.
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority();

protected:
    bool m_bTouchEnabled = false;
    bool m_bAccelerometerEnabled = false;
    bool m_bKeypadEnabled = false;
    int m_nTouchPriority = 0;
    int m_eTouchMode = 0;
};

} // namespace lark::extension

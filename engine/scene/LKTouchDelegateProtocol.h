#pragma once
// The receiver side of touch dispatch: one touch at a time, or the whole set at once.

namespace lark {

class LKTouch;
class LKEvent;
class LKSet;

class LKTouchDelegate {
public:
    virtual ~LKTouchDelegate() { }

    // A true answer claims the touch: its moves, ends and cancels follow.
    virtual bool lkTouchBegan(LKTouch* touch, LKEvent* event)
    {
        (void)touch;
        (void)event;
        return false;
    }
    virtual void lkTouchMoved(LKTouch* touch, LKEvent* event)
    {
        (void)touch;
        (void)event;
    }
    virtual void lkTouchEnded(LKTouch* touch, LKEvent* event)
    {
        (void)touch;
        (void)event;
    }
    virtual void lkTouchCancelled(LKTouch* touch, LKEvent* event)
    {
        (void)touch;
        (void)event;
    }

    virtual void lkTouchesBegan(LKSet* touches, LKEvent* event)
    {
        (void)touches;
        (void)event;
    }
    virtual void lkTouchesMoved(LKSet* touches, LKEvent* event)
    {
        (void)touches;
        (void)event;
    }
    virtual void lkTouchesEnded(LKSet* touches, LKEvent* event)
    {
        (void)touches;
        (void)event;
    }
    virtual void lkTouchesCancelled(LKSet* touches, LKEvent* event)
    {
        (void)touches;
        (void)event;
    }
};

} // namespace lark

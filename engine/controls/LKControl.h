#pragma once
// The base of the control family: a node with enabled, selected and highlighted flags that turns
// its subclasses' touches into control events, delivered to native target-action pairs and to
// script handlers.

#include "base/LKObject.h"
#include "controls/LKTouchRelay.h"
#include "scene/LKNode.h"

#include <map>

namespace lark {

class LKArray;
class LKDictionary;
class LKTouch;

namespace extension {

// Single bits; a mask may combine several. Loops over events visit bits 0 to 8 in order.
typedef unsigned int LKControlEvent;
enum {
    LKControlEventTouchDown = 1 << 0,
    LKControlEventTouchDragInside = 1 << 1,
    LKControlEventTouchDragOutside = 1 << 2,
    LKControlEventTouchDragEnter = 1 << 3,
    LKControlEventTouchDragExit = 1 << 4,
    LKControlEventTouchUpInside = 1 << 5,
    LKControlEventTouchUpOutside = 1 << 6,
    LKControlEventTouchCancel = 1 << 7,
    LKControlEventValueChanged = 1 << 8,
};
constexpr int kControlEventTotalNumber = 9;

typedef unsigned int LKControlState;
enum {
    LKControlStateNormal = 1 << 0,
    LKControlStateHighlighted = 1 << 1,
    LKControlStateDisabled = 1 << 2,
    LKControlStateSelected = 1 << 3,
};

typedef void (LKObject::*SEL_LKControlHandler)(LKObject* sender, LKControlEvent event);
#define controlevent_selector(_SELECTOR) (lark::extension::SEL_LKControlHandler)(&_SELECTOR)

// One target-action pair for one event bit. The target is not retained.
class LKInvocation : public LKObject {
public:
    static LKInvocation* create(LKObject* target, SEL_LKControlHandler action, LKControlEvent event);
    LKInvocation(LKObject* target, SEL_LKControlHandler action, LKControlEvent event);

    void invoke(LKObject* sender);
    LKObject* getTarget() const { return m_target; }
    SEL_LKControlHandler getAction() const { return m_action; }
    LKControlEvent getControlEvent() const { return m_event; }

private:
    LKObject* m_target;
    SEL_LKControlHandler m_action;
    LKControlEvent m_event;
};

class LKControl : public LKNode {
public:
    LKControl();
    ~LKControl() override;

    static LKControl* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;

    virtual LKControlState getState() const { return m_eState; }
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() { return m_bEnabled; }
    virtual void setSelected(bool selected);
    virtual bool isSelected() { return m_bSelected; }
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() { return m_bHighlighted; }
    // Lays out children anew for the current state; empty here.
    virtual void needsLayout() { }

    // Each set bit, ascending: its target-action list, then the script handler stored under the
    // whole mask (so a handler under a two-bit mask runs twice for that mask, never for one bit).
    virtual void sendActionsForControlEvents(LKControlEvent controlEvents);
    virtual void addTargetWithActionForControlEvents(
        LKObject* target, SEL_LKControlHandler action, LKControlEvent controlEvents);
    virtual void removeTargetWithActionForControlEvents(
        LKObject* target, SEL_LKControlHandler action, LKControlEvent controlEvents);

    // A touch runs the control's own handling first, then the node's (current touch, script touch
    // listeners). The control claims the touch when its own handling or a script listener takes it;
    // each side then follows only the touches it took.
    bool lkTouchBegan(LKTouch* touch, LKEvent* event) override;
    void lkTouchMoved(LKTouch* touch, LKEvent* event) override;
    void lkTouchEnded(LKTouch* touch, LKEvent* event) override;
    void lkTouchCancelled(LKTouch* touch, LKEvent* event) override;

    // In the control's own node space.
    virtual LKPoint getTouchLocation(LKTouch* touch);
    virtual bool isTouchInside(LKTouch* touch);

    void addTargetWithActionForControlEvent(
        LKObject* target, SEL_LKControlHandler action, LKControlEvent event);
    // A null target with no action clears the event's list; otherwise every match goes.
    void removeTargetWithActionForControlEvent(
        LKObject* target, SEL_LKControlHandler action, LKControlEvent event);
    // The event's list, made (and kept) when absent.
    LKArray* dispatchListforControlEvent(LKControlEvent event);
    // False at the first hidden ancestor.
    bool hasVisibleParents();

    // Script handlers by whole mask; the script engine is not told.
    void addHandleOfControlEvent(int handler, LKControlEvent controlEvents);
    void removeHandleOfControlEvent(LKControlEvent controlEvents);
    // 0 when none.
    int getHandleOfControlEvent(LKControlEvent controlEvents) const;

protected:
    // The control's own touch handling; the base takes no touches.
    virtual bool controlTouchBegan(LKTouch* touch, LKEvent* event);
    virtual void controlTouchMoved(LKTouch* touch, LKEvent* event);
    virtual void controlTouchEnded(LKTouch* touch, LKEvent* event);
    virtual void controlTouchCancelled(LKTouch* touch, LKEvent* event);

    LKControlState m_eState;
    bool m_bEnabled;
    bool m_bSelected;
    bool m_bHighlighted;
    LKDictionary* m_pDispatchTable;
    std::map<int, int> m_mapHandleOfControlEvent;

private:
    LKTouchRelay m_touchRelay;
};

} // namespace extension
} // namespace lark

#pragma once
// Receives the GL view's touch sets and hands them to targeted handlers (one touch at a time, with
// claiming and swallowing) and then to standard handlers (the remaining set).

#include "base/LKObject.h"
#include "platform/LKEGLViewProtocol.h"

namespace lark {

class LKArray;
class LKEvent;
class LKSet;
class LKTouchDelegate;
class LKTouchHandler;
struct _lkCArray;

enum {
    LKTOUCHBEGAN = 0,
    LKTOUCHMOVED = 1,
    LKTOUCHENDED = 2,
    LKTOUCHCANCELLED = 3,

    lkTouchMax = 4,
};

class LKTouchDispatcher : public LKObject, public EGLTouchDelegate {
public:
    LKTouchDispatcher();
    ~LKTouchDispatcher() override;

    bool init();

    bool isDispatchEvents() const { return m_bDispatchEvents; }
    // While off, touch sets are ignored.
    void setDispatchEvents(bool dispatchEvents) { m_bDispatchEvents = dispatchEvents; }

    // The priority is not used: every handler gets 0, so the one added last is asked first.
    // During a dispatch, additions and removals wait for its end.
    void addStandardDelegate(LKTouchDelegate* delegate, int priority);
    void addTargetedDelegate(LKTouchDelegate* delegate, int priority, bool swallowsTouches);
    void removeDelegate(LKTouchDelegate* delegate);
    void removeAllDelegates();

    // Right away, even during a dispatch.
    void forceAddHandler(LKTouchHandler* handler, LKArray* array);
    void forceRemoveDelegate(LKTouchDelegate* delegate);

    // The first handler of the list with that delegate, or null.
    LKTouchHandler* findHandler(LKArray* array, LKTouchDelegate* delegate);

    // One dispatch of a set; index is LKTOUCHBEGAN to LKTOUCHCANCELLED.
    void touches(LKSet* touches, LKEvent* event, unsigned int index);

    void touchesBegan(LKSet* touches, LKEvent* event) override;
    void touchesMoved(LKSet* touches, LKEvent* event) override;
    void touchesEnded(LKSet* touches, LKEvent* event) override;
    void touchesCancelled(LKSet* touches, LKEvent* event) override;

    LKTouchDispatcher(const LKTouchDispatcher&) = delete;
    LKTouchDispatcher& operator=(const LKTouchDispatcher&) = delete;

protected:
    LKArray* m_pTargetedHandlers;
    LKArray* m_pStandardHandlers;

    bool m_bLocked;
    bool m_bToAdd;
    bool m_bToRemove;
    LKArray* m_pHandlersToAdd;
    struct _lkCArray* m_pHandlersToRemove;

    bool m_bToQuit;
    bool m_bDispatchEvents;
};

} // namespace lark

#pragma once
// The touch dispatcher's record of one delegate: standard handlers get whole touch sets, targeted
// handlers one touch at a time, only the touches they claimed.

#include "base/LKObject.h"

namespace lark {

class LKSet;
class LKTouchDelegate;

class LKTouchHandler : public LKObject {
public:
    LKTouchHandler();
    ~LKTouchHandler() override;

    // Retains the delegate's object, when it is one, for the handler's life.
    virtual bool initWithDelegate(LKTouchDelegate* delegate, int priority);

    LKTouchDelegate* getDelegate() const { return m_pDelegate; }
    int getPriority() const { return m_nPriority; }
    int getEnabledSelectors() const { return m_nEnabledSelectors; }

protected:
    LKTouchDelegate* m_pDelegate;
    int m_nPriority;
    int m_nEnabledSelectors;
};

class LKStandardTouchHandler : public LKTouchHandler {
public:
    static LKStandardTouchHandler* handlerWithDelegate(LKTouchDelegate* delegate, int priority);
};

class LKTargetedTouchHandler : public LKTouchHandler {
public:
    LKTargetedTouchHandler();
    ~LKTargetedTouchHandler() override;

    static LKTargetedTouchHandler* handlerWithDelegate(LKTouchDelegate* delegate, int priority, bool swallow);
    bool initWithDelegate(LKTouchDelegate* delegate, int priority, bool swallow);

    bool isSwallowsTouches() const { return m_bSwallowsTouches; }
    // The touches this handler claimed at their begin and that have not ended yet.
    LKSet* getClaimedTouches() const { return m_pClaimedTouches; }

private:
    using LKTouchHandler::initWithDelegate;

    bool m_bSwallowsTouches;
    LKSet* m_pClaimedTouches;
};

} // namespace lark

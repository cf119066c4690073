#pragma once
// Receivers of the device's back and menu keys, and the handler record that keeps one alive in
// the keypad dispatcher.

#include "base/LKObject.h"

namespace lark {

class LKKeypadDelegate {
public:
    virtual void keyBackClicked() { }
    virtual void keyMenuClicked() { }

protected:
    // Delegates are never deleted through this interface.
    ~LKKeypadDelegate() = default;
};

class LKKeypadHandler : public LKObject {
public:
    LKKeypadHandler();
    ~LKKeypadHandler() override;

    // Null when the delegate is null or not an engine object, which the handler could not keep.
    static LKKeypadHandler* handlerWithDelegate(LKKeypadDelegate* delegate);
    virtual bool initWithDelegate(LKKeypadDelegate* delegate);

    LKKeypadDelegate* getDelegate() { return m_pDelegate; }

    LKKeypadHandler(const LKKeypadHandler&) = delete;
    LKKeypadHandler& operator=(const LKKeypadHandler&) = delete;

protected:
    LKKeypadDelegate* m_pDelegate;
    LKObject* m_pDelegateObject;
};

} // namespace lark

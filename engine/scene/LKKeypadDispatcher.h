#pragma once
// Sends the back and menu keys to every registered delegate. Scripts raise them: no native code
// does on this platform.

#include "base/LKObject.h"

namespace lark {

class LKArray;
class LKKeypadDelegate;
struct _lkCArray;

typedef enum {
    kTypeBackClicked = 1,
    kTypeMenuClicked = 2,
} lkKeypadMSGType;

class LKKeypadDispatcher : public LKObject {
public:
    LKKeypadDispatcher();
    ~LKKeypadDispatcher() override;

    // Wait for the end of a dispatch under way. A delegate added twice gets every key twice.
    void addDelegate(LKKeypadDelegate* delegate);
    void removeDelegate(LKKeypadDelegate* delegate);

    // Right away; a removal takes the first handler of the delegate only.
    void forceAddDelegate(LKKeypadDelegate* delegate);
    void forceRemoveDelegate(LKKeypadDelegate* delegate);

    // Other types reach nobody. Always true.
    bool dispatchKeypadMSG(lkKeypadMSGType msgType);

    LKArray* getDelegates() { return m_pDelegates; }

    LKKeypadDispatcher(const LKKeypadDispatcher&) = delete;
    LKKeypadDispatcher& operator=(const LKKeypadDispatcher&) = delete;

protected:
    LKArray* m_pDelegates;
    bool m_bLocked;
    bool m_bToAdd;
    bool m_bToRemove;
    struct _lkCArray* m_pHandlersToAdd;
    struct _lkCArray* m_pHandlersToRemove;
};

} // namespace lark

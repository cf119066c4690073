/*
 * Holds one reference-counted handler per registration and calls each handler's delegate for a
 * key. While a dispatch runs, the lock flag turns additions and removals into pending lists of raw
 * delegates. These are applied once the walk ends, removals first.
 */
#include "scene/LKKeypadDispatcher.h"

#include "base/ArrayStorage.h"
#include "base/LKArray.h"
#include "base/ObjectSnapshot.h"
#include "scene/LKKeypadDelegate.h"

namespace lark {

LKKeypadDispatcher::LKKeypadDispatcher()
    : m_pDelegates(new LKArray())
    , m_bLocked(false)
    , m_bToAdd(false)
    , m_bToRemove(false)
    , m_pHandlersToAdd(lkCArrayNew(8))
    , m_pHandlersToRemove(lkCArrayNew(8))
{
}

LKKeypadDispatcher::~LKKeypadDispatcher()
{
    m_pDelegates->release();
    lkCArrayFree(m_pHandlersToAdd);
    lkCArrayFree(m_pHandlersToRemove);
}

void LKKeypadDispatcher::addDelegate(LKKeypadDelegate* delegate)
{
    // A null delegate is ignored, whether or not a dispatch is running.
    if (!delegate)
        return;
    if (m_bLocked) {
        lkCArrayAppendValue(m_pHandlersToAdd, delegate);
        m_bToAdd = true;
    } else {
        forceAddDelegate(delegate);
    }
}

void LKKeypadDispatcher::removeDelegate(LKKeypadDelegate* delegate)
{
    if (!delegate)
        return;
    if (m_bLocked) {
        lkCArrayAppendValue(m_pHandlersToRemove, delegate);
        m_bToRemove = true;
    } else {
        forceRemoveDelegate(delegate);
    }
}

void LKKeypadDispatcher::forceAddDelegate(LKKeypadDelegate* delegate)
{
    if (LKKeypadHandler* handler = LKKeypadHandler::handlerWithDelegate(delegate))
        m_pDelegates->addObject(handler);
}

void LKKeypadDispatcher::forceRemoveDelegate(LKKeypadDelegate* delegate)
{
    lkArray* handlers = m_pDelegates->data;
    // The walk also stops at the first empty slot.
    for (unsigned int i = 0; i < handlers->num && handlers->arr[i]; ++i) {
        if (static_cast<LKKeypadHandler*>(handlers->arr[i])->getDelegate() == delegate) {
            m_pDelegates->removeObjectAtIndex(i);
            return;
        }
    }
}

bool LKKeypadDispatcher::dispatchKeypadMSG(lkKeypadMSGType msgType)
{
    m_bLocked = true;
    if (m_pDelegates->count() > 0) {
        // Keep every handler alive through the calls: a forced removal inside a key callback
        // must not free a delegate that is still being called.
        ObjectSnapshot handlers(m_pDelegates->data);
        for (unsigned int i = 0; i < handlers.count(); ++i) {
            // Delegates added during the walk are not called for this key, while ones removed
            // during it still are, since both changes wait for the end.
            LKKeypadDelegate* delegate = static_cast<LKKeypadHandler*>(handlers[i])->getDelegate();
            switch (msgType) {
            case kTypeBackClicked:
                delegate->keyBackClicked();
                break;
            case kTypeMenuClicked:
                delegate->keyMenuClicked();
                break;
            default:
                break;
            }
        }
    }
    m_bLocked = false;

    // Removals run before additions. A delegate removed and then added again in one dispatch keeps
    // one handler. One that was not registered before and is added then removed ends up
    // registered.
    if (m_bToRemove) {
        m_bToRemove = false;
        for (unsigned int i = 0; i < m_pHandlersToRemove->num; ++i)
            forceRemoveDelegate(static_cast<LKKeypadDelegate*>(m_pHandlersToRemove->arr[i]));
        // Emptying each list after applying it keeps the next dispatch from replaying it.
        lkCArrayRemoveAllValues(m_pHandlersToRemove);
    }
    if (m_bToAdd) {
        m_bToAdd = false;
        for (unsigned int i = 0; i < m_pHandlersToAdd->num; ++i)
            forceAddDelegate(static_cast<LKKeypadDelegate*>(m_pHandlersToAdd->arr[i]));
        lkCArrayRemoveAllValues(m_pHandlersToAdd);
    }
    return true;
}

} // namespace lark

/*
 * Routes touch sets to two handler lists: targeted handlers see each touch alone and may claim it
 * at its begin, and swallowing claimers hide it from later handlers; standard handlers then get
 * whatever set remains. While a dispatch runs, m_bLocked is set, and add, remove and remove-all
 * calls go into the pending lists and flags instead of changing the handler lists. The outermost
 * dispatch applies them at its end: removals first, then additions, then remove-all. init must run
 * first, since the add, remove and dispatch calls return early while the lists are null.
 */
#include "scene/LKTouchDispatcher.h"

#include "base/ArrayStorage.h"
#include "base/LKArray.h"
#include "base/LKSet.h"
#include "scene/LKTouch.h"
#include "scene/LKTouchDelegateProtocol.h"
#include "scene/LKTouchHandler.h"

namespace lark {

LKTouchDispatcher::LKTouchDispatcher()
    : m_pTargetedHandlers(nullptr)
    , m_pStandardHandlers(nullptr)
    , m_bLocked(false)
    , m_bToAdd(false)
    , m_bToRemove(false)
    , m_pHandlersToAdd(nullptr)
    , m_pHandlersToRemove(nullptr)
    , m_bToQuit(false)
    , m_bDispatchEvents(false)
{
}

// Pending removals are a plain C array of delegate pointers, freed with lkCArrayFree rather than
// released.
LKTouchDispatcher::~LKTouchDispatcher()
{
    if (m_pTargetedHandlers)
        m_pTargetedHandlers->release();
    if (m_pStandardHandlers)
        m_pStandardHandlers->release();
    if (m_pHandlersToAdd)
        m_pHandlersToAdd->release();
    if (m_pHandlersToRemove)
        lkCArrayFree(m_pHandlersToRemove);
}

bool LKTouchDispatcher::init()
{
    // A second init starts again from empty lists.
    if (m_pTargetedHandlers)
        m_pTargetedHandlers->release();
    if (m_pStandardHandlers)
        m_pStandardHandlers->release();
    if (m_pHandlersToAdd)
        m_pHandlersToAdd->release();
    if (m_pHandlersToRemove)
        lkCArrayFree(m_pHandlersToRemove);

    // The constructor leaves dispatching off, so touch sets are ignored until init.
    m_bDispatchEvents = true;
    m_pTargetedHandlers = new LKArray(8);
    m_pStandardHandlers = new LKArray(4);
    m_pHandlersToAdd = new LKArray(8);
    m_pHandlersToRemove = lkCArrayNew(8);
    m_bToRemove = false;
    m_bToAdd = false;
    m_bToQuit = false;
    m_bLocked = false;
    return true;
}

void LKTouchDispatcher::forceAddHandler(LKTouchHandler* handler, LKArray* array)
{
    if (!handler || !array)
        return;
    // The new handler goes after every listed handler of lower priority, wherever it stands; in a
    // sorted list that is ahead of equal priorities. Example: priorities 1, 3, 5 and a new 4 count
    // two lower ones, giving 1, 3, 4, 5; with every handler at 0, index stays 0 and the newest
    // handler comes first.
    unsigned int index = 0;
    LKObject* object = nullptr;
    LKARRAY_FOREACH(array, object)
    {
        LKTouchHandler* listed = static_cast<LKTouchHandler*>(object);
        // A delegate already in this list is not added again, even with a different priority.
        if (listed->getDelegate() == handler->getDelegate())
            return;
        if (listed->getPriority() < handler->getPriority())
            ++index;
    }
    array->insertObject(handler, index);
}

void LKTouchDispatcher::addStandardDelegate(LKTouchDelegate* delegate, int priority)
{
    (void)priority;
    if (!delegate || !m_pStandardHandlers)
        return;
    // The handler is autoreleased, so one that ends up neither listed nor queued is left to the
    // autorelease pool.
    LKTouchHandler* handler = LKStandardTouchHandler::handlerWithDelegate(delegate, 0);
    if (!m_bLocked) {
        forceAddHandler(handler, m_pStandardHandlers);
        return;
    }
    // A delegate queued for removal during this dispatch is still in the list, so re-adding only
    // cancels the removal and the new handler is dropped.
    if (lkCArrayContainsValue(m_pHandlersToRemove, delegate)) {
        lkCArrayRemoveValue(m_pHandlersToRemove, delegate);
        return;
    }
    // Queued handlers are sorted into the targeted or standard list by their class when the
    // dispatch ends.
    m_pHandlersToAdd->addObject(handler);
    m_bToAdd = true;
}

void LKTouchDispatcher::addTargetedDelegate(LKTouchDelegate* delegate, int priority, bool swallowsTouches)
{
    (void)priority;
    if (!delegate || !m_pTargetedHandlers)
        return;
    LKTouchHandler* handler = LKTargetedTouchHandler::handlerWithDelegate(delegate, 0, swallowsTouches);
    if (!m_bLocked) {
        forceAddHandler(handler, m_pTargetedHandlers);
        return;
    }
    // Cancelling a pending removal keeps the old handler, so a changed swallowsTouches value is
    // not applied.
    if (lkCArrayContainsValue(m_pHandlersToRemove, delegate)) {
        lkCArrayRemoveValue(m_pHandlersToRemove, delegate);
        return;
    }
    m_pHandlersToAdd->addObject(handler);
    m_bToAdd = true;
}

void LKTouchDispatcher::forceRemoveDelegate(LKTouchDelegate* delegate)
{
    if (!m_pStandardHandlers)
        return;
    if (LKTouchHandler* handler = findHandler(m_pStandardHandlers, delegate))
        m_pStandardHandlers->removeObject(handler);
    if (LKTouchHandler* handler = findHandler(m_pTargetedHandlers, delegate))
        m_pTargetedHandlers->removeObject(handler);
}

void LKTouchDispatcher::removeDelegate(LKTouchDelegate* delegate)
{
    if (!delegate || !m_pStandardHandlers)
        return;
    if (!m_bLocked) {
        forceRemoveDelegate(delegate);
        return;
    }
    // A delegate added during this same dispatch is not in the lists yet, so dropping its queued
    // handler is enough.
    if (LKTouchHandler* handler = findHandler(m_pHandlersToAdd, delegate)) {
        m_pHandlersToAdd->removeObject(handler);
        return;
    }
    // Only the delegate pointer is queued; its handlers are looked up again when the dispatch
    // ends.
    lkCArrayAppendValue(m_pHandlersToRemove, delegate);
    m_bToRemove = true;
}

void LKTouchDispatcher::removeAllDelegates()
{
    if (!m_pStandardHandlers)
        return;
    if (m_bLocked) {
        // The flag is acted on after pending removals and additions, so delegates added during the
        // dispatch are cleared as well.
        m_bToQuit = true;
        return;
    }
    m_pStandardHandlers->removeAllObjects();
    m_pTargetedHandlers->removeAllObjects();
}

LKTouchHandler* LKTouchDispatcher::findHandler(LKArray* array, LKTouchDelegate* delegate)
{
    LKObject* object = nullptr;
    LKARRAY_FOREACH(array, object)
    {
        LKTouchHandler* handler = static_cast<LKTouchHandler*>(object);
        if (handler->getDelegate() == delegate)
            return handler;
    }
    return nullptr;
}

void LKTouchDispatcher::touches(LKSet* touches, LKEvent* event, unsigned int index)
{
    // An index outside 0 to 3, or a dispatcher without init, does nothing.
    if (!touches || index >= lkTouchMax || !m_pStandardHandlers)
        return;

    // A dispatch started from inside a callback leaves the pending changes to the outer one, whose
    // walk over the lists must not see them change.
    bool nested = m_bLocked;
    m_bLocked = true;

    unsigned int targetedCount = m_pTargetedHandlers->count();
    unsigned int standardCount = m_pStandardHandlers->count();
    // Swallowed touches leave a copy, so that the caller's set stays whole.
    bool needsMutableSet = targetedCount > 0 && standardCount > 0;
    // When only one list has handlers, the caller's set is used directly: with no standard
    // handlers nothing reads the trimmed set, and with no targeted handlers nothing is removed
    // from it.
    LKSet* mutableTouches = needsMutableSet ? touches->mutableCopy() : touches;

    if (targetedCount > 0) {
        for (LKObject* touchObject : *touches) {
            LKTouch* touch = static_cast<LKTouch*>(touchObject);
            LKObject* object = nullptr;
            LKARRAY_FOREACH(m_pTargetedHandlers, object)
            {
                LKTargetedTouchHandler* handler = static_cast<LKTargetedTouchHandler*>(object);
                LKTouchDelegate* delegate = handler->getDelegate();
                bool claimed = false;
                // Only a began touch can be claimed; moves, ends and cancels reach only handlers
                // that claimed it, and ends and cancels drop the claim.
                if (index == LKTOUCHBEGAN) {
                    claimed = delegate->lkTouchBegan(touch, event);
                    if (claimed)
                        handler->getClaimedTouches()->addObject(touch);
                } else if (handler->getClaimedTouches()->containsObject(touch)) {
                    claimed = true;
                    switch (index) {
                    case LKTOUCHMOVED:
                        delegate->lkTouchMoved(touch, event);
                        break;
                    case LKTOUCHENDED:
                        delegate->lkTouchEnded(touch, event);
                        handler->getClaimedTouches()->removeObject(touch);
                        break;
                    case LKTOUCHCANCELLED:
                        delegate->lkTouchCancelled(touch, event);
                        handler->getClaimedTouches()->removeObject(touch);
                        break;
                    }
                }
                // A swallowing claimer stops the walk for this touch and removes it from the copy,
                // so neither later targeted handlers nor standard handlers see it. Example:
                // touches A and B with A claimed by a swallowing handler leave the standard
                // handlers the set holding only B.
                if (claimed && handler->isSwallowsTouches()) {
                    if (needsMutableSet)
                        mutableTouches->removeObject(touch);
                    break;
                }
            }
        }
    }

    // Standard handlers are skipped when every touch was swallowed.
    if (standardCount > 0 && mutableTouches->count() > 0) {
        LKObject* object = nullptr;
        LKARRAY_FOREACH(m_pStandardHandlers, object)
        {
            LKTouchDelegate* delegate = static_cast<LKTouchHandler*>(object)->getDelegate();
            switch (index) {
            case LKTOUCHBEGAN:
                delegate->lkTouchesBegan(mutableTouches, event);
                break;
            case LKTOUCHMOVED:
                delegate->lkTouchesMoved(mutableTouches, event);
                break;
            case LKTOUCHENDED:
                delegate->lkTouchesEnded(mutableTouches, event);
                break;
            case LKTOUCHCANCELLED:
                delegate->lkTouchesCancelled(mutableTouches, event);
                break;
            }
        }
    }

    // Only the copy made above is released; the caller's set is not.
    if (needsMutableSet)
        mutableTouches->release();

    // An inner dispatch leaves the lock set and the queues for the outer one.
    if (nested)
        return;
    m_bLocked = false;
    // Each queued delegate loses its handler in both lists.
    if (m_bToRemove) {
        m_bToRemove = false;
        for (unsigned int i = 0; i < m_pHandlersToRemove->num; ++i)
            forceRemoveDelegate(static_cast<LKTouchDelegate*>(m_pHandlersToRemove->arr[i]));
        lkCArrayRemoveAllValues(m_pHandlersToRemove);
    }
    if (m_bToAdd) {
        m_bToAdd = false;
        LKObject* object = nullptr;
        LKARRAY_FOREACH(m_pHandlersToAdd, object)
        {
            LKTouchHandler* handler = static_cast<LKTouchHandler*>(object);
            if (dynamic_cast<LKTargetedTouchHandler*>(handler))
                forceAddHandler(handler, m_pTargetedHandlers);
            else
                forceAddHandler(handler, m_pStandardHandlers);
        }
        m_pHandlersToAdd->removeAllObjects();
    }
    if (m_bToQuit) {
        m_bToQuit = false;
        removeAllDelegates();
    }
}

void LKTouchDispatcher::touchesBegan(LKSet* touches, LKEvent* event)
{
    // While dispatching is off, whether by setDispatchEvents or before init, the set is dropped
    // and no claims change.
    if (m_bDispatchEvents)
        this->touches(touches, event, LKTOUCHBEGAN);
}

void LKTouchDispatcher::touchesMoved(LKSet* touches, LKEvent* event)
{
    if (m_bDispatchEvents)
        this->touches(touches, event, LKTOUCHMOVED);
}

void LKTouchDispatcher::touchesEnded(LKSet* touches, LKEvent* event)
{
    if (m_bDispatchEvents)
        this->touches(touches, event, LKTOUCHENDED);
}

void LKTouchDispatcher::touchesCancelled(LKSet* touches, LKEvent* event)
{
    if (m_bDispatchEvents)
        this->touches(touches, event, LKTOUCHCANCELLED);
}

} // namespace lark

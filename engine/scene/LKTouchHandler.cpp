/*
 * Touch handlers record a delegate and its priority and keep the delegate's object alive while
 * they hold it; targeted handlers also keep the set of touches they have claimed.
 */
#include "scene/LKTouchHandler.h"

#include "base/LKSet.h"
#include "scene/LKTouchDelegateProtocol.h"

namespace lark {

namespace {

LKObject* objectOf(LKTouchDelegate* delegate)
{
    // Delegates that are not LKObjects give null here, so they are neither retained nor released.
    return dynamic_cast<LKObject*>(delegate);
}

} // namespace

LKTouchHandler::LKTouchHandler()
    : m_pDelegate(nullptr)
    , m_nPriority(0)
    , m_nEnabledSelectors(0)
{
}

LKTouchHandler::~LKTouchHandler()
{
    if (LKObject* object = objectOf(m_pDelegate))
        object->release();
}

bool LKTouchHandler::initWithDelegate(LKTouchDelegate* delegate, int priority)
{
    // The new delegate is retained before the old one is released, so re-initialising with the
    // same delegate never drops its count to zero.
    if (LKObject* object = objectOf(delegate))
        object->retain();
    if (LKObject* old = objectOf(m_pDelegate))
        old->release();
    m_pDelegate = delegate;
    m_nPriority = priority;
    m_nEnabledSelectors = 0;
    return true;
}

LKStandardTouchHandler* LKStandardTouchHandler::handlerWithDelegate(LKTouchDelegate* delegate, int priority)
{
    LKStandardTouchHandler* handler = new LKStandardTouchHandler();
    handler->initWithDelegate(delegate, priority);
    handler->autorelease();
    return handler;
}

LKTargetedTouchHandler::LKTargetedTouchHandler()
    : m_bSwallowsTouches(false)
    , m_pClaimedTouches(new LKSet())
{
}

LKTargetedTouchHandler::~LKTargetedTouchHandler()
{
    m_pClaimedTouches->release();
}

LKTargetedTouchHandler* LKTargetedTouchHandler::handlerWithDelegate(
    LKTouchDelegate* delegate, int priority, bool swallow)
{
    LKTargetedTouchHandler* handler = new LKTargetedTouchHandler();
    handler->initWithDelegate(delegate, priority, swallow);
    handler->autorelease();
    return handler;
}

bool LKTargetedTouchHandler::initWithDelegate(LKTouchDelegate* delegate, int priority, bool swallow)
{
    LKTouchHandler::initWithDelegate(delegate, priority);
    // Claims made for an earlier delegate are cleared on re-initialisation.
    m_pClaimedTouches->removeAllObjects();
    m_bSwallowsTouches = swallow;
    return true;
}

} // namespace lark

/*
 * Wraps a keypad delegate in a reference-counted handler that retains the delegate's engine object
 * for as long as the handler lives and releases it on destruction.
 */
#include "scene/LKKeypadDelegate.h"

namespace lark {

LKKeypadHandler::LKKeypadHandler()
    : m_pDelegate(nullptr)
    , m_pDelegateObject(nullptr)
{
}

LKKeypadHandler::~LKKeypadHandler()
{
    if (m_pDelegateObject)
        m_pDelegateObject->release();
}

LKKeypadHandler* LKKeypadHandler::handlerWithDelegate(LKKeypadDelegate* delegate)
{
    LKKeypadHandler* handler = new LKKeypadHandler();
    if (handler->initWithDelegate(delegate)) {
        handler->autorelease();
        return handler;
    }
    handler->release();
    return nullptr;
}

bool LKKeypadHandler::initWithDelegate(LKKeypadDelegate* delegate)
{
    LKObject* object = dynamic_cast<LKObject*>(delegate);
    // A handler takes one delegate only: a second init on the same handler fails and keeps the
    // first.
    if (!object || m_pDelegate)
        return false;
    object->retain();
    m_pDelegate = delegate;
    m_pDelegateObject = object;
    return true;
}

} // namespace lark

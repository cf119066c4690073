/*
 * Ties each IME delegate's lifetime to the shared dispatcher, registering on construction and
 * unregistering on destruction, and passes attach and detach requests on to it.
 */
#include "scene/LKIMEDelegate.h"

#include "scene/LKIMEDispatcher.h"

namespace lark {

LKIMEDelegate::LKIMEDelegate()
{
    LKIMEDispatcher::sharedDispatcher()->addDelegate(this);
}

LKIMEDelegate::~LKIMEDelegate()
{
    LKIMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

bool LKIMEDelegate::attachWithIME()
{
    return LKIMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
}

bool LKIMEDelegate::detachWithIME()
{
    return LKIMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
}

} // namespace lark

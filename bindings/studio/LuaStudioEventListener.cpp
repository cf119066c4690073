/*
 * Forwards widget events to a Lua function: the typed callbacks in the header all go through
 * eventCallbackFunc, which pushes two arguments and calls the handler.
 */
#include "LuaStudioEventListener.h"

#include "script/LKLuaStack.h"
#include "ui/RetainScope.h"

namespace lark {

LuaStudioEventListener* LuaStudioEventListener::create()
{
    LuaStudioEventListener* listener = new LuaStudioEventListener();
    listener->autorelease();
    return listener;
}

void LuaStudioEventListener::eventCallbackFunc(LKObject* sender, int eventType)
{
    LKLuaStack* stack = handlerStack();
    if (!stack)
        return;
    ui::RetainScope keepListener(this);
    ui::RetainScope keepSender(sender);
    // The sender is pushed as a plain LKObject, whatever widget class it has.
    stack->pushLKObject(sender, "LKObject");
    stack->pushInt(eventType);
    stack->executeFunctionByHandler(getHandler(), 2);
    stack->clean();
}

} // namespace lark

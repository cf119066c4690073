/*
 * Forwards a timeline action's frame events to a Lua function: frameEventCallback takes the
 * engine's stack through the handler id and returns at once when there is none.
 */
#include "LuaActionTimelineWrapper.h"

#include "script/LKLuaStack.h"
#include "script/lbind.h"
#include "studio/TimelineFrame.h"
#include "ui/RetainScope.h"

namespace lark {

LuaActionTimelineWrapper* LuaActionTimelineWrapper::create()
{
    auto* wrapper = new LuaActionTimelineWrapper();
    wrapper->autorelease();
    return wrapper;
}

void LuaActionTimelineWrapper::frameEventCallback(studio::timeline::Frame* frame)
{
    LKLuaStack* stack = handlerStack();
    if (!stack)
        return;
    // The handler may replace this wrapper or drop the action.
    ui::RetainScope keepWrapper(this);
    // The frame is retained as well, so the handler cannot free it while it is still being pushed
    // and used.
    ui::RetainScope keepFrame(frame);
    lbind_pushusertype(stack->getLuaState(), frame, "Frame");
    stack->executeFunctionByHandler(getHandler(), 1);
    stack->clean();
}

} // namespace lark

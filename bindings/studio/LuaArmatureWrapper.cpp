/*
 * Forwards armature events and background-load progress to a Lua function. Each callback takes the
 * stack from handlerStack and returns when it is null. It retains the wrapper and any event
 * object, pushes its arguments in order and calls the handler with their count.
 */
#include "LuaArmatureWrapper.h"

#include "script/LKLuaStack.h"
#include "studio/LKArmature.h"
#include "studio/LKBone.h"
#include "ui/RetainScope.h"

namespace lark {

LuaArmatureWrapper* LuaArmatureWrapper::create()
{
    LuaArmatureWrapper* wrapper = new LuaArmatureWrapper();
    wrapper->autorelease();
    return wrapper;
}

// The wrapper stays alive during each call: the function may replace it or drop the armature.
void LuaArmatureWrapper::movementEventCallback(
    extension::LKArmature* armature, extension::MovementEventType type, const char* movementID)
{
    LKLuaStack* stack = handlerStack();
    if (!stack)
        return;
    ui::RetainScope keepWrapper(this);
    ui::RetainScope keepArmature(armature);
    stack->pushLKObject(armature, "LKArmature");
    stack->pushInt(type);
    // A null movement id reaches Lua as an empty string, so the function always gets three
    // arguments.
    stack->pushString(movementID ? movementID : "");
    stack->executeFunctionByHandler(getHandler(), 3);
    stack->clean();
}

void LuaArmatureWrapper::frameEventCallback(
    extension::LKBone* bone, const char* eventName, int originFrameIndex, int currentFrameIndex)
{
    LKLuaStack* stack = handlerStack();
    if (!stack)
        return;
    ui::RetainScope keepWrapper(this);
    ui::RetainScope keepBone(bone);
    stack->pushLKObject(bone, "LKBone");
    // A null event name likewise becomes an empty string.
    stack->pushString(eventName ? eventName : "");
    stack->pushInt(originFrameIndex);
    stack->pushInt(currentFrameIndex);
    // Four arguments: bone, event name, origin and current frame index, in the order pushed.
    stack->executeFunctionByHandler(getHandler(), 4);
    stack->clean();
}

void LuaArmatureWrapper::addArmatureFileInfoAsyncCallback(float progress)
{
    LKLuaStack* stack = handlerStack();
    if (!stack)
        return;
    ui::RetainScope keepWrapper(this);
    stack->pushFloat(progress);
    stack->executeFunctionByHandler(getHandler(), 1);
    stack->clean();
}

} // namespace lark

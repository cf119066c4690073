#include "LuaArmatureWrapper.h"

#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"
#include "studio/LKArmature.h"
#include "studio/LKBone.h"
#include "ui/RetainScope.h"

namespace lark {

namespace {

LKLuaEngine* wrapperLuaEngine()
{
    return dynamic_cast<LKLuaEngine*>(LKScriptEngineManager::sharedManager()->getScriptEngine());
}

// The stack to call the handler on; null for handler id 0 or without a Lua engine.
LKLuaStack* stackFor(int handler)
{
    LKLuaEngine* engine = handler != 0 ? wrapperLuaEngine() : nullptr;
    return engine ? engine->getLuaStack() : nullptr;
}

} // namespace

LuaArmatureWrapper* LuaArmatureWrapper::create()
{
    LuaArmatureWrapper* wrapper = new LuaArmatureWrapper();
    wrapper->autorelease();
    return wrapper;
}

LuaArmatureWrapper::~LuaArmatureWrapper()
{
    if (m_handler == 0)
        return;
    if (LKLuaEngine* engine = wrapperLuaEngine())
        engine->removeScriptHandler(m_handler);
}

// The wrapper stays alive during each call: the function may replace it or drop the armature.
void LuaArmatureWrapper::movementEventCallback(
    extension::LKArmature* armature, extension::MovementEventType type, const char* movementID)
{
    LKLuaStack* stack = stackFor(m_handler);
    if (!stack)
        return;
    ui::RetainScope keepWrapper(this);
    ui::RetainScope keepArmature(armature);
    stack->pushLKObject(armature, "LKArmature");
    stack->pushInt(type);
    stack->pushString(movementID ? movementID : "");
    stack->executeFunctionByHandler(m_handler, 3);
    stack->clean();
}

void LuaArmatureWrapper::frameEventCallback(
    extension::LKBone* bone, const char* eventName, int originFrameIndex, int currentFrameIndex)
{
    LKLuaStack* stack = stackFor(m_handler);
    if (!stack)
        return;
    ui::RetainScope keepWrapper(this);
    ui::RetainScope keepBone(bone);
    stack->pushLKObject(bone, "LKBone");
    stack->pushString(eventName ? eventName : "");
    stack->pushInt(originFrameIndex);
    stack->pushInt(currentFrameIndex);
    stack->executeFunctionByHandler(m_handler, 4);
    stack->clean();
}

void LuaArmatureWrapper::addArmatureFileInfoAsyncCallback(float progress)
{
    LKLuaStack* stack = stackFor(m_handler);
    if (!stack)
        return;
    ui::RetainScope keepWrapper(this);
    stack->pushFloat(progress);
    stack->executeFunctionByHandler(m_handler, 1);
    stack->clean();
}

} // namespace lark

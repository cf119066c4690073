#include "LuaStudioEventListener.h"

#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"
#include "ui/RetainScope.h"

namespace lark {

namespace {

LKLuaEngine* luaEngine()
{
    return dynamic_cast<LKLuaEngine*>(LKScriptEngineManager::sharedManager()->getScriptEngine());
}

} // namespace

LuaStudioEventListener* LuaStudioEventListener::create()
{
    LuaStudioEventListener* listener = new LuaStudioEventListener();
    listener->autorelease();
    return listener;
}

LuaStudioEventListener::~LuaStudioEventListener()
{
    if (m_handler == 0)
        return;
    if (LKLuaEngine* engine = luaEngine())
        engine->removeScriptHandler(m_handler);
}

void LuaStudioEventListener::eventCallbackFunc(LKObject* sender, int eventType)
{
    LKLuaEngine* engine = m_handler != 0 ? luaEngine() : nullptr;
    if (!engine)
        return;
    ui::RetainScope keepListener(this);
    ui::RetainScope keepSender(sender);
    LKLuaStack* stack = engine->getLuaStack();
    stack->pushLKObject(sender, "LKObject");
    stack->pushInt(eventType);
    stack->executeFunctionByHandler(m_handler, 2);
    stack->clean();
}

} // namespace lark

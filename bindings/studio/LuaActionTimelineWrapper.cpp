#include "LuaActionTimelineWrapper.h"

#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"
#include "script/lbind.h"
#include "studio/TimelineFrame.h"
#include "ui/RetainScope.h"

namespace lark {

namespace {

LKLuaEngine* scriptLuaEngine()
{
    return dynamic_cast<LKLuaEngine*>(LKScriptEngineManager::sharedManager()->getScriptEngine());
}

} // namespace

LuaActionTimelineWrapper* LuaActionTimelineWrapper::create(int handler)
{
    auto* wrapper = new LuaActionTimelineWrapper();
    wrapper->m_handler = handler;
    wrapper->autorelease();
    return wrapper;
}

LuaActionTimelineWrapper::~LuaActionTimelineWrapper()
{
    if (m_handler == 0)
        return;
    if (LKLuaEngine* engine = scriptLuaEngine())
        engine->removeScriptHandler(m_handler);
}

void LuaActionTimelineWrapper::frameEventCallback(studio::timeline::Frame* frame)
{
    LKLuaEngine* engine = m_handler != 0 ? scriptLuaEngine() : nullptr;
    if (!engine)
        return;
    // The handler may replace this wrapper or drop the action.
    ui::RetainScope keepWrapper(this);
    ui::RetainScope keepFrame(frame);
    LKLuaStack* stack = engine->getLuaStack();
    lbind_pushusertype(stack->getLuaState(), frame, "Frame");
    stack->executeFunctionByHandler(m_handler, 1);
    stack->clean();
}

} // namespace lark

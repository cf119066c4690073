/*
 * Ties a Lua handler id to the target's lifetime: the destructor removes the handler from the Lua
 * engine, and handlerStack gives out the engine's stack only while an id is set.
 */
#include "LuaHandlerTarget.h"

#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"

namespace lark {

namespace {

LKLuaEngine* handlerLuaEngine()
{
    return dynamic_cast<LKLuaEngine*>(LKScriptEngineManager::sharedManager()->getScriptEngine());
}

} // namespace

LuaHandlerTarget::~LuaHandlerTarget()
{
    if (m_handler == 0)
        return;
    if (LKLuaEngine* engine = handlerLuaEngine())
        engine->removeScriptHandler(m_handler);
}

LKLuaStack* LuaHandlerTarget::handlerStack() const
{
    LKLuaEngine* engine = m_handler != 0 ? handlerLuaEngine() : nullptr;
    return engine ? engine->getLuaStack() : nullptr;
}

} // namespace lark

/*
 * Keeps one lazily created manager that owns at most one script engine. Installing a different
 * engine or removing it deletes the engine held before, and purging deletes the manager, whose
 * destructor deletes the engine.
 */
#include "base/LKScriptEngineProtocol.h"

namespace lark {

namespace {

LKScriptEngineManager* s_sharedScriptEngineManager = nullptr;

} // namespace

LKScriptEngineManager* LKScriptEngineManager::sharedManager()
{
    // Created on first use; after purgeSharedManager the next call builds a fresh manager with no
    // engine.
    if (!s_sharedScriptEngineManager)
        s_sharedScriptEngineManager = new LKScriptEngineManager();
    return s_sharedScriptEngineManager;
}

void LKScriptEngineManager::purgeSharedManager()
{
    delete s_sharedScriptEngineManager;
    s_sharedScriptEngineManager = nullptr;
}

LKScriptEngineManager::~LKScriptEngineManager()
{
    removeScriptEngine();
}

void LKScriptEngineManager::setScriptEngine(LKScriptEngineProtocol* scriptEngine)
{
    // Installing the engine already held must not delete it and then keep the dangling pointer.
    if (scriptEngine == m_pScriptEngine)
        return;
    removeScriptEngine();
    m_pScriptEngine = scriptEngine;
}

void LKScriptEngineManager::removeScriptEngine()
{
    // Clear the slot first: destroying an engine may destroy objects that ask for it.
    LKScriptEngineProtocol* engine = m_pScriptEngine;
    m_pScriptEngine = nullptr;
    delete engine;
}

} // namespace lark

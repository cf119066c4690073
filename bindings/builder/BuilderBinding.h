#pragma once
// What the scene-builder reader unit's wrappers call beyond the natives themselves.

#include "builder/LKBAnimationManager.h"
#include "builder/LKBProxy.h"
#include "scene/LKScriptSupport.h"

namespace lark::bindgen {

// A handler the proxy could bind to nothing is given back at once: nothing else would.
inline void lkbSetCallback(LKBProxy* proxy, LKNode* node, int handler, int controlEvents)
{
    if (!proxy->setCallback(node, handler, controlEvents)) {
        if (LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(handler);
    }
}

inline const char* lkbSetControllerName(extension::LKBAnimationManager* manager, const std::string& name)
{
    manager->setDocumentControllerName(name);
    return manager->getDocumentControllerName().c_str();
}

} // namespace lark::bindgen

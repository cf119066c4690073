#pragma once
// Scripts against the core module on a headless GL surface with a director, for bindings of
// nodes that load textures, render or schedule.

#include "LuaBindingFixture.h"
#include "SceneRenderer.h"

namespace lark::testing {

class UIScriptTest : public LuaBindingTestOn<SceneRendererTest> {
protected:
    // The engine object held by a Lua global, null when it holds none.
    template <class T> T* global(const char* name)
    {
        lua_getglobal(L, name);
        void* p = lua_isuserdata(L, -1) ? lbind_tousertype(L, -1, nullptr) : nullptr;
        lua_pop(L, 1);
        return p ? dynamic_cast<T*>(static_cast<LKObject*>(p)) : nullptr;
    }
};

} // namespace lark::testing

#pragma once
// Scripts against the core module on a headless GL surface with a director, for bindings of
// nodes that load textures, render or schedule.

#include "LuaBindingFixture.h"
#include "SceneRenderer.h"

namespace lark::testing {

class UIScriptTest : public SceneRendererTest {
protected:
    void SetUp() override
    {
        SceneRendererTest::SetUp();
        if (HasFatalFailure())
            return;
        engine = LKLuaEngine::defaultEngine();
        LKScriptEngineManager::sharedManager()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
    }

    // Runs the chunk; "" when it succeeds, else the error message. Results are kept as text.
    std::string run(const std::string& code)
    {
        int top = lua_gettop(L);
        std::string message;
        results.clear();
        if (luaL_loadbuffer(L, code.data(), code.size(), "=t") || lua_pcall(L, 0, LUA_MULTRET, 0)) {
            message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        } else {
            for (int i = top + 1; i <= lua_gettop(L); ++i) {
                lua_getglobal(L, "tostring");
                lua_pushvalue(L, i);
                lua_call(L, 1, 1);
                results.push_back(lua_tostring(L, -1));
                lua_pop(L, 1);
            }
        }
        lua_settop(L, top);
        return message;
    }

    // The results joined by blanks; an error fails the test.
    std::string eval(const std::string& code)
    {
        std::string error = run(code);
        EXPECT_EQ("", error) << code;
        std::string joined;
        for (size_t i = 0; i < results.size(); ++i)
            joined += (i ? " " : "") + results[i];
        return joined;
    }

    static std::string argumentError(
        const std::string& function, int index, const std::string& actual, const std::string& expected)
    {
        return "error in function '" + function + "'.\n     argument #" + std::to_string(index) + " is '"
            + actual + "'; '" + expected + "' expected.\n";
    }

    // The engine object held by a Lua global, null when it holds none.
    template <class T> T* global(const char* name)
    {
        lua_getglobal(L, name);
        void* p = lua_isuserdata(L, -1) ? lbind_tousertype(L, -1, nullptr) : nullptr;
        lua_pop(L, 1);
        return p ? dynamic_cast<T*>(static_cast<LKObject*>(p)) : nullptr;
    }

    lua_State* L = nullptr;
    LKLuaEngine* engine = nullptr;
    std::vector<std::string> results;
};

} // namespace lark::testing

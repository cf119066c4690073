#pragma once
// A Lua state with the core module open, and helpers to run script text against it.

#include "SharedEngineState.h"

#include "base/LKAutoreleasePool.h"
#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"
#include "script/lbind.h"
#include "script/lbind_Lark.h"

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lualib.h>

#include <string>
#include <vector>

namespace lark::testing {

// Base is the fixture whose set-up runs first and whose tear-down runs last (a rendering one, say).
// Every test starts with the GL view of the shared surface view as a fresh process has it, and ends
// with the director and the engine's caches gone, whatever the base does.
template <class Base> class LuaBindingTestOn : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        // The host's own engine: its stack opens the core module and the manual functions.
        engine = LKLuaEngine::defaultEngine();
        LKScriptEngineManager::sharedManager()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        resetGLView();
    }

    void TearDown() override
    {
        drainPool();
        LKScriptEngineManager::sharedManager()->removeScriptEngine();
        Base::TearDown();
        releaseSharedEngine();
    }

    // The end of a frame: what only the autorelease pool held is destroyed.
    static void drainPool()
    {
        if (LKAutoreleasePool* pool = LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()) {
            pool->clear();
        }
    }

    // Runs the chunk; "" when it succeeds, else the error message (the chunk is named "t").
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

    // Runs the chunk and returns its results joined by blanks; fails the test on an error.
    std::string eval(const std::string& code)
    {
        std::string error = run(code);
        EXPECT_EQ("", error) << code;
        std::string joined;
        for (size_t i = 0; i < results.size(); ++i) {
            joined += (i ? " " : "") + results[i];
        }
        return joined;
    }

    // Where a binding error raised by a call on line 1 of a chunk run by run() or eval() points.
    static constexpr const char* kAt = "t:1: ";

    // The argument error of a call on line 1 of the chunk; where is "" when a native function
    // (a field access, the call form of a class) calls the binding.
    static std::string argumentError(const std::string& function, int index, const std::string& actual,
        const std::string& expected, const std::string& where = kAt)
    {
        return where + "error in function '" + function + "'.\n     argument #" + std::to_string(index)
            + " is '" + actual + "'; '" + expected + "' expected.\n";
    }

    lua_State* L = nullptr;
    LKLuaEngine* engine = nullptr;
    std::vector<std::string> results;
};

using LuaBindingTest = LuaBindingTestOn<::testing::Test>;

// A script and what it returns (joined by blanks) or the error it raises.
struct ScriptCase {
    const char* script;
    std::string expected;
};

inline std::ostream& operator<<(std::ostream& out, const ScriptCase& c)
{
    return out << c.script;
}

} // namespace lark::testing

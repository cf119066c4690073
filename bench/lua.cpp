// What every script pays: a bound method call from Lua through the runtime's checks, a native call
// of a Lua handler, and the push of an object Lua already knows.

#include "BenchTiming.h"

#include "base/LKAutoreleasePool.h"
#include "platform/LKClassHash.h"
#include "scene/LKNode.h"
#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"
#include "script/lbind.h"
#include "script/lbindfix.h"

#include <cstdio>
#include <lauxlib.h>
#include <string>
#include <typeinfo>

using namespace lark;

namespace {

// node:setPosition(x, y), checked the way the generated bindings check.
int nodeSetPosition(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, "LKNode", 0, &err) || !lbind_isnumber(L, 2, 0, &err)
        || !lbind_isnumber(L, 3, 0, &err) || !lbind_isnoobj(L, 4, &err)) {
        return lbind_error(L, "#ferror in function 'setPosition'.", &err);
    }
    LKNode* self = static_cast<LKNode*>(lbind_tousertype(L, 1, nullptr));
    if (!self)
        return lbind_error(L, "invalid 'self' in function 'setPosition'", &err);
    const float x = static_cast<float>(lbind_tonumber(L, 2, 0));
    const float y = static_cast<float>(lbind_tonumber(L, 3, 0));
    self->setPosition(x, y);
    return 0;
}

void openNodeClass(lua_State* L)
{
    lbind_open(L);
    lbind_usertype(L, "LKObject");
    lbind_usertype(L, "LKNode");
    lbind_module(L, nullptr, false);
    lbind_beginmodule(L, nullptr);
    lbind_cclass(L, "LKObject", "LKObject", "", nullptr);
    lbind_cclass(L, "LKNode", "LKNode", "LKObject", nullptr);
    lbind_beginmodule(L, "LKNode");
    lbind_function(L, "setPosition", nodeSetPosition);
    lbind_endmodule(L);
    lbind_endmodule(L);
    lbindfix_add_type_mapping(class_hash_code(typeid(LKNode)), "LKNode");
}

void report(const char* what, int count, double seconds)
{
    std::printf("%-48s %8.1f ns per call\n", what, seconds * 1e9 / count);
}

// Times a loop of generated core-module calls: setup runs once, body a million times.
bool reportScript(lua_State* L, const char* what, const char* setup, const char* body)
{
    const int calls = 1000000;
    std::string chunk = std::string(setup) + "\nreturn function() for i = 1, 1000000 do " + body + " end end";
    if (luaL_dostring(L, chunk.c_str()) != 0) {
        std::printf("bench chunk failed: %s\n", lua_tostring(L, -1));
        return false;
    }
    const int loop = lua_gettop(L);
    const double seconds = bench::best(3, [&] {
        lua_pushvalue(L, loop);
        lua_call(L, 0, 0);
    });
    lua_settop(L, 0);
    report(what, calls, seconds);
    return true;
}

} // namespace

int main()
{
    LKPoolManager::sharedPoolManager()->push();
    LKLuaEngine* engine = LKLuaEngine::defaultEngine();
    LKScriptEngineManager::sharedManager()->setScriptEngine(engine);
    LKLuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    openNodeClass(L);

    LKNode* node = new LKNode();
    stack->pushLKObject(node, "LKNode");
    lua_setglobal(L, "node");

    const int calls = 1000000;
    if (luaL_loadstring(L,
            "local node = node\n"
            "for i = 1, 1000000 do node:setPosition(i, 2) end\n")
        != 0) {
        std::printf("bench chunk failed to load: %s\n", lua_tostring(L, -1));
        return 1;
    }
    lua_setglobal(L, "setPositionLoop");
    const double methodSeconds = bench::best(3, [&] {
        lua_getglobal(L, "setPositionLoop");
        lua_call(L, 0, 0);
    });
    if (node->getPositionX() != calls) {
        std::printf("the bound method did not run\n");
        return 1;
    }
    report("bound method from Lua, two numbers (setPosition)", calls, methodSeconds);

    luaL_dostring(L, "count = 0; return function(dt) count = count + 1 end");
    const int handler = lbindfix_ref_function(L, -1, 0);
    lua_settop(L, 0);
    const double handlerSeconds = bench::best(3, [&] {
        for (int i = 0; i < calls; ++i) {
            stack->pushFloat(0.016f);
            stack->executeFunctionByHandler(handler, 1);
        }
    });
    report("native to Lua handler call (executeFunctionByHandler)", calls, handlerSeconds);

    const int pushes = 100000;
    const double pushSeconds = bench::best(3, [&] {
        for (int i = 0; i < pushes; ++i) {
            stack->pushLKObject(node, "LKNode");
            lua_settop(L, 0);
        }
    });
    report("push of an object already in Lua (pushLKObject)", pushes, pushSeconds);

    // Generated wrappers of the core module.
    if (!reportScript(L, "lkpAdd on two points (a new point each call)", "local a, b = lkp(1, 2), lkp(3, 4)",
            "lkpAdd(a, b)")
        || !reportScript(L, "LKArray:objectAtIndex",
            "array = LKArray:create() array:retain() array:addObject(LKInteger:create(7))\n"
            "local array = array",
            "array:objectAtIndex(0)")
        || !reportScript(L, "colour setter (font definition fill colour)",
            "local d, c = lkFontDefinition(), lkc3(1, 2, 3)", "d.m_fontFillColor = c")) {
        return 1;
    }
    luaL_dostring(L, "array:release() array = nil");

    node->release();
    LKScriptEngineManager::purgeSharedManager();
    LKPoolManager::purgePoolManager();
    return 0;
}

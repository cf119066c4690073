// What every script pays: bound method calls from Lua through the generated wrappers of the core
// module, value copies, a native call of a Lua handler, and the push of an object Lua already knows.
// Each figure is the median of several runs of a million calls, loop included, in CPU time of the
// thread.

#include "BenchTiming.h"

#include "base/LKAutoreleasePool.h"
#include "scene/LKNode.h"
#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"
#include "script/lbindfix.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lauxlib.h>
#include <string>

using namespace lark;

namespace {

// Calls per run and runs per figure; a second argument sets the calls (short runs under callgrind).
int s_calls = 1000000;
constexpr int kRuns = 7;

void report(const char* what, int count, double seconds, double reference = 0)
{
    const double ns = seconds * 1e9 / count;
    if (reference > 0)
        std::printf("%-52s %8.1f ns per call   %5.2f x LKNode\n", what, ns, ns / reference);
    else
        std::printf("%-52s %8.1f ns per call\n", what, ns);
}

// Times a loop of core-module calls: setup runs once, body a million times. Returns the ns per
// call, or a negative number when the chunk fails.
double timeScript(lua_State* L, const char* what, const char* setup, const char* body, double reference = 0)
{
    std::string chunk = std::string(setup) + "\nreturn function() for i = 1, " + std::to_string(s_calls) + " do "
        + body + " end end";
    if (luaL_dostring(L, chunk.c_str()) != 0) {
        std::printf("bench chunk failed (%s): %s\n", what, lua_tostring(L, -1));
        lua_settop(L, 0);
        return -1;
    }
    const int loop = lua_gettop(L);
    const double seconds = bench::median(kRuns, [&] {
        lua_pushvalue(L, loop);
        lua_call(L, 0, 0);
    });
    lua_settop(L, 0);
    report(what, s_calls, seconds, reference);
    return seconds * 1e9 / s_calls;
}

} // namespace

int main(int argc, char** argv)
{
    // An argument runs only the cases whose text contains it (for profiling one path).
    const char* only = argc > 1 ? argv[1] : nullptr;
    if (argc > 2 && std::atoi(argv[2]) > 0)
        s_calls = std::atoi(argv[2]);
    LKPoolManager::sharedPoolManager()->push();
    LKLuaEngine* engine = LKLuaEngine::defaultEngine();
    LKScriptEngineManager::sharedManager()->setScriptEngine(engine);
    LKLuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();

    if (luaL_dostring(L,
            "node = LKNode:create() node:retain()\n"
            "sprite = LKSprite:create() sprite:retain()\n"
            "label = LKLabelTTF:create('bench', 'Arial', 12) label:retain()\n"
            "array = LKArray:create() array:retain() array:addObject(LKInteger:create(7))\n")
        != 0) {
        std::printf("bench set-up failed: %s\n", lua_tostring(L, -1));
        return 1;
    }

    const char* const reference = "LKNode:setPosition(x, y)";
    double nodeCall = 0;
    if (!only || std::strstr(reference, only)) {
        nodeCall = timeScript(L, reference, "local node = node", "node:setPosition(i, 2)");
        if (nodeCall < 0)
            return 1;
    }
    const struct {
        const char* what;
        const char* setup;
        const char* body;
        bool relative;
    } cases[] = {
        { "LKSprite:setPosition(x, y)", "local s = sprite", "s:setPosition(i, 2)", true },
        { "LKSprite:setRotation(r)", "local s = sprite", "s:setRotation(i)", true },
        // A method taking an object argument.
        { "LKNode:setParent(node) (an object argument)", "local c, p = LKNode:create(), node c:retain()",
            "c:setParent(p)", true },
        { "LKLabelTTF:setString(s) (same text)", "local l = label", "l:setString('bench')", true },
        { "node:getPosition() (two numbers)", "local node = node", "node:getPosition()", false },
        { "lkp(x, y) (a new point each call)", "", "lkp(i, 2)", false },
        { "lkpAdd on two points (a new point each call)", "local a, b = lkp(1, 2), lkp(3, 4)", "lkpAdd(a, b)",
            false },
        { "LKArray:objectAtIndex", "local array = array", "array:objectAtIndex(0)", false },
        { "colour setter (font definition fill colour)", "local d, c = lkFontDefinition(), lkc3(1, 2, 3)",
            "d.m_fontFillColor = c", false },
        { "point field read (p.x)", "local p = lkp(1, 2)", "local x = p.x", false },
        // The three bound calls of bench/lua_sprites' loop, on one sprite (no cache misses).
        { "sprite update (setPosition, getRotation, setRotation)", "local s = sprite",
            "s:setPosition(i, 2) s:setRotation(s:getRotation() + 1)", false },
        // The same loop through plain C functions: what the interpreter costs for three calls.
        { "floor of the sprite update: three plain C calls", "local f = math.abs", "f(i, 2) f(f(i) + 1)",
            false },
        // What any call of a native function costs in this interpreter, for comparison.
        { "floor: a plain C function call (rawequal(i, 2))", "local f = rawequal", "f(i, 2)", false },
        // Fields a script keeps in an object's peer table. Last: a peer puts the object's class
        // (here LKNode, then LKSprite) on the lookup that looks in peers.
        { "peer field read (peer set by lbind.setpeer)",
            "local o = LKNode:create() o:retain() lbind.setpeer(o, { hello = 1 })", "local h = o.hello",
            false },
        { "peer field write (o.hello = i)", "local o = LKNode:create() o:retain() o.hello = 0", "o.hello = i",
            false },
        { "method call on an object with a peer (setPosition)",
            "local o = LKNode:create() o:retain() o.hello = 0", "o:setPosition(i, 2)", true },
        { "peer field read (peer set by debug.setfenv)",
            "local o = LKSprite:create() o:retain() debug.setfenv(o, { hello = 1 })", "local h = o.hello",
            false },
    };
    for (const auto& c : cases) {
        if (only && !std::strstr(c.what, only))
            continue;
        if (timeScript(L, c.what, c.setup, c.body, c.relative ? nodeCall : 0) < 0)
            return 1;
    }

    const char* const handlerCase = "native to Lua handler call (executeFunctionByHandler)";
    if (!only || std::strstr(handlerCase, only)) {
        luaL_dostring(L, "count = 0; return function(dt) count = count + 1 end");
        const int handler = lbindfix_ref_function(L, -1, 0);
        lua_settop(L, 0);
        const double handlerSeconds = bench::median(kRuns, [&] {
            for (int i = 0; i < s_calls; ++i) {
                stack->pushFloat(0.016f);
                stack->executeFunctionByHandler(handler, 1);
            }
        });
        report(handlerCase, s_calls, handlerSeconds);
    }

    const char* const pushCase = "push of an object already in Lua (pushLKObject)";
    if (!only || std::strstr(pushCase, only)) {
        LKNode* node = new LKNode();
        const int pushes = s_calls / 10;
        const double pushSeconds = bench::median(kRuns, [&] {
            for (int i = 0; i < pushes; ++i) {
                stack->pushLKObject(node, "LKNode");
                lua_settop(L, 0);
            }
        });
        report(pushCase, pushes, pushSeconds);
        node->release();
    }

    luaL_dostring(L, "array:release() label:release() sprite:release() node:release()");
    LKScriptEngineManager::purgeSharedManager();
    LKPoolManager::purgePoolManager();
    return 0;
}

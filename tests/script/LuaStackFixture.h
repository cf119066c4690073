#pragma once
// A real Lua stack with a small test binding unit (TestNode, and TestSprite deriving from it),
// installed behind a script engine that forwards dying objects to it, as the host does.

#include "LuaTestHelpers.h"
#include "RecordingScriptEngine.h"
#include "base/LKAutoreleasePool.h"
#include "base/LKObject.h"
#include "platform/LKClassHash.h"
#include "scene/LKScriptSupport.h"
#include "script/LKLuaStack.h"
#include "script/lbind.h"
#include "script/lbindfix.h"

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <string>
#include <typeinfo>
#include <vector>

namespace luatest {

class TestNode : public lark::LKObject {
public:
    int value = 7;
};

class TestSprite : public TestNode { };

// Its own type is never registered: it reaches Lua under the class name its caller gives.
class PlainSprite : public TestSprite { };

// Addresses given to the TestNode collector (the objects are not freed by it).
inline std::vector<void*>& collected()
{
    static std::vector<void*> addresses;
    return addresses;
}

inline int recordCollect(lua_State* L)
{
    collected().push_back(lark::lbind_tousertype(L, 1, nullptr));
    return 0;
}

inline int testNodeGetValue(lua_State* L)
{
    lark::lbind_Error err;
    if (!lark::lbind_isusertype(L, 1, "TestNode", 0, &err) || !lark::lbind_isnoobj(L, 2, &err))
        return lark::lbind_error(L, "#ferror in function 'getValue'.", &err);
    auto* self = static_cast<TestNode*>(lark::lbind_tousertype(L, 1, nullptr));
    if (!self)
        return lark::lbind_error(L, "invalid 'self' in function 'getValue'", &err);
    lua_pushinteger(L, self->value);
    return 1;
}

// TestNode.create(): a new autoreleased node, pushed as the bindings push engine objects.
inline int testNodeCreate(lua_State* L)
{
    auto* node = new TestNode();
    node->autorelease();
    lark::lbindfix_pushusertype_lkobject(L, node->m_uID, &node->m_nScriptID, node, "TestNode");
    return 1;
}

inline void openTestUnit(lua_State* L)
{
    using namespace lark;
    lbind_usertype(L, "TestNode");
    lbind_usertype(L, "TestSprite");
    lbind_module(L, nullptr, false);
    lbind_beginmodule(L, nullptr);
    lbind_cclass(L, "TestNode", "TestNode", "", recordCollect);
    lbind_beginmodule(L, "TestNode");
    lbind_function(L, "getValue", testNodeGetValue);
    lbind_function(L, "create", testNodeCreate);
    lbind_endmodule(L);
    lbind_cclass(L, "TestSprite", "TestSprite", "TestNode", recordCollect);
    lbind_endmodule(L);
    lbindfix_add_type_mapping(class_hash_code(typeid(TestNode)), "TestNode");
    lbindfix_add_type_mapping(class_hash_code(typeid(TestSprite)), "TestSprite");
}

// Forwards the death of pushed objects to the stack, as the Lua engine does.
class ForwardingEngine : public lark::testing::RecordingScriptEngine {
public:
    explicit ForwardingEngine(lark::LKLuaStack* stack)
        : m_stack(stack)
    {
    }
    void removeScriptObjectByLKObject(lark::LKObject* object) override
    {
        RecordingScriptEngine::removeScriptObjectByLKObject(object);
        m_stack->removeScriptObjectByLKObject(object);
    }
    bool handleAssert(const char* msg) override { return m_stack->handleAssert(msg); }

private:
    lark::LKLuaStack* m_stack;
};

class LuaStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        collected().clear();
        stack = lark::LKLuaStack::create();
        ASSERT_NE(stack, nullptr);
        stack->retain();
        L = stack->getLuaState();
        openTestUnit(L);
        engine = new ForwardingEngine(stack);
        lark::LKScriptEngineManager::sharedManager()->setScriptEngine(engine);
        ASSERT_EQ(lua_gettop(L), 0);
    }

    void TearDown() override
    {
        drainPool();
        closeStack();
    }

    // Ends the state; objects that outlive it are no longer forwarded.
    void closeStack()
    {
        lark::LKScriptEngineManager::sharedManager()->removeScriptEngine();
        engine = nullptr;
        if (!stack)
            return;
        // A key this stack was given also went to the process-wide deciphering, which outlives it.
        if (stack->isXXTEAEnabled())
            stack->cleanupXXTEAKeyAndSign();
        stack->release();
        drainPool();
        stack = nullptr;
        L = nullptr;
    }

    static void drainPool()
    {
        if (lark::LKAutoreleasePool* pool = lark::LKPoolManager::sharedPoolManager()->getCurAutoreleasePool())
            pool->clear();
    }

    // Runs a chunk in protected mode; "" on success, else the error text. Leaves the stack as found.
    std::string run(const std::string& code) { return runChunk(L, code); }

    // Makes the scripts' message handler collect every error it receives in the global `errors`.
    void recordTracebacks()
    {
        ASSERT_EQ(run("errors = {}\n"
                      "function __G__TRACKBACK__(message) errors[#errors + 1] = tostring(message) "
                      "return message end"),
            "");
    }

    std::vector<std::string> tracebacks()
    {
        std::vector<std::string> messages;
        lua_getglobal(L, "errors");
        if (lua_istable(L, -1)) {
            for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
                lua_rawgeti(L, -1, i);
                messages.push_back(lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        return messages;
    }

    void setGlobal(const char* name) { lua_setglobal(L, name); }

    lark::LKLuaStack* stack = nullptr;
    ForwardingEngine* engine = nullptr;
    lua_State* L = nullptr;
};

} // namespace luatest

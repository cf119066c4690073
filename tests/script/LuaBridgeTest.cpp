// Bridge function ids: Lua functions kept for native callers with retain counts.

#include "LuaStackFixture.h"
#include "script/LKLuaBridge.h"

using namespace lark;
using namespace luatest;

namespace {

// Uses L, stack, run and closeStack from LuaStackTest.
class BridgeIdTest : public LuaStackTest {
protected:
    // Retains the global function of that name; its id, with the count in count.
    int retainGlobal(const char* name, int* count)
    {
        lua_getglobal(L, name);
        // Only the value at -1 is read; the function stays held under its id after the pop.
        int functionId = LKLuaBridge::retainLuaFunction(L, -1, count);
        lua_pop(L, 1);
        return functionId;
    }
};

TEST_F(BridgeIdTest, SameFunctionSharesItsIdAndCounts)
{
    ASSERT_EQ(run("function first() return 1 end\nfunction second() return 2 end"), "");
    int count = 0;
    int firstId = retainGlobal("first", &count);
    EXPECT_GT(firstId, 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(retainGlobal("first", &count), firstId);
    EXPECT_EQ(count, 2);
    // A different function gets the next id, which s_newFunctionId then holds.
    EXPECT_EQ(retainGlobal("second", nullptr), firstId + 1);
    EXPECT_EQ(LKLuaBridge::s_newFunctionId, firstId + 1);

    // Retaining by id adds to the same count: two retains by value plus this one make 3.
    EXPECT_EQ(LKLuaBridge::retainLuaFunctionById(firstId), 3);
    struct Step {
        int released;
        int remaining;
    };
    // Three releases bring it to 0; releasing it again answers 0, and the second function,
    // retained once, also drops to 0.
    const Step steps[]
        = { { firstId, 2 }, { firstId, 1 }, { firstId, 0 }, { firstId, 0 }, { firstId + 1, 0 } };
    for (const Step& step : steps)
        EXPECT_EQ(LKLuaBridge::releaseLuaFunctionById(step.released), step.remaining);
    // Once the count reaches 0 the id is gone: retaining or pushing it answers 0.
    EXPECT_EQ(LKLuaBridge::retainLuaFunctionById(firstId), 0);
    EXPECT_EQ(LKLuaBridge::pushLuaFunctionById(firstId), 0);

    // A released function gets a fresh id; ids are never reused.
    EXPECT_EQ(retainGlobal("first", &count), firstId + 2);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(BridgeIdTest, PushLeavesTheTableAndTheFunction)
{
    // Before any retain the tables do not exist.
    lua_pushinteger(L, 99);
    // With nothing ever retained the push answers 0 and adds nothing, leaving the 99 alone.
    EXPECT_EQ(LKLuaBridge::pushLuaFunctionById(1), 0);
    EXPECT_EQ(lua_gettop(L), 1);

    ASSERT_EQ(run("function answer(v) return v * 2 end"), "");
    int functionId = retainGlobal("answer", nullptr);
    EXPECT_EQ(LKLuaBridge::pushLuaFunctionById(functionId + 100), 0);
    EXPECT_EQ(lua_gettop(L), 1);

    // Success answers -1 and pushes two values, the id table and then the function.
    ASSERT_EQ(LKLuaBridge::pushLuaFunctionById(functionId), -1);
    ASSERT_EQ(lua_gettop(L), 3);
    EXPECT_TRUE(lua_istable(L, 2));
    EXPECT_TRUE(lua_isfunction(L, 3));
    lua_pushinteger(L, 21);
    // Calls the function with the one argument 21, consuming both, and leaves the 99 and the
    // table.
    EXPECT_EQ(stack->executeFunction(1), 42);
    EXPECT_EQ(lua_gettop(L), 2);
    stack->clean();
}

TEST_F(BridgeIdTest, BadInputIsRefused)
{
    lua_pushinteger(L, 1);
    int count = -1;
    // A non-function is refused with 0, and count is left as it was.
    EXPECT_EQ(LKLuaBridge::retainLuaFunction(L, -1, &count), 0);
    EXPECT_EQ(count, -1);
    // Indexes above the top or below the bottom are refused, as is a null state below.
    for (int index : { 5, 100000, -2, -100000 })
        EXPECT_EQ(LKLuaBridge::retainLuaFunction(L, index, &count), 0) << index;
    EXPECT_EQ(LKLuaBridge::retainLuaFunction(nullptr, -1, &count), 0);
    lua_settop(L, 0);
    // Ids never given, 0 and negatives included, answer 0 to all three calls.
    for (int functionId : { 0, -1, 12345 }) {
        EXPECT_EQ(LKLuaBridge::retainLuaFunctionById(functionId), 0);
        EXPECT_EQ(LKLuaBridge::releaseLuaFunctionById(functionId), 0);
        EXPECT_EQ(LKLuaBridge::pushLuaFunctionById(functionId), 0);
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(BridgeIdTest, ClosedStateIsNeverTouched)
{
    ASSERT_EQ(run("function kept() end"), "");
    int functionId = retainGlobal("kept", nullptr);
    // Once the state is closed, its ids answer 0 without the state being touched.
    closeStack();
    EXPECT_EQ(LKLuaBridge::retainLuaFunctionById(functionId), 0);
    EXPECT_EQ(LKLuaBridge::releaseLuaFunctionById(functionId), 0);
    EXPECT_EQ(LKLuaBridge::pushLuaFunctionById(functionId), 0);
}

} // namespace

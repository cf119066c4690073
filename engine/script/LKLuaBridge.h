#pragma once
// Lua functions kept alive for native callers under bridge function ids with retain counts. The ids
// are a numbering of their own, apart from handler ids. Main thread only.

struct lua_State;

namespace lark {

class LKLuaStack;

class LKLuaBridge {
public:
    // The stack of the default Lua engine.
    static LKLuaStack* getStack();

    // The id of the function at index (relative to the top allowed); its retain count goes up by one
    // and is stored in retainCount when given. 0 when the value is not a function.
    static int retainLuaFunction(lua_State* L, int functionIndex, int* retainCount);
    // The new retain count, or 0 for an unknown id.
    static int retainLuaFunctionById(int functionId);
    // The remaining retain count; at 0 the id is forgotten.
    static int releaseLuaFunctionById(int functionId);
    // -1 with the id table and the function (in that order) pushed, or 0 with nothing pushed.
    static int pushLuaFunctionById(int functionId);

    static int s_newFunctionId;
    static lua_State* s_luaState;
};

} // namespace lark

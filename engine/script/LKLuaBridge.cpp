/*
 * Keeps Lua functions reachable from native code through two registry tables. One maps each
 * function value to its integer id; the other maps each id to a retain count. retainLuaFunction
 * registers a function found on a given stack. The by-id calls work on the stored s_luaState and
 * do nothing once that state is no longer in LKLuaStack's map. When an id's count drops to zero,
 * both of its entries are removed, and the counter never hands that id out again.
 */
#include "script/LKLuaBridge.h"

#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"

#include <lauxlib.h>
#include <lua.h>

namespace lark {

// The last id handed out; the first function gets 1, which keeps 0 free as the failure value.
int LKLuaBridge::s_newFunctionId = 0;
lua_State* LKLuaBridge::s_luaState = nullptr;

namespace {

const char* const kFunctionIds = "lua_bridge_function_id";
const char* const kRetainCounts = "lua_bridge_function_id_retain";

// The stored state while it is still open; a closed one is never touched.
lua_State* liveState()
{
    lua_State* L = LKLuaBridge::s_luaState;
    // A state that is missing from LKLuaStack::s_map counts as closed.
    if (!L || LKLuaStack::s_map.find(L) == LKLuaStack::s_map.end())
        return nullptr;
    return L;
}

// Pushes the registry table of that name, making it when missing.
void pushTable(lua_State* L, const char* name)
{
    lua_getfield(L, LUA_REGISTRYINDEX, name);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    // After this, both the stack and the registry hold the new table.
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, name);
}

// The retain count of the id, 0 when unknown; the counts table must be on top.
int countOf(lua_State* L, int functionId)
{
    lua_rawgeti(L, -1, functionId);
    int count = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0;
    lua_pop(L, 1);
    return count;
}

} // namespace

LKLuaStack* LKLuaBridge::getStack()
{
    return LKLuaEngine::defaultEngine()->getLuaStack();
}

int LKLuaBridge::retainLuaFunction(lua_State* L, int functionIndex, int* retainCount)
{
    // Four slots are needed: the two tables, the copy of the function and its id.
    if (!L || !lua_checkstack(L, 4))
        return 0;
    // A relative index must become absolute before the pushes below, which would shift it; with 5
    // values on the stack, -1 becomes 5.
    if (functionIndex < 0)
        functionIndex = lua_gettop(L) + functionIndex + 1;
    // Only slots of the stack that hold a value: Lua does not check the index itself.
    if (functionIndex < 1 || functionIndex > lua_gettop(L))
        return 0;
    if (!lua_isfunction(L, functionIndex))
        return 0;

    pushTable(L, kFunctionIds);
    pushTable(L, kRetainCounts);
    lua_pushvalue(L, functionIndex);
    // The stack now holds ids, counts, function, so -3 is the ids table, and this reads any id
    // already given to this function value.
    lua_rawget(L, -3);
    int functionId = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0;
    lua_pop(L, 1);
    // A function seen for the first time gets the next id; rawset at -4 reaches the ids table past
    // counts, function and id.
    if (functionId == 0) {
        functionId = ++s_newFunctionId;
        lua_pushvalue(L, functionIndex);
        lua_pushinteger(L, functionId);
        lua_rawset(L, -4);
    }
    // An id with no count yet starts from 0, so a newly registered function ends up at 1.
    int count = countOf(L, functionId) + 1;
    lua_pushinteger(L, count);
    lua_rawseti(L, -2, functionId);
    // Removes both tables, leaving the stack as the caller gave it.
    lua_pop(L, 2);
    if (retainCount)
        *retainCount = count;
    return functionId;
}

int LKLuaBridge::retainLuaFunctionById(int functionId)
{
    lua_State* L = liveState();
    if (!L || !lua_checkstack(L, 3))
        return 0;
    lua_getfield(L, LUA_REGISTRYINDEX, kRetainCounts);
    int count = 0;
    if (lua_istable(L, -1)) {
        count = countOf(L, functionId);
        // Only known ids are incremented; an unknown id stays unknown and the call returns 0.
        if (count > 0) {
            ++count;
            lua_pushinteger(L, count);
            lua_rawseti(L, -2, functionId);
        }
    }
    lua_pop(L, 1);
    return count;
}

int LKLuaBridge::releaseLuaFunctionById(int functionId)
{
    lua_State* L = liveState();
    if (!L || !lua_checkstack(L, 4))
        return 0;
    int top = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, kRetainCounts);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return 0;
    }
    int count = countOf(L, functionId);
    // For example, a count of 3 becomes 2 and is returned, and the id stays registered.
    if (count > 1) {
        --count;
        lua_pushinteger(L, count);
        lua_rawseti(L, -2, functionId);
        lua_settop(L, top);
        return count;
    }
    if (count == 0) {
        lua_settop(L, top);
        return 0;
    }
    // This is the last reference: the count entry is removed, and then the function whose id
    // matches is searched for and dropped.
    lua_pushnil(L);
    lua_rawseti(L, -2, functionId);

    lua_getfield(L, LUA_REGISTRYINDEX, kFunctionIds);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        // A linear walk over the ids table, because that table is keyed by function, not by id.
        while (lua_next(L, -2)) {
            if (lua_isnumber(L, -1) && lua_tointeger(L, -1) == functionId) {
                lua_pop(L, 1);
                // The stack now holds the ids table and the key; the key copy and nil then set
                // table[key] = nil, with the table at -4.
                lua_pushvalue(L, -1);
                lua_pushnil(L);
                // Clearing the current key keeps the walk valid, and we stop right here anyway.
                lua_rawset(L, -4);
                lua_pop(L, 1);
                break;
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    return 0;
}

int LKLuaBridge::pushLuaFunctionById(int functionId)
{
    lua_State* L = liveState();
    if (!L || !lua_checkstack(L, 4))
        return 0;
    int top = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, kFunctionIds);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return 0;
    }
    lua_pushnil(L);
    // The same linear search by value as in releaseLuaFunctionById.
    while (lua_next(L, -2)) {
        if (lua_isnumber(L, -1) && lua_tointeger(L, -1) == functionId) {
            // Leaves the id table and the function on top.
            lua_pop(L, 1);
            return -1;
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return 0;
}

} // namespace lark

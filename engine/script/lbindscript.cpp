// The binding runtime: the Lua table lbind (ownership, cast, null test, peers, replaced methods)
// and the debug library's setfenv, which tells a class about a peer.

#include "script/lbindcore.h"

#include <lauxlib.h>

namespace lark {

namespace lbindcore {

namespace {

// Script functions of the lbind table.
int scriptType(lua_State* L)
{
    lbind_typename(L, lua_gettop(L));
    return 1;
}

int scriptTakeOwnership(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    bool object = lua_isuserdata(L, 1) && lua_getmetatable(L, 1);
    if (object) {
        lua_pop(L, 1);
    }
    lua_pushboolean(L, object && lbind_register_gc(L, 1));
    return 1;
}

int scriptReleaseOwnership(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    void* address = lbind_tousertype(L, 1, nullptr);
    bool released = false;
    if (address && lua_type(L, 1) == LUA_TUSERDATA && lua_getmetatable(L, 1)) {
        pushFastTable(L, &s_gcSlot, kGc);
        lua_pushlightuserdata(L, address);
        lua_rawget(L, -2);
        if (lua_rawequal(L, -1, -3)) {
            lua_pushlightuserdata(L, address);
            lua_pushnil(L);
            lua_rawset(L, -4);
            released = true;
        }
        lua_pop(L, 3);
    }
    lua_pushboolean(L, released);
    return 1;
}

int scriptCast(lua_State* L)
{
    void* address = lbind_tousertype(L, 1, nullptr);
    const char* type = lua_tostring(L, 2);
    if (!address || !type) {
        lua_pushnil(L);
        return 1;
    }
    int top = lua_gettop(L);
    const lbind_Box* box = boxAt(L, 1);
    if (box && box->kind != lbind_kHandle) {
        // Storage that Lua owns, or a view: the cast is a view too, keeping the first alive.
        lbind_pushview(L, address, type, 1);
    } else {
        lbind_pushusertype(L, address, type);
    }
    if (lua_gettop(L) == top) {
        lua_pushnil(L);
    }
    return 1;
}

int scriptIsNull(lua_State* L)
{
    int last = lua_gettop(L);
    lua_pushboolean(L, lua_type(L, last) != LUA_TUSERDATA || !lbind_tousertype(L, last, nullptr));
    return 1;
}

int scriptInherit(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 2);
    lua_setfield(L, 1, ".c_instance");
    return 0;
}

int scriptSetPeer(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TUSERDATA) {
        return raise(L, "Invalid argument #1 to setpeer: userdata expected.");
    }
    if (lua_istable(L, 2)) {
        lua_settop(L, 2);
    } else {
        lua_settop(L, 1);
        lua_pushnil(L);
    }
    lbind_setpeer(L, 1);
    return 0;
}

// debug.setfenv as the debug library has it; a table other than the registry given to one of the
// runtime's userdata is its peer, and its class looks in peers from then on.
int debugSetfenv(lua_State* L)
{
    luaL_checktype(L, 2, LUA_TTABLE);
    lua_settop(L, 2);
    const bool peer = !lua_rawequal(L, 2, LUA_REGISTRYINDEX);
    if (lua_setfenv(L, 1) == 0) {
        return luaL_error(L, "'setfenv' cannot change environment of given object");
    }
    if (peer && boxAt(L, 1)) {
        markPeered(L, 1);
    }
    return 1;
}

// Puts debugSetfenv in place of the debug library's setfenv, when the library is open.
void replaceDebugSetfenv(lua_State* L)
{
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "setfenv");
        const bool present = lua_iscfunction(L, -1);
        lua_pop(L, 1);
        if (present) {
            lua_pushcfunction(L, debugSetfenv);
            lua_setfield(L, -2, "setfenv");
        }
    }
    lua_pop(L, 1);
}

int scriptGetPeer(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TUSERDATA && hasPeer(L, 1)) {
        lua_getfenv(L, 1);
    } else {
        lua_pushnil(L);
    }
    return 1;
}

int scriptGetCFunction(lua_State* L)
{
    if (lua_type(L, 2) != LUA_TSTRING) {
        return raise(L, "Invalid argument #2 to getcfunction: string expected.");
    }
    if (!lua_getmetatable(L, 1)) {
        return raise(L, "Invalid argument #1 to getcfunction: class or object expected.");
    }
    while (lua_istable(L, -1)) {
        int mt = lua_gettop(L);
        rawGetField(L, mt, ".backup");
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (!lua_isnil(L, -1)) {
                return 1;
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        if (!lua_getmetatable(L, mt)) {
            break;
        }
        lua_remove(L, mt);
    }
    return 0;
}

const char kResetCFunction[] = "local lbind = lbind\n"
                               "function lbind.resetcfunction(class, name)\n"
                               "  local f = lbind.getcfunction(class, name)\n"
                               "  if f then class[name] = f end\n"
                               "end\n";

} // namespace

/* lbind
# The binding runtime's functions: types, ownership, casts and peers of the values it makes.
table lbind
    type(any value) -> string  # the class name of a bound value, else Lua's type name
    isnull(any value) -> boolean  # true unless it is a userdata whose object is still there
    cast(userdata value, string type) -> any  # the same object seen as another bound type; nil if none
    takeownership(userdata object) -> boolean  # Lua frees the object when it collects the value
    releaseownership(userdata object) -> boolean  # Lua no longer frees the object
    setpeer(userdata object, table peer)  # the table that holds the fields scripts store in the object
    getpeer(userdata object) -> table
    inherit(table t, userdata object)  # t stands for the object wherever a bound argument is taken
    getcfunction(table class, string name) -> function  # the bound function a script replaced
    resetcfunction(table class, string name)  # puts the bound function back
*/

// Sets the global table lbind, puts debugSetfenv in the debug library and runs the embedded chunk.
void openScriptFunctions(lua_State* L)
{
    static const luaL_Reg functions[] = { { "type", scriptType }, { "takeownership", scriptTakeOwnership },
        { "releaseownership", scriptReleaseOwnership }, { "cast", scriptCast }, { "isnull", scriptIsNull },
        { "inherit", scriptInherit }, { "setpeer", scriptSetPeer }, { "getpeer", scriptGetPeer },
        { "getcfunction", scriptGetCFunction }, { nullptr, nullptr } };
    lua_newtable(L);
    luaL_register(L, nullptr, functions);
    lua_setglobal(L, "lbind");
    replaceDebugSetfenv(L);
    if (lbind_dobuffer(L, kResetCFunction, sizeof(kResetCFunction) - 1, "lbind: embedded Lua code 1") != 0) {
        lua_pop(L, 1);
    }
}

} // namespace lbindcore

} // namespace lark

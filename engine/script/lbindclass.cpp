// The binding runtime: its tables in the registry, the registration of modules, classes,
// functions, variables and constants, and what derives from what.

#include "script/lbindcore.h"

#include <cstring>
#include <lauxlib.h>
#include <string>

namespace lark {

namespace lbindcore {

// Sets up the binding runtime's registry tables once per state and registers modules, classes,
// functions, variables and constants into the table on top of the Lua stack. lbind_open creates
// the value root, weak ubox, super and gc tables, mirrors each under a light userdata slot, builds
// the shared __gc closure and the common class metatable. Each type gets a metatable registered by
// name and mapped back to its name, plus a "const" twin, and a super table lists its ancestors for
// isa and derivesFrom. The registration calls expect the target table on top of the stack, as
// lbind_beginmodule leaves it and lbind_endmodule pops it.
char s_valueRootSlot;
char s_uboxSlot;
char s_superSlot;
char s_gcSlot;

namespace {

const char* const kOpened = "lbind_opened";

// Mirrors the named registry table under the slot's address for pushFastTable, so it must run
// after the tables exist or the slot would hold nil.
void setFastTable(lua_State* L, char* slot, const char* key)
{
    lua_pushlightuserdata(L, slot);
    getRegistryField(L, key);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Creates the metatable of a type when missing; returns whether it is new. Leaves it pushed.
bool newClassMetatable(lua_State* L, const char* name)
{
    // luaL_newmetatable pushes the existing metatable when the name is taken, so the table is left
    // pushed in both cases.
    if (!luaL_newmetatable(L, name)) {
        return false;
    }
    // The metatable maps back to its name; isa reads this map to recognise a type's own metatable.
    lua_pushvalue(L, -1);
    lua_pushstring(L, name);
    lua_rawset(L, LUA_REGISTRYINDEX);
    setClassEvents(L, -1);
    lbind_TypeIds& types = lbind_TypeIds::of(L);
    const int type = lbind_typeid(name);
    types.setMetatable(lua_topointer(L, -1), type);
    lua_pushvalue(L, -1);
    // luaL_ref pops the copy pushed just before, leaving the metatable on top for the caller.
    types.setMetatableRef(type, luaL_ref(L, LUA_REGISTRYINDEX));
    return true;
}

// Module events.
int moduleIndex(lua_State* L)
{
    // A C getter stored under the key in .get is called with no arguments and its result returned;
    // a table stored there is returned as it is; anything else reads as nil.
    rawGetField(L, 1, ".get");
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_iscfunction(L, -1)) {
            lua_call(L, 0, 1);
            return 1;
        }
        if (lua_istable(L, -1)) {
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

int moduleNewindex(lua_State* L)
{
    lua_settop(L, 3);
    if (callTableSetter(L, 1)) {
        return 0;
    }
    // A module that already had a metatable keeps it as the metatable of its new one, so that
    // older __newindex still runs here.
    if (lua_getmetatable(L, 1) && lua_getmetatable(L, -1)) {
        lua_getfield(L, -1, "__newindex");
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_pushvalue(L, 3);
            lua_call(L, 3, 0);
        }
    }
    lua_settop(L, 3);
    // Stored raw so later reads find the value directly without reaching __index.
    lua_rawset(L, 1);
    return 0;
}

} // namespace

// True when the metatable at mt has the type named by the Lua string at name among its supertypes.
bool derivesFrom(lua_State* L, int mt, int name)
{
    // The super table is keyed by metatable, and each value is a set of ancestor names, so the
    // whole check takes two raw lookups.
    pushFastTable(L, &s_superSlot, kSuper);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushvalue(L, mt);
    lua_rawget(L, -2);
    bool derived = false;
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, name);
        lua_rawget(L, -2);
        derived = lua_toboolean(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return derived;
}

// True when the metatable at mt is the type's metatable or derives from it.
bool isa(lua_State* L, int mt, const char* type)
{
    // Made absolute because the pushes below shift relative indices.
    mt = absIndex(L, mt);
    // A class metatable and its name are registered together and never replaced: a metatable
    // registered under the type's name is the type's metatable.
    lua_pushvalue(L, mt);
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool named = type && lua_type(L, -1) == LUA_TSTRING && std::strcmp(lua_tostring(L, -1), type) == 0;
    lua_pop(L, 1);
    if (named) {
        return true;
    }
    lbind_pushinterned(L, type);
    int name = lua_gettop(L);
    lua_pushvalue(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
    // The raw comparison also accepts a metatable whose name map holds a different string.
    bool result = lua_rawequal(L, -1, mt) || (lua_isstring(L, name) && derivesFrom(L, mt, name));
    lua_settop(L, name - 1);
    return result;
}

void addSuper(lua_State* L, const char* type, const char* base)
{
    lbind_TypeIds::of(L).addSuper(lbind_typeid(type), lbind_typeid(base));
    getRegistryField(L, kSuper);
    // The type's metatable is its key in the super table.
    lua_getfield(L, LUA_REGISTRYINDEX, type);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_getfield(L, LUA_REGISTRYINDEX, type);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, base);
    // Every supertype of the base is also one of the type.
    lua_getfield(L, LUA_REGISTRYINDEX, base);
    lua_rawget(L, -3);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            // The key is duplicated so that one copy stays on the stack for lua_next while the
            // other is stored with the value.
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, -5);
        }
    }
    lua_pop(L, 3);
}

} // namespace lbindcore

void lbind_open(lua_State* L)
{
    int top = lua_gettop(L);
    lbindcore::getRegistryField(L, lbindcore::kOpened);
    // A second call on the same state returns here and changes nothing.
    bool opened = lua_toboolean(L, -1);
    lua_pop(L, 1);
    if (opened) {
        return;
    }
    lua_pushboolean(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, lbindcore::kOpened);

    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, lbindcore::kValueRoot);
    lua_newtable(L);
    // Weak values let a ubox entry go once nothing else holds its userdata.
    lua_newtable(L);
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, lbindcore::kUbox);
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, lbindcore::kSuper);
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, lbindcore::kGc);

    lbindcore::setFastTable(L, &lbindcore::s_valueRootSlot, lbindcore::kValueRoot);
    lbindcore::setFastTable(L, &lbindcore::s_uboxSlot, lbindcore::kUbox);
    lbindcore::setFastTable(L, &lbindcore::s_superSlot, lbindcore::kSuper);
    lbindcore::setFastTable(L, &lbindcore::s_gcSlot, lbindcore::kGc);

    lbindcore::getRegistryField(L, lbindcore::kGc);
    lbindcore::getRegistryField(L, lbindcore::kSuper);
    // The gc and super tables become the upvalues of classGc.
    lua_pushcclosure(L, lbindcore::classGc, 2);
    lua_setfield(L, LUA_REGISTRYINDEX, lbindcore::kGcEvent);

    // The common class is the base of every class registered without one.
    lbindcore::newClassMetatable(L, lbindcore::kCommonClass);
    lua_pop(L, 1);

    lbindcore::openScriptFunctions(L);
    lua_settop(L, top);
}

void lbind_usertype(lua_State* L, const char* name)
{
    std::string twin = lbindcore::constName(name);
    bool twinNew = lbindcore::newClassMetatable(L, twin.c_str());
    // The twin is made first, so the type's metatable ends up on top when the two are popped.
    bool typeNew = lbindcore::newClassMetatable(L, name);
    lua_pop(L, 2);
    // The twin becomes a supertype only when both were just made, so repeated calls add nothing; a
    // T is then accepted where a const T is wanted.
    if (twinNew && typeNew) {
        lbindcore::addSuper(L, name, twin.c_str());
    }
}

void lbind_module(lua_State* L, const char* name, bool hasVariables)
{
    if (name) {
        lua_getfield(L, -1, name);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, name);
        }
    } else {
        // A null name stands for the globals table.
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
    if (hasVariables) {
        bool hasModuleMt = false;
        if (lua_getmetatable(L, -1)) {
            lua_getfield(L, -1, "__index");
            // A module whose __index is already moduleIndex keeps its metatable, so repeated calls
            // install it only once.
            hasModuleMt = lua_tocfunction(L, -1) == lbindcore::moduleIndex;
            lua_pop(L, 2);
        }
        if (!hasModuleMt) {
            lua_newtable(L);
            lua_pushcfunction(L, lbindcore::moduleIndex);
            lua_setfield(L, -2, "__index");
            lua_pushcfunction(L, lbindcore::moduleNewindex);
            lua_setfield(L, -2, "__newindex");
            if (lua_getmetatable(L, -2)) {
                lua_setmetatable(L, -2);
            }
            lua_setmetatable(L, -2);
        }
    }
    // Pops the module and leaves the parent table on top.
    lua_pop(L, 1);
}

void lbind_beginmodule(lua_State* L, const char* name)
{
    if (!name) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        return;
    }
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, ".isclass");
        bool isClass = lua_toboolean(L, -1);
        lua_pop(L, 1);
        // For a class table, its metatable replaces it on the stack, so members land in the
        // metatable.
        if (isClass && lua_getmetatable(L, -1)) {
            lua_remove(L, -2);
        }
    }
}

void lbind_endmodule(lua_State* L)
{
    lua_pop(L, 1);
}

void lbind_cclass(
    lua_State* L, const char* luaName, const char* typeName, const char* baseName, lua_CFunction collector)
{
    // Caches are dropped because the class chain is about to change.
    lbindcore::dropMemberCaches(L);
    std::string twin = lbindcore::constName(typeName);
    bool hasBase = baseName && *baseName;
    // Without a base, both the type and its twin derive from the common class.
    std::string baseTwin = hasBase ? lbindcore::constName(baseName) : std::string(lbindcore::kCommonClass);
    const char* base = hasBase ? baseName : lbindcore::kCommonClass;

    lua_getfield(L, LUA_REGISTRYINDEX, typeName);
    int mt = lua_gettop(L);
    if (!lua_istable(L, mt)) {
        lua_pop(L, 1);
        lbind_usertype(L, typeName);
        // Pushed back at the same index, so mt still refers to it.
        lua_getfield(L, LUA_REGISTRYINDEX, typeName);
    }
    lua_getfield(L, LUA_REGISTRYINDEX, twin.c_str());
    int twinMt = lua_gettop(L);

    // The type derives from the base; a type given no base keeps a parent it already has.
    bool keepParent = !hasBase && lua_getmetatable(L, mt);
    if (keepParent) {
        lua_pop(L, 1);
    } else {
        lua_getfield(L, LUA_REGISTRYINDEX, base);
        lua_setmetatable(L, mt);
    }
    lua_getfield(L, LUA_REGISTRYINDEX, base);
    // A class shares the ubox table of its base; a class on the common class gets a new weak one.
    lbindcore::rawGetField(L, -1, lbindcore::kUbox);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_newtable(L);
        lua_pushstring(L, "v");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    lua_pushstring(L, lbindcore::kUbox);
    lua_pushvalue(L, -2);
    lua_rawset(L, mt);
    lua_pushstring(L, lbindcore::kUbox);
    // The key moves below the table so that one rawset consumes both and leaves the base metatable
    // to pop.
    lua_insert(L, -2);
    lua_rawset(L, twinMt);
    lua_pop(L, 1);

    // The const twin derives from the type.
    lua_pushvalue(L, mt);
    // Lookups that miss in the twin fall through to the type's metatable.
    lua_setmetatable(L, twinMt);
    if (hasBase) {
        lbindcore::addSuper(L, typeName, baseName);
        // With B on A, B gains A and const B gains const A as supertypes.
        lbindcore::addSuper(L, twin.c_str(), baseTwin.c_str());
    }
    if (collector) {
        // Raw: a plain assignment would reach the base class's __newindex.
        lua_pushstring(L, ".collector");
        lua_pushcfunction(L, collector);
        lua_rawset(L, mt);
        lua_pushstring(L, ".collector");
        lua_pushcfunction(L, collector);
        lua_rawset(L, twinMt);
    }

    // The class table scripts see.
    lua_newtable(L);
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, ".isclass");
    lua_pushvalue(L, mt);
    lua_setmetatable(L, -2);
    // mt - 1 is the module table that was on top when the call began.
    lua_setfield(L, mt - 1, luaName);
    // Restores the stack to the module table.
    lua_settop(L, mt - 1);
}

void lbind_function(lua_State* L, const char* name, lua_CFunction func)
{
    lbindcore::dropMemberCaches(L);
    lua_pushstring(L, name);
    lua_pushcfunction(L, func);
    lua_rawset(L, -3);
}

void lbind_constant(lua_State* L, const char* name, lua_Number value)
{
    lbindcore::dropMemberCaches(L);
    lua_pushstring(L, name);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

void lbind_variable(lua_State* L, const char* name, lua_CFunction getter, lua_CFunction setter)
{
    lbindcore::dropMemberCaches(L);
    // The getter goes into the .get table and the setter into .set, each table made raw on the
    // target when missing; a null function is skipped.
    const char* fields[] = { ".get", ".set" };
    lua_CFunction funcs[] = { getter, setter };
    for (int i = 0; i < 2; ++i) {
        if (!funcs[i]) {
            continue;
        }
        lbindcore::rawGetField(L, -1, fields[i]);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushstring(L, fields[i]);
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        lua_pushcfunction(L, funcs[i]);
        lua_setfield(L, -2, name);
        lua_pop(L, 1);
    }
}

int lbind_dobuffer(lua_State* L, const char* bytes, size_t length, const char* chunkName)
{
    // Returns 0 on success, or the status of the failed load or call, with its message left on the
    // stack.
    int status = luaL_loadbuffer(L, bytes, length, chunkName);
    if (status == 0) {
        status = lua_pcall(L, 0, 0, 0);
    }
    return status;
}

} // namespace lark

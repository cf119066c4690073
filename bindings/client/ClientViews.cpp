#include "ClientViews.h"

#include "BindSupport.h"
#include "base/LKObject.h"
#include "script/lbind.h"

#include <lauxlib.h>
#include <lua.h>

namespace lark::client {

namespace {

// The registry key of the bonds table: view (weak key) to what it keeps alive.
char s_bondsKey;
const char* const kBondType = "lark.client.bond";

// What a view's value holds on to: a reference to release, and an object whose script records go
// with the value.
struct Bond {
    LKObject* released;
    LKObject* forgotten;
};

// Lua has let go of the object's value. Its id records go too, unless the object has a live value
// again (pushed meanwhile by another road), so that a later push makes a fresh one.
void forget(lua_State* L, LKObject* object)
{
    const int refid = object->m_nScriptID;
    if (refid == 0)
        return;
    const int top = lua_gettop(L);
    bool live = false;
    lua_getfield(L, LUA_REGISTRYINDEX, "lbindfix_refid_type_mapping");
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, refid);
        if (lua_isstring(L, -1)) {
            lua_rawget(L, LUA_REGISTRYINDEX);
            if (lua_istable(L, -1))
                lua_getfield(L, -1, "lbind_ubox");
            if (!lua_istable(L, -1))
                lua_getfield(L, LUA_REGISTRYINDEX, "lbind_ubox");
            if (lua_istable(L, -1)) {
                lua_pushlightuserdata(L, object);
                lua_rawget(L, -2);
                live = lua_type(L, -1) == LUA_TUSERDATA;
            }
        }
    }
    lua_settop(L, top);
    if (live)
        return;
    for (const char* table : { "lbindfix_refid_ptr_mapping", "lbindfix_refid_type_mapping" }) {
        lua_getfield(L, LUA_REGISTRYINDEX, table);
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            lua_rawseti(L, -2, refid);
        }
        lua_pop(L, 1);
    }
    object->m_nScriptID = 0;
}

int collectBond(lua_State* L)
{
    auto* bond = static_cast<Bond*>(luaL_checkudata(L, 1, kBondType));
    LKObject* forgotten = bond->forgotten;
    LKObject* released = bond->released;
    bond->forgotten = nullptr;
    bond->released = nullptr;
    if (forgotten)
        forget(L, forgotten);
    if (released)
        released->release();
    return 0;
}

void pushBonds(lua_State* L)
{
    lua_pushlightuserdata(L, &s_bondsKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushstring(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, &s_bondsKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    if (luaL_newmetatable(L, kBondType)) {
        lua_pushcfunction(L, collectBond);
        lua_setfield(L, -2, "__gc");
    }
    lua_pop(L, 1);
}

// Whether the value on top already has a bond; pushes the bonds table above it either way.
bool hasBond(lua_State* L)
{
    pushBonds(L);
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    const bool bonded = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return bonded;
}

// Bonds the value below the bonds table (both on the stack) to a new bond; pops the bonds table.
void addBond(lua_State* L, LKObject* released, LKObject* forgotten)
{
    lua_pushvalue(L, -2);
    auto* bond = static_cast<Bond*>(lua_newuserdata(L, sizeof(Bond)));
    bond->released = released;
    bond->forgotten = forgotten;
    luaL_getmetatable(L, kBondType);
    lua_setmetatable(L, -2);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

} // namespace

void pushOwnedObject(lua_State* L, LKObject* object, const char* type)
{
    bindgen::pushobject(L, object, type);
    if (lua_type(L, -1) != LUA_TUSERDATA) {
        // No class to push it under: the reference has nobody to hold it.
        if (object)
            object->release();
        return;
    }
    lbind_remove_value_from_root(L, object);
    if (hasBond(L)) {
        lua_pop(L, 1);
        return;
    }
    addBond(L, object, object);
}

void disown(lua_State* L, int index)
{
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    pushBonds(L);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1)) {
        luaL_getmetatable(L, kBondType);
        if (lua_rawequal(L, -1, -2)) {
            auto* bond = static_cast<Bond*>(lua_touserdata(L, -3));
            bond->released = nullptr;
            bond->forgotten = nullptr;
        }
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    lua_pushvalue(L, index);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void pushObjectView(lua_State* L, void* address, const char* type, LKObject* owner)
{
    lbind_pushusertype(L, address, type);
    if (lua_type(L, -1) != LUA_TUSERDATA)
        return;
    if (hasBond(L)) {
        lua_pop(L, 1);
        return;
    }
    owner->retain();
    addBond(L, owner, nullptr);
}

void pushObjectPart(lua_State* L, LKObject* part, const char* type, LKObject* owner)
{
    bindgen::pushobject(L, part, type);
    if (lua_type(L, -1) != LUA_TUSERDATA)
        return;
    // Unanchored, so the value can go: until then it holds the owner and with it the part.
    lbind_remove_value_from_root(L, part);
    if (hasBond(L)) {
        lua_pop(L, 1);
        return;
    }
    owner->retain();
    addBond(L, owner, part);
}

void pushValueView(lua_State* L, void* address, const char* type, int ownerIndex)
{
    if (ownerIndex < 0 && ownerIndex > LUA_REGISTRYINDEX)
        ownerIndex = lua_gettop(L) + ownerIndex + 1;
    lbind_pushusertype(L, address, type);
    if (lua_type(L, -1) != LUA_TUSERDATA)
        return;
    pushBonds(L);
    lua_pushvalue(L, -2);
    lua_pushvalue(L, ownerIndex);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

} // namespace lark::client

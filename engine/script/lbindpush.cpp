// The binding runtime: pushes of native addresses (one userdata per address), the anchors that
// keep userdata alive, texts pushed without hashing, and ownership by Lua.

#include "script/lbindcore.h"

#include <cstdlib>
#include <cstring>

namespace lark {

namespace lbindcore {

namespace {

// Table of light userdata (address of a text) to the Lua string of that text.
char s_internSlot;

// The Lua string "lbind_ubox", looked up on every push.
char s_uboxNameSlot;

// Caches the Lua string of kUbox in the registry under a light-userdata key, so each push hashes
// the text once only. Leaves the string on top.
void pushUboxName(lua_State* L)
{
    lua_pushlightuserdata(L, &s_uboxNameSlot);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, kUbox);
        lua_pushlightuserdata(L, &s_uboxNameSlot);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

// Above this many cached texts the cache starts afresh: callers may pass texts from buffers
// whose address changes every time.
const lua_Number kInternLimit = 512;

} // namespace

} // namespace lbindcore

// Pushes the Lua string of text and caches it by the text's address, so repeated pushes from the
// same pointer skip hashing. A null text pushes nil.
void lbind_pushinterned(lua_State* L, const char* text)
{
    if (!text) {
        lua_pushnil(L);
        return;
    }
    lua_pushlightuserdata(L, &lbindcore::s_internSlot);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, const_cast<char*>(text));
        lua_rawget(L, -2);
        // The address may since hold another text.
        if (lua_type(L, -1) == LUA_TSTRING && std::strcmp(lua_tostring(L, -1), text) == 0) {
            lua_remove(L, -2);
            return;
        }
        lua_pop(L, 1);
        // Slot 0 of the cache counts the entries stored since the table was made, including
        // overwrites of a stale address. At 512 the table is dropped, and the branch below starts
        // a new one with a count of 1.
        lua_rawgeti(L, -1, 0);
        lua_Number count = lua_tonumber(L, -1);
        lua_pop(L, 1);
        if (count >= lbindcore::kInternLimit) {
            lua_pop(L, 1);
            lua_pushnil(L);
        } else {
            lua_pushnumber(L, count + 1);
            lua_rawseti(L, -2, 0);
        }
    }
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushnumber(L, 1);
        lua_rawseti(L, -2, 0);
        lua_pushlightuserdata(L, &lbindcore::s_internSlot);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    // Stores under the address with the cache table at -4 (table, string, key, value), then
    // removes the table so only the string is left.
    lua_pushstring(L, text);
    lua_pushlightuserdata(L, const_cast<char*>(text));
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

void lbind_pushboolean(lua_State* L, int value)
{
    lua_pushboolean(L, value);
}

void lbind_pushnumber(lua_State* L, lua_Number value)
{
    lua_pushnumber(L, value);
}

void lbind_pushstring(lua_State* L, const char* value)
{
    if (value) {
        lua_pushstring(L, value);
    } else {
        lua_pushnil(L);
    }
}

void lbind_pushuserdata(lua_State* L, void* value)
{
    if (value) {
        lua_pushlightuserdata(L, value);
    } else {
        lua_pushnil(L);
    }
}

// Pushes one userdata per address, with the class metatable registered under the interned type
// name. An unknown type pushes nothing at all, not even nil, so callers must compare stack tops.
void lbind_pushusertype(lua_State* L, void* address, const char* type)
{
    if (!address) {
        lua_pushnil(L);
        return;
    }
    lbind_pushinterned(L, type);
    int name = lua_gettop(L);
    lua_pushvalue(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_settop(L, name - 1);
        return;
    }
    int mt = lua_gettop(L);
    lbindcore::pushUboxName(L);
    lua_rawget(L, mt);
    // Uses the class metatable's own address table when it has one, otherwise the shared table.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lbindcore::pushFastTable(L, &lbindcore::s_uboxSlot, lbindcore::kUbox);
    }
    int ubox = lua_gettop(L);
    lua_pushlightuserdata(L, address);
    lua_rawget(L, ubox);
    // Reuses the existing userdata. Pushing a derived object under its base keeps the derived
    // class. Pushing it under a class its current one does not derive from retypes it to the
    // requested class.
    if (lua_type(L, -1) == LUA_TUSERDATA) {
        // Kept when its class is the requested one or derives from it.
        bool keep = false;
        if (lua_getmetatable(L, -1)) {
            keep = lua_rawequal(L, -1, mt) || lbindcore::derivesFrom(L, lua_gettop(L), name);
            lua_pop(L, 1);
        }
        if (!keep) {
            lbind_Box* box = lbindcore::boxAt(L, -1);
            if (box) {
                lbindcore::setBoxMetatable(L, box, mt);
            } else {
                lua_pushvalue(L, mt);
                lua_setmetatable(L, -2);
            }
            // The new class must learn that this userdata has a peer, or its lookups could skip
            // the peer.
            if (lbindcore::hasPeer(L, lua_gettop(L))) {
                lbindcore::markPeered(L, -1);
            }
        }
    } else {
        lua_pop(L, 1);
        // A new handle box does not own the address; it is recorded so later pushes of the address
        // return this same userdata.
        lbind_Box* box = lbindcore::newBox(L, lbind_kHandle, 0);
        box->address = address;
        lua_pushlightuserdata(L, address);
        lua_pushvalue(L, -2);
        lua_rawset(L, ubox);
        lbindcore::setBoxMetatable(L, box, mt);
    }
    // Moves the userdata into the name's slot and trims the stack, for a net push of one value.
    lua_replace(L, name);
    lua_settop(L, name);
}

void lbind_pushusertype_and_addtoroot(lua_State* L, void* address, const char* type)
{
    int top = lua_gettop(L);
    lbind_pushusertype(L, address, type);
    // Roots a copy only when something was pushed, and leaves the pushed value on top.
    if (address && lua_gettop(L) > top) {
        lua_pushvalue(L, -1);
        lbind_add_value_to_root(L, address);
    }
}

// Anchors the value on top under the address until it is removed, replacing any earlier value. The
// value is popped.
void lbind_add_value_to_root(lua_State* L, void* address)
{
    lbindcore::pushFastTable(L, &lbindcore::s_valueRootSlot, lbindcore::kValueRoot);
    lua_pushlightuserdata(L, address);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

// Returns 1 with the rooted userdata pushed, or 0 with nothing pushed.
int lbind_pushrooted(lua_State* L, void* address)
{
    lbindcore::pushFastTable(L, &lbindcore::s_valueRootSlot, lbindcore::kValueRoot);
    lua_pushlightuserdata(L, address);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_type(L, -1) != LUA_TUSERDATA) {
        lua_pop(L, 1);
        return 0;
    }
    return 1;
}

void lbind_remove_value_from_root(lua_State* L, void* address)
{
    lbindcore::pushFastTable(L, &lbindcore::s_valueRootSlot, lbindcore::kValueRoot);
    lua_pushlightuserdata(L, address);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Records the userdata's metatable under its address, with the first record winning. Returns 1
// only when newly recorded; value and view boxes, a null address, a missing metatable or an
// earlier record give 0.
int lbind_register_gc(lua_State* L, int index)
{
    index = lbindcore::absIndex(L, index);
    // Lua owns a value already; a view owns nothing it could free.
    if (const lbind_Box* box = lbindcore::boxAt(L, index)) {
        if (box->kind != lbind_kHandle) {
            return 0;
        }
    }
    void* address = lbind_tousertype(L, index, nullptr);
    if (!address || !lua_getmetatable(L, index)) {
        return 0;
    }
    lbindcore::pushFastTable(L, &lbindcore::s_gcSlot, lbindcore::kGc);
    lua_pushlightuserdata(L, address);
    lua_rawget(L, -2);
    bool registered = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!registered) {
        lua_pushlightuserdata(L, address);
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
    }
    lua_pop(L, 2);
    return !registered;
}

// Frees with free, so it fits only addresses allocated by malloc.
int lbind_default_collect(lua_State* L)
{
    std::free(lbind_tousertype(L, 1, nullptr));
    return 0;
}

} // namespace lark

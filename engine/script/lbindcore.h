#ifndef LARK_SCRIPT_LBINDCORE_H
#define LARK_SCRIPT_LBINDCORE_H

// What the files of the binding runtime share, and no binding needs: the registry keys of its
// tables, the reading of its userdata blocks, and the calls from one part into another. The parts:
//   lbindclass.cpp   the runtime's tables, registration of modules and classes, class hierarchy
//   lbindlookup.cpp  the class events: member and setter caches, field reads and assignments,
//                    peers, operators, collection
//   lbindcheck.cpp   argument checks, type names in messages, error texts, conversions
//   lbindvalue.cpp   values inside their userdata and views of storage inside an owner
//   lbindpush.cpp    pushes of native addresses, anchors, ownership by Lua
//   lbindscript.cpp  the Lua table lbind

#include "script/lbind.h"
#include "script/lbindtypes.h"

#include <lua.h>
#include <string>

namespace lark::lbindcore {

const char* const kValueRoot = "lbind_value_root";
const char* const kUbox = "lbind_ubox";
const char* const kSuper = "lbind_super";
const char* const kGc = "lbind_gc";
const char* const kGcEvent = "lbind_gc_event";
const char* const kCommonClass = "lbind_commonclass";

// The runtime's own tables are also kept under light userdata keys (the addresses of these
// bytes): looking one up costs no hashing of its string key. Defined in lbindclass.cpp.
extern char s_valueRootSlot;
extern char s_uboxSlot;
extern char s_superSlot;
extern char s_gcSlot;

inline void getRegistryField(lua_State* L, const char* key)
{
    lua_pushstring(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Pushes the registry table of key, through its light userdata slot when set.
inline void pushFastTable(lua_State* L, char* slot, const char* key)
{
    lua_pushlightuserdata(L, slot);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        getRegistryField(L, key);
    }
}

// Pushes t[key] without metamethods.
inline void rawGetField(lua_State* L, int t, const char* key)
{
    t = t < 0 && t > LUA_REGISTRYINDEX ? lua_gettop(L) + t + 1 : t;
    lua_pushstring(L, key);
    lua_rawget(L, t);
}

// Assignment through a ".set" table: calls the C setter the table at index t keeps there for the key
// at 2, with the receiver at 1 and the value at 3. False, with the stack as it was, when there is none.
inline bool callTableSetter(lua_State* L, int t)
{
    rawGetField(L, t, ".set");
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_iscfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            return true;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return false;
}

inline int absIndex(lua_State* L, int index)
{
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

inline bool isAbsent(lua_State* L, int index)
{
    return lua_isnone(L, absIndex(L, index));
}

// Marks the blocks the runtime made, so that another library's userdata is never read as one.
inline constexpr unsigned short kBoxMagic = lbind_kBoxMagic;

inline lbind_Box* boxAt(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(lbind_Box)) {
        return nullptr;
    }
    auto* box = static_cast<lbind_Box*>(lua_touserdata(L, index));
    return box->magic == kBoxMagic ? box : nullptr;
}

// A view reads as null as soon as any owner up its chain does.
inline void* addressOf(const lbind_Box* box)
{
    for (const lbind_Box* b = box; b; b = b->owner) {
        if (!b->address) {
            return nullptr;
        }
        if (b->kind != lbind_kView) {
            break;
        }
    }
    return box->address;
}

// Pushes a new userdata of the runtime with room for extra bytes after its box, without peer.
inline lbind_Box* newBox(lua_State* L, unsigned char kind, size_t extra)
{
    auto* box = static_cast<lbind_Box*>(lua_newuserdata(L, sizeof(lbind_Box) + extra));
    *box = lbind_Box { nullptr, 0, kBoxMagic, kind, 0, nullptr, nullptr, 0 };
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, -2);
    return box;
}

// Gives the box on top the metatable at mt (absolute), and notes its type in the box.
inline void setBoxMetatable(lua_State* L, lbind_Box* box, int mt)
{
    lua_pushvalue(L, mt);
    lua_setmetatable(L, -2);
    box->type = lbind_TypeIds::of(L).typeOf(lua_topointer(L, mt));
}

inline int fail(lbind_Error* err, int index, const char* type)
{
    if (err) {
        err->index = index;
        err->array = 0;
        err->type = type;
    }
    return 0;
}

// Raises the text exactly as given, without a position prefix.
inline int raise(lua_State* L, const char* message)
{
    lua_pushstring(L, message);
    return lua_error(L);
}

inline bool hasPeer(lua_State* L, int ud)
{
    lua_getfenv(L, ud);
    bool peer = lua_istable(L, -1) && !lua_rawequal(L, -1, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    return peer;
}

// Pushes the table kept in the table at t under the light key, made (weak as mode says, when it
// is not null) when missing; true when it was made.
inline bool pushKeyedTable(lua_State* L, int t, void* key, const char* mode)
{
    t = absIndex(L, t);
    lua_pushlightuserdata(L, key);
    lua_rawget(L, t);
    if (lua_istable(L, -1)) {
        return false;
    }
    lua_pop(L, 1);
    lua_newtable(L);
    if (mode) {
        lua_createtable(L, 0, 1);
        lua_pushstring(L, mode);
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    lua_pushlightuserdata(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, t);
    return true;
}

inline std::string constName(const char* name)
{
    return std::string("const ") + std::string(name).substr(0, 120);
}

// Class hierarchy (lbindclass.cpp).
// True when the metatable at mt has the type named by the Lua string at name among its supertypes.
bool derivesFrom(lua_State* L, int mt, int name);
// True when the metatable at mt is the type's metatable or derives from it.
bool isa(lua_State* L, int mt, const char* type);
void addSuper(lua_State* L, const char* type, const char* base);

// Class events (lbindlookup.cpp).
int classIndex(lua_State* L);
int classNewindex(lua_State* L);
// __gc of every class, with lbind_gc and lbind_super as its upvalues.
int classGc(lua_State* L);
// Sets the class events on the metatable at mt, each class with caches of its own.
void setClassEvents(lua_State* L, int mt);
// Drops every class's member and setter caches: a class or its chain has changed.
void dropMemberCaches(lua_State* L);
// The userdata at index has a peer now: its class looks in peers from here on.
void markPeered(lua_State* L, int index);

// The Lua table lbind and the debug library's setfenv (lbindscript.cpp).
void openScriptFunctions(lua_State* L);

} // namespace lark::lbindcore

#endif

#include "script/lbind.h"

#include "script/lbindtypes.h"

#include <cstdlib>
#include <cstring>
#include <lauxlib.h>
#include <lualib.h>
#include <string>

namespace lark {

namespace {

const char* const kOpened = "lbind_opened";
const char* const kValueRoot = "lbind_value_root";
const char* const kUbox = "lbind_ubox";
const char* const kSuper = "lbind_super";
const char* const kGc = "lbind_gc";
const char* const kGcEvent = "lbind_gc_event";
const char* const kCommonClass = "lbind_commonclass";

void getRegistryField(lua_State* L, const char* key)
{
    lua_pushstring(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// The runtime's own tables are also kept under light userdata keys (the addresses of these
// bytes): looking one up costs no hashing of its string key.
char s_valueRootSlot;
char s_uboxSlot;
char s_superSlot;
char s_gcSlot;
// Table of light userdata (address of a text) to the Lua string of that text.
char s_internSlot;

// The Lua string "lbind_ubox", looked up on every push.
char s_uboxNameSlot;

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

void setFastTable(lua_State* L, char* slot, const char* key)
{
    lua_pushlightuserdata(L, slot);
    getRegistryField(L, key);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the registry table of key, through its light userdata slot when set.
void pushFastTable(lua_State* L, char* slot, const char* key)
{
    lua_pushlightuserdata(L, slot);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        getRegistryField(L, key);
    }
}

// Pushes t[key] without metamethods.
void rawGetField(lua_State* L, int t, const char* key)
{
    t = t < 0 && t > LUA_REGISTRYINDEX ? lua_gettop(L) + t + 1 : t;
    lua_pushstring(L, key);
    lua_rawget(L, t);
}

int absIndex(lua_State* L, int index)
{
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

bool isAbsent(lua_State* L, int index)
{
    return lua_isnone(L, absIndex(L, index));
}

// Marks the blocks the runtime made, so that another library's userdata is never read as one.
constexpr unsigned short kBoxMagic = lbind_kBoxMagic;

lbind_Box* boxAt(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(lbind_Box)) {
        return nullptr;
    }
    auto* box = static_cast<lbind_Box*>(lua_touserdata(L, index));
    return box->magic == kBoxMagic ? box : nullptr;
}

// A view reads as null as soon as any owner up its chain does.
void* addressOf(const lbind_Box* box)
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
lbind_Box* newBox(lua_State* L, unsigned char kind, size_t extra)
{
    auto* box = static_cast<lbind_Box*>(lua_newuserdata(L, sizeof(lbind_Box) + extra));
    *box = lbind_Box { nullptr, 0, kBoxMagic, kind, 0, nullptr, nullptr, 0 };
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, -2);
    return box;
}

// Gives the box on top the metatable at mt (absolute), and notes its type in the box.
void setBoxMetatable(lua_State* L, lbind_Box* box, int mt)
{
    lua_pushvalue(L, mt);
    lua_setmetatable(L, -2);
    box->type = lbind_TypeIds::of(L).typeOf(lua_topointer(L, mt));
}

int fail(lbind_Error* err, int index, const char* type)
{
    if (err) {
        err->index = index;
        err->array = 0;
        err->type = type;
    }
    return 0;
}

// Raises the text exactly as given, without a position prefix.
int raise(lua_State* L, const char* message)
{
    lua_pushstring(L, message);
    return lua_error(L);
}

bool hasPeer(lua_State* L, int ud)
{
    lua_getfenv(L, ud);
    bool peer = lua_istable(L, -1) && !lua_rawequal(L, -1, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    return peer;
}

// True when the metatable at mt has the type named by the Lua string at name among its supertypes.
bool derivesFrom(lua_State* L, int mt, int name)
{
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
    bool result = lua_rawequal(L, -1, mt) || (lua_isstring(L, name) && derivesFrom(L, mt, name));
    lua_settop(L, name - 1);
    return result;
}

void addSuper(lua_State* L, const char* type, const char* base)
{
    lbind_TypeIds::of(L).addSuper(lbind_typeid(type), lbind_typeid(base));
    getRegistryField(L, kSuper);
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
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, -5);
        }
    }
    lua_pop(L, 3);
}

// Members found up a class's chain are kept in a cache table, the first upvalue of the class
// metatable's __index (the second is the metatable itself): a method of a base class costs one
// more lookup, not a walk. Only raw fields are kept (never what a getter gives), and every change
// of a class metatable or of the chain drops all caches. A variable's getter found for a userdata
// is kept as a getter cell, which the lookup of a userdata (after its peer) calls directly rather
// than through Lua.
// Registry: the array of class metatables that have a cache.
char s_cachedClassesSlot;

int classIndex(lua_State* L);
int classNewindex(lua_State* L);

// Pushes the __index closure of the class metatable at mt, in either mode; false (nothing
// pushed) when its __index is not the runtime's.
bool pushIndexClosure(lua_State* L, int mt)
{
    lua_pushstring(L, "__index");
    lua_rawget(L, mt);
    if (lua_istable(L, -1) && lua_getmetatable(L, -1)) {
        // Member-table mode: the closure is kept in the member table's own metatable.
        lua_pushstring(L, "fn");
        lua_rawget(L, -2);
        lua_replace(L, -3);
        lua_pop(L, 1);
    }
    if (lua_tocfunction(L, -1) == classIndex) {
        return true;
    }
    lua_pop(L, 1);
    return false;
}

// Pushes the __newindex closure of the class metatable at mt; false (nothing pushed) when its
// __newindex is not the runtime's.
bool pushNewindexClosure(lua_State* L, int mt)
{
    lua_pushstring(L, "__newindex");
    lua_rawget(L, mt);
    if (lua_tocfunction(L, -1) == classNewindex) {
        return true;
    }
    lua_pop(L, 1);
    return false;
}

// Puts the class metatable at mt back to its __index function with empty caches: what it had
// cached, or the members its table mode answered, may no longer be what the chain says.
void resetClass(lua_State* L, int mt)
{
    if (pushNewindexClosure(L, mt)) {
        lua_newtable(L);
        lua_setupvalue(L, -2, 1);
        lua_pop(L, 1);
    }
    if (!pushIndexClosure(L, mt)) {
        return;
    }
    const int fn = lua_gettop(L);
    lua_getupvalue(L, fn, 1);
    lua_newtable(L);
    if (lua_getmetatable(L, -2)) {
        lua_setmetatable(L, -2);
    }
    lua_setupvalue(L, fn, 1);
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_setupvalue(L, fn, 3);
    lua_pushstring(L, "__index");
    lua_pushvalue(L, fn);
    lua_rawset(L, mt);
    lua_pop(L, 1);
}

void dropMemberCaches(lua_State* L)
{
    lua_pushlightuserdata(L, &s_cachedClassesSlot);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const int list = lua_gettop(L);
    const int count = static_cast<int>(lua_objlen(L, list));
    if (count == 0) {
        lua_pop(L, 1);
        return;
    }
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, list, i);
        if (lua_istable(L, -1)) {
            resetClass(L, lua_gettop(L));
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_pushlightuserdata(L, &s_cachedClassesSlot);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the table kept in the table at t under the light key, made (weak as mode says, when it
// is not null) when missing; true when it was made.
bool pushKeyedTable(lua_State* L, int t, void* key, const char* mode)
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

// The cache of this __index is the class metatable at mt's own (a copy of the function elsewhere
// must not read or fill it).
bool ownsCache(lua_State* L, int mt)
{
    return lua_rawequal(L, mt, lua_upvalueindex(2));
}

// A cached getter or setter: a userdata of exactly this size that points at itself, which no raw
// member of a class can be. Its function is a C function without upvalues, called directly.
struct AccessorCell {
    lua_CFunction fn;
    const AccessorCell* self;
};

const AccessorCell* accessorCell(lua_State* L, int index)
{
    const auto* cell = static_cast<const AccessorCell*>(lua_touserdata(L, index));
    return cell && lua_objlen(L, index) == sizeof(AccessorCell) && cell->self == cell ? cell : nullptr;
}

// Pushes a cell for the C function at fn; false (nothing pushed) for a closure, which called
// directly would read the caller's upvalues instead of its own.
bool pushAccessorCell(lua_State* L, int fn)
{
    if (lua_getupvalue(L, fn, 1)) {
        lua_pop(L, 1);
        return false;
    }
    auto* cell = static_cast<AccessorCell*>(lua_newuserdata(L, sizeof(AccessorCell)));
    cell->fn = lua_tocfunction(L, fn);
    cell->self = cell;
    return true;
}

// Pushes the cached member of the class metatable at mt for the key at 2; nothing when not cached.
bool pushCachedMember(lua_State* L, int mt)
{
    if (!ownsCache(L, mt)) {
        return false;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    // A getter cell answers only a userdata, in indexUserdata.
    if (lua_isnil(L, -1) || accessorCell(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// Lists the class metatable at mt among those whose caches a change of any class drops.
void listCachedClass(lua_State* L, int mt)
{
    pushKeyedTable(L, LUA_REGISTRYINDEX, &s_cachedClassesSlot, nullptr);
    lua_pushvalue(L, mt);
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pop(L, 1);
}

// Registry: class metatables some of whose userdata have (or had) a peer table. Their lookups
// must look in the peer first, which only the __index function does.
char s_peeredSlot;

// True when every lookup on a userdata of the class metatable at mt can be a plain table lookup:
// none of its userdata has a peer, and nothing up its chain answers by the receiver (variables,
// numeric indexing) or by a number key.
bool tableLookupFits(lua_State* L, int mt)
{
    lua_pushlightuserdata(L, &s_peeredSlot);
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool fits = true;
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, mt);
        lua_rawget(L, -2);
        fits = lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_pushvalue(L, mt);
    for (int depth = 0; fits && lua_istable(L, -1); ++depth) {
        const int t = lua_gettop(L);
        for (const char* key : { ".get", ".geti" }) {
            rawGetField(L, t, key);
            fits = fits && lua_isnil(L, -1);
            lua_pop(L, 1);
        }
        lua_pushnil(L);
        while (fits && lua_next(L, t)) {
            fits = lua_type(L, -2) != LUA_TNUMBER;
            lua_pop(L, 1);
        }
        if (!fits) {
            lua_pop(L, 1); // the key the walk stopped at
        }
        // A chain that ends in a metatable that is not ours answers in ways we cannot copy.
        if (fits && !pushIndexClosure(L, t)) {
            fits = false;
        } else if (fits) {
            lua_pop(L, 1);
        }
        if (!lua_getmetatable(L, t)) {
            lua_pushnil(L);
        }
        lua_remove(L, t);
        fits = fits && depth < 64;
    }
    lua_pop(L, 1);
    return fits;
}

// The receiver at 1, a userdata without peer of this __index's own class, is looked up: the
// first time, the class switches to member-table mode when it fits (its __index becomes the
// cache table, whose misses the chain walk below fills), so later lookups make no native call.
void promoteClass(lua_State* L, int mt)
{
    if (lua_type(L, lua_upvalueindex(3)) != LUA_TNIL) {
        return; // judged
    }
    lua_pushboolean(L, 1);
    lua_replace(L, lua_upvalueindex(3));
    if (!tableLookupFits(L, mt)) {
        return;
    }
    listCachedClass(L, mt);
    lua_pushstring(L, "__index");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_rawset(L, mt);
}

// __index of a class's cache table in member-table mode (upvalue: the class metatable): finds the
// key up the chain as indexUserdata does for raw members, and keeps string keys found.
int memberMiss(lua_State* L)
{
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    while (lua_istable(L, -1)) {
        const int mt = lua_gettop(L);
        lua_pushvalue(L, 2);
        lua_rawget(L, mt);
        if (!lua_isnil(L, -1)) {
            if (lua_type(L, 2) == LUA_TSTRING) {
                lua_pushvalue(L, 2);
                lua_pushvalue(L, -2);
                lua_rawset(L, 1);
            }
            return 1;
        }
        lua_pop(L, 1);
        if (!lua_getmetatable(L, mt)) {
            break;
        }
        lua_remove(L, mt);
    }
    lua_pushnil(L);
    return 1;
}

// The userdata at index has a peer now: its class looks in peers from here on.
void markPeered(lua_State* L, int index)
{
    index = absIndex(L, index);
    if (!lua_getmetatable(L, index)) {
        return;
    }
    const int mt = lua_gettop(L);
    pushKeyedTable(L, LUA_REGISTRYINDEX, &s_peeredSlot, nullptr);
    lua_pushvalue(L, mt);
    lua_rawget(L, -2);
    const bool known = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!known) {
        lua_pushvalue(L, mt);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        resetClass(L, mt);
    }
    lua_settop(L, mt - 1);
}

// Keeps the value on top as the member of the class metatable at mt for the key at 2.
void cacheMember(lua_State* L, int mt)
{
    if (!ownsCache(L, mt)) {
        return;
    }
    lua_pushnil(L);
    if (lua_next(L, lua_upvalueindex(1))) {
        lua_pop(L, 2);
    } else {
        // The first entry: the cache is listed to be dropped.
        listCachedClass(L, mt);
    }
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, lua_upvalueindex(1));
}

// Keeps the getter at getter (a C function without upvalues) as what the class metatable at mt
// answers a userdata for the string key at 2.
void cacheGetter(lua_State* L, int mt, int getter)
{
    if (!ownsCache(L, mt) || lua_type(L, 2) != LUA_TSTRING || !pushAccessorCell(L, getter)) {
        return;
    }
    cacheMember(L, mt);
    lua_pop(L, 1);
}

// Walks the metatable chain of the userdata at 1 for key; pushes the answer.
int indexUserdata(lua_State* L)
{
    // Every method call comes here: no value is popped that the return leaves behind anyway.
    lua_getfenv(L, 1);
    const bool peer = !lua_rawequal(L, -1, LUA_REGISTRYINDEX) && lua_istable(L, -1);
    if (peer) {
        // The peer first, by an ordinary lookup; then the class, as for any userdata.
        lua_pushvalue(L, 2);
        lua_gettable(L, -2);
        if (!lua_isnil(L, -1)) {
            return 1;
        }
        lua_pop(L, 1);
    }
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    const int classMt = lua_gettop(L);
    if (peer && lua_type(L, 2) != LUA_TNUMBER) {
        // A method of the class itself: the common call on an object with a peer.
        lua_pushvalue(L, 2);
        lua_rawget(L, classMt);
        if (!lua_isnil(L, -1)) {
            return 1;
        }
        lua_pop(L, 1);
    }
    // The cache next: it holds what the walk below found, getters included.
    if (ownsCache(L, classMt)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(1));
        if (const AccessorCell* cell = accessorCell(L, -1)) {
            // A field read: the getter runs on the receiver and key as if Lua had called it.
            const lua_CFunction get = cell->fn;
            lua_settop(L, 2);
            return get(L);
        }
        if (!lua_isnil(L, -1)) {
            if (!peer) {
                promoteClass(L, classMt);
            }
            return 1;
        }
        lua_pop(L, 1);
        if (!peer) {
            promoteClass(L, classMt);
        }
    }
    const bool numeric = lua_type(L, 2) == LUA_TNUMBER;
    while (lua_istable(L, -1)) {
        int mt = lua_gettop(L);
        if (numeric) {
            rawGetField(L, mt, ".geti");
            if (lua_isfunction(L, -1)) {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 2);
                lua_call(L, 2, 1);
                return 1;
            }
            lua_pop(L, 1);
        } else {
            lua_pushvalue(L, 2);
            lua_rawget(L, mt);
            if (!lua_isnil(L, -1)) {
                if (lua_type(L, 2) == LUA_TSTRING) {
                    cacheMember(L, classMt);
                }
                return 1;
            }
            lua_pop(L, 1);
            rawGetField(L, mt, ".get");
            if (lua_istable(L, -1)) {
                lua_pushvalue(L, 2);
                lua_rawget(L, -2);
                if (lua_iscfunction(L, -1)) {
                    cacheGetter(L, classMt, lua_gettop(L));
                    lua_pushvalue(L, 1);
                    lua_pushvalue(L, 2);
                    lua_call(L, 2, 1);
                    return 1;
                }
                if (lua_istable(L, -1)) {
                    // An array field: a proxy kept in the peer under the key.
                    int entry = lua_gettop(L);
                    lua_newtable(L);
                    lua_pushlightuserdata(L, lbind_tousertype(L, 1, nullptr));
                    lua_setfield(L, -2, ".self");
                    lua_pushvalue(L, entry);
                    lua_setmetatable(L, -2);
                    if (!hasPeer(L, 1)) {
                        lua_newtable(L);
                        lbind_setpeer(L, 1);
                    }
                    lua_getfenv(L, 1);
                    lua_pushvalue(L, 2);
                    lua_pushvalue(L, -3);
                    lua_rawset(L, -3);
                    lua_pop(L, 1);
                    return 1;
                }
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        if (!lua_getmetatable(L, mt)) {
            break;
        }
        if (mt != classMt) {
            lua_remove(L, mt);
        }
    }
    lua_pushnil(L);
    return 1;
}

int indexClassTable(lua_State* L)
{
    lua_getmetatable(L, 1);
    const int classMt = lua_gettop(L);
    const bool cacheable = lua_istable(L, classMt) && lua_type(L, 2) == LUA_TSTRING;
    if (cacheable) {
        lua_pushvalue(L, 2);
        lua_rawget(L, classMt);
        if (!lua_isnil(L, -1)) {
            return 1;
        }
        lua_pop(L, 1);
        if (pushCachedMember(L, classMt)) {
            return 1;
        }
    }
    while (lua_istable(L, -1)) {
        int mt = lua_gettop(L);
        lua_pushvalue(L, 2);
        lua_rawget(L, mt);
        if (!lua_isnil(L, -1)) {
            if (mt != classMt && cacheable) {
                cacheMember(L, classMt);
            }
            return 1;
        }
        lua_pop(L, 1);
        rawGetField(L, mt, ".get");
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
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        if (!lua_getmetatable(L, mt)) {
            break;
        }
        if (mt != classMt) {
            lua_remove(L, mt);
        }
    }
    lua_pushnil(L);
    return 1;
}

int classIndex(lua_State* L)
{
    switch (lua_type(L, 1)) {
    case LUA_TUSERDATA:
        return indexUserdata(L);
    case LUA_TTABLE:
        return indexClassTable(L);
    default:
        lua_pushnil(L);
        return 1;
    }
}

// Setters found up a class's chain are kept in a cache table, the first upvalue of the class
// metatable's __newindex (the second is the metatable itself, the third whether the class is known
// to look in peers): a C setter as a cell called directly, false for a key no setter takes. The
// caches are dropped with the member caches.

// Keeps the value on top as what the class metatable at mt (the __newindex's own) answers an
// assignment to the string key at 2.
void cacheSetter(lua_State* L, int mt)
{
    lua_pushnil(L);
    if (lua_next(L, lua_upvalueindex(1))) {
        lua_pop(L, 2);
    } else {
        listCachedClass(L, mt); // the first entry: the cache is listed to be dropped
    }
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, lua_upvalueindex(1));
}

// Stores the assignment to the userdata at 1 in its peer, made when it has none.
int storeInPeer(lua_State* L, bool owned)
{
    lua_settop(L, 3);
    lua_getfenv(L, 1);
    if (lua_rawequal(L, -1, LUA_REGISTRYINDEX) || !lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lbind_setpeer(L, 1);
    } else if (!owned || !lua_toboolean(L, lua_upvalueindex(3))) {
        // A peer set some way the runtime did not see: the class looks in peers from now on.
        markPeered(L, 1);
        if (owned) {
            lua_pushboolean(L, 1);
            lua_replace(L, lua_upvalueindex(3));
        }
    }
    lua_insert(L, 2);
    lua_rawset(L, 2);
    return 0;
}

int newindexUserdata(lua_State* L)
{
    lua_settop(L, 3);
    if (!lua_getmetatable(L, 1)) {
        return storeInPeer(L, false);
    }
    const int classMt = 4;
    const bool owned = lua_rawequal(L, classMt, lua_upvalueindex(2));
    if (lua_type(L, 2) == LUA_TNUMBER) {
        rawGetField(L, classMt, ".seti");
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_pushvalue(L, 3);
            lua_call(L, 3, 0);
            return 0;
        }
        return storeInPeer(L, owned);
    }
    const bool cacheable = owned && lua_type(L, 2) == LUA_TSTRING;
    if (cacheable) {
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(1));
        if (const AccessorCell* cell = accessorCell(L, -1)) {
            // The setter runs on the receiver and value as if Lua had called it.
            const lua_CFunction set = cell->fn;
            lua_settop(L, 3);
            lua_remove(L, 2);
            set(L);
            return 0;
        }
        if (lua_type(L, -1) == LUA_TBOOLEAN) {
            return storeInPeer(L, true);
        }
        lua_pop(L, 1);
    }
    while (lua_istable(L, -1)) {
        int mt = lua_gettop(L);
        rawGetField(L, mt, ".set");
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (lua_iscfunction(L, -1)) {
                if (cacheable && pushAccessorCell(L, lua_gettop(L))) {
                    cacheSetter(L, classMt);
                    lua_pop(L, 1);
                }
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 3);
                lua_call(L, 2, 0);
                return 0;
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        if (!lua_getmetatable(L, mt)) {
            break;
        }
        if (mt != classMt) {
            lua_remove(L, mt);
        }
    }
    if (cacheable) {
        lua_pushboolean(L, 0);
        cacheSetter(L, classMt);
    }
    return storeInPeer(L, owned);
}

int newindexClassTable(lua_State* L)
{
    lua_settop(L, 3);
    lua_getmetatable(L, 1);
    int classMt = lua_gettop(L);
    rawGetField(L, classMt, ".set");
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_iscfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            return 0;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // Keep the replaced native method so that scripts can get it back.
    lua_pushvalue(L, classMt);
    while (lua_istable(L, -1)) {
        int mt = lua_gettop(L);
        rawGetField(L, mt, ".backup");
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            bool saved = !lua_isnil(L, -1);
            lua_pop(L, 1);
            if (saved) {
                break;
            }
        }
        lua_pop(L, 1);
        lua_pushvalue(L, 2);
        lua_rawget(L, mt);
        if (!lua_isnil(L, -1)) {
            rawGetField(L, mt, ".backup");
            if (!lua_istable(L, -1)) {
                lua_pop(L, 1);
                lua_newtable(L);
                lua_pushstring(L, ".backup");
                lua_pushvalue(L, -2);
                lua_rawset(L, mt);
            }
            lua_pushvalue(L, 2);
            lua_pushvalue(L, -3);
            lua_rawset(L, -3);
            break;
        }
        lua_pop(L, 1);
        if (!lua_getmetatable(L, mt)) {
            break;
        }
        lua_remove(L, mt);
    }
    lua_settop(L, classMt);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, classMt);
    // Derived classes must see the new member, or their own again.
    dropMemberCaches(L);
    return 0;
}

int classNewindex(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TUSERDATA) {
        return newindexUserdata(L);
    }
    if (lua_type(L, 1) == LUA_TTABLE) {
        return newindexClassTable(L);
    }
    return 0;
}

int classCall(lua_State* L)
{
    if (lua_getmetatable(L, 1)) {
        rawGetField(L, -1, ".call");
        if (lua_isfunction(L, -1)) {
            int n = lua_gettop(L) - 2;
            lua_insert(L, 1);
            lua_replace(L, 2); // the class metatable takes the class table's place
            lua_call(L, n, 1);
            return 1;
        }
    }
    return raise(L, "Attempt to call a non-callable object.");
}

// Finds the operator field through the first operand's chain; pushes it or returns false.
bool findOperator(lua_State* L, const char* field)
{
    if (lua_type(L, 1) != LUA_TUSERDATA || !lua_getmetatable(L, 1)) {
        return false;
    }
    while (lua_istable(L, -1)) {
        int mt = lua_gettop(L);
        rawGetField(L, mt, field);
        if (lua_isfunction(L, -1)) {
            lua_remove(L, mt);
            return true;
        }
        lua_pop(L, 1);
        if (!lua_getmetatable(L, mt)) {
            break;
        }
        lua_remove(L, mt);
    }
    lua_pop(L, 1);
    return false;
}

int callOperator(lua_State* L, const char* field)
{
    lua_settop(L, 2);
    if (!findOperator(L, field)) {
        return raise(L, "Attempt to perform operation on an invalid operand");
    }
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

int classAdd(lua_State* L)
{
    return callOperator(L, ".add");
}
int classSub(lua_State* L)
{
    return callOperator(L, ".sub");
}
int classMul(lua_State* L)
{
    return callOperator(L, ".mul");
}
int classDiv(lua_State* L)
{
    return callOperator(L, ".div");
}
int classLt(lua_State* L)
{
    return callOperator(L, ".lt");
}
int classLe(lua_State* L)
{
    return callOperator(L, ".le");
}

int classEq(lua_State* L)
{
    lua_settop(L, 2);
    if (!findOperator(L, ".eq")) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

// Collects only what Lua owns, with the class's own collector.
int classGc(lua_State* L)
{
    if (lbind_Box* box = boxAt(L, 1)) {
        if (box->kind == lbind_kValue) {
            // Lua owns a value whatever lbind_gc says: it is destroyed where it lies.
            if (box->address && box->destroy) {
                box->destroy(box->address);
            }
            box->address = nullptr;
            return 0;
        }
        if (box->kind == lbind_kView) {
            return 0; // a view owns nothing
        }
    }
    void* address = lbind_tousertype(L, 1, nullptr);
    if (!address || !lua_getmetatable(L, 1)) {
        return 0;
    }
    int mt = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    int gc = lua_gettop(L);
    lua_pushlightuserdata(L, address);
    lua_rawget(L, gc);
    if (!lua_istable(L, -1)) {
        return 0;
    }
    int ownedMt = lua_gettop(L);
    lua_pushvalue(L, ownedMt);
    lua_rawget(L, LUA_REGISTRYINDEX);
    int owned = lua_gettop(L);
    if (!lua_isstring(L, owned)) {
        return 0;
    }
    // The owned type's metatable is the one registered under its name.
    lua_pushvalue(L, owned);
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool same = lua_rawequal(L, -1, mt);
    lua_pop(L, 1);
    if (!same && !derivesFrom(L, mt, owned)) {
        return 0;
    }
    lua_pushlightuserdata(L, address);
    lua_pushnil(L);
    lua_rawset(L, gc);
    rawGetField(L, mt, ".collector");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, lbind_default_collect);
    }
    lua_pushvalue(L, 1);
    lua_call(L, 1, 0);
    return 0;
}

void setClassEvents(lua_State* L, int mt)
{
    static const luaL_Reg events[]
        = { { "__index", classIndex }, { "__newindex", classNewindex }, { "__add", classAdd },
              { "__sub", classSub }, { "__mul", classMul }, { "__div", classDiv }, { "__lt", classLt },
              { "__le", classLe }, { "__eq", classEq }, { "__call", classCall }, { nullptr, nullptr } };
    mt = absIndex(L, mt);
    for (const luaL_Reg* e = events; e->name; ++e) {
        if (e->func == classIndex) {
            // The member cache, which stands as __index itself in member-table mode; its own
            // metatable finds what it misses and keeps the function for going back.
            lua_newtable(L);
            lua_createtable(L, 0, 2);
            lua_pushvalue(L, mt);
            lua_pushcclosure(L, memberMiss, 1);
            lua_setfield(L, -2, "__index");
            lua_pushvalue(L, -2);
            lua_pushvalue(L, mt);
            lua_pushnil(L); // judged for member-table mode: not yet
            lua_pushcclosure(L, classIndex, 3);
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, "fn");
            lua_insert(L, -3);
            lua_setmetatable(L, -2);
            lua_pop(L, 1);
        } else if (e->func == classNewindex) {
            lua_newtable(L); // the setter cache
            lua_pushvalue(L, mt);
            lua_pushboolean(L, 0); // known to look in peers: not yet
            lua_pushcclosure(L, classNewindex, 3);
        } else {
            lua_pushcfunction(L, e->func);
        }
        lua_setfield(L, mt, e->name);
    }
    getRegistryField(L, kGcEvent);
    lua_setfield(L, mt, "__gc");
}

// Creates the metatable of a type when missing; returns whether it is new. Leaves it pushed.
bool newClassMetatable(lua_State* L, const char* name)
{
    if (!luaL_newmetatable(L, name)) {
        return false;
    }
    lua_pushvalue(L, -1);
    lua_pushstring(L, name);
    lua_rawset(L, LUA_REGISTRYINDEX);
    setClassEvents(L, -1);
    lbind_TypeIds& types = lbind_TypeIds::of(L);
    const int type = lbind_typeid(name);
    types.setMetatable(lua_topointer(L, -1), type);
    lua_pushvalue(L, -1);
    types.setMetatableRef(type, luaL_ref(L, LUA_REGISTRYINDEX));
    return true;
}

std::string constName(const char* name)
{
    return std::string("const ") + std::string(name).substr(0, 120);
}

// Module events.
int moduleIndex(lua_State* L)
{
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
    rawGetField(L, 1, ".set");
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_iscfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            return 0;
        }
    }
    lua_settop(L, 3);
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
    lua_rawset(L, 1);
    return 0;
}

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

void lbind_open(lua_State* L)
{
    int top = lua_gettop(L);
    getRegistryField(L, kOpened);
    bool opened = lua_toboolean(L, -1);
    lua_pop(L, 1);
    if (opened) {
        return;
    }
    lua_pushboolean(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, kOpened);

    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kValueRoot);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, kUbox);
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kSuper);
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kGc);

    setFastTable(L, &s_valueRootSlot, kValueRoot);
    setFastTable(L, &s_uboxSlot, kUbox);
    setFastTable(L, &s_superSlot, kSuper);
    setFastTable(L, &s_gcSlot, kGc);

    getRegistryField(L, kGc);
    getRegistryField(L, kSuper);
    lua_pushcclosure(L, classGc, 2);
    lua_setfield(L, LUA_REGISTRYINDEX, kGcEvent);

    newClassMetatable(L, kCommonClass);
    lua_pop(L, 1);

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
    lua_settop(L, top);
}

void lbind_usertype(lua_State* L, const char* name)
{
    std::string twin = constName(name);
    bool twinNew = newClassMetatable(L, twin.c_str());
    bool typeNew = newClassMetatable(L, name);
    lua_pop(L, 2);
    if (twinNew && typeNew) {
        addSuper(L, name, twin.c_str());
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
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
    if (hasVariables) {
        bool hasModuleMt = false;
        if (lua_getmetatable(L, -1)) {
            lua_getfield(L, -1, "__index");
            hasModuleMt = lua_tocfunction(L, -1) == moduleIndex;
            lua_pop(L, 2);
        }
        if (!hasModuleMt) {
            lua_newtable(L);
            lua_pushcfunction(L, moduleIndex);
            lua_setfield(L, -2, "__index");
            lua_pushcfunction(L, moduleNewindex);
            lua_setfield(L, -2, "__newindex");
            if (lua_getmetatable(L, -2)) {
                lua_setmetatable(L, -2);
            }
            lua_setmetatable(L, -2);
        }
    }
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
    dropMemberCaches(L);
    std::string twin = constName(typeName);
    bool hasBase = baseName && *baseName;
    std::string baseTwin = hasBase ? constName(baseName) : std::string(kCommonClass);
    const char* base = hasBase ? baseName : kCommonClass;

    lua_getfield(L, LUA_REGISTRYINDEX, typeName);
    int mt = lua_gettop(L);
    if (!lua_istable(L, mt)) {
        lua_pop(L, 1);
        lbind_usertype(L, typeName);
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
    rawGetField(L, -1, kUbox);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_newtable(L);
        lua_pushstring(L, "v");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    lua_pushstring(L, kUbox);
    lua_pushvalue(L, -2);
    lua_rawset(L, mt);
    lua_pushstring(L, kUbox);
    lua_insert(L, -2);
    lua_rawset(L, twinMt);
    lua_pop(L, 1);

    // The const twin derives from the type.
    lua_pushvalue(L, mt);
    lua_setmetatable(L, twinMt);
    if (hasBase) {
        addSuper(L, typeName, baseName);
        addSuper(L, twin.c_str(), baseTwin.c_str());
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
    lua_setfield(L, mt - 1, luaName);
    lua_settop(L, mt - 1);
}

void lbind_function(lua_State* L, const char* name, lua_CFunction func)
{
    dropMemberCaches(L);
    lua_pushstring(L, name);
    lua_pushcfunction(L, func);
    lua_rawset(L, -3);
}

void lbind_constant(lua_State* L, const char* name, lua_Number value)
{
    dropMemberCaches(L);
    lua_pushstring(L, name);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

void lbind_variable(lua_State* L, const char* name, lua_CFunction getter, lua_CFunction setter)
{
    dropMemberCaches(L);
    const char* fields[] = { ".get", ".set" };
    lua_CFunction funcs[] = { getter, setter };
    for (int i = 0; i < 2; ++i) {
        if (!funcs[i]) {
            continue;
        }
        rawGetField(L, -1, fields[i]);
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
    int status = luaL_loadbuffer(L, bytes, length, chunkName);
    if (status == 0) {
        status = lua_pcall(L, 0, 0, 0);
    }
    return status;
}

int lbind_isnoobj(lua_State* L, int index, lbind_Error* err)
{
    return isAbsent(L, index) ? 1 : fail(err, index, "[no object]");
}

int lbind_isvaluenil(lua_State* L, int index, lbind_Error* err)
{
    if (!isAbsent(L, index) && lua_isnil(L, index)) {
        fail(err, index, "value");
        return 1;
    }
    return 0;
}

namespace {

// One check of a value kind: an absent argument passes when allowed; otherwise the kind must match.
int checkKind(lua_State* L, int index, int allowAbsent, lbind_Error* err, bool matches, const char* expected)
{
    if ((allowAbsent && isAbsent(L, index)) || matches)
        return 1;
    return fail(err, index, expected);
}

} // namespace

int lbind_isboolean(lua_State* L, int index, int allowAbsent, lbind_Error* err)
{
    return checkKind(L, index, allowAbsent, err, lua_isboolean(L, index) || lua_isnil(L, index), "boolean");
}

int lbind_isnumber(lua_State* L, int index, int allowAbsent, lbind_Error* err)
{
    return checkKind(L, index, allowAbsent, err, lua_isnumber(L, index), "number");
}

int lbind_isstring(lua_State* L, int index, int allowAbsent, lbind_Error* err)
{
    return checkKind(L, index, allowAbsent, err, lua_isstring(L, index) || lua_isnil(L, index), "string");
}

int lbind_istable(lua_State* L, int index, int allowAbsent, lbind_Error* err)
{
    return checkKind(L, index, allowAbsent, err, lua_istable(L, index), "table");
}

int lbind_isuserdata(lua_State* L, int index, int allowAbsent, lbind_Error* err)
{
    return checkKind(L, index, allowAbsent, err, lua_isuserdata(L, index) || lua_isnil(L, index), "userdata");
}

namespace {

// True when the value on top is the class metatable of the type or of its const twin.
bool isClassMetatable(lua_State* L, const char* type)
{
    lua_getfield(L, LUA_REGISTRYINDEX, type);
    bool ok = lua_rawequal(L, -1, -2);
    lua_pop(L, 1);
    if (!ok) {
        std::string twin = constName(type);
        lua_getfield(L, LUA_REGISTRYINDEX, twin.c_str());
        ok = lua_rawequal(L, -1, -2);
        lua_pop(L, 1);
    }
    return ok;
}

} // namespace

int lbind_isusertable(lua_State* L, int index, const char* type, int allowAbsent, lbind_Error* err)
{
    if (allowAbsent && isAbsent(L, index)) {
        return 1;
    }
    bool ok = false;
    if (type && lua_istable(L, index)) {
        // The class call hands over the class metatable itself; scripts pass the class table.
        // A class metatable is registered as a key (its name); its own metatable is its base's.
        lua_pushvalue(L, index);
        lua_rawget(L, LUA_REGISTRYINDEX);
        const bool isMetatable = lua_isstring(L, -1);
        lua_pop(L, 1);
        if (isMetatable) {
            lua_pushvalue(L, index);
            ok = isClassMetatable(L, type);
            lua_pop(L, 1);
        } else if (lua_getmetatable(L, index)) {
            ok = isClassMetatable(L, type);
            lua_pop(L, 1);
        }
    }
    return ok ? 1 : fail(err, index, type);
}

int lbind_isusertype(lua_State* L, int index, const char* type, int allowAbsent, lbind_Error* err)
{
    index = absIndex(L, index);
    // One type query: every binding call checks its arguments.
    int kind = lua_type(L, index);
    if ((allowAbsent && kind == LUA_TNONE) || kind == LUA_TNIL) {
        return 1;
    }
    if (kind == LUA_TTABLE) {
        lua_getfield(L, index, ".c_instance");
        if (lua_type(L, -1) == LUA_TUSERDATA) {
            lua_replace(L, index);
            kind = LUA_TUSERDATA;
        } else {
            lua_pop(L, 1);
        }
    }
    if (kind == LUA_TUSERDATA && lua_getmetatable(L, index)) {
        bool ok = isa(L, -1, type);
        lua_pop(L, 1);
        if (ok) {
            return 1;
        }
    }
    return fail(err, index, type);
}

const char* lbind_typename(lua_State* L, int index)
{
    index = absIndex(L, index);
    if (lua_isnone(L, index)) {
        lua_pushstring(L, "[no object]");
    } else if (lua_type(L, index) == LUA_TUSERDATA) {
        if (!lua_getmetatable(L, index)) {
            lua_pushstring(L, "userdata");
        } else {
            lua_rawget(L, LUA_REGISTRYINDEX);
            if (!lua_isstring(L, -1)) {
                lua_pop(L, 1);
                lua_pushstring(L, "[undefined]");
            }
        }
    } else if (lua_istable(L, index)) {
        // A class metatable is registered under its name; a class table stands for its metatable.
        lua_pushstring(L, ".isclass");
        lua_rawget(L, index);
        const bool classTable = lua_toboolean(L, -1) && lua_getmetatable(L, index);
        lua_remove(L, classTable ? -2 : -1);
        if (!classTable) {
            lua_pushvalue(L, index);
        }
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_isstring(L, -1)) {
            lua_pushstring(L, "class ");
            lua_insert(L, -2);
            lua_concat(L, 2);
        } else {
            lua_pop(L, 1);
            lua_pushstring(L, "table");
        }
    } else {
        lua_pushstring(L, lua_typename(L, lua_type(L, index)));
    }
    return lua_tostring(L, -1);
}

namespace {

// True when the running native function is the class lookup or assignment, which call cached
// getters and setters themselves.
bool runsInLookup(lua_State* L)
{
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar) || !lua_getinfo(L, "f", &ar)) {
        return false;
    }
    const lua_CFunction running = lua_tocfunction(L, -1);
    const bool lookup = running == classIndex || running == classNewindex;
    lua_pop(L, 1);
    return lookup;
}

// Why the value at index fails a check of its own type, when it is a value or view of the runtime
// of the expected type whose storage is gone; null for any other value.
const char* goneReason(lua_State* L, int index, const char* expected)
{
    const lbind_Box* box = boxAt(L, index);
    if (!box || addressOf(box) || !expected || !lua_getmetatable(L, index)) {
        return nullptr;
    }
    const bool ofType = isa(L, -1, expected);
    lua_pop(L, 1);
    if (!ofType) {
        return nullptr;
    }
    return box->kind == lbind_kView && box->address ? "whose owner is gone" : "that is gone";
}

} // namespace

int lbind_error(lua_State* L, const char* message, const lbind_Error* err)
{
    const bool formatted = err && message[0] == '#' && (message[1] == 'f' || message[1] == 'v');
    const char* gone = formatted && !err->array ? goneReason(L, err->index, err->type) : nullptr;
    // Named before anything is pushed: the record may name the first index above the top.
    const char* found = formatted ? lbind_typename(L, err->index) : nullptr;
    // As Lua's own error function: the position of the calling Lua function, none when a native
    // function (a field access, the call form of a class) stands in between. A getter or setter
    // that the lookup or assignment of a field calls directly has that one standing in between.
    if (runsInLookup(L)) {
        lua_pushliteral(L, "");
    } else {
        luaL_where(L, 1);
    }
    if (gone) {
        // The type is right: what the value lacks is its storage.
        if (message[1] == 'f') {
            lua_pushfstring(L, "%s\n     argument #%d is a '%s' %s.\n", message + 2, err->index, found, gone);
        } else {
            lua_pushfstring(L, "%s\n     value is a '%s' %s.\n", message + 2, found, gone);
        }
    } else if (formatted && message[1] == 'f') {
        const char* format = err->array ? "%s\n     argument #%d is array of '%s'; array of '%s' expected.\n"
                                        : "%s\n     argument #%d is '%s'; '%s' expected.\n";
        lua_pushfstring(L, format, message + 2, err->index, found, err->type);
    } else if (formatted) {
        const char* format = err->array ? "%s\n     value is array of '%s'; array of '%s' expected.\n"
                                        : "%s\n     value is '%s'; '%s' expected.\n";
        lua_pushfstring(L, format, message + 2, found, err->type);
    } else {
        lua_pushstring(L, message);
    }
    lua_concat(L, 2);
    return lua_error(L);
}

int lbind_fast_isa(lua_State* L, int firstMetatable, int secondMetatable, int superTable)
{
    if (lua_rawequal(L, firstMetatable, secondMetatable)) {
        return 1;
    }
    firstMetatable = absIndex(L, firstMetatable);
    secondMetatable = absIndex(L, secondMetatable);
    superTable = superTable ? absIndex(L, superTable) : 0;
    if (superTable) {
        lua_pushvalue(L, superTable);
    } else {
        pushFastTable(L, &s_superSlot, kSuper);
    }
    lua_pushvalue(L, firstMetatable);
    lua_rawget(L, -2);
    bool found = false;
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, secondMetatable);
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_isstring(L, -1)) {
            lua_rawget(L, -2);
            found = lua_toboolean(L, -1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return found;
}

lua_Number lbind_tonumber(lua_State* L, int index, lua_Number def)
{
    // An absent value reads as 0: only then is it worth asking whether it is there.
    lua_Number number = lua_tonumber(L, index);
    return number == 0 && isAbsent(L, index) ? def : number;
}

const char* lbind_tostring(lua_State* L, int index, const char* def)
{
    return isAbsent(L, index) ? def : lua_tostring(L, index);
}

int lbind_toboolean(lua_State* L, int index, int def)
{
    return isAbsent(L, index) ? def : lua_toboolean(L, index);
}

void* lbind_tousertype(lua_State* L, int index, void* def)
{
    // A userdata, the common case, costs two queries; a light one has no length and reads as null.
    if (void* block = lua_touserdata(L, index)) {
        const size_t size = lua_objlen(L, index);
        const auto* box = static_cast<const lbind_Box*>(block);
        if (size >= sizeof(lbind_Box) && box->magic == kBoxMagic) {
            return box->kind == lbind_kView ? addressOf(box) : box->address;
        }
        return size >= sizeof(void*) ? *static_cast<void**>(block) : nullptr;
    }
    index = absIndex(L, index);
    int kind = lua_type(L, index);
    if (kind == LUA_TNONE) {
        return def;
    }
    if (kind == LUA_TTABLE) {
        lua_getfield(L, index, ".c_instance");
        if (lua_type(L, -1) != LUA_TUSERDATA) {
            lua_pop(L, 1);
            return nullptr;
        }
        lua_replace(L, index);
        kind = LUA_TUSERDATA;
    }
    if (kind != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(void*)) {
        return nullptr;
    }
    if (const lbind_Box* box = boxAt(L, index)) {
        return box->kind == lbind_kView ? addressOf(box) : box->address;
    }
    return *static_cast<void**>(lua_touserdata(L, index));
}

lbind_Box* lbind_tobox(lua_State* L, int index)
{
    return boxAt(L, index);
}

void* lbind_useraddress(lua_State* L, int index)
{
    const size_t size = lua_objlen(L, index);
    void* block = lua_touserdata(L, index);
    if (size >= sizeof(lbind_Box) && static_cast<lbind_Box*>(block)->magic == kBoxMagic) {
        const auto* box = static_cast<lbind_Box*>(block);
        return box->kind == lbind_kView ? addressOf(box) : box->address;
    }
    return size >= sizeof(void*) ? *static_cast<void**>(block) : nullptr;
}

void* lbind_newvalue(lua_State* L, const char* type, size_t size, void (*destroy)(void*))
{
    lua_getfield(L, LUA_REGISTRYINDEX, type);
    void* value = lbind_newvalue_mt(L, -1, size, destroy);
    lua_remove(L, -2);
    return value;
}

namespace {

// Pushes the metatable that values of the class metatable at mt (absolute), of the type, take when
// they need no finaliser: the same type (id, name, chain, members and operators), without __gc, so
// that collecting such a value runs no native call. Made once per type and state.
void pushValueMetatable(lua_State* L, lbind_TypeIds& types, int mt, int type)
{
    if (const int ref = types.valueMetatableRef(type)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        return;
    }
    lua_newtable(L);
    const int vm = lua_gettop(L);
    setClassEvents(L, vm); // its own member cache
    // The other events are the class's own closures: Lua compares two values by __eq, __lt and
    // __le only when both have the same one.
    for (const char* event : { "__add", "__sub", "__mul", "__div", "__lt", "__le", "__eq", "__call" }) {
        lua_pushstring(L, event);
        lua_pushstring(L, event);
        lua_rawget(L, mt);
        lua_rawset(L, vm);
    }
    lua_pushstring(L, "__gc");
    lua_pushnil(L);
    lua_rawset(L, vm);
    // What getmetatable gives scripts: the class metatable, as for every other userdata.
    lua_pushstring(L, "__metatable");
    lua_pushvalue(L, mt);
    lua_rawset(L, vm);
    lua_pushvalue(L, mt);
    lua_setmetatable(L, vm);
    // Named as the class, and deriving from what it derives from.
    lua_pushvalue(L, vm);
    lua_pushvalue(L, mt);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_rawset(L, LUA_REGISTRYINDEX);
    pushFastTable(L, &s_superSlot, kSuper);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, mt);
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, mt);
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        lua_pushvalue(L, vm);
        lua_insert(L, -2);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    types.setMetatable(lua_topointer(L, vm), type);
    lua_pushvalue(L, vm);
    types.setValueMetatableRef(type, luaL_ref(L, LUA_REGISTRYINDEX));
}

} // namespace

void* lbind_newvalue_mt(lua_State* L, int mtIndex, size_t size, void (*destroy)(void*))
{
    mtIndex = absIndex(L, mtIndex);
    // Every value push comes here: the type is looked up once.
    const bool typed = lua_istable(L, mtIndex);
    lbind_TypeIds* types = typed ? &lbind_TypeIds::of(L) : nullptr;
    const int type = typed ? types->typeOf(lua_topointer(L, mtIndex)) : 0;
    const bool plain = !destroy && type;
    if (plain) {
        pushValueMetatable(L, *types, mtIndex, type);
        mtIndex = lua_gettop(L);
    }
    lbind_Box* box = newBox(L, lbind_kValue, size);
    box->address = box + 1;
    box->destroy = destroy;
    if (typed) {
        lua_pushvalue(L, mtIndex);
        lua_setmetatable(L, -2);
        box->type = type;
    }
    if (plain) {
        lua_remove(L, mtIndex);
    }
    return box->address;
}

void* lbind_newvalue_id(lua_State* L, int type, size_t size, void (*destroy)(void*))
{
    lbind_TypeIds& types = lbind_TypeIds::of(L);
    const int ref = destroy ? types.metatableRef(type) : types.valueMetatableRef(type);
    if (!ref) {
        return nullptr;
    }
    lbind_Box* box = newBox(L, lbind_kValue, size);
    box->address = box + 1;
    box->destroy = destroy;
    box->type = type;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_setmetatable(L, -2);
    return box->address;
}

namespace {

// Registry: view to its owner, with weak keys: the owner lives as long as its views.
char s_viewOwnersSlot;

} // namespace

void lbind_pushview(lua_State* L, void* address, const char* type, int ownerIndex)
{
    ownerIndex = ownerIndex ? absIndex(L, ownerIndex) : 0;
    lua_getfield(L, LUA_REGISTRYINDEX, type);
    lbind_pushview_mt(L, address, -1, ownerIndex);
    lua_remove(L, -2);
}

void lbind_pushview_mt(lua_State* L, void* address, int mtIndex, int ownerIndex)
{
    mtIndex = absIndex(L, mtIndex);
    ownerIndex = ownerIndex ? absIndex(L, ownerIndex) : 0;
    lbind_Box* owner = ownerIndex ? boxAt(L, ownerIndex) : nullptr;
    if (!address || !lua_istable(L, mtIndex) || (owner && !addressOf(owner))) {
        lua_pushnil(L);
        return;
    }
    lbind_Box* box = newBox(L, lbind_kView, 0);
    box->address = address;
    box->owner = owner;
    setBoxMetatable(L, box, mtIndex);
    if (!owner) {
        return;
    }
    pushKeyedTable(L, LUA_REGISTRYINDEX, &s_viewOwnersSlot, "k");
    lua_pushvalue(L, -2);
    lua_pushvalue(L, ownerIndex);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void lbind_setpeer(lua_State* L, int index)
{
    index = absIndex(L, index);
    const bool table = lua_istable(L, -1);
    if (!table) {
        lua_pop(L, 1);
        lua_pushvalue(L, LUA_REGISTRYINDEX);
    }
    lua_setfenv(L, index);
    if (table) {
        markPeered(L, index);
    }
}

void lbind_clearbox(lua_State* L, int index)
{
    if (lbind_Box* box = boxAt(L, index)) {
        if (box->kind == lbind_kValue && box->address && box->destroy) {
            box->destroy(box->address);
        }
        box->address = nullptr;
    }
}

void* lbind_touserdata(lua_State* L, int index, void* def)
{
    if (lua_islightuserdata(L, index)) {
        return lua_touserdata(L, index);
    }
    return lbind_tousertype(L, index, def);
}

lua_Number lbind_tofieldnumber(lua_State* L, int tableIndex, int position, lua_Number def)
{
    lua_rawgeti(L, tableIndex, position);
    lua_Number value = lua_isnil(L, -1) ? def : lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

void lbind_pushinterned(lua_State* L, const char* text)
{
    if (!text) {
        lua_pushnil(L);
        return;
    }
    lua_pushlightuserdata(L, &s_internSlot);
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
        lua_rawgeti(L, -1, 0);
        lua_Number count = lua_tonumber(L, -1);
        lua_pop(L, 1);
        if (count >= kInternLimit) {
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
        lua_pushlightuserdata(L, &s_internSlot);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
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
    pushUboxName(L);
    lua_rawget(L, mt);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        pushFastTable(L, &s_uboxSlot, kUbox);
    }
    int ubox = lua_gettop(L);
    lua_pushlightuserdata(L, address);
    lua_rawget(L, ubox);
    if (lua_type(L, -1) == LUA_TUSERDATA) {
        // Kept when its class is the requested one or derives from it.
        bool keep = false;
        if (lua_getmetatable(L, -1)) {
            keep = lua_rawequal(L, -1, mt) || derivesFrom(L, lua_gettop(L), name);
            lua_pop(L, 1);
        }
        if (!keep) {
            lbind_Box* box = boxAt(L, -1);
            if (box) {
                setBoxMetatable(L, box, mt);
            } else {
                lua_pushvalue(L, mt);
                lua_setmetatable(L, -2);
            }
            if (hasPeer(L, lua_gettop(L))) {
                markPeered(L, -1);
            }
        }
    } else {
        lua_pop(L, 1);
        lbind_Box* box = newBox(L, lbind_kHandle, 0);
        box->address = address;
        lua_pushlightuserdata(L, address);
        lua_pushvalue(L, -2);
        lua_rawset(L, ubox);
        setBoxMetatable(L, box, mt);
    }
    lua_replace(L, name);
    lua_settop(L, name);
}

void lbind_pushusertype_and_addtoroot(lua_State* L, void* address, const char* type)
{
    int top = lua_gettop(L);
    lbind_pushusertype(L, address, type);
    if (address && lua_gettop(L) > top) {
        lua_pushvalue(L, -1);
        lbind_add_value_to_root(L, address);
    }
}

void lbind_add_value_to_root(lua_State* L, void* address)
{
    pushFastTable(L, &s_valueRootSlot, kValueRoot);
    lua_pushlightuserdata(L, address);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

int lbind_pushrooted(lua_State* L, void* address)
{
    pushFastTable(L, &s_valueRootSlot, kValueRoot);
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
    pushFastTable(L, &s_valueRootSlot, kValueRoot);
    lua_pushlightuserdata(L, address);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

int lbind_register_gc(lua_State* L, int index)
{
    index = absIndex(L, index);
    // Lua owns a value already; a view owns nothing it could free.
    if (const lbind_Box* box = boxAt(L, index)) {
        if (box->kind != lbind_kHandle) {
            return 0;
        }
    }
    void* address = lbind_tousertype(L, index, nullptr);
    if (!address || !lua_getmetatable(L, index)) {
        return 0;
    }
    pushFastTable(L, &s_gcSlot, kGc);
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

int lbind_default_collect(lua_State* L)
{
    std::free(lbind_tousertype(L, 1, nullptr));
    return 0;
}

} // namespace lark

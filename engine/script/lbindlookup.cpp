// The binding runtime: the events of every class metatable. A field read or method lookup goes
// peer, member cache, chain walk (indexUserdata); an assignment setter cache, chain walk, peer
// (newindexUserdata). Also operators, the call form of a class, and collection.

#include "script/lbindcore.h"

#include <lauxlib.h>

namespace lark {

namespace lbindcore {

namespace {

// Members found up a class's chain are kept in a cache table, the first upvalue of the class
// metatable's __index (the second is the metatable itself): a method of a base class costs one
// more lookup, not a walk. Only raw fields are kept (never what a getter gives), and every change
// of a class metatable or of the chain drops all caches. A variable's getter found for a userdata
// is kept as a getter cell, which the lookup of a userdata (after its peer) calls directly rather
// than through Lua.
// Registry: the array of class metatables that have a cache.
char s_cachedClassesSlot;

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

// Keeps the value on top as the member of the class metatable at mt for the key at 2, in the cache
// of the running __index (or __newindex: a setter, or false for none) when it is mt's own.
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

// Setters found up a class's chain are kept in a cache table, the first upvalue of the class
// metatable's __newindex (the second is the metatable itself, as for __index; the third whether the
// class is known to look in peers): a C setter as a cell called directly, false for a key no setter
// takes. The caches are dropped with the member caches.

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
                    cacheMember(L, classMt);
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
        cacheMember(L, classMt);
    }
    return storeInPeer(L, owned);
}

int newindexClassTable(lua_State* L)
{
    lua_settop(L, 3);
    lua_getmetatable(L, 1);
    int classMt = lua_gettop(L);
    if (callTableSetter(L, classMt)) {
        return 0;
    }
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

} // namespace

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

} // namespace lbindcore

void lbind_setpeer(lua_State* L, int index)
{
    index = lbindcore::absIndex(L, index);
    const bool table = lua_istable(L, -1);
    if (!table) {
        lua_pop(L, 1);
        lua_pushvalue(L, LUA_REGISTRYINDEX);
    }
    lua_setfenv(L, index);
    if (table) {
        lbindcore::markPeered(L, index);
    }
}

} // namespace lark

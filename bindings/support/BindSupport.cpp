#include "BindSupport.h"

#include "platform/LKClassHash.h"
#include "script/lbindfix.h"
#include "script/lbindtypes.h"

namespace lark::bindgen {

namespace {

// Pushes a module's table of metatables in L.
void pushCache(lua_State* L, const TypeCache* cache)
{
    lua_pushlightuserdata(L, const_cast<TypeCache*>(cache));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

int failWith(lbind_Error* err, int index, const char* type)
{
    err->index = index;
    err->array = 0;
    err->type = type;
    return 0;
}

} // namespace

void cacheTypes(lua_State* L, TypeCache* cache, const char* const* names, int count)
{
    cache->ids.assign(2 * count + 1, 0);
    lua_pushlightuserdata(L, cache);
    lua_createtable(L, 2 * count + 1, 0);
    for (int i = 0; i < count; ++i) {
        lua_getfield(L, LUA_REGISTRYINDEX, names[i]);
        lua_rawseti(L, -2, 2 * i + 1);
        const std::string twin = std::string("const ") + names[i];
        lua_getfield(L, LUA_REGISTRYINDEX, twin.c_str());
        lua_rawseti(L, -2, 2 * i + 2);
        cache->ids[2 * i + 1] = lbind_typeid(names[i]);
        cache->ids[2 * i + 2] = lbind_typeid(twin.c_str());
    }
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void pushmetatable(lua_State* L, const TypeCache* cache, int slot)
{
    if (const int ref = lbind_TypeIds::of(L).metatableRef(cache->ids[slot])) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        return;
    }
    pushCache(L, cache);
    lua_rawgeti(L, -1, slot);
    lua_remove(L, -2);
}

void* newvalue(lua_State* L, const TypeCache* cache, int slot, size_t size, void (*destroy)(void*))
{
    if (void* at = lbind_newvalue_id(L, cache->ids[slot], size, destroy)) {
        return at;
    }
    pushmetatable(L, cache, slot);
    void* at = lbind_newvalue_mt(L, -1, size, destroy);
    lua_remove(L, -2);
    return at;
}

int isusertype(
    lua_State* L, const TypeCache* cache, int index, int slot, const char* name, int allowAbsent, lbind_Error* err)
{
    if (lua_type(L, index) == LUA_TUSERDATA) {
        const lbind_TypeIds& types = lbind_TypeIds::of(L);
        const int type = types.typeAt(L, index);
        if (type) {
            // A value of a bound class: its type decides, with no names looked up.
            return types.isa(type, cache->ids[slot]) ? 1 : failWith(err, index, name);
        }
    }
    // Nil, absent, tables standing for an object and other userdata take the runtime's full check.
    return lbind_isusertype(L, index, name, allowAbsent, err);
}

int isusertable(lua_State* L, const TypeCache* cache, int index, int slot, const char* name, lbind_Error* err)
{
    // A class table, or the class metatable itself (the call form passes that).
    if (index < 0 && index > LUA_REGISTRYINDEX) {
        index = lua_gettop(L) + index + 1;
    }
    bool ok = false;
    if (lua_istable(L, index)) {
        const lbind_TypeIds& types = lbind_TypeIds::of(L);
        const int type = types.typeOf(lua_topointer(L, index));
        ok = type && (type == cache->ids[slot] || type == cache->ids[slot + 1]);
        if (!ok && lua_getmetatable(L, index)) {
            const int classType = types.typeOf(lua_topointer(L, -1));
            ok = classType && (classType == cache->ids[slot] || classType == cache->ids[slot + 1]);
            lua_pop(L, 1);
        }
    }
    return ok ? 1 : failWith(err, index, name);
}

int isvalue(
    lua_State* L, const TypeCache* cache, int index, int slot, const char* name, int allowAbsent, lbind_Error* err)
{
    if (lua_gettop(L) < index) {
        return allowAbsent ? 1 : failWith(err, index, name);
    }
    if (lbind_isvaluenil(L, index, err) || !isusertype(L, cache, index, slot, name, 0, err)) {
        return 0;
    }
    // A userdata whose value is gone cannot stand for a value.
    return lbind_tousertype(L, index, nullptr) ? 1 : failWith(err, index, name);
}

int isliveusertype(lua_State* L, const TypeCache* cache, int index, int slot, const char* name,
    int allowAbsent, lbind_Error* err)
{
    if (!isusertype(L, cache, index, slot, name, allowAbsent, err)) {
        return 0;
    }
    // Nil and absence read as null too; only a userdata here can be gone.
    if (lua_type(L, index) == LUA_TUSERDATA && !lbind_tousertype(L, index, nullptr)) {
        return failWith(err, index, name);
    }
    return 1;
}

namespace {

// What a bound argument may read as null: self whenever it is of the type (a gone self has its own
// error), an object argument when it is nil or absent, a value never.
enum class Null { self, nil, never };

// The checks of a bound argument with its address for what is not a block of the runtime with its
// type noted: any other userdata, a table standing for an object, nil and absence take the full
// checks; any other kind of value fails at once.
[[gnu::noinline]] int otherArg(lua_State* L, const TypeCache* cache, int index, int slot, const char* name,
    int allowAbsent, lbind_Error* err, void** address, Null null, int kind)
{
    if (kind == LUA_TUSERDATA && lua_getmetatable(L, index)) {
        const void* metatable = lua_topointer(L, -1);
        lua_settop(L, -2);
        const lbind_TypeIds& types = lbind_TypeIds::of(L);
        if (const int type = types.typeOf(metatable)) {
            if (!types.isa(type, cache->ids[slot])) {
                return failWith(err, index, name);
            }
            *address = lbind_useraddress(L, index);
            return *address || null == Null::self ? 1 : failWith(err, index, name);
        }
    }
    if (null == Null::never) {
        if (!isvalue(L, cache, index, slot, name, allowAbsent, err)) {
            return 0;
        }
    } else if (!(null == Null::self ? isusertype(L, cache, index, slot, name, allowAbsent, err)
                                    : isliveusertype(L, cache, index, slot, name, allowAbsent, err))) {
        return 0;
    }
    *address = lbind_tousertype(L, index, nullptr);
    return 1;
}

// The checks of a bound argument with its address: a userdata of a bound class is decided by its
// type id alone, noted in its box; anything else takes otherArg.
[[gnu::always_inline]] inline int boundArg(lua_State* L, const TypeCache* cache, int index, int slot,
    const char* name, int allowAbsent, lbind_Error* err, void** address, Null null)
{
    // A block of the runtime knows its type: no metatable is fetched. The length is asked only
    // of what lua_touserdata gives, so only of a full or light userdata (whose length is 0).
    if (const void* block = lua_touserdata(L, index)) {
        const auto* box = static_cast<const lbind_Box*>(block);
        if (lua_objlen(L, index) >= sizeof(lbind_Box) && box->magic == lbind_kBoxMagic && box->type) {
            // The exact type needs no look at the state's table of supertypes.
            if (box->type != cache->ids[slot] && !lbind_TypeIds::of(L).isa(box->type, cache->ids[slot])) {
                return failWith(err, index, name);
            }
            *address = box->kind == lbind_kView ? lbind_useraddress(L, index) : box->address;
            // A block whose address reads as null is gone.
            return *address || null == Null::self ? 1 : failWith(err, index, name);
        }
    }
    const int kind = lua_type(L, index);
    if (kind != LUA_TUSERDATA && kind != LUA_TTABLE && kind != LUA_TNIL && kind != LUA_TNONE) {
        return failWith(err, index, name); // a number or string: one overload's form of another
    }
    return otherArg(L, cache, index, slot, name, allowAbsent, err, address, null, kind);
}

} // namespace

int isusertype(lua_State* L, const TypeCache* cache, int index, int slot, const char* name, int allowAbsent,
    lbind_Error* err, void** address)
{
    return boundArg(L, cache, index, slot, name, allowAbsent, err, address, Null::self);
}

int isliveusertype(lua_State* L, const TypeCache* cache, int index, int slot, const char* name,
    int allowAbsent, lbind_Error* err, void** address)
{
    return boundArg(L, cache, index, slot, name, allowAbsent, err, address, Null::nil);
}

int isvalue(lua_State* L, const TypeCache* cache, int index, int slot, const char* name, int allowAbsent,
    lbind_Error* err, void** address)
{
    return boundArg(L, cache, index, slot, name, allowAbsent, err, address, Null::never);
}

namespace {

// What isnumber leaves to a second look: a zero read, from a number, a string of one, or neither.
[[gnu::noinline]] int zeroOrNoNumber(lua_State* L, int index, lbind_Error* err, lua_Number* value)
{
    if (lua_isnumber(L, index)) {
        *value = 0;
        return 1;
    }
    return failWith(err, index, "number");
}

} // namespace

int isnumber(lua_State* L, int index, int allowAbsent, lbind_Error* err, lua_Number* value)
{
    // An optional argument left out is told by the stack's height alone.
    if (allowAbsent && lua_gettop(L) < index) {
        return 1;
    }
    const lua_Number n = lua_tonumber(L, index);
    if (n != 0) {
        *value = n;
        return 1;
    }
    return zeroOrNoNumber(L, index, err, value);
}

int isfunction(lua_State* L, int index, lbind_Error* err)
{
    return lbindfix_isfunction(L, index, "function", 0, err);
}

// A string value itself: a number, which the looser string test takes, is refused here. The
// generated units that use it declare it.
int isluastring(lua_State* L, int index, int allowAbsent, lbind_Error* err);

int isluastring(lua_State* L, int index, int allowAbsent, lbind_Error* err)
{
    if (lua_type(L, index) == LUA_TSTRING || (allowAbsent && lua_isnone(L, index)))
        return 1;
    if (err) {
        err->index = index;
        err->array = 0;
        err->type = "string";
    }
    return 0;
}

int addhandler(lua_State* L, int index)
{
    return lbindfix_ref_function(L, index, 0);
}

namespace {

struct BlockHolder {
    void* block;
    size_t count;
    void (*release)(void*);
};

int collectBlock(lua_State* L)
{
    auto* holder = static_cast<BlockHolder*>(lua_touserdata(L, 1));
    if (holder && holder->block) {
        holder->release(holder->block);
        holder->block = nullptr;
    }
    return 0;
}

} // namespace

void holdBlock(lua_State* L, void* block, size_t count, void (*release)(void*))
{
    lua_createtable(L, 1, 0);
    auto* holder = static_cast<BlockHolder*>(lua_newuserdata(L, sizeof(BlockHolder)));
    holder->block = block;
    holder->count = count;
    holder->release = release;
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, collectBlock);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawseti(L, -2, 1);
    lbind_setpeer(L, -2);
}

size_t blockLength(lua_State* L, int index)
{
    void* address = lbind_tousertype(L, index, nullptr);
    if (!address) {
        return 0;
    }
    size_t count = 1;
    // Only a holder that collectBlock frees and that holds this very address counts.
    if (lua_type(L, index) == LUA_TUSERDATA) {
        int top = lua_gettop(L);
        lua_getfenv(L, index);
        if (lua_istable(L, -1)) {
            lua_rawgeti(L, -1, 1);
            auto* holder = static_cast<BlockHolder*>(lua_touserdata(L, -1));
            if (holder && lua_getmetatable(L, -1)) {
                lua_getfield(L, -1, "__gc");
                if (lua_tocfunction(L, -1) == collectBlock && holder->block == address) {
                    count = holder->count;
                }
            }
        }
        lua_settop(L, top);
    }
    return count;
}

unsigned int classHash(const std::type_info& info)
{
    return class_hash_code(info);
}

void addTypeMapping(unsigned int hash, const char* name)
{
    lbindfix_add_type_mapping(hash, name);
}

void pushobject(lua_State* L, const LKObject* constObject, const char* name)
{
    LKObject* object = const_cast<LKObject*>(constObject);
    if (!object) {
        lua_pushnil(L);
        return;
    }
    lbindfix_pushusertype_lkobject(L, static_cast<int>(object->m_uID), &object->m_nScriptID, object, name);
}

void holdfromscript(lua_State* L, int index)
{
    if (lbind_Box* box = lbind_tobox(L, index)) {
        ++box->scriptRefs;
    }
}

bool scriptholds(lua_State* L, int index)
{
    const lbind_Box* box = lbind_tobox(L, index);
    return box && box->scriptRefs > 0;
}

void releasefromscript(lua_State* L, int index, LKObject* object)
{
    // Counted down first: the release may destroy the object and clear the box's address.
    --lbind_tobox(L, index)->scriptRefs;
    object->release();
}

LKObject* autoreleasefromscript(lua_State* L, int index, LKObject* object)
{
    --lbind_tobox(L, index)->scriptRefs;
    return object->autorelease();
}

void retainfromscript(lua_State* L, int index, LKObject* object)
{
    object->retain();
    holdfromscript(L, index);
}

void pushnewobject(lua_State* L, const LKObject* object, const char* name, bool held)
{
    pushobject(L, object, name);
    if (object && held) {
        holdfromscript(L, -1);
    }
}

bool onlyscriptholds(lua_State* L, int index, const LKObject* object)
{
    const lbind_Box* box = lbind_tobox(L, index);
    return box && object->autoreleaseCount() == 0 && static_cast<int>(object->retainCount()) <= box->scriptRefs;
}

void forget(lua_State* L, int index, void* address, bool engineObject)
{
    lua_getfield(L, LUA_REGISTRYINDEX, "lbind_gc");
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, address);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    if (engineObject || lua_type(L, index) != LUA_TUSERDATA) {
        return; // the object's destructor tells the script engine, which clears its userdata
    }
    if (lua_getmetatable(L, index)) {
        lua_getfield(L, -1, "lbind_ubox");
        if (lua_istable(L, -1)) {
            lua_pushlightuserdata(L, address);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
        lua_pop(L, 2);
    }
    *static_cast<void**>(lua_touserdata(L, index)) = nullptr;
}

void addManualFunctions(lua_State* L, const ManualFunction* functions, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        lua_pushstring(L, functions[i].cls);
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_istable(L, -1)) {
            lbind_function(L, functions[i].name, functions[i].function);
        }
        lua_pop(L, 1);
    }
}

void forgetall(lua_State* L, const char* type)
{
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, type);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "lbind_ubox");
    }
    if (lua_istable(L, -1)) {
        const int ubox = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, ubox)) {
            // Clearing the current key during the walk is allowed.
            const int ud = lua_gettop(L);
            if (lbind_isusertype(L, ud, type, 0, nullptr) && lbind_tousertype(L, ud, nullptr)) {
                lua_pushvalue(L, LUA_REGISTRYINDEX);
                lua_setfenv(L, ud);
                forget(L, ud, lbind_tousertype(L, ud, nullptr), false);
            }
            lua_settop(L, ud - 1);
        }
    }
    lua_settop(L, top);
}

bool registerClass(lua_State* L, bool available, const char* name, const char* base, lua_CFunction collector,
    void (*members)(lua_State*))
{
    if (!available) {
        return false;
    }
    lbind_cclass(L, name, name, base, collector);
    lbind_beginmodule(L, name);
    if (members) {
        members(L);
    }
    lbind_endmodule(L);
    return true;
}

} // namespace lark::bindgen

#include "script/lbindfix.h"

#include "base/LKObject.h"
#include "platform/LKClassHash.h"
#include "script/lbindtypes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <typeinfo>

namespace lark {

namespace {

const char* const kPtrMapping = "lbindfix_refid_ptr_mapping";
const char* const kTypeMapping = "lbindfix_refid_type_mapping";
const char* const kFunctionMapping = "lbindfix_refid_function_mapping";

int s_function_ref_id = 0;

// Never destroyed: names handed to Lua as C strings stay valid to the end of the process.
std::map<unsigned int, std::string>& typeMap()
{
    static auto* map = new std::map<unsigned int, std::string>();
    return *map;
}

// Each table is also kept under a light userdata key (the address of its slot byte), so that the
// hot paths find it without hashing its string key.
char s_ptrSlot;
char s_typeSlot;
char s_functionSlot;

char* slotOf(const char* key)
{
    return key == kPtrMapping ? &s_ptrSlot : key == kTypeMapping ? &s_typeSlot : &s_functionSlot;
}

void pushRegistryTable(lua_State* L, const char* key)
{
    lua_pushlightuserdata(L, slotOf(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, key);
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
}

void newRegistryTable(lua_State* L, const char* key)
{
    lua_newtable(L);
    lua_pushstring(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, slotOf(key));
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

struct TypeCacheEntry {
    const std::type_info* info;
    unsigned int hash;
    // The mapped Lua class (null when none) and the size of the type map it was read at: the map
    // only grows, so an unchanged size means an unchanged answer.
    const char* name;
    size_t mapSize;
    int typeId; // of name, 0 for none
};

// The Lua class recorded for the object's dynamic type, or null. Hashing the mangled name and
// searching the map on every push is what a push costs most, so both are kept per type.
const TypeCacheEntry& mappedEntryOf(const std::type_info& info)
{
    constexpr size_t kSlots = 64;
    thread_local TypeCacheEntry cache[kSlots] = {};
    TypeCacheEntry& entry = cache[(reinterpret_cast<uintptr_t>(&info) >> 3) % kSlots];
    const size_t mapSize = typeMap().size();
    if (entry.info != &info) {
        entry.info = &info;
        entry.hash = class_hash_code(info);
        entry.mapSize = mapSize + 1;
    }
    if (entry.mapSize != mapSize) {
        entry.name = lbindfix_type_for_hash(entry.hash);
        entry.typeId = entry.name ? lbind_typeid(entry.name) : 0;
        entry.mapSize = mapSize;
    }
    return entry;
}

} // namespace

void lbindfix_open(lua_State* L)
{
    newRegistryTable(L, kPtrMapping);
    newRegistryTable(L, kTypeMapping);
    newRegistryTable(L, kFunctionMapping);
}

int lbindfix_ref_function(lua_State* L, int index, int)
{
    if (!lua_isfunction(L, index))
        return 0;
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    ++s_function_ref_id;
    pushRegistryTable(L, kFunctionMapping);
    lua_pushinteger(L, s_function_ref_id);
    lua_pushvalue(L, index);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return s_function_ref_id;
}

void lbindfix_get_function_by_refid(lua_State* L, int refid)
{
    pushRegistryTable(L, kFunctionMapping);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void lbindfix_remove_function_by_refid(lua_State* L, int refid)
{
    pushRegistryTable(L, kFunctionMapping);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

int lbindfix_isfunction(lua_State* L, int index, const char*, int, lbind_Error* err)
{
    if (!lua_isnone(L, index) && lua_isfunction(L, index))
        return 1;
    if (err) {
        err->index = index;
        err->array = 0;
        err->type = "[not function]";
    }
    return 0;
}

int lbindfix_totable(lua_State*, int index, int)
{
    return index;
}

int lbindfix_istable(lua_State* L, int index, int def, lbind_Error* err)
{
    return lbind_istable(L, index, def, err);
}

void lbindfix_add_type_mapping(unsigned int classHash, const char* luaTypeName)
{
    if (luaTypeName)
        typeMap().emplace(classHash, luaTypeName);
}

const char* lbindfix_type_for_hash(unsigned int classHash)
{
    const std::map<unsigned int, std::string>& map = typeMap();
    auto found = map.find(classHash);
    return found == map.end() ? nullptr : found->second.c_str();
}

int lbindfix_pushusertype_lkobject(lua_State* L, int uID, int* luaID, LKObject* object, const char* typeName)
{
    if (!object || !luaID) {
        lua_pushnil(L);
        return -1;
    }
    const TypeCacheEntry& entry = mappedEntryOf(typeid(*object));
    const char* mapped = entry.name;
    // Pushed before: its anchored userdata, when already of its own class, is its Lua value.
    if (mapped && *luaID != 0 && lbind_pushrooted(L, object)) {
        const lbind_TypeIds& types = lbind_TypeIds::of(L);
        // Its box knows its address and type without asking Lua again.
        const lbind_Box* box = lbind_tobox(L, -1);
        const bool same = box
            ? box->kind == lbind_kHandle && box->address == object && box->type
                && types.isa(box->type, entry.typeId)
            : lbind_tousertype(L, -1, nullptr) == object && types.isa(types.typeAt(L, -1), entry.typeId);
        if (same) {
            return 0;
        }
        lua_pop(L, 1);
    }
    const char* type = mapped ? mapped : typeName;
    // A class Lua does not know gets nil (one value, as callers expect) and no records.
    const int top = lua_gettop(L);
    lbind_pushusertype_and_addtoroot(L, object, type);
    if (lua_gettop(L) == top) {
        lua_pushnil(L);
        return -1;
    }
    if (*luaID == 0) {
        *luaID = uID;
        pushRegistryTable(L, kPtrMapping);
        lua_pushinteger(L, uID);
        lua_pushlightuserdata(L, object);
        lua_rawset(L, -3);
        lua_pop(L, 1);

        pushRegistryTable(L, kTypeMapping);
        lua_pushinteger(L, uID);
        lua_pushstring(L, type);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    return 0;
}

int lbindfix_remove_lkobject_by_refid(lua_State* L, int refid)
{
    if (refid == 0)
        return -1;
    int top = lua_gettop(L);

    pushRegistryTable(L, kPtrMapping);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    void* ptr = lua_touserdata(L, -1);
    lua_pop(L, 1);
    if (!ptr) {
        lua_settop(L, top);
        return -2;
    }
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    pushRegistryTable(L, kTypeMapping);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    if (!lua_isstring(L, -1)) {
        std::printf("[LUA ERROR] remove LKObject with NULL type, refid: %d, ptr: %p\n", refid, ptr);
        lua_settop(L, top);
        return -1;
    }
    const char* type = lua_tostring(L, -1);
    const int typeName = lua_gettop(L);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -4);

    // Lua must no longer own the address: a later object there would be freed by the collector.
    lbind_pushinterned(L, "lbind_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);

    lua_pushvalue(L, typeName);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lbind_pushinterned(L, "lbind_ubox");
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);
    }
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lbind_pushinterned(L, "lbind_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    int ubox = lua_gettop(L);

    lbind_remove_value_from_root(L, ptr);

    if (lua_istable(L, ubox)) {
        lua_pushlightuserdata(L, ptr);
        lua_rawget(L, ubox);
    } else {
        lua_pushnil(L);
    }
    if (lua_isnil(L, -1)) {
        std::printf("[LUA ERROR] remove LKObject with NULL ubox, refid: %d, ptr: %x, type: %s\n", refid,
            static_cast<unsigned int>(reinterpret_cast<uintptr_t>(ptr)), type);
        lua_settop(L, top);
        return -3;
    }
    if (lua_type(L, -1) != LUA_TUSERDATA || lua_objlen(L, -1) < sizeof(void*)) {
        std::printf("[LUA ERROR] remove LKObject with NULL userdata, refid: %d, ptr: %p, type: %s\n", refid,
            ptr, type);
        lua_settop(L, top);
        return -1;
    }
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, -2);
    *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;

    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, ubox);
    lua_settop(L, top);
    return 0;
}

} // namespace lark

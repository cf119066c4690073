#include "BindSupport.h"

#include "platform/LKClassHash.h"
#include "script/lbindfix.h"

namespace lark::bindgen {

namespace {

// Pushes a module's cache table in L.
void pushCache(lua_State* L, const void* cache)
{
    lua_pushlightuserdata(L, const_cast<void*>(cache));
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

void cacheTypes(lua_State* L, const void* cache, const char* const* names, int count)
{
    lua_pushlightuserdata(L, const_cast<void*>(cache));
    lua_createtable(L, 2 * count + 1, 0);
    for (int i = 0; i < count; ++i) {
        lua_getfield(L, LUA_REGISTRYINDEX, names[i]);
        lua_rawseti(L, -2, 2 * i + 1);
        lua_pushstring(L, "const ");
        lua_pushstring(L, names[i]);
        lua_concat(L, 2);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_rawseti(L, -2, 2 * i + 2);
    }
    lua_getfield(L, LUA_REGISTRYINDEX, "lbind_super");
    lua_rawseti(L, -2, 0);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int isusertype(
    lua_State* L, const void* cache, int index, int slot, const char* name, int allowAbsent, lbind_Error* err)
{
    if (lua_type(L, index) == LUA_TUSERDATA && lua_getmetatable(L, index)) {
        pushCache(L, cache);
        if (lua_istable(L, -1)) {
            lua_rawgeti(L, -1, slot);
            if (lua_rawequal(L, -1, -3)) {
                lua_pop(L, 3);
                return 1;
            }
            lua_rawgeti(L, -2, 0);
            int derived = lbind_fast_isa(L, -4, -2, -1);
            lua_pop(L, 4);
            if (derived) {
                return 1;
            }
        } else {
            lua_pop(L, 2);
        }
    }
    // Nil, absent, tables standing for an object and failures take the runtime's full check.
    return lbind_isusertype(L, index, name, allowAbsent, err);
}

int isusertable(lua_State* L, const void* cache, int index, int slot, const char* name, lbind_Error* err)
{
    // A class table, or the class metatable itself (the call form passes that).
    if (index < 0 && index > LUA_REGISTRYINDEX) {
        index = lua_gettop(L) + index + 1;
    }
    bool ok = false;
    if (lua_istable(L, index)) {
        pushCache(L, cache);
        if (lua_istable(L, -1)) {
            lua_rawgeti(L, -1, slot);
            lua_rawgeti(L, -2, slot + 1);
            ok = lua_rawequal(L, -1, index) || lua_rawequal(L, -2, index);
            if (!ok && lua_getmetatable(L, index)) {
                ok = lua_rawequal(L, -1, -2) || lua_rawequal(L, -1, -3);
                lua_pop(L, 1);
            }
            lua_pop(L, 2);
        }
        lua_pop(L, 1);
    }
    return ok ? 1 : failWith(err, index, name);
}

int isvalue(
    lua_State* L, const void* cache, int index, int slot, const char* name, int allowAbsent, lbind_Error* err)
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

int isfunction(lua_State* L, int index, lbind_Error* err)
{
    return lbindfix_isfunction(L, index, "function", 0, err);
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
    lua_setfenv(L, -2);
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

void setCollector(lua_State* L, const char* name, lua_CFunction collector)
{
    const std::string names[] = { name, std::string("const ") + name };
    for (const std::string& typeName : names) {
        lua_getfield(L, LUA_REGISTRYINDEX, typeName.c_str());
        if (lua_istable(L, -1)) {
            lua_pushstring(L, ".collector");
            lua_pushcfunction(L, collector);
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }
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

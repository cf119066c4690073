// The binding runtime: values that live inside their userdata, and views of storage inside an
// owner that keep the owner alive or read as gone.

#include "script/lbindcore.h"

#include <lauxlib.h>

namespace lark {

namespace lbindcore {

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

// Registry: view to its owner, with weak keys: the owner lives as long as its views.
char s_viewOwnersSlot;

} // namespace

} // namespace lbindcore

lbind_Box* lbind_tobox(lua_State* L, int index)
{
    return lbindcore::boxAt(L, index);
}

void* lbind_useraddress(lua_State* L, int index)
{
    const size_t size = lua_objlen(L, index);
    void* block = lua_touserdata(L, index);
    if (size >= sizeof(lbind_Box) && static_cast<lbind_Box*>(block)->magic == lbindcore::kBoxMagic) {
        const auto* box = static_cast<lbind_Box*>(block);
        return box->kind == lbind_kView ? lbindcore::addressOf(box) : box->address;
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

void* lbind_newvalue_mt(lua_State* L, int mtIndex, size_t size, void (*destroy)(void*))
{
    mtIndex = lbindcore::absIndex(L, mtIndex);
    // Every value push comes here: the type is looked up once.
    const bool typed = lua_istable(L, mtIndex);
    lbind_TypeIds* types = typed ? &lbind_TypeIds::of(L) : nullptr;
    const int type = typed ? types->typeOf(lua_topointer(L, mtIndex)) : 0;
    const bool plain = !destroy && type;
    if (plain) {
        lbindcore::pushValueMetatable(L, *types, mtIndex, type);
        mtIndex = lua_gettop(L);
    }
    lbind_Box* box = lbindcore::newBox(L, lbind_kValue, size);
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
    lbind_Box* box = lbindcore::newBox(L, lbind_kValue, size);
    box->address = box + 1;
    box->destroy = destroy;
    box->type = type;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_setmetatable(L, -2);
    return box->address;
}

void lbind_pushview(lua_State* L, void* address, const char* type, int ownerIndex)
{
    ownerIndex = ownerIndex ? lbindcore::absIndex(L, ownerIndex) : 0;
    lua_getfield(L, LUA_REGISTRYINDEX, type);
    lbind_pushview_mt(L, address, -1, ownerIndex);
    lua_remove(L, -2);
}

void lbind_pushview_mt(lua_State* L, void* address, int mtIndex, int ownerIndex)
{
    mtIndex = lbindcore::absIndex(L, mtIndex);
    ownerIndex = ownerIndex ? lbindcore::absIndex(L, ownerIndex) : 0;
    lbind_Box* owner = ownerIndex ? lbindcore::boxAt(L, ownerIndex) : nullptr;
    if (!address || !lua_istable(L, mtIndex) || (owner && !lbindcore::addressOf(owner))) {
        lua_pushnil(L);
        return;
    }
    lbind_Box* box = lbindcore::newBox(L, lbind_kView, 0);
    box->address = address;
    box->owner = owner;
    lbindcore::setBoxMetatable(L, box, mtIndex);
    if (!owner) {
        return;
    }
    lbindcore::pushKeyedTable(L, LUA_REGISTRYINDEX, &lbindcore::s_viewOwnersSlot, "k");
    lua_pushvalue(L, -2);
    lua_pushvalue(L, ownerIndex);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void lbind_clearbox(lua_State* L, int index)
{
    if (lbind_Box* box = lbindcore::boxAt(L, index)) {
        if (box->kind == lbind_kValue && box->address && box->destroy) {
            box->destroy(box->address);
        }
        box->address = nullptr;
    }
}

} // namespace lark

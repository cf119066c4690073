#pragma once
// What the generated wrappers share: type checks against cached class metatables, number
// conversions, value copies and object pushes. The rules of the wrappers live here and in the
// generator, once.

#include "PointMath.h"
#include "base/LKObject.h"
#include "script/lbind.h"
#include "script/lbind_Lark.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>

#include <lua.h>

namespace lark::bindgen {

// Builds a module's per-state table of class metatables by slot (2i+1 for a type, 2i+2 for its
// const twin), kept in the registry under the module's cache key, so that a check compares
// tables instead of looking names up.
void cacheTypes(lua_State* L, const void* cache, const char* const* names, int count);

// A userdata (or ".c_instance" table) of the slot's type or a type derived from it; nil passes.
int isusertype(lua_State* L, const void* cache, int index, int slot, const char* name, int allowAbsent,
    lbind_Error* err);
// The class table of the slot's type (or of its const twin).
int isusertable(lua_State* L, const void* cache, int index, int slot, const char* name, lbind_Error* err);
// A value argument: present, not nil, of the type, holding a value.
int isvalue(lua_State* L, const void* cache, int index, int slot, const char* name, int allowAbsent,
    lbind_Error* err);
int isfunction(lua_State* L, int index, lbind_Error* err);

// A new handler id for the function at index.
int addhandler(lua_State* L, int index);

void addTypeMapping(unsigned int hash, const char* name);
// The object's Lua value under its dynamic class (or name when that is not mapped); nil for null.
void pushobject(lua_State* L, const LKObject* object, const char* name);

// Before a delete: Lua no longer owns the value, and a plain value's userdata forgets the
// address so a later value at the same address gets its own userdata.
void forget(lua_State* L, int index, void* address, bool engineObject);

// A number truncated toward zero into an integer type (the low bits kept for narrow types,
// saturated beyond 64 bits, 0 for not-a-number), or narrowed into a floating type.
template <class T> T tonum(lua_Number n)
{
    if constexpr (std::is_enum_v<T>) {
        return static_cast<T>(tonum<std::underlying_type_t<T>>(n));
    } else if constexpr (std::is_same_v<T, bool>) {
        return n != 0;
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(n);
    } else {
        if (!(n == n)) {
            return 0;
        }
        if (n >= 9223372036854775807.0) {
            return static_cast<T>(INT64_MAX);
        }
        if (n <= -9223372036854775808.0) {
            return static_cast<T>(INT64_MIN);
        }
        return static_cast<T>(static_cast<int64_t>(n));
    }
}

template <class T> T num(lua_State* L, int index, T def)
{
    return lua_gettop(L) < index ? def : tonum<T>(lua_tonumber(L, index));
}

// A native string cannot be built from a null text.
inline const char* text(const char* s)
{
    return s ? s : "";
}

inline void pushtext(lua_State* L, const std::string& s)
{
    lua_pushstring(L, s.c_str());
}

template <class T> void* address(T* p)
{
    return const_cast<std::remove_const_t<T>*>(p);
}

template <class T> void pushcopy(lua_State* L, const T& value, const char* name)
{
    lbind_pushusertype(L, new T(value), name);
    lbind_register_gc(L, -1);
}

// Keeps an array block of count elements alive as long as the handle on its first element: the
// block is held by a collectable holder in the handle's peer table.
void holdBlock(lua_State* L, void* block, size_t count, void (*release)(void*));

template <class T> void pushblock(lua_State* L, T* block, const char* name, size_t count)
{
    if (!block) {
        lua_pushnil(L);
        return;
    }
    lbind_pushusertype(L, block, name);
    holdBlock(L, block, count, [](void* p) { delete[] static_cast<T*>(p); });
}

// How many elements the value at index reaches: the count of a held block, 1 for any other
// value, 0 for nil or a null pointer. Natives that read an array from one value check it.
size_t blockLength(lua_State* L, int index);

// The native pointer a userdata holds: engine objects are held by their LKObject address,
// which need not be the address of the derived class.
template <class T> T* native(void* p)
{
    if constexpr (std::is_base_of_v<LKObject, T>) {
        return static_cast<T*>(static_cast<LKObject*>(p));
    } else {
        return static_cast<T*>(p);
    }
}

template <class T, class = void> struct isComplete : std::false_type {
};
template <class T> struct isComplete<T, std::void_t<decltype(sizeof(T))>> : std::true_type {
};

// Collector of a class: values and objects made with new are freed with delete.
template <class T> int collect(lua_State* L)
{
    if constexpr (isComplete<T>::value) {
        delete native<T>(lbind_tousertype(L, 1, nullptr));
        return 0;
    } else {
        (void)L;
        return 0;
    }
}

unsigned int classHash(const std::type_info& info);

template <class T> void mapType(const char* name)
{
    if constexpr (isComplete<T>::value) {
        addTypeMapping(classHash(typeid(T)), name);
    } else {
        (void)name;
    }
}

// A hand-written function put into a class table after the module that made the table.
struct ManualFunction {
    const char* cls;
    const char* name;
    lua_CFunction function;
};

// Adds each function to its class table, in order; a class whose table is missing is skipped.
void addManualFunctions(lua_State* L, const ManualFunction* functions, size_t count);

// Gives a usertype without a class (and its const twin) the collector of its value copies.
void setCollector(lua_State* L, const char* name, lua_CFunction collector);

// Registers a class table under its base and its members; false when the native class or
// the base is not there yet.
bool registerClass(lua_State* L, bool available, const char* name, const char* base, lua_CFunction collector,
    void (*members)(lua_State*));

} // namespace lark::bindgen

namespace pm = lark::pointmath;

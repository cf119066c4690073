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
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <lua.h>

namespace lark::bindgen {

// A module's types by slot (2i+1 for a type, 2i+2 for its const twin): their ids, the same in
// every state, and, in each state, a table of their metatables kept in the registry under the
// cache's address, so that a check compares numbers and a push finds its metatable at once.
struct TypeCache {
    std::vector<int> ids;
};

void cacheTypes(lua_State* L, TypeCache* cache, const char* const* names, int count);

// A userdata (or ".c_instance" table) of the slot's type or a type derived from it; nil passes. The
// check of self, which reads as null when it is gone.
int isusertype(lua_State* L, const TypeCache* cache, int index, int slot, const char* name, int allowAbsent,
    lbind_Error* err);
// The same for an argument: nil passes, one whose storage is gone fails (lbind_isliveusertype).
int isliveusertype(lua_State* L, const TypeCache* cache, int index, int slot, const char* name,
    int allowAbsent, lbind_Error* err);
// The class table of the slot's type (or of its const twin).
int isusertable(lua_State* L, const TypeCache* cache, int index, int slot, const char* name, lbind_Error* err);
// A value argument: present, not nil, of the type, holding a value.
int isvalue(lua_State* L, const TypeCache* cache, int index, int slot, const char* name, int allowAbsent,
    lbind_Error* err);

// As the two above, also giving the argument's native address (null for nil or absent): one type
// query and one read of the userdata where a check and a conversion would each make their own.
int isusertype(lua_State* L, const TypeCache* cache, int index, int slot, const char* name, int allowAbsent,
    lbind_Error* err, void** address);
int isliveusertype(lua_State* L, const TypeCache* cache, int index, int slot, const char* name,
    int allowAbsent, lbind_Error* err, void** address);
int isvalue(lua_State* L, const TypeCache* cache, int index, int slot, const char* name, int allowAbsent,
    lbind_Error* err, void** address);

// A number argument (lbind_isnumber), also giving its value: one read where a check and a
// conversion would each make their own. An absent argument that is allowed leaves value alone.
int isnumber(lua_State* L, int index, int allowAbsent, lbind_Error* err, lua_Number* value);

// No argument at index (lbind_isnoobj for an index above 0): one query of the stack.
inline int isnoobj(lua_State* L, int index, lbind_Error* err)
{
    if (lua_gettop(L) < index) {
        return 1;
    }
    err->index = index;
    err->array = 0;
    err->type = "[no object]";
    return 0;
}

// The number argument at index read by isnumber, or def when it is absent.
template <class T> T optnum(lua_State* L, int index, lua_Number value, T def);

// Pushes the metatable of the slot's type.
void pushmetatable(lua_State* L, const TypeCache* cache, int slot);

template <class T> void destroyvalue(void* p)
{
    static_cast<T*>(p)->~T();
}

// A copy of value as a V inside a new userdata of the slot's type, which Lua owns.
// Room for a new value of the slot's type, pushed: by type id once the type's metatable for it is
// known, else through the metatable (which makes it).
void* newvalue(lua_State* L, const TypeCache* cache, int slot, size_t size, void (*destroy)(void*));

template <class V, class A> void pushvalue(lua_State* L, const TypeCache* cache, int slot, A&& value)
{
    static_assert(alignof(V) <= alignof(double), "a value inside a userdata is aligned for scalars only");
    void* at = newvalue(L, cache, slot, sizeof(V), std::is_trivially_destructible_v<V> ? nullptr : destroyvalue<V>);
    new (at) V(std::forward<A>(value));
}

// A V made in place from args inside a new userdata of the slot's type, which Lua owns; for
// constructors, so classes that cannot be copied or moved are values too.
template <class V, class... A> void emplacevalue(lua_State* L, const TypeCache* cache, int slot, A&&... args)
{
    static_assert(alignof(V) <= alignof(double), "a value inside a userdata is aligned for scalars only");
    void* at = newvalue(L, cache, slot, sizeof(V), std::is_trivially_destructible_v<V> ? nullptr : destroyvalue<V>);
    new (at) V(std::forward<A>(args)...);
}

// A view of storage inside the owner at ownerIndex (0 for storage that outlives every script),
// under the slot's type; nil for null.
template <class T> void pushview(lua_State* L, const TypeCache* cache, int slot, T* address, int ownerIndex)
{
    pushmetatable(L, cache, slot);
    lbind_pushview_mt(L, const_cast<std::remove_const_t<T>*>(address), -1, ownerIndex);
    lua_remove(L, -2);
}

// Deletes a value or handle that a script no longer wants; false for a view, whose storage
// belongs to its owner.
template <class T> bool deletevalue(lua_State* L, int index, T* self);
int isfunction(lua_State* L, int index, lbind_Error* err);

// A new handler id for the function at index.
int addhandler(lua_State* L, int index);

void addTypeMapping(unsigned int hash, const char* name);
// The object's Lua value under its dynamic class (or name when that is not mapped); nil for null.
void pushobject(lua_State* L, const LKObject* object, const char* name);

// The script's own references on the engine object at index (see lbind_Box).
// A reference the script now holds: a new object, a retain, a copy.
void holdfromscript(lua_State* L, int index);
// True when the script holds a reference on the object at index that it may give back.
bool scriptholds(lua_State* L, int index);
// Gives one of the script's references back; scriptholds must have been checked.
void releasefromscript(lua_State* L, int index, LKObject* object);
LKObject* autoreleasefromscript(lua_State* L, int index, LKObject* object);
void retainfromscript(lua_State* L, int index, LKObject* object);
// An object result that the call made for the script (count 1, not autoreleased) when held is true.
void pushnewobject(lua_State* L, const LKObject* object, const char* name, bool held = true);
// True when every reference of the object is the script's own: nothing else would be left
// holding it after a delete.
bool onlyscriptholds(lua_State* L, int index, const LKObject* object);

// Before a singleton of a plain class is destroyed: every Lua value of the type reads as gone.
void forgetall(lua_State* L, const char* type);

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

template <class T> T optnum(lua_State* L, int index, lua_Number value, T def)
{
    return lua_gettop(L) < index ? def : tonum<T>(value);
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

// A copy of value inside a new userdata of the named type, which Lua owns.
template <class T> void pushcopy(lua_State* L, const T& value, const char* name)
{
    void* at = lbind_newvalue(L, name, sizeof(T), std::is_trivially_destructible_v<T> ? nullptr : destroyvalue<T>);
    new (at) T(value);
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

// The same for a class that a Lua class names as its base while its native does not derive from
// it (a control's LKLayer functions): an object of another native kind reads as null.
template <class T> T* checkednative(void* p)
{
    if constexpr (std::is_base_of_v<LKObject, T>) {
        return dynamic_cast<T*>(static_cast<LKObject*>(p));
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

template <class T> bool deletevalue(lua_State* L, int index, T* self)
{
    const lbind_Box* box = lbind_tobox(L, index);
    if (box && box->kind == lbind_kView) {
        return false;
    }
    if (box && box->kind == lbind_kValue) {
        lbind_clearbox(L, index);
        return true;
    }
    forget(L, index, self, false);
    delete self;
    return true;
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

// Registers a class table under its base and its members; false when the native class or
// the base is not there yet.
bool registerClass(lua_State* L, bool available, const char* name, const char* base, lua_CFunction collector,
    void (*members)(lua_State*));

} // namespace lark::bindgen

namespace pm = lark::pointmath;

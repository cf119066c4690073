#ifndef LARK_SCRIPT_LBIND_H
#define LARK_SCRIPT_LBIND_H

// The binding runtime: registers modules and classes in a Lua state, checks and converts
// arguments with uniform error texts, and keeps one userdata per native address.
// Lua is built as C++ (lua5.1-c++), so its headers are included without extern "C".

#include <exception>
#include <lua.h>

namespace lark {

// Filled by the checks: the offending argument, whether it was an array, the expected text.
struct lbind_Error {
    int index;
    int array;
    const char* type;
};

// Registration.
void lbind_open(lua_State* L);
void lbind_usertype(lua_State* L, const char* name);
void lbind_module(lua_State* L, const char* name, bool hasVariables);
void lbind_beginmodule(lua_State* L, const char* name);
void lbind_endmodule(lua_State* L);
void lbind_cclass(
    lua_State* L, const char* luaName, const char* typeName, const char* baseName, lua_CFunction collector);
void lbind_function(lua_State* L, const char* name, lua_CFunction func);
void lbind_constant(lua_State* L, const char* name, lua_Number value);
void lbind_variable(lua_State* L, const char* name, lua_CFunction getter, lua_CFunction setter);
int lbind_dobuffer(lua_State* L, const char* bytes, size_t length, const char* chunkName);

// Checks: 1 on success, 0 with the record filled.
int lbind_isnoobj(lua_State* L, int index, lbind_Error* err);
int lbind_isvaluenil(lua_State* L, int index, lbind_Error* err);
int lbind_isboolean(lua_State* L, int index, int allowAbsent, lbind_Error* err);
int lbind_isnumber(lua_State* L, int index, int allowAbsent, lbind_Error* err);
int lbind_isstring(lua_State* L, int index, int allowAbsent, lbind_Error* err);
int lbind_istable(lua_State* L, int index, int allowAbsent, lbind_Error* err);
int lbind_isuserdata(lua_State* L, int index, int allowAbsent, lbind_Error* err);
int lbind_isusertable(lua_State* L, int index, const char* type, int allowAbsent, lbind_Error* err);
// A userdata of the type (or a table whose ".c_instance" holds one, which then takes its place), or
// nil: self is checked so, as a self that is gone has an error of its own.
int lbind_isusertype(lua_State* L, int index, const char* type, int allowAbsent, lbind_Error* err);
// The same for an argument: one of the type whose native storage is gone (an engine object
// destroyed, a value deleted) fails, and the error says so; nil still passes.
int lbind_isliveusertype(lua_State* L, int index, const char* type, int allowAbsent, lbind_Error* err);

const char* lbind_typename(lua_State* L, int index);
int lbind_error(lua_State* L, const char* message, const lbind_Error* err);
int lbind_fast_isa(lua_State* L, int firstMetatable, int secondMetatable, int superTable);

// Conversions: the default when the index lies above the stack top.
lua_Number lbind_tonumber(lua_State* L, int index, lua_Number def);
const char* lbind_tostring(lua_State* L, int index, const char* def);
int lbind_toboolean(lua_State* L, int index, int def);
void* lbind_tousertype(lua_State* L, int index, void* def);
void* lbind_touserdata(lua_State* L, int index, void* def);
lua_Number lbind_tofieldnumber(lua_State* L, int tableIndex, int position, lua_Number def);

// Pushes.
void lbind_pushboolean(lua_State* L, int value);
void lbind_pushnumber(lua_State* L, lua_Number value);
void lbind_pushstring(lua_State* L, const char* value);
void lbind_pushuserdata(lua_State* L, void* value);
// Pushes the text as lua_pushstring does (nil for null), without hashing it again when the same
// address was pushed before: for names at a fixed address, such as literals.
void lbind_pushinterned(lua_State* L, const char* text);
void lbind_pushusertype(lua_State* L, void* address, const char* type);
void lbind_pushusertype_and_addtoroot(lua_State* L, void* address, const char* type);
void lbind_add_value_to_root(lua_State* L, void* address);
// Pushes the userdata anchored for the address and returns 1; pushes nothing and returns 0 when
// none is.
int lbind_pushrooted(lua_State* L, void* address);
void lbind_remove_value_from_root(lua_State* L, void* address);

// The block of every userdata the runtime makes: the native address first (null once the native
// object is gone), then what the runtime keeps about it.
struct lbind_Box {
    void* address;
    // References a script holds on an engine object: new, retain and copies add one, release and
    // autorelease take one. A script cannot give back what it does not hold.
    int scriptRefs;
    unsigned short magic;
    unsigned char kind;
    unsigned char reserved;
    // A view: the box of its owner, whose userdata the view keeps alive.
    lbind_Box* owner;
    // A value: how to destroy it in place (null when nothing needs doing).
    void (*destroy)(void*);
    // The type id (lbindtypes.h) of the class metatable the runtime gave it, 0 for none: what the
    // native address is, read by the argument checks without asking Lua for the metatable.
    int type;
};

// The mark of an lbind_Box, in its magic field.
constexpr unsigned short lbind_kBoxMagic = 0x4C42;

// What a box holds.
enum : unsigned char {
    // The address of native storage that someone else owns, or that Lua owns through lbind_gc.
    lbind_kHandle = 0,
    // A value stored inside the userdata itself, after the box: Lua owns it.
    lbind_kValue = 1,
    // The address of storage inside an owner (a field, an element, a referenced member): valid
    // while the owner's own address is.
    lbind_kView = 2,
};

// The box of the userdata at index, or null for any other value.
lbind_Box* lbind_tobox(lua_State* L, int index);
// The native address of the full userdata at index, as lbind_tousertype gives it.
void* lbind_useraddress(lua_State* L, int index);

// A new value of the type (named, or the metatable at mtIndex) inside its userdata, pushed: size
// bytes, aligned for any scalar, returned for the caller to construct in place. destroy, when not
// null, runs on the value once Lua collects it or a script deletes it. Never in lbind_ubox,
// lbind_value_root or lbind_gc: a value is never looked up by address.
void* lbind_newvalue(lua_State* L, const char* type, size_t size, void (*destroy)(void*));
void* lbind_newvalue_mt(lua_State* L, int mtIndex, size_t size, void (*destroy)(void*));
// The same by type id (lbindtypes.h), without a metatable on the stack; null, with nothing pushed,
// until the type's metatable for such values is known (a first push by metatable makes it).
void* lbind_newvalue_id(lua_State* L, int type, size_t size, void (*destroy)(void*));
// Pushes a view of storage at address under the type (named, or the metatable at mtIndex), owned
// by the userdata at ownerIndex: the view keeps the owner alive and reads as null once the owner's
// address is null (an engine object destroyed, a value deleted). An ownerIndex of 0 or no userdata
// gives a plain handle of storage that lives as long as the process, as a push does.
void lbind_pushview(lua_State* L, void* address, const char* type, int ownerIndex);
void lbind_pushview_mt(lua_State* L, void* address, int mtIndex, int ownerIndex);
// Pops a table (or nil for none) and makes it the peer of the userdata at index. Scripts set peers
// with lbind.setpeer, debug.setfenv (the runtime's own, in place from lbind_open on when the debug
// library is open by then) or by storing a field; native code sets them through this alone, so
// that the class of the userdata looks in peers (a peer set with lua_setfenv is seen from the
// first field stored through it).
void lbind_setpeer(lua_State* L, int index);
// Forgets the storage of a value or handle that a script deleted: its address reads as null.
void lbind_clearbox(lua_State* L, int index);

// Ownership by Lua.
int lbind_register_gc(lua_State* L, int index);
// Frees with free(): only for blocks made with malloc.
int lbind_default_collect(lua_State* L);

// Collector for objects made with new: frees them with delete.
template <class T> int lbind_delete_collect(lua_State* L)
{
    delete static_cast<T*>(lbind_tousertype(L, 1, nullptr));
    return 0;
}

// Runs a native call; a C++ exception becomes a Lua error raised after the catch block ends,
// so no C++ exception crosses a Lua frame. Lua's own errors pass through untouched.
template <class F> int lbind_catchexcept(lua_State* L, F&& call)
{
    bool failed = false;
    try {
        return call();
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
        failed = true;
    }
    return failed ? lua_error(L) : 0;
}

} // namespace lark

#endif

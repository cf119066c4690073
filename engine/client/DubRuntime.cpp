/*
 * Wraps native pointers in Lua userdata holding a UserData record, finds the record again for an
 * expected type name, and formats argument errors. A record matches when its metatable is the one
 * registered under the type name, when its metatable's "_cast_" function yields one, or when it is
 * reached through a table's "super" field. Each record's own environment table, made on demand,
 * holds values that must stay alive as long as the record does, such as the owner that pushudata
 * stores under "_". The checks come in two forms: ones that throw C++ exceptions and ones that
 * raise Lua errors.
 */
#include "client/DubRuntime.h"

#include <lauxlib.h>
#include <lua.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace dub {

namespace {

// Text that error looks for in the level-1 position; when it is found, the level-2 position is
// reported instead.
const char* const kInitChunk = "Dub init code";

// Makes sure the userdata at index has an environment table of its own (its "." is the userdata)
// and pushes it.
void push_own_env(lua_State* L, int index)
{
    // A negative index that is not a pseudo-index is made absolute, because the pushes below shift
    // the stack top; with 3 values on the stack, -1 becomes 3.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    lua_getfenv(L, index);
    lua_pushstring(L, ".");
    lua_rawget(L, -2);
    // The environment counts as own only when its "." field is this very userdata. A shared
    // environment is replaced, so protected values are never stored in it.
    const bool own = lua_rawequal(L, -1, index);
    lua_pop(L, 1);
    if (own)
        return;
    // Drops the shared environment and builds the new table. lua_setfenv consumes one copy of it,
    // and the other stays pushed for the caller.
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, ".");
    lua_pushvalue(L, index);
    lua_rawset(L, -3);
    lua_pushvalue(L, -1);
    if (!lua_setfenv(L, index))
        luaL_error(L, "Could not set userdata env on '%s'.", lua_typename(L, lua_type(L, index)));
}

// The record of the value at index when it is of the type (steps of the match), else null. The
// stack is left as it was.
UserData* match(lua_State* L, int index, const char* type)
{
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    const int top = lua_gettop(L);
    UserData* found = nullptr;
    // A userdata smaller than a record is rejected before being read as one.
    if (lua_type(L, index) == LUA_TUSERDATA && lua_objlen(L, index) >= sizeof(UserData)) {
        // A userdata with no metatable at all is accepted as the record for any type.
        if (!lua_getmetatable(L, index)) {
            found = static_cast<UserData*>(lua_touserdata(L, index));
        } else {
            const int mt = lua_gettop(L);
            // luaL_getmetatable pushes nil for a type name never registered. Nil never equals a
            // metatable, so that case goes on to "_cast_".
            luaL_getmetatable(L, type);
            if (lua_rawequal(L, mt, -1)) {
                found = static_cast<UserData*>(lua_touserdata(L, index));
            } else {
                // The cast function is called with the value and the type name. Its result is
                // accepted only when it is a userdata at least the size of a record.
                lua_pushstring(L, "_cast_");
                lua_rawget(L, mt);
                if (lua_isfunction(L, -1)) {
                    lua_pushvalue(L, index);
                    lua_pushstring(L, type);
                    lua_call(L, 2, 1);
                    if (lua_type(L, -1) == LUA_TUSERDATA && lua_objlen(L, -1) >= sizeof(UserData))
                        found = static_cast<UserData*>(lua_touserdata(L, -1));
                }
            }
        }
    } else if (lua_istable(L, index)) {
        // For a table, only its raw "super" field is tried, and only when it is a userdata; the
        // recursion then matches it as above.
        lua_pushstring(L, "super");
        lua_rawget(L, index);
        if (lua_type(L, -1) == LUA_TUSERDATA)
            found = match(L, lua_gettop(L), type);
    }
    // Restores the stack on every path, so callers see the same top as before.
    lua_settop(L, top);
    return found;
}

} // namespace

Exception::Exception(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the message to fit the 256-byte buffer and always ends it with a terminator.
    std::vsnprintf(m_message, sizeof(m_message), format, args);
    va_end(args);
}

TypeException::TypeException(lua_State* L, int index, const char* expected, bool super)
{
    std::snprintf(m_message, sizeof(m_message), super ? "expected %s, found %s (using super)" : "expected %s, found %s",
        expected, luaL_typename(L, index));
}

int checkint(lua_State* L, int index)
{
    const lua_Integer value = lua_tointeger(L, index);
    // lua_tointeger gives 0 for values it cannot convert, so a 0 is checked again: 0 and "0" pass,
    // while "abc" and nil throw. The result is narrowed to int.
    if (value == 0 && !lua_isnumber(L, index))
        throw TypeException(L, index, "number");
    return static_cast<int>(value);
}

const char* checklstring(lua_State* L, int index, unsigned long* length)
{
    size_t size = 0;
    // Only strings and numbers are accepted. lua_tolstring turns a number into a string in its
    // stack slot, so a 12 at the index becomes "12" there.
    const char* text = lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER
        ? lua_tolstring(L, index, &size)
        : nullptr;
    if (!text)
        throw TypeException(L, index, "string");
    // length is optional; passing null skips storing the size.
    if (length)
        *length = size;
    return text;
}

UserData* checksdata_d(lua_State* L, int index, const char* type)
{
    UserData* found = match(L, index, type);
    // A mismatch is reported as a C++ TypeException, whereas checksdata_n raises a Lua error.
    if (!found)
        throw TypeException(L, index, type);
    return found;
}

UserData* checksdata_n(lua_State* L, int index, const char* type, bool)
{
    UserData* found = match(L, index, type);
    if (!found)
        luaL_error(L, "expected %s, found %s", type, luaL_typename(L, index));
    else if (!found->ptr)
        luaL_error(L, "using deleted %s", type);
    return found;
}

void pushudata(lua_State* L, const void* ptr, const char* type, bool gc)
{
    auto* record = static_cast<UserData*>(lua_newuserdata(L, sizeof(UserData)));
    record->ptr = const_cast<void*>(ptr);
    record->gc = gc;
    // A record that Lua does not own keeps the value at index 1 in its environment under "_", so
    // that value is not collected while the record lives. When the new record is the only value on
    // the stack, there is nothing to keep.
    if (!gc && lua_gettop(L) > 1)
        protect(L, lua_gettop(L), 1, "_");
    // luaL_newmetatable creates the registry table for the type on first use and otherwise pushes
    // the existing one. Every record of a type therefore shares the one metatable that match
    // compares against.
    luaL_newmetatable(L, type);
    lua_setmetatable(L, -2);
}

void protect(lua_State* L, int owner, int original, const char* key)
{
    // Both indexes are made absolute before push_own_env pushes the environment table, which is
    // popped again after the store.
    if (owner < 0 && owner > LUA_REGISTRYINDEX)
        owner = lua_gettop(L) + owner + 1;
    if (original < 0 && original > LUA_REGISTRYINDEX)
        original = lua_gettop(L) + original + 1;
    push_own_env(L, owner);
    lua_pushvalue(L, original);
    lua_setfield(L, -2, key);
    lua_pop(L, 1);
}

int isDeleted(lua_State* L)
{
    bool deleted = false;
    int index = 1;
    if (lua_istable(L, 1)) {
        lua_pushstring(L, "super");
        lua_rawget(L, 1);
        index = lua_gettop(L);
    }
    // Here the size must equal a record's exactly. Anything else, including a table with no
    // userdata "super", reports false.
    if (lua_type(L, index) == LUA_TUSERDATA && lua_objlen(L, index) == sizeof(UserData))
        deleted = static_cast<UserData*>(lua_touserdata(L, index))->ptr == nullptr;
    lua_pushboolean(L, deleted);
    return 1;
}

void fregister(lua_State* L, const luaL_Reg* functions)
{
    // Stops at the entry whose name is null, and a null list sets nothing. Each function goes into
    // the table that was on top when this was called.
    for (; functions && functions->name; ++functions) {
        lua_pushcfunction(L, functions->func);
        lua_setfield(L, -2, functions->name);
    }
}

int error(lua_State* L)
{
    luaL_where(L, 1);
    // A position inside the chunk named kInitChunk is skipped in favour of the caller one level
    // up.
    if (std::strstr(lua_tostring(L, -1), kInitChunk)) {
        lua_pop(L, 1);
        luaL_where(L, 2);
    }
    // Moves the position below the message so the concatenation reads the position followed by the
    // message; lua_error does not return.
    lua_insert(L, -2);
    lua_concat(L, 2);
    return lua_error(L);
}

} // namespace dub

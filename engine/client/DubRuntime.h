#pragma once
// A small binding runtime for the XML module: native objects in Lua userdata records, argument
// checks that throw, and Lua errors with the caller's position.

#include <exception>

struct lua_State;
struct luaL_Reg;

namespace dub {

// The Lua side of a wrapped object.
struct UserData {
    void* ptr; // null once deleted natively
    bool gc; // Lua owns the object and frees it
};

class Exception : public std::exception {
public:
    // The message is formatted printf-style into at most 255 characters.
    explicit Exception(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* what() const noexcept override { return m_message; }

protected:
    Exception() = default;
    char m_message[256] = {};
};

// "expected %s, found %s" with the expected type and the Lua type of the value at the index.
class TypeException : public Exception {
public:
    TypeException(lua_State* L, int index, const char* expected, bool super = false);
};

int checkint(lua_State* L, int index);
// Numbers are converted to their text.
const char* checklstring(lua_State* L, int index, unsigned long* length);
// The record of a userdata of the type (or a table whose "super" is one); throws a TypeException.
UserData* checksdata_d(lua_State* L, int index, const char* type);
// The same, but raises Lua errors, also for a record whose object is gone.
UserData* checksdata_n(lua_State* L, int index, const char* type, bool keep = false);
// Pushes a new record; one not owned by Lua keeps the value at stack index 1 (its owner) alive.
void pushudata(lua_State* L, const void* ptr, const char* type, bool gc);
// Stores the value at original under key in the own environment table of the userdata at owner.
void protect(lua_State* L, int owner, int original, const char* key);
// Pushes whether the value at 1 (or its table's "super") is a wrapped object that was deleted.
int isDeleted(lua_State* L);
void fregister(lua_State* L, const luaL_Reg* functions);
// Raises the message on top of the stack, prefixed with the calling script's position.
int error(lua_State* L);

} // namespace dub

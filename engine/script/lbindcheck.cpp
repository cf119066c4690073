// The binding runtime: argument checks, the type names and texts of argument errors, and the
// conversions of arguments.

#include "script/lbindcore.h"

#include <cctype>
#include <cstring>
#include <lauxlib.h>
#include <string>

namespace lark {

namespace lbindcore {

namespace {

// One check of a value kind: an absent argument passes when allowed; otherwise the kind must match.
int checkKind(lua_State* L, int index, int allowAbsent, lbind_Error* err, bool matches, const char* expected)
{
    if ((allowAbsent && isAbsent(L, index)) || matches)
        return 1;
    return fail(err, index, expected);
}

// True when the value on top is the class metatable of the type or of its const twin.
bool isClassMetatable(lua_State* L, const char* type)
{
    lua_getfield(L, LUA_REGISTRYINDEX, type);
    bool ok = lua_rawequal(L, -1, -2);
    lua_pop(L, 1);
    if (!ok) {
        std::string twin = constName(type);
        lua_getfield(L, LUA_REGISTRYINDEX, twin.c_str());
        ok = lua_rawequal(L, -1, -2);
        lua_pop(L, 1);
    }
    return ok;
}

// True when the running native function is the class lookup or assignment, which call cached
// getters and setters themselves.
bool runsInLookup(lua_State* L)
{
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar) || !lua_getinfo(L, "f", &ar)) {
        return false;
    }
    const lua_CFunction running = lua_tocfunction(L, -1);
    const bool lookup = running == classIndex || running == classNewindex;
    lua_pop(L, 1);
    return lookup;
}

// Why the value at index fails a check of its own type, when it is a value or view of the runtime
// of the expected type whose storage is gone; null for any other value.
const char* goneReason(lua_State* L, int index, const char* expected)
{
    const lbind_Box* box = boxAt(L, index);
    if (!box || addressOf(box) || !expected || !lua_getmetatable(L, index)) {
        return nullptr;
    }
    const bool ofType = isa(L, -1, expected);
    lua_pop(L, 1);
    if (!ofType) {
        return nullptr;
    }
    return box->kind == lbind_kView && box->address ? "whose owner is gone" : "that is gone";
}

// The article of a type name as it is read out: "an" before a vowel, and before a name that opens
// with an initialism whose first letter's name starts with one ("an 'LKScene'", "an 'HSV'"); "a"
// otherwise ("a 'lkColor3B'", "a 'UIButton'", "a 'const lkColor3B'").
const char* articleOf(const char* name)
{
    const char first = name[0];
    if (first && std::strchr("AEIOaeio", first)) {
        return "an";
    }
    const bool initialism = std::isupper(static_cast<unsigned char>(first))
        && std::isupper(static_cast<unsigned char>(name[1]));
    return initialism && std::strchr("FHLMNRSX", first) ? "an" : "a";
}

} // namespace

} // namespace lbindcore

int lbind_isnoobj(lua_State* L, int index, lbind_Error* err)
{
    return lbindcore::isAbsent(L, index) ? 1 : lbindcore::fail(err, index, "[no object]");
}

int lbind_isvaluenil(lua_State* L, int index, lbind_Error* err)
{
    if (!lbindcore::isAbsent(L, index) && lua_isnil(L, index)) {
        lbindcore::fail(err, index, "value");
        return 1;
    }
    return 0;
}

int lbind_isboolean(lua_State* L, int index, int allowAbsent, lbind_Error* err)
{
    return lbindcore::checkKind(
        L, index, allowAbsent, err, lua_isboolean(L, index) || lua_isnil(L, index), "boolean");
}

int lbind_isnumber(lua_State* L, int index, int allowAbsent, lbind_Error* err)
{
    return lbindcore::checkKind(L, index, allowAbsent, err, lua_isnumber(L, index), "number");
}

int lbind_isstring(lua_State* L, int index, int allowAbsent, lbind_Error* err)
{
    return lbindcore::checkKind(
        L, index, allowAbsent, err, lua_isstring(L, index) || lua_isnil(L, index), "string");
}

int lbind_istable(lua_State* L, int index, int allowAbsent, lbind_Error* err)
{
    return lbindcore::checkKind(L, index, allowAbsent, err, lua_istable(L, index), "table");
}

int lbind_isuserdata(lua_State* L, int index, int allowAbsent, lbind_Error* err)
{
    return lbindcore::checkKind(
        L, index, allowAbsent, err, lua_isuserdata(L, index) || lua_isnil(L, index), "userdata");
}

int lbind_isusertable(lua_State* L, int index, const char* type, int allowAbsent, lbind_Error* err)
{
    if (allowAbsent && lbindcore::isAbsent(L, index)) {
        return 1;
    }
    bool ok = false;
    if (type && lua_istable(L, index)) {
        // The class call hands over the class metatable itself; scripts pass the class table.
        // A class metatable is registered as a key (its name); its own metatable is its base's.
        lua_pushvalue(L, index);
        lua_rawget(L, LUA_REGISTRYINDEX);
        const bool isMetatable = lua_isstring(L, -1);
        lua_pop(L, 1);
        if (isMetatable) {
            lua_pushvalue(L, index);
            ok = lbindcore::isClassMetatable(L, type);
            lua_pop(L, 1);
        } else if (lua_getmetatable(L, index)) {
            ok = lbindcore::isClassMetatable(L, type);
            lua_pop(L, 1);
        }
    }
    return ok ? 1 : lbindcore::fail(err, index, type);
}

int lbind_isusertype(lua_State* L, int index, const char* type, int allowAbsent, lbind_Error* err)
{
    index = lbindcore::absIndex(L, index);
    // One type query: every binding call checks its arguments.
    int kind = lua_type(L, index);
    if ((allowAbsent && kind == LUA_TNONE) || kind == LUA_TNIL) {
        return 1;
    }
    if (kind == LUA_TTABLE) {
        lua_getfield(L, index, ".c_instance");
        if (lua_type(L, -1) == LUA_TUSERDATA) {
            lua_replace(L, index);
            kind = LUA_TUSERDATA;
        } else {
            lua_pop(L, 1);
        }
    }
    if (kind == LUA_TUSERDATA && lua_getmetatable(L, index)) {
        bool ok = lbindcore::isa(L, -1, type);
        lua_pop(L, 1);
        if (ok) {
            return 1;
        }
    }
    return lbindcore::fail(err, index, type);
}

int lbind_isliveusertype(lua_State* L, int index, const char* type, int allowAbsent, lbind_Error* err)
{
    index = lbindcore::absIndex(L, index);
    if (!lbind_isusertype(L, index, type, allowAbsent, err)) {
        return 0;
    }
    // A table standing for an object has been replaced by its userdata.
    const lbind_Box* box = lbindcore::boxAt(L, index);
    return !box || lbindcore::addressOf(box) ? 1 : lbindcore::fail(err, index, type);
}

const char* lbind_typename(lua_State* L, int index)
{
    index = lbindcore::absIndex(L, index);
    if (lua_isnone(L, index)) {
        lua_pushstring(L, "[no object]");
    } else if (lua_type(L, index) == LUA_TUSERDATA) {
        if (!lua_getmetatable(L, index)) {
            lua_pushstring(L, "userdata");
        } else {
            lua_rawget(L, LUA_REGISTRYINDEX);
            if (!lua_isstring(L, -1)) {
                lua_pop(L, 1);
                lua_pushstring(L, "[undefined]");
            }
        }
    } else if (lua_istable(L, index)) {
        // A class metatable is registered under its name; a class table stands for its metatable.
        lua_pushstring(L, ".isclass");
        lua_rawget(L, index);
        const bool classTable = lua_toboolean(L, -1) && lua_getmetatable(L, index);
        lua_remove(L, classTable ? -2 : -1);
        if (!classTable) {
            lua_pushvalue(L, index);
        }
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_isstring(L, -1)) {
            lua_pushstring(L, "class ");
            lua_insert(L, -2);
            lua_concat(L, 2);
        } else {
            lua_pop(L, 1);
            lua_pushstring(L, "table");
        }
    } else {
        lua_pushstring(L, lua_typename(L, lua_type(L, index)));
    }
    return lua_tostring(L, -1);
}

int lbind_error(lua_State* L, const char* message, const lbind_Error* err)
{
    const bool formatted = err && message[0] == '#' && (message[1] == 'f' || message[1] == 'v');
    const char* gone = formatted && !err->array ? lbindcore::goneReason(L, err->index, err->type) : nullptr;
    // Named before anything is pushed: the record may name the first index above the top.
    const char* found = formatted ? lbind_typename(L, err->index) : nullptr;
    // As Lua's own error function: the position of the calling Lua function, none when a native
    // function (a field access, the call form of a class) stands in between. A getter or setter
    // that the lookup or assignment of a field calls directly has that one standing in between.
    if (lbindcore::runsInLookup(L)) {
        lua_pushliteral(L, "");
    } else {
        luaL_where(L, 1);
    }
    if (gone) {
        // The type is right: what the value lacks is its storage.
        if (message[1] == 'f') {
            lua_pushfstring(L, "%s\n     argument #%d is %s '%s' %s.\n", message + 2, err->index,
                lbindcore::articleOf(found), found, gone);
        } else {
            lua_pushfstring(
                L, "%s\n     value is %s '%s' %s.\n", message + 2, lbindcore::articleOf(found), found, gone);
        }
    } else if (formatted && message[1] == 'f') {
        const char* format = err->array ? "%s\n     argument #%d is array of '%s'; array of '%s' expected.\n"
                                        : "%s\n     argument #%d is '%s'; '%s' expected.\n";
        lua_pushfstring(L, format, message + 2, err->index, found, err->type);
    } else if (formatted) {
        const char* format = err->array ? "%s\n     value is array of '%s'; array of '%s' expected.\n"
                                        : "%s\n     value is '%s'; '%s' expected.\n";
        lua_pushfstring(L, format, message + 2, found, err->type);
    } else {
        lua_pushstring(L, message);
    }
    lua_concat(L, 2);
    return lua_error(L);
}

int lbind_fast_isa(lua_State* L, int firstMetatable, int secondMetatable, int superTable)
{
    if (lua_rawequal(L, firstMetatable, secondMetatable)) {
        return 1;
    }
    firstMetatable = lbindcore::absIndex(L, firstMetatable);
    secondMetatable = lbindcore::absIndex(L, secondMetatable);
    superTable = superTable ? lbindcore::absIndex(L, superTable) : 0;
    if (superTable) {
        lua_pushvalue(L, superTable);
    } else {
        lbindcore::pushFastTable(L, &lbindcore::s_superSlot, lbindcore::kSuper);
    }
    lua_pushvalue(L, firstMetatable);
    lua_rawget(L, -2);
    bool found = false;
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, secondMetatable);
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_isstring(L, -1)) {
            lua_rawget(L, -2);
            found = lua_toboolean(L, -1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return found;
}

lua_Number lbind_tonumber(lua_State* L, int index, lua_Number def)
{
    // An absent value reads as 0: only then is it worth asking whether it is there.
    lua_Number number = lua_tonumber(L, index);
    return number == 0 && lbindcore::isAbsent(L, index) ? def : number;
}

const char* lbind_tostring(lua_State* L, int index, const char* def)
{
    return lbindcore::isAbsent(L, index) ? def : lua_tostring(L, index);
}

int lbind_toboolean(lua_State* L, int index, int def)
{
    return lbindcore::isAbsent(L, index) ? def : lua_toboolean(L, index);
}

void* lbind_tousertype(lua_State* L, int index, void* def)
{
    // A userdata, the common case, costs two queries; a light one has no length and reads as null.
    if (void* block = lua_touserdata(L, index)) {
        const size_t size = lua_objlen(L, index);
        const auto* box = static_cast<const lbind_Box*>(block);
        if (size >= sizeof(lbind_Box) && box->magic == lbindcore::kBoxMagic) {
            return box->kind == lbind_kView ? lbindcore::addressOf(box) : box->address;
        }
        return size >= sizeof(void*) ? *static_cast<void**>(block) : nullptr;
    }
    index = lbindcore::absIndex(L, index);
    int kind = lua_type(L, index);
    if (kind == LUA_TNONE) {
        return def;
    }
    if (kind == LUA_TTABLE) {
        lua_getfield(L, index, ".c_instance");
        if (lua_type(L, -1) != LUA_TUSERDATA) {
            lua_pop(L, 1);
            return nullptr;
        }
        lua_replace(L, index);
        kind = LUA_TUSERDATA;
    }
    if (kind != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(void*)) {
        return nullptr;
    }
    if (const lbind_Box* box = lbindcore::boxAt(L, index)) {
        return box->kind == lbind_kView ? lbindcore::addressOf(box) : box->address;
    }
    return *static_cast<void**>(lua_touserdata(L, index));
}

void* lbind_touserdata(lua_State* L, int index, void* def)
{
    if (lua_islightuserdata(L, index)) {
        return lua_touserdata(L, index);
    }
    return lbind_tousertype(L, index, def);
}

lua_Number lbind_tofieldnumber(lua_State* L, int tableIndex, int position, lua_Number def)
{
    lua_rawgeti(L, tableIndex, position);
    lua_Number value = lua_isnil(L, -1) ? def : lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

} // namespace lark

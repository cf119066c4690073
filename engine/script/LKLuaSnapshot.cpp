/*
 * Builds a map from each Lua table, function, userdata and thread reachable from the registry to a
 * text naming what refers to it. snapshot opens a separate scratch state whose first six stack
 * slots hold one table per category plus a mark set. HeapWalk walks the script state depth-first
 * through metatables, keys, values, environments, upvalues and thread locals, recording each
 * referrer (parent address and name) in the scratch tables. entryCount sizes the result, and
 * describe turns each entry into text keyed by the object's address. luaopen_snapshot must run on
 * the main thread.
 */
#include "script/LKLuaSnapshot.h"

#include <cstdio>
#include <cstring>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
#include <memory>
#include <string>

namespace lark {

namespace {

// Tables of the scratch state, at these stack indices.
enum { kTables = 1, kFunctions, kSources, kThreads, kUserdata, kMarks };

// Lets unique_ptr close the scratch state when snapshot returns.
struct StateCloser {
    void operator()(lua_State* S) const { lua_close(S); }
};

// Each category table in m_S maps an object's address to a table of parent address to name. mark
// always pops the value it was given, so callers push one value per call.
class HeapWalk {
public:
    HeapWalk(lua_State* L, lua_State* S)
        : m_L(L)
        , m_S(S)
    {
    }

    // Marks the value on top of m_L and pops it.
    void mark(const void* parent, const char* name)
    {
        // Nil, booleans, numbers, strings and light userdata hold no references, so they are
        // dropped unwalked.
        int category = categoryOf(lua_type(m_L, -1));
        if (category == 0) {
            lua_pop(m_L, 1);
            return;
        }
        // Recursion deepens with nesting and each level pushes on both stacks; running out raises
        // a script error instead of overflowing.
        if (!lua_checkstack(m_L, LUA_MINSTACK) || !lua_checkstack(m_S, LUA_MINSTACK))
            luaL_error(m_L, "snapshot: stack overflow");
        const void* address = lua_topointer(m_L, -1);
        // A second visit only adds the referrer, so cycles stop here.
        if (!record(category, address, parent, name)) {
            lua_pop(m_L, 1);
            return;
        }
        switch (category) {
        case kTables:
            markTable(address);
            break;
        case kFunctions:
            markFunction(address);
            break;
        case kUserdata:
            markUserdata(address);
            break;
        case kThreads:
            markThread(address);
            break;
        }
        lua_pop(m_L, 1);
    }

private:
    static int categoryOf(int type)
    {
        switch (type) {
        case LUA_TTABLE:
            return kTables;
        case LUA_TFUNCTION:
            return kFunctions;
        case LUA_TUSERDATA:
            return kUserdata;
        case LUA_TTHREAD:
            return kThreads;
        default:
            return 0;
        }
    }

    // Adds the reference; true when the object is new and must be walked.
    bool record(int category, const void* address, const void* parent, const char* name)
    {
        // A non-nil entry in the mark set means the object was already walked.
        lua_pushlightuserdata(m_S, const_cast<void*>(address));
        lua_rawget(m_S, kMarks);
        bool marked = !lua_isnil(m_S, -1);
        lua_pop(m_S, 1);
        if (marked) {
            // A C function without upvalues has no entry left: nothing to add to.
            lua_pushlightuserdata(m_S, const_cast<void*>(address));
            lua_rawget(m_S, category);
            if (lua_istable(m_S, -1)) {
                lua_pushlightuserdata(m_S, const_cast<void*>(parent));
                lua_pushstring(m_S, name);
                lua_rawset(m_S, -3);
            }
            lua_pop(m_S, 1);
            return false;
        }
        // First visit: set the mark and start the referrer table with this parent. For the root
        // the parent is a null light userdata.
        lua_pushlightuserdata(m_S, const_cast<void*>(address));
        lua_pushboolean(m_S, 1);
        lua_rawset(m_S, kMarks);

        lua_pushlightuserdata(m_S, const_cast<void*>(address));
        lua_newtable(m_S);
        lua_pushlightuserdata(m_S, const_cast<void*>(parent));
        lua_pushstring(m_S, name);
        lua_rawset(m_S, -3);
        lua_rawset(m_S, category);
        return true;
    }

    void markTable(const void* address)
    {
        // The table's index stays fixed because each nested mark pops whatever it pushes.
        int table = lua_gettop(m_L);
        bool weakKeys = false;
        bool weakValues = false;
        // A "k" or "v" in __mode makes that side weak; weak references are skipped and never count
        // as referrers.
        if (lua_getmetatable(m_L, table)) {
            lua_getfield(m_L, -1, "__mode");
            if (lua_isstring(m_L, -1)) {
                const char* mode = lua_tostring(m_L, -1);
                weakKeys = std::strchr(mode, 'k') != nullptr;
                weakValues = std::strchr(mode, 'v') != nullptr;
            }
            lua_pop(m_L, 1);
            mark(address, "[metatable]");
        }
        lua_pushnil(m_L);
        // lua_next leaves key and value on top; the value is marked or popped, and the key is
        // copied before marking so the original remains for the next step.
        while (lua_next(m_L, table)) {
            if (weakValues) {
                lua_pop(m_L, 1);
            } else {
                // Must be read while the value still sits above the key at -2.
                std::string name = keyName(-2);
                mark(address, name.c_str());
            }
            if (!weakKeys) {
                lua_pushvalue(m_L, -1);
                mark(address, "[key]");
            }
        }
    }

    std::string keyName(int index)
    {
        // A number key 3 gives "[3]"; keys of other types give their type and address.
        char text[128];
        switch (lua_type(m_L, index)) {
        case LUA_TSTRING: {
            size_t length = 0;
            const char* key = lua_tolstring(m_L, index, &length);
            return std::string(key, length);
        }
        case LUA_TNUMBER:
            std::snprintf(text, sizeof(text), "[%lg]", static_cast<double>(lua_tonumber(m_L, index)));
            return text;
        case LUA_TBOOLEAN:
            std::snprintf(text, sizeof(text), "[%s]", lua_toboolean(m_L, index) ? "true" : "false");
            return text;
        default:
            std::snprintf(
                text, sizeof(text), "[%s:%p]", luaL_typename(m_L, index), lua_topointer(m_L, index));
            return text;
        }
    }

    void markFunction(const void* address)
    {
        int function = lua_gettop(m_L);
        // lua_getfenv always pushes a value, so the environment is always marked.
        lua_getfenv(m_L, function);
        mark(address, "[environment]");
        int upvalues = 0;
        while (const char* name = lua_getupvalue(m_L, function, upvalues + 1)) {
            ++upvalues;
            // C function upvalues have empty names, so they become "[upvalue]".
            mark(address, name[0] != '\0' ? name : "[upvalue]");
        }
        if (lua_iscfunction(m_L, function)) {
            // The entry is removed so the function is not listed, but the mark stays and it is not
            // walked again.
            if (upvalues == 0) {
                lua_pushlightuserdata(m_S, const_cast<void*>(address));
                lua_pushnil(m_S);
                lua_rawset(m_S, kFunctions);
            }
            return;
        }
        lua_Debug info;
        lua_pushvalue(m_L, function);
        // The ">S" option pops the copied function; the source reads like "main.lua:12", the line
        // where it was defined.
        if (lua_getinfo(m_L, ">S", &info)) {
            lua_pushlightuserdata(m_S, const_cast<void*>(address));
            lua_pushfstring(m_S, "%s:%d", info.short_src, info.linedefined);
            lua_rawset(m_S, kSources);
        }
    }

    void markUserdata(const void* address)
    {
        int userdata = lua_gettop(m_L);
        if (lua_getmetatable(m_L, userdata))
            mark(address, "[metatable]");
        // A nil environment is popped here since mark is never called for it.
        lua_getfenv(m_L, userdata);
        if (lua_isnil(m_L, -1))
            lua_pop(m_L, 1);
        else
            mark(address, "[uservalue]");
    }

    void markThread(const void* address)
    {
        lua_State* thread = lua_tothread(m_L, -1);
        std::string source;
        lua_Debug info;
        // When walking the running thread, level 0 is snapshot itself and is skipped. Each level
        // adds its source and current line to the thread's text.
        for (int level = thread == m_L ? 1 : 0; lua_getstack(thread, level, &info); ++level) {
            lua_getinfo(thread, "Sl", &info);
            source += info.short_src;
            if (info.currentline != -1) {
                source += ':';
                source += std::to_string(info.currentline);
                source += ' ';
            }
            for (int local = 1;; ++local) {
                // lua_getlocal pushes on the inspected thread, which needs room of its own; the
                // running thread's stack was checked in mark.
                if (thread != m_L && !lua_checkstack(thread, 1))
                    break;
                const char* name = lua_getlocal(thread, &info, local);
                if (!name)
                    break;
                // The local is moved to m_L so mark can inspect and pop it; its name reads like "x
                // : main.lua:7".
                lua_xmove(thread, m_L, 1);
                char text[512];
                std::snprintf(text, sizeof(text), "%s : %s:%d", name, info.short_src, info.currentline);
                mark(address, text);
            }
        }
        lua_pushlightuserdata(m_S, const_cast<void*>(address));
        lua_pushlstring(m_S, source.data(), source.size());
        lua_rawset(m_S, kSources);
    }

    lua_State* m_L;
    lua_State* m_S;
};

size_t entryCount(lua_State* S, int category)
{
    // Used only to presize the result table.
    size_t count = 0;
    lua_pushnil(S);
    while (lua_next(S, category)) {
        ++count;
        lua_pop(S, 1);
    }
    return count;
}

// Adds one description per entry of the category to the result table on top of L.
void describe(lua_State* L, lua_State* S, int category)
{
    // Text starts with the kind or source, then one "address : name" line per referrer.
    std::string text;
    lua_pushnil(S);
    while (lua_next(S, category)) {
        // Keys of the category tables are the objects' addresses as light userdata.
        const void* address = lua_touserdata(S, -2);
        text.clear();
        if (category == kTables) {
            text = "table";
        } else if (category == kUserdata) {
            text = "userdata";
        } else {
            lua_pushlightuserdata(S, const_cast<void*>(address));
            lua_rawget(S, kSources);
            if (lua_isstring(S, -1))
                text = lua_tostring(S, -1);
            else if (category == kFunctions)
                text = "cfunction";
            lua_pop(S, 1);
        }
        text += '\n';
        lua_pushnil(S);
        // The referrer table is now at -2, below the pushed nil.
        while (lua_next(S, -2)) {
            char referrer[64];
            std::snprintf(referrer, sizeof(referrer), "%p : ", lua_touserdata(S, -2));
            text += referrer;
            text += lua_tostring(S, -1);
            text += '\n';
            lua_pop(S, 1);
        }
        // Pops the referrer table, leaving the key for the outer lua_next.
        lua_pop(S, 1);
        lua_pushlightuserdata(L, const_cast<void*>(address));
        lua_pushlstring(L, text.data(), text.size());
        lua_rawset(L, -3);
    }
}

int snapshot(lua_State* L)
{
    // A separate state keeps the bookkeeping tables out of the heap being walked.
    std::unique_ptr<lua_State, StateCloser> scratch(luaL_newstate());
    lua_State* S = scratch.get();
    if (!S)
        return luaL_error(L, "snapshot: not enough memory");
    // Pushed in enum order, so the six tables land at indices 1 to 6.
    for (int i = kTables; i <= kMarks; ++i)
        lua_newtable(S);

    HeapWalk walk(L, S);
    // The walk starts at the registry, with a null parent.
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    walk.mark(nullptr, "[registry]");

    size_t total = 0;
    const int order[] = { kTables, kUserdata, kFunctions, kThreads };
    for (int category : order)
        total += entryCount(S, category);
    // Clears the stack so the new result table is the single value returned.
    lua_settop(L, 0);
    lua_createtable(L, 0, static_cast<int>(total));
    for (int category : order)
        describe(L, S, category);
    return 1;
}

} // namespace

/* lbind
fn LKLuaStackSnapshot() -> table  # a development aid: each live table, function, userdata and thread
    # of the Lua heap (by address) with a text of who refers to it
*/

int luaopen_snapshot(lua_State* L)
{
    // lua_pushthread returns nonzero only on the main thread, which is stored in the registry and
    // so reached by the walk.
    if (!lua_pushthread(L))
        return luaL_error(L, "Must require in main thread");
    lua_setfield(L, LUA_REGISTRYINDEX, "mainthread");
    lua_pushcfunction(L, snapshot);
    lua_setglobal(L, "LKLuaStackSnapshot");
    return 0;
}

} // namespace lark

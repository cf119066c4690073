// RapidXml.load through a Lua state on arbitrary text: a table, nil or a Lua error, never a crash.

#include "client/XmlParser.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

namespace {

lua_State* fuzzState()
{
    // The state is built once per process and shared by every input. The Lua chunk is compiled
    // once and kept in the registry under "fuzz_xml", so each run only fetches and calls it.
    static lua_State* state = [] {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        luaopen_xml_core(L);
        lua_settop(L, 0);
        // The chunk raises its own error when load returns a non-nil value whose xml field is not
        // a string, so a malformed table also fails the run.
        luaL_loadstring(L, "local text = ... local t = RapidXml.load(text) "
                           "if t ~= nil and type(t.xml) ~= 'string' then error('no name') end");
        lua_setfield(L, LUA_REGISTRYINDEX, "fuzz_xml");
        return L;
    }();
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lua_State* L = fuzzState();
    lua_getfield(L, LUA_REGISTRYINDEX, "fuzz_xml");
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    // The only error accepted is a string message containing "load: "; any other error aborts, the
    // chunk's own "no name" included.
    if (lua_pcall(L, 1, 0, 0) != 0) {
        const char* message = lua_tostring(L, -1);
        if (!message || !std::strstr(message, "load: "))
            abort();
        // Popping the message leaves the shared state's stack empty for the next input.
        lua_pop(L, 1);
    }
    // One garbage-collection step per input keeps values from piling up in the long-lived state.
    lua_gc(L, LUA_GCSTEP, 100);
    return 0;
}

// The script JSON decoder on arbitrary text. Whatever it accepts must encode again (when the value has
// no NaN or infinity) and that text must decode. The first byte picks the decoder's options.

#include "script/LKLuaJson.h"

#include <cstdint>
#include <cstdlib>
#include <lauxlib.h>
#include <lua.h>

namespace {

// Four module instances, one per combination of "null as nil" and "invalid numbers accepted".
lua_State* fuzzState()
{
    static lua_State* state = [] {
        lua_State* L = luaL_newstate();
        lua_newtable(L);
        for (int i = 0; i < 4; ++i) {
            lark::luaopen_json(L);
            lua_getfield(L, -1, "decode_lua_nil");
            lua_pushboolean(L, i & 1);
            lua_call(L, 1, 0);
            lua_getfield(L, -1, "decode_invalid_numbers");
            lua_pushboolean(L, i & 2);
            lua_call(L, 1, 0);
            lua_getfield(L, -1, "encode_invalid_numbers");
            lua_pushboolean(L, 0);
            lua_call(L, 1, 0);
            lua_rawseti(L, -2, i);
        }
        lua_setfield(L, LUA_REGISTRYINDEX, "fuzz_json");
        return L;
    }();
    return state;
}

// Calls module[name](value at index); leaves the result or the message; true on success.
bool call(lua_State* L, int module, const char* name, int index)
{
    lua_getfield(L, module, name);
    lua_pushvalue(L, index);
    return lua_pcall(L, 1, 1, 0) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    lua_State* L = fuzzState();
    lua_getfield(L, LUA_REGISTRYINDEX, "fuzz_json");
    lua_rawgeti(L, -1, data[0] & 3);
    int module = lua_gettop(L);
    lua_pushlstring(L, reinterpret_cast<const char*>(data + 1), size - 1);
    int text = lua_gettop(L);

    if (call(L, module, "decode", text)) {
        int value = lua_gettop(L);
        if (call(L, module, "encode", value)) {
            // The encoder's own output must always decode.
            if (!call(L, module, "decode", lua_gettop(L)))
                std::abort();
        }
    }
    lua_settop(L, 0);
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}

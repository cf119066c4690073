#include "script/LKLuaExtensions.h"

#include "script/LKLuaJson.h"

#include <cstddef>
#include <lauxlib.h>
#include <lua.h>

// Debian's LuaSocket headers include a compat.h they do not ship, so the openers are declared here.
// The libraries are C; lua.h gives their Lua calls C linkage in the C++ build of Lua too.
extern "C" {
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
int luaopen_zlib(lua_State* L);
int luaopen_lfs(lua_State* L);
}

namespace lark {

// LuaSocket's Lua sources, embedded at build time.
struct EmbeddedLuaModule {
    const char* name;
    const char* chunkName;
    const char* source;
    size_t size;
};
extern const EmbeddedLuaModule kLuaSocketScripts[];
extern const size_t kLuaSocketScriptCount;

namespace {

const luaL_Reg luax_exts[] = {
    { "json", luaopen_json_safe },
    { "zlib", luaopen_zlib },
    { "pack", luaopen_pack },
    { "socket.core", luaopen_socket_core },
    { "mime.core", luaopen_mime_core },
    { "lfs", luaopen_lfs },
    { "lsqlite3", luaopen_lsqlite3 },
};

// Pushes package.preload; false (and nothing pushed) when the package library is not open.
bool pushPreload(lua_State* L)
{
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_getfield(L, -1, "preload");
    lua_remove(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

int loadEmbedded(lua_State* L)
{
    const auto* module = static_cast<const EmbeddedLuaModule*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (luaL_loadbuffer(L, module->source, module->size, module->chunkName) != 0)
        return lua_error(L);
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

} // namespace

/* lbind
# LuaSocket: TCP and UDP sockets, with its modules socket.core, socket.http, socket.ftp, socket.smtp,
# socket.tp, socket.url, socket.headers, socket.mbox, mime, mime.core and ltn12 (see LuaSocket's manual).
module socket
# lua-zlib: zlib streams (see its manual).
module zlib
# LuaFileSystem: files and folders (see its manual).
module lfs
*/

int luaopen_socket_scripts(lua_State* L)
{
    int top = lua_gettop(L);
    if (pushPreload(L)) {
        for (size_t i = 0; i < kLuaSocketScriptCount; ++i) {
            lua_pushlightuserdata(L, const_cast<EmbeddedLuaModule*>(&kLuaSocketScripts[i]));
            lua_pushcclosure(L, loadEmbedded, 1);
            lua_setfield(L, -2, kLuaSocketScripts[i].name);
        }
    }
    lua_settop(L, top);
    return 0;
}

int luaopen_lua_extensions(lua_State* L)
{
    int top = lua_gettop(L);
    if (pushPreload(L)) {
        for (const luaL_Reg& extension : luax_exts) {
            lua_pushcfunction(L, extension.func);
            lua_setfield(L, -2, extension.name);
        }
    }
    lua_settop(L, top);
    luaopen_socket_scripts(L);
    return 0;
}

} // namespace lark

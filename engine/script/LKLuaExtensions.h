#pragma once
// The Lua modules offered to `require` through package.preload: JSON, zlib, packing, LuaSocket,
// LuaFileSystem and SQLite.

struct lua_State;

namespace lark {

// Registers the native modules and then LuaSocket's Lua modules; leaves the stack as it found it.
int luaopen_lua_extensions(lua_State* L);

// Registers LuaSocket's own Lua modules ("ltn12", "mime", "socket", "socket.http", ...).
int luaopen_socket_scripts(lua_State* L);

// Binary string packing: string.pack and string.unpack; returns 0.
int luaopen_pack(lua_State* L);

// A SQLite binding with the common calls of lsqlite3; pushes the module table.
int luaopen_lsqlite3(lua_State* L);

} // namespace lark

#pragma once
// The `json` Lua module: encode Lua values to JSON text and decode JSON text to Lua values.

struct lua_State;

namespace lark {

// Pushes a module table that raises Lua errors on failure; returns 1.
int luaopen_json(lua_State* L);

// Pushes the protected form, whose encode and decode return nil and a message on failure; returns 1.
int luaopen_json_safe(lua_State* L);

} // namespace lark

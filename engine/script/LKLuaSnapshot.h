#pragma once
// A development diagnostic: LKLuaStackSnapshot() describes every live table, function, userdata and
// thread of the Lua heap together with who refers to it.

struct lua_State;

namespace lark {

// Must run on the main thread of the state: keeps it in the registry as "mainthread" and sets the
// global LKLuaStackSnapshot.
int luaopen_snapshot(lua_State* L);

} // namespace lark

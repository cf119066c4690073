#pragma once
// The Lua modules of the game client library, opened once on the engine's state at start-up, in
// this order: the library's classes, the XML module (see client/XmlParser.h), the rich text and
// parameter classes.

struct lua_State;

// SerBuffer, SocketClient and SocketRequest; returns 1.
int luaopen_velatro_lib(lua_State* L);
// RichBox, RbfParser and their records, the parameter lists and the constants; returns 1.
int luaopen_RichBox(lua_State* L);
int luaopen_RichBox_open(lua_State* L);

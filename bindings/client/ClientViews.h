#pragma once
// How the game client modules hand Lua values whose lifetime is tied to something else: objects
// whose reference belongs to their Lua value, and views into storage that an owner holds. A view
// keeps its owner alive for as long as the view's Lua value lives, so it never reads freed memory.
// The bonds sit in a registry table with weak keys, out of reach of the scripts' peer tables.

struct lua_State;

namespace lark {

class LKObject;

namespace client {

// Lua takes over one reference of the object: its value is not anchored by the runtime, and when
// it is collected the reference is released.
void pushOwnedObject(lua_State* L, LKObject* object, const char* type);
// Before a native delete of an owned value's object: the bond is dropped without a release.
void disown(lua_State* L, int index);

// A view (a userdata of type at address) into storage of the engine object owner, retained while
// the view lives. A view that is itself an engine object (a request's buffer) passes part.
void pushObjectView(lua_State* L, void* address, const char* type, LKObject* owner);
void pushObjectPart(lua_State* L, LKObject* part, const char* type, LKObject* owner);
// A view into storage of the Lua value at ownerIndex, which stays alive while the view lives.
void pushValueView(lua_State* L, void* address, const char* type, int ownerIndex);

} // namespace client
} // namespace lark

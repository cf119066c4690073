#ifndef LARK_SCRIPT_LBINDFIX_H
#define LARK_SCRIPT_LBINDFIX_H

// Lua functions kept as integer handler ids, and engine objects pushed under the Lua class of
// their own type, forgotten on the Lua side when they die.

#include "script/lbind.h"

namespace lark {

class LKObject;

// Creates the registry tables of handler ids and pushed objects.
void lbindfix_open(lua_State* L);

// A new handler id (from 1, never reused) for the function at index; 0 for any other value.
int lbindfix_ref_function(lua_State* L, int index, int def);
// Pushes the function of the handler id, or nil.
void lbindfix_get_function_by_refid(lua_State* L, int refid);
void lbindfix_remove_function_by_refid(lua_State* L, int refid);
int lbindfix_isfunction(lua_State* L, int index, const char* type, int def, lbind_Error* err);
int lbindfix_totable(lua_State* L, int index, int def);
int lbindfix_istable(lua_State* L, int index, int def, lbind_Error* err);

// Records the Lua class of a native type by its class hash; the first record of a hash wins.
void lbindfix_add_type_mapping(unsigned int classHash, const char* luaTypeName);
// The Lua class recorded for the hash, or null.
const char* lbindfix_type_for_hash(unsigned int classHash);

// Pushes the object under the Lua class of its own type (or typeName), anchored while it lives,
// and records its script id on the first push. Null pushes nil and gives -1.
int lbindfix_pushusertype_lkobject(lua_State* L, int uID, int* luaID, LKObject* object, const char* typeName);
// Forgets a destroyed object: its userdata stays in Lua holding null, without peer.
int lbindfix_remove_lkobject_by_refid(lua_State* L, int refid);

} // namespace lark

#endif

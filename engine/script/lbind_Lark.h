#ifndef LARK_SCRIPT_LBIND_LARK_H
#define LARK_SCRIPT_LBIND_LARK_H

// The core Lua module: every engine class, global function and constant that scripts see.

#include <cstddef>

struct lua_State;

namespace lark {

// Registers the core module into the global table of L; returns 1 and leaves the stack as it was.
int lbind_Lark_open(lua_State* L);

// Replaces a few generated functions with forms that also take plain numbers; run after the
// core module. Classes whose table is missing are skipped.
int register_all_lark_manual(lua_State* L);

// Adds the scroll and table views' delegate, data-source and handler functions, the table view's
// create and the cell's new, run after the module. Classes whose table is missing are skipped.
int register_all_lark_extension_manual(lua_State* L);

// One thing the core module registers, in order. A class is registered when its native type
// exists and its base is registered; declared says whether its members have declarations yet.
struct lbind_ModuleEntry {
    const char* kind; // "class", "fn" or "const"
    const char* name;
    const char* base; // classes only; "" for none
    bool native;
    bool declared;
    const char* owner; // constants of a class table: the class; else null
};

extern const lbind_ModuleEntry lbind_Lark_entries[];
extern const size_t lbind_Lark_entry_count;

} // namespace lark

#endif

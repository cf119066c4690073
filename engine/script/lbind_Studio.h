#pragma once
// The editor module: the widget, layout and touch group classes and their constants, and the
// hand-written listener and margin functions added to them.

#include <cstddef>

struct lua_State;

namespace lark {

struct lbind_ModuleEntry;

// Registers the editor module into the global table of L; returns 1 and leaves the stack as it was.
int lbind_Studio_open(lua_State* L);

// Adds the listener functions and the margin accessors to the editor classes; run after the module.
// Classes whose table is missing are skipped.
int register_all_lark_studio_manual(lua_State* L);

extern const lbind_ModuleEntry lbind_Studio_entries[];
extern const size_t lbind_Studio_entry_count;

} // namespace lark

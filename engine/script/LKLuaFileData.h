#pragma once
// The scripts' read of a stored resource (getFileData of the Lua class CZHelperFunc): the bytes the
// resource reader gives, pushed onto a Lua stack as one string.

struct lua_State;

namespace lark {

// Reads through CZHelperFunc::getFileData in mode "rb": when it gives bytes, the Lua stack of the
// default engine is emptied, the bytes are pushed as one string and the result is 1; otherwise 0,
// with the stack left alone. A null name reads nothing.
int LKLuaGetFileData(const char* fileName);
// The same on the stack of a call running in L, which may be a coroutine's.
int LKLuaGetFileData(lua_State* L, const char* fileName);

} // namespace lark

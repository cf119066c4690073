// The resource reader unit: CZHelperFunc.getFileData hands scripts a file's bytes, deciphered when
// the file carries the resource sign, and the unit's opener.

#include "script/LKLuaFileData.h"
#include "script/lbind.h"

#include <lua.h>

using namespace lark;

// The native read pushes the contents itself and reports how many values it pushed: one string,
// or none for a missing, empty or undecipherable file.
/* lbind
# Reads resources for scripts.
class CZHelperFunc
    static getFileData(string fileName) -> string  # the file's bytes, deciphered when it is signed;
        # no value at all (not even nil) for a missing, empty or undecipherable file, so a variable
        # set from it reads nil
*/

int lbind_CZHelperFunc_luabinding_CZHelperFunc_getFileData00(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertable(L, 1, "CZHelperFunc", 0, &err) || !lbind_isstring(L, 2, 0, &err)
        || !lbind_isnoobj(L, 3, &err)) {
        return lbind_error(L, "#ferror in function 'getFileData'.", &err);
    }
    const char* fileName = lbind_tostring(L, 2, nullptr);
    // The caller's own state: a coroutine's call must not empty the main stack.
    return lbind_catchexcept(L, [&]() -> int { return LKLuaGetFileData(L, fileName); });
}

namespace lark {

int lbind_CZHelperFunc_luabinding_open(lua_State* L);

int luaopen_CZHelperFunc_luabinding(lua_State* L)
{
    lbind_CZHelperFunc_luabinding_open(L);
    return 1;
}

} // namespace lark

// The sprite filter unit: the read-only shaderName of filters, and the unit's opener.

#include "BindSupport.h"
#include "filters/LKFilter.h"
#include "script/lbind.h"

#include <lua.h>

using namespace lark;

// nil for a filter without a shader (the mask filter).
/* lbind
class LKFilter
    field shaderName: string (read-only)  # nil for a filter without a shader (the mask filter)
*/

int lbind_ExtensionsFilters_LKFilter_shaderName(lua_State* L)
{
    auto* self = bindgen::native<extension::LKFilter>(lbind_tousertype(L, 1, nullptr));
    if (!self)
        return lbind_error(L, "invalid 'self' in accessing variable 'shaderName'", nullptr);
    if (self->shaderName)
        lua_pushstring(L, self->shaderName);
    else
        lua_pushnil(L);
    return 1;
}

namespace lark {

int lbind_ExtensionsFilters_open(lua_State* L);

int luaopen_ExtensionsFilters(lua_State* L)
{
    lbind_ExtensionsFilters_open(L);
    return 1;
}

} // namespace lark

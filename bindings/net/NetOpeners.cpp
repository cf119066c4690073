// Openers of the network, update and crypto binding units, in the Lua host's opening order.

#include "script/lbind_NetServices.h"

namespace lark {

int lbind_lark_extra_luabinding_open(lua_State* L);
int lbind_ExtensionsAssetsManager_open(lua_State* L);
int lbind_lark_httprequest_luabinding_open(lua_State* L);

int luaopen_lark_extra_luabinding(lua_State* L)
{
    lbind_lark_extra_luabinding_open(L);
    return 1;
}

int luaopen_ExtensionsAssetsManager(lua_State* L)
{
    lbind_ExtensionsAssetsManager_open(L);
    return 1;
}

int luaopen_lark_httprequest_luabinding(lua_State* L)
{
    lbind_lark_httprequest_luabinding_open(L);
    return 1;
}

} // namespace lark

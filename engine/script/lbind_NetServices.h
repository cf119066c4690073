#pragma once
// The binding units of the crypto and reachability services (LKCrypto, LKNetwork and the network
// status constants), of the update manager (AssetsManager) and of HTTP requests (LKHTTPRequest,
// its constants and LKNetwork.createHTTPRequest). Each opener registers its unit into the global
// table and returns 1.

struct lua_State;

namespace lark {

int luaopen_lark_extra_luabinding(lua_State* L);
int luaopen_ExtensionsAssetsManager(lua_State* L);
int luaopen_lark_httprequest_luabinding(lua_State* L);

} // namespace lark

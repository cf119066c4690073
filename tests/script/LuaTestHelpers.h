#pragma once
// Small helpers of the script tests: running a chunk in protected mode and making signed,
// enciphered bytes as shipped scripts and resources are.

#include "base/xxtea.h"

#include <cstring>
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <memory>
#include <string>

namespace luatest {

// Runs the chunk in protected mode; "" on success, else the error text. Leaves the stack as found.
inline std::string runChunk(lua_State* L, const std::string& code)
{
    int top = lua_gettop(L);
    std::string result;
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        result = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        lua_pop(L, 1);
    }
    EXPECT_EQ(lua_gettop(L), top) << code;
    return result;
}

// The sign followed by the cipher text of the plain bytes.
inline std::string encipherWithSign(const std::string& plain, const char* key, const char* sign = "XT")
{
    lark::xxtea_long length = 0;
    std::unique_ptr<unsigned char[]> cipher(
        lark::xxtea_encrypt(reinterpret_cast<const unsigned char*>(plain.data()),
            static_cast<lark::xxtea_long>(plain.size()), reinterpret_cast<const unsigned char*>(key),
            static_cast<lark::xxtea_long>(std::strlen(key)), &length));
    return std::string(sign) + std::string(reinterpret_cast<const char*>(cipher.get()), length);
}

} // namespace luatest

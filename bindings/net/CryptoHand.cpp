// The crypto functions of LKCrypto: each pushes its own one result, a string or nil. A length
// that is negative or beyond its string's bytes, or a nil for a string, gives nil.

#include "BindSupport.h"
#include "services/LKCrypto.h"

#include <cstring>

namespace {

using namespace lark;
using lark::extra::LKCrypto;
namespace bg = lark::bindgen;

// The class table, then arguments of the kinds given: 's' string, 'n' number, 'b' boolean.
bool testArguments(lua_State* L, const char* kinds, lbind_Error* err)
{
    if (!lbind_isusertable(L, 1, "LKCrypto", 0, err))
        return false;
    int index = 2;
    for (const char* kind = kinds; *kind; ++kind, ++index) {
        const bool ok = *kind == 's' ? lbind_isstring(L, index, 0, err)
            : *kind == 'n'           ? lbind_isnumber(L, index, 0, err)
                                     : lbind_isboolean(L, index, 0, err);
        if (!ok)
            return false;
    }
    return lbind_isnoobj(L, index, err) != 0;
}

// The bytes of a string argument; null for nil.
const char* bytesOf(lua_State* L, int index, size_t* length)
{
    *length = 0;
    return lua_isnil(L, index) ? nullptr : lua_tolstring(L, index, length);
}

bool within(const char* bytes, size_t available, int length)
{
    return bytes && length >= 0 && static_cast<size_t>(length) <= available;
}

int pushNil(lua_State* L)
{
    lua_settop(L, 0);
    lua_pushnil(L);
    return 1;
}

using CryptFunction = int (*)(lua_State*, const char*, int, const char*, int);

// (data, dataLength, key, keyLength)
int crypt(lua_State* L, CryptFunction function, const char* mismatch)
{
    lbind_Error err;
    if (!testArguments(L, "snsn", &err))
        return lbind_error(L, mismatch, &err);
    size_t dataBytes = 0;
    size_t keyBytes = 0;
    const char* data = bytesOf(L, 2, &dataBytes);
    const int dataLength = bg::num<int>(L, 3, 0);
    const char* key = bytesOf(L, 4, &keyBytes);
    const int keyLength = bg::num<int>(L, 5, 0);
    return lbind_catchexcept(L, [&]() -> int {
        if (!within(data, dataBytes, dataLength) || !within(key, keyBytes, keyLength))
            return pushNil(L);
        return function(L, data, dataLength, key, keyLength);
    });
}

int encryptAES(lua_State* L, const char* data, int dataLength, const char* key, int keyLength)
{
    return LKCrypto::cryptAES256Lua(L, false, data, dataLength, key, keyLength);
}

int decryptAES(lua_State* L, const char* data, int dataLength, const char* key, int keyLength)
{
    return LKCrypto::cryptAES256Lua(L, true, data, dataLength, key, keyLength);
}

int encryptXXTEA(lua_State* L, const char* data, int dataLength, const char* key, int keyLength)
{
    return LKCrypto::encryptXXTEALua(L, data, dataLength, key, keyLength);
}

int decryptXXTEA(lua_State* L, const char* data, int dataLength, const char* key, int keyLength)
{
    return LKCrypto::decryptXXTEALua(L, data, dataLength, key, keyLength);
}

} // namespace

/* lbind
# Ciphers, Base64 and MD5 for scripts. Each function gives nil when a length is negative or beyond its
# string's bytes, or a string is nil.
class LKCrypto
    static encryptAES256(string data, number dataLength, string key, number keyLength) -> string
    static decryptAES256(string data, number dataLength, string key, number keyLength) -> string
    static encryptXXTEA(string data, number dataLength, string key, number keyLength) -> string
    static decryptXXTEA(string data, number dataLength, string key, number keyLength) -> string
    static encodeBase64(string data, number dataLength) -> string
    static decodeBase64(string text) -> string  # stops at the text's first zero byte
    static MD5(string data, boolean raw) -> string  # raw: the 16 bytes, else 32 hexadecimal digits
    static MD5File(string path) -> string
*/

int lbind_lark_extra_luabinding_LKCrypto_encryptAES25600(lua_State* L)
{
    return crypt(L, encryptAES, "#ferror in function 'encryptAES256'.");
}

int lbind_lark_extra_luabinding_LKCrypto_decryptAES25600(lua_State* L)
{
    return crypt(L, decryptAES, "#ferror in function 'decryptAES256'.");
}

int lbind_lark_extra_luabinding_LKCrypto_encryptXXTEA00(lua_State* L)
{
    return crypt(L, encryptXXTEA, "#ferror in function 'encryptXXTEA'.");
}

int lbind_lark_extra_luabinding_LKCrypto_decryptXXTEA00(lua_State* L)
{
    return crypt(L, decryptXXTEA, "#ferror in function 'decryptXXTEA'.");
}

int lbind_lark_extra_luabinding_LKCrypto_encodeBase6400(lua_State* L)
{
    lbind_Error err;
    if (!testArguments(L, "sn", &err))
        return lbind_error(L, "#ferror in function 'encodeBase64'.", &err);
    size_t bytes = 0;
    const char* data = bytesOf(L, 2, &bytes);
    const int length = bg::num<int>(L, 3, 0);
    return lbind_catchexcept(L, [&]() -> int {
        if (!within(data, bytes, length))
            return pushNil(L);
        return LKCrypto::encodingBase64Lua(L, false, data, length);
    });
}

int lbind_lark_extra_luabinding_LKCrypto_decodeBase6400(lua_State* L)
{
    lbind_Error err;
    if (!testArguments(L, "s", &err))
        return lbind_error(L, "#ferror in function 'decodeBase64'.", &err);
    size_t bytes = 0;
    const char* text = bytesOf(L, 2, &bytes);
    return lbind_catchexcept(L, [&]() -> int {
        // Read as a C string: decoding stops at its first zero byte at the latest.
        return LKCrypto::encodingBase64Lua(L, true, text, text ? static_cast<int>(std::strlen(text)) : 0);
    });
}

int lbind_lark_extra_luabinding_LKCrypto_MD500(lua_State* L)
{
    lbind_Error err;
    if (!testArguments(L, "sb", &err))
        return lbind_error(L, "#ferror in function 'MD5'.", &err);
    size_t bytes = 0;
    const char* data = bytesOf(L, 2, &bytes);
    const bool raw = lbind_toboolean(L, 3, 0) != 0;
    return lbind_catchexcept(L, [&]() -> int { return LKCrypto::MD5Lua(L, data, raw); });
}

int lbind_lark_extra_luabinding_LKCrypto_MD5File00(lua_State* L)
{
    lbind_Error err;
    if (!testArguments(L, "s", &err))
        return lbind_error(L, "#ferror in function 'MD5File'.", &err);
    size_t bytes = 0;
    const char* path = bytesOf(L, 2, &bytes);
    return lbind_catchexcept(L, [&]() -> int { return LKCrypto::MD5FileLua(L, path); });
}

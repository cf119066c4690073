/*
 * Gives the engine and its Lua scripts AES-256, XXTEA, Base64 and MD5, with OpenSSL's EVP
 * interface doing the cipher and digest work. Each Lua form either takes a lua_State or, in its
 * overload without one, uses the default engine's state. Every Lua form ends through pushResult,
 * which empties that state's stack and leaves a single string or nil. The C-level routines write
 * into buffers the caller supplies and report failure as 0 or false, which the Lua forms turn into
 * nil.
 */
#include "services/LKCrypto.h"

#include "base/xxtea.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"
#include "services/CryptoBase64.h"
#include "services/OpenSSLPointers.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <lua.h>
#include <openssl/evp.h>

namespace lark::extra {

namespace {

constexpr int kAESKeyBytes = 32;
constexpr int kAESBlockBytes = 16;
constexpr int kMD5Bytes = 16;

// The state of the default engine's Lua stack, used by every overload that is not given a state.
lua_State* engineState()
{
    return LKLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
}

// The one result of a Lua form: the bytes as a string, nil when there are none.
int pushResult(lua_State* L, const void* bytes, size_t length)
{
    // Clearing the stack first makes the pushed value the only one there, so returning 1 hands
    // exactly that value back. Absent or empty bytes become nil rather than an empty string.
    lua_settop(L, 0);
    if (bytes && length > 0)
        lua_pushlstring(L, static_cast<const char*>(bytes), length);
    else
        lua_pushnil(L);
    return 1;
}

// Writes two lowercase digits per byte, high nibble first, then a terminator, so output must hold
// 2 * length + 1 bytes.
void toHex(const unsigned char* input, size_t length, char* output)
{
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < length; ++i) {
        output[2 * i] = kDigits[input[i] >> 4];
        output[2 * i + 1] = kDigits[input[i] & 0x0F];
    }
    output[2 * length] = '\0';
}

using XXTEAFunction = unsigned char* (*)(const unsigned char*, xxtea_long, const unsigned char*, xxtea_long,
    xxtea_long*);

int xxteaLua(lua_State* L, XXTEAFunction function, const char* input, int inputLength, const char* key,
    int keyLength)
{
    // A missing input or key, an empty input or a negative key length yields nil without calling
    // the cipher.
    if (!input || !key || inputLength <= 0 || keyLength < 0)
        return pushResult(L, nullptr, 0);
    xxtea_long length = 0;
    std::unique_ptr<unsigned char[]> result(function(reinterpret_cast<const unsigned char*>(input),
        static_cast<xxtea_long>(inputLength), reinterpret_cast<const unsigned char*>(key),
        static_cast<xxtea_long>(keyLength), &length));
    // A null result from the cipher function counts as no bytes and pushes nil.
    return pushResult(L, result.get(), result ? length : 0);
}

} // namespace

int LKCrypto::cryptAES256(bool isDecrypt, unsigned char* input, int inputLength, unsigned char* output,
    int outputLength, unsigned char* key, int keyLength)
{
    // The INT_MAX guard keeps inputLength plus one block of padding inside an int, both for the
    // working buffer and for the produced count.
    if (inputLength < 0 || (!input && inputLength > 0) || keyLength < 0 || (!key && keyLength > 0) || !output
        || outputLength <= 0 || inputLength > INT_MAX - kAESBlockBytes)
        return 0;
    unsigned char fullKey[kAESKeyBytes] = {};
    // The key is zero-padded or truncated to 32 bytes, so a short key and the same key with
    // trailing zero bytes give the same cipher.
    if (keyLength > 0)
        std::memcpy(fullKey, key, keyLength < kAESKeyBytes ? keyLength : kAESKeyBytes);

    crypto::CipherContext context(EVP_CIPHER_CTX_new());
    // ECB mode takes no IV. OpenSSL's default block padding stays on, so encrypting 20 bytes
    // produces 32, and decrypting strips the padding and fails on a bad final block.
    if (!context
        || EVP_CipherInit_ex(context.get(), EVP_aes_256_ecb(), nullptr, fullKey, nullptr, isDecrypt ? 0 : 1) != 1)
        return 0;
    std::vector<unsigned char> working(static_cast<size_t>(inputLength) + kAESBlockBytes);
    // Gives EVP_CipherUpdate a valid pointer even when the input is empty.
    static const unsigned char kNothing = 0;
    int produced = 0;
    int last = 0;
    if (EVP_CipherUpdate(context.get(), working.data(), &produced, input ? input : &kNothing, inputLength) != 1
        || EVP_CipherFinal_ex(context.get(), working.data() + produced, &last) != 1)
        return 0;
    const int length = produced + last;
    // Requires one byte beyond the result. The memset below zeroes the whole buffer before the
    // copy, so a zero byte follows the result.
    if (outputLength < length + 1)
        return 0;
    std::memset(output, 0, static_cast<size_t>(outputLength));
    std::memcpy(output, working.data(), static_cast<size_t>(length));
    return length;
}

bool LKCrypto::MD5File(const char* path, unsigned char* output)
{
    if (!path || !output)
        return false;
    crypto::File file(std::fopen(path, "rb"));
    crypto::DigestContext context(EVP_MD_CTX_new());
    if (!file || !context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1)
        return false;
    unsigned char buffer[1024];
    size_t got;
    // Reads in 1 KiB pieces until fread returns 0, which happens both at end of file and on a read
    // error; ferror below tells the two apart.
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        EVP_DigestUpdate(context.get(), buffer, got);
    // A folder opens but does not read.
    if (std::ferror(file.get()))
        return false;
    return EVP_DigestFinal_ex(context.get(), output, nullptr) == 1;
}

void LKCrypto::digestMD5(const void* data, size_t length, unsigned char* output)
{
    static const unsigned char kNothing = 0;
    // A null pointer hashes as empty input, giving the MD5 of zero bytes; output must hold 16
    // bytes.
    EVP_Digest(data ? data : &kNothing, data ? length : 0, output, nullptr, EVP_md5(), nullptr);
}

char* LKCrypto::bin2hex(unsigned char* input, int length)
{
    const size_t count = input && length > 0 ? static_cast<size_t>(length) : 0;
    // Allocated with new[], so the caller frees it with delete[]. A null input or non-positive
    // length gives an empty string.
    char* hex = new char[2 * count + 1];
    toHex(input, count, hex);
    return hex;
}

int LKCrypto::encodeBase64(const char* input, int inputLength, char* output, int outputLength)
{
    const int needed = Base64encode_len(inputLength);
    // Base64encode_len returns 0 for a negative length, which rejects it here. The returned count
    // includes the terminator, so 3 input bytes return 5.
    if (!output || needed == 0 || outputLength < needed || (!input && inputLength > 0))
        return 0;
    return Base64encode(output, input, inputLength);
}

int LKCrypto::cryptAES256Lua(bool isDecrypt, const char* input, int inputLength, const char* key, int keyLength)
{
    return cryptAES256Lua(engineState(), isDecrypt, input, inputLength, key, keyLength);
}

int LKCrypto::cryptAES256Lua(
    lua_State* L, bool isDecrypt, const char* input, int inputLength, const char* key, int keyLength)
{
    // The output vector holds the input plus two blocks, so an encryption, which grows by at most
    // one block, still leaves the extra byte cryptAES256 requires. For 20 input bytes the buffer
    // is 52 and the result is 32.
    if (!input || !key || inputLength < 0 || keyLength < 0 || inputLength > INT_MAX - 2 * kAESBlockBytes)
        return pushResult(L, nullptr, 0);
    std::vector<unsigned char> output(static_cast<size_t>(inputLength) + 2 * kAESBlockBytes);
    const int length = cryptAES256(isDecrypt,
        reinterpret_cast<unsigned char*>(const_cast<char*>(input)), inputLength, output.data(),
        static_cast<int>(output.size()), reinterpret_cast<unsigned char*>(const_cast<char*>(key)), keyLength);
    // A failed cipher returns 0, which pushResult turns into nil.
    return pushResult(L, output.data(), static_cast<size_t>(length));
}

int LKCrypto::encryptXXTEALua(const char* input, int inputLength, const char* key, int keyLength)
{
    return encryptXXTEALua(engineState(), input, inputLength, key, keyLength);
}

int LKCrypto::encryptXXTEALua(lua_State* L, const char* input, int inputLength, const char* key, int keyLength)
{
    return xxteaLua(L, xxtea_encrypt, input, inputLength, key, keyLength);
}

int LKCrypto::decryptXXTEALua(const char* input, int inputLength, const char* key, int keyLength)
{
    return decryptXXTEALua(engineState(), input, inputLength, key, keyLength);
}

int LKCrypto::decryptXXTEALua(lua_State* L, const char* input, int inputLength, const char* key, int keyLength)
{
    return xxteaLua(L, xxtea_decrypt, input, inputLength, key, keyLength);
}

int LKCrypto::encodingBase64Lua(bool isDecoding, const char* input, int inputLength)
{
    return encodingBase64Lua(engineState(), isDecoding, input, inputLength);
}

int LKCrypto::encodingBase64Lua(lua_State* L, bool isDecoding, const char* input, int inputLength)
{
    if (!input)
        return pushResult(L, nullptr, 0);
    if (isDecoding) {
        // Decoding ignores inputLength and reads the zero-terminated text only up to its first
        // character outside the alphabet. Text with no leading alphabet characters decodes to 0
        // bytes and pushes nil.
        std::vector<char> decoded(static_cast<size_t>(Base64decode_len(input)));
        const int length = Base64decode(decoded.data(), input);
        return pushResult(L, decoded.data(), static_cast<size_t>(length));
    }
    const int size = Base64encode_len(inputLength);
    if (inputLength <= 0 || size == 0)
        return pushResult(L, nullptr, 0);
    std::vector<char> encoded(static_cast<size_t>(size));
    // The encoder's count includes the terminator, which the Lua string leaves out.
    const int length = Base64encode(encoded.data(), input, inputLength) - 1;
    return pushResult(L, encoded.data(), static_cast<size_t>(length));
}

int LKCrypto::MD5Lua(char* input, bool isRawOutput)
{
    return MD5Lua(engineState(), input, isRawOutput);
}

int LKCrypto::MD5Lua(lua_State* L, const char* input, bool isRawOutput)
{
    if (!input)
        return pushResult(L, nullptr, 0);
    unsigned char digest[kMD5Bytes];
    // The input is measured with strlen, so the digest covers only the bytes before the first zero
    // byte.
    digestMD5(input, std::strlen(input), digest);
    // Raw output is the 16 digest bytes; otherwise the result is 32 lowercase hex characters.
    if (isRawOutput)
        return pushResult(L, digest, sizeof digest);
    char hex[2 * kMD5Bytes + 1];
    toHex(digest, sizeof digest, hex);
    return pushResult(L, hex, 2 * kMD5Bytes);
}

int LKCrypto::MD5FileLua(const char* path)
{
    return MD5FileLua(engineState(), path);
}

int LKCrypto::MD5FileLua(lua_State* L, const char* path)
{
    unsigned char digest[kMD5Bytes];
    // A missing path, a file that cannot be opened or read, or a digest failure gives nil.
    if (!MD5File(path, digest))
        return pushResult(L, nullptr, 0);
    char hex[2 * kMD5Bytes + 1];
    toHex(digest, sizeof digest, hex);
    return pushResult(L, hex, 2 * kMD5Bytes);
}

} // namespace lark::extra

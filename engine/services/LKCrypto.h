#pragma once
// AES-256, XXTEA, Base64 and MD5 for the scripts. AES-256-ECB and MD5 are here because game servers
// speak them; they are weak choices for anything new.
//
// Each Lua form computes its result first, then clears the Lua stack of the call, pushes one value
// (a string of the result bytes, zero bytes kept, or nil on failure) and returns 1. The forms without
// a state use the default Lua engine's state; the bindings pass the state of the calling coroutine.

#include <cstddef>

struct lua_State;

namespace lark::extra {

class LKCrypto {
public:
    static int getAES256KeyLength() { return 32; }

    // AES-256 in ECB mode with PKCS#7 padding; the key is cut after 32 bytes or filled up with zero
    // bytes. Fills the output buffer with zeros and copies the result to its start; returns the
    // result length, or 0 when the cipher fails (as on a bad final block) or the output buffer does
    // not hold the result plus one byte.
    static int cryptAES256(bool isDecrypt, unsigned char* input, int inputLength, unsigned char* output,
        int outputLength, unsigned char* key, int keyLength);

    // The MD5 digest of the file into 16 bytes; false, with nothing written, when it cannot be read.
    static bool MD5File(const char* path, unsigned char* output);
    // The one MD5 of the engine.
    static void digestMD5(const void* data, size_t length, unsigned char* output);
    // A new array (release with delete[]) of two lower-case hexadecimal digits per byte and a zero.
    static char* bin2hex(unsigned char* input, int length);
    // Base64 of the input into output; 0, with nothing written, when output cannot hold
    // Base64encode_len(inputLength) bytes.
    static int encodeBase64(const char* input, int inputLength, char* output, int outputLength);

    // A null text, a null key or a negative length gives nil.
    static int cryptAES256Lua(bool isDecrypt, const char* input, int inputLength, const char* key, int keyLength);
    static int encryptXXTEALua(const char* input, int inputLength, const char* key, int keyLength);
    static int decryptXXTEALua(const char* input, int inputLength, const char* key, int keyLength);
    // Encoding takes the length input bytes; decoding reads the input as zero-terminated text.
    static int encodingBase64Lua(bool isDecoding, const char* input, int inputLength);
    // The digest of the text up to its first zero byte: 16 raw bytes or 32 hexadecimal digits.
    static int MD5Lua(char* input, bool isRawOutput);
    // 32 hexadecimal digits, or nil when the file cannot be read.
    static int MD5FileLua(const char* path);

    static int cryptAES256Lua(
        lua_State* L, bool isDecrypt, const char* input, int inputLength, const char* key, int keyLength);
    static int encryptXXTEALua(lua_State* L, const char* input, int inputLength, const char* key, int keyLength);
    static int decryptXXTEALua(lua_State* L, const char* input, int inputLength, const char* key, int keyLength);
    static int encodingBase64Lua(lua_State* L, bool isDecoding, const char* input, int inputLength);
    static int MD5Lua(lua_State* L, const char* input, bool isRawOutput);
    static int MD5FileLua(lua_State* L, const char* path);
};

} // namespace lark::extra

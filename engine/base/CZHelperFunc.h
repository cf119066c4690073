#pragma once
// The reader of stored resources: a whole file, deciphered when it carries the resource sign.

struct lua_State;

namespace lark {

class CZHelperFunc {
public:
    // The file's bytes in a new buffer (release with delete[]) and their count in *size (may be
    // null). With deciphering on, a file that begins with the sign gives the plain bytes deciphered
    // from the rest, or null and 0 when they do not decipher. A missing or empty file gives null and
    // leaves *size alone.
    static unsigned char* getFileData(const char* fileName, const char* mode, unsigned long* size);

    // The scripts' read, through the form above in mode "rb": when it gives bytes, the Lua stack of
    // the default engine is emptied, the bytes are pushed as one string and the result is 1;
    // otherwise 0, with the stack left alone. A null name reads nothing.
    static int getFileData(const char* fileName);
    // The same on the stack of a call running in L, which may be a coroutine's.
    static int getFileData(lua_State* L, const char* fileName);
};

} // namespace lark

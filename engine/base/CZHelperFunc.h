#pragma once
// The reader of stored resources: a whole file, deciphered when it carries the resource sign. The
// scripts' form, which pushes the bytes onto a Lua stack, is LKLuaGetFileData (script/LKLuaFileData.h).

namespace lark {

class CZHelperFunc {
public:
    // The file's bytes in a new buffer (release with delete[]) and their count in *size (may be
    // null). With deciphering on, a file that begins with the sign gives the plain bytes deciphered
    // from the rest, or null and 0 when they do not decipher. A missing or empty file gives null and
    // leaves *size alone.
    static unsigned char* getFileData(const char* fileName, const char* mode, unsigned long* size);
};

} // namespace lark

// Whole-file reads hand a Lua string of exactly the bytes read, zero bytes included.

#include "BindSupport.h"
#include "base/LKFileUtils.h"

namespace {

using namespace lark;

// Pushes the buffer (nil when none or empty) and frees it.
int pushFileBytes(lua_State* L, unsigned char* data, unsigned long size)
{
    if (data && size != 0) {
        lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    } else {
        lua_pushnil(L);
    }
    delete[] data;
    return 1;
}

} // namespace

/* lbind
class LKFileUtils
    getFileData(string path) -> string  # the file's bytes, zero bytes included; nil for a missing
        # or empty file
    getFileDataFromZip(string zipPath, string fileName) -> string  # an entry's bytes, as getFileData
*/

int lbind_Lark_LKFileUtils_getFileData00(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, "LKFileUtils", 0, &err) || !lbind_isstring(L, 2, 0, &err)
        || !lbind_isnoobj(L, 3, &err)) {
        return lbind_error(L, "#ferror in function 'getFileData'.", &err);
    }
    auto* self = static_cast<LKFileUtils*>(lbind_tousertype(L, 1, nullptr));
    const char* path = bindgen::text(lbind_tostring(L, 2, nullptr));
    if (!self) {
        return lbind_error(L, "invalid 'self' in function 'getFileData'", nullptr);
    }
    return lbind_catchexcept(L, [&]() -> int {
        unsigned long size = 0;
        unsigned char* data = self->getFileData(path, "rb", &size);
        return pushFileBytes(L, data, size);
    });
}

int lbind_Lark_LKFileUtils_getFileDataFromZip00(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, "LKFileUtils", 0, &err) || !lbind_isstring(L, 2, 0, &err)
        || !lbind_isstring(L, 3, 0, &err) || !lbind_isnoobj(L, 4, &err)) {
        return lbind_error(L, "#ferror in function 'getFileDataFromZip'.", &err);
    }
    auto* self = static_cast<LKFileUtils*>(lbind_tousertype(L, 1, nullptr));
    const char* zipPath = bindgen::text(lbind_tostring(L, 2, nullptr));
    const char* fileName = bindgen::text(lbind_tostring(L, 3, nullptr));
    if (!self) {
        return lbind_error(L, "invalid 'self' in function 'getFileDataFromZip'", nullptr);
    }
    return lbind_catchexcept(L, [&]() -> int {
        unsigned long size = 0;
        unsigned char* data = self->getFileDataFromZip(zipPath, fileName, &size);
        return pushFileBytes(L, data, size);
    });
}

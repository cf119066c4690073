/*
 * Reads a resource through CZHelperFunc::getFileData and pushes its bytes onto a Lua stack as one
 * string. The name-only form finds that stack through the default engine.
 */
#include "script/LKLuaFileData.h"

#include "base/CZHelperFunc.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"

#include <lua.h>
#include <memory>

namespace lark {

int LKLuaGetFileData(const char* fileName)
{
    LKLuaStack* stack = LKLuaEngine::defaultEngine()->getLuaStack();
    return stack ? LKLuaGetFileData(stack->getLuaState(), fileName) : 0;
}

int LKLuaGetFileData(lua_State* L, const char* fileName)
{
    if (!L || !fileName)
        return 0;
    unsigned long size = 0;
    // unique_ptr frees the reader's buffer once lua_pushlstring has copied the bytes.
    std::unique_ptr<unsigned char[]> data(CZHelperFunc::getFileData(fileName, "rb", &size));
    if (!data)
        return 0;
    lua_settop(L, 0);
    lua_pushlstring(L, reinterpret_cast<const char*>(data.get()), size);
    return 1;
}

} // namespace lark

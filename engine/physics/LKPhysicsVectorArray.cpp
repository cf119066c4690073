/*
 * Builds polygon vertex lists. Both factories start from an empty autoreleased array, so every
 * failure path still returns an array, just an empty one. The Lua path reads a flat table x1, y1,
 * x2, y2, ... into points.
 */
#include "physics/LKPhysicsVectorArray.h"

#include "base/LKPointArray.h"
#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"

#include <lua.h>

using namespace lark;

namespace {

LKPhysicsVectorArray* make()
{
    auto* array = new LKPhysicsVectorArray();
    array->autorelease();
    return array;
}

} // namespace

LKPhysicsVectorArray* LKPhysicsVectorArray::createFromLKPointArray(LKPointArray* points)
{
    LKPhysicsVectorArray* array = make();
    if (points) {
        for (unsigned int i = 0; i < points->count(); ++i)
            array->m_points.push_back(points->get(i));
    }
    return array;
}

LKPhysicsVectorArray* LKPhysicsVectorArray::createFromLuaTable(int tableIndex)
{
    LKPhysicsVectorArray* array = make();
    auto* engine = dynamic_cast<LKLuaEngine*>(LKScriptEngineManager::sharedManager()->getScriptEngine());
    // Without a Lua engine there is no stack to read.
    if (!engine)
        return array;
    lua_State* L = engine->getLuaStack()->getLuaState();
    const int top = lua_gettop(L);
    // Index 0 and indexes beyond the stack in either direction are rejected before touching the
    // table.
    if (tableIndex == 0 || (tableIndex > 0 && tableIndex > top) || (tableIndex < 0 && -tableIndex > top)
        || !lua_istable(L, tableIndex))
        return array;
    // Made absolute because the pushes below shift relative indexes: with 3 values on the stack,
    // -1 becomes 3.
    const int table = tableIndex > 0 ? tableIndex : top + 1 + tableIndex;
    int entries = 0;
    // Counts entries 1, 2, ... up to the first nil, reading raw.
    while (true) {
        lua_rawgeti(L, table, entries + 1);
        const bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!present)
            break;
        ++entries;
    }
    if (entries == 0 || entries % 2 != 0)
        return array;
    array->m_points.reserve(static_cast<size_t>(entries / 2));
    for (int i = 1; i <= entries; i += 2) {
        lua_rawgeti(L, table, i);
        lua_rawgeti(L, table, i + 1);
        // The two values just pushed sit at -2 and -1.
        if (!lua_isnumber(L, -2) || !lua_isnumber(L, -1)) {
            // A table that is not all coordinates describes no polygon.
            lua_settop(L, top);
            array->m_points.clear();
            return array;
        }
        const float x = static_cast<float>(lua_tonumber(L, -2));
        const float y = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 2);
        array->m_points.emplace_back(x, y);
    }
    lua_settop(L, top);
    return array;
}

#pragma once
// A Lua allocator that refuses every growth past a size, as a machine out of memory would, so
// tests can reach Lua's memory errors without using much memory.

#include <cstddef>
#include <lua.h>

namespace lark::testing {

class CappedLuaAllocator {
public:
    // Puts the cap on the state; the state's own allocator serves every other request.
    void install(lua_State* L, size_t largest)
    {
        m_state = L;
        m_largest = largest;
        m_original = lua_getallocf(L, &m_data);
        lua_setallocf(L, allocate, this);
    }
    void remove()
    {
        if (m_state)
            lua_setallocf(m_state, m_original, m_data);
        m_state = nullptr;
    }

private:
    static void* allocate(void* data, void* block, size_t oldSize, size_t newSize)
    {
        auto* self = static_cast<CappedLuaAllocator*>(data);
        // Lua counts on shrinking never failing.
        if (newSize > oldSize && newSize > self->m_largest)
            return nullptr;
        return self->m_original(self->m_data, block, oldSize, newSize);
    }

    lua_State* m_state = nullptr;
    lua_Alloc m_original = nullptr;
    void* m_data = nullptr;
    size_t m_largest = 0;
};

} // namespace lark::testing

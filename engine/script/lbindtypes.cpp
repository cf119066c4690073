#include "script/lbindtypes.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace lark {

namespace {

// Never destroyed: ids stay valid to the end of the process.
std::unordered_map<std::string, int>& idsByName()
{
    static auto* ids = new std::unordered_map<std::string, int>();
    return *ids;
}

// The registry table's key of each state's type table.
char s_typeIdsSlot;

// The last state asked for, by its registry: states are few and one runs at a time.
const void* s_lastRegistry = nullptr;
lbind_TypeIds* s_lastTypeIds = nullptr;

int collectTypeIds(lua_State* L)
{
    auto** held = static_cast<lbind_TypeIds**>(lua_touserdata(L, 1));
    if (held && *held) {
        if (s_lastTypeIds == *held) {
            s_lastRegistry = nullptr;
            s_lastTypeIds = nullptr;
        }
        delete *held;
        *held = nullptr;
    }
    return 0;
}

size_t hashOf(const void* key)
{
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15ull >> 32);
}

} // namespace

int lbind_typeid(const char* name)
{
    auto& ids = idsByName();
    auto found = ids.find(name);
    if (found != ids.end()) {
        return found->second;
    }
    const int id = static_cast<int>(ids.size()) + 1;
    ids.emplace(name, id);
    return id;
}

lbind_TypeIds& lbind_TypeIds::of(lua_State* L)
{
    const void* registry = lua_topointer(L, LUA_REGISTRYINDEX);
    if (registry == s_lastRegistry && s_lastTypeIds) {
        return *s_lastTypeIds;
    }
    lua_pushlightuserdata(L, &s_typeIdsSlot);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lbind_TypeIds* ids = nullptr;
    if (lua_type(L, -1) == LUA_TUSERDATA) {
        ids = *static_cast<lbind_TypeIds**>(lua_touserdata(L, -1));
    }
    lua_pop(L, 1);
    if (!ids) {
        ids = new lbind_TypeIds();
        lua_pushlightuserdata(L, &s_typeIdsSlot);
        *static_cast<lbind_TypeIds**>(lua_newuserdata(L, sizeof(lbind_TypeIds*))) = ids;
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, collectTypeIds);
        lua_setfield(L, -2, "__gc");
        lua_setmetatable(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    s_lastRegistry = registry;
    s_lastTypeIds = ids;
    return *ids;
}

void lbind_TypeIds::grow()
{
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(old.empty() ? 256 : old.size() * 2, Slot { nullptr, 0 });
    m_used = 0;
    for (const Slot& s : old) {
        if (s.key) {
            setMetatable(s.key, s.type);
        }
    }
}

void lbind_TypeIds::setMetatable(const void* metatable, int type)
{
    if ((m_used + 1) * 2 > m_slots.size()) {
        grow();
    }
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hashOf(metatable) & mask;; i = (i + 1) & mask) {
        if (m_slots[i].key == metatable || !m_slots[i].key) {
            m_used += m_slots[i].key ? 0 : 1;
            m_slots[i] = Slot { metatable, type };
            return;
        }
    }
}

int lbind_TypeIds::typeOf(const void* metatable) const
{
    if (m_slots.empty()) {
        return 0;
    }
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hashOf(metatable) & mask;; i = (i + 1) & mask) {
        if (m_slots[i].key == metatable) {
            return m_slots[i].type;
        }
        if (!m_slots[i].key) {
            return 0;
        }
    }
}

void lbind_TypeIds::addSuper(int type, int base)
{
    const size_t need = static_cast<size_t>(type > base ? type : base) + 1;
    if (m_supers.size() < need) {
        m_supers.resize(need);
    }
    std::vector<uint64_t>& bits = m_supers[type];
    const std::vector<uint64_t> baseBits = m_supers[base];
    const size_t words = std::max(baseBits.size(), static_cast<size_t>(base) / 64 + 1);
    if (bits.size() < words) {
        bits.resize(words, 0);
    }
    bits[base / 64] |= uint64_t(1) << (base % 64);
    for (size_t i = 0; i < baseBits.size(); ++i) {
        bits[i] |= baseBits[i];
    }
}

void lbind_TypeIds::setMetatableRef(int type, int ref)
{
    if (type <= 0) {
        return;
    }
    if (m_refs.size() <= static_cast<size_t>(type)) {
        m_refs.resize(static_cast<size_t>(type) + 1, 0);
    }
    m_refs[type] = ref;
}

void lbind_TypeIds::setValueMetatableRef(int type, int ref)
{
    if (type <= 0) {
        return;
    }
    if (m_valueRefs.size() <= static_cast<size_t>(type)) {
        m_valueRefs.resize(static_cast<size_t>(type) + 1, 0);
    }
    m_valueRefs[type] = ref;
}

int lbind_TypeIds::typeAt(lua_State* L, int index) const
{
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) {
        return 0;
    }
    const void* metatable = lua_topointer(L, -1);
    lua_pop(L, 1);
    return typeOf(metatable);
}

} // namespace lark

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

// The last state asked for, by its registry: for a state whose allocator is not stateAlloc.
const void* s_lastRegistry = nullptr;
lbind_TypeIds* s_lastTypeIds = nullptr;

// What the runtime keeps for a state, as the user data of its allocator: lua_getallocf is the one
// query that reaches the whole state (every coroutine of it) at once, so a type check finds the
// state's type table without a registry lookup. The allocator also keeps small freed blocks by
// their exact size for the next allocation of that size: value copies come and go by the
// thousand a frame, and the collector frees them in bursts that the C allocator handles slowly.
struct StateData {
    lua_Alloc alloc; // the state's own allocator, which every block comes from and goes back to
    void* ud;
    lbind_TypeIds* types = nullptr;
    // Set while the state closes: the main thread, whose block is the last one freed.
    const void* mainThread = nullptr;
    size_t keptBytes = 0;
    static constexpr size_t kLargest = 256;
    void* kept[kLargest + 1] = {}; // by size: freed blocks, each holding the next
};

#if defined(__SANITIZE_ADDRESS__)
// Blocks kept for reuse would hide a use after free from AddressSanitizer.
constexpr size_t kKeptLimit = 0;
#else
constexpr size_t kKeptLimit = size_t(4) << 20;
#endif

void releaseKept(StateData* data)
{
    for (size_t size = sizeof(void*); size <= StateData::kLargest; ++size) {
        while (void* block = data->kept[size]) {
            data->kept[size] = *static_cast<void**>(block);
            data->alloc(data->ud, block, size, 0);
        }
    }
    data->keptBytes = 0;
}

void* stateAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* data = static_cast<StateData*>(ud);
    if (!ptr && nsize <= StateData::kLargest) {
        if (void* block = data->kept[nsize]) {
            data->kept[nsize] = *static_cast<void**>(block);
            data->keptBytes -= nsize;
            return block;
        }
    } else if (ptr && nsize == 0) {
        // A block of osize bytes serves any later request of exactly osize bytes.
        if (osize >= sizeof(void*) && osize <= StateData::kLargest && data->keptBytes + osize <= kKeptLimit
            && !data->mainThread) {
            *static_cast<void**>(ptr) = data->kept[osize];
            data->kept[osize] = ptr;
            data->keptBytes += osize;
            return nullptr;
        }
        const lua_Alloc alloc = data->alloc;
        void* const allocUd = data->ud;
        // The main thread's block goes last when the state closes: nothing reaches this after it.
        if (ptr == data->mainThread) {
            delete data;
        }
        return alloc(allocUd, ptr, osize, 0);
    }
    return data->alloc(data->ud, ptr, osize, nsize);
}

// The state's data, made (and its allocator put in place) on first use.
StateData* stateData(lua_State* L)
{
    void* ud = nullptr;
    const lua_Alloc alloc = lua_getallocf(L, &ud);
    if (alloc == stateAlloc) {
        return static_cast<StateData*>(ud);
    }
    auto* data = new StateData { alloc, ud };
    lua_setallocf(L, stateAlloc, data);
    return data;
}

int collectTypeIds(lua_State* L)
{
    auto** held = static_cast<lbind_TypeIds**>(lua_touserdata(L, 1));
    if (held && *held) {
        if (s_lastTypeIds == *held) {
            s_lastRegistry = nullptr;
            s_lastTypeIds = nullptr;
        }
        void* ud = nullptr;
        if (lua_getallocf(L, &ud) == stateAlloc) {
            // Only the state's closing collects the table, and it runs on the main thread.
            auto* data = static_cast<StateData*>(ud);
            data->types = nullptr;
            releaseKept(data);
            data->mainThread = L;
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

namespace {

// The type table of a state that does not hold it in its allocator's data yet (or any more).
[[gnu::noinline]] lbind_TypeIds& typeIdsOf(lua_State* L)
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
        stateData(L)->types = ids;
    }
    s_lastRegistry = registry;
    s_lastTypeIds = ids;
    return *ids;
}

} // namespace

lbind_TypeIds& lbind_TypeIds::of(lua_State* L)
{
    // Every argument check of a derived type comes here.
    void* ud = nullptr;
    if (lua_getallocf(L, &ud) == stateAlloc) {
        if (lbind_TypeIds* types = static_cast<StateData*>(ud)->types) {
            return *types;
        }
    }
    return typeIdsOf(L);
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

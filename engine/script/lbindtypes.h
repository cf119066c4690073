#ifndef LARK_SCRIPT_LBINDTYPES_H
#define LARK_SCRIPT_LBINDTYPES_H

// The binding runtime's type ids: every type name gets a small number for the whole process, and
// each Lua state knows which of its metatables is which type and what each type derives from, so
// that a type check compares numbers instead of looking names up in tables.

#include <cstdint>
#include <lua.h>
#include <vector>

namespace lark {

// The id of a type name (from 1), the same in every state; made on first use.
int lbind_typeid(const char* name);

class lbind_TypeIds {
public:
    // The state's table, made on first use and freed with the state.
    static lbind_TypeIds& of(lua_State* L);

    // Records the metatable (a registry table) of a type.
    void setMetatable(const void* metatable, int type);
    // The type of a metatable, 0 for a table that is no type's metatable.
    int typeOf(const void* metatable) const;

    // The type now derives from base and from everything base derives from.
    void addSuper(int type, int base);
    // True when type is wanted or derives from it.
    bool isa(int type, int wanted) const
    {
        if (type == wanted) {
            return true;
        }
        const size_t word = static_cast<size_t>(wanted) / 64;
        return type > 0 && static_cast<size_t>(type) < m_supers.size() && word < m_supers[type].size()
            && (m_supers[type][word] >> (wanted % 64) & 1);
    }

    // The type of the userdata at index (0 when it is none of ours).
    int typeAt(lua_State* L, int index) const;

    // The registry reference (luaL_ref) of the type's metatable, 0 when none was kept: a push
    // finds the metatable by number.
    void setMetatableRef(int type, int ref);
    int metatableRef(int type) const
    {
        return type > 0 && static_cast<size_t>(type) < m_refs.size() ? m_refs[type] : 0;
    }
    // The same for the metatable of the type's values that need no finaliser.
    void setValueMetatableRef(int type, int ref);
    int valueMetatableRef(int type) const
    {
        return type > 0 && static_cast<size_t>(type) < m_valueRefs.size() ? m_valueRefs[type] : 0;
    }

private:
    struct Slot {
        const void* key;
        int type;
    };
    void grow();

    std::vector<Slot> m_slots; // open addressing, a power of two long
    size_t m_used = 0;
    std::vector<std::vector<uint64_t>> m_supers; // by type: the bits of its supertypes
    std::vector<int> m_refs; // by type: the registry reference of its metatable
    std::vector<int> m_valueRefs; // by type: that of its values' metatable without finaliser
};

} // namespace lark

#endif

#pragma once
// A retained copy of a list of objects, for walks whose callbacks may change or empty the list.
// Up to 16 objects are kept without allocating.

#include "base/ArrayStorage.h"
#include "base/LKObject.h"

#include <cstdlib>

namespace lark {

class ObjectSnapshot {
public:
    ObjectSnapshot()
        : m_objects(m_inline)
        , m_count(0)
        , m_capacity(kInlineCount)
    {
    }

    // Copies the entries up to the first null one; a null storage gives an empty snapshot.
    explicit ObjectSnapshot(const lkArray* storage)
        : ObjectSnapshot()
    {
        if (!storage)
            return;
        reserve(storage->num);
        for (unsigned int i = 0; i < storage->num && storage->arr[i]; ++i)
            add(storage->arr[i]);
    }

    ~ObjectSnapshot()
    {
        for (unsigned int i = 0; i < m_count; ++i)
            m_objects[i]->release();
        if (m_objects != m_inline)
            free(m_objects);
    }

    void add(LKObject* object)
    {
        if (m_count == m_capacity)
            reserve(m_capacity * 2);
        object->retain();
        m_objects[m_count++] = object;
    }

    unsigned int count() const { return m_count; }
    LKObject* operator[](unsigned int index) const { return m_objects[index]; }

    ObjectSnapshot(const ObjectSnapshot&) = delete;
    ObjectSnapshot& operator=(const ObjectSnapshot&) = delete;

private:
    static constexpr unsigned int kInlineCount = 16;

    void reserve(unsigned int capacity)
    {
        if (capacity <= m_capacity)
            return;
        LKObject** grown = static_cast<LKObject**>(malloc(sizeof(LKObject*) * capacity));
        if (!grown)
            abort();
        for (unsigned int i = 0; i < m_count; ++i)
            grown[i] = m_objects[i];
        if (m_objects != m_inline)
            free(m_objects);
        m_objects = grown;
        m_capacity = capacity;
    }

    LKObject* m_inline[kInlineCount];
    LKObject** m_objects;
    unsigned int m_count;
    unsigned int m_capacity;
};

} // namespace lark

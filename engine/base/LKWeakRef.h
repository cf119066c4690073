#pragma once
// A reference that does not keep its object alive and reads null once the object is destroyed.

#include "base/LKObject.h"

namespace lark {

// Shared by an object and its weak references; the object clears `object` in its destructor, the
// last holder frees the block. Main thread only, like the reference counts.
struct LKWeakBlock {
    LKObject* object;
    unsigned int holders; // the live object counts as one holder
};

template <class T> class LKWeakRef {
public:
    LKWeakRef()
        : m_object(nullptr)
        , m_block(nullptr)
    {
    }
    explicit LKWeakRef(T* object)
        : m_object(nullptr)
        , m_block(nullptr)
    {
        reset(object);
    }
    LKWeakRef(const LKWeakRef& other)
        : m_object(other.m_object)
        , m_block(other.m_block)
    {
        hold();
    }
    LKWeakRef(LKWeakRef&& other) noexcept
        : m_object(other.m_object)
        , m_block(other.m_block)
    {
        other.m_object = nullptr;
        other.m_block = nullptr;
    }
    ~LKWeakRef() { drop(); }

    LKWeakRef& operator=(const LKWeakRef& other)
    {
        if (m_block != other.m_block) {
            drop();
            m_block = other.m_block;
            hold();
        }
        m_object = other.m_object;
        return *this;
    }
    LKWeakRef& operator=(LKWeakRef&& other) noexcept
    {
        if (this != &other) {
            drop();
            m_object = other.m_object;
            m_block = other.m_block;
            other.m_object = nullptr;
            other.m_block = nullptr;
        }
        return *this;
    }

    void reset(T* object = nullptr)
    {
        LKWeakBlock* block = object ? static_cast<LKObject*>(object)->weakBlock() : nullptr;
        if (block != m_block) {
            drop();
            m_block = block;
            hold();
        }
        m_object = object;
    }

    T* get() const { return m_block && m_block->object ? m_object : nullptr; }

private:
    void hold()
    {
        if (m_block)
            ++m_block->holders;
    }
    void drop()
    {
        if (m_block && --m_block->holders == 0)
            delete m_block;
        m_block = nullptr;
    }

    T* m_object;
    LKWeakBlock* m_block;
};

} // namespace lark

#pragma once
// A table view's cell, and the array that keeps cells ordered by their index.

#include "base/LKArray.h"
#include "scene/LKNode.h"

namespace lark {
namespace extension {

// The index of no cell: all 32 bits set.
constexpr unsigned int kLKInvalidIndex = 0xFFFFFFFFu;

class LKSortableObject {
public:
    virtual ~LKSortableObject() { }
    virtual void setObjectID(unsigned int objectID) = 0;
    virtual unsigned int getObjectID() = 0;
};

// Only an id, for searching.
class LKSortedObject : public LKObject, public LKSortableObject {
public:
    LKSortedObject()
        : m_objectID(0)
    {
    }
    void setObjectID(unsigned int objectID) override { m_objectID = objectID; }
    unsigned int getObjectID() override { return m_objectID; }

private:
    unsigned int m_objectID;
};

// Elements are objects that are also sortable, in ascending order of id.
class LKArrayForObjectSorting : public LKArray {
public:
    LKArrayForObjectSorting() { init(); }

    void insertSortedObject(LKSortableObject* object);
    void removeSortedObject(LKSortableObject* object);
    // The position of the object's id, or where it would go; the invalid index for null.
    unsigned int indexOfSortedObject(LKSortableObject* object);
    // Null when no element has the id.
    LKSortableObject* objectWithObjectID(unsigned int tag);
    LKSortableObject* sortableAt(unsigned int index);
};

class LKTableViewCell : public LKNode, public LKSortableObject {
public:
    LKTableViewCell()
        : m_uIdx(kLKInvalidIndex)
    {
    }
    // A new autoreleased cell without an index.
    static LKTableViewCell* create();

    unsigned int getIdx() { return m_uIdx; }
    void setIdx(unsigned int idx) { m_uIdx = idx; }
    // Back to the invalid index.
    void reset() { m_uIdx = kLKInvalidIndex; }
    void setObjectID(unsigned int idx) override { m_uIdx = idx; }
    unsigned int getObjectID() override { return m_uIdx; }

private:
    unsigned int m_uIdx;
};

} // namespace extension
} // namespace lark

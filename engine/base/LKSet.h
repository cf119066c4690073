#pragma once
// A retaining set of objects ordered by address; carries touches to the touch dispatcher.

#include "base/LKObject.h"

#include <set>

namespace lark {

typedef std::set<LKObject*>::iterator LKSetIterator;

class LKSet : public LKObject {
public:
    LKSet();
    // The other set's members, each retained once more.
    LKSet(const LKSet& other);
    ~LKSet() override;

    static LKSet* create();

    // Both give a new set owned by the caller; sets do not take part in copyWithZone.
    LKSet* copy();
    LKSet* mutableCopy();

    unsigned int count() const { return static_cast<unsigned int>(m_pSet->size()); }
    // Null is refused: a null member could not be retained or visited.
    void addObject(LKObject* object);
    void removeObject(LKObject* object);
    void removeAllObjects();
    bool containsObject(LKObject* object) const;

    LKSetIterator begin() const { return m_pSet->begin(); }
    LKSetIterator end() const { return m_pSet->end(); }
    // The member with the lowest address; null for an empty set.
    LKObject* anyObject() const;

    void acceptVisitor(LKDataVisitor& visitor) override;

    LKSet& operator=(const LKSet&) = delete;

private:
    std::set<LKObject*>* m_pSet;
};

} // namespace lark

/*
 * LKSet holds a heap std::set of raw pointers and pairs each membership with one retain. Adding
 * retains, removal and destruction release, and the copy constructor retains every shared member
 * again, so each set owns its own references.
 */
#include "base/LKSet.h"

#include "base/LKDataVisitor.h"

namespace lark {

LKSet::LKSet()
    : m_pSet(new std::set<LKObject*>())
{
}

LKSet::LKSet(const LKSet& other)
    : LKObject()
    , m_pSet(new std::set<LKObject*>(*other.m_pSet))
{
    for (LKObject* object : *m_pSet)
        object->retain();
}

LKSet::~LKSet()
{
    removeAllObjects();
    delete m_pSet;
}

LKSet* LKSet::create()
{
    LKSet* set = new LKSet();
    set->autorelease();
    return set;
}

// A plain new: the caller holds the only reference and must release it.
LKSet* LKSet::copy()
{
    return new LKSet(*this);
}

LKSet* LKSet::mutableCopy()
{
    return copy();
}

void LKSet::addObject(LKObject* object)
{
    // insert reports false for a member already present, so an object is retained once however
    // often it is added.
    if (object && m_pSet->insert(object).second)
        object->retain();
}

void LKSet::removeObject(LKObject* object)
{
    // Only an object that was actually a member is released; others are ignored.
    if (object && m_pSet->erase(object) > 0)
        object->release();
}

void LKSet::removeAllObjects()
{
    // Detach the members first, so a destructor run by a release sees a consistent, empty set.
    std::set<LKObject*> members;
    members.swap(*m_pSet);
    for (LKObject* object : members)
        object->release();
}

bool LKSet::containsObject(LKObject* object) const
{
    return m_pSet->count(object) > 0;
}

LKObject* LKSet::anyObject() const
{
    // std::set orders pointers by std::less, so begin is the lowest address.
    return m_pSet->empty() ? nullptr : *m_pSet->begin();
}

void LKSet::acceptVisitor(LKDataVisitor& visitor)
{
    visitor.visit(this);
}

} // namespace lark

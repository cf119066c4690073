#pragma once
// The copy protocol shared by the actions: the copy is the object a subclass put in the zone, or a
// new object of the copying class; each level of the hierarchy fills in its own fields on it.

#include "base/LKObject.h"

namespace lark {

// Base is the class whose copyWithZone fills the inherited fields; fill copies Action's own.
template <class Action, class Base, class Fill>
LKObject* copyActionWithZone(Action* self, LKZone* zone, Fill fill)
{
    LKZone* newZone = nullptr;
    Action* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<Action*>(zone->m_pCopyObject);
    } else {
        copy = new Action();
        zone = newZone = new LKZone(copy);
    }
    self->Base::copyWithZone(zone);
    fill(copy);
    delete newZone;
    return copy;
}

// Autoreleases a freshly made action, or releases it and gives null when its initialisation failed.
template <class Action> Action* autoreleasedIfInit(Action* action, bool initialised)
{
    if (!initialised) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

} // namespace lark

/*
 * Keeps table cells in an array ordered by ascending index. Insert, remove and look-up all go
 * through one linear scan for the first slot whose id matches or would fit, so each costs time in
 * proportion to the count. Cells come from create() already autoreleased.
 */
#include "controls/LKTableViewCell.h"

namespace lark {
namespace extension {

LKTableViewCell* LKTableViewCell::create()
{
    LKTableViewCell* cell = new LKTableViewCell();
    cell->init();
    cell->autorelease();
    return cell;
}

LKSortableObject* LKArrayForObjectSorting::sortableAt(unsigned int index)
{
    return dynamic_cast<LKSortableObject*>(objectAtIndex(index));
}

void LKArrayForObjectSorting::insertSortedObject(LKSortableObject* object)
{
    unsigned int index = indexOfSortedObject(object);
    if (index == kLKInvalidIndex)
        return;
    // An object that is not also an LKObject is dropped, and an id already present lands in front
    // of its twin.
    if (LKObject* element = dynamic_cast<LKObject*>(object))
        insertObject(element, index);
}

void LKArrayForObjectSorting::removeSortedObject(LKSortableObject* object)
{
    if (count() == 0)
        return;
    unsigned int index = indexOfSortedObject(object);
    if (index < count()) {
        LKSortableObject* found = sortableAt(index);
        // The scan also answers for an absent id, so only an exact id match is removed.
        if (found && found->getObjectID() == object->getObjectID())
            removeObjectAtIndex(index);
    }
}

LKSortableObject* LKArrayForObjectSorting::objectWithObjectID(unsigned int tag)
{
    if (count() == 0)
        return nullptr;
    LKSortedObject search;
    search.setObjectID(tag);
    unsigned int index = indexOfSortedObject(&search);
    if (index < count()) {
        LKSortableObject* found = sortableAt(index);
        if (found && found->getObjectID() == tag)
            return found;
    }
    return nullptr;
}

unsigned int LKArrayForObjectSorting::indexOfSortedObject(LKSortableObject* object)
{
    if (!object)
        return kLKInvalidIndex;
    unsigned int id = object->getObjectID();
    unsigned int previous = 0;
    for (unsigned int i = 0; i < count(); ++i) {
        LKSortableObject* element = sortableAt(i);
        unsigned int current = element ? element->getObjectID() : 0;
        // Example: with ids 2, 5, 9, id 6 gives 2, id 1 gives 0 and id 10 falls through to 3, the
        // end; an element that is not sortable reads as id 0.
        if (id == current || (id >= previous && id < current))
            return i;
        previous = current;
    }
    return count();
}

} // namespace extension
} // namespace lark

/*
 * Implements the object array over the lkArray buffer in data, whose num and max give the count
 * and capacity. The factories build an array and autorelease it; only the thread-safe file loader
 * leaves it owned by the caller. Index-taking methods check against data->num and do nothing, or
 * return null, when out of range; the other methods pass their work to the lkArray routines.
 * addObject drops null objects, so nulls appear only through replaceObjectAtIndex.
 */
#include "base/LKArray.h"

#include "base/LKDataVisitor.h"
#include "base/LKFileUtils.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace lark {

// Starts with room for one entry; the lkArray routines with "Resize" in their name grow it later.
LKArray::LKArray() : data(lkArrayNew(1))
{
}

LKArray::LKArray(unsigned int capacity) : data(lkArrayNew(capacity))
{
}

LKArray::~LKArray()
{
    lkArrayFree(data);
}

LKArray* LKArray::create()
{
    LKArray* array = new LKArray();
    array->autorelease();
    return array;
}

LKArray* LKArray::create(LKObject* object, ...)
{
    // The walk stops at the first null argument, so the list must end with nullptr. For example,
    // create(a, b, nullptr) gives [a, b].
    if (!object)
        return nullptr;
    LKArray* array = create();
    va_list args;
    va_start(args, object);
    for (LKObject* item = object; item; item = va_arg(args, LKObject*))
        array->addObject(item);
    va_end(args);
    return array;
}

LKArray* LKArray::createWithObject(LKObject* object)
{
    LKArray* array = new LKArray();
    // A null object leaves the array empty, since addObject ignores null.
    array->initWithObject(object);
    array->autorelease();
    return array;
}

LKArray* LKArray::createWithCapacity(unsigned int capacity)
{
    LKArray* array = new LKArray(capacity);
    array->autorelease();
    return array;
}

LKArray* LKArray::createWithArray(LKArray* otherArray)
{
    if (!otherArray)
        return nullptr;
    // The copy comes from this call and is not yet autoreleased, so it is autoreleased here like
    // the other factories' results.
    LKArray* array = static_cast<LKArray*>(otherArray->copy());
    array->autorelease();
    return array;
}

LKArray* LKArray::createWithContentsOfFile(const char* fileName)
{
    LKArray* array = createWithContentsOfFileThreadSafe(fileName);
    if (array)
        array->autorelease();
    return array;
}

LKArray* LKArray::createWithContentsOfFileThreadSafe(const char* fileName)
{
    // A null name gives an empty, caller-owned array rather than null.
    if (!fileName)
        return new LKArray();
    return LKFileUtils::sharedFileUtils()->createLKArrayWithContentsOfFile(fileName);
}

bool LKArray::init()
{
    return initWithCapacity(1);
}

bool LKArray::initWithObject(LKObject* object)
{
    // Any earlier buffer is replaced by a fresh one-slot buffer before the object goes in.
    initWithCapacity(1);
    addObject(object);
    return true;
}

bool LKArray::initWithCapacity(unsigned int capacity)
{
    lkArrayFree(data);
    data = lkArrayNew(capacity);
    return true;
}

unsigned int LKArray::indexOfObject(LKObject* object) const
{
    return lkArrayGetIndexOfObject(data, object);
}

LKObject* LKArray::objectAtIndex(unsigned int index)
{
    return index < data->num ? data->arr[index] : nullptr;
}

LKObject* LKArray::lastObject()
{
    return data->num > 0 ? data->arr[data->num - 1] : nullptr;
}

LKObject* LKArray::randomObject()
{
    if (data->num == 0)
        return nullptr;
    // This scales rand() into [0, 1] when RAND_MAX is 2147483647. The largest value rounds to
    // exactly 1.0f in float, and the check below folds that case back to 0.
    float r = static_cast<float>(rand()) / 2147483648.0f;
    if (r == 1.0f)
        r = 0.0f;
    // For example, with 10 entries and r = 0.37, the index is 3.
    unsigned int index = static_cast<unsigned int>(r * data->num);
    // Float rounding can land on the count itself for large arrays.
    return data->arr[index < data->num ? index : data->num - 1];
}

bool LKArray::containsObject(LKObject* object) const
{
    return lkArrayContainsObject(data, object);
}

bool LKArray::isEqualToArray(LKArray* otherArray)
{
    if (!otherArray)
        return false;
    // A shorter other array cannot match this one's later objects.
    if (otherArray->count() < count())
        return false;
    for (unsigned int i = 0; i < data->num; ++i) {
        LKObject* mine = data->arr[i];
        LKObject* theirs = otherArray->data->arr[i];
        // A null entry matches only a null entry at the same place; non-null entries compare with
        // isEqual.
        if (mine ? !mine->isEqual(theirs) : theirs != nullptr)
            return false;
    }
    return true;
}

void LKArray::addObject(LKObject* object)
{
    if (object)
        lkArrayAppendObjectWithResize(data, object);
}

void LKArray::addObjectsFromArray(LKArray* otherArray)
{
    // A null array adds nothing, and an empty array appended to itself also adds nothing.
    if (!otherArray || otherArray == this) {
        if (otherArray == this && data->num > 0) {
            // Appending an array to itself: take a snapshot first so the walk ends.
            LKArray snapshot(data->num);
            lkArrayAppendArray(snapshot.data, data);
            lkArrayAppendArrayWithResize(data, snapshot.data);
        }
        return;
    }
    // Room is reserved once so the loop can append without resizing. Null entries in the other
    // array are skipped.
    lkArrayEnsureExtraCapacity(data, otherArray->data->num);
    for (unsigned int i = 0, n = otherArray->data->num; i < n; ++i) {
        if (otherArray->data->arr[i])
            lkArrayAppendObject(data, otherArray->data->arr[i]);
    }
}

void LKArray::insertObject(LKObject* object, unsigned int index)
{
    // An index equal to the count appends at the end.
    if (object && index <= data->num)
        lkArrayInsertObjectAtIndex(data, object, index);
}

void LKArray::removeLastObject(bool releaseObj)
{
    if (data->num > 0)
        lkArrayRemoveObjectAtIndex(data, data->num - 1, releaseObj);
}

void LKArray::removeObject(LKObject* object, bool releaseObj)
{
    lkArrayRemoveObject(data, object, releaseObj);
}

void LKArray::removeObjectAtIndex(unsigned int index, bool releaseObj)
{
    if (index < data->num)
        lkArrayRemoveObjectAtIndex(data, index, releaseObj);
}

void LKArray::removeObjectsInArray(LKArray* otherArray)
{
    if (otherArray)
        lkArrayRemoveArray(data, otherArray->data);
}

void LKArray::removeAllObjects()
{
    lkArrayRemoveAllObjects(data);
}

void LKArray::fastRemoveObject(LKObject* object)
{
    lkArrayFastRemoveObject(data, object);
}

void LKArray::fastRemoveObjectAtIndex(unsigned int index)
{
    if (index < data->num)
        lkArrayFastRemoveObjectAtIndex(data, index);
}

void LKArray::exchangeObject(LKObject* object1, LKObject* object2)
{
    unsigned int index1 = lkArrayGetIndexOfObject(data, object1);
    // UINT_MAX marks "not found"; if either object is absent, nothing moves.
    if (index1 == UINT_MAX)
        return;
    unsigned int index2 = lkArrayGetIndexOfObject(data, object2);
    if (index2 == UINT_MAX)
        return;
    lkArraySwapObjectsAtIndexes(data, index1, index2);
}

void LKArray::exchangeObjectAtIndex(unsigned int index1, unsigned int index2)
{
    if (index1 < data->num && index2 < data->num)
        lkArraySwapObjectsAtIndexes(data, index1, index2);
}

void LKArray::replaceObjectAtIndex(unsigned int index, LKObject* object, bool releaseObject)
{
    if (index >= data->num)
        return;
    // The extra slot holds the old entry briefly while the new one sits before it.
    lkArrayEnsureExtraCapacity(data, 1);
    unsigned int remaining = data->num - index;
    // Shifting right by one and then removing index + 1 swaps in the new entry. For example,
    // replacing index 1 of [a, b, c] with x gives [a, x, b, c] and then [a, x, c].
    memmove(&data->arr[index + 1], &data->arr[index], sizeof(LKObject*) * remaining);
    // The new object is retained here because it is stored directly rather than through an append.
    if (object)
        object->retain();
    data->arr[index] = object;
    data->num++;
    lkArrayRemoveObjectAtIndex(data, index + 1, releaseObject);
}

void LKArray::reverseObjects()
{
    if (data->num > 1) {
        unsigned int half = data->num / 2;
        // Each swap pairs index i with num - 1 - i; with an odd count the middle entry stays put.
        for (unsigned int i = 0; i < half; ++i)
            lkArraySwapObjectsAtIndexes(data, i, data->num - 1 - i);
    }
}

void LKArray::reduceMemoryFootprint()
{
    lkArrayShrink(data);
}

// The copy starts with capacity for this array's count.
LKObject* LKArray::copyWithZone(LKZone*)
{
    LKArray* array = new LKArray(data->num);
    for (unsigned int i = 0; i < data->num; ++i) {
        LKObject* object = data->arr[i];
        // Copying stops at the first null entry, as LKARRAY_FOREACH does.
        if (!object)
            break;
        // Elements that cannot be copied are shared instead of dropped.
        LKObject* copied = object->copy();
        if (copied) {
            array->addObject(copied);
            // The array now holds the copy, so the reference that copy() returned is dropped.
            copied->release();
        } else {
            array->addObject(object);
        }
    }
    return array;
}

void LKArray::acceptVisitor(LKDataVisitor& visitor)
{
    // The visitor picks its overload by this array's static type.
    visitor.visit(this);
}

} // namespace lark

/*
 * Implements two growable pointer arrays: lkArray retains each object it stores and releases it on
 * removal, while lkCArray keeps raw pointers with no ownership. Both keep num live entries in a
 * block of max slots, grow by doubling and report a miss as UINT_MAX. Plain appends assume a free
 * slot, and no call checks an index. Every allocation failure aborts the process rather than
 * returning.
 */
#include "base/ArrayStorage.h"

#include "base/LKObject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lark {

namespace {

// Every resize goes through here, so a failed realloc cannot overwrite the old block pointer with
// null; it prints and aborts instead.
void* reallocOrDie(void* block, size_t entries)
{
    void* grown = realloc(block, entries * sizeof(void*));
    if (!grown) {
        fprintf(stderr, "Lark: out of memory growing an array to %zu entries\n", entries);
        abort();
    }
    return grown;
}

} // namespace

lkArray* lkArrayNew(unsigned int capacity)
{
    // A zero capacity becomes 1 so that doubling, which multiplies max, can grow the block at all.
    if (capacity == 0)
        capacity = 1;
    lkArray* arr = static_cast<lkArray*>(malloc(sizeof(lkArray)));
    if (!arr)
        abort();
    arr->num = 0;
    arr->max = capacity;
    arr->arr = static_cast<LKObject**>(calloc(capacity, sizeof(LKObject*)));
    if (!arr->arr)
        abort();
    return arr;
}

// Takes the pointer by reference and nulls it, so the caller's variable cannot dangle; every held
// object is released first.
void lkArrayFree(lkArray*& arr)
{
    if (!arr)
        return;
    lkArrayRemoveAllObjects(arr);
    free(arr->arr);
    free(arr);
    arr = nullptr;
}

void lkArrayDoubleCapacity(lkArray* arr)
{
    arr->max *= 2;
    arr->arr = static_cast<LKObject**>(reallocOrDie(arr->arr, arr->max));
}

void lkArrayEnsureExtraCapacity(lkArray* arr, unsigned int extra)
{
    // Summed in 64 bits so num + extra cannot wrap. For example num 5, max 8 and extra 10 need 15,
    // so max doubles once to 16.
    unsigned long long needed = static_cast<unsigned long long>(arr->num) + extra;
    if (needed <= arr->max)
        return;
    unsigned long long max = arr->max;
    while (max < needed)
        max *= 2;
    // Doubling can pass UINT_MAX even when the need fits; that case aborts rather than truncating.
    if (max > UINT_MAX) {
        fprintf(stderr, "Lark: array capacity overflow\n");
        abort();
    }
    arr->max = static_cast<unsigned int>(max);
    arr->arr = static_cast<LKObject**>(reallocOrDie(arr->arr, arr->max));
}

// Fits the block to num but never below one slot, so realloc is never asked for zero bytes. For
// example num 0 with max 8 becomes max 1, and num 0 with max 1 is left alone.
void lkArrayShrink(lkArray* arr)
{
    if (arr->max > arr->num && !(arr->num == 0 && arr->max == 1)) {
        arr->max = arr->num ? arr->num : 1;
        arr->arr = static_cast<LKObject**>(reallocOrDie(arr->arr, arr->max));
    }
}

// Linear scan by pointer identity; among duplicates the first entry wins.
unsigned int lkArrayGetIndexOfObject(lkArray* arr, LKObject* object)
{
    LKObject** entries = arr->arr;
    for (unsigned int i = 0, n = arr->num; i < n; ++i) {
        if (entries[i] == object)
            return i;
    }
    return UINT_MAX;
}

bool lkArrayContainsObject(lkArray* arr, LKObject* object)
{
    return lkArrayGetIndexOfObject(arr, object) != UINT_MAX;
}

void lkArrayAppendObject(lkArray* arr, LKObject* object)
{
    // No capacity check: the caller must know a free slot exists, as the WithResize forms ensure.
    object->retain();
    arr->arr[arr->num++] = object;
}

void lkArrayAppendObjectWithResize(lkArray* arr, LKObject* object)
{
    lkArrayEnsureExtraCapacity(arr, 1);
    lkArrayAppendObject(arr, object);
}

void lkArrayAppendArray(lkArray* arr, lkArray* plusArr)
{
    for (unsigned int i = 0, n = plusArr->num; i < n; ++i)
        lkArrayAppendObject(arr, plusArr->arr[i]);
}

void lkArrayAppendArrayWithResize(lkArray* arr, lkArray* plusArr)
{
    lkArrayEnsureExtraCapacity(arr, plusArr->num);
    lkArrayAppendArray(arr, plusArr);
}

void lkArrayInsertObjectAtIndex(lkArray* arr, LKObject* object, unsigned int index)
{
    lkArrayEnsureExtraCapacity(arr, 1);
    // index may equal num, which appends; the tail moves up one slot to open the gap.
    unsigned int remaining = arr->num - index;
    if (remaining > 0)
        memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(LKObject*) * remaining);
    object->retain();
    arr->arr[index] = object;
    arr->num++;
}

void lkArraySwapObjectsAtIndexes(lkArray* arr, unsigned int index1, unsigned int index2)
{
    LKObject* object = arr->arr[index1];
    arr->arr[index1] = arr->arr[index2];
    arr->arr[index2] = object;
}

void lkArrayRemoveAllObjects(lkArray* arr)
{
    // Lowering the count before each release lets a destructor append to this array safely.
    while (arr->num > 0) {
        LKObject* object = arr->arr[--arr->num];
        if (object)
            object->release();
    }
}

void lkArrayRemoveObjectAtIndex(lkArray* arr, unsigned int index, bool releaseObj)
{
    // With releaseObj false, the array's reference passes to the caller instead of being dropped.
    if (releaseObj && arr->arr[index])
        arr->arr[index]->release();
    arr->num--;
    unsigned int remaining = arr->num - index;
    if (remaining > 0)
        memmove(&arr->arr[index], &arr->arr[index + 1], remaining * sizeof(LKObject*));
}

void lkArrayFastRemoveObjectAtIndex(lkArray* arr, unsigned int index)
{
    if (arr->arr[index])
        arr->arr[index]->release();
    // The last entry fills the hole, so order is lost: removing index 1 of [A, B, C, D] gives [A,
    // D, C].
    unsigned int last = --arr->num;
    arr->arr[index] = arr->arr[last];
}

void lkArrayFastRemoveObject(lkArray* arr, LKObject* object)
{
    unsigned int index = lkArrayGetIndexOfObject(arr, object);
    if (index != UINT_MAX)
        lkArrayFastRemoveObjectAtIndex(arr, index);
}

void lkArrayRemoveObject(lkArray* arr, LKObject* object, bool releaseObj)
{
    unsigned int index = lkArrayGetIndexOfObject(arr, object);
    if (index != UINT_MAX)
        lkArrayRemoveObjectAtIndex(arr, index, releaseObj);
}

void lkArrayRemoveArray(lkArray* arr, lkArray* minusArr)
{
    // Each object of minusArr removes and releases only its first match in arr.
    for (unsigned int i = 0, n = minusArr->num; i < n; ++i)
        lkArrayRemoveObject(arr, minusArr->arr[i]);
}

lkCArray* lkCArrayNew(unsigned int capacity)
{
    if (capacity == 0)
        capacity = 1;
    lkCArray* arr = static_cast<lkCArray*>(malloc(sizeof(lkCArray)));
    if (!arr)
        abort();
    arr->num = 0;
    arr->max = capacity;
    // Unlike lkArrayNew, the slots are left uninitialized; only indices below num are read.
    arr->arr = static_cast<void**>(malloc(capacity * sizeof(void*)));
    if (!arr->arr)
        abort();
    return arr;
}

void lkCArrayFree(lkCArray* arr)
{
    if (!arr)
        return;
    free(arr->arr);
    free(arr);
}

void lkCArrayDoubleCapacity(lkCArray* arr)
{
    arr->max *= 2;
    arr->arr = static_cast<void**>(reallocOrDie(arr->arr, arr->max));
}

void lkCArrayEnsureExtraCapacity(lkCArray* arr, unsigned int extra)
{
    while (arr->max < arr->num + extra)
        lkCArrayDoubleCapacity(arr);
}

unsigned int lkCArrayGetIndexOfValue(lkCArray* arr, void* value)
{
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == value)
            return i;
    }
    return UINT_MAX;
}

bool lkCArrayContainsValue(lkCArray* arr, void* value)
{
    return lkCArrayGetIndexOfValue(arr, value) != UINT_MAX;
}

void lkCArrayInsertValueAtIndex(lkCArray* arr, void* value, unsigned int index)
{
    // Grows when exactly one slot is free, so the insert still leaves a spare.
    if (arr->num + 1 == arr->max)
        lkCArrayDoubleCapacity(arr);
    unsigned int remaining = arr->num - index;
    if (remaining > 0)
        memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(void*) * remaining);
    arr->num++;
    arr->arr[index] = value;
}

void lkCArrayAppendValue(lkCArray* arr, void* value)
{
    // Writes into the spare slot first, then grows if that was the last one, restoring a spare.
    arr->arr[arr->num] = value;
    arr->num++;
    if (arr->num >= arr->max)
        lkCArrayDoubleCapacity(arr);
}

void lkCArrayRemoveAllValues(lkCArray* arr)
{
    // Values are not owned, so clearing only resets the count.
    arr->num = 0;
}

void lkCArrayRemoveValueAtIndex(lkCArray* arr, unsigned int index)
{
    for (unsigned int last = --arr->num; index < last; ++index)
        arr->arr[index] = arr->arr[index + 1];
}

void lkCArrayRemoveValue(lkCArray* arr, void* value)
{
    unsigned int index = lkCArrayGetIndexOfValue(arr, value);
    if (index != UINT_MAX)
        lkCArrayRemoveValueAtIndex(arr, index);
}

} // namespace lark

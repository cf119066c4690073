/*
 * Declares the two pointer-array records and their free functions: lkArray holds retained objects
 * and lkCArray raw pointers, each as num used entries out of max allocated.
 */
#pragma once
// C-style storage behind LKArray (retaining) and the raw value arrays of the dispatchers.
// Used directly where speed matters; these functions do not check indices.

#include <climits>

namespace lark {

class LKObject;

typedef struct _lkArray {
    // num counts the live entries at the front of arr; max is the allocated slot count, which the
    // constructors keep at 1 or more.
    unsigned int num, max;
    LKObject** arr;
} lkArray;

typedef struct _lkCArray {
    // Same layout as lkArray, but the pointers are never retained or released.
    unsigned int num, max;
    void** arr;
} lkCArray;

lkArray* lkArrayNew(unsigned int capacity);
// Releases every object, frees both blocks and sets the caller's pointer to null; a null argument
// is ignored.
void lkArrayFree(lkArray*& arr);
void lkArrayDoubleCapacity(lkArray* arr);
void lkArrayEnsureExtraCapacity(lkArray* arr, unsigned int extra);
void lkArrayShrink(lkArray* arr);
// Returns UINT_MAX when the object is absent; the contains check builds on it.
unsigned int lkArrayGetIndexOfObject(lkArray* arr, LKObject* object);
bool lkArrayContainsObject(lkArray* arr, LKObject* object);
void lkArrayAppendObject(lkArray* arr, LKObject* object);
void lkArrayAppendObjectWithResize(lkArray* arr, LKObject* object);
void lkArrayAppendArray(lkArray* arr, lkArray* plusArr);
void lkArrayAppendArrayWithResize(lkArray* arr, lkArray* plusArr);
void lkArrayInsertObjectAtIndex(lkArray* arr, LKObject* object, unsigned int index);
void lkArraySwapObjectsAtIndexes(lkArray* arr, unsigned int index1, unsigned int index2);
void lkArrayRemoveAllObjects(lkArray* arr);
void lkArrayRemoveObjectAtIndex(lkArray* arr, unsigned int index, bool releaseObj = true);
// Order is not kept: the last entry moves into the hole.
void lkArrayFastRemoveObjectAtIndex(lkArray* arr, unsigned int index);
void lkArrayFastRemoveObject(lkArray* arr, LKObject* object);
void lkArrayRemoveObject(lkArray* arr, LKObject* object, bool releaseObj = true);
void lkArrayRemoveArray(lkArray* arr, lkArray* minusArr);

// Value storage keeps at least one free entry after every operation.
lkCArray* lkCArrayNew(unsigned int capacity);
void lkCArrayFree(lkCArray* arr);
void lkCArrayDoubleCapacity(lkCArray* arr);
void lkCArrayEnsureExtraCapacity(lkCArray* arr, unsigned int extra);
unsigned int lkCArrayGetIndexOfValue(lkCArray* arr, void* value);
bool lkCArrayContainsValue(lkCArray* arr, void* value);
void lkCArrayInsertValueAtIndex(lkCArray* arr, void* value, unsigned int index);
void lkCArrayAppendValue(lkCArray* arr, void* value);
void lkCArrayRemoveAllValues(lkCArray* arr);
void lkCArrayRemoveValueAtIndex(lkCArray* arr, unsigned int index);
void lkCArrayRemoveValue(lkCArray* arr, void* value);

} // namespace lark

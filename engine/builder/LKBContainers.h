#pragma once
// Small helpers the scene-builder reader and animation manager share for their owned containers.

#include "base/LKArray.h"

namespace lark::extension {

// A new empty array with one reference, owned by the caller.
inline LKArray* lkbNewArray()
{
    LKArray* array = new LKArray();
    array->init();
    return array;
}

// Releases the object, if any, and clears the pointer.
template <class T> void lkbReleaseAndClear(T*& object)
{
    if (object)
        object->release();
    object = nullptr;
}

} // namespace lark::extension

#pragma once
// The engine's ordered array of retained objects.

#include "base/ArrayStorage.h"
#include "base/LKObject.h"

namespace lark {

// Walks an array from the first entry to the last, stopping early at a null entry.
#define LKARRAY_FOREACH(__array__, __object__)                                                     \
    if ((__array__) && (__array__)->data->num > 0)                                                 \
        for (lark::LKObject **__arr__ = (__array__)->data->arr,                                    \
                            **__end__ = (__array__)->data->arr + (__array__)->data->num - 1;       \
             __arr__ <= __end__ && (((__object__) = *__arr__) != nullptr);                         \
             __arr__++)

// The same walk from the last entry to the first.
#define LKARRAY_FOREACH_REVERSE(__array__, __object__)                                             \
    if ((__array__) && (__array__)->data->num > 0)                                                 \
        for (lark::LKObject **__arr__ = (__array__)->data->arr + (__array__)->data->num - 1,       \
                            **__end__ = (__array__)->data->arr;                                    \
             __arr__ >= __end__ && (((__object__) = *__arr__) != nullptr);                         \
             __arr__--)

class LKArray : public LKObject {
public:
    LKArray();
    explicit LKArray(unsigned int capacity);
    ~LKArray() override;

    static LKArray* create();
    // A null-terminated list of objects; null when the first is null.
    static LKArray* create(LKObject* object, ...);
    static LKArray* createWithObject(LKObject* object);
    static LKArray* createWithCapacity(unsigned int capacity);
    static LKArray* createWithArray(LKArray* otherArray);
    // A property-list array file (read as stored, never deciphered), autoreleased; empty when the
    // file is missing or holds no array.
    static LKArray* createWithContentsOfFile(const char* fileName);
    // The same array owned by the caller and not autoreleased, for loader threads.
    static LKArray* createWithContentsOfFileThreadSafe(const char* fileName);

    bool init();
    bool initWithObject(LKObject* object);
    bool initWithCapacity(unsigned int capacity);

    unsigned int count() const { return data->num; }
    unsigned int capacity() const { return data->max; }
    unsigned int indexOfObject(LKObject* object) const;
    // Null for an index past the end.
    LKObject* objectAtIndex(unsigned int index);
    LKObject* lastObject();
    LKObject* randomObject();
    bool containsObject(LKObject* object) const;
    bool isEqualToArray(LKArray* otherArray);

    // Additions refuse a null object; insertion refuses an index past the end.
    void addObject(LKObject* object);
    void addObjectsFromArray(LKArray* otherArray);
    void insertObject(LKObject* object, unsigned int index);

    // Removals by index do nothing for an index past the end.
    void removeLastObject(bool releaseObj = true);
    void removeObject(LKObject* object, bool releaseObj = true);
    void removeObjectAtIndex(unsigned int index, bool releaseObj = true);
    void removeObjectsInArray(LKArray* otherArray);
    void removeAllObjects();
    void fastRemoveObject(LKObject* object);
    void fastRemoveObjectAtIndex(unsigned int index);

    void exchangeObject(LKObject* object1, LKObject* object2);
    void exchangeObjectAtIndex(unsigned int index1, unsigned int index2);
    // Puts the object (or a null entry) at the index and releases the old one.
    void replaceObjectAtIndex(unsigned int index, LKObject* object, bool releaseObject = true);
    void reverseObjects();
    void reduceMemoryFootprint();

    LKObject* copyWithZone(LKZone* zone) override;
    void acceptVisitor(LKDataVisitor& visitor) override;

    lkArray* data;
};

} // namespace lark

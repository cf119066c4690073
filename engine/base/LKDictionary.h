#pragma once
// Maps text keys or integer keys (one kind per dictionary) to retained objects, in order of addition.

#include "base/LKObject.h"

#include <string>
#include <uthash.h>

namespace lark {

class LKArray;
class LKString;

class LKDictElement {
public:
    // Longer text keys keep their last this-many bytes.
    static constexpr unsigned int kMaxKeyLength = 256;

    const char* getStrKey() const { return m_szKey; }
    int getIntKey() const { return m_iKey; }
    LKObject* getObject() const { return m_pObject; }

    LKDictElement(const LKDictElement&) = delete;
    LKDictElement& operator=(const LKDictElement&) = delete;

private:
    LKDictElement(const char* key, size_t length, LKObject* object);
    LKDictElement(int key, LKObject* object);

    char m_szKey[kMaxKeyLength + 1];
    int m_iKey;
    LKObject* m_pObject;

public:
    UT_hash_handle hh;

    friend class LKDictionary;
};

class LKDictionary : public LKObject {
public:
    enum LKDictType { kDictUnknown = 0, kDictStr, kDictInt };

    LKDictionary();
    ~LKDictionary() override;

    static LKDictionary* create();
    // An autoreleased deep copy; null for a null dictionary.
    static LKDictionary* createWithDictionary(LKDictionary* other);
    // A property-list dictionary file (deciphered when signed), autoreleased; null when the file is
    // missing or holds no dictionary.
    static LKDictionary* createWithContentsOfFile(const char* fileName);
    // The same dictionary owned by the caller and not autoreleased, for loader threads.
    static LKDictionary* createWithContentsOfFileThreadSafe(const char* fileName);

    // Writes the dictionary as an XML property list to the path, used as given.
    bool writeToFile(const char* fullPath);

    unsigned int count() const;
    // New key objects in order of addition; null (not empty) for an empty dictionary.
    LKArray* allKeys() const;
    // The keys whose element holds this very object; null for an empty dictionary.
    LKArray* allKeysForObject(LKObject* object) const;

    // Keys of the other kind than the dictionary's are refused: lookups find nothing, stores and
    // removals do nothing. Null objects and null keys are refused the same way.
    LKObject* objectForKey(const char* key) const;
    LKObject* objectForKey(const std::string& key) const { return objectForKey(key.c_str()); }
    LKObject* objectForKey(int key) const;

    // The string under the key, or an autoreleased empty string; never null.
    const LKString* valueForKey(const char* key) const;
    const LKString* valueForKey(const std::string& key) const { return valueForKey(key.c_str()); }
    const LKString* valueForKey(int key) const;

    // A replaced key moves to the end of the order.
    void setObject(LKObject* object, const char* key);
    void setObject(LKObject* object, const std::string& key) { setObject(object, key.c_str()); }
    void setObject(LKObject* object, int key);

    // Adds an element without looking for the key first; the caller knows it is absent.
    void setObjectUnSafe(LKObject* object, const char* key);
    void setObjectUnSafe(LKObject* object, const std::string& key) { setObjectUnSafe(object, key.c_str()); }
    void setObjectUnSafe(LKObject* object, int key);

    void removeObjectForKey(const char* key);
    void removeObjectForKey(const std::string& key) { removeObjectForKey(key.c_str()); }
    void removeObjectForKey(int key);
    // Takes each string of the array as a text key.
    void removeObjectsForKeys(LKArray* keys);
    void removeObjectForElememt(LKDictElement* element);
    // The key kind stays.
    void removeAllObjects();

    LKObject* randomObject() const;

    // Copies each object; an object that cannot be copied is shared by both dictionaries.
    LKObject* copyWithZone(LKZone* zone) override;
    void acceptVisitor(LKDataVisitor& visitor) override;

    LKDictionary(const LKDictionary&) = delete;
    LKDictionary& operator=(const LKDictionary&) = delete;

    // The hash table's head element, null while empty; also the first element in order.
    LKDictElement* m_pElements;
    LKDictType m_eDictType;

private:
    bool takeKeyKind(LKDictType kind);
    LKDictElement* findElement(const char* key) const;
    LKDictElement* findElement(int key) const;
    LKObject* newKeyObject(const LKDictElement* element) const;
};

// Walks a dictionary in order of addition. The next element is taken before the current one is handed
// out, so the body may remove the current element (but no other).
#define LKDICT_FOREACH(__dict__, __el__)                                                                     \
    for (lark::LKDictElement* __next__                                                                       \
         = lark::lkDictNextElement((__el__) = lark::lkDictFirstElement(__dict__));                           \
         (__el__) != nullptr; __next__ = lark::lkDictNextElement((__el__) = __next__))

inline LKDictElement* lkDictFirstElement(const LKDictionary* dictionary)
{
    return dictionary ? dictionary->m_pElements : nullptr;
}

inline LKDictElement* lkDictNextElement(const LKDictElement* element)
{
    return element ? static_cast<LKDictElement*>(element->hh.next) : nullptr;
}

} // namespace lark

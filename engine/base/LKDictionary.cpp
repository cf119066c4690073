/*
 * Stores objects in a uthash table of LKDictElement nodes, each holding its key and a retained
 * object; uthash's next links keep the order of addition, which LKDICT_FOREACH, allKeys,
 * randomObject and copyWithZone follow. The first store fixes whether keys are text or integers,
 * and takeKeyKind and findElement turn away keys of the other kind. setObject looks for an old
 * element and replaces it, while setObjectUnSafe and removeObjectForElememt do the linking,
 * retaining and releasing, each element taking one reference on add and dropping it on removal.
 */
#include "base/LKDictionary.h"

#include "base/LKArray.h"
#include "base/LKDataVisitor.h"
#include "base/LKFileUtils.h"
#include "base/LKInteger.h"
#include "base/LKString.h"

#include <cstdlib>
#include <cstring>

namespace lark {

namespace {

// Keys longer than an element holds keep their last bytes. Lookups shorten the same way, so a long
// key finds its element again and storing it twice replaces instead of adding a second element.
const char* shortenKey(const char* key, size_t* length)
{
    size_t n = strlen(key);
    if (n > LKDictElement::kMaxKeyLength) {
        // E.g. a 300-byte key skips its first 44 bytes and keeps the last 256.
        key += n - LKDictElement::kMaxKeyLength;
        n = LKDictElement::kMaxKeyLength;
    }
    *length = n;
    return key;
}

} // namespace

LKDictElement::LKDictElement(const char* key, size_t length, LKObject* object)
    : m_iKey(0)
    , m_pObject(object)
{
    // After shortenKey the length is at most kMaxKeyLength, so the key and its terminator fit the
    // kMaxKeyLength + 1 buffer.
    memcpy(m_szKey, key, length);
    m_szKey[length] = '\0';
    memset(&hh, 0, sizeof(hh));
}

LKDictElement::LKDictElement(int key, LKObject* object)
    : m_iKey(key)
    , m_pObject(object)
{
    // Integer elements keep an empty text key, which is what the pretty printer shows as their
    // label.
    m_szKey[0] = '\0';
    memset(&hh, 0, sizeof(hh));
}

LKDictionary::LKDictionary()
    : m_pElements(nullptr)
    , m_eDictType(kDictUnknown)
{
}

LKDictionary::~LKDictionary()
{
    removeAllObjects();
}

LKDictionary* LKDictionary::create()
{
    LKDictionary* dictionary = new LKDictionary();
    dictionary->autorelease();
    return dictionary;
}

LKDictionary* LKDictionary::createWithDictionary(LKDictionary* other)
{
    if (!other)
        return nullptr;
    LKObject* copied = other->copy();
    copied->autorelease();
    return static_cast<LKDictionary*>(copied);
}

LKDictionary* LKDictionary::createWithContentsOfFile(const char* fileName)
{
    LKDictionary* dictionary = createWithContentsOfFileThreadSafe(fileName);
    // A null result is passed on without being touched.
    if (dictionary)
        dictionary->autorelease();
    return dictionary;
}

LKDictionary* LKDictionary::createWithContentsOfFileThreadSafe(const char* fileName)
{
    if (!fileName)
        return nullptr;
    return LKFileUtils::sharedFileUtils()->createLKDictionaryWithContentsOfFile(fileName);
}

bool LKDictionary::writeToFile(const char* fullPath)
{
    if (!fullPath)
        return false;
    return LKFileUtils::sharedFileUtils()->writeToFile(this, fullPath);
}

unsigned int LKDictionary::count() const
{
    return HASH_COUNT(m_pElements);
}

// Returns a new key object the caller owns; any dictionary that is not text-keyed gets an
// LKInteger.
LKObject* LKDictionary::newKeyObject(const LKDictElement* element) const
{
    if (m_eDictType == kDictStr)
        return new LKString(element->m_szKey);
    return new LKInteger(element->m_iKey);
}

LKArray* LKDictionary::allKeys() const
{
    unsigned int n = count();
    if (n == 0)
        return nullptr;
    LKArray* keys = LKArray::createWithCapacity(n);
    for (LKDictElement* element = m_pElements; element; element = lkDictNextElement(element)) {
        LKObject* key = newKeyObject(element);
        keys->addObject(key);
        // The array holds its own reference, so the one from newKeyObject is dropped.
        key->release();
    }
    return keys;
}

LKArray* LKDictionary::allKeysForObject(LKObject* object) const
{
    unsigned int n = count();
    if (n == 0)
        return nullptr;
    LKArray* keys = LKArray::create();
    for (LKDictElement* element = m_pElements; element; element = lkDictNextElement(element)) {
        // Matches by pointer identity, not equal contents; a non-empty dictionary without the
        // object yields an empty array rather than null.
        if (element->m_pObject == object) {
            LKObject* key = newKeyObject(element);
            keys->addObject(key);
            key->release();
        }
    }
    return keys;
}

LKDictElement* LKDictionary::findElement(const char* key) const
{
    if (!key || m_eDictType != kDictStr || !m_pElements)
        return nullptr;
    size_t length = 0;
    // Shortened like stored keys, so a key over 256 bytes finds the element it was stored under.
    key = shortenKey(key, &length);
    LKDictElement* element = nullptr;
    HASH_FIND(hh, m_pElements, key, static_cast<unsigned>(length), element);
    return element;
}

LKDictElement* LKDictionary::findElement(int key) const
{
    if (m_eDictType != kDictInt || !m_pElements)
        return nullptr;
    LKDictElement* element = nullptr;
    // Hashes the int's bytes, the same bytes setObjectUnSafe hashed from the element's m_iKey.
    HASH_FIND(hh, m_pElements, &key, sizeof(key), element);
    return element;
}

LKObject* LKDictionary::objectForKey(const char* key) const
{
    LKDictElement* element = findElement(key);
    return element ? element->m_pObject : nullptr;
}

LKObject* LKDictionary::objectForKey(int key) const
{
    LKDictElement* element = findElement(key);
    return element ? element->m_pObject : nullptr;
}

const LKString* LKDictionary::valueForKey(const char* key) const
{
    // The cast yields null for an object that is not an LKString, which then also gets the empty
    // string.
    LKString* value = dynamic_cast<LKString*>(objectForKey(key));
    return value ? value : LKString::create("");
}

const LKString* LKDictionary::valueForKey(int key) const
{
    LKString* value = dynamic_cast<LKString*>(objectForKey(key));
    return value ? value : LKString::create("");
}

bool LKDictionary::takeKeyKind(LKDictType kind)
{
    // The first store of either kind claims the dictionary for that kind; removing every element
    // does not reset it.
    if (m_eDictType == kDictUnknown)
        m_eDictType = kind;
    return m_eDictType == kind;
}

void LKDictionary::setObject(LKObject* object, const char* key)
{
    if (!object || !key || !takeKeyKind(kDictStr))
        return;
    LKDictElement* element = findElement(key);
    // No element means a plain add; the same object already under the key changes nothing,
    // including its place in the order.
    if (!element) {
        setObjectUnSafe(object, key);
    } else if (element->m_pObject != object) {
        // The old object may be what keeps the new one alive; hold it until the new one is in.
        LKObject* old = element->m_pObject;
        old->retain();
        removeObjectForElememt(element);
        setObjectUnSafe(object, key);
        old->release();
    }
}

void LKDictionary::setObject(LKObject* object, int key)
{
    if (!object || !takeKeyKind(kDictInt))
        return;
    LKDictElement* element = findElement(key);
    if (!element) {
        setObjectUnSafe(object, key);
    } else if (element->m_pObject != object) {
        LKObject* old = element->m_pObject;
        old->retain();
        removeObjectForElememt(element);
        setObjectUnSafe(object, key);
        old->release();
    }
}

void LKDictionary::setObjectUnSafe(LKObject* object, const char* key)
{
    if (!object || !key || !takeKeyKind(kDictStr))
        return;
    size_t length = 0;
    key = shortenKey(key, &length);
    // This reference belongs to the element and is dropped in removeObjectForElememt.
    object->retain();
    LKDictElement* element = new LKDictElement(key, length, object);
    // The hash key points into the element's own copy, so the caller's string may go away; a key
    // already present would get a second element, which is why setObject looks first.
    HASH_ADD_KEYPTR(hh, m_pElements, element->m_szKey, static_cast<unsigned>(length), element);
}

void LKDictionary::setObjectUnSafe(LKObject* object, int key)
{
    if (!object || !takeKeyKind(kDictInt))
        return;
    object->retain();
    LKDictElement* element = new LKDictElement(key, object);
    // The element's own m_iKey serves as key storage and lives as long as the element.
    HASH_ADD_KEYPTR(hh, m_pElements, &element->m_iKey, sizeof(element->m_iKey), element);
}

void LKDictionary::removeObjectForKey(const char* key)
{
    removeObjectForElememt(findElement(key));
}

void LKDictionary::removeObjectForKey(int key)
{
    removeObjectForElememt(findElement(key));
}

void LKDictionary::removeObjectsForKeys(LKArray* keys)
{
    LKObject* object = nullptr;
    LKARRAY_FOREACH(keys, object)
    {
        // Non-string entries are skipped, and in an integer-keyed dictionary findElement refuses
        // every text key, so nothing is removed.
        if (LKString* key = dynamic_cast<LKString*>(object))
            removeObjectForKey(key->getCString());
    }
}

void LKDictionary::removeObjectForElememt(LKDictElement* element)
{
    // The element must belong to this dictionary, since it is unlinked from this table's head.
    if (!element)
        return;
    // Unlink before releasing, so a destructor that looks at this dictionary sees it consistent.
    HASH_DEL(m_pElements, element);
    LKObject* object = element->m_pObject;
    delete element;
    // Released after the element is freed; if this was the last reference, the object's destructor
    // may run here.
    object->release();
}

void LKDictionary::removeAllObjects()
{
    // Always take the current head: a release may remove or add other elements.
    while (m_pElements)
        removeObjectForElememt(m_pElements);
}

LKObject* LKDictionary::randomObject() const
{
    if (m_eDictType == kDictUnknown || !m_pElements)
        return nullptr;
    // The same draw as a random pick from allKeys(), without building the key objects.
    unsigned int n = count();
    float r = static_cast<float>(rand()) / 2147483648.0f;
    if (r == 1.0f)
        r = 0.0f;
    // E.g. n = 4 and r = 0.6 give index 2, the third element in order of addition; the clamp keeps
    // any rounding up inside the table.
    unsigned int index = static_cast<unsigned int>(r * n);
    if (index >= n)
        index = n - 1;
    LKDictElement* element = m_pElements;
    while (index-- > 0)
        element = lkDictNextElement(element);
    return element->m_pObject;
}

LKObject* LKDictionary::copyWithZone(LKZone*)
{
    LKDictionary* copied = new LKDictionary();
    copied->m_eDictType = m_eDictType;
    for (LKDictElement* element = m_pElements; element; element = lkDictNextElement(element)) {
        LKObject* object = element->m_pObject->copy();
        // Objects that cannot be copied are shared instead of dropped.
        if (!object) {
            object = element->m_pObject;
            object->retain();
        }
        if (m_eDictType == kDictStr)
            copied->setObjectUnSafe(object, element->m_szKey);
        else
            copied->setObjectUnSafe(object, element->m_iKey);
        // Both branches hold one reference here; setObjectUnSafe took the copy's own, so this one
        // is dropped.
        object->release();
    }
    return copied;
}

void LKDictionary::acceptVisitor(LKDataVisitor& visitor)
{
    // Double dispatch: the static type picks the visitor's LKDictionary overload.
    visitor.visit(this);
}

} // namespace lark

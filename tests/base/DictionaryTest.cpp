/*
 * Tests for LKDictionary, which maps either text or integer keys to retained objects. The first
 * store fixes the key kind for the dictionary's life; keys of the other kind, null keys and null
 * objects are refused. Walks and allKeys follow the order of addition, and a replaced key moves to
 * the end. Retain counts are checked throughout: a stack LKObject starts at 1 and each element
 * holding it adds one, so a count shows how many elements keep that object. The fixture pushes a
 * pool before each test and purges the pool manager after it, so objects from create() and from
 * key queries live until the test ends.
 */
#include "lark.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace lark;

namespace {

// Counts destructions so tests can see when the dictionary lets go of its last reference.
class DictionaryProbe : public LKObject {
public:
    explicit DictionaryProbe(int* destroyed)
        : m_destroyed(destroyed)
    {
    }
    ~DictionaryProbe() override { ++*m_destroyed; }

private:
    // Counter owned by the test; it must outlive the probe.
    int* m_destroyed;
};

// Removes another key of its dictionary when destroyed, as an owner's cleanup might.
class RemovingProbe : public LKObject {
public:
    // Neither the dictionary nor the key text is copied, so both must outlive the probe; the test
    // passes a string literal.
    RemovingProbe(LKDictionary* dictionary, const char* key)
        : m_dictionary(dictionary)
        , m_key(key)
    {
    }
    // Runs inside whichever release dropped the last reference, so the dictionary is re-entered in
    // the middle of its own operation.
    ~RemovingProbe() override { m_dictionary->removeObjectForKey(m_key); }

private:
    LKDictionary* m_dictionary;
    const char* m_key;
};

class DictionaryTest : public ::testing::Test {
protected:
    // The pool pushed here collects the objects autoreleased during the test.
    void SetUp() override { LKPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { LKPoolManager::purgePoolManager(); }

    // Collects keys in walk order; only meaningful for a dictionary of text keys, as intKeys is
    // for integer ones.
    static std::vector<std::string> textKeys(const LKDictionary* dictionary)
    {
        std::vector<std::string> keys;
        LKDictElement* element = nullptr;
        LKDICT_FOREACH(dictionary, element)
        {
            keys.push_back(element->getStrKey());
        }
        return keys;
    }

    static std::vector<int> intKeys(const LKDictionary* dictionary)
    {
        std::vector<int> keys;
        LKDictElement* element = nullptr;
        LKDICT_FOREACH(dictionary, element)
        {
            keys.push_back(element->getIntKey());
        }
        return keys;
    }
};

TEST_F(DictionaryTest, NewDictionaryIsEmpty)
{
    // create() gives an autoreleased, empty dictionary whose kind is not yet fixed.
    LKDictionary* dictionary = LKDictionary::create();
    EXPECT_EQ(dictionary->count(), 0u);
    EXPECT_EQ(dictionary->m_eDictType, LKDictionary::kDictUnknown);
    EXPECT_EQ(dictionary->objectForKey("a"), nullptr);
    EXPECT_EQ(dictionary->objectForKey(0), nullptr);
    EXPECT_EQ(dictionary->randomObject(), nullptr);
    // With no elements, both key queries return null rather than an empty array.
    EXPECT_EQ(dictionary->allKeys(), nullptr);
    EXPECT_EQ(dictionary->allKeysForObject(dictionary), nullptr);
    // valueForKey never returns null here: a missing key yields an empty string.
    const LKString* value = dictionary->valueForKey("a");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value->getCString(), "");
    dictionary->removeObjectForKey("a");
    dictionary->removeObjectForKey(3);
    // Removals on an empty dictionary do not fix its kind.
    EXPECT_EQ(dictionary->m_eDictType, LKDictionary::kDictUnknown);
}

TEST_F(DictionaryTest, FirstStoreFixesTheKindForGood)
{
    LKObject object;
    LKDictionary dictionary;
    dictionary.setObject(&object, "a");
    EXPECT_EQ(dictionary.m_eDictType, LKDictionary::kDictStr);
    EXPECT_EQ(dictionary.objectForKey("a"), &object);
    EXPECT_EQ(dictionary.objectForKey(std::string("a")), &object);

    dictionary.removeAllObjects();
    EXPECT_EQ(dictionary.count(), 0u);
    // Emptying keeps the text kind, so the integer store below is refused and the object is not
    // retained: its count stays 1.
    EXPECT_EQ(dictionary.m_eDictType, LKDictionary::kDictStr);
    EXPECT_EQ(dictionary.allKeys(), nullptr);
    EXPECT_EQ(object.retainCount(), 1u);

    dictionary.setObject(&object, 1);
    EXPECT_EQ(dictionary.count(), 0u);
    EXPECT_EQ(object.retainCount(), 1u);
}

TEST_F(DictionaryTest, KeysOfTheOtherKindAreRefused)
{
    LKObject stored;
    LKObject other;
    LKDictionary texts;
    texts.setObject(&stored, "1");
    LKDictionary numbers;
    numbers.setObject(&stored, 1);

    EXPECT_EQ(texts.objectForKey(1), nullptr);
    EXPECT_STREQ(texts.valueForKey(1)->getCString(), "");
    // Each of these uses an integer key on the text dictionary and is expected to change nothing.
    texts.setObject(&other, 1);
    texts.setObjectUnSafe(&other, 1);
    texts.removeObjectForKey(1);

    EXPECT_EQ(numbers.objectForKey("1"), nullptr);
    EXPECT_STREQ(numbers.valueForKey("1")->getCString(), "");
    numbers.setObject(&other, "1");
    numbers.setObjectUnSafe(&other, "1");
    numbers.removeObjectForKey("1");
    // The array list ends with nullptr; removing by a text key from the integer dictionary does
    // nothing.
    LKArray* keys = LKArray::create(LKString::create("1"), nullptr);
    numbers.removeObjectsForKeys(keys);

    for (LKDictionary* dictionary : { &texts, &numbers }) {
        EXPECT_EQ(dictionary->count(), 1u);
        EXPECT_EQ(dictionary->randomObject(), &stored);
    }
    EXPECT_EQ(texts.objectForKey("1"), &stored);
    EXPECT_EQ(numbers.objectForKey(1), &stored);
    EXPECT_EQ(other.retainCount(), 1u);
    // stored has its own reference plus one element in each dictionary: 1 + 1 + 1 = 3.
    EXPECT_EQ(stored.retainCount(), 3u);
    texts.removeAllObjects();
    numbers.removeAllObjects();
}

TEST_F(DictionaryTest, NullObjectsAndKeysAreRefused)
{
    LKObject object;
    LKDictionary dictionary;
    const char* noKey = nullptr;
    dictionary.setObject(nullptr, "a");
    dictionary.setObject(nullptr, 1);
    dictionary.setObjectUnSafe(nullptr, "a");
    // Refused stores leave the kind unfixed, so either kind can still be chosen.
    EXPECT_EQ(dictionary.m_eDictType, LKDictionary::kDictUnknown);
    dictionary.setObject(&object, noKey);
    dictionary.setObjectUnSafe(&object, noKey);
    EXPECT_EQ(dictionary.m_eDictType, LKDictionary::kDictUnknown);
    EXPECT_EQ(dictionary.count(), 0u);
    EXPECT_EQ(object.retainCount(), 1u);

    dictionary.setObject(&object, "a");
    EXPECT_EQ(dictionary.objectForKey(noKey), nullptr);
    EXPECT_STREQ(dictionary.valueForKey(noKey)->getCString(), "");
    dictionary.removeObjectForKey(noKey);
    // Null element and null key array are ignored without touching the one stored element.
    dictionary.removeObjectForElememt(nullptr);
    dictionary.removeObjectsForKeys(nullptr);
    EXPECT_EQ(dictionary.count(), 1u);
    dictionary.removeAllObjects();
}

TEST_F(DictionaryTest, StoringTheSameObjectAgainChangesNothing)
{
    LKObject object;
    LKDictionary dictionary;
    dictionary.setObject(&object, "k");
    dictionary.setObject(&object, "k");
    EXPECT_EQ(dictionary.count(), 1u);
    // Storing the same object under the same key again adds no reference: 1 own + 1 element = 2.
    EXPECT_EQ(object.retainCount(), 2u);

    LKDictionary numbers;
    numbers.setObject(&object, 4);
    numbers.setObject(&object, 4);
    EXPECT_EQ(numbers.count(), 1u);
    EXPECT_EQ(object.retainCount(), 3u);
    dictionary.removeAllObjects();
    numbers.removeAllObjects();
}

TEST_F(DictionaryTest, ReplacedKeyMovesToTheEnd)
{
    int destroyed = 0;
    LKDictionary dictionary;
    DictionaryProbe* a = new DictionaryProbe(&destroyed);
    LKObject b;
    LKObject c;
    dictionary.setObject(a, "x");
    // After this release the dictionary holds a's only reference, so replacing key "x" destroys
    // it.
    a->release();
    dictionary.setObject(&b, "y");
    dictionary.setObject(&c, "x");

    EXPECT_EQ(destroyed, 1);
    // The replaced key "x" now comes after "y", though it was added first.
    EXPECT_EQ(textKeys(&dictionary), (std::vector<std::string> { "y", "x" }));
    EXPECT_EQ(dictionary.objectForKey("x"), &c);
    EXPECT_EQ(c.retainCount(), 2u);
    EXPECT_EQ(dictionary.count(), 2u);

    LKDictionary numbers;
    numbers.setObject(&b, 1);
    numbers.setObject(&b, 2);
    numbers.setObject(&c, 1);
    EXPECT_EQ(intKeys(&numbers), (std::vector<int> { 2, 1 }));
    // b went to 4 through "y", 1 and 2, then lost key 1 to c: 3.
    EXPECT_EQ(b.retainCount(), 3u);
    dictionary.removeAllObjects();
    numbers.removeAllObjects();
}

TEST_F(DictionaryTest, RemovalKeepsTheOrderOfTheOthers)
{
    LKDictionary dictionary;
    LKObject object;
    for (const char* key : { "a", "b", "c", "d" })
        dictionary.setObject(&object, key);
    dictionary.removeObjectForKey("b");
    dictionary.removeObjectForKey("zz");
    EXPECT_EQ(textKeys(&dictionary), (std::vector<std::string> { "a", "c", "d" }));
    // One own reference plus four elements made 5; removing "b" gives 4, and the missing key "zz"
    // changes nothing.
    EXPECT_EQ(object.retainCount(), 4u);
    dictionary.removeAllObjects();
    EXPECT_EQ(object.retainCount(), 1u);
}

TEST_F(DictionaryTest, ValueForKeyGivesStringsOnly)
{
    LKDictionary dictionary;
    LKString text("hello");
    LKInteger number(3);
    dictionary.setObject(&text, "text");
    dictionary.setObject(&number, "number");
    EXPECT_EQ(dictionary.valueForKey("text"), &text);
    // A non-string object under the key still yields a non-null empty string, not the stored
    // object.
    const LKString* notText = dictionary.valueForKey("number");
    ASSERT_NE(notText, nullptr);
    EXPECT_STREQ(notText->getCString(), "");
    EXPECT_STREQ(dictionary.valueForKey("absent")->getCString(), "");

    LKDictionary numbers;
    numbers.setObject(&text, -2);
    EXPECT_EQ(numbers.valueForKey(-2), &text);
    EXPECT_STREQ(numbers.valueForKey(0)->getCString(), "");
    dictionary.removeAllObjects();
    numbers.removeAllObjects();
}

TEST_F(DictionaryTest, LongTextKeysKeepTheirLast256Bytes)
{
    // 44 head bytes plus 256 tail bytes make a 300-byte key.
    std::string head(44, 'h');
    std::string tail;
    for (int i = 0; i < 256; ++i)
        tail += static_cast<char>('a' + i % 26);
    std::string longKey = head + tail;
    ASSERT_EQ(longKey.size(), 300u);

    LKObject first;
    LKObject second;
    LKDictionary dictionary;
    dictionary.setObject(&first, longKey);
    LKDictElement* element = dictionary.m_pElements;
    ASSERT_NE(element, nullptr);
    // Only the last 256 bytes are stored, so the 44-byte head is dropped.
    EXPECT_EQ(std::string(element->getStrKey()), tail);
    // Because lookup uses the same last 256 bytes, the tail alone finds the element stored under
    // the long key.
    EXPECT_EQ(dictionary.objectForKey(tail), &first);
    EXPECT_EQ(dictionary.objectForKey(longKey), &first);

    // Storing the same long key again replaces rather than adds.
    dictionary.setObject(&second, longKey);
    EXPECT_EQ(dictionary.count(), 1u);
    EXPECT_EQ(dictionary.objectForKey(longKey), &second);
    // Replacing released first, leaving only its own reference.
    EXPECT_EQ(first.retainCount(), 1u);

    LKArray* keys = dictionary.allKeys();
    ASSERT_EQ(keys->count(), 1u);
    // allKeys reports the stored 256-byte tail, not the key as given.
    EXPECT_EQ(static_cast<LKString*>(keys->objectAtIndex(0))->m_sString, tail);

    dictionary.removeObjectForKey(longKey);
    EXPECT_EQ(dictionary.count(), 0u);
    EXPECT_EQ(second.retainCount(), 1u);

    // A key of exactly 256 bytes is kept whole, and differs from a 255-byte one.
    dictionary.setObject(&first, tail);
    // Dropping the first byte gives a 255-byte key that does not match.
    EXPECT_EQ(dictionary.objectForKey(tail.substr(1)), nullptr);
    EXPECT_EQ(std::string(dictionary.m_pElements->getStrKey()), tail);
    dictionary.removeAllObjects();
}

TEST_F(DictionaryTest, EmptyTextKeyIsAKey)
{
    LKObject object;
    LKDictionary dictionary;
    dictionary.setObject(&object, "");
    EXPECT_EQ(dictionary.objectForKey(""), &object);
    EXPECT_EQ(dictionary.objectForKey("a"), nullptr);
    dictionary.removeObjectForKey("");
    EXPECT_EQ(dictionary.count(), 0u);
}

TEST_F(DictionaryTest, AllKeysInOrderOfAddition)
{
    LKObject object;
    LKDictionary numbers;
    numbers.setObject(&object, 5);
    numbers.setObject(&object, 7);
    LKArray* keys = numbers.allKeys();
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->count(), 2u);
    // The keys array is autoreleased once, and each key object is held only by the array.
    EXPECT_EQ(keys->autoreleaseCount(), 1u);
    EXPECT_EQ(dynamic_cast<LKInteger*>(keys->objectAtIndex(0))->getValue(), 5);
    EXPECT_EQ(dynamic_cast<LKInteger*>(keys->objectAtIndex(1))->getValue(), 7);
    EXPECT_EQ(keys->objectAtIndex(0)->retainCount(), 1u);

    LKDictionary texts;
    for (const char* key : { "z", "a", "m" })
        texts.setObject(&object, key);
    keys = texts.allKeys();
    ASSERT_EQ(keys->count(), 3u);
    // Text keys come back in addition order z, a, m, not sorted.
    EXPECT_STREQ(dynamic_cast<LKString*>(keys->objectAtIndex(0))->getCString(), "z");
    EXPECT_STREQ(dynamic_cast<LKString*>(keys->objectAtIndex(1))->getCString(), "a");
    EXPECT_STREQ(dynamic_cast<LKString*>(keys->objectAtIndex(2))->getCString(), "m");
    numbers.removeAllObjects();
    texts.removeAllObjects();
}

TEST_F(DictionaryTest, AllKeysForObject)
{
    LKObject shared;
    LKObject other;
    LKObject absent;
    LKDictionary dictionary;
    dictionary.setObject(&shared, "a");
    dictionary.setObject(&other, "b");
    dictionary.setObject(&shared, "c");

    LKArray* keys = dictionary.allKeysForObject(&shared);
    ASSERT_EQ(keys->count(), 2u);
    EXPECT_STREQ(static_cast<LKString*>(keys->objectAtIndex(0))->getCString(), "a");
    EXPECT_STREQ(static_cast<LKString*>(keys->objectAtIndex(1))->getCString(), "c");

    // Unlike an empty dictionary, a non-empty one returns an empty array when no element holds the
    // object.
    LKArray* none = dictionary.allKeysForObject(&absent);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->count(), 0u);

    LKDictionary numbers;
    numbers.setObject(&shared, 9);
    keys = numbers.allKeysForObject(&shared);
    ASSERT_EQ(keys->count(), 1u);
    EXPECT_EQ(static_cast<LKInteger*>(keys->objectAtIndex(0))->getValue(), 9);
    dictionary.removeAllObjects();
    numbers.removeAllObjects();
}

TEST_F(DictionaryTest, RemoveObjectsForKeysTakesStrings)
{
    LKObject object;
    LKDictionary dictionary;
    for (const char* key : { "a", "b", "c", "5" })
        dictionary.setObject(&object, key);
    LKArray* keys = LKArray::create(LKString::create("a"), LKInteger::create(5), LKString::create("c"),
        LKString::create("nope"), nullptr);
    // Only LKString entries remove: LKInteger 5 leaves the text key "5", and "nope" is absent.
    dictionary.removeObjectsForKeys(keys);
    EXPECT_EQ(textKeys(&dictionary), (std::vector<std::string> { "b", "5" }));
    // Four elements made 5; removing "a" and "c" leaves 3.
    EXPECT_EQ(object.retainCount(), 3u);
    dictionary.removeAllObjects();
}

TEST_F(DictionaryTest, WalkMayRemoveTheCurrentElement)
{
    LKObject object;
    LKDictionary numbers;
    for (int key = 0; key < 10; ++key)
        numbers.setObject(&object, key);
    LKDictElement* element = nullptr;
    int visited = 0;
    // Removing the element being visited does not cut the walk short: all 10 are still visited.
    LKDICT_FOREACH(&numbers, element)
    {
        ++visited;
        EXPECT_EQ(element->getObject(), &object);
        // Elements of an integer dictionary report an empty text key.
        EXPECT_STREQ(element->getStrKey(), "");
        if (element->getIntKey() % 2 == 0)
            numbers.removeObjectForElememt(element);
    }
    EXPECT_EQ(visited, 10);
    EXPECT_EQ(intKeys(&numbers), (std::vector<int> { 1, 3, 5, 7, 9 }));

    // A null dictionary walks nothing.
    LKDictionary* none = nullptr;
    LKDICT_FOREACH(none, element)
    {
        ++visited;
    }
    EXPECT_EQ(visited, 10);
    numbers.removeAllObjects();
}

TEST_F(DictionaryTest, ManyKeysAreFoundAndKeepTheirOrder)
{
    LKObject object;
    LKDictionary numbers;
    LKDictionary texts;
    const int n = 5000;
    // Keys are added in descending order, so the walk must yield them from (n-1)*7919 down to 0;
    // the largest, 4999 * 7919 = 39587081, fits in an int.
    for (int key = n - 1; key >= 0; --key) {
        numbers.setObject(&object, key * 7919);
        texts.setObject(&object, std::to_string(key));
    }
    EXPECT_EQ(numbers.count(), static_cast<unsigned int>(n));
    EXPECT_EQ(texts.count(), static_cast<unsigned int>(n));
    for (int key = 0; key < n; ++key) {
        // ASSERT stops at the first missing key instead of reporting thousands of failures.
        ASSERT_EQ(numbers.objectForKey(key * 7919), &object);
        ASSERT_EQ(texts.objectForKey(std::to_string(key)), &object);
    }
    // 1 is not a multiple of 7919, so it must be absent.
    EXPECT_EQ(numbers.objectForKey(1), nullptr);
    EXPECT_EQ(texts.objectForKey("-1"), nullptr);
    std::vector<int> order = intKeys(&numbers);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(order[i], (n - 1 - i) * 7919);
    numbers.removeAllObjects();
    texts.removeAllObjects();
    EXPECT_EQ(object.retainCount(), 1u);
}

TEST_F(DictionaryTest, DestructionReleasesEveryObject)
{
    int destroyed = 0;
    LKDictionary* dictionary = new LKDictionary();
    for (int key = 0; key < 3; ++key) {
        DictionaryProbe* probe = new DictionaryProbe(&destroyed);
        dictionary->setObject(probe, key);
        // After this release the dictionary holds each probe's only reference.
        probe->release();
    }
    // The dictionary made with new has one reference, so this release destroys it and it must
    // release all three probes.
    dictionary->release();
    EXPECT_EQ(destroyed, 3);
}

TEST_F(DictionaryTest, ReleaseThatRemovesAnotherElementIsSafe)
{
    LKDictionary dictionary;
    LKObject kept;
    RemovingProbe* remover = new RemovingProbe(&dictionary, "b");
    dictionary.setObject(remover, "a");
    remover->release();
    dictionary.setObject(&kept, "b");
    dictionary.setObject(&kept, "c");

    // Releasing "a" makes its probe remove "b" during the clear; kept going from 3 back to 1 shows
    // "b" and "c" were each released once.
    dictionary.removeAllObjects();
    EXPECT_EQ(dictionary.count(), 0u);
    EXPECT_EQ(kept.retainCount(), 1u);
}

TEST_F(DictionaryTest, RandomObjectPicksAsFromAllKeys)
{
    LKObject objects[6];
    LKDictionary dictionary;
    for (int i = 0; i < 6; ++i)
        dictionary.setObject(&objects[i], std::string(1, static_cast<char>('a' + i)));
    // Reseeding with the same seed before both calls expects randomObject to choose the same
    // position in addition order as randomObject on the allKeys array.
    for (unsigned int seed = 1; seed <= 20; ++seed) {
        srand(seed);
        LKObject* picked = dictionary.randomObject();
        LKArray* keys = dictionary.allKeys();
        srand(seed);
        LKString* key = static_cast<LKString*>(keys->randomObject());
        EXPECT_EQ(picked, dictionary.objectForKey(key->getCString()));
    }
    dictionary.removeAllObjects();
}

TEST_F(DictionaryTest, DeepCopyCopiesStringsInOrder)
{
    LKDictionary* dictionary = LKDictionary::create();
    dictionary->setObject(LKString::create("one"), "b");
    dictionary->setObject(LKString::create("two"), "a");
    dictionary->setObject(LKString::create("three"), "c");

    // createWithDictionary returns a new autoreleased dictionary with the same kind and key order.
    LKDictionary* copied = LKDictionary::createWithDictionary(dictionary);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, dictionary);
    EXPECT_EQ(copied->autoreleaseCount(), 1u);
    EXPECT_EQ(copied->m_eDictType, LKDictionary::kDictStr);
    EXPECT_EQ(textKeys(copied), (std::vector<std::string> { "b", "a", "c" }));
    for (const char* key : { "a", "b", "c" }) {
        LKObject* mine = dictionary->objectForKey(key);
        LKObject* theirs = copied->objectForKey(key);
        // Each string is copied: a distinct object that compares equal and is held only by the
        // copy.
        EXPECT_NE(mine, theirs);
        EXPECT_TRUE(mine->isEqual(theirs));
        EXPECT_EQ(theirs->retainCount(), 1u);
    }
    EXPECT_EQ(LKDictionary::createWithDictionary(nullptr), nullptr);
}

TEST_F(DictionaryTest, DeepCopySharesObjectsThatCannotBeCopied)
{
    LKObject plain;
    LKDictionary numbers;
    numbers.setObject(&plain, 3);
    numbers.setObject(LKInteger::create(8), 4);

    // copy() returns a dictionary with one reference and no autorelease, so the caller must
    // release it.
    LKObject* copied = numbers.copy();
    LKDictionary* copy = static_cast<LKDictionary*>(copied);
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(copy->autoreleaseCount(), 0u);
    EXPECT_EQ(copy->m_eDictType, LKDictionary::kDictInt);
    EXPECT_EQ(intKeys(copy), (std::vector<int> { 3, 4 }));
    EXPECT_EQ(copy->objectForKey(3), &plain);
    // The LKInteger is shared by pointer, as plain is.
    EXPECT_EQ(copy->objectForKey(4), numbers.objectForKey(4));
    // plain is held by its owner, numbers and the copy: 3.
    EXPECT_EQ(plain.retainCount(), 3u);
    copied->release();
    EXPECT_EQ(plain.retainCount(), 2u);
    numbers.removeAllObjects();

    LKDictionary empty;
    LKDictionary* emptyCopy = static_cast<LKDictionary*>(empty.copy());
    EXPECT_EQ(emptyCopy->count(), 0u);
    // Copying an empty dictionary keeps its kind unfixed.
    EXPECT_EQ(emptyCopy->m_eDictType, LKDictionary::kDictUnknown);
    emptyCopy->release();
}

} // namespace

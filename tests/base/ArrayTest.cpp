/*
 * Exercises LKArray, the engine's retaining object array, and the lower-level lkCArray of raw
 * pointers. Each fixture test starts with five Probe objects holding one reference each. Retain
 * counts therefore show exactly how many references an array holds: adding retains, while removing
 * or replacing releases unless told not to. Arrays from the create factories are autoreleased.
 * TearDown releases the probes and purges the pool manager, and the table-driven test pops the
 * pool after each case to prove every probe is back to one reference. Probe counts its own
 * destruction; Token can be copied and compared by value.
 */
#include "lark.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lark;

namespace {

class Probe : public LKObject {
public:
    // The counter is optional; when given, the destructor increments it once, so a test can tell
    // exactly when the last reference went away.
    explicit Probe(int* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~Probe() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }

private:
    int* m_destroyed;
};

// A copyable element, so deep copies can be told apart from shared ones.
class Token : public LKObject {
public:
    explicit Token(int value) : value(value) {}
    // Returns a fresh Token with the same value, so a deep copy yields a distinct object that
    // still compares equal.
    LKObject* copyWithZone(LKZone*) override { return new Token(value); }
    bool isEqual(const LKObject* other) override
    {
        // The cast makes any other kind of object, or null, compare unequal.
        auto* token = dynamic_cast<const Token*>(other);
        return token && token->value == value;
    }
    int value;
};

class ArrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each probe starts with the one reference the fixture owns, which is the baseline count
        // of 1 the tests compare against.
        for (auto*& object : objects)
            object = new Probe();
    }
    void TearDown() override
    {
        for (auto* object : objects)
            object->release();
        // Drains the arrays the test autoreleased, which in turn drop their own references to the
        // probes.
        LKPoolManager::purgePoolManager();
    }

    // Copies the entries in index order, so a whole array can be compared in one EXPECT_EQ.
    std::vector<LKObject*> contents(LKArray* array)
    {
        std::vector<LKObject*> result;
        for (unsigned int i = 0; i < array->count(); ++i)
            result.push_back(array->objectAtIndex(i));
        return result;
    }

    LKObject* objects[5];
    // Aliases into objects, so the table-driven cases can address the same probes by index.
    LKObject*& a = objects[0];
    LKObject*& b = objects[1];
    LKObject*& c = objects[2];
    LKObject*& d = objects[3];
    LKObject*& e = objects[4];
};

TEST_F(ArrayTest, CapacityStartsAtOneAndDoubles)
{
    // A request for capacity 0 still gives 1, and three adds grow it 1 to 2 to 4 by doubling.
    LKArray* array = LKArray::createWithCapacity(0);
    EXPECT_EQ(array->capacity(), 1u);
    array->addObject(a);
    array->addObject(b);
    array->addObject(c);
    EXPECT_EQ(array->capacity(), 4u);
    EXPECT_EQ(a->retainCount(), 2u);

    // Emptying releases each entry but keeps the grown capacity of 4.
    array->removeAllObjects();
    EXPECT_EQ(array->capacity(), 4u);
    EXPECT_EQ(a->retainCount(), 1u);
}

TEST_F(ArrayTest, ValueStorageKeepsOneFreeEntry)
{
    // After each append the storage still has a free slot. One value gives max 2, and inserting a
    // second grows max to 4.
    lkCArray* values = lkCArrayNew(1);
    int x = 0, y = 0, z = 0;
    lkCArrayAppendValue(values, &x);
    EXPECT_EQ(values->max, 2u);
    lkCArrayInsertValueAtIndex(values, &y, 0);
    EXPECT_EQ(values->max, 4u);
    lkCArrayAppendValue(values, &z);
    EXPECT_TRUE(lkCArrayContainsValue(values, &z));
    // Removing y shifts the later values down, so x and z keep their order. Removing the
    // now-absent y again changes nothing.
    lkCArrayRemoveValue(values, &y);
    ASSERT_EQ(values->num, 2u);
    EXPECT_EQ(values->arr[0], &x);
    EXPECT_EQ(values->arr[1], &z);
    lkCArrayRemoveValue(values, &y);
    EXPECT_EQ(values->num, 2u);
    lkCArrayRemoveAllValues(values);
    EXPECT_EQ(values->num, 0u);
    lkCArrayFree(values);
}

TEST_F(ArrayTest, LookupsOnEmptyAndAbsent)
{
    LKArray* array = LKArray::create();
    // Lookups on an empty array answer with UINT_MAX or null and never fail. Creating from a lone
    // null gives no array at all.
    EXPECT_EQ(array->indexOfObject(a), UINT_MAX);
    EXPECT_EQ(array->lastObject(), nullptr);
    EXPECT_EQ(array->randomObject(), nullptr);
    EXPECT_EQ(array->objectAtIndex(0), nullptr);
    EXPECT_FALSE(array->containsObject(a));
    EXPECT_EQ(LKArray::create(nullptr), nullptr);
}

TEST_F(ArrayTest, NullTerminatedCreateKeepsOrder)
{
    // The variadic factory reads arguments until the nullptr terminator.
    LKArray* array = LKArray::create(a, b, c, nullptr);
    EXPECT_EQ(contents(array), (std::vector<LKObject*>{a, b, c}));
    EXPECT_EQ(array->lastObject(), c);
    LKObject* picked = array->randomObject();
    EXPECT_TRUE(array->containsObject(picked));
}

TEST_F(ArrayTest, RemovalsAndReordering)
{
    // Each case mutates a fresh array of a, b, c; expected lists indexes into objects, not the
    // objects themselves.
    struct Case {
        const char* name;
        void (*apply)(LKArray*, LKObject**);
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"fast remove index 0", [](LKArray* x, LKObject**) { x->fastRemoveObjectAtIndex(0); }, {2, 1}},
        {"remove index 0", [](LKArray* x, LKObject**) { x->removeObjectAtIndex(0); }, {1, 2}},
        {"remove last", [](LKArray* x, LKObject**) { x->removeLastObject(); }, {0, 1}},
        {"fast remove object", [](LKArray* x, LKObject** o) { x->fastRemoveObject(o[0]); }, {2, 1}},
        {"remove absent", [](LKArray* x, LKObject** o) { x->removeObject(o[4]); }, {0, 1, 2}},
        {"exchange objects", [](LKArray* x, LKObject** o) { x->exchangeObject(o[0], o[2]); }, {2, 1, 0}},
        {"exchange with absent", [](LKArray* x, LKObject** o) { x->exchangeObject(o[0], o[4]); }, {0, 1, 2}},
        {"exchange indexes", [](LKArray* x, LKObject**) { x->exchangeObjectAtIndex(0, 1); }, {1, 0, 2}},
        {"insert at 1", [](LKArray* x, LKObject** o) { x->insertObject(o[3], 1); }, {0, 3, 1, 2}},
        {"insert at end", [](LKArray* x, LKObject** o) { x->insertObject(o[3], 3); }, {0, 1, 2, 3}},
        {"replace 1", [](LKArray* x, LKObject** o) { x->replaceObjectAtIndex(1, o[3]); }, {0, 3, 2}},
        {"reverse", [](LKArray* x, LKObject**) { x->reverseObjects(); }, {2, 1, 0}},
        {"remove array", [](LKArray* x, LKObject** o) { x->removeObjectsInArray(LKArray::create(o[2], o[0], nullptr)); }, {1}},
        // Out-of-range indices and null objects are refused.
        {"remove index past end", [](LKArray* x, LKObject**) { x->removeObjectAtIndex(3); }, {0, 1, 2}},
        {"fast remove past end", [](LKArray* x, LKObject**) { x->fastRemoveObjectAtIndex(7); }, {0, 1, 2}},
        {"insert past end", [](LKArray* x, LKObject** o) { x->insertObject(o[3], 4); }, {0, 1, 2}},
        {"insert null", [](LKArray* x, LKObject**) { x->insertObject(nullptr, 0); }, {0, 1, 2}},
        {"add null", [](LKArray* x, LKObject**) { x->addObject(nullptr); }, {0, 1, 2}},
        {"replace past end", [](LKArray* x, LKObject** o) { x->replaceObjectAtIndex(3, o[3]); }, {0, 1, 2}},
        {"exchange past end", [](LKArray* x, LKObject**) { x->exchangeObjectAtIndex(0, 3); }, {0, 1, 2}},
    };
    // Fast removal fills the gap with the last entry, so removing index 0 of a, b, c gives c, b.
    // Plain removal shifts the rest down. Inserting at index 3, the count, appends, while index 4
    // is refused.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LKArray* array = LKArray::create(a, b, c, nullptr);
        testCase.apply(array, objects);
        std::vector<LKObject*> expected;
        for (int index : testCase.expected)
            expected.push_back(objects[index]);
        EXPECT_EQ(contents(array), expected);
        // Popping frees the case's array, and with it the small array from "remove array". Every
        // probe must then be back to one reference, refused operations included.
        LKPoolManager::sharedPoolManager()->pop();
        for (LKObject* object : objects)
            EXPECT_EQ(object->retainCount(), 1u);
    }
}

TEST_F(ArrayTest, ReverseOfFiveAndOfOne)
{
    LKArray* array = LKArray::create(a, b, c, d, e, nullptr);
    // With five entries the middle one stays put while pairs swap around it. A single-entry array
    // is left unchanged.
    array->reverseObjects();
    EXPECT_EQ(contents(array), (std::vector<LKObject*>{e, d, c, b, a}));
    LKArray* single = LKArray::createWithObject(a);
    single->reverseObjects();
    EXPECT_EQ(contents(single), (std::vector<LKObject*>{a}));
}

TEST_F(ArrayTest, ReleaseFlagDecidesOwnership)
{
    int destroyed = 0;
    LKArray* array = LKArray::create();
    Probe* owned = new Probe(&destroyed);
    array->addObject(owned);
    // Without release the array drops its slot but not its reference, leaving the creation
    // reference plus the array's: 2.
    array->removeObject(owned, false);
    EXPECT_EQ(owned->retainCount(), 2u);
    owned->release();

    array->addObject(owned);
    owned->release();
    // Now the array holds the only reference, so the default releasing removal destroys the probe
    // exactly once.
    array->removeObject(owned);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ArrayTest, ReplaceReleasesOldAndAcceptsNullEntry)
{
    int destroyed = 0;
    LKArray* array = LKArray::create();
    Probe* old = new Probe(&destroyed);
    array->addObject(old);
    old->release();
    array->addObject(b);
    // The array held the old probe's only reference, so replacing it destroys the probe at once.
    array->replaceObjectAtIndex(0, a);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(array->objectAtIndex(0), a);

    // A null replacement is stored as an entry: the count stays 2 and a is released back to the
    // fixture's single reference.
    array->replaceObjectAtIndex(0, nullptr);
    EXPECT_EQ(array->count(), 2u);
    EXPECT_EQ(array->objectAtIndex(0), nullptr);
    EXPECT_EQ(a->retainCount(), 1u);

    // A walk stops at the null entry.
    LKObject* object = nullptr;
    int visited = 0;
    LKARRAY_FOREACH(array, object) { ++visited; }
    // The walk stops at index 0 and never reaches b.
    EXPECT_EQ(visited, 0);
}

TEST_F(ArrayTest, EqualityComparesThisArraysLength)
{
    // Equality runs only over this array's two entries. (x, y2, z) matches because y2 equals y by
    // value and z lies past the end. (x, z) differs at index 1, and the shorter (x) and null do
    // not match.
    Token x(1), y(2), y2(2), z(3);
    LKArray* ab = LKArray::create(&x, &y, nullptr);
    EXPECT_TRUE(ab->isEqualToArray(LKArray::create(&x, &y2, &z, nullptr)));
    EXPECT_FALSE(ab->isEqualToArray(LKArray::create(&x, &z, nullptr)));
    EXPECT_FALSE(ab->isEqualToArray(LKArray::create(&x, nullptr)));
    EXPECT_FALSE(ab->isEqualToArray(nullptr));
    // The tokens live on the stack: let the arrays go before they do.
    LKPoolManager::sharedPoolManager()->pop();
}

TEST_F(ArrayTest, DeepCopyCopiesCopyableElementsAndSharesOthers)
{
    Token* token = new Token(7);
    LKArray* source = LKArray::create(token, a, nullptr);
    // Leaves source as the token's only holder.
    token->release();
    // The deep copy replaces the copyable Token with a new one holding a single reference, shares
    // the Probe, and sizes its capacity to the count of 2.
    LKArray* copied = LKArray::createWithArray(source);
    ASSERT_EQ(copied->count(), 2u);
    EXPECT_NE(copied->objectAtIndex(0), token);
    EXPECT_EQ(static_cast<Token*>(copied->objectAtIndex(0))->value, 7);
    EXPECT_EQ(copied->objectAtIndex(0)->retainCount(), 1u);
    EXPECT_EQ(copied->objectAtIndex(1), a);
    EXPECT_EQ(copied->capacity(), 2u);
}

TEST_F(ArrayTest, ReduceMemoryFootprint)
{
    // Shrinking trims capacity to the count but never below 1: an empty array ends at 1, and three
    // entries end at 3.
    LKArray* array = LKArray::createWithCapacity(8);
    array->reduceMemoryFootprint();
    EXPECT_EQ(array->capacity(), 1u);
    array->reduceMemoryFootprint();
    EXPECT_EQ(array->capacity(), 1u);
    array->addObject(a);
    array->addObject(b);
    array->addObject(c);
    array->reduceMemoryFootprint();
    EXPECT_EQ(array->capacity(), 3u);
}

TEST_F(ArrayTest, AppendingAnArrayToItselfDoublesIt)
{
    LKArray* array = LKArray::create(a, b, nullptr);
    array->addObjectsFromArray(array);
    EXPECT_EQ(contents(array), (std::vector<LKObject*>{a, b, a, b}));
    // a is held twice by the array plus once by the fixture.
    EXPECT_EQ(a->retainCount(), 3u);
}

TEST_F(ArrayTest, ReleaseDuringRemoveAllMayAppend)
{
    // A destructor that adds to the array being emptied: the new entry is released in the same loop.
    struct Appender : LKObject {
        LKArray* target;
        LKObject* extra;
        ~Appender() override { target->addObject(extra); }
    };
    // Made with new, not create, so it is not autoreleased and is released by hand at the end.
    LKArray* array = new LKArray();
    auto* appender = new Appender();
    appender->target = array;
    appender->extra = a;
    array->addObject(appender);
    appender->release();
    array->removeAllObjects();
    EXPECT_EQ(array->count(), 0u);
    // The appended a is released within the same removeAll, so nothing stays behind and a is back
    // to one reference.
    EXPECT_EQ(a->retainCount(), 1u);
    array->release();
}

} // namespace

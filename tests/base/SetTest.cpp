/*
 * Checks LKSet's reference counting and order. Adding retains once per distinct member, removal
 * and destruction release, copies retain again, and iteration runs in pointer order. SetProbe
 * counts its own destructions to show when the last reference goes. Objects on the stack start
 * with a retain count of 1, and the cases that add them empty the set before they leave scope.
 */
#include "lark.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lark;

namespace {

// Counts destructions so tests can see when the set lets go of its last reference.
class SetProbe : public LKObject {
public:
    explicit SetProbe(int* destroyed)
        : m_destroyed(destroyed)
    {
    }
    // Bumps the shared counter so a case can count how many probes have died.
    ~SetProbe() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

class SetTest : public ::testing::Test {
protected:
    void SetUp() override { LKPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { LKPoolManager::purgePoolManager(); }
};

TEST_F(SetTest, AddingTwiceRetainsOnce)
{
    LKObject object;
    LKSet set;
    set.addObject(&object);
    // Adding the same pointer again changes nothing: the count stays 1 and the retain count stays
    // 2, one for the object itself and one for the set.
    set.addObject(&object);
    EXPECT_EQ(set.count(), 1u);
    EXPECT_EQ(object.retainCount(), 2u);
    EXPECT_TRUE(set.containsObject(&object));

    set.removeObject(&object);
    EXPECT_EQ(set.count(), 0u);
    EXPECT_EQ(object.retainCount(), 1u);
    EXPECT_FALSE(set.containsObject(&object));
}

TEST_F(SetTest, RemovingNonMemberChangesNothing)
{
    LKObject member;
    LKObject stranger;
    LKSet set;
    set.addObject(&member);
    set.removeObject(&stranger);
    // Removing a non-member or null neither releases anything nor changes the count.
    set.removeObject(nullptr);
    EXPECT_EQ(stranger.retainCount(), 1u);
    EXPECT_EQ(member.retainCount(), 2u);
    EXPECT_EQ(set.count(), 1u);
}

TEST_F(SetTest, NullIsRefused)
{
    LKSet set;
    set.addObject(nullptr);
    EXPECT_EQ(set.count(), 0u);
    EXPECT_FALSE(set.containsObject(nullptr));
    EXPECT_EQ(set.anyObject(), nullptr);
}

TEST_F(SetTest, RemoveAllReleasesOnceAndDestructorNothingMore)
{
    int destroyed = 0;
    LKSet* set = new LKSet();
    SetProbe* first = new SetProbe(&destroyed);
    SetProbe* second = new SetProbe(&destroyed);
    set->addObject(first);
    set->addObject(second);
    // After these calls, first is held only by the set (count 1) and second by the set plus this
    // code (count 2). removeAllObjects therefore destroys first and leaves second at 1. Releasing
    // the set afterwards releases nothing more.
    second->retain();
    first->release();
    second->release();

    set->removeAllObjects();
    EXPECT_EQ(set->count(), 0u);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(second->retainCount(), 1u);
    set->release();
    EXPECT_EQ(second->retainCount(), 1u);
    second->release();
    EXPECT_EQ(destroyed, 2);
}

TEST_F(SetTest, DestructorReleasesMembers)
{
    int destroyed = 0;
    LKSet* set = new LKSet();
    for (int i = 0; i < 3; ++i) {
        SetProbe* probe = new SetProbe(&destroyed);
        set->addObject(probe);
        probe->release();
    }
    EXPECT_EQ(destroyed, 0);
    set->release();
    EXPECT_EQ(destroyed, 3);
}

TEST_F(SetTest, WalksMembersInAddressOrder)
{
    LKObject objects[4];
    LKSet set;
    for (int i : { 2, 0, 3, 1 })
        set.addObject(&objects[i]);
    std::vector<LKObject*> seen(set.begin(), set.end());
    ASSERT_EQ(seen.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(seen[i], &objects[i]);
    EXPECT_EQ(set.anyObject(), &objects[0]);
    set.removeAllObjects();
}

TEST_F(SetTest, CopiesHoldTheSameMembersRetainedAgain)
{
    LKObject a;
    LKObject b;
    LKSet* set = LKSet::create();
    set->addObject(&a);
    set->addObject(&b);

    // Each copy is a new set with retain count 1 and is not autoreleased. Each copy retains every
    // member once more, so each member is at 1 + 3 = 4.
    LKSet* copied = set->copy();
    LKSet* mutableCopied = set->mutableCopy();
    for (LKSet* other : { copied, mutableCopied }) {
        EXPECT_NE(other, set);
        EXPECT_EQ(other->count(), 2u);
        EXPECT_TRUE(other->containsObject(&a));
        EXPECT_TRUE(other->containsObject(&b));
        EXPECT_EQ(other->retainCount(), 1u);
        EXPECT_EQ(other->autoreleaseCount(), 0u);
    }
    EXPECT_EQ(a.retainCount(), 4u);
    EXPECT_EQ(b.retainCount(), 4u);

    // Removing from the copy leaves the original set's membership unchanged.
    copied->removeObject(&a);
    EXPECT_TRUE(set->containsObject(&a));
    copied->release();
    mutableCopied->release();
    EXPECT_EQ(a.retainCount(), 2u);
    EXPECT_EQ(b.retainCount(), 2u);
    set->removeAllObjects();
}

TEST_F(SetTest, CreateIsAutoreleasedAndEmpty)
{
    LKSet* set = LKSet::create();
    EXPECT_EQ(set->count(), 0u);
    // The retain count of 1 is matched by one pending autorelease, so the pool frees the set. An
    // empty set has begin equal to end.
    EXPECT_EQ(set->retainCount(), 1u);
    EXPECT_EQ(set->autoreleaseCount(), 1u);
    EXPECT_EQ(set->anyObject(), nullptr);
    EXPECT_EQ(set->begin(), set->end());
}

TEST_F(SetTest, CopyConstructorRetainsMembers)
{
    LKObject a;
    LKSet set;
    set.addObject(&a);
    {
        LKSet other(set);
        // The member is held by itself and by two sets, which makes 3, and drops back to 2 once
        // the copy leaves scope.
        EXPECT_EQ(a.retainCount(), 3u);
    }
    EXPECT_EQ(a.retainCount(), 2u);
    set.removeAllObjects();
}

} // namespace

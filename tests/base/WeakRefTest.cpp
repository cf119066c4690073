/*
 * Tests LKWeakRef, whose references read an object until its last release destroys it, after which
 * every copy reads null. A new object holds one count, so a single release destroys it. The cases
 * cover copying, assignment, reset, moves, references stored in a growing vector, references typed
 * by base class, and the weak block's lifetime whichever side goes first.
 */
#include "base/LKWeakRef.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace lark;

namespace {

class WeakProbe : public LKObject {
public:
    // A known value, so a test can read through get().
    int value = 7;
};

TEST(WeakRefTest, ReadsTheObjectUntilItIsDestroyed)
{
    LKWeakRef<WeakProbe> empty;
    EXPECT_EQ(empty.get(), nullptr);

    WeakProbe* probe = new WeakProbe();
    LKWeakRef<WeakProbe> ref(probe);
    LKWeakRef<WeakProbe> copy = ref;
    LKWeakRef<WeakProbe> assigned;
    assigned = copy;
    EXPECT_EQ(ref.get(), probe);
    EXPECT_EQ(copy.get(), probe);
    EXPECT_EQ(assigned.get()->value, 7);

    // retain then release returns the count to its starting one; the release at 395 takes it to
    // zero and destroys the probe.
    probe->retain();
    probe->release();
    EXPECT_EQ(ref.get(), probe) << "a release that leaves a count keeps the object";
    probe->release();
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_EQ(assigned.get(), nullptr);

    // Copies made after the object went read null too.
    LKWeakRef<WeakProbe> late(copy);
    EXPECT_EQ(late.get(), nullptr);
}

TEST(WeakRefTest, ResetMovesAndOutlivingEitherSideLeaveNoLeak)
{
    WeakProbe* first = new WeakProbe();
    WeakProbe* second = new WeakProbe();
    LKWeakRef<WeakProbe> ref(first);
    ref.reset(second);
    EXPECT_EQ(ref.get(), second);
    // Releasing the old target does not disturb a reference that was reset to another object.
    first->release();
    EXPECT_EQ(ref.get(), second);
    ref.reset();
    EXPECT_EQ(ref.get(), nullptr);
    ref.reset(second);
    // Resetting to the object already held leaves the reference working.
    ref.reset(second);
    EXPECT_EQ(ref.get(), second);

    LKWeakRef<WeakProbe> moved(std::move(ref));
    EXPECT_EQ(moved.get(), second);
    EXPECT_EQ(ref.get(), nullptr); // NOLINT(bugprone-use-after-move): a moved-from ref is empty
    LKWeakRef<WeakProbe> target(second);
    target = std::move(moved);
    EXPECT_EQ(target.get(), second);

    // References held in a growing container survive its reallocations.
    std::vector<LKWeakRef<WeakProbe>> refs;
    // Twenty insertions make the vector reallocate several times; every moved reference must still
    // learn of the destruction.
    for (int i = 0; i < 20; ++i)
        refs.emplace_back(second);
    second->release();
    for (const LKWeakRef<WeakProbe>& each : refs)
        EXPECT_EQ(each.get(), nullptr);
    EXPECT_EQ(target.get(), nullptr);

    // An object with a block but no reference left frees the block itself (sanitizer checks).
    WeakProbe* third = new WeakProbe();
    {
        LKWeakRef<WeakProbe> brief(third);
    }
    // The brief reference made the object create a weak block, and then it went away; destroying
    // the object must free that block with no reference left.
    third->release();
}

TEST(WeakRefTest, BaseTypedReferencesSeeTheSameObject)
{
    WeakProbe* probe = new WeakProbe();
    LKWeakRef<LKObject> asBase(probe);
    LKWeakRef<WeakProbe> asProbe(probe);
    EXPECT_EQ(asBase.get(), static_cast<LKObject*>(probe));
    // Two references of different types share the one block that weakBlock returns.
    EXPECT_EQ(probe->weakBlock(), probe->weakBlock()) << "one block per object";
    probe->release();
    EXPECT_EQ(asBase.get(), nullptr);
    EXPECT_EQ(asProbe.get(), nullptr);
}

} // namespace

/*
 * Tests the bone and slot tree of an armature. It checks which additions and removals are refused
 * and the exact error texts, display switching on slots, visibility passed from a bone to its
 * slots, z-order bookkeeping, the null-bridge check and repeated dispose. Bones and slots are
 * built by hand or with slotWithDisplays, whose RecordingBridge argument is filled in so the test
 * can read what the slot sent to its display.
 */
#include "SkeletonTestSupport.h"

#include <gtest/gtest.h>

namespace boneKit {
namespace {

using testing::errorText;
using testing::RecordingBridge;
using testing::slotWithDisplays;

// Compared character for character with the thrown text, so it must be kept exactly as written.
const char* const kSelfChild
    = "An Bone cannot be added as a child to itself or one of its children (or children's children, etc.)";

// Each call runs through errorText and its text is compared. An empty expected text means the call
// is expected to raise nothing, as when removing by an empty or unknown name. The lambdas capture
// by reference, so they act on the live armature.
TEST(Armature, RefusesBadChildrenWithTheirTexts)
{
    Armature armature(new Object());
    auto* root = new Bone();
    root->name = "root";
    auto* child = new Bone();
    child->name = "child";
    armature.addBone(root, "");
    armature.addBone(child, "root");
    Bone stranger;
    Armature other(new Object());
    RecordingBridge* bridge = nullptr;
    // This slot belongs to the other armature, so removing it from this one must report that it
    // was not found.
    Slot* foreignSlot = slotWithDisplays(1, bridge);
    other.addChild(foreignSlot, "");

    struct Case {
        std::function<void()> call;
        const char* error;
    } cases[] = {
        {[&] { root->addChild(nullptr); }, "child is null"},
        {[&] { root->addChild(root); }, kSelfChild},
        {[&] { child->addChild(root); }, kSelfChild},
        {[&] { root->removeChild(&stranger); }, "child not found"},
        {[&] { root->contains(nullptr); }, "child is null"},
        {[&] { armature.addChild(nullptr, ""); }, "object is null"},
        {[&] { armature.addChild(&stranger, "missing"); }, "parentName bone not found"},
        {[&] { armature.removeSlot(nullptr); }, "slot is null"},
        {[&] { armature.removeSlot(foreignSlot); }, "slot not found"},
        {[&] { armature.removeBone(nullptr); }, "bone is null"},
        {[&] { armature.removeBone(&stranger); }, "bone not found"},
        {[&] { armature.removeSlotByName(""); }, ""},
        {[&] { armature.removeBoneByName("unknown"); }, ""},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(errorText(cases[i].call), cases[i].error) << "case " << i;
    // After all the refused calls the tree must be unchanged. getBones lists the deeper child
    // before root.
    EXPECT_TRUE(root->contains(child));
    EXPECT_FALSE(root->contains(root));
    EXPECT_EQ(armature.getBones().size(), 2u);
    EXPECT_EQ(armature.getBones().front(), child); // deepest first
}

// With three displays, index 5 is clamped to the last one, 2. Index -1 hides the slot and detaches
// it from any container. Index 1 attaches it to the armature's display again.
TEST(Armature, ChangeDisplayClampsHidesAndShowsAgain)
{
    Armature armature(new Object());
    auto* bone = new Bone();
    bone->name = "b";
    armature.addBone(bone, "");
    RecordingBridge* bridge = nullptr;
    Slot* slot = slotWithDisplays(3, bridge);
    bone->addChild(slot);

    slot->changeDisplay(5);
    EXPECT_EQ(slot->displayIndex, 2);
    EXPECT_EQ(bridge->display, slot->displayList[2]);
    EXPECT_TRUE(slot->isDisplayOnStage);

    slot->changeDisplay(-1);
    EXPECT_TRUE(slot->isHideDisplay);
    EXPECT_FALSE(slot->isDisplayOnStage);
    EXPECT_EQ(bridge->container, nullptr);

    slot->changeDisplay(1);
    EXPECT_EQ(bridge->display, slot->displayList[1]);
    EXPECT_EQ(bridge->container, armature.getDisplay());
    EXPECT_TRUE(slot->isDisplayOnStage);
}

// With an empty display list, any index leaves the slot with no display and off stage.
TEST(Armature, ASlotWithoutDisplaysShowsNothing)
{
    RecordingBridge* bridge = nullptr;
    std::unique_ptr<Slot> slot(slotWithDisplays(0, bridge));
    slot->changeDisplay(0);
    slot->changeDisplay(3);
    EXPECT_EQ(slot->getDisplay(), nullptr);
    EXPECT_FALSE(slot->isDisplayOnStage);
}

// Slot b was hidden on its own before the bone was. Showing the bone again restores a but not b,
// so the bone's visibility does not override a slot's own setting.
TEST(Armature, HiddenBoneHidesItsSlots)
{
    Armature armature(new Object());
    auto* bone = new Bone();
    armature.addBone(bone, "");
    RecordingBridge* shown = nullptr;
    RecordingBridge* ownHidden = nullptr;
    Slot* a = slotWithDisplays(1, shown);
    Slot* b = slotWithDisplays(1, ownHidden);
    bone->addChild(a);
    bone->addChild(b);
    b->setVisible(false);
    EXPECT_FALSE(ownHidden->visible);

    bone->setVisible(false);
    EXPECT_FALSE(shown->visible);
    EXPECT_FALSE(ownHidden->visible);
    bone->setVisible(true);
    EXPECT_TRUE(shown->visible);
    EXPECT_FALSE(ownHidden->visible);
}

// The total is origin plus offset. setZOrder(2) with origin 2 gives offset 0, so the total is
// unchanged and no re-sort is flagged. setZOrder(5) gives offset 3 and raises the flag. The flag
// is cleared first so that only these calls are observed.
TEST(Armature, ZOrderChangesOnlyWhenTheTotalDoes)
{
    Armature armature(new Object());
    RecordingBridge* bridge = nullptr;
    Slot* slot = slotWithDisplays(1, bridge);
    armature.addChild(slot, "");
    slot->originZOrder = 2.f;
    armature.slotsZOrderChanged = false;
    slot->setZOrder(2.f);
    EXPECT_FALSE(armature.slotsZOrderChanged);
    slot->setZOrder(5.f);
    EXPECT_TRUE(armature.slotsZOrderChanged);
    EXPECT_FLOAT_EQ(slot->offsetZOrder, 3.f);
}

TEST(Armature, SlotNeedsABridge)
{
    EXPECT_EQ(errorText([] { Slot slot(nullptr); }), "display bridge is null");
}

// Disposing twice, and advancing time after dispose, must both return without effect on the
// already empty lists.
TEST(Armature, DisposeEmptiesAndASecondDoesNothing)
{
    testing::PlainFactory factory;
    std::unique_ptr<Armature> armature(factory.build(testing::skeletonXml(
        "<bone name=\"b\"/><skin><slot name=\"s\" parent=\"b\"><display name=\"i\"/></slot></skin>")));
    ASSERT_TRUE(armature);
    EXPECT_EQ(armature->getSlots().size(), 1u);
    armature->dispose();
    EXPECT_TRUE(armature->getSlots().empty());
    EXPECT_TRUE(armature->getBones().empty());
    armature->dispose();
    armature->advanceTime(0.1f);
}

} // namespace
} // namespace boneKit

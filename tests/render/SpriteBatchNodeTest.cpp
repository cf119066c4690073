/*
 * Exercises LKSpriteBatchNode: how sprites and their subtrees enter, leave and are ordered in its
 * texture atlas, how that atlas grows, and how the batch draws. The fixture builds one white 4 x 4
 * texture and a batch on it created with capacity 0, and the sprite helper makes every sprite on
 * that same texture, the condition the batch checks before accepting a child. Most tests read
 * results through descendants(), which returns the batch's flattened sprite list and at the same
 * time asserts that each entry's atlas index equals its position and that the atlas holds exactly
 * one quad per entry. Rendering tests use the inherited render() and count draw calls through
 * g_uNumberOfDraws.
 */
#include "AtlasLimits.h"
#include "SceneRenderer.h"
#include "SpriteTestSupport.h"

#include "base/LKArray.h"
#include "render/LKSprite.h"
#include "render/LKSpriteBatchNode.h"
#include "render/LKTextureAtlas.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::QuadCap;
using lark::testing::RGBA;
using lark::testing::TestTexture;
using lark::testing::WideIndices;

namespace {

class SpriteBatchNodeTest : public lark::testing::SceneRendererTest {
protected:
    void SetUp() override
    {
        SceneRendererTest::SetUp();
        // White texels, so each sprite shows its own colour.
        texture = TestTexture::solid(4, 4, 255, 255, 255, 255);
        // Capacity 0 is asked for on purpose: the first test expects it to turn into an atlas of
        // 29 quads.
        batch = LKSpriteBatchNode::createWithTexture(texture, 0);
    }

    // Sharing the fixture texture is what lets the batch accept these sprites; a sprite on any
    // other texture is refused, as RefusesWhatCannotShareItsAtlas shows.
    LKSprite* sprite(lkColor3B color = lkWHITE)
    {
        LKSprite* s = LKSprite::createWithTexture(texture);
        s->setColor(color);
        return s;
    }

    // The descendants in atlas order, checked against their atlas indices.
    std::vector<LKSprite*> descendants()
    {
        std::vector<LKSprite*> out;
        LKArray* array = batch->getDescendants();
        for (unsigned int i = 0; i < array->count(); ++i) {
            LKSprite* s = static_cast<LKSprite*>(array->objectAtIndex(i));
            // Position i must equal the sprite's atlas index, so a gap or a duplicate in the
            // numbering fails here rather than in the calling test.
            EXPECT_EQ(s->getAtlasIndex(), i);
            out.push_back(s);
        }
        // One quad per descendant: a sprite dropped from the list but left in the atlas, or the
        // reverse, fails this check.
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), array->count());
        return out;
    }

    LKTexture2D* texture = nullptr;
    LKSpriteBatchNode* batch = nullptr;
};

// The expected capacities match growing to (quads needed) × 4 / 3 with integer division: 29
// sprites fit the initial 29, the 30th gives 30 × 4 / 3 = 40, and the 41st gives 41 × 4 / 3 = 54.
TEST_F(SpriteBatchNodeTest, CapacityZeroMeansTwentyNineAndGrowsByAThird)
{
    LKTextureAtlas* atlas = batch->getTextureAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getCapacity(), 29u);
    for (int i = 0; i < 29; ++i)
        batch->addChild(sprite());
    EXPECT_EQ(atlas->getCapacity(), 29u);
    batch->addChild(sprite());
    EXPECT_EQ(atlas->getCapacity(), 40u);
    for (int i = 0; i < 11; ++i)
        batch->addChild(sprite());
    EXPECT_EQ(atlas->getCapacity(), 54u);
    EXPECT_EQ(descendants().size(), 41u);
}

// The first plain sprite takes index 0, so the parent's subtree starts at 1 and is appended depth
// first: parent, then its children in insertion order at 2 and 3.
TEST_F(SpriteBatchNodeTest, SpriteWithChildrenAppendsItselfThenItsChildren)
{
    batch->addChild(sprite());
    LKSprite* parent = sprite();
    LKSprite* first = sprite();
    LKSprite* second = sprite();
    parent->addChild(first);
    parent->addChild(second);
    batch->addChild(parent);
    EXPECT_EQ(parent->getBatchNode(), batch);
    EXPECT_EQ(parent->getAtlasIndex(), 1u);
    EXPECT_EQ(first->getAtlasIndex(), 2u);
    EXPECT_EQ(second->getAtlasIndex(), 3u);
    EXPECT_EQ(descendants(),
        (std::vector<LKSprite*> {
            static_cast<LKSprite*>(batch->getChildren()->objectAtIndex(0)), parent, first, second }));

    // A child added to a batched sprite joins the batch.
    LKSprite* third = sprite();
    parent->addChild(third);
    EXPECT_EQ(third->getBatchNode(), batch);
    EXPECT_EQ(descendants().size(), 5u);
}

// The children start at z 1 and 2, so the first visit orders them parent, a, b; reorderChild only
// records the new z-order, and the atlas order changes during the next render.
TEST_F(SpriteBatchNodeTest, ReorderingTakesEffectAtTheNextVisitInDepthFirstOrder)
{
    LKScene* scene = LKScene::create();
    scene->addChild(batch);
    LKSprite* parent = sprite();
    LKSprite* a = sprite();
    LKSprite* b = sprite();
    parent->addChild(a, 1);
    parent->addChild(b, 2);
    batch->addChild(parent);
    render(scene);
    EXPECT_EQ(descendants(), (std::vector<LKSprite*> { parent, a, b }));

    parent->reorderChild(b, -1);
    EXPECT_EQ(descendants(), (std::vector<LKSprite*> { parent, a, b }));
    render(nullptr);
    // Negative z-order children come before their parent.
    EXPECT_EQ(descendants(), (std::vector<LKSprite*> { b, parent, a }));
}

// before takes 0, parent 1, child 2 and after 3; removing parent takes its child with it, and
// after moves down to index 1 with no gap left.
TEST_F(SpriteBatchNodeTest, RemovingASpriteTakesItsSubtreeAndRenumbersTheRest)
{
    LKSprite* before = sprite();
    LKSprite* parent = sprite();
    LKSprite* child = sprite();
    LKSprite* after = sprite();
    parent->addChild(child);
    batch->addChild(before);
    batch->addChild(parent);
    batch->addChild(after);
    EXPECT_EQ(after->getAtlasIndex(), 3u);
    batch->removeChild(parent, true);
    EXPECT_EQ(descendants(), (std::vector<LKSprite*> { before, after }));
    EXPECT_EQ(parent->getBatchNode(), nullptr);
    EXPECT_EQ(child->getBatchNode(), nullptr);
    EXPECT_EQ(child->getAtlasIndex(), kLKSpriteIndexNotInitialized);
    // Null is ignored.
    batch->removeChild(nullptr, true);
    EXPECT_EQ(descendants().size(), 2u);
}

// parent is retained so its pointer can still be read after the batch lets go of it; the release
// at the end balances that retain.
TEST_F(SpriteBatchNodeTest, RemovingAllLeavesEverySpriteSelfRendering)
{
    LKSprite* parent = sprite();
    LKSprite* child = sprite();
    parent->addChild(child);
    parent->retain();
    batch->addChild(parent);
    batch->addChild(sprite());
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_TRUE(descendants().empty());
    for (LKSprite* s : { parent, child }) {
        EXPECT_EQ(s->getBatchNode(), nullptr);
        EXPECT_EQ(s->getAtlasIndex(), kLKSpriteIndexNotInitialized);
        EXPECT_EQ(s->getTextureAtlas(), nullptr);
    }
    parent->release();
}

// A plain node and a sprite on a second texture, even one with identical pixels, are both refused;
// so is a plain node added under a sprite already in the batch, which leaves that one sprite in
// the atlas.
TEST_F(SpriteBatchNodeTest, RefusesWhatCannotShareItsAtlas)
{
    batch->addChild(LKNode::create());
    batch->addChild(LKSprite::createWithTexture(TestTexture::solid(4, 4, 255, 255, 255, 255)));
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    LKSprite* parent = sprite();
    batch->addChild(parent);
    parent->addChild(LKNode::create());
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(descendants().size(), 1u);
}

// With wide indices off, initWithTexture fails for a capacity above kMaxQuads and leaves no atlas;
// the node can still be placed in a scene, but it takes no children and issues no draw call.
TEST_F(SpriteBatchNodeTest, CapacityBeyondSixteenBitIndicesGivesAnInertNode)
{
    WideIndices narrow(false);
    LKSpriteBatchNode* tooBig = new LKSpriteBatchNode();
    EXPECT_FALSE(tooBig->initWithTexture(texture, LKTextureAtlas::kMaxQuads + 1));
    // Made with new, the node is handed to the autorelease pool so the test never releases it
    // itself.
    tooBig->autorelease();
    EXPECT_EQ(tooBig->getTextureAtlas(), nullptr);
    tooBig->addChild(sprite());
    EXPECT_EQ(tooBig->getChildrenCount(), 0u);
    LKScene* scene = LKScene::create();
    scene->addChild(tooBig);
    unsigned int draws = g_uNumberOfDraws;
    render(scene);
    EXPECT_EQ(g_uNumberOfDraws, draws);
}

// With wide indices on, a capacity of kMaxQuads + 1 is accepted exactly as asked.
TEST_F(SpriteBatchNodeTest, WithWideIndicesTheLimitIsTheAtlasMaximum)
{
    WideIndices wide(true);
    LKSpriteBatchNode* big = LKSpriteBatchNode::createWithTexture(texture, LKTextureAtlas::kMaxQuads + 1);
    ASSERT_NE(big->getTextureAtlas(), nullptr);
    EXPECT_EQ(big->getTextureAtlas()->getCapacity(), LKTextureAtlas::kMaxQuads + 1);

    // Growth by a third stops at the atlas maximum, and a sprite beyond it is refused.
    QuadCap cap(35);
    // With the maximum capped at 35, growth from 29 would reach 40, so it stops at 35, and the
    // 36th sprite is refused rather than added.
    for (int i = 0; i < 36; ++i)
        batch->addChild(sprite());
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 35u);
    EXPECT_EQ(batch->getChildrenCount(), 35u);
    // Inserting a quad directly at index 35 is refused as well, so the quad count stays at 35.
    batch->insertQuadFromSprite(sprite(), 35);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 35u);
}

// A batch with no descendants must issue no draw call at all.
TEST_F(SpriteBatchNodeTest, EmptyBatchDrawsNothing)
{
    LKScene* scene = LKScene::create();
    scene->addChild(batch);
    unsigned int draws = g_uNumberOfDraws;
    render(scene);
    EXPECT_EQ(g_uNumberOfDraws, draws);
}

// At scale 8 red spans x 8 to 40 and green x 24 to 56 on row 32, so x 12 is red only, x 52 green
// only, and x 32 lies in both.
TEST_F(SpriteBatchNodeTest, DrawsAllDescendantsInOneCallInDepthOrder)
{
    LKScene* scene = LKScene::create();
    scene->addChild(batch);
    // Two overlapping 32-point squares; the later-drawn one covers the middle.
    LKSprite* red = sprite({ 255, 0, 0 });
    LKSprite* green = sprite({ 0, 255, 0 });
    LKSprite* blue = sprite({ 0, 0, 255 });
    for (LKSprite* s : { red, green })
        s->setScale(8);
    red->setPosition(LKPoint(24, 32));
    green->setPosition(LKPoint(40, 32));
    batch->addChild(red, 2);
    batch->addChild(green, 1);
    // A child in the green sprite's space: 4 x 4 points at its centre, 32 x 32 on screen.
    blue->setPosition(LKPoint(2, 2));
    blue->setScale(0.25f);
    green->addChild(blue, -1);

    unsigned int draws = g_uNumberOfDraws;
    Framebuffer frame = render(scene);
    // All three sprites, across two levels of the tree, go out in a single draw call.
    EXPECT_EQ(g_uNumberOfDraws - draws, 1u);
    EXPECT_EQ(frame.at(12, 32), RGBA({ 255, 0, 0, 255 }));
    EXPECT_EQ(frame.at(52, 32), RGBA({ 0, 255, 0, 255 }));
    // Red has the higher z-order: it covers green where they overlap.
    EXPECT_EQ(frame.at(32, 32), RGBA({ 255, 0, 0, 255 }));

    // Giving green z 3 puts it after red; blue, at z -1 under green, sorts just before green,
    // which gives red, blue, green.
    batch->reorderChild(green, 3);
    frame = render(nullptr);
    // Green's negative child is drawn before green, so green hides it.
    EXPECT_EQ(frame.at(32, 32), RGBA({ 0, 255, 0, 255 }));
    EXPECT_EQ(descendants(), (std::vector<LKSprite*> { red, blue, green }));

    // Moving a batched sprite moves its quad; an invisible parent hides its child too.
    green->setVisible(false);
    blue->setPosition(LKPoint(2, 2));
    frame = render(nullptr);
    EXPECT_EQ(frame.at(52, 32), RGBA({ 0, 0, 0, 255 }));
    EXPECT_EQ(frame.at(32, 32), RGBA({ 255, 0, 0, 255 }));
    // The hidden child's quad is zeroed, which is why its top-right vertex reads 0, 0 even though
    // its position was set again.
    const lkV3F_C4B_T2F_Quad& hidden = blue->getQuad();
    EXPECT_EQ(hidden.tr.vertices.x, 0);
    EXPECT_EQ(hidden.tr.vertices.y, 0);
}

// The sprite points at the batch but was never given a quad, so a colour change has nowhere to
// write in the atlas; setBatchNode(nullptr) at the end detaches it again before teardown.
TEST_F(SpriteBatchNodeTest, ColourOfASpriteNotYetPlacedOnlyMarksItDirty)
{
    LKSprite* s = sprite();
    s->setBatchNode(batch);
    s->setDirty(false);
    s->setColor({ 1, 2, 3 });
    EXPECT_TRUE(s->isDirty());
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    s->setBatchNode(nullptr);
}

TEST_F(SpriteBatchNodeTest, QuadLevelOperationsForSubclasses)
{
    WideIndices narrow(false);
    // A quad beyond the capacity grows the atlas until it fits; the sprite is no child.
    LKSprite* far = sprite();
    // Index 45 lies past the capacity of 29, so growth goes 29 to 40 to 54, the first size with
    // room for index 45; with wide indices off throughout.
    batch->insertQuadFromSprite(far, 45);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 54u);
    EXPECT_EQ(far->getAtlasIndex(), 45u);
    EXPECT_EQ(far->getBatchNode(), batch);
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    // kMaxQuads is beyond what narrow indices allow, so this insert is refused and the capacity
    // stays at 54.
    batch->insertQuadFromSprite(sprite(), LKTextureAtlas::kMaxQuads);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 54u);
    far->setBatchNode(nullptr);

    // Sprites without quads keep the descendants ordered by their z-order as atlas index.
    LKSprite* third = sprite();
    LKSprite* first = sprite();
    LKSprite* second = sprite();
    // Inserted with 7, 2 and then 5, the sprites come out listed 2, 5, 7; each also becomes a
    // child of the batch, and the call returns the batch itself.
    batch->addSpriteWithoutQuad(third, 7, 0);
    batch->addSpriteWithoutQuad(first, 2, 0);
    EXPECT_EQ(batch->addSpriteWithoutQuad(second, 5, 0), batch);
    LKArray* list = batch->getDescendants();
    ASSERT_EQ(list->count(), 3u);
    EXPECT_EQ(list->objectAtIndex(0), first);
    EXPECT_EQ(list->objectAtIndex(1), second);
    EXPECT_EQ(list->objectAtIndex(2), third);
    EXPECT_EQ(batch->getChildrenCount(), 3u);
}

// addChild appends without sorting by z-order, so at first parent is 1, back 2 and front 3; the
// queries below work out where each child belongs by its z-order.
TEST_F(SpriteBatchNodeTest, IndexForAChildFollowsItsZOrderAndBrothers)
{
    LKSprite* parent = sprite();
    LKSprite* back = sprite();
    LKSprite* front = sprite();
    parent->addChild(back, -1);
    parent->addChild(front, 1);
    batch->addChild(sprite());
    batch->addChild(parent);
    // parent 1, back 2, front 3 as appended.
    EXPECT_EQ(batch->atlasIndexForChild(back, -1), parent->getAtlasIndex());
    EXPECT_EQ(batch->atlasIndexForChild(front, 1), parent->getAtlasIndex() + 1);
    EXPECT_EQ(batch->atlasIndexForChild(parent, 0), 1u);
    // Highest and lowest are read from the current, unsorted indices: front at 3 and back at 2.
    EXPECT_EQ(batch->highestAtlasIndexInChild(parent), 3u);
    EXPECT_EQ(batch->lowestAtlasIndexInChild(parent), 2u);
    // Renumbering from 10 puts the negative child before parent and the positive one after it, and
    // returns 13, the next free index after the subtree.
    EXPECT_EQ(batch->rebuildIndexInOrder(parent, 10), 13u);
    // The back child now comes first: 10, parent 11, front 12.
    EXPECT_EQ(back->getAtlasIndex(), 10u);
    EXPECT_EQ(parent->getAtlasIndex(), 11u);
    EXPECT_EQ(front->getAtlasIndex(), 12u);
}

} // namespace

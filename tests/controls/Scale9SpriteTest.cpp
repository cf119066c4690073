/*
 * Checks how a nine-slice sprite cuts a 3 x 3 cell image into nine tagged parts in a batch node,
 * and how it scales and places them. Tests build frames from generated cell textures, stored
 * turned or not, then read each part back through the batch node. Cases cover default and given
 * insets, margins, insets outside the source and empty centres. They also cover sprites with no
 * source, copies, and colour and opacity passed to the parts. A last test renders the sprite and
 * samples window pixels against the colour of each cell.
 */
#include "CellTexture.h"
#include "SceneRenderer.h"

#include "base/LKArray.h"
#include "controls/LKScale9Sprite.h"
#include "render/LKSprite.h"
#include "render/LKSpriteBatchNode.h"
#include "render/LKSpriteFrame.h"
#include "render/LKSpriteFrameCache.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lark;
using namespace lark::extension;
using lark::testing::cellColour;
using lark::testing::Framebuffer;
using lark::testing::makeCellTexture;
using lark::testing::rgbaNear;

namespace {

// Part tags in the batch node.
enum { kCentre, kTop, kLeft, kRight, kBottom, kTopRight, kTopLeft, kBottomRight, kBottomLeft };

// Adds to the scene-rendering fixture a frame builder and a lookup of one part by tag.
class Scale9SpriteTest : public lark::testing::SceneRendererTest {
protected:
    void TearDown() override
    {
        // Frames added to the shared cache by name, such as "cells", would otherwise stay there
        // for the next test; the cache is purged before the base class tears down the scene.
        LKSpriteFrameCache::purgeSharedSpriteFrameCache();
        SceneRendererTest::TearDown();
    }

    // A frame of a 3 x 3 cell image, stored turned or not.
    static LKSpriteFrame* frame(int cellWidth, int cellHeight, bool turned = false)
    {
        // The frame covers the whole texture: cells of 10 x 10 give a 30 x 30 rectangle from (0,
        // 0), with an original size of the same 30 x 30.
        const float w = 3.0f * cellWidth;
        const float h = 3.0f * cellHeight;
        return LKSpriteFrame::createWithTexture(makeCellTexture(3, 3, cellWidth, cellHeight, turned),
            LKRect(0, 0, w, h), turned, LKPointZero, LKSize(w, h));
    }

    static LKSprite* part(LKScale9Sprite* sprite, int tag)
    {
        // Only for sprites that have parts: the batch node holding them is expected as child 0, so
        // an empty sprite has nothing to look up.
        auto* batch = static_cast<LKSpriteBatchNode*>(sprite->getChildren()->objectAtIndex(0));
        return static_cast<LKSprite*>(batch->getChildByTag(tag));
    }

    // Returns an assertion result rather than a bool so that a failure prints the actual
    // rectangle.
    static ::testing::AssertionResult rectIs(const LKRect& r, float x, float y, float w, float h)
    {
        if (r.equals(LKRect(x, y, w, h)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << r.origin.x << ", " << r.origin.y << ", "
                                             << r.size.width << ", " << r.size.height << ")";
    }
};

TEST_F(Scale9SpriteTest, DefaultInsetsCutTheMiddleThird)
{
    LKScale9Sprite* sprite = LKScale9Sprite::createWithSpriteFrame(frame(10, 10));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getOriginalSize().equals(LKSize(30, 30)));
    EXPECT_TRUE(sprite->getPreferredSize().equals(LKSize(30, 30)));
    EXPECT_TRUE(sprite->getCapInsets().equals(LKRectZero));
    EXPECT_TRUE(sprite->getAnchorPoint().equals(LKPoint(0.5f, 0.5f)));
    // Zero insets cut at thirds: on a 30 x 30 frame the centre starts at (10, 10). The
    // bottom-right cell sits at texture (20, 20) because texture y grows downwards.
    EXPECT_TRUE(rectIs(part(sprite, kCentre)->getTextureRect(), 10, 10, 10, 10));
    EXPECT_TRUE(rectIs(part(sprite, kBottomRight)->getTextureRect(), 20, 20, 10, 10));
    // At the original size no part needs stretching, so all nine keep scale 1.
    for (int tag = kCentre; tag <= kBottomLeft; ++tag) {
        EXPECT_EQ(part(sprite, tag)->getScaleX(), 1) << tag;
        EXPECT_EQ(part(sprite, tag)->getScaleY(), 1) << tag;
    }
}

TEST_F(Scale9SpriteTest, PreferredSizeStretchesEdgesAndCentre)
{
    LKScale9Sprite* sprite = LKScale9Sprite::createWithSpriteFrame(frame(10, 10), LKRect(10, 10, 10, 10));
    sprite->setPreferredSize(LKSize(100, 50));
    EXPECT_TRUE(sprite->getPreferredSize().equals(LKSize(100, 50)));
    EXPECT_TRUE(sprite->getContentSize().equals(LKSize(100, 50)));
    // The centre spans 100 - 10 - 10 = 80 points from a 10-point cell, giving scale 8; its height
    // is 50 - 10 - 10 = 30, giving scale 3.
    EXPECT_EQ(part(sprite, kCentre)->getScaleX(), 8);
    EXPECT_EQ(part(sprite, kCentre)->getScaleY(), 3);
    EXPECT_EQ(part(sprite, kTop)->getScaleX(), 8);
    EXPECT_EQ(part(sprite, kLeft)->getScaleY(), 3);
    // Part positions are their lower-left corners: the right column starts at 100 - 10 = 90 and
    // the top row at 50 - 10 = 40.
    EXPECT_TRUE(part(sprite, kBottomRight)->getPosition().equals(LKPoint(90, 0)));
    EXPECT_TRUE(part(sprite, kTopLeft)->getPosition().equals(LKPoint(0, 40)));
    EXPECT_TRUE(part(sprite, kTopRight)->getPosition().equals(LKPoint(90, 40)));
    EXPECT_TRUE(part(sprite, kCentre)->getPosition().equals(LKPoint(10, 10)));

    // Narrower than the two caps: the middle column turns over.
    sprite->setContentSize(LKSize(15, 50));
    // At width 15 the middle column gets 15 - 20 = -5 points, so its scale is -0.5.
    EXPECT_LT(part(sprite, kCentre)->getScaleX(), 0);
    EXPECT_LT(part(sprite, kTop)->getScaleX(), 0);
    EXPECT_LT(part(sprite, kBottom)->getScaleX(), 0);

    // New insets keep the size that was set.
    sprite->setCapInsets(LKRect(5, 5, 20, 20));
    EXPECT_TRUE(sprite->getContentSize().equals(LKSize(15, 50)));
    EXPECT_TRUE(sprite->getCapInsets().equals(LKRect(5, 5, 20, 20)));
}

// Re-cutting with new insets, directly or through a margin, keeps the size asked for: the preferred
// size as well as the content size.
TEST_F(Scale9SpriteTest, NewInsetsKeepThePreferredSize)
{
    // Captureless lambdas convert to plain function pointers, so a const table of cases can hold
    // them.
    const struct {
        const char* name;
        void (*cut)(LKScale9Sprite*);
    } cases[] = {
        { "cap insets", [](LKScale9Sprite* s) { s->setCapInsets(LKRect(5, 5, 20, 20)); } },
        { "zero cap insets", [](LKScale9Sprite* s) { s->setCapInsets(LKRectZero); } },
        { "a margin", [](LKScale9Sprite* s) { s->setInsetLeft(4); } },
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh sprite so the cuts do not build on one another.
        LKScale9Sprite* sprite = LKScale9Sprite::createWithSpriteFrame(frame(10, 10), LKRect(10, 10, 10, 10));
        sprite->setPreferredSize(LKSize(100, 50));
        c.cut(sprite);
        EXPECT_TRUE(sprite->getPreferredSize().equals(LKSize(100, 50))) << c.name;
        EXPECT_TRUE(sprite->getContentSize().equals(LKSize(100, 50))) << c.name;
        EXPECT_TRUE(sprite->getOriginalSize().equals(LKSize(30, 30))) << c.name;
    }
}

TEST_F(Scale9SpriteTest, InsetMarginsBecomeCapInsets)
{
    const struct {
        bool turned;
        LKRect insets;
    } cases[] = {
        { false, LKRect(5, 6, 28, 16) },
        { true, LKRect(8, 5, 28, 16) },
    };
    for (const auto& c : cases) {
        // A 40 x 30 source.
        LKScale9Sprite* sprite = LKScale9Sprite::createWithSpriteFrame(
            LKSpriteFrame::createWithTexture(makeCellTexture(4, 3, 10, 10, c.turned), LKRect(0, 0, 40, 30),
                c.turned, LKPointZero, LKSize(40, 30)));
        ASSERT_NE(sprite, nullptr);
        sprite->setInsetLeft(5);
        sprite->setInsetTop(6);
        sprite->setInsetRight(7);
        sprite->setInsetBottom(8);
        // Upright, the origin takes the left and top margins (5, 6) and the size is 40 - 5 - 7 =
        // 28 by 30 - 6 - 8 = 16. Turned, the origin is (8, 5) while the size stays 28 x 16.
        EXPECT_TRUE(sprite->getCapInsets().equals(c.insets)) << c.turned;
        EXPECT_EQ(sprite->getInsetRight(), 7);

        // A new frame puts the margins back to 0 and takes the frame's size.
        sprite->setPreferredSize(LKSize(70, 70));
        // The preferred size of 70 x 70 set just before is dropped in favour of the new frame's 30
        // x 30.
        sprite->setSpriteFrame(frame(10, 10));
        EXPECT_EQ(sprite->getInsetLeft() + sprite->getInsetTop() + sprite->getInsetRight()
                + sprite->getInsetBottom(),
            0);
        EXPECT_TRUE(sprite->getPreferredSize().equals(LKSize(30, 30)));
        EXPECT_TRUE(sprite->getContentSize().equals(LKSize(30, 30)));
    }
}

TEST_F(Scale9SpriteTest, InsetsOutsideTheSourceAndEmptyCentres)
{
    // A centre cell without width cannot stretch: scale 0, not a division by zero.
    LKScale9Sprite* thin = LKScale9Sprite::createWithSpriteFrame(frame(10, 10), LKRect(10, 10, 0, 10));
    thin->setPreferredSize(LKSize(60, 60));
    // The insets leave a right cap of 30 - 10 - 0 = 20, so the centre gets 60 - 10 - 20 = 30
    // points of width over a 0-point cell. Its height is 60 - 20 = 40 over 10, giving scale 4.
    EXPECT_EQ(part(thin, kCentre)->getScaleX(), 0);
    EXPECT_EQ(part(thin, kCentre)->getScaleY(), 4);

    // Insets reaching out of the source are cut back to it: no part of negative size.
    LKScale9Sprite* wide = LKScale9Sprite::createWithSpriteFrame(frame(10, 10), LKRect(20, -5, 50, 10));
    EXPECT_TRUE(wide->getCapInsets().equals(LKRect(20, -5, 50, 10))) << "kept as given";
    // Only the part inside the 30 x 30 source is cut: x 20 to 30 and y 0 to 10.
    EXPECT_TRUE(rectIs(part(wide, kCentre)->getTextureRect(), 20, 0, 10, 10));
    for (int tag = kCentre; tag <= kBottomLeft; ++tag) {
        const LKSize& size = part(wide, tag)->getContentSize();
        EXPECT_GE(size.width, 0) << tag;
        EXPECT_GE(size.height, 0) << tag;
    }
    wide->setPreferredSize(LKSize(90, 90));
    // Stretching parts that were cut back must not divide by a zero or negative cell size.
    EXPECT_TRUE(std::isfinite(part(wide, kCentre)->getScaleX()));
}

TEST_F(Scale9SpriteTest, EmptySpritesAndMissingSources)
{
    LKScale9Sprite* empty = LKScale9Sprite::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
    // A sprite with no source still reports a default blend function with a source factor of 1.
    EXPECT_EQ(empty->getBlendFunc().src, 1u);
    EXPECT_EQ(empty->getBlendFunc().dst, 771u);
    empty->setBlendFunc(lkBlendFunc { 770, 771 });
    // Without parts the blend function is not taken, and the later inset and size calls build no
    // parts.
    EXPECT_EQ(empty->getBlendFunc().src, 1u);
    empty->setCapInsets(LKRect(1, 1, 1, 1));
    empty->setPreferredSize(LKSize(10, 10));
    EXPECT_EQ(empty->getChildrenCount(), 0u);

    // A file that cannot be loaded leaves an empty sprite; an unknown frame name gives none.
    LKScale9Sprite* missing = LKScale9Sprite::create("no-such-image.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getChildrenCount(), 0u);
    // The failed load leaves the original size at zero, so there is nothing to cut.
    EXPECT_TRUE(missing->getOriginalSize().equals(LKSizeZero));
    EXPECT_EQ(LKScale9Sprite::createWithSpriteFrameName("no-such-frame"), nullptr);
    EXPECT_EQ(LKScale9Sprite::createWithSpriteFrameName("no-such-frame", LKRect(1, 1, 1, 1)), nullptr);
    EXPECT_EQ(LKScale9Sprite::createWithSpriteFrame(nullptr), nullptr);

    // The cached frame stays until the fixture's teardown purges the cache.
    LKSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(frame(10, 10), "cells");
    LKScale9Sprite* named = LKScale9Sprite::createWithSpriteFrameName("cells");
    ASSERT_NE(named, nullptr);
    named->setBlendFunc(lkBlendFunc { 770, 771 });
    // A sprite with parts takes the new blend function, unlike the empty one above.
    EXPECT_EQ(named->getBlendFunc().src, 770u);
}

TEST_F(Scale9SpriteTest, ResizedCopiesCutTheSameSource)
{
    LKScale9Sprite* sprite = LKScale9Sprite::createWithSpriteFrame(frame(10, 10));
    // The copy is cut from the same frame with its own insets, so its centre's texture rectangle
    // is exactly those insets.
    LKScale9Sprite* copy = sprite->resizableSpriteWithCapInsets(LKRect(5, 5, 20, 20));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getChildrenCount(), 1u);
    EXPECT_TRUE(rectIs(part(copy, kCentre)->getTextureRect(), 5, 5, 20, 20));
    // Both sprites draw from one texture; only the cut differs.
    EXPECT_EQ(part(copy, kCentre)->getTexture(), part(sprite, kCentre)->getTexture());
    EXPECT_EQ(sprite->getChildrenCount(), 1u) << "the source keeps its own parts";
}

TEST_F(Scale9SpriteTest, ColourAndOpacityReachTheParts)
{
    LKScale9Sprite* sprite = LKScale9Sprite::createWithSpriteFrame(frame(10, 10));
    sprite->setColor(lkColor3B { 10, 20, 30 });
    sprite->setOpacity(99);
    // Colour and opacity set on the sprite show on every part as displayed values.
    EXPECT_EQ(part(sprite, kTopLeft)->getDisplayedColor().g, 20);
    EXPECT_EQ(part(sprite, kCentre)->getDisplayedOpacity(), 99);
    // A new cut gives the new parts the colour and opacity again.
    sprite->setCapInsets(LKRect(2, 2, 2, 2));
    EXPECT_EQ(part(sprite, kBottomRight)->getDisplayedColor().b, 30);
    EXPECT_EQ(part(sprite, kBottomRight)->getDisplayedOpacity(), 99);
}

// A 30 x 24 image of 3 x 3 cells stretched to 60 x 48 around the window's centre: corners keep
// their cells, edges and centre stretch. Stored turned, it draws the same, upright.
TEST_F(Scale9SpriteTest, DrawsTheNineCellsUprightTurnedOrNot)
{
    struct Probe {
        int x, y; // window pixels from the bottom left
        int column, row; // the image's cell, row 0 at the top
    };
    // The sprite covers (2, 8) to (62, 56): caps of 10 x 8, the centre cell four times as large.
    const Probe probes[] = {
        { 7, 12, 0, 2 },
        { 32, 12, 1, 2 },
        { 57, 12, 2, 2 },
        { 7, 32, 0, 1 },
        { 32, 32, 1, 1 },
        { 57, 32, 2, 1 },
        { 7, 52, 0, 0 },
        { 32, 52, 1, 0 },
        { 57, 52, 2, 0 },
    };
    // Both storage orientations must give the same pixels at every probe.
    for (bool turned : { false, true }) {
        SCOPED_TRACE(turned ? "turned" : "upright");
        LKScene* scene = LKScene::create();
        // Cells of 10 x 8 give a 30 x 24 image, so doubling the size makes the centre four times
        // the cell's area while the caps keep 10 x 8.
        LKScale9Sprite* sprite = LKScale9Sprite::createWithSpriteFrame(frame(10, 8, turned));
        sprite->setPreferredSize(LKSize(60, 48));
        // With the default anchor at the centre, the 60 x 48 sprite around (32, 32) covers x 2 to
        // 62 and y 8 to 56. Each probe lies mid-cell: x 7 is mid-cap (2 to 12) and x 32 mid-centre
        // (12 to 52).
        sprite->setPosition(LKPoint(32, 32));
        scene->addChild(sprite);
        Framebuffer frameBuffer = render(scene);
        for (const Probe& p : probes) {
            // Linear filtering blends at most a little across a cell's own edge.
            EXPECT_TRUE(rgbaNear(frameBuffer.at(p.x, p.y), cellColour(p.column, p.row), 8))
                << p.x << "," << p.y;
        }
        // Pixel (1, 4) lies outside the sprite and must stay exactly the cleared black, so no part
        // is drawn beyond the sprite's rectangle.
        EXPECT_TRUE(rgbaNear(frameBuffer.at(1, 4), { 0, 0, 0, 255 }, 0));
    }
}

} // namespace

/*
 * Renders scenes of layouts and reads the framebuffer back to check background colours, gradients
 * and images, then stencil and scissor clipping. The clipping cases cover nesting, nesting deeper
 * than the stencil bits, sharing bits with clipping nodes, render targets without a stencil, and
 * runs of gathered sprites. The fixture gives the view a stencil buffer before each test and
 * empties the sprite frame cache after it. Its helpers build solid or clipping layouts at a
 * lower-left position and compare pixels at chosen points within a tolerance of 1.
 */
#include "CellTexture.h"
#include "SceneRenderer.h"

#include "render/LKClippingNode.h"
#include "render/LKDrawNode.h"
#include "render/LKRenderTexture.h"
#include "render/LKSprite.h"
#include "render/LKSpriteFrame.h"
#include "render/LKSpriteFrameCache.h"
#include "render/LKStencilLayers.h"
#include "render/lkGLStateCache.h"
#include "scene/LKLayer.h"
#include "ui/Layout.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

using namespace lark;
using namespace lark::ui;
using lark::testing::Framebuffer;
using lark::testing::RGBA;
using lark::testing::rgbaNear;

namespace {

const RGBA kRed = { 255, 0, 0, 255 };
const RGBA kBlue = { 0, 0, 255, 255 };
// Pixels that nothing draws read back as this cleared black.
const RGBA kBlack = { 0, 0, 0, 255 };

class LayoutRenderTest : public lark::testing::SceneRendererTest {
protected:
    void SetUp() override
    {
        SceneRendererTest::SetUp();
        // Every clipping test needs a stencil, so a failure here stops the test instead of letting
        // it run on.
        ASSERT_NO_FATAL_FAILURE(giveTheViewAStencil());
    }

    void TearDown() override
    {
        // The cache is emptied before the base teardown so a frame added by one test cannot be
        // found by the next.
        LKSpriteFrameCache::purgeSharedSpriteFrameCache();
        SceneRendererTest::TearDown();
    }

    // A layout painted in one colour.
    static Layout* painted(float width, float height, lkColor3B colour, LKPoint position = LKPointZero)
    {
        Layout* layout = Layout::create();
        layout->setSize(LKSize(width, height));
        layout->setPosition(position);
        layout->setBackGroundColorType(LAYOUT_COLOR_SOLID);
        layout->setBackGroundColor(colour);
        return layout;
    }

    // A layout whose content is cut to its rectangle with the given clipping type; the type is set
    // before clipping is enabled.
    static Layout* clipping(
        float width, float height, LayoutClippingType type, LKPoint position = LKPointZero)
    {
        Layout* layout = Layout::create();
        layout->setSize(LKSize(width, height));
        layout->setPosition(position);
        layout->setClippingType(type);
        layout->setClippingEnabled(true);
        return layout;
    }

    // The colours at the points must be the expected ones.
    struct Probe {
        int x, y;
        RGBA colour;
    };
    static void expectProbes(const Framebuffer& frame, std::initializer_list<Probe> probes)
    {
        for (const Probe& p : probes)
            EXPECT_TRUE(rgbaNear(frame.at(p.x, p.y), p.colour, 1)) << "at " << p.x << "," << p.y;
    }
};

TEST_F(LayoutRenderTest, BackgroundColoursAndGradients)
{
    LKScene* scene = LKScene::create();
    Layout* solid = painted(24, 24, lkColor3B { 255, 0, 0 }, LKPoint(4, 4));
    Layout* gradient = Layout::create();
    gradient->setSize(LKSize(24, 24));
    gradient->setPosition(LKPoint(36, 36));
    // Stored before the renderer exists, applied when it is made.
    gradient->setBackGroundColor(lkColor3B { 0, 255, 0 }, lkColor3B { 0, 0, 255 });
    gradient->setBackGroundColorType(LAYOUT_COLOR_GRADIENT);
    scene->addChild(solid);
    scene->addChild(gradient);
    Framebuffer frame = render(scene);
    // The solid layout spans 4 to 28 and the gradient starts at 36, so 16 is red, while 2 and 30
    // fall on the background.
    expectProbes(frame, { { 16, 16, kRed }, { 2, 2, kBlack }, { 30, 30, kBlack } });
    // Downward: the start colour at the top.
    EXPECT_GT(frame.at(48, 58).g, 200);
    // The gradient spans 36 to 60, so y = 37 near its bottom shows the blue end colour.
    EXPECT_GT(frame.at(48, 37).b, 200);

    // Switching to none removes the gradient; back to solid uses the stored colour and opacity.
    gradient->setBackGroundColorType(LAYOUT_COLOR_NONE);
    // Choosing none removes the gradient renderer rather than hiding it.
    EXPECT_EQ(gradient->getGradientRenderer(), nullptr);
    gradient->setBackGroundColor(lkColor3B { 0, 0, 255 });
    gradient->setBackGroundColorOpacity(255);
    gradient->setBackGroundColorType(LAYOUT_COLOR_SOLID);
    ASSERT_NE(gradient->getColorRenderer(), nullptr);
    EXPECT_EQ(gradient->getColorRenderer()->getColor().b, 255);
    // The renderers follow the layout's size.
    gradient->setSize(LKSize(10, 10));
    frame = render(nullptr);
    // Resized to 10 x 10 at (36, 36), the layout covers 36 to 46, so 40 is blue and 50 is
    // background.
    expectProbes(frame, { { 40, 40, kBlue }, { 50, 50, kBlack } });
}

TEST_F(LayoutRenderTest, BackgroundImagePlainOrNineSlice)
{
    // A texture of 3 x 3 cells of 4 x 4 pixels, 12 x 12 in all, is stored whole as the frame named
    // "cells".
    LKSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        LKSpriteFrame::createWithTexture(lark::testing::makeCellTexture(3, 3, 4, 4), LKRect(0, 0, 12, 12)),
        "cells");
    LKScene* scene = LKScene::create();
    Layout* plain = Layout::create();
    plain->setSize(LKSize(30, 30));
    // The plist type looks the name up in the sprite frame cache.
    plain->setBackGroundImage("cells", UI_TEX_TYPE_PLIST);
    Layout* sliced = Layout::create();
    sliced->setSize(LKSize(30, 30));
    sliced->setPosition(LKPoint(32, 32));
    sliced->setBackGroundImageScale9Enabled(true);
    sliced->setBackGroundImage("cells", UI_TEX_TYPE_PLIST);
    scene->addChild(plain);
    scene->addChild(sliced);
    EXPECT_TRUE(plain->getBackGroundImageTextureSize().equals(LKSize(12, 12)));
    Framebuffer frame = render(scene);
    // The plain image sits in the middle at its own size; the nine-slice one fills the layout.
    EXPECT_TRUE(rgbaNear(frame.at(15, 15), lark::testing::cellColour(1, 1), 8));
    expectProbes(frame, { { 5, 5, kBlack } });
    // The nine-slice layout spans 32 to 62, so the corners stay one cell each at 33 and 60, and
    // the stretched middle cell covers 47.
    EXPECT_TRUE(rgbaNear(frame.at(33, 33), lark::testing::cellColour(0, 2), 8));
    EXPECT_TRUE(rgbaNear(frame.at(60, 60), lark::testing::cellColour(2, 0), 8));
    EXPECT_TRUE(rgbaNear(frame.at(47, 47), lark::testing::cellColour(1, 1), 8));

    sliced->removeBackGroundImage();
    EXPECT_EQ(sliced->getBackGroundImageRenderer(), nullptr);
    // Removing the image also clears the reported texture size.
    EXPECT_TRUE(sliced->getBackGroundImageTextureSize().equals(LKSizeZero));
}

TEST_F(LayoutRenderTest, StencilClippingCutsTheContent)
{
    LKScene* scene = LKScene::create();
    Layout* clip = clipping(20, 20, LAYOUT_CLIPPING_STENCIL, LKPoint(10, 10));
    clip->addChild(painted(40, 40, lkColor3B { 255, 0, 0 }));
    scene->addChild(clip);
    Framebuffer frame = render(scene);
    // The clip spans 10 to 30 and its content 10 to 50, so 35 is cut away.
    expectProbes(frame, { { 15, 15, kRed }, { 35, 35, kBlack }, { 5, 5, kBlack } });
    // After the frame, every stencil layer taken during drawing has been given back.
    EXPECT_EQ(LKStencilLayers::currentLayer(), -1);

    // Switching the type while enabled clips by scissor instead; disabled, nothing clips.
    clip->setClippingType(LAYOUT_CLIPPING_SCISSOR);
    EXPECT_TRUE(clip->isClippingEnabled());
    frame = render(nullptr);
    // The scissor clip keeps the same rectangle, so the probes match.
    expectProbes(frame, { { 15, 15, kRed }, { 35, 35, kBlack } });
    clip->setClippingEnabled(false);
    clip->setClippingType(LAYOUT_CLIPPING_STENCIL);
    EXPECT_FALSE(clip->isClippingEnabled());
    frame = render(nullptr);
    // Changing the type while clipping is disabled must not turn it back on, so the content shows
    // to 50.
    expectProbes(frame, { { 35, 35, kRed } });
}

TEST_F(LayoutRenderTest, StencilClippingIntoATargetWithoutStencilDrawsUnclipped)
{
    // A 20 x 20 clip at (10, 10) around a 40 x 40 red content, redrawn every frame into a render
    // texture made without a depth and stencil buffer.
    Layout* clip = clipping(20, 20, LAYOUT_CLIPPING_STENCIL, LKPoint(10, 10));
    clip->addChild(painted(40, 40, lkColor3B { 255, 0, 0 }));
    // The 64 x 64 canvas is redrawn each frame, and only its colour is cleared.
    LKRenderTexture* canvas = LKRenderTexture::create(64, 64);
    ASSERT_NE(canvas, nullptr);
    canvas->setAutoDraw(true);
    canvas->setClearFlags(GL_COLOR_BUFFER_BIT);
    canvas->addChild(clip);
    canvas->setPosition(LKPoint(32, 32));
    LKScene* scene = LKScene::create();
    scene->addChild(canvas);
    Framebuffer frame = render(scene, 2);
    // The content shows whole; the rectangle that clears the stencil does not reach the colours.
    expectProbes(frame, { { 15, 15, kRed }, { 45, 45, kRed }, { 5, 5, kBlack }, { 60, 60, kBlack } });
    EXPECT_EQ(LKStencilLayers::currentLayer(), -1);
}

TEST_F(LayoutRenderTest, NestingDeeperThanTheStencilBitsStopsClipping)
{
    // Levels of 40 x 40, the innermost one 20 x 20 with a 40 x 40 red content.
    for (int levels : { 8, 9 }) {
        SCOPED_TRACE(levels);
        LKScene* scene = LKScene::create();
        Widget* parent = nullptr;
        for (int level = 1; level <= levels; ++level) {
            // Every level stands at the origin; the innermost one is only 20 x 20, so with a
            // working clip the content ends at 20.
            const float side = level == levels ? 20.0f : 40.0f;
            Layout* layout = clipping(side, side, LAYOUT_CLIPPING_STENCIL);
            if (parent)
                parent->addChild(layout);
            else
                scene->addChild(layout);
            parent = layout;
        }
        // The probes below assume an 8-bit stencil, one bit for each level.
        ASSERT_EQ(LKStencilLayers::bits(), 8);
        parent->addChild(painted(40, 40, lkColor3B { 255, 0, 0 }));
        Framebuffer frame = render(scene);
        // With 8 bits the ninth level draws unclipped, still inside the eighth.
        expectProbes(
            frame, { { 10, 10, kRed }, { 30, 30, levels == 8 ? kBlack : kRed }, { 50, 50, kBlack } });
    }
}

TEST_F(LayoutRenderTest, ClippingLayoutsAndClippingNodesShareTheStencilBits)
{
    LKScene* scene = LKScene::create();
    LKDrawNode* leftHalf = LKDrawNode::create();
    const LKPoint shape[] = { LKPoint(0, 0), LKPoint(32, 0), LKPoint(32, 64), LKPoint(0, 64) };
    const lkColor4F white = { 1, 1, 1, 1 };
    // A white square covering the left half of the 64 x 64 area, with a zero-width border.
    leftHalf->drawPolygon(shape, 4, white, 0, white);
    LKClippingNode* node = LKClippingNode::create(leftHalf);
    Layout* clip = clipping(64, 64, LAYOUT_CLIPPING_STENCIL);
    clip->addChild(painted(64, 64, lkColor3B { 255, 0, 0 }));
    node->addChild(clip);
    scene->addChild(node);
    Framebuffer frame = render(scene);
    // The layout spans the whole area, yet only the left half shows, so its stencil level nests
    // inside the node's.
    expectProbes(frame, { { 16, 32, kRed }, { 48, 32, kBlack } });
}

TEST_F(LayoutRenderTest, NestedScissorsIntersectAndPutTheBoxBack)
{
    LKScene* scene = LKScene::create();
    // The outer scissor covers 8 to 56.
    Layout* outer = clipping(48, 48, LAYOUT_CLIPPING_SCISSOR, LKPoint(8, 8));
    // The inner scissor covers 32 to 72 on screen, so the two together leave 32 to 56.
    Layout* inner = clipping(40, 40, LAYOUT_CLIPPING_SCISSOR, LKPoint(24, 24));
    // The red content covers 8 to 72 on screen before clipping.
    inner->addChild(painted(64, 64, lkColor3B { 255, 0, 0 }, LKPoint(-24, -24)));
    outer->addChild(inner);
    // Drawn after the inner layout, still inside the outer one.
    Layout* after = painted(20, 20, lkColor3B { 0, 0, 255 });
    // Z order 1 draws this layout after the inner one, once the outer box has been put back.
    after->setZOrder(1);
    outer->addChild(after);
    scene->addChild(outer);
    // Drawn after the outer layout: no scissor any more.
    LKLayerColor* last = LKLayerColor::create(lkColor4B { 0, 0, 255, 255 }, 6, 6);
    scene->addChild(last);
    Framebuffer frame = render(scene);
    expectProbes(frame,
        { { 40, 40, kRed }, { 20, 50, kBlack }, { 60, 60, kBlack }, { 12, 12, kBlue }, { 2, 2, kBlue } });
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(LayoutRenderTest, AMovedScissorLayoutClipsAtItsNewPlace)
{
    LKScene* scene = LKScene::create();
    Layout* clip = clipping(20, 20, LAYOUT_CLIPPING_SCISSOR);
    Layout* content = painted(64, 64, lkColor3B { 255, 0, 0 });
    clip->addChild(content);
    scene->addChild(clip);
    Framebuffer frame = render(scene);
    expectProbes(frame, { { 10, 10, kRed }, { 40, 40, kBlack } });
    clip->setPosition(LKPoint(30, 30));
    // The content is moved back so that it stays at 0 to 64 on screen while the clip moves to 30
    // to 50.
    content->setPosition(LKPoint(-30, -30));
    frame = render(nullptr);
    // Only the new box clips now: 10 is background and 40 is red.
    expectProbes(frame, { { 10, 10, kBlack }, { 40, 40, kRed } });
}

TEST_F(LayoutRenderTest, GatheredSpritesDrawUnderTheirOwnClip)
{
    // Sprites of one texture gather into one run: the one before the clip, the clipped content and
    // the one after it must each be drawn under the state that was current for it.
    const RGBA cell = lark::testing::cellColour(0, 0);
    for (LayoutClippingType type : { LAYOUT_CLIPPING_STENCIL, LAYOUT_CLIPPING_SCISSOR }) {
        SCOPED_TRACE(type);
        // Without quad gathering the three sprites would not share a run, and the test would prove
        // nothing.
        ASSERT_TRUE(lkGLIsQuadGathering());
        // All three sprites share this one texture.
        LKTexture2D* texture = lark::testing::makeCellTexture(1, 1, 64, 64);
        auto sprite = [texture](float side, LKPoint position) {
            LKSprite* sprite = LKSprite::createWithTexture(texture, LKRect(0, 0, side, side));
            // With the anchor at zero, each position is the sprite's lower-left corner.
            sprite->setAnchorPoint(LKPointZero);
            sprite->setPosition(position);
            return sprite;
        };
        LKScene* scene = LKScene::create();
        scene->addChild(sprite(8, LKPoint(0, 0)));
        Layout* clip = clipping(20, 20, type, LKPoint(20, 20));
        // The content covers 0 to 64 on screen and must be cut to the clip's 20 to 40.
        clip->addNode(sprite(64, LKPoint(-20, -20)));
        scene->addChild(clip);
        scene->addChild(sprite(8, LKPoint(56, 56)));
        Framebuffer frame = render(scene);
        for (const Probe& p : std::initializer_list<Probe> {
                 { 4, 4, cell }, { 30, 30, cell }, { 60, 60, cell }, { 10, 30, kBlack }, { 48, 48, kBlack } })
            EXPECT_TRUE(rgbaNear(frame.at(p.x, p.y), p.colour, 8)) << "at " << p.x << "," << p.y;
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        // Neither test may be left enabled once the frame is done.
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    }
}

} // namespace

/*
 * Checks the engine's clipping nodes by building small scenes, rendering them through the
 * drawing-test harness and reading pixels back with at() and covered(). The fixture gives the view
 * a stencil before each test, and renderClipped puts a window-sized red layer under a clipper so
 * that coverage shows exactly where clipping lets content through. Stencil-clipping cases cover
 * inversion, transforms, missing or hidden stencils, the alpha threshold, nesting up to the bit
 * limit, restoring GL state, and render textures with and without a stencil of their own.
 * Scissor-region cases cover rectangles, ancestor scale and nesting. After a frame,
 * LKStencilLayers::currentLayer() is expected to be -1.
 */
#include "DrawingTestSupport.h"
#include "SpriteTestSupport.h"

#include "actions/LKActionGrid3D.h"
#include "client/RichBox.h"
#include "platform/LKES2Renderer.h"
#include "render/LKClippingNode.h"
#include "render/LKClippingRegionNode.h"
#include "render/LKDrawNode.h"
#include "render/LKDrawingPrimitives.h"
#include "render/LKGLProgram.h"
#include "render/LKRenderTexture.h"
#include "render/LKShaderCache.h"
#include "render/LKSprite.h"
#include "render/LKStencilLayers.h"
#include "scene/LKLayer.h"
#include "ui/Layout.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lark;
using lark::testing::CallbackNode;
using lark::testing::Framebuffer;
using lark::testing::RGBA;
using lark::testing::TestTexture;

namespace {

// The layer colours (lkColor4B, used to build layers) and the pixel colours (RGBA, used to compare
// read-back) hold the same values, so an opaque layer reads back exactly as its pixel constant.
constexpr lkColor4B kRedLayer = { 255, 0, 0, 255 };
constexpr lkColor4B kBlueLayer = { 0, 0, 255, 255 };
constexpr RGBA kRedPixel = { 255, 0, 0, 255 };
constexpr RGBA kBluePixel = { 0, 0, 255, 255 };

// A stencil made of solid rectangles (left, bottom, right, top) in its own space.
LKNode* rectStencil(std::vector<LKRect> rects)
{
    // The lambda takes the rectangles by value, so the callback keeps its own copy after the
    // parameter goes out of scope. The far corner comes from getMaxX/getMaxY, so LKRect(0, 0, 32,
    // 64) fills x from 0 to 32: pixel column 31 is inside and 32 is outside.
    return CallbackNode::create([rects] {
        for (const LKRect& r : rects)
            lkDrawSolidRect(r.origin, LKPoint(r.getMaxX(), r.getMaxY()), lkColor4F { 1, 1, 1, 1 });
    });
}

class ClippingNodeTest : public lark::testing::DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        // Stops the test at once if giving the view a stencil fails, so the clipping checks never
        // run against a view that has no stencil bits.
        ASSERT_NO_FATAL_FAILURE(giveTheViewAStencil());
    }

    // The window-sized red layer clipped by the node, in a scene.
    Framebuffer renderClipped(LKClippingNode* clipper)
    {
        // The red layer covers the whole window, so any pixel that is not covered was removed by
        // clipping alone.
        clipper->addChild(LKLayerColor::create(kRedLayer));
        LKScene* scene = LKScene::create();
        scene->addChild(clipper);
        return render(scene);
    }
};

TEST_F(ClippingNodeTest, InitialisationSetsThresholdAndInversion)
{
    // A default-constructed node has threshold 0 and no stencil, while create() yields threshold
    // 1; the test relies on both.
    LKClippingNode fresh;
    EXPECT_EQ(fresh.getAlphaThreshold(), 0.0f);
    EXPECT_EQ(fresh.getStencil(), nullptr);

    LKNode* stencil = LKNode::create();
    LKClippingNode* clipper = LKClippingNode::create(stencil);
    ASSERT_NE(clipper, nullptr);
    EXPECT_EQ(clipper->getStencil(), stencil);
    // The stencil starts with one reference from create's autorelease and gains one when the
    // clipper retains it, giving 2. setStencil releases the old stencil and retains the new one,
    // and setting null only releases.
    EXPECT_EQ(stencil->retainCount(), 2u);
    EXPECT_EQ(clipper->getAlphaThreshold(), 1.0f);
    EXPECT_FALSE(clipper->isInverted());

    LKNode* other = LKNode::create();
    clipper->setStencil(other);
    EXPECT_EQ(stencil->retainCount(), 1u);
    EXPECT_EQ(other->retainCount(), 2u);
    clipper->setStencil(nullptr);
    EXPECT_EQ(other->retainCount(), 1u);

    EXPECT_EQ(LKClippingNode::create()->getStencil(), nullptr);
}

TEST_F(ClippingNodeTest, ChildrenShowOnlyInsideTheStencilOrOutsideWhenInverted)
{
    for (bool inverted : { false, true }) {
        SCOPED_TRACE(inverted ? "inverted" : "plain");
        LKClippingNode* clipper = LKClippingNode::create(rectStencil({ LKRect(0, 0, 32, 64) }));
        clipper->setInverted(inverted);
        Framebuffer frame = renderClipped(clipper);
        // Columns 31 and 32 lie on either side of the stencil's right edge at x = 32, so one-pixel
        // errors at the boundary show up in either mode.
        EXPECT_EQ(covered(frame, 10, 30), !inverted);
        EXPECT_EQ(covered(frame, 31, 30), !inverted);
        EXPECT_EQ(covered(frame, 32, 30), inverted);
        EXPECT_EQ(covered(frame, 50, 30), inverted);
        // Beyond coverage, this checks that the content keeps its exact colour where it shows.
        EXPECT_EQ(frame.at(inverted ? 50 : 10, 30), kRedPixel);
        // The stencil itself never reaches the colour buffer.
        EXPECT_FALSE(covered(frame, inverted ? 10 : 50, 30));
    }
}

TEST_F(ClippingNodeTest, StencilFollowsTheClippingNodesTransform)
{
    // The clipper is moved to (20, 30), so its 16 x 16 stencil covers window x 20 to 36 and y 30
    // to 46. Pixel (28, 38) is inside, (10, 38) is left of it and (28, 50) is above it.
    LKClippingNode* clipper = LKClippingNode::create(rectStencil({ LKRect(0, 0, 16, 16) }));
    clipper->setPosition(LKPoint(20, 30));
    // The child layer moves too; it is larger than the window so it still covers it all.
    LKLayerColor* layer = LKLayerColor::create(kRedLayer, 200, 200);
    // In window coordinates the layer spans -80 to 120 on each axis, which still covers the
    // 64-pixel window.
    layer->setPosition(LKPoint(-100, -100));
    clipper->addChild(layer);
    LKScene* scene = LKScene::create();
    scene->addChild(clipper);
    Framebuffer frame = render(scene);
    EXPECT_EQ(frame.at(28, 38), kRedPixel);
    EXPECT_FALSE(covered(frame, 10, 38));
    EXPECT_FALSE(covered(frame, 28, 50));
}

TEST_F(ClippingNodeTest, MissingOrHiddenStencilDrawsNothingUnlessInverted)
{
    // Where no stencil fragment is written, a plain clipper shows nothing and an inverted one
    // shows everything. An absent stencil and an invisible one must both behave like that.
    const struct {
        const char* name;
        bool hasStencil;
        bool inverted;
        bool shows;
    } cases[] = {
        { "no stencil", false, false, false },
        { "no stencil, inverted", false, true, true },
        { "hidden stencil", true, false, false },
        { "hidden stencil, inverted", true, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LKNode* stencil = nullptr;
        if (c.hasStencil) {
            stencil = rectStencil({ LKRect(0, 0, 32, 64) });
            stencil->setVisible(false);
        }
        LKClippingNode* clipper = LKClippingNode::create(stencil);
        clipper->setInverted(c.inverted);
        Framebuffer frame = renderClipped(clipper);
        EXPECT_EQ(covered(frame, 10, 30), c.shows);
        EXPECT_EQ(covered(frame, 50, 30), c.shows);
    }
}

TEST_F(ClippingNodeTest, AlphaThresholdLetsTransparentTexelsThrough)
{
    // Left half opaque, right half transparent.
    std::vector<uint8_t> rgba;
    // Each row is 64 RGBA texels: white, with alpha 255 for x < 32 and 0 otherwise.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            rgba.insert(rgba.end(), { 255, 255, 255, static_cast<uint8_t>(x < 32 ? 255 : 0) });
    // The shared cache returns one program per key, so the later checks compare pointers.
    LKGLProgram* alphaTest
        = LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureColorAlphaTest);

    const struct {
        const char* name;
        float threshold;
        bool rightHalfClips;
    } cases[] = {
        // Every fragment of the sprite writes the stencil.
        { "no alpha test", 1.0f, true },
        { "threshold 0.5", 0.5f, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LKSprite* sprite = LKSprite::createWithTexture(TestTexture::make(rgba, 64, 64, true));
        sprite->setPosition(LKPoint(32, 32));
        LKNode* stencil = LKNode::create();
        LKSprite* childSprite = LKSprite::createWithTexture(TestTexture::make(rgba, 64, 64, true));
        // The child sprite is invisible, which checks that the alpha-test program reaches nodes
        // that are never drawn.
        childSprite->setVisible(false);
        stencil->addChild(sprite);
        sprite->addChild(childSprite);
        LKClippingNode* clipper = LKClippingNode::create(stencil);
        clipper->setAlphaThreshold(c.threshold);
        Framebuffer frame = renderClipped(clipper);
        EXPECT_EQ(frame.at(10, 30), kRedPixel);
        EXPECT_EQ(covered(frame, 50, 30), c.rightHalfClips);
        // The whole stencil subtree keeps the alpha-test program.
        EXPECT_EQ(sprite->getShaderProgram() == alphaTest, c.threshold < 1);
        EXPECT_EQ(childSprite->getShaderProgram() == alphaTest, c.threshold < 1);
        // The program is set on the plain stencil root as well as on the sprites below it, but
        // only when the threshold is below 1.
        EXPECT_EQ(stencil->getShaderProgram() == alphaTest, c.threshold < 1);
    }
}

TEST_F(ClippingNodeTest, NestedNodesShowWhereBothStencilsCover)
{
    // The outer stencil keeps x 0 to 40 and the inner one keeps x 20 to 44, so red may show only
    // from 20 to 40. Pixel 30 is in both, 10 is in the outer only and 42 is in the inner only.
    LKClippingNode* outer = LKClippingNode::create(rectStencil({ LKRect(0, 0, 40, 64) }));
    LKClippingNode* inner = LKClippingNode::create(rectStencil({ LKRect(20, 0, 44, 64) }));
    inner->addChild(LKLayerColor::create(kRedLayer));
    outer->addChild(inner);
    // A sibling after the inner node is clipped by the outer one only.
    LKLayerColor* below = LKLayerColor::create(kBlueLayer, 64, 10);
    // The blue band is 64 x 10 at z 1. At (10, 5) it lies inside the outer stencil, and at (50, 5)
    // it lies outside.
    outer->addChild(below, 1);
    LKScene* scene = LKScene::create();
    scene->addChild(outer);
    Framebuffer frame = render(scene);
    EXPECT_FALSE(covered(frame, 10, 30));
    EXPECT_EQ(frame.at(30, 30), kRedPixel);
    EXPECT_FALSE(covered(frame, 42, 30));
    EXPECT_EQ(frame.at(10, 5), kBluePixel);
    EXPECT_FALSE(covered(frame, 50, 5));
}

TEST_F(ClippingNodeTest, EightNestedNodesClipAndTheNinthDrawsUnclipped)
{
    // Level i's stencil covers the window but for the 4-pixel column from x = 4i.
    LKScene* scene = LKScene::create();
    LKNode* parent = scene;
    for (int level = 0; level < 9; ++level) {
        // Level i's two rectangles span x 0 to 4i and 4i + 4 to 64, leaving one 4-pixel column
        // uncovered. For level 0 the first rectangle has zero width. Level 3, for example, hides x
        // 12 to 16, which is checked at 14.
        const float gap = 4.0f * level;
        LKClippingNode* clipper = LKClippingNode::create(
            rectStencil({ LKRect(0, 0, gap, 64), LKRect(gap + 4, 0, 64 - gap - 4, 64) }));
        parent->addChild(clipper);
        parent = clipper;
    }
    parent->addChild(LKLayerColor::create(kRedLayer));
    Framebuffer frame = render(scene);
    for (int level = 0; level < 8; ++level) {
        SCOPED_TRACE(level);
        EXPECT_FALSE(covered(frame, 4 * level + 2, 30));
    }
    // The ninth node found every bit taken: its column shows.
    EXPECT_EQ(frame.at(4 * 8 + 2, 30), kRedPixel);
    // Pixel 50 is covered by every level's stencil, so it checks that the nested clips still let
    // content through where all of them agree.
    EXPECT_EQ(frame.at(50, 30), kRedPixel);
}

TEST_F(ClippingNodeTest, StencilStateIsPutBackAfterTheNode)
{
    GLboolean enabledAfter = GL_TRUE;
    GLint funcAfter = 0;
    GLint writeMaskAfter = 0;
    LKScene* scene = LKScene::create();
    scene->addChild(LKClippingNode::create(rectStencil({ LKRect(0, 0, 32, 64) })));
    // At z 1 this callback runs after the clipper and before the blue layer at z 2, so it samples
    // the GL state just as the node has left it.
    scene->addChild(CallbackNode::create([&] {
        enabledAfter = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_STENCIL_FUNC, &funcAfter);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMaskAfter);
    }),
        1);
    // A later sibling draws everywhere.
    scene->addChild(LKLayerColor::create(kBlueLayer), 2);
    Framebuffer frame = render(scene);
    EXPECT_EQ(enabledAfter, GL_FALSE);
    EXPECT_EQ(funcAfter, GL_ALWAYS);
    // Only the low 8 bits of the write mask are compared, matching an 8-bit stencil buffer.
    EXPECT_EQ(writeMaskAfter & 0xFF, 0xFF);
    EXPECT_EQ(frame.at(50, 30), kBluePixel);
    // Blue on both sides of the old stencil edge shows that the later sibling is not clipped.
    EXPECT_EQ(frame.at(10, 30), kBluePixel);
}

TEST_F(ClippingNodeTest, IntoATargetWithoutStencilChildrenDrawUnclippedAndThatIsSaidOnce)
{
    // The window's bits again, so that a missing stencil is said afresh.
    LKStencilLayers::readBits();
    const struct {
        const char* name;
        bool hasStencil;
        bool inverted;
    } cases[] = {
        { "stencil", true, false },
        { "stencil, inverted", true, true },
        { "no stencil", false, false },
    };
    ::testing::internal::CaptureStdout();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stencil covers the left half; the red content lies in the right half only.
        LKClippingNode* clipper
            = LKClippingNode::create(c.hasStencil ? rectStencil({ LKRect(0, 0, 32, 64) }) : nullptr);
        clipper->setInverted(c.inverted);
        LKLayerColor* content = LKLayerColor::create(kRedLayer, 20, 20);
        content->setPosition(LKPoint(40, 10));
        clipper->addChild(content);
        // Made without a depth and stencil buffer, redrawn into a transparent texture every frame.
        LKRenderTexture* canvas = LKRenderTexture::create(64, 64);
        ASSERT_NE(canvas, nullptr);
        canvas->setAutoDraw(true);
        canvas->setClearFlags(GL_COLOR_BUFFER_BIT);
        canvas->addChild(clipper);
        canvas->setPosition(LKPoint(32, 32));
        LKScene* scene = LKScene::create();
        scene->addChild(canvas);
        // Two frames are rendered so that the auto-drawn texture shows what it drew.
        Framebuffer frame = render(scene, 2);
        EXPECT_EQ(frame.at(50, 20), kRedPixel);
        // Neither the rectangle that clears the stencil nor the stencil's shape reaches the colours.
        EXPECT_FALSE(covered(frame, 10, 20));
        EXPECT_FALSE(covered(frame, 10, 50));
        EXPECT_FALSE(covered(frame, 50, 50));
        // Even when clipping is skipped, the layer counter must return to -1 after the frame.
        EXPECT_EQ(LKStencilLayers::currentLayer(), -1);
    }
    const std::string log = ::testing::internal::GetCapturedStdout();
    const std::string line = "the framebuffer drawn into has no stencil buffer";
    const size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    // A second search starting just after the first match must fail, which proves the message was
    // printed once over all three cases.
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;

    // On the window the same node clips.
    LKClippingNode* clipper = LKClippingNode::create(rectStencil({ LKRect(0, 0, 32, 64) }));
    LKLayerColor* content = LKLayerColor::create(kRedLayer, 20, 20);
    content->setPosition(LKPoint(40, 10));
    clipper->addChild(content);
    // On the window, which has a stencil, the same content lies outside the stencil and is hidden.
    Framebuffer frame = render(sceneWith(clipper));
    EXPECT_FALSE(covered(frame, 50, 20));
}

TEST_F(ClippingNodeTest, GridInsideAClipClipsWithAStencilOfItsOwn)
{
    // The outer clip keeps the left three quarters. Inside it a node under a grid effect that moves
    // no vertex holds a green layer and a clip of a centre square around a red layer.
    LKClippingNode* outer = LKClippingNode::create(rectStencil({ LKRect(0, 0, 48, 64) }));
    LKNode* waving = LKNode::create();
    waving->addChild(LKLayerColor::create({ 0, 255, 0, 255 }));
    LKClippingNode* inner = LKClippingNode::create(rectStencil({ LKRect(24, 24, 16, 16) }));
    inner->addChild(LKLayerColor::create(kRedLayer));
    waving->addChild(inner);
    // The test expects the grid to leave every vertex in place, so pixel positions match the
    // layout without the effect. The four frames give the action time to run.
    waving->runAction(LKWaves3D::create(1, LKSize(4, 4), 0, 0));
    outer->addChild(waving);
    Framebuffer frame = render(sceneWith(outer), 4);
    const RGBA green = { 0, 255, 0, 255 };
    // Colours are compared with a tolerance of 2 per channel instead of for exact equality.
    EXPECT_TRUE(lark::testing::rgbaNear(frame.at(10, 10), green, 2));
    EXPECT_TRUE(lark::testing::rgbaNear(frame.at(44, 44), green, 2));
    // The inner stencil spans 24 to 40 on both axes. Pixel (32, 32) is inside it, (44, 44) is
    // inside only the outer clip and shows green, and (56, 32) is past the outer edge at 48.
    EXPECT_TRUE(lark::testing::rgbaNear(frame.at(32, 32), kRedPixel, 2));
    EXPECT_FALSE(covered(frame, 56, 32));
    EXPECT_EQ(LKStencilLayers::currentLayer(), -1);
}

// Render textures drawn into inside a clip of a dot in the window's middle, over a blue backdrop.
// The textures cover the window.
class RenderTextureInAClipTest : public ClippingNodeTest {
protected:
    static constexpr unsigned int kDepthStencil = GL_DEPTH24_STENCIL8_OES;

    struct Setting {
        unsigned int depthStencil;
        unsigned int clearFlags;
    };

    // Two depth-stencil formats (none and packed 24/8) times four sets of clear flags give eight
    // settings.
    static std::vector<Setting> settings()
    {
        std::vector<Setting> all;
        for (unsigned int depthStencil : { 0u, kDepthStencil })
            for (unsigned int flags :
                { 0u, unsigned(GL_COLOR_BUFFER_BIT), unsigned(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT),
                    unsigned(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT) })
                all.push_back({ depthStencil, flags });
        return all;
    }

    static LKClippingNode* dotClip()
    {
        LKDrawNode* dot = LKDrawNode::create();
        // The dot is centred in the window with radius 8, so pixels (28, 32) and (36, 32) lie
        // inside it and the corners lie outside.
        dot->drawDot(LKPoint(32, 32), 8, lkColor4F { 1, 1, 1, 1 });
        return LKClippingNode::create(dot);
    }

    // Redrawn by auto-draw; added to the clip.
    LKRenderTexture* canvasIn(LKClippingNode* clip, const Setting& setting)
    {
        LKRenderTexture* canvas = LKRenderTexture::create(
            kWidth, kHeight, kLKTexture2DPixelFormat_RGBA8888, setting.depthStencil);
        // A null return lets the caller's ASSERT_NE end the test when the texture cannot be
        // created with this format.
        if (!canvas)
            return nullptr;
        canvas->setAutoDraw(true);
        canvas->setClearFlags(setting.clearFlags);
        canvas->setClearColor({ 0, 0, 0, 0 });
        canvas->setPosition(LKPoint(kWidth / 2, kHeight / 2));
        clip->addChild(canvas);
        return canvas;
    }

    static LKScene* backdropUnder(LKNode* node)
    {
        LKScene* scene = LKScene::create();
        scene->addChild(LKLayerColor::create(kBlueLayer));
        // The node goes at z 1 above the blue layer, so anything clipped away reads back as blue.
        scene->addChild(node, 1);
        return scene;
    }

    static ::testing::AssertionResult cornersBlue(const Framebuffer& frame)
    {
        for (const LKPoint& p : { LKPoint(2, 2), LKPoint(61, 2), LKPoint(2, 61), LKPoint(61, 61) }) {
            const RGBA at = frame.at(int(p.x), int(p.y));
            // Returns the first corner that is not blue, with its colour, so the failure message
            // names it.
            if (!(at == kBluePixel))
                return ::testing::AssertionFailure() << "(" << p.x << ", " << p.y << ") is " << at;
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(RenderTextureInAClipTest, TheOuterClipDoesNotReachIntoTheTexturesOwnBuffer)
{
    for (const Setting& setting : settings()) {
        SCOPED_TRACE(::testing::Message() << "depth and stencil " << std::hex << setting.depthStencil
                                          << ", clear flags " << setting.clearFlags);
        LKClippingNode* clip = dotClip();
        LKRenderTexture* canvas = canvasIn(clip, setting);
        ASSERT_NE(canvas, nullptr);
        // The red layer fills the whole texture buffer. A red centre with blue corners means the
        // dot clipped only where the texture is shown, and did not reach into the buffer while it
        // was being drawn.
        canvas->addChild(LKLayerColor::create(kRedLayer));
        // A later sibling is still clipped by the outer clip: it shows only in the dot.
        clip->addChild(LKLayerColor::create({ 0, 255, 0, 255 }, 8, 8), 1);
        // The texture shows its picture one frame after drawing it.
        const Framebuffer frame = render(backdropUnder(clip), 2);
        EXPECT_EQ(frame.at(32, 32), kRedPixel);
        EXPECT_TRUE(cornersBlue(frame));
        EXPECT_EQ(LKStencilLayers::currentLayer(), -1);
    }
}

TEST_F(RenderTextureInAClipTest, AClipInsideTheTextureClipsInItsBufferWhenItHasAStencil)
{
    for (const Setting& setting : settings()) {
        SCOPED_TRACE(::testing::Message() << "depth and stencil " << std::hex << setting.depthStencil
                                          << ", clear flags " << setting.clearFlags);
        LKClippingNode* clip = dotClip();
        LKRenderTexture* canvas = canvasIn(clip, setting);
        ASSERT_NE(canvas, nullptr);
        // The inner clip keeps the texture's left half.
        LKClippingNode* inner = LKClippingNode::create(rectStencil({ LKRect(0, 0, 32, 64) }));
        inner->addChild(LKLayerColor::create(kRedLayer));
        canvas->addChild(inner);
        ::testing::internal::CaptureStdout();
        const Framebuffer frame = render(backdropUnder(clip), 2);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(frame.at(28, 32), kRedPixel);
        // Without a stencil of its own the texture cannot clip: the inner clip draws unclipped.
        EXPECT_EQ(frame.at(36, 32), setting.depthStencil ? kBluePixel : kRedPixel);
        EXPECT_TRUE(cornersBlue(frame));
        EXPECT_EQ(LKStencilLayers::currentLayer(), -1);
    }
}

// Scissor clips around a render texture: the box is in the window's pixels and must not cut what
// is drawn into the texture's own buffer. Each clip keeps the window's square from (16, 16) to
// (48, 48); the texture covers (8, 8) to (40, 40).
TEST_F(RenderTextureInAClipTest, AScissorBoxAroundTheTextureClipsItOnlyWhereItShows)
{
    const struct {
        const char* name;
        // The function pointers are filled by lambdas that capture nothing, so they convert to
        // plain pointers.
        LKNode* (*make)();
        // Where the clip's own space starts in the window: its children are placed from there.
        LKPoint origin;
    } clips[] = {
        { "clipping region",
            [] { return static_cast<LKNode*>(LKClippingRegionNode::create(LKRect(16, 16, 32, 32))); },
            LKPoint(0, 0) },
        { "scissor layout",
            [] {
                ui::Layout* layout = ui::Layout::create();
                layout->setSize(LKSize(32, 32));
                layout->setPosition(LKPoint(16, 16));
                layout->setClippingType(ui::LAYOUT_CLIPPING_SCISSOR);
                layout->setClippingEnabled(true);
                return static_cast<LKNode*>(layout);
            },
            LKPoint(16, 16) },
        { "rich text box",
            [] {
                RichBox* box = RichBox::create();
                box->initWithString("$LockWidth$=32^$LockHeight$=32^$Text$=");
                box->setPosition(LKPoint(16, 16));
                return static_cast<LKNode*>(box);
            },
            LKPoint(16, 16) },
    };
    const RGBA green = { 0, 255, 0, 255 };
    for (const auto& clip : clips) {
        for (const Setting& setting : settings()) {
            SCOPED_TRACE(::testing::Message() << clip.name << ", depth and stencil " << std::hex
                                              << setting.depthStencil << ", clear flags " << setting.clearFlags);
            LKNode* outer = clip.make();
            LKRenderTexture* canvas
                = LKRenderTexture::create(32, 32, kLKTexture2DPixelFormat_RGBA8888, setting.depthStencil);
            ASSERT_NE(canvas, nullptr);
            canvas->setAutoDraw(true);
            canvas->setClearFlags(setting.clearFlags);
            canvas->setClearColor({ 0, 0, 0, 0 });
            // Subtracting the clip's origin places the 32 x 32 texture's centre at window (24, 24)
            // whatever the clip's own space, so it covers window 8 to 40.
            canvas->setPosition(LKPoint(24, 24) - clip.origin);
            canvas->addChild(LKLayerColor::create(kRedLayer));
            // A region inside the texture moves the box and turns the test off; the clip around holds
            // after it all the same.
            canvas->addChild(LKClippingRegionNode::create(LKRect(0, 0, 8, 8)), 1);
            outer->addChild(canvas);
            // A later sibling, a band across the window above the texture, is still clipped.
            LKLayerColor* band = LKLayerColor::create({ 0, 255, 0, 255 }, 64, 8);
            band->setPosition(LKPoint(0, 44) - clip.origin);
            outer->addChild(band, 1);
            const Framebuffer frame = render(backdropUnder(outer), 2);
            // The whole texture inside the box, none of it outside.
            EXPECT_EQ(frame.at(18, 18), kRedPixel);
            EXPECT_EQ(frame.at(38, 38), kRedPixel);
            EXPECT_EQ(frame.at(12, 12), kBluePixel);
            EXPECT_EQ(frame.at(12, 30), kBluePixel);
            EXPECT_EQ(frame.at(44, 20), kBluePixel);
            // The band spans window y 44 to 52 across the full width. Only the part inside the
            // box, checked at x = 20, may be green.
            EXPECT_EQ(frame.at(20, 46), green);
            EXPECT_EQ(frame.at(52, 46), kBluePixel);
            EXPECT_EQ(frame.at(8, 46), kBluePixel);
            // Every clip must have switched the scissor test off by the time the frame ends.
            EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        }
    }
}

TEST_F(RenderTextureInAClipTest, BeginAndEndInsideAClipTurnItOffAndOnAgain)
{
    // Drawn into between begin and end by a node inside the clip, as a script's draw does, and shown
    // outside any clip.
    LKRenderTexture* canvas
        = LKRenderTexture::create(kWidth, kHeight, kLKTexture2DPixelFormat_RGBA8888, kDepthStencil);
    ASSERT_NE(canvas, nullptr);
    canvas->setPosition(LKPoint(kWidth / 2, kHeight / 2));
    struct Seen {
        GLboolean test;
        GLint writeMask;
        int layer;
    };
    // Stencil state is sampled before begin, between begin and end, and after end inside the
    // clip's visit, so the test can compare what begin turned off with what end restored.
    Seen inside {}, before {}, after {};
    auto seen = [] {
        Seen s { glIsEnabled(GL_STENCIL_TEST), 0, LKStencilLayers::currentLayer() };
        glGetIntegerv(GL_STENCIL_WRITEMASK, &s.writeMask);
        return s;
    };
    LKClippingNode* clip = dotClip();
    clip->addChild(CallbackNode::create([&] {
        before = seen();
        // Clears to transparent colour, depth 1 and stencil 0.
        canvas->beginWithClear(0, 0, 0, 0, 1, 0);
        inside = seen();
        // Outside the dot.
        LKLayerColor::create(kRedLayer, 16, 16)->visit();
        canvas->end();
        after = seen();
    }));
    // A later sibling is still clipped by the outer clip.
    clip->addChild(LKLayerColor::create({ 0, 255, 0, 255 }), 1);
    LKScene* scene = backdropUnder(clip);
    // The texture is shown at z 2 outside any clip. Its transparent clear lets the green dot and
    // the blue backdrop show through.
    scene->addChild(canvas, 2);
    const Framebuffer frame = render(scene, 2);
    EXPECT_EQ(frame.at(8, 8), kRedPixel);
    EXPECT_EQ(frame.at(32, 32), RGBA({ 0, 255, 0, 255 }));
    EXPECT_EQ(frame.at(60, 60), kBluePixel);
    EXPECT_EQ(inside.test, GL_FALSE);
    EXPECT_EQ(inside.writeMask & 0xFF, 0xFF);
    EXPECT_EQ(inside.layer, -1);
    EXPECT_EQ(after.test, before.test);
    EXPECT_EQ(after.writeMask, before.writeMask);
    EXPECT_EQ(after.layer, before.layer);
    // Inside the dot clip the layer is 0, so begin dropped it to -1 and end put it back.
    EXPECT_EQ(before.layer, 0);

    // Outside a visit nothing is turned on by end.
    canvas->begin();
    canvas->end();
    EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);
    EXPECT_EQ(LKStencilLayers::currentLayer(), -1);
}

// Logs its lifecycle calls under a name.
class LifecycleNode : public LKNode {
public:
    LifecycleNode(const char* name, std::vector<std::string>* log)
        : m_name(name)
        , m_log(log)
    {
    }
    // Each override records its entry before calling the base, so the log shows the order in which
    // the clipper propagates the call to its stencil and its children.
    void onEnter() override
    {
        m_log->push_back(m_name + " enter");
        LKNode::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        m_log->push_back(m_name + " enterDone");
        LKNode::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        m_log->push_back(m_name + " exitStart");
        LKNode::onExitTransitionDidStart();
    }
    void onExit() override
    {
        m_log->push_back(m_name + " exit");
        LKNode::onExit();
    }

private:
    std::string m_name;
    // The log is not owned, so the vector must outlive the node.
    std::vector<std::string>* m_log;
};

TEST_F(ClippingNodeTest, StencilEntersAfterTheNodeAndExitsBeforeIt)
{
    std::vector<std::string> log;
    LifecycleNode* stencil = new LifecycleNode("stencil", &log);
    // Autoreleasing after new leaves the clipper's retain as the reference that keeps the stencil
    // alive once the pool drains.
    stencil->autorelease();
    LKClippingNode* clipper = LKClippingNode::create(stencil);
    LifecycleNode* child = new LifecycleNode("child", &log);
    clipper->addChild(child);
    // After addChild, releasing the constructor's reference leaves the clipper as the child's only
    // owner.
    child->release();

    LKScene* scene = LKScene::create();
    scene->addChild(clipper);
    render(scene);
    EXPECT_TRUE(stencil->isRunning());
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "child enter", "stencil enter", "child enterDone", "stencil enterDone" }));

    log.clear();
    clipper->removeFromParent();
    EXPECT_FALSE(stencil->isRunning());
    // On exit the order is reversed: the stencil starts exiting before the children and also
    // finishes exiting before them.
    EXPECT_EQ(log,
        (std::vector<std::string> { "stencil exitStart", "child exitStart", "stencil exit", "child exit" }));
}

// Region clipping

TEST_F(ClippingNodeTest, RegionClipsChildrenToItsRectangle)
{
    // The region spans 10 to 30 on both axes, so 10 and 29 are the first and last pixels inside,
    // and 9 and 30 lie just outside. With clipping disabled, those outside pixels are covered too.
    const struct {
        const char* name;
        bool enabled;
    } cases[] = {
        { "enabled", true },
        { "disabled", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LKClippingRegionNode* region = LKClippingRegionNode::create(LKRect(10, 10, 20, 20));
        EXPECT_TRUE(region->getContentSize().equals(LKSize(20, 20)));
        region->setClippingEnabled(c.enabled);
        region->addChild(LKLayerColor::create(kRedLayer));
        LKScene* scene = LKScene::create();
        scene->addChild(region);
        GLboolean scissorAfter = GL_TRUE;
        // At z 1 this runs after the region's subtree, so it records whether the region switched
        // the scissor test off again.
        scene->addChild(CallbackNode::create([&] { scissorAfter = glIsEnabled(GL_SCISSOR_TEST); }), 1);
        Framebuffer frame = render(scene);
        EXPECT_EQ(frame.at(10, 10), kRedPixel);
        EXPECT_EQ(frame.at(29, 29), kRedPixel);
        EXPECT_EQ(covered(frame, 9, 20), !c.enabled);
        EXPECT_EQ(covered(frame, 30, 20), !c.enabled);
        EXPECT_EQ(covered(frame, 20, 30), !c.enabled);
        EXPECT_EQ(scissorAfter, GL_FALSE);
    }
    // A region created without a rectangle has a zero rectangle and clipping still enabled.
    LKClippingRegionNode* empty = LKClippingRegionNode::create();
    EXPECT_TRUE(empty->getClippingRegion().equals(LKRectZero));
    EXPECT_TRUE(empty->isClippingEnabled());
}

TEST_F(ClippingNodeTest, RegionScalesTheRectangleByEveryAncestorsScale)
{
    // Scaled by 2 inside a parent scaled by 0.5: the clip keeps the region's own size, 20 x 20, at the
    // world corner (10, 10) times the node's own scale.
    LKNode* parent = LKNode::create();
    parent->setScale(0.5f);
    LKClippingRegionNode* region = LKClippingRegionNode::create(LKRect(10, 10, 20, 20));
    region->setScale(2);
    region->addChild(LKLayerColor::create(kRedLayer));
    parent->addChild(region);
    LKScene* scene = LKScene::create();
    scene->addChild(parent);
    Framebuffer frame = render(scene);
    // Red at 20 and 39 but not at 19 or 40 confirms the 20-pixel box from the doubled corner.
    EXPECT_EQ(frame.at(20, 20), kRedPixel);
    EXPECT_EQ(frame.at(39, 39), kRedPixel);
    EXPECT_FALSE(covered(frame, 19, 30));
    EXPECT_FALSE(covered(frame, 40, 30));
    EXPECT_FALSE(covered(frame, 30, 40));
}

TEST_F(ClippingNodeTest, InnerRegionReplacesTheOuterAndLaterChildrenDrawUnclipped)
{
    LKClippingRegionNode* outer = LKClippingRegionNode::create(LKRect(0, 0, 32, 32));
    LKClippingRegionNode* inner = LKClippingRegionNode::create(LKRect(16, 16, 32, 32));
    inner->addChild(LKLayerColor::create(kRedLayer));
    outer->addChild(inner);
    LKLayerColor* later = LKLayerColor::create(kBlueLayer, 8, 8);
    later->setPosition(LKPoint(50, 4));
    outer->addChild(later, 1);
    LKScene* scene = LKScene::create();
    scene->addChild(outer);
    Framebuffer frame = render(scene);
    // The inner rectangle, even outside the outer one.
    EXPECT_EQ(frame.at(40, 40), kRedPixel);
    EXPECT_FALSE(covered(frame, 10, 10));
    // The later square spans x 50 to 58 and y 4 to 12, outside the outer rectangle. It still shows
    // because the inner region switched the scissor test off when it finished.
    EXPECT_EQ(frame.at(54, 8), kBluePixel);
}

} // namespace

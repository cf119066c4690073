/*
 * Tests sprites: what texture, size, quad vertices, texture coordinates and colours each
 * constructor sets up. It also covers how opacity, tint, rotation and flips change the quad, what
 * a drawn frame looks like, and how sprites take frames from the sprite frame and animation
 * caches. Textures come from TestTexture, built from raw pixels with the premultiplied flag chosen
 * per test. Drawing tests render a scene through SceneRendererTest and read pixels back from the
 * returned Framebuffer. SpriteDisplayFrameTest purges the animation and sprite frame caches in
 * TearDown, before the base teardown, so frames registered by one test are gone in the next.
 */
#include "SceneRenderer.h"
#include "SpriteTestSupport.h"

#include "actions/LKActionInstant.h"
#include "render/LKAnimation.h"
#include "render/LKAnimationCache.h"
#include "render/LKSprite.h"
#include "render/LKSpriteFrame.h"
#include "render/LKSpriteFrameCache.h"
#include "render/LKTexture2D.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;
using lark::testing::TestTexture;

namespace {

class SpriteTest : public lark::testing::SceneRendererTest { };

void expectTexCoord(const lkTex2F& actual, float u, float v)
{
    EXPECT_FLOAT_EQ(actual.u, u);
    EXPECT_FLOAT_EQ(actual.v, v);
}

void expectVertex(const lkVertex3F& actual, float x, float y, float z = 0)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.z, z);
}

void expectColor(const lkColor4B& c, int r, int g, int b, int a)
{
    // Compares through RGBA so that a mismatch prints all four channels at once.
    EXPECT_EQ(RGBA({ c.r, c.g, c.b, c.a }), RGBA({ r, g, b, a }));
}

TEST_F(SpriteTest, CreateWithoutArgumentsShowsTheWhiteTextureWithZeroSize)
{
    LKSprite* sprite = LKSprite::create();
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->getTexture(), nullptr);
    // The fallback texture is the 2 x 2 white one, kept in the texture cache under the key checked
    // next.
    EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 2u);
    EXPECT_EQ(
        sprite->getTexture(), LKTextureCache::sharedTextureCache()->textureForKey("lk_2x2_white_image"));
    EXPECT_TRUE(sprite->getTextureRect().equals(LKRectZero));
    EXPECT_TRUE(sprite->getContentSize().equals(LKSizeZero));
    // A second sprite reuses the cached white texture.
    EXPECT_EQ(LKSprite::create()->getTexture(), sprite->getTexture());
}

TEST_F(SpriteTest, SpriteFromTextureCoversItsContentSize)
{
    LKTexture2D* texture
        = TestTexture::make(std::vector<uint8_t>(128 * 64 * 4, 255), 128, 64, true, LKSize(100, 50));
    LKSprite* sprite = LKSprite::createWithTexture(texture);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(LKSize(100, 50)));
    EXPECT_TRUE(sprite->getAnchorPoint().equals(LKPoint(0.5f, 0.5f)));
    // The quad spans the content size with its origin at the bottom left, and every corner starts
    // white and opaque.
    const lkV3F_C4B_T2F_Quad& quad = sprite->getQuad();
    expectVertex(quad.bl.vertices, 0, 0);
    expectVertex(quad.br.vertices, 100, 0);
    expectVertex(quad.tl.vertices, 0, 50);
    expectVertex(quad.tr.vertices, 100, 50);
    for (const lkV3F_C4B_T2F* v : { &quad.bl, &quad.br, &quad.tl, &quad.tr })
        expectColor(v->colors, 255, 255, 255, 255);
    // Coordinates count the texture's pixels, not its content size.
    expectTexCoord(quad.tr.texCoords, 100.0f / 128, 0);
    // tr.u is 100 / 128 = 0.78125 and bl.v is 50 / 64 = 0.78125. v is 0 at the top, so the bottom
    // edge has the largest v.
    expectTexCoord(quad.bl.texCoords, 0, 50.0f / 64);
    // A sprite that is not in a batch node has no atlas index and no batch node.
    EXPECT_EQ(sprite->getAtlasIndex(), kLKSpriteIndexNotInitialized);
    EXPECT_EQ(sprite->getBatchNode(), nullptr);
}

TEST_F(SpriteTest, BlendingFollowsTheTexturesAlpha)
{
    const struct {
        bool premultiplied;
        unsigned int src;
    } cases[] = { { true, 1u }, { false, 0x302u } };
    for (const auto& c : cases) {
        LKSprite* sprite
            = LKSprite::createWithTexture(TestTexture::solid(4, 4, 255, 0, 0, 255, c.premultiplied));
        EXPECT_EQ(sprite->getBlendFunc().src, c.src);
        EXPECT_EQ(sprite->getBlendFunc().dst, 0x303u);
        // isOpacityModifyRGB follows the texture, so vertex colours are scaled by opacity only for
        // premultiplied textures.
        EXPECT_EQ(sprite->isOpacityModifyRGB(), c.premultiplied);
    }
}

TEST_F(SpriteTest, OpacityPremultipliesTheVertexColourOnlyForPremultipliedTextures)
{
    const struct {
        bool premultiplied;
        RGBA expected;
    } cases[] = { { true, { 100, 50, 25, 128 } }, { false, { 200, 100, 50, 128 } } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.premultiplied);
        LKSprite* sprite
            = LKSprite::createWithTexture(TestTexture::solid(4, 4, 255, 255, 255, 255, c.premultiplied));
        sprite->setColor({ 200, 100, 50 });
        sprite->setOpacity(128);
        const lkV3F_C4B_T2F_Quad& quad = sprite->getQuad();
        for (const lkV3F_C4B_T2F* v : { &quad.bl, &quad.br, &quad.tl, &quad.tr })
            expectColor(v->colors, c.expected.r, c.expected.g, c.expected.b, c.expected.a);
        // Switching the mode recomputes the colour.
        sprite->setOpacityModifyRGB(!c.premultiplied);
        // The expected colours swap, because the flag now says the opposite of what the texture
        // has.
        const RGBA other = c.premultiplied ? RGBA { 200, 100, 50, 128 } : RGBA { 100, 50, 25, 128 };
        expectColor(sprite->getQuad().tl.colors, other.r, other.g, other.b, other.a);
    }
}

TEST_F(SpriteTest, RotatedRectTurnsItsTextureCoordinates)
{
    LKTexture2D* texture = TestTexture::solid(256, 256, 255, 255, 255, 255);
    LKSprite* sprite = new LKSprite();
    // With the rotated flag set, initWithTexture reads the rect as lying turned by a quarter
    // inside the texture.
    ASSERT_TRUE(sprite->initWithTexture(texture, LKRect(10, 20, 30, 40), true));
    sprite->autorelease();
    EXPECT_TRUE(sprite->isTextureRectRotated());
    const lkV3F_C4B_T2F_Quad& quad = sprite->getQuad();
    // Turned, the rect's width runs along v and its height along u. bl is (10, 20); br adds the
    // width 30 to v, giving (10, 50); tl adds the height 40 to u, giving (50, 20). Each value is
    // divided by 256.
    expectTexCoord(quad.bl.texCoords, 10.0f / 256, 20.0f / 256);
    expectTexCoord(quad.br.texCoords, 10.0f / 256, 50.0f / 256);
    expectTexCoord(quad.tl.texCoords, 50.0f / 256, 20.0f / 256);
    expectTexCoord(quad.tr.texCoords, 50.0f / 256, 50.0f / 256);
    // The quad keeps the rect's own, unturned size.
    expectVertex(quad.tr.vertices, 30, 40);
}

TEST_F(SpriteTest, FlipsSwapCoordinatesAndFlippingTwiceRestoresThem)
{
    LKTexture2D* texture = TestTexture::solid(64, 64, 255, 255, 255, 255);
    for (bool rotated : { false, true }) {
        SCOPED_TRACE(rotated);
        LKSprite* sprite = new LKSprite();
        // The same checks run for an unturned and a turned rect, so flips must behave alike in
        // both layouts.
        ASSERT_TRUE(sprite->initWithTexture(texture, LKRect(8, 16, 16, 32), rotated));
        sprite->autorelease();
        // A copy rather than a reference, so it keeps the coordinates from before the flips.
        const lkV3F_C4B_T2F_Quad before = sprite->getQuad();
        sprite->setFlipX(true);
        EXPECT_TRUE(sprite->isFlipX());
        const lkV3F_C4B_T2F_Quad& flipped = sprite->getQuad();
        // Flipping X mirrors the picture: the left corners take the right corners' coordinates.
        expectTexCoord(flipped.bl.texCoords, before.br.texCoords.u, before.br.texCoords.v);
        expectTexCoord(flipped.tl.texCoords, before.tr.texCoords.u, before.tr.texCoords.v);
        sprite->setFlipY(true);
        // With both flips the picture is turned by half, so bl takes tr's coordinates.
        expectTexCoord(sprite->getQuad().bl.texCoords, before.tr.texCoords.u, before.tr.texCoords.v);
        sprite->setFlipX(false);
        sprite->setFlipY(false);
        // Walks the four corners as consecutive members of the quad, starting at tl, to check that
        // coordinates and vertices are back to their first values.
        for (int i = 0; i < 4; ++i) {
            const lkV3F_C4B_T2F* a = &before.tl + i;
            const lkV3F_C4B_T2F* b = &sprite->getQuad().tl + i;
            expectTexCoord(b->texCoords, a->texCoords.u, a->texCoords.v);
            expectVertex(b->vertices, a->vertices.x, a->vertices.y, a->vertices.z);
        }
    }
}

TEST_F(SpriteTest, FlipActionsFlipTheSprite)
{
    LKSprite* sprite = LKSprite::createWithTexture(TestTexture::solid(4, 4, 255, 255, 255, 255));
    LKFlipX* flipX = LKFlipX::create(true);
    // Once the action is started on a target, update(1) applies it.
    flipX->startWithTarget(sprite);
    flipX->update(1);
    EXPECT_TRUE(sprite->isFlipX());
    LKFlipY* flipY = LKFlipY::create(true);
    flipY->startWithTarget(sprite);
    flipY->update(1);
    EXPECT_TRUE(sprite->isFlipY());
    // Any other node is left alone.
    LKNode* node = LKNode::create();
    flipX->startWithTarget(node);
    flipX->update(1);
}

TEST_F(SpriteTest, MissingFileGivesNoSprite)
{
    // A path that cannot be loaded, with or without a rect, and a null path each give no sprite at
    // all.
    EXPECT_EQ(LKSprite::create("no/such/image.png"), nullptr);
    EXPECT_EQ(LKSprite::create("no/such/image.png", LKRect(0, 0, 4, 4)), nullptr);
    EXPECT_EQ(LKSprite::create(nullptr), nullptr);
}

TEST_F(SpriteTest, NullTextureFallsBackToTheWhiteTexture)
{
    // Both creating with null and calling setTexture(nullptr) end on the 2-pixel-wide white
    // texture rather than on no texture.
    LKSprite* sprite = LKSprite::createWithTexture(nullptr);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 2u);
    sprite->setTexture(nullptr);
    EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 2u);
}

// Drawing

// A 2 x 2 texture: red, green on the bottom row (texture row 0 is the top of the picture).
LKTexture2D* quadrants()
{
    return TestTexture::make(
        { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 }, 2, 2, true);
}

TEST_F(SpriteTest, DrawsItsTextureTintedFlippedAndInOneCall)
{
    LKScene* scene = LKScene::create();
    LKSprite* sprite = LKSprite::createWithTexture(quadrants());
    // Scale 16 makes the 2 x 2 texture 32 x 32 pixels. With the centred anchor at (32, 32) it
    // covers 16 to 48 on each axis, so each texel is a 16-pixel square and (28, 36) lies in the
    // top-left one.
    sprite->setScale(16);
    sprite->setPosition(LKPoint(32, 32));
    scene->addChild(sprite);

    // g_uNumberOfDraws counts draw calls, so the difference shows that the sprite is drawn in a
    // single call.
    unsigned int before = g_uNumberOfDraws;
    Framebuffer frame = render(scene);
    EXPECT_EQ(g_uNumberOfDraws - before, 1u);
    // Texture row 0 (red, green) shows at the top.
    EXPECT_EQ(frame.at(28, 36), RGBA({ 255, 0, 0, 255 }));
    EXPECT_EQ(frame.at(36, 36), RGBA({ 0, 255, 0, 255 }));
    EXPECT_EQ(frame.at(28, 28), RGBA({ 0, 0, 255, 255 }));
    EXPECT_EQ(frame.at(36, 28), RGBA({ 255, 255, 255, 255 }));
    // Pixels outside the sprite keep the opaque black background.
    EXPECT_EQ(frame.at(2, 2), RGBA({ 0, 0, 0, 255 }));

    sprite->setFlipX(true);
    sprite->setColor({ 255, 0, 255 });
    // Drawn again with no new scene passed, so the changes to the sprite above must show in the
    // scene already being drawn.
    frame = render(nullptr);
    // Flipped, green sits at the top left and the magenta tint multiplies it to black. Red stays
    // red under magenta, and the white texel now at the bottom left becomes magenta.
    EXPECT_EQ(frame.at(28, 36), RGBA({ 0, 0, 0, 255 }));
    EXPECT_EQ(frame.at(36, 36), RGBA({ 255, 0, 0, 255 }));
    EXPECT_EQ(frame.at(28, 28), RGBA({ 255, 0, 255, 255 }));

    // A quarter turn puts the red texel at the top right.
    sprite->setFlipX(false);
    sprite->setColor({ 255, 255, 255 });
    // A rotation of 90 turns the sprite clockwise: the top-left red texel moves to the top right,
    // and the bottom-left blue one moves to the top left.
    sprite->setRotation(90);
    frame = render(nullptr);
    EXPECT_EQ(frame.at(36, 36), RGBA({ 255, 0, 0, 255 }));
    EXPECT_EQ(frame.at(28, 36), RGBA({ 0, 0, 255, 255 }));
}

TEST_F(SpriteTest, HalfOpacityBlendsPremultipliedOverTheBackground)
{
    LKScene* scene = LKScene::create();
    LKSprite* sprite = LKSprite::createWithTexture(TestTexture::solid(4, 4, 255, 255, 255, 255));
    sprite->setScale(8);
    sprite->setPosition(LKPoint(32, 32));
    // Opacity 128 on a premultiplied white texture makes the vertex colour 128 in every channel.
    // Drawn over the black background this gives 128, within the tolerance of 1.
    sprite->setOpacity(128);
    scene->addChild(sprite);
    Framebuffer frame = render(scene, 3);
    EXPECT_TRUE(lark::testing::rgbaNear(frame.at(32, 32), { 128, 128, 128, 255 }, 1));
}

} // namespace

namespace {

// Sprite frames

class SpriteDisplayFrameTest : public lark::testing::SceneRendererTest {
protected:
    void TearDown() override
    {
        LKAnimationCache::purgeSharedAnimationCache();
        LKSpriteFrameCache::purgeSharedSpriteFrameCache();
        SceneRendererTest::TearDown();
    }
};

TEST_F(SpriteDisplayFrameTest, RotatedFrameFromTheCacheGivesTurnedCoordinates)
{
    LKTexture2D* texture = TestTexture::solid(256, 256, 255, 255, 255, 255);
    LKSpriteFrame* frame = LKSpriteFrame::createWithTexture(
        texture, LKRect(10, 20, 30, 40), true, LKPointZero, LKSize(30, 40));
    // The frame is registered under a name so that createWithSpriteFrameName can find it in the
    // cache.
    LKSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(frame, "turned.png");
    LKSprite* sprite = LKSprite::createWithSpriteFrameName("turned.png");
    ASSERT_NE(sprite, nullptr);
    const lkV3F_C4B_T2F_Quad& quad = sprite->getQuad();
    // A turned frame gives the same coordinates as the turned rect in
    // RotatedRectTurnsItsTextureCoordinates.
    expectTexCoord(quad.bl.texCoords, 10.0f / 256, 20.0f / 256);
    expectTexCoord(quad.tl.texCoords, 50.0f / 256, 20.0f / 256);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));

    // The shown frame is checked by its values and its texture, not by being the registered
    // object.
    LKSpriteFrame* shown = sprite->displayFrame();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->getRect().equals(LKRect(10, 20, 30, 40)));
    EXPECT_TRUE(shown->isRotated());
    EXPECT_EQ(shown->getTexture(), texture);
}

TEST_F(SpriteDisplayFrameTest, TrimmedFrameOffsetsTheQuadInsideItsUntrimmedSize)
{
    LKTexture2D* texture = TestTexture::solid(64, 64, 255, 255, 255, 255);
    // A 10 x 10 region, 4 points right of centre in a 30 x 20 original.
    LKSpriteFrame* frame = LKSpriteFrame::createWithTexture(
        texture, LKRect(0, 0, 10, 10), false, LKPoint(4, 0), LKSize(30, 20));
    LKSprite* sprite = LKSprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    // The content size is the untrimmed size, not the 10 x 10 rect.
    EXPECT_TRUE(sprite->getContentSize().equals(LKSize(30, 20)));
    // The quad's offset is half the unused space plus the frame offset: x = (30 - 10) / 2 + 4 = 14
    // and y = (20 - 10) / 2 + 0 = 5.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(LKPoint(14, 5)));
    sprite->setFlipX(true);
    // Flipping X negates the frame offset, giving (30 - 10) / 2 - 4 = 6. Flipping back restores
    // 14.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(LKPoint(6, 5)));
    sprite->setFlipX(false);
    EXPECT_TRUE(sprite->getOffsetPosition().equals(LKPoint(14, 5)));
}

TEST_F(SpriteDisplayFrameTest, MissingFramesAndAnimationIndicesChangeNothing)
{
    // A null frame, an unregistered name and a null name each give no sprite.
    EXPECT_EQ(LKSprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(LKSprite::createWithSpriteFrameName("nowhere.png"), nullptr);
    EXPECT_EQ(LKSprite::createWithSpriteFrameName(nullptr), nullptr);

    LKTexture2D* texture = TestTexture::solid(64, 64, 255, 255, 255, 255);
    LKSpriteFrame* a = LKSpriteFrame::createWithTexture(texture, LKRect(0, 0, 8, 8));
    LKSpriteFrame* b = LKSpriteFrame::createWithTexture(texture, LKRect(8, 0, 16, 16));
    LKAnimation* animation = LKAnimation::create();
    animation->addSpriteFrame(a);
    animation->addSpriteFrame(b);
    LKAnimationCache::sharedAnimationCache()->addAnimation(animation, "walk");

    LKSprite* sprite = LKSprite::createWithSpriteFrame(a);
    // Index 1 picks the animation's second frame, b.
    sprite->setDisplayFrameWithAnimationName("walk", 1);
    EXPECT_TRUE(sprite->isFrameDisplayed(b));
    // -1 is below the first index, and 2 and 1000 are past the last of the two frames, so each
    // call leaves b shown.
    for (int index : { -1, 2, 1000 }) {
        sprite->setDisplayFrameWithAnimationName("walk", index);
        EXPECT_TRUE(sprite->isFrameDisplayed(b));
    }
    // An unknown animation name and a null name are ignored in the same way.
    sprite->setDisplayFrameWithAnimationName("run", 0);
    sprite->setDisplayFrameWithAnimationName(nullptr, 0);
    EXPECT_TRUE(sprite->isFrameDisplayed(b));
}

} // namespace

/*
 * Checks the grey sprite: every factory gives a sprite that uses the grey texture program, and a
 * missing image file gives null. Rendering a solid red texture reads back one flat grey at the
 * sprite's position, whatever colour or opacity the sprite takes afterwards. A grey sprite inside
 * a batch node is drawn by the batch instead, in the texture's own red.
 */
#include "SceneRenderer.h"
#include "SpriteTestSupport.h"

#include "render/LKGLProgram.h"
#include "render/LKGraySprite.h"
#include "render/LKShaderCache.h"
#include "render/LKSpriteBatchNode.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;
using lark::testing::TestTexture;

namespace {

class GraySpriteTest : public lark::testing::SceneRendererTest { };

TEST_F(GraySpriteTest, EveryCreationUsesTheGreyProgram)
{
    LKGLProgram* grey = LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureGray);
    LKTexture2D* texture = TestTexture::solid(8, 4, 255, 0, 0, 255);
    LKGraySprite* whole = LKGraySprite::createWithTexture(texture);
    ASSERT_NE(whole, nullptr);
    // The whole-texture factory sizes the sprite to the texture, 8 by 4.
    EXPECT_TRUE(whole->getContentSize().equals(LKSize(8, 4)));
    LKGraySprite* part = LKGraySprite::createWithTexture(texture, LKRect(0, 0, 2, 2));
    LKGraySprite* plain = LKGraySprite::create();
    for (LKGraySprite* s : { whole, part, plain })
        EXPECT_EQ(s->getShaderProgram(), grey);
    EXPECT_EQ(LKGraySprite::create("no/such/image.png"), nullptr);
}

TEST_F(GraySpriteTest, RedTexelReadsBackGreyWhateverTheColourAndOpacity)
{
    LKScene* scene = LKScene::create();
    LKGraySprite* sprite = LKGraySprite::createWithTexture(TestTexture::solid(4, 4, 255, 0, 0, 255));
    // Scale 8 enlarges the 4 by 4 texture so that the pixel sampled at the sprite's position falls
    // on it.
    sprite->setScale(8);
    sprite->setPosition(LKPoint(32, 32));
    scene->addChild(sprite);
    unsigned int draws = g_uNumberOfDraws;
    Framebuffer frame = render(scene);
    // The scene takes exactly one draw.
    EXPECT_EQ(g_uNumberOfDraws - draws, 1u);
    EXPECT_EQ(frame.at(32, 32), RGBA({ 76, 76, 76, 255 }));

    // Neither zero opacity nor a red colour changes the grey result.
    sprite->setOpacity(0);
    sprite->setColor({ 255, 0, 0 });
    frame = render(nullptr);
    EXPECT_EQ(frame.at(32, 32), RGBA({ 76, 76, 76, 255 }));
}

TEST_F(GraySpriteTest, InABatchItDrawsWithTheBatchProgramInColour)
{
    LKTexture2D* texture = TestTexture::solid(4, 4, 255, 0, 0, 255);
    LKScene* scene = LKScene::create();
    LKSpriteBatchNode* batch = LKSpriteBatchNode::createWithTexture(texture, 0);
    LKGraySprite* sprite = LKGraySprite::createWithTexture(texture);
    sprite->setScale(8);
    sprite->setPosition(LKPoint(32, 32));
    // Inside the batch, the batch's program draws the sprite, so the texel stays red rather than
    // grey.
    batch->addChild(sprite);
    scene->addChild(batch);
    Framebuffer frame = render(scene);
    EXPECT_EQ(frame.at(32, 32), RGBA({ 255, 0, 0, 255 }));
}

} // namespace

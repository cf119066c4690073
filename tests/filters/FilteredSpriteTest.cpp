/*
 * Tests the two filtered sprite kinds. LKFilteredSpriteWithOne draws through its filter's shader,
 * so a parameter change shows at the next frame. LKFilteredSpriteWithMulti bakes its chain into a
 * new texture when setFilters is called and then draws with the plain program. Each kind ignores
 * the other kind's setter. The tests cover program sharing through the shader cache, chain order,
 * source rectangles, rotated frames, missing sources, a filter whose shaders fail, premultiplied
 * alpha in baked textures, and draw order next to batched plain sprites.
 */
#include "FilterFixture.h"

#include "filters/LKColorFilters.h"
#include "filters/LKSharpenFilter.h"

#include "base/LKArray.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKSpriteFrame.h"
#include "scene/LKLayer.h"

#include <gtest/gtest.h>

using namespace lark;
using namespace lark::extension;
using lark::testing::Framebuffer;
using lark::testing::RGBA;
using lark::testing::rgbaNear;
using lark::testing::TestTexture;

namespace {

// Builds an LKArray of the given objects in order, sized to their count up front, because the
// filtered sprites take their chains as an LKArray.
LKArray* arrayOf(std::initializer_list<LKObject*> objects)
{
    LKArray* array = LKArray::createWithCapacity(static_cast<unsigned int>(objects.size()));
    for (LKObject* object : objects)
        array->addObject(object);
    return array;
}

// 4 x 2 texels: the left 2 x 2 red, the right 2 x 2 blue.
LKTexture2D* redAndBlue()
{
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 8; ++i) {
        // i runs over the 8 texels of a texture 4 wide, so i % 4 is the column: columns 0 and 1
        // are red and columns 2 and 3 are blue, in both rows.
        if (i % 4 < 2)
            rgba.insert(rgba.end(), { 255, 0, 0, 255 });
        else
            rgba.insert(rgba.end(), { 0, 0, 255, 255 });
    }
    return TestTexture::make(rgba, 4, 2, true);
}

class FilteredSpriteTest : public lark::testing::FilterTest { };

TEST_F(FilteredSpriteTest, FiltersOfOneKindShareOneProgram)
{
    LKGrayFilter* first = LKGrayFilter::create();
    LKGrayFilter* second = LKGrayFilter::create(0, 1, 0, 0);
    ASSERT_NE(first->getProgram(), nullptr);
    // Two gray filters with different weights still share one program: the program is per kind,
    // and the weights stay with each filter.
    EXPECT_EQ(first->getProgram(), second->getProgram());
    // The gray kind's program is cached under lkFilterShader_gray, and another kind (brightness)
    // gets a different program.
    EXPECT_EQ(LKShaderCache::sharedShaderCache()->programForKey("lkFilterShader_gray"), first->getProgram());
    EXPECT_NE(LKBrightnessFilter::create()->getProgram(), first->getProgram());
}

TEST_F(FilteredSpriteTest, AOneFilterSpriteShowsAParameterChangeAtTheNextFrame)
{
    LKBrightnessFilter* filter = LKBrightnessFilter::create();
    LKFilteredSpriteWithOne* sprite = solidSprite(4, 4, 100, 100, 100);
    sprite->setFilter(filter);
    // Brightness made with no argument leaves 100 at 100.
    EXPECT_EQ(show(sprite).at(kCentre, kCentre), RGBA({ 100, 100, 100, 255 }));
    filter->setParameter(0.2f);
    // redraw draws the same scene again without rebuilding it, so the new value reaches the shader
    // at draw time: 100 + 0.2 x 255 = 151.
    EXPECT_TRUE(rgbaNear(redraw().at(kCentre, kCentre), { 151, 151, 151, 255 }, 1));
}

TEST_F(FilteredSpriteTest, OneFilterSpriteSetsItsFilterWithSetFilterOnly)
{
    LKFilteredSpriteWithOne* sprite = solidSprite(4, 4, 255, 0, 0);
    LKGrayFilter* gray = LKGrayFilter::create();
    LKBrightnessFilter* bright = LKBrightnessFilter::create(1);
    // setFilters is ignored on the one-filter kind: no list is made, and getFilter(0) finds
    // nothing.
    sprite->setFilters(arrayOf({ gray }));
    EXPECT_EQ(sprite->getFilters(), nullptr);
    EXPECT_EQ(sprite->getFilter(0), nullptr);

    sprite->setFilter(gray);
    ASSERT_NE(sprite->getFilters(), nullptr);
    EXPECT_EQ(sprite->getFilters()->count(), 1u);
    // On this kind getFilter ignores its index: index 5 still returns the one filter.
    EXPECT_EQ(sprite->getFilter(5), gray);
    EXPECT_EQ(sprite->getShaderProgram(), gray->getProgram());
    // Once a filter is set, setFilters is still ignored and gray stays.
    sprite->setFilters(arrayOf({ bright }));
    EXPECT_EQ(sprite->getFilter(0), gray);

    sprite->setFilter(bright);
    EXPECT_EQ(sprite->getFilter(0), bright);
    EXPECT_EQ(sprite->getFilters()->count(), 1u);
    // A null filter is ignored too, so bright stays attached, and brightness 1 turns red into
    // white.
    sprite->setFilter(nullptr);
    EXPECT_EQ(sprite->getFilter(0), bright);
    EXPECT_EQ(show(sprite).at(kCentre, kCentre), RGBA({ 255, 255, 255, 255 }));

    // clearFilter drops the list and puts back the plain position-texture-colour program, so red
    // shows again.
    sprite->clearFilter();
    EXPECT_EQ(sprite->getFilters(), nullptr);
    EXPECT_EQ(sprite->getShaderProgram(),
        LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureColor));
    EXPECT_EQ(redraw().at(kCentre, kCentre), RGBA({ 255, 0, 0, 255 }));
    // Without filters it only switches to the plain program.
    sprite->clearFilter();
    EXPECT_EQ(sprite->getShaderProgram(),
        LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureColor));
}

TEST_F(FilteredSpriteTest, MultiFilterSpriteBakesItsChainInOrderAtSetFilters)
{
    LKTexture2D* red = TestTexture::solid(4, 4, 255, 0, 0, 255);
    // Weights 1, 0, 0, 0 turn red into full grey, and gains 0, 1, 1 then remove red, which gives
    // cyan. In the other order red is removed first, which leaves black, and grey of black is
    // black.
    LKGrayFilter* redAsGrey = LKGrayFilter::create(1, 0, 0, 0);
    LKRGBFilter* noRed = LKRGBFilter::create(0, 1, 1);
    struct Case {
        const char* name;
        std::initializer_list<LKObject*> chain;
        RGBA expected;
    };
    const Case cases[] = {
        { "grey, then no red", { redAsGrey, noRed }, { 0, 255, 255, 255 } },
        { "no red, then grey", { noRed, redAsGrey }, { 0, 0, 0, 255 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LKFilteredSpriteWithMulti* sprite = LKFilteredSpriteWithMulti::createWithTexture(red);
        ASSERT_NE(sprite, nullptr);
        // Before anything is baked, the content size is 0 x 0 even though the texture is 4 x 4.
        EXPECT_TRUE(sprite->getContentSize().equals(LKSize(0, 0)));
        // On the multi kind setFilter is ignored, just as setFilters is on the one-filter kind.
        sprite->setFilter(redAsGrey);
        EXPECT_EQ(sprite->getFilters(), nullptr);
        sprite->setFilters(arrayOf(c.chain));
        // Baking replaces the texture with a new one and keeps the plain program, so the sprite
        // draws with no filter shader.
        EXPECT_NE(sprite->getTexture(), red);
        EXPECT_EQ(sprite->getShaderProgram(),
            LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureColor));
        EXPECT_TRUE(sprite->getContentSize().equals(LKSize(4, 4)));
        // Unlike on the one-filter kind, getFilter uses its index here: 1 is the chain's second
        // filter, and 5, past the end, gives null.
        EXPECT_EQ(sprite->getFilter(1), *(c.chain.begin() + 1));
        EXPECT_EQ(sprite->getFilter(5), nullptr);
        EXPECT_EQ(show(sprite).at(kCentre, kCentre), c.expected);
        // Baked: later parameter changes do not show.
        noRed->setParameter(1, 1, 1);
        EXPECT_EQ(redraw().at(kCentre, kCentre), c.expected);
        noRed->setParameter(0, 1, 1);
    }
}

TEST_F(FilteredSpriteTest, MultiFilterSpriteFromARectangleFiltersAndRestoresThatRectangle)
{
    // Only the left 2 x 2 of the red-and-blue texture, the red part, is the source.
    LKFilteredSpriteWithMulti* sprite = LKFilteredSpriteWithMulti::createWithTexture(redAndBlue(), LKRect(0, 0, 2, 2));
    sprite->setFilters(arrayOf({ LKGrayFilter::create() }));
    EXPECT_TRUE(sprite->getContentSize().equals(LKSize(2, 2)));
    // At scale 16 the 2 x 2 sprite covers 32 pixels. The probes 8 pixels either side of the centre
    // fall in its two columns, and both are red turned grey: 0.299 x 255 = 76.
    Framebuffer frame = show(sprite, 16);
    EXPECT_TRUE(rgbaNear(frame.at(kCentre - 8, kCentre), { 76, 76, 76, 255 }, 1));
    EXPECT_TRUE(rgbaNear(frame.at(kCentre + 8, kCentre), { 76, 76, 76, 255 }, 1));

    // On the multi kind clearFilter restores the source rectangle, not the whole texture, so the
    // right column shows red, not blue.
    sprite->clearFilter();
    EXPECT_EQ(sprite->getFilters(), nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(LKSize(2, 2)));
    frame = redraw();
    EXPECT_EQ(frame.at(kCentre + 8, kCentre), RGBA({ 255, 0, 0, 255 }));

    // An empty chain shows the source as it is.
    sprite->setFilters(arrayOf({ LKGrayFilter::create() }));
    // An empty array set after a chain shows the source unfiltered: red, not the earlier grey.
    sprite->setFilters(LKArray::create());
    EXPECT_EQ(redraw().at(kCentre, kCentre), RGBA({ 255, 0, 0, 255 }));
}

TEST_F(FilteredSpriteTest, MultiFilterSpriteWithoutSourceOrSizeStaysAsItWas)
{
    LKFilteredSpriteWithMulti* empty = LKFilteredSpriteWithMulti::create();
    ASSERT_NE(empty, nullptr);
    // The texture of a sprite with no source, kept to compare against later.
    LKTexture2D* none = empty->getTexture();
    empty->setFilters(arrayOf({ LKGrayFilter::create() }));
    EXPECT_EQ(empty->getTexture(), none);
    // updateFilters reports false when there is no source to bake.
    EXPECT_EQ(empty->updateFilters(), false);

    // A rectangle of height 0 is treated like no source: nothing is baked, and the texture stays
    // the same as the empty sprite's.
    LKFilteredSpriteWithMulti* flat = LKFilteredSpriteWithMulti::createWithTexture(redAndBlue(), LKRect(0, 0, 4, 0));
    flat->setFilters(arrayOf({ LKGrayFilter::create() }));
    EXPECT_EQ(flat->getTexture(), none);

    // Missing files and missing frame names make the one-filter factories and the multi file
    // factory return null. The multi createWithSpriteFrameName still returns a sprite, one with no
    // source.
    EXPECT_EQ(LKFilteredSpriteWithMulti::create("no/such/image.png"), nullptr);
    EXPECT_EQ(LKFilteredSpriteWithOne::create("no/such/image.png"), nullptr);
    EXPECT_EQ(LKFilteredSpriteWithOne::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(LKFilteredSpriteWithOne::createWithSpriteFrameName("no such frame"), nullptr);
    LKFilteredSpriteWithMulti* unnamed = LKFilteredSpriteWithMulti::createWithSpriteFrameName("no such frame");
    ASSERT_NE(unnamed, nullptr);
    unnamed->setFilters(arrayOf({ LKGrayFilter::create() }));
    EXPECT_EQ(unnamed->getTexture(), none);
}

TEST_F(FilteredSpriteTest, FramesAreFilteredUpright)
{
    // The texture holds the 4 x 2 red-and-blue image turned a quarter: a 2 x 4 block, red at the top.
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 8; ++i) {
        if (i < 4)
            rgba.insert(rgba.end(), { 255, 0, 0, 255 });
        else
            rgba.insert(rgba.end(), { 0, 0, 255, 255 });
    }
    LKTexture2D* texture = TestTexture::make(rgba, 2, 4, true);
    // A rotated frame: the 4 x 2 rectangle is stored turned inside the 2 x 4 texture, with
    // original size 4 x 2.
    LKSpriteFrame* rotated
        = LKSpriteFrame::createWithTexture(texture, LKRect(0, 0, 4, 2), true, LKPoint(0, 0), LKSize(4, 2));
    // What the engine's own sprite shows of the frame is what the filtered sprite must show.
    Framebuffer expected = show(LKSprite::createWithSpriteFrame(rotated), 8);

    LKFilteredSpriteWithOne* one = LKFilteredSpriteWithOne::createWithSpriteFrame(rotated);
    ASSERT_NE(one, nullptr);
    // The one-filter sprite copies the frame into a new, upright texture, so it no longer reports
    // a rotated rectangle and its size is the frame's 4 x 2.
    EXPECT_NE(one->getTexture(), texture);
    EXPECT_FALSE(one->isTextureRectRotated());
    EXPECT_TRUE(one->getContentSize().equals(LKSize(4, 2)));
    // Brightness 0 changes no colour, so any difference from the reference can only come from
    // orientation.
    one->setFilter(LKBrightnessFilter::create(0));
    Framebuffer filtered = show(one, 8);

    LKFilteredSpriteWithMulti* multi = LKFilteredSpriteWithMulti::createWithSpriteFrame(rotated);
    multi->setFilters(arrayOf({ LKBrightnessFilter::create(0) }));
    Framebuffer baked = show(multi, 8);
    // At scale 8 the sprite is 32 pixels wide, so 12 pixels left and right of the centre fall in
    // its left and right halves.
    for (int x : { kCentre - 12, kCentre + 12 }) {
        EXPECT_EQ(filtered.at(x, kCentre), expected.at(x, kCentre)) << x;
        EXPECT_EQ(baked.at(x, kCentre), expected.at(x, kCentre)) << x;
    }
    // The two reference probes differ, so a mirrored or turned image could not pass.
    EXPECT_FALSE(expected.at(kCentre - 12, kCentre) == expected.at(kCentre + 12, kCentre));
    multi->clearFilter();
    // After clearFilter, the multi kind shows the frame upright too.
    EXPECT_EQ(redraw().at(kCentre - 12, kCentre), expected.at(kCentre - 12, kCentre));
}

// A kind whose shaders do not compile.
struct BrokenFilter : LKFilter {
    // A shader name of its own, so the failed program is not looked up under another kind's key.
    BrokenFilter() { shaderName = "lkFilterShader_broken_for_tests"; }
    // Source texts that are not shader code; the test expects no program to come from them.
    LKGLProgram* loadShader() override { return newProgram("not a shader", "nor this"); }
};

TEST_F(FilteredSpriteTest, AProgramThatCannotBeMadeLeavesTheSpriteAsItWas)
{
    // There is no create for this type, so it is made with new, autoreleased, and initProgram is
    // called by hand.
    BrokenFilter* broken = new BrokenFilter();
    broken->autorelease();
    broken->initProgram();
    EXPECT_EQ(broken->getProgram(), nullptr);
    // After the failed build, nothing is cached under its shader name.
    EXPECT_EQ(LKShaderCache::sharedShaderCache()->programForKey(broken->shaderName), nullptr);
    LKFilteredSpriteWithOne* sprite = solidSprite(4, 4, 255, 0, 0);
    LKGLProgram* plain = sprite->getShaderProgram();
    sprite->setFilter(broken);
    // setFilter keeps the sprite's plain program, and the red texel is drawn unchanged.
    EXPECT_EQ(sprite->getShaderProgram(), plain);
    EXPECT_EQ(show(sprite).at(kCentre, kCentre), RGBA({ 255, 0, 0, 255 }));
}

TEST_F(FilteredSpriteTest, BakedTexturesKeepTheirAlphaPremultiplied)
{
    // Half-transparent red over white: a baked chain that changes nothing looks as the source does.
    LKTexture2D* halfRed = TestTexture::solid(4, 4, 128, 0, 0, 128);
    // A half-transparent red texture, alpha 128 with red 128, baked through a chain that changes
    // nothing.
    LKFilteredSpriteWithMulti* sprite = LKFilteredSpriteWithMulti::createWithTexture(halfRed);
    // Brightness 0 and contrast 1 change nothing, so the baked texture must look just like the
    // source.
    sprite->setFilters(arrayOf({ LKBrightnessFilter::create(0), LKContrastFilter::create(1) }));
    Framebuffer frame = show(sprite, 8, LKLayerColor::create({ 255, 255, 255, 255 }));
    // Over white, half red gives red 255 and green and blue 255 x (1 - 128/255) = 127.
    EXPECT_TRUE(rgbaNear(frame.at(kCentre, kCentre), { 255, 127, 127, 255 }, 2));
}

TEST_F(FilteredSpriteTest, AFilteredSpriteSendsGatheredQuadsFirst)
{
    // A plain sprite drawn before the filtered one is gathered; it must reach GL before it.
    LKScene* scene = LKScene::create();
    // At scale 16 the green sprite is 64 pixels across, larger than the red one's 16 pixels at
    // scale 4, so green shows around it.
    LKSprite* below = LKSprite::createWithTexture(TestTexture::solid(4, 4, 0, 255, 0, 255));
    below->setScale(16);
    below->setPosition(LKPoint(kCentre, kCentre));
    scene->addChild(below);
    LKFilteredSpriteWithOne* above = solidSprite(4, 4, 255, 0, 0);
    above->setFilter(LKGrayFilter::create());
    above->setScale(4);
    above->setPosition(LKPoint(kCentre, kCentre));
    scene->addChild(above);
    unsigned int draws = g_uNumberOfDraws;
    Framebuffer frame = render(scene);
    // Two draw calls: the batched green quad is sent ahead of the filtered one.
    EXPECT_EQ(g_uNumberOfDraws - draws, 2u);
    // At the centre the grey of red (76) lies on top. 20 pixels right is outside the 16-pixel
    // filtered sprite, so green shows there.
    EXPECT_TRUE(rgbaNear(frame.at(kCentre, kCentre), { 76, 76, 76, 255 }, 1));
    EXPECT_EQ(frame.at(kCentre + 20, kCentre), RGBA({ 0, 255, 0, 255 }));
}

} // namespace

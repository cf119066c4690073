/*
 * Checks the colour, blur, sharpen, mask and drop-shadow filters by attaching each to a filtered
 * sprite, drawing one frame through the FilterTest fixture and probing pixels against values
 * worked out on the CPU. The main test is table-driven. Each row builds a filter and attaches it
 * to a 4 x 4 solid sprite, checks that the filter's program is the one the shader cache holds and
 * that exactly one draw call was made, then compares the centre pixel within a tolerance. The
 * other tests read back clamped parameters and values that are only set when the filter is
 * attached, check the axis along which the blurs spread a single bright texel, and check how masks
 * replace the sprite's texture.
 */
#include "FilterFixture.h"

#include "filters/LKBlurFilter.h"
#include "filters/LKColorFilters.h"
#include "filters/LKMaskFilter.h"
#include "filters/LKSharpenFilter.h"

#include "base/LKString.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKSpriteFrame.h"
#include "render/LKSpriteFrameCache.h"
#include "scene/LKLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace lark;
using namespace lark::extension;
using lark::testing::Framebuffer;
using lark::testing::RGBA;
using lark::testing::rgbaNear;
using lark::testing::TestTexture;

namespace {

// NaN input for the filters whose parameters the tests expect to end at a fixed value, for example
// brightness NaN ends at 1 and gamma NaN at 3.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Turns a channel in 0..1 into the byte the expected pixels use. The value is clamped first, so
// overshoot saturates, and then rounded to nearest: 0.5 gives lround(127.5) = 128, and 1.3 gives
// 255.
int byte(double v)
{
    return static_cast<int>(std::lround(std::min(1.0, std::max(0.0, v)) * 255));
}

// The hue turn worked out on the CPU, from the same YIQ rows as the shader.
RGBA hueTurned(RGBA in, double radians)
{
    // Channels are normalised to 0..1 so that the YIQ rows and the final clamp in byte work on one
    // scale.
    double r = in.r / 255.0, g = in.g / 255.0, b = in.b / 255.0;
    double y = 0.299 * r + 0.587 * g + 0.114 * b;
    double i = 0.595716 * r - 0.274453 * g - 0.321263 * b;
    double q = 0.211456 * r - 0.522591 * g + 0.31135 * b;
    double hue = std::atan2(q, i) - radians;
    double chroma = std::hypot(i, q);
    i = chroma * std::cos(hue);
    q = chroma * std::sin(hue);
    // The inverse rows bring the rotated colour back to RGB. byte clamps any channel that
    // overshoots 0..1, and alpha passes through unchanged.
    return { byte(y + 0.9563 * i + 0.6210 * q), byte(y - 0.2721 * i - 0.6474 * q), byte(y - 1.1070 * i + 1.7046 * q),
        in.a };
}

// One row of the main table. make builds a fresh filter for the row, texel is the colour of the
// whole 4 x 4 texture, expected is the centre pixel after drawing, and tolerance is the
// per-channel slack given to rgbaNear.
struct CatalogueCase {
    const char* name;
    std::function<LKFilter*()> make;
    RGBA texel;
    RGBA expected;
    int tolerance;
};

// Empty subclass, so these tests get the fixture's show, solidSprite and kCentre under their own
// suite name.
class FilterCatalogueTest : public lark::testing::FilterTest { };

TEST_F(FilterCatalogueTest, EachFilterDrawsItsFormulaOnAOneFilterSprite)
{
    // The hue filter takes degrees: 450 is stored as a quarter turn in radians
    // (LimitsAndStoredValues checks this), which hueTurned then applies.
    const double quarterTurn = M_PI / 2;
    // Haze at the centre pixel: texture y = (48 - 32.5) / 32, d = y x slope + distance.
    const double hazeD = (48 - 32.5) / 32 * -0.5 + 0.5;
    // Several rows rely on clamping. Contrast -1 becomes 0, which gives mid grey 128. Brightness 2
    // becomes 1, which gives white. Saturation 5 becomes 2. Haze 0.8, -0.8 becomes distance 0.5
    // and slope -0.5, so hazeD = 0.484375 x -0.5 + 0.5 = 0.2578 and green becomes (0.502 - 0.2578)
    // / 0.7422 = 0.329, byte 84. Unclamped, brightness 0.2 adds 51 to each channel: 100 becomes
    // 151.
    const CatalogueCase cases[] = {
        { "gray on red", [] { return LKGrayFilter::create(); }, { 255, 0, 0, 255 }, { 76, 76, 76, 255 }, 1 },
        { "gray of green", [] { return LKGrayFilter::create(0, 1, 0, 0); }, { 10, 200, 30, 255 },
            { 200, 200, 200, 255 }, 1 },
        { "contrast -1 is 0", [] { return LKContrastFilter::create(-1); }, { 255, 0, 40, 255 },
            { 128, 128, 128, 255 }, 1 },
        { "brightness 2 is 1", [] { return LKBrightnessFilter::create(2); }, { 0, 20, 0, 255 },
            { 255, 255, 255, 255 }, 1 },
        { "brightness 0.2", [] { return LKBrightnessFilter::create(0.2f); }, { 100, 50, 0, 255 },
            { 151, 101, 51, 255 }, 1 },
        { "saturation 5 is 2", [] { return LKSaturationFilter::create(5); }, { 200, 100, 50, 255 },
            { 255, byte(2 * 100 / 255.0 - 0.4613529), byte(2 * 50 / 255.0 - 0.4613529), 255 }, 2 },
        { "haze 0.8, -0.8 is 0.5, -0.5", [] { return LKHazeFilter::create(0.8f, -0.8f); }, { 255, 128, 0, 255 },
            { 255, byte((128 / 255.0 - hazeD) / (1 - hazeD)), 0, 255 }, 2 },
        { "hue 450 turns by minus a quarter", [] { return LKHueFilter::create(450); }, { 200, 60, 20, 255 },
            hueTurned({ 200, 60, 20, 255 }, quarterTurn), 2 },
        { "exposure 1", [] { return LKExposureFilter::create(1); }, { 100, 50, 20, 255 }, { 200, 100, 40, 255 }, 1 },
        { "gamma 2", [] { return LKGammaFilter::create(2); }, { 128, 64, 255, 255 }, { 64, 16, 255, 255 }, 1 },
        { "rgb gains", [] { return LKRGBFilter::create(0.5f, 1, 2); }, { 200, 100, 100, 255 },
            { 100, 100, 200, 255 }, 1 },
        { "NaN brightness ends at 1", [] { return LKBrightnessFilter::create(kNaN); }, { 0, 0, 0, 255 },
            { 255, 255, 255, 255 }, 1 },
        { "NaN saturation ends at 2", [] { return LKSaturationFilter::create(kNaN); }, { 128, 128, 128, 255 },
            { 128, 128, 128, 255 }, 1 },
        { "uniform under hblur", [] { return LKHBlurFilter::create(0.3f); }, { 200, 100, 50, 255 },
            { 200, 100, 50, 255 }, 1 },
        { "uniform under vblur", [] { return LKVBlurFilter::create(0.3f); }, { 200, 100, 50, 255 },
            { 200, 100, 50, 255 }, 1 },
        // The Gaussian weights sum to 0.98.
        { "uniform under gaussian hblur", [] { return LKGaussianHBlurFilter::create(200); }, { 200, 100, 50, 255 },
            { 196, 98, 49, 255 }, 1 },
        { "uniform under gaussian vblur", [] { return LKGaussianVBlurFilter::create(200); }, { 200, 100, 50, 255 },
            { 196, 98, 49, 255 }, 1 },
        { "uniform under zoom blur", [] { return LKZoomBlurFilter::create(20, 0.1f, 0.9f); }, { 200, 100, 50, 255 },
            { 200, 100, 50, 255 }, 1 },
        { "uniform under motion blur", [] { return LKMotionBlurFilter::create(2, 30); }, { 200, 100, 50, 255 },
            { 200, 100, 50, 255 }, 1 },
        { "uniform under sharpen", [] { return LKSharpenFilter::create(0.5f, 1); }, { 200, 100, 50, 255 },
            { 200, 100, 50, 255 }, 1 },
    };
    // Each row gets a new filter and a new sprite, so no parameter or program state carries over
    // between rows. SCOPED_TRACE tags any failure with the row's name.
    for (const CatalogueCase& c : cases) {
        SCOPED_TRACE(c.name);
        LKFilter* filter = c.make();
        LKFilteredSpriteWithOne* sprite = solidSprite(4, 4, c.texel.r, c.texel.g, c.texel.b, c.texel.a);
        sprite->setFilter(filter);
        // If the filter has no program, ASSERT ends the whole test, not just this row, because the
        // next checks compare against that program.
        ASSERT_NE(filter->getProgram(), nullptr);
        EXPECT_EQ(sprite->getShaderProgram(), filter->getProgram());
        // The program the filter holds must be the one the shader cache keeps under the filter's
        // shaderName.
        EXPECT_EQ(LKShaderCache::sharedShaderCache()->programForKey(filter->shaderName), filter->getProgram());
        // g_uNumberOfDraws is a running total, so the count taken before show is subtracted. A
        // one-filter sprite must draw in exactly one call.
        unsigned int draws = g_uNumberOfDraws;
        Framebuffer frame = show(sprite);
        EXPECT_EQ(g_uNumberOfDraws - draws, 1u);
        // Probes the sprite's centre. With a uniform texture, the blurs and sharpen see only equal
        // neighbours there, so the colour is unchanged except where the Gaussian weights scale it.
        EXPECT_TRUE(rgbaNear(frame.at(kCentre, kCentre), c.expected, c.tolerance));
    }
}

TEST_F(FilterCatalogueTest, LimitsAndStoredValues)
{
    // Parameters are clamped when the filter is created: brightness to -1..1 (2 becomes 1, -7
    // becomes -1), contrast -1 to 0, saturation to at most 2 and exposure to at most 10.
    EXPECT_EQ(LKBrightnessFilter::create(2)->getParameter(), 1);
    EXPECT_EQ(LKBrightnessFilter::create(-7)->getParameter(), -1);
    EXPECT_EQ(LKContrastFilter::create(-1)->getParameter(), 0);
    // NaN falls inside no range, so each filter replaces it with a fixed value: 4 for contrast, 3
    // for gamma.
    EXPECT_EQ(LKContrastFilter::create(kNaN)->getParameter(), 4);
    EXPECT_EQ(LKSaturationFilter::create(5)->getParameter(), 2);
    EXPECT_EQ(LKExposureFilter::create(11)->getParameter(), 10);
    EXPECT_EQ(LKGammaFilter::create(kNaN)->getParameter(), 3);
    // Hue is taken in degrees and stored in radians. 450 wraps to 90 degrees and is stored as
    // pi/2, while -90 is stored as -pi/2.
    EXPECT_FLOAT_EQ(LKHueFilter::create(450)->getParameter(), static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(LKHueFilter::create(-90)->getParameter(), static_cast<float>(-M_PI / 2));
    LKHazeFilter* haze = LKHazeFilter::create(0.8f, -0.8f);
    EXPECT_EQ(haze->getDistance(), 0.5f);
    EXPECT_EQ(haze->getSlope(), -0.5f);
    // A negative blur size and a NaN blur size both end at 0.
    EXPECT_EQ(LKMotionBlurFilter::create(-3, 45)->getBlurSize(), 0);
    EXPECT_EQ(LKMotionBlurFilter::create(kNaN, 45)->getBlurSize(), 0);
    // The four gray weights are read back exactly as given, in order.
    const float* weights = LKGrayFilter::create(0.3f, 0.6f, 0.1f, 0)->getWeights();
    EXPECT_EQ(std::vector<float>(weights, weights + 4), (std::vector<float> { 0.3f, 0.6f, 0.1f, 0 }));
    // With no argument, the horizontal blur's radius is 0.1.
    EXPECT_EQ(LKHBlurFilter::create()->getRadius(), 0.1f);

    // The Gaussian blurs are made at 800 and take 1024 when attached.
    LKGaussianHBlurFilter* gaussian = LKGaussianHBlurFilter::create(3);
    EXPECT_EQ(gaussian->getRadius(), 3);
    EXPECT_EQ(gaussian->getResolution(), 800);
    // Only the filter's state is read afterwards; the sprite is not kept, since attaching is what
    // sets the resolution.
    solidSprite(4, 4, 0, 0, 0)->setFilter(gaussian);
    EXPECT_EQ(gaussian->getResolution(), 1024);

    // Size-dependent values are set when the filter is attached.
    LKSharpenFilter* sharpen = LKSharpenFilter::create(0.5f, 2);
    // Sharpen has no program until it is attached, unlike the colour filters, which have one
    // straight after create.
    EXPECT_EQ(sharpen->getProgram(), nullptr);
    solidSprite(100, 50, 0, 0, 0)->setFilter(sharpen);
    // Both factors are the second create argument divided by the sprite's size: 2 / 100 = 0.02
    // across and 2 / 50 = 0.04 up.
    EXPECT_FLOAT_EQ(sharpen->getWidthFactor(), 0.02f);
    EXPECT_FLOAT_EQ(sharpen->getHeightFactor(), 0.04f);
    EXPECT_NE(sharpen->getProgram(), nullptr);

    LKMotionBlurFilter* motion = LKMotionBlurFilter::create(10, 90);
    LKFilteredSpriteWithOne* wide = solidSprite(20, 10, 0, 0, 0);
    wide->setFilter(motion);
    // EXPECT_NEAR is used because the cosine of 90 degrees in floating point is a tiny value, not
    // exactly 0.
    EXPECT_NEAR(motion->getTexelStep()[0], 0, 1e-6);
    EXPECT_FLOAT_EQ(motion->getTexelStep()[1], 0.5f);
    // A new size changes the step only when attached again.
    motion->setParameter(20, 0);
    // setParameter stores the new size and angle, but the step keeps the value worked out at the
    // last attach.
    EXPECT_FLOAT_EQ(motion->getTexelStep()[1], 0.5f);
    wide->setFilter(motion);
    EXPECT_FLOAT_EQ(motion->getTexelStep()[0], 1);
}

TEST_F(FilterCatalogueTest, AnEmptySpriteGivesNoStepInsteadOfDividingByZero)
{
    // Made with no texture, so the sprite has no size for the factors and steps to divide by.
    LKFilteredSpriteWithOne* empty = LKFilteredSpriteWithOne::create();
    ASSERT_NE(empty, nullptr);
    LKSharpenFilter* sharpen = LKSharpenFilter::create(1, 3);
    LKMotionBlurFilter* motion = LKMotionBlurFilter::create(4, 30);
    empty->setFilter(sharpen);
    // With no size, the factors and steps come out as exactly 0, not as infinity or NaN.
    EXPECT_EQ(sharpen->getWidthFactor(), 0);
    EXPECT_EQ(sharpen->getHeightFactor(), 0);
    empty->setFilter(motion);
    EXPECT_EQ(motion->getTexelStep()[0], 0);
    EXPECT_EQ(motion->getTexelStep()[1], 0);
}

TEST_F(FilterCatalogueTest, DropShadowIsOpaqueAlsoWhereTheTextureWasTransparent)
{
    // The test checks only that the shadow covers the whole quad in opaque black.
    LKDropShadowFilter* shadow = LKDropShadowFilter::create(7);
    // Alpha is 0 in every texel, so the texture itself is fully transparent.
    LKFilteredSpriteWithOne* sprite = solidSprite(4, 4, 0, 0, 0, 0);
    sprite->setFilter(shadow);
    // Over white, a transparent texel lets the white through; the shadow's black does not.
    Framebuffer frame = show(sprite, 8, LKLayerColor::create({ 255, 255, 255, 255 }));
    // Probes a diagonal 12 pixels either side of the centre. All three points lie inside the
    // 32-pixel sprite (4 texels at scale 8), so the whole quad is covered.
    for (int offset : { -12, 0, 12 })
        EXPECT_EQ(frame.at(kCentre + offset, kCentre - offset), RGBA({ 0, 0, 0, 255 }));
    // (4, 4) lies outside the sprite, so the white layer shows there unchanged.
    EXPECT_EQ(frame.at(4, 4), RGBA({ 255, 255, 255, 255 }));
}

// A black 8 x 8 texture with one grey texel at column 4, row 4 (rows from the top).
LKTexture2D* oneBrightTexel(uint8_t grey = 255)
{
    // RGBA bytes, row by row: 8 x 8 texels of 4 bytes each.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Only the texel at column 4, row 4 carries the grey. Alpha is 255 everywhere, so the
            // texels around it are opaque black.
            uint8_t v = x == 4 && y == 4 ? grey : 0;
            rgba.insert(rgba.end(), { v, v, v, 255 });
        }
    }
    return TestTexture::make(rgba, 8, 8, true);
}

TEST_F(FilterCatalogueTest, DirectionalBlursSpreadOneTexelAlongTheirAxisOnly)
{
    struct Case {
        const char* name;
        std::function<LKFilter*()> make;
        bool horizontal;
    };
    // horizontal marks the rows whose spread must run along x. A motion blur at angle 0 counts as
    // horizontal.
    const Case cases[] = {
        { "hblur", [] { return LKHBlurFilter::create(0.5f); }, true },
        { "vblur", [] { return LKVBlurFilter::create(0.5f); }, false },
        { "gaussian hblur", [] { return LKGaussianHBlurFilter::create(128); }, true },
        { "gaussian vblur", [] { return LKGaussianVBlurFilter::create(128); }, false },
        { "motion along x", [] { return LKMotionBlurFilter::create(1, 0); }, true },
    };
    // Scaled by 4, each texel covers 4 x 4 pixels; the bright one covers x 32..35, y 28..31.
    const int x = 33, y = 29;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sprite and texture for each row, so no filter or program carries over between
        // rows.
        LKFilteredSpriteWithOne* sprite = LKFilteredSpriteWithOne::createWithTexture(oneBrightTexel());
        sprite->setFilter(c.make());
        Framebuffer frame = show(sprite, 4);
        // At scale 4, four pixels is one texel. across holds the bright texel's left and right
        // neighbours, and down holds the ones above and below.
        RGBA across[] = { frame.at(x - 4, y), frame.at(x + 4, y) };
        RGBA down[] = { frame.at(x, y - 4), frame.at(x, y + 4) };
        // Along the blur's axis, each neighbour must pick up some of the bright texel (red above
        // 8). Across the axis it must stay exactly 0, so any spread off the axis fails.
        for (const RGBA& p : c.horizontal ? across : down)
            EXPECT_GT(p.r, 8) << p;
        for (const RGBA& p : c.horizontal ? down : across)
            EXPECT_EQ(p.r, 0) << p;
    }
    // A motion blur of size 0 leaves the texel where it was.
    LKFilteredSpriteWithOne* still = LKFilteredSpriteWithOne::createWithTexture(oneBrightTexel());
    // Size -3 is clamped to 0, so the texel stays fully white and its right-hand neighbour fully
    // black.
    still->setFilter(LKMotionBlurFilter::create(-3, 45));
    Framebuffer frame = show(still, 4);
    EXPECT_EQ(frame.at(x, y), RGBA({ 255, 255, 255, 255 }));
    EXPECT_EQ(frame.at(x + 4, y), RGBA({ 0, 0, 0, 255 }));
}

TEST_F(FilterCatalogueTest, SharpenLiftsAnEdge)
{
    LKFilteredSpriteWithOne* sprite = LKFilteredSpriteWithOne::createWithTexture(oneBrightTexel(100));
    // A grey of 100 between black neighbours, so both the lift and the clamp at black can be seen.
    sprite->setFilter(LKSharpenFilter::create(0.25f, 1));
    Framebuffer frame = show(sprite, 4);
    // Against black neighbours the grey texel doubles; they lose a quarter of it, clamped at black.
    EXPECT_TRUE(rgbaNear(frame.at(33, 29), { 200, 200, 200, 255 }, 1));
    EXPECT_EQ(frame.at(37, 29), RGBA({ 0, 0, 0, 255 }));
}

// A 4 x 4 mask: the left half opaque, the right half transparent.
LKTexture2D* leftHalfMask()
{
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 16; ++i) {
        // i % 4 is the column: columns 0 and 1 of each row are opaque white, and columns 2 and 3
        // are all zero, alpha included.
        uint8_t v = i % 4 < 2 ? 255 : 0;
        rgba.insert(rgba.end(), { v, v, v, v });
    }
    return TestTexture::make(rgba, 4, 4, true);
}

TEST_F(FilterCatalogueTest, MaskKeepsTheImageWhereTheMaskIsOpaque)
{
    // The mask frame is registered in the shared frame cache under a name and then looked up by
    // that name. The cache is purged at the end, so the frame does not reach other tests.
    LKSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        LKSpriteFrame::createWithTexture(leftHalfMask(), LKRect(0, 0, 4, 4)), "mask-left.png");
    LKMaskFilter* mask = LKMaskFilter::createWithSpriteFrameName(LKString::create("mask-left.png"));
    // A mask has no shader name. Instead of drawing through a filter program, it replaces the
    // sprite's texture, as the next checks show: the texture changes and the program stays the
    // plain one.
    EXPECT_EQ(mask->shaderName, nullptr);
    EXPECT_TRUE(mask->isSpriteFrame());
    LKTexture2D* red = TestTexture::solid(4, 4, 255, 0, 0, 255);
    LKFilteredSpriteWithOne* sprite = LKFilteredSpriteWithOne::createWithTexture(red);
    LKGLProgram* plain = sprite->getShaderProgram();
    sprite->setFilter(mask);
    EXPECT_NE(sprite->getTexture(), red);
    EXPECT_EQ(sprite->getShaderProgram(), plain);
    Framebuffer frame = show(sprite);
    // 8 pixels left of the centre falls in the mask's opaque half, so red shows. 8 pixels right
    // falls in its transparent half, which is expected to be black.
    EXPECT_EQ(frame.at(kCentre - 8, kCentre), RGBA({ 255, 0, 0, 255 }));
    EXPECT_EQ(frame.at(kCentre + 8, kCentre), RGBA({ 0, 0, 0, 255 }));
    LKSpriteFrameCache::purgeSharedSpriteFrameCache();
}

TEST_F(FilterCatalogueTest, AMissingMaskLeavesTheSpriteAsItWas)
{
    LKTexture2D* red = TestTexture::solid(4, 4, 255, 0, 0, 255);
    // Three ways to end up with no mask: none given, a file that does not exist, and a frame name
    // that is not in the cache.
    const std::function<LKMaskFilter*()> masks[] = {
        [] { return LKMaskFilter::create(); },
        [] { return LKMaskFilter::create(LKString::create("no/such/mask.png")); },
        [] { return LKMaskFilter::createWithSpriteFrameName(LKString::create("no such frame")); },
    };
    for (const auto& make : masks) {
        LKFilteredSpriteWithOne* sprite = LKFilteredSpriteWithOne::createWithTexture(red);
        sprite->setFilter(make());
        // In every case setFilter leaves the original texture in place.
        EXPECT_EQ(sprite->getTexture(), red);
    }
}

} // namespace

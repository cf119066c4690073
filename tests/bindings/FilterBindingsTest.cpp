/*
 * Checks the generated filter bindings from Lua. It compares the module's class table and
 * type-name table with fixed lists, then exercises constructors and setters through their
 * overloads, the filtered sprites' filter accessors, and one rendered frame. Scripts go through
 * the fixture's eval, which returns results as text, and run, which returns an error message or an
 * empty string. Objects made by create and never retained lose their native side when drainPool
 * runs, so tests that read natives later retain them first and release them at the end.
 */
#include "LuaSceneFixture.h"

#include "base/LKString.h"
#include "filters/LKBlurFilter.h"
#include "filters/LKColorFilters.h"
#include "filters/LKMaskFilter.h"
#include "filters/LKSharpenFilter.h"

#include <cmath>
#include <string>
#include <vector>

namespace lark {
// The generated module tables are read directly so they can be compared, in order, with the
// expected lists.
extern const lbind_ModuleEntry lbind_ExtensionsFilters_entries[];
extern const size_t lbind_ExtensionsFilters_entry_count;
} // namespace lark
extern const char* const lbind_ExtensionsFilters_typenames[];

using namespace lark;
using namespace lark::extension;
using namespace lark::testing;

namespace {

// Adds a way to reach the native object behind a script global, so a test can check what a script
// call stored.
class FilterBindingsTest : public LuaSceneTest {
protected:
    // The native object a global of the script holds.
    template <class T> T* global(const char* name)
    {
        lua_getglobal(L, name);
        auto* object = static_cast<LKObject*>(lbind_tousertype(L, -1, nullptr));
        // Popping before the cast leaves the Lua stack as it was, so repeated calls do not grow
        // it.
        lua_pop(L, 1);
        // Yields null when the pointer is null or the object is not a T.
        return dynamic_cast<T*>(object);
    }
};

TEST_F(FilterBindingsTest, TheUnitRegistersItsClassesUnderTheirBasesAndItsTypesInOrder)
{
    const std::vector<std::pair<std::string, std::string>> classes = {
        { "LKFilteredSprite", "LKSprite" }, { "LKFilteredSpriteWithOne", "LKFilteredSprite" },
        { "LKFilteredSpriteWithMulti", "LKFilteredSprite" }, { "LKFilter", "LKObject" },
        { "LKSingleFloatParamFilter", "LKFilter" }, { "LKBlurBaseFilter", "LKSingleFloatParamFilter" },
        { "LKHBlurFilter", "LKBlurBaseFilter" }, { "LKVBlurFilter", "LKBlurBaseFilter" },
        { "LKGaussianHBlurFilter", "LKBlurBaseFilter" }, { "LKGaussianVBlurFilter", "LKBlurBaseFilter" },
        { "LKZoomBlurFilter", "LKFilter" }, { "LKMotionBlurFilter", "LKFilter" },
        { "LKBrightnessFilter", "LKSingleFloatParamFilter" }, { "LKContrastFilter", "LKSingleFloatParamFilter" },
        { "LKDropShadowFilter", "LKFilter" }, { "LKExposureFilter", "LKSingleFloatParamFilter" },
        { "LKGammaFilter", "LKSingleFloatParamFilter" }, { "LKGrayFilter", "LKFilter" }, { "LKHazeFilter", "LKFilter" },
        { "LKHueFilter", "LKSingleFloatParamFilter" }, { "LKMaskFilter", "LKFilter" }, { "LKRGBFilter", "LKFilter" },
        { "LKSaturationFilter", "LKSingleFloatParamFilter" }, { "LKSharpenFilter", "LKFilter" },
    };
    // Pairs are built in table order and compared as whole vectors, so a reordered or extra entry
    // fails as surely as a missing one.
    std::vector<std::pair<std::string, std::string>> listed;
    for (size_t i = 0; i < lbind_ExtensionsFilters_entry_count; ++i)
        listed.emplace_back(lbind_ExtensionsFilters_entries[i].name, lbind_ExtensionsFilters_entries[i].base);
    EXPECT_EQ(listed, classes);
    for (const auto& [name, base] : classes) {
        // rawget skips any __index on _G and on the class table. The 'and' prints 'true' only when
        // '.isclass' is truthy and the class's metatable chain reaches the base's metatable;
        // otherwise it prints the failing value.
        EXPECT_EQ("true",
            eval("local c, b = rawget(_G, '" + name + "'), rawget(_G, '" + base
                + "') return rawget(c, '.isclass') and getmetatable(getmetatable(c)) == getmetatable(b)"))
            << name;
    }
    // Besides the registered classes, this list names types the bindings use but do not register
    // here, such as LKTexture2D, LKArray and LKRect; the order is fixed, not alphabetical.
    const std::vector<std::string> types = { "LKHBlurFilter", "LKTexture2D", "LKString", "LKSharpenFilter",
        "LKContrastFilter", "LKMotionBlurFilter", "LKFilteredSprite", "LKBrightnessFilter", "LKObject",
        "LKDropShadowFilter", "LKFilteredSpriteWithOne", "LKRGBFilter", "LKZoomBlurFilter", "LKVBlurFilter", "LKArray",
        "LKMaskFilter", "LKExposureFilter", "LKSaturationFilter", "LKGrayFilter", "LKBlurBaseFilter",
        "LKFilteredSpriteWithMulti", "LKGammaFilter", "LKHueFilter", "LKGaussianVBlurFilter", "LKGaussianHBlurFilter",
        "LKSprite", "LKFilter", "LKSingleFloatParamFilter", "LKRect", "LKHazeFilter", "LKSpriteFrame" };
    // The count 31 is written out rather than taken from the table, so this number and the list
    // must change together.
    EXPECT_EQ(std::vector<std::string>(lbind_ExtensionsFilters_typenames, lbind_ExtensionsFilters_typenames + 31), types);
}

TEST_F(FilterBindingsTest, FiltersFromScripts)
{
    const ScriptCase cases[] = {
        { "return LKBrightnessFilter:create(0.5).shaderName", "lkFilterShader_brightness" },
        { "return LKBrightnessFilter:create().shaderName", "lkFilterShader_brightness" },
        { "return LKMaskFilter:create().shaderName", "nil" },
        { "return LKGaussianVBlurFilter:create(2).shaderName", "lkFilterShader_gaussian_vblur" },
        { "return LKSharpenFilter:create().shaderName", "lkFilterShader_sharpen" },
        { "return getmetatable(LKHueFilter:create(90)) == getmetatable(LKHueFilter)", "true" },
        { "local f = LKZoomBlurFilter:create() f:setParameter(2, 0.1, 0.2) return f.shaderName",
            "lkFilterShader_zoom_blur" },
        // A freed filter reads as gone.
        { "freed = LKGrayFilter:create() return true", "true" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(eval(c.script), c.expected) << c.script;
    // No setter: an assignment does not reach the filter's key.
    run("named = LKGrayFilter:create() named.shaderName = 'x'");
    // Read before drainPool, since 'named' was never retained and would be freed along with
    // 'freed'.
    EXPECT_STREQ(global<LKGrayFilter>("named")->shaderName, "lkFilterShader_gray");
    // Releases the objects create left unretained, so 'freed' keeps its Lua value but loses its
    // native filter, and the next access reports an invalid self.
    drainPool();
    EXPECT_NE(run("return freed.shaderName").find("invalid 'self'"), std::string::npos);

    // Each script passes arguments no overload accepts, by count or by type, so the binding raises
    // an error naming the called function; a nil second argument is refused too.
    const char* mismatches[][2] = {
        { "LKBrightnessFilter:create(1, 2)", "create" },
        { "LKMaskFilter:create('x')", "create" },
        { "LKSharpenFilter:create(1, 2, 3, 4)", "create" },
        { "LKSharpenFilter:create():setParameter(1)", "setParameter" },
        { "LKBrightnessFilter:create():setParameter('bright')", "setParameter" },
        { "LKFilteredSpriteWithOne:create('a.png', nil)", "create" },
    };
    for (const auto& m : mismatches) {
        std::string error = run(m[0]);
        // run returns the error text, so a script that succeeded would give an empty string and
        // fail the find.
        EXPECT_NE(error.find(std::string("error in function '") + m[1] + "'"), std::string::npos) << m[0] << ": " << error;
    }
}

TEST_F(FilterBindingsTest, NumbersReachTheFiltersAsTheOverloadsSay)
{
    // Each global is retained in the same script that makes it, so its native object survives
    // until the reads below.
    ASSERT_EQ(run("sharpInt = LKSharpenFilter:create(0.5, 2.9) sharpFloat = LKSharpenFilter:create(0.5, 1, 1) "
                  "sharpSet = LKSharpenFilter:create() sharpSet:setParameter(0.25, 3) "
                  "grey = LKGrayFilter:create(0.3, 0.6, 0.1) greySet = LKGrayFilter:create() "
                  "greySet:setParameter(0, 1, 0) hue = LKHueFilter:create(450) "
                  "blur = LKHBlurFilter:create() blur:setParameter(0.4) "
                  "mask = LKMaskFilter:create(LKString:create('m.png')) mask:setIsSpriteFrame(true) "
                  "for _, k in ipairs({ 'sharpInt', 'sharpFloat', 'sharpSet', 'grey', 'greySet', 'hue', 'blur', "
                  "'mask' }) do _G[k]:retain() end"),
        "");
    LKSharpenFilter* sharpInt = global<LKSharpenFilter>("sharpInt");
    ASSERT_NE(sharpInt, nullptr);
    // The second number of create(0.5, 2.9) goes to the integer amount, so 2.9 arrives as 2, while
    // 0.5 sets the sharpness.
    EXPECT_EQ(sharpInt->getAmount(), 2);
    EXPECT_EQ(sharpInt->getSharpness(), 0.5f);
    LKSharpenFilter* sharpFloat = global<LKSharpenFilter>("sharpFloat");
    // Three numbers select another overload: the amount stays 0 and the last two set the width and
    // height factors.
    EXPECT_EQ(sharpFloat->getAmount(), 0);
    EXPECT_EQ(sharpFloat->getWidthFactor(), 1);
    EXPECT_EQ(sharpFloat->getHeightFactor(), 1);
    EXPECT_EQ(global<LKSharpenFilter>("sharpSet")->getAmount(), 3);
    // Both the three-number create and setParameter leave the fourth weight at 0.
    for (const char* name : { "grey", "greySet" }) {
        const float* weights = global<LKGrayFilter>(name)->getWeights();
        EXPECT_EQ(weights[3], 0) << name;
    }
    EXPECT_EQ(global<LKGrayFilter>("grey")->getWeights()[1], 0.6f);
    EXPECT_EQ(global<LKGrayFilter>("greySet")->getWeights()[1], 1);
    // 450 comes out as π/2: 450 − 360 = 90 degrees, a quarter turn.
    EXPECT_FLOAT_EQ(global<LKHueFilter>("hue")->getParameter(), static_cast<float>(M_PI / 2));
    EXPECT_EQ(global<LKHBlurFilter>("blur")->getRadius(), 0.4f);
    LKMaskFilter* mask = global<LKMaskFilter>("mask");
    EXPECT_TRUE(mask->isSpriteFrame());
    EXPECT_STREQ(mask->getMaskName()->getCString(), "m.png");
    // Gives back the references taken by retain in the first script.
    run("for _, k in ipairs({ 'sharpInt', 'sharpFloat', 'sharpSet', 'grey', 'greySet', 'hue', 'blur', 'mask' }) do "
        "_G[k]:release() end");
}

TEST_F(FilterBindingsTest, SpritesTakeTheirFiltersAsTheirClassSays)
{
    // A 4 x 4 opaque red image, so a sprite made from it has a content width of 4.
    writeImage("red.png", 4, 4, { 255, 0, 0, 255 });
    // A one-filter sprite returns its single filter for any index, even 5 or -1, and ignores
    // setFilters. A multi-filter sprite ignores setFilter, returns the very array it was given,
    // and counts from 0: index 1 gives the second filter and 5 gives nil. Failed loads give nil,
    // and nil filters or sprites are taken without an error.
    const ScriptCase cases[] = {
        { "local s = LKFilteredSpriteWithOne:create('red.png') local f = LKGrayFilter:create() s:setFilter(f) "
          "return s:getFilters():count(), rawequal(s:getFilter(5), f), rawequal(s:getFilter(-1), f)",
            "1 true true" },
        { "local s = LKFilteredSpriteWithOne:create('red.png') local a = LKArray:create() "
          "a:addObject(LKGrayFilter:create()) s:setFilters(a) return s:getFilters(), s:getFilter()",
            "nil nil" },
        { "local s = LKFilteredSpriteWithOne:create('red.png') s:setFilter(LKGrayFilter:create()) s:clearFilter() "
          "return s:getFilters(), s:getFilter()",
            "nil nil" },
        { "local s = LKFilteredSpriteWithMulti:create('red.png') s:setFilter(LKGrayFilter:create()) "
          "return s:getFilters()",
            "nil" },
        { "local s = LKFilteredSpriteWithMulti:create('red.png') local a = LKArray:create() "
          "local f, g = LKGrayFilter:create(), LKRGBFilter:create() a:addObject(f) a:addObject(g) s:setFilters(a) "
          "return rawequal(s:getFilters(), a), rawequal(s:getFilter(1), g), rawequal(s:getFilter(-3), f), "
          "s:getFilter(5), s:getContentSize().width",
            "true true true nil 4" },
        { "local s = LKFilteredSpriteWithMulti:create('red.png', LKRect(0, 0, 2, 3)) s:clearFilter() "
          "return s:getContentSize().height",
            "3" },
        { "return LKFilteredSpriteWithOne:create('missing.png'), LKFilteredSpriteWithMulti:create('missing.png'), "
          "LKFilteredSpriteWithOne:createWithSpriteFrameName('no such frame'), "
          "LKFilteredSpriteWithOne:createWithSpriteFrame(nil)",
            "nil nil nil nil" },
        { "local s = LKFilteredSpriteWithOne:create('red.png') s:setFilter(nil) s:setFilters(nil) "
          "LKGrayFilter:create():initSprite(nil) LKMaskFilter:create():initSprite(s) return s:getFilters()",
            "nil" },
        { "return getmetatable(LKFilteredSpriteWithMulti:createWithTexture("
          "LKTextureCache:sharedTextureCache():addImage('red.png'))) == getmetatable(LKFilteredSpriteWithMulti)",
            "true" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(eval(c.script), c.expected) << c.script;
}

TEST_F(FilterBindingsTest, ARedSpriteWithTheGrayFilterDrawsGreyFromAScript)
{
    writeImage("red.png", 4, 4, { 255, 0, 0, 255 });
    // The mask: the left half opaque, the right half transparent.
    std::vector<unsigned char> mask;
    for (int i = 0; i < 16; ++i) {
        // i walks the 16 pixels row by row, so i % 4 is the column: columns 0 and 1 are opaque
        // white, 2 and 3 all zero.
        unsigned char v = i % 4 < 2 ? 255 : 0;
        mask.insert(mask.end(), { v, v, v, v });
    }
    bundle.write("res/mask.png", fixtures::makeRgbaPng(4, 4, mask));
    // Both sprites are scaled to 16 x 16; the probes below assume each is centred on its position,
    // so the masked one's halves meet at x = 48.
    ASSERT_EQ(run("local scene = LKScene:create() "
                  "local grey = LKFilteredSpriteWithOne:create('red.png') grey:setFilter(LKGrayFilter:create()) "
                  "grey:setScale(4) grey:setPosition(LKPoint(16, 32)) scene:addChild(grey) "
                  "local masked = LKFilteredSpriteWithOne:create('red.png') "
                  "masked:setFilter(LKMaskFilter:create(LKString:create('mask.png'))) "
                  "masked:setScale(4) masked:setPosition(LKPoint(48, 32)) scene:addChild(masked) "
                  "LKDirector:sharedDirector():runWithScene(scene)"),
        "");
    Framebuffer frame = render(nullptr, 2);
    // 76 is about 0.3 × 255, the grey expected from pure red; the tolerance of 1 absorbs rounding.
    EXPECT_TRUE(rgbaNear(frame.at(16, 32), { 76, 76, 76, 255 }, 1));
    // x = 44 lies in the left half, where the mask is opaque, so the red shows unchanged.
    EXPECT_TRUE(rgbaNear(frame.at(44, 32), { 255, 0, 0, 255 }, 1));
    // x = 52 lies in the right half, where the mask is transparent and the expected pixel is
    // opaque black.
    EXPECT_TRUE(rgbaNear(frame.at(52, 32), { 0, 0, 0, 255 }, 1));
}

} // namespace

// The nine-slice sprite from Lua, over frames of coloured cells that the test puts in the frame
// cache ("cells" 30 x 30, "wide" 40 x 30).

#include "CellTexture.h"
#include "UIScriptFixture.h"

#include "render/LKSpriteFrame.h"
#include "render/LKSpriteFrameCache.h"

#include <string>

using namespace lark;
using namespace lark::testing;

namespace {

class Scale9BindingsTest : public UIScriptTest {
protected:
    // Registers both frames after the base SetUp has run, so every script in these tests can look
    // them up by name in the shared frame cache.
    void SetUp() override
    {
        UIScriptTest::SetUp();
        LKSpriteFrameCache* cache = LKSpriteFrameCache::sharedSpriteFrameCache();
        cache->addSpriteFrame(
            LKSpriteFrame::createWithTexture(makeCellTexture(3, 3, 10, 10), LKRect(0, 0, 30, 30)), "cells");
        cache->addSpriteFrame(
            LKSpriteFrame::createWithTexture(makeCellTexture(4, 3, 10, 10), LKRect(0, 0, 40, 30)), "wide");
    }

    // Purges the shared frame cache before the base TearDown so the frames added in SetUp do not
    // carry into the next test.
    void TearDown() override
    {
        LKSpriteFrameCache::purgeSharedSpriteFrameCache();
        UIScriptTest::TearDown();
    }
};

// The script keeps only function-valued metatable entries and drops names starting with '.' or
// '__'. It sorts them and moves the first, 'create', to the end, and the trailing 28 is the count.
TEST_F(Scale9BindingsTest, TheClassHasItsOwnTwentyEightNames)
{
    EXPECT_EQ("createWithInsets createWithSpriteFrame createWithSpriteFrameName getBlendFunc getCapInsets "
              "getColor getInsetBottom getInsetLeft getInsetRight getInsetTop getOpacity getOriginalSize "
              "getPreferredSize isOpacityModifyRGB resizableSpriteWithCapInsets setBlendFunc setCapInsets "
              "setColor setContentSize setInsetBottom setInsetLeft setInsetRight setInsetTop setOpacity "
              "setOpacityModifyRGB setPreferredSize setSpriteFrame create 28",
        eval("local names = {} for k, v in pairs(getmetatable(LKScale9Sprite)) do "
             "if type(v) == 'function' and k:sub(1, 1) ~= '.' and k:sub(1, 2) ~= '__' then names[#names + 1] "
             "= k end "
             "end table.sort(names) local create = table.remove(names, 1) names[#names + 1] = create "
             "return table.concat(names, ' '), #names"));
}

TEST_F(Scale9BindingsTest, CreateCutAndStretch)
{
    // In the second case the 40 x 30 'wide' frame with insets 5, 6, 7, 8 gives a centre rect at
    // (5, 6) of 40 - 5 - 7 = 28 by 30 - 6 - 8 = 16. setPreferredSize also sets the content size
    // (height 50), while setContentSize(60, 60) leaves the preferred width at 30. Opacity 300
    // reads back as 44, that is 300 - 256. The colour read before the second setColor keeps its
    // green of 2.
    const ScriptCase cases[] = {
        { "local s = LKScale9Sprite:createWithSpriteFrameName('cells', LKRect(10, 10, 10, 10)) "
          "s:setPreferredSize(LKSize(100, 50)) local p, o = s:getPreferredSize(), s:getOriginalSize() "
          "return lbind.type(s), p.width, p.height, o.width, s:getContentSize().height, "
          "s:getCapInsets().origin.x",
            "LKScale9Sprite 100 50 30 50 10" },
        { "local s = LKScale9Sprite:createWithSpriteFrameName('wide') s:setInsetLeft(5) s:setInsetTop(6) "
          "s:setInsetRight(7) s:setInsetBottom(8) local r = s:getCapInsets() "
          "return r.origin.x, r.origin.y, r.size.width, r.size.height, s:getInsetRight()",
            "5 6 28 16 7" },
        { "local s = LKScale9Sprite:createWithSpriteFrame(LKSpriteFrameCache:sharedSpriteFrameCache():"
          "spriteFrameByName('cells')) s:setContentSize(LKSize(60, 60)) local r = "
          "s:resizableSpriteWithCapInsets("
          "LKRect(5, 5, 20, 20)) return s:getPreferredSize().width, lbind.type(r), "
          "r:getCapInsets().size.width",
            "30 LKScale9Sprite 20" },
        { "local s = LKScale9Sprite:create() local b = s:getBlendFunc() s:setSpriteFrame(nil) "
          "s:setSpriteFrame(LKSpriteFrameCache:sharedSpriteFrameCache():spriteFrameByName('wide')) "
          "return b.src, b.dst, s:getOriginalSize().width",
            "1 771 40" },
        // Files that cannot be loaded give empty sprites; an unknown frame name gives nil.
        { "return lbind.type(LKScale9Sprite:create('missing.png')), "
          "LKScale9Sprite:create('missing.png', LKRect(0, 0, 4, 4)):getChildrenCount(), "
          "lbind.type(LKScale9Sprite:createWithInsets(LKRect(1, 1, 1, 1), 'missing.png')), "
          "LKScale9Sprite:createWithSpriteFrameName('nope'), LKScale9Sprite:createWithSpriteFrame(nil)",
            "LKScale9Sprite 0 LKScale9Sprite nil nil" },
        { "local s = LKScale9Sprite:createWithSpriteFrameName('cells') s:setOpacity(300) s:setColor(lkc3(1, "
          "2, 3)) "
          "local c = s:getColor() s:setColor(lkc3(4, 5, 6)) s:setOpacityModifyRGB(true) "
          "local f = lkBlendFunc() f.src = 770 f.dst = 771 s:setBlendFunc(f) "
          "return s:getOpacity(), c.g, lbind.type(c), s:isOpacityModifyRGB(), s:getBlendFunc().src",
            "44 2 lkColor3B true 770" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    // The create error is searched for inside the whole message rather than compared to it, and so
    // is the createWithInsets text below. The rect is argument 3 because self counts as 1.
    const std::string error = run("LKScale9Sprite:create(1, 2)");
    EXPECT_NE(error.find(argumentError("create", 3, "number", "LKRect")), std::string::npos) << error;
    EXPECT_NE(run("LKScale9Sprite:createWithInsets('x')").find("error in function 'createWithInsets'."),
        std::string::npos);
}

} // namespace

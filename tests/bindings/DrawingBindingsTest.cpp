/*
 * Checks the Lua bindings of the drawing nodes: shape nodes, draw nodes, clipping nodes, motion
 * streaks, progress timers and render textures. SetUp builds a 2 x 2 texture and a sprite on it
 * and publishes them to scripts as TEXTURE and SPRITE. TearDown releases the fixture's reference
 * to the texture. Each test evaluates working scripts and compares the space-joined results. It
 * then runs faulty scripts and compares the whole raised message, including the chunk prefix t:1:.
 * An empty string from run means the script raised nothing.
 */
#include "UIScriptFixture.h"

#include "TemporaryFolder.h"

#include "platform/LKFileUtilsLinux.h"
#include "render/LKDrawNode.h"
#include "render/LKRenderTexture.h"
#include "render/LKSprite.h"
#include "render/LKTexture2D.h"

#include <filesystem>
#include <string>

using namespace lark;
using namespace lark::testing;

namespace {

// Scripts see a sprite as SPRITE and a 2 x 2 texture as TEXTURE.
class DrawingBindingsTest : public UIScriptTest {
protected:
    void SetUp() override
    {
        UIScriptTest::SetUp();
        // If the base SetUp failed fatally, the engine and Lua state may be unusable, so nothing
        // more is built.
        if (HasFatalFailure())
            return;
        // 16 zero bytes hold 2 x 2 pixels at 4 bytes each, the RGBA8888 size passed below.
        const unsigned char pixels[16] = {};
        // The fixture owns this reference from new and gives it up in TearDown.
        texture = new LKTexture2D();
        ASSERT_TRUE(texture->initWithData(
            pixels, sizeof(pixels), kLKTexture2DPixelFormat_RGBA8888, 2, 2, LKSize(2, 2)));
        sprite = LKSprite::createWithTexture(texture);
        ASSERT_NE(nullptr, sprite);
        // Pushing with a type name gives scripts typed userdata, so methods such as getTexture can
        // be compared against TEXTURE by identity.
        engine->getLuaStack()->pushLKObject(texture, "LKTexture2D");
        lua_setglobal(L, "TEXTURE");
        engine->getLuaStack()->pushLKObject(sprite, "LKSprite");
        lua_setglobal(L, "SPRITE");
    }

    void TearDown() override
    {
        // The null check covers a SetUp that returned before the texture was made.
        if (texture)
            texture->release();
        UIScriptTest::TearDown();
    }

    LKTexture2D* texture = nullptr;
    LKSprite* sprite = nullptr;
};

TEST_F(DrawingBindingsTest, ShapeNodes)
{
    // A circle defaults to 32 segments and no fill. setSegments(12.7) truncates to 12, and the
    // stipple 0xF0F0 reads back as 61680. getLineColor returns a lkColor4F record whose b is the
    // 0.5 given. LKPolygonShape:create accepts nil as well as a point array.
    const ScriptCase cases[] = {
        { "local c = LKCircleShape:create(50) return lbind.type(c), c:getRadius(), c:isFill(), "
          "c:getSegments()",
            "LKCircleShape 50 false 32" },
        { "local c = LKCircleShape:create(50, true) c:setSegments(12.7) c:setAngle(30) "
          "c:setDrawLineToCenter(true) "
          "return c:isFill(), c:getSegments(), c:getAngle(), c:isDrawLineToCenter()",
            "true 12 30 true" },
        { "local c = LKCircleShape:create(5) c:setLineStipple(0xF0F0) c:setLineStippleEnabled(true) "
          "c:setLineWidth(3) c:setLineColor(lkc4f(1, 0, 0.5, 1)) local k = c:getLineColor() "
          "return c:getLineStipple(), c:isLineStippleEnabled(), c:getLineWidth(), lbind.type(k), k.b",
            "61680 true 3 lkColor4F 0.5" },
        { "local r = LKRectShape:create(LKSizeMake(10, 20)) r:setFill(true) r:setSize(LKSizeMake(3, 4)) "
          "local s = r:getSize() return r:isFill(), s.width, s.height",
            "true 3 4" },
        { "return lbind.type(LKPointShape:create())", "LKPointShape" },
        { "local a = LKPointArray:create(3) a:add(lkp(0, 0)) a:add(lkp(5, 0)) "
          "local p = LKPolygonShape:create(a) p:setFill(true) p:setClose(false) return p:isFill(), "
          "p:isClose()",
            "true false" },
        { "return lbind.type(LKPolygonShape:create(nil))", "LKPolygonShape" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    // Argument positions count the class as 1. In create(50, 1), the 1 at position 3 matches no
    // form, so it is reported as a number where no argument was expected. A lkColor4B passed where
    // lkColor4F is wanted is named by its type.
    const ScriptCase errors[] = {
        { "LKCircleShape:create(50, 1)", argumentError("create", 3, "number", "[no object]") },
        { "LKCircleShape:create()", argumentError("create", 2, "[no object]", "number") },
        { "LKRectShape:create(nil)", argumentError("create", 2, "nil", "value") },
        { "LKCircleShape:create(1):setLineColor(lkc4(1, 1, 1, 1))",
            argumentError("setLineColor", 2, "lkColor4B", "lkColor4F") },
        { "LKShapeNode.getLineWidth(nil)", "t:1: invalid 'self' in function 'getLineWidth'" },
    };
    // Exact comparison pins the full message, prefix included.
    for (const ScriptCase& c : errors)
        EXPECT_EQ(c.expected, run(c.script)) << c;
}

// A polygon reads its points from one fetched block; a count beyond the block is refused.
TEST_F(DrawingBindingsTest, DrawNodes)
{
    // fetchPoints turns the three added points into one block, and drawPolygon accepts counts 3
    // and 2 from it. A default lkBlendFunc is stored in b for the next check.
    EXPECT_EQ("",
        run("d = LKDrawNode:create() local w = lkc4f(1, 1, 1, 1) "
            "d:drawDot(lkp(1, 1), 2, w) d:drawSegment(lkp(0, 0), lkp(9, 9), 1, w) "
            "local a = LKPointArray:create(4) a:add(lkp(0, 0)) a:add(lkp(10, 0)) "
            "a:add(lkp(10, 10)) block = a:fetchPoints() "
            "d:drawPolygon(block, 3, w, 1, lkc4f(1, 0, 0, 1)) d:drawPolygon(block, 2, w, 0, w) "
            "d:setBlendFunc(lkBlendFunc()) b = d:getBlendFunc()"));
    LKDrawNode* node = global<LKDrawNode>("d");
    ASSERT_NE(nullptr, node);
    // Both blend factors of a default lkBlendFunc read back as 0 after the round trip through the
    // node.
    EXPECT_EQ("lkBlendFunc 0 0", eval("return lbind.type(b), b.src, b.dst"));
    // The block holds three points, so a count of 4 is refused. A single lkp counts as a block of
    // one, so a count of 2 is refused, while 1 succeeds below. A nil block is a plain argument
    // error, and a nil self names drawPolygon.
    const ScriptCase errors[] = {
        { "d:drawPolygon(block, 4, lkc4f(1, 1, 1, 1), 1, lkc4f(1, 1, 1, 1))",
            "t:1: count beyond the points given in function 'drawPolygon'" },
        { "d:drawPolygon(lkp(1, 1), 2, lkc4f(1, 1, 1, 1), 1, lkc4f(1, 1, 1, 1))",
            "t:1: count beyond the points given in function 'drawPolygon'" },
        { "d:drawPolygon(nil, 1, lkc4f(1, 1, 1, 1), 1, lkc4f(1, 1, 1, 1))",
            argumentError("drawPolygon", 2, "nil", "value") },
        { "d:drawDot(lkp(1, 1), 2)", argumentError("drawDot", 4, "[no object]", "lkColor4F") },
        { "LKDrawNode.drawPolygon(nil, block, 1, lkc4f(1, 1, 1, 1), 1, lkc4f(1, 1, 1, 1))",
            "t:1: invalid 'self' in function 'drawPolygon'" },
    };
    for (const ScriptCase& c : errors)
        EXPECT_EQ(c.expected, run(c.script)) << c;
    // One point with count 1 is within its block, and clear then runs on the same node.
    EXPECT_EQ("", run("d:drawPolygon(lkp(1, 1), 1, lkc4f(1, 1, 1, 1), 1, lkc4f(1, 1, 1, 1)) d:clear()"));
}

TEST_F(DrawingBindingsTest, ClippingNodes)
{
    // A new clipping node has no stencil. The stencil set from SPRITE comes back as the same
    // userdata, and create with a shape gives that shape as the stencil.
    const ScriptCase cases[] = {
        { "local c = LKClippingNode:create() local s = SPRITE local before = c:getStencil() "
          "c:setStencil(s) c:setAlphaThreshold(0.5) c:setInverted(true) "
          "return before, lbind.type(c:getStencil()), c:getStencil() == s, c:getAlphaThreshold(), "
          "c:isInverted()",
            "nil LKSprite true 0.5 true" },
        { "return lbind.type(LKClippingNode:create(LKPointShape:create()):getStencil())", "LKPointShape" },
        { "local r = LKClippingRegionNode:create(LKRectMake(0, 0, 100, 50)) local g = r:getClippingRegion() "
          "return g.size.width, g.size.height, r:isClippingEnabled()",
            "100 50 true" },
        { "local r = LKClippingRegionNode:create() r:setClippingRegion(LKRectMake(1, 2, 3, 4)) "
          "r:setClippingEnabled(false) local g = r:getClippingRegion() return g.origin.y, g.size.width, "
          "r:isClippingEnabled()",
            "2 3 false" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    // Setting the clipping region also sets the node's content size. The C++ checks read 30 by 40
    // from the second region, not 100 by 50 from the first.
    EXPECT_EQ("",
        run("region = LKClippingRegionNode:create(LKRectMake(0, 0, 100, 50)) "
            "region:setClippingRegion(LKRectMake(0, 0, 30, 40))"));
    ASSERT_NE(nullptr, global<LKNode>("region"));
    EXPECT_FLOAT_EQ(30, global<LKNode>("region")->getContentSize().width);
    EXPECT_FLOAT_EQ(40, global<LKNode>("region")->getContentSize().height);
    // Record types are checked exactly: an LKSize is refused where an LKRect is wanted.
    EXPECT_EQ(
        argumentError("create", 2, "LKSize", "LKRect"), run("LKClippingRegionNode:create(LKSizeMake(1, 1))"));
    EXPECT_EQ(
        argumentError("setStencil", 2, "number", "LKNode"), run("LKClippingNode:create():setStencil(1)"));
}

TEST_F(DrawingBindingsTest, StreaksAndProgressTimers)
{
    // Streaks go into the global table streaks so the loop below can reach them. A missing texture
    // file still makes a streak, whose texture is nil. setPercentage clamps to 0..100: 150 reads
    // as 100 and -5 as 0. A new timer is radial, and the bar type reads back as 1.
    const ScriptCase cases[] = {
        { "streaks = {} local s = LKMotionStreak:create(0.5, 1, 10, lkc3(255, 255, 255), TEXTURE) streaks[1] "
          "= s "
          "local a = s:getTexture() == TEXTURE s:setTexture(nil) return lbind.type(s), a, s:getTexture()",
            "LKMotionStreak true nil" },
        { "streaks[2] = LKMotionStreak:create(0.5, 1, 10, lkc3(255, 255, 255), 'missing.png') "
          "return streaks[2]:getTexture()",
            "nil" },
        { "local s = LKMotionStreak:create(0, 1, 10, lkc3(1, 2, 3), 'missing.png') streaks[3] = s "
          "s:setFastMode(true) "
          "s:setStartingPositionInitialized(true) s:tintWithColor(lkc3(4, 5, 6)) s:reset() "
          "s:setBlendFunc(lkBlendFunc()) "
          "return s:isFastMode(), s:isStartingPositionInitialized(), s:getBlendFunc().src",
            "true true 0" },
        { "local p = LKProgressTimer:create(SPRITE) p:setPercentage(150) local a = p:getPercentage() "
          "p:setPercentage(-5) return lbind.type(p), a, p:getPercentage(), p:getType() == "
          "kLKProgressTimerTypeRadial",
            "LKProgressTimer 100 0 true" },
        { "local p = LKProgressTimer:create(SPRITE) p:setType(kLKProgressTimerTypeBar) "
          "p:setMidpoint(lkp(0, 0.5)) p:setBarChangeRate(lkp(1, 0)) p:setReverseProgress(true) "
          "local m = p:getMidpoint() local r = p:getBarChangeRate() "
          "return p:getType(), m.x, m.y, r.x, r.y, p:isReverseDirection(), lbind.type(p:getSprite())",
            "1 0 0.5 1 0 true LKSprite" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    // Passing the class table LKNode instead of an instance is reported as class LKNode.
    const ScriptCase errors[] = {
        { "LKMotionStreak:create(0.5, 1, 10, nil, 'x')", argumentError("create", 5, "nil", "value") },
        { "LKMotionStreak:create(0.5, 1, 10, lkc3(1, 1, 1), {})",
            argumentError("create", 6, "table", "string") },
        { "LKProgressTimer:create(LKNode)", argumentError("create", 2, "class LKNode", "LKSprite") },
        { "LKProgressTimer.setPercentage(nil, 5)", "t:1: invalid 'self' in function 'setPercentage'" },
    };
    for (const ScriptCase& c : errors)
        EXPECT_EQ(c.expected, run(c.script)) << c;
    // Streaks schedule their updates; the scheduler lets go of them on cleanup.
    for (int i = 1; i <= 3; ++i) {
        // A case that failed may have left no entry. lbind_tousertype then gives null and that
        // index is skipped. The pop removes the entry and the table.
        lua_getglobal(L, "streaks");
        lua_rawgeti(L, -1, i);
        if (auto* streak = static_cast<LKObject*>(lbind_tousertype(L, -1, nullptr)))
            dynamic_cast<LKNode&>(*streak).cleanup();
        lua_pop(L, 2);
    }
}

TEST_F(DrawingBindingsTest, RenderTextures)
{
    TemporaryFolder folder;
    // Relative save names resolve into the documents path, here the temporary folder. That is why
    // named.png is looked for there.
    LKFileUtilsLinux::setDocumentsPath(folder.path());
    lua_pushstring(L, (folder / "full.png").c_str());
    lua_setglobal(L, "FULL");
    // A width of 0 gives nil, and setClearStencil(2.7) stores 2. After the last clear to red,
    // pixel (1, 1) of the default image and pixel (2, 2) of the one made with false are both red.
    // Saving succeeds for an absolute path and a plain name, but not for a name starting with ../
    // or for nil.
    const ScriptCase cases[] = {
        { "local r = LKRenderTexture:create(8, 8) return lbind.type(r), lbind.type(r:getSprite())",
            "LKRenderTexture LKSprite" },
        { "return LKRenderTexture:create(0, 8)", "nil" },
        { "local r = LKRenderTexture:create(4, 4) r:setClearFlags(16384) r:setClearColor(lkc4f(0, 1, 0, 1)) "
          "r:setClearDepth(0.5) r:setClearStencil(2.7) r:setAutoDraw(true) "
          "return r:getClearFlags(), r:getClearColor().g, r:getClearDepth(), r:getClearStencil(), "
          "r:isAutoDraw()",
            "16384 1 0.5 2 true" },
        // Every clearing form runs; the last clear leaves red, read back either way up.
        { "local r = LKRenderTexture:create(4, 4) r:beginWithClear(0, 0, 1, 1) r:endToLua() "
          "r:beginWithClear(0, 1, 0, 1, 1) r:endToLua() r:beginWithClear(1, 1, 1, 1, 1, 0) r:endToLua() "
          "r:clearDepth(1) r:clearStencil(0) r:begin() r:clear(1, 0, 0, 1) r:endToLua() "
          "local i = r:newLKImage() local j = r:newLKImage(false) local a = i:getColor4B(1, 1) "
          "local b = j:getColor4B(2, 2) local w = i:getWidth() i:release() j:release() "
          "return w, a.r, a.g, a.b, b.r",
            "4 255 0 0 255" },
        { "local r = LKRenderTexture:create(4, 4) r:beginWithClear(1, 0, 0, 1) r:endToLua() "
          "return r:saveToFile(FULL), r:saveToFile('named.png', kFmtJpg), r:saveToFile('../up.png', "
          "kFmtPng), "
          "r:saveToFile(nil)",
            "true true false false" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    // Without a pixel format the texture is RGBA8888. The third argument picks RGB565, as the two
    // checks below confirm.
    EXPECT_EQ("",
        run("plain = LKRenderTexture:create(8, 8) narrow = LKRenderTexture:create(8, 8, "
            "kLKTexture2DPixelFormat_RGB565)"));
    ASSERT_NE(nullptr, global<LKRenderTexture>("plain"));
    ASSERT_NE(nullptr, global<LKRenderTexture>("narrow"));
    EXPECT_EQ(kLKTexture2DPixelFormat_RGBA8888,
        global<LKRenderTexture>("plain")->getSprite()->getTexture()->getPixelFormat());
    EXPECT_EQ(kLKTexture2DPixelFormat_RGB565,
        global<LKRenderTexture>("narrow")->getSprite()->getTexture()->getPixelFormat());
    EXPECT_TRUE(std::filesystem::exists(folder / "full.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "named.png"));
    // Missing trailing arguments are reported at their positions. endToLua's errors name the
    // function end.
    const ScriptCase errors[] = {
        { "LKRenderTexture:create(4)", argumentError("create", 3, "[no object]", "number") },
        { "LKRenderTexture:create(4, 4):beginWithClear(1, 1, 1)",
            argumentError("beginWithClear", 5, "[no object]", "number") },
        { "LKRenderTexture:create(4, 4):saveToFile({})", argumentError("saveToFile", 2, "table", "string") },
        { "LKRenderTexture.endToLua(nil)", "t:1: invalid 'self' in function 'end'" },
    };
    for (const ScriptCase& c : errors)
        EXPECT_EQ(c.expected, run(c.script)) << c;
    // The documents path is cleared because the temporary folder is removed when the test returns.
    LKFileUtilsLinux::setDocumentsPath("");
}

} // namespace

/*
 * Drives textures, sprites, layers, the director, the scheduler and node listeners from Lua, and
 * checks what they return, raise and draw. Scripts build objects through eval, which gives the
 * returned values as space-separated text, or run, which gives the error text or an empty string.
 * Scene changes, timers, async loads and listeners act only as frames are stepped with render or
 * the scripts' drawFrame, so tests that use them step frames before reading results. Drawing is
 * checked by sampling pixels of the rendered Framebuffer in the 64 x 64 window.
 */
#include "LuaSceneFixture.h"
#include "StepUntil.h"

#include "platform/LKAccelerometer.h"
#include "platform/LKEGLView.h"
#include "render/LKTextureCache.h"
#include "render/lkGLStateCache.h"
#include "scene/LKKeypadDispatcher.h"

#include <GLES2/gl2.h>

using namespace lark;
using namespace lark::testing;

namespace {

// Opaque colours for pixel samples, compared through rgbaNear with a tolerance of 2.
constexpr lark::testing::RGBA kSceneRed { 255, 0, 0, 255 };
constexpr lark::testing::RGBA kSceneBlue { 0, 0, 255, 255 };
constexpr lark::testing::RGBA kSceneBlack { 0, 0, 0, 255 };

using TextureBindingsTest = LuaSceneTest;
using SpriteBindingsTest = LuaSceneTest;
using LayerBindingsTest = LuaSceneTest;
using DirectorBindingsTest = LuaSceneTest;
using ListenerBindingsTest = LuaSceneTest;

TEST_F(TextureBindingsTest, SynchronousLoadsLookupsAndParameters)
{
    // The 4 x 2 image is written before any script runs, so the cases below can load it by file
    // name.
    writeImage("red.png", 4, 2, { 255, 0, 0, 255 });
    // The cases share one texture cache and run in order: the fifth empties it first and the last
    // purges it. The loaded texture reports format 0 as RGBA8888 at 32 bits, 16 bits for format 2,
    // and 4294967295 for format 12. A texture held by a retained sprite survives
    // removeUnusedTextures, while one held only by the cache is dropped. addUIImage with a key
    // returns the cached texture on a second call; with a nil key it gives a texture outside the
    // cache, which the script releases itself. The default alpha format is put back so later loads
    // are unaffected.
    const ScriptCase cases[] = {
        { "local c = LKTextureCache:sharedTextureCache() local before = c:textureForKey('red.png') "
          "local t = c:addImage('red.png') "
          "return before, lbind.type(t), c:textureForKey('red.png') == t, t:getPixelsWide(), "
          "t:getPixelsHigh(), "
          "t:getContentSize().width, t:getContentSizeInPixels().height, t:stringForFormat(), "
          "t:getPixelFormat(), t:bitsPerPixelForFormat(), t:getName() > 0, t:hasMipmaps()",
            "nil LKTexture2D true 4 2 4 2 RGBA8888 0 32 true false" },
        { "local t = LKTextureCache:sharedTextureCache():addImage('red.png') "
          "return t:bitsPerPixelForFormat(2), t:bitsPerPixelForFormat(12)",
            "16 4294967295" },
        { "return LKTextureCache:sharedTextureCache():addImage('missing.png'), "
          "LKTextureCache:sharedTextureCache():addImage(nil), "
          "LKTextureCache:sharedTextureCache():addETCImage('red.png')",
            "nil nil nil" },
        { "local p = lkTexParams() p.minFilter = 9729 p.magFilter = 9728 p.wrapS = 33071 p.wrapT = 33071 "
          "local t = LKTextureCache:sharedTextureCache():addImage('red.png') t:setTexParameters(p) "
          "t:setAliasTexParameters() t:setAntiAliasTexParameters() return p.minFilter, p.wrapT",
            "9729 33071" },
        { "local c = LKTextureCache:sharedTextureCache() c:removeAllTextures() local t = "
          "c:addImage('red.png') "
          "c:removeTextureForKey(nil) c:removeTexture(nil) local kept = c:textureForKey('red.png') == t "
          "c:removeUnusedTextures() local gone = c:textureForKey('red.png') local n = "
          "c:snapshotTextures():count() "
          "c:addImage('red.png') local s = c:snapshotTextures() c:removeTextureForKey('red.png') "
          "return kept, gone, n, s:count(), lbind.type(s:allKeys()), c:textureForKey('red.png')",
            "true nil 0 1 LKArray nil" },
        { "local c = LKTextureCache:sharedTextureCache() local t = c:addImage('red.png') "
          "local s = LKSprite:createWithTexture(t) s:retain() c:removeUnusedTextures() "
          "local kept = c:textureForKey('red.png') == t s:release() return kept",
            "true" },
        { "local i = LKImage() "
          "i:initWithImageFile(LKFileUtils:sharedFileUtils():fullPathForFilename('red.png')) "
          "local c = LKTextureCache:sharedTextureCache() local keyed = c:addUIImage(i, 'ui') "
          "local loose = c:addUIImage(i, nil) local r = loose:getPixelsWide() loose:release() "
          "return c:addUIImage(i, 'ui') == keyed, c:textureForKey('ui') == keyed, r",
            "true true 4" },
        { "local old = LKTexture2D:defaultAlphaPixelFormat() LKTexture2D:setDefaultAlphaPixelFormat(6) "
          "local now = LKTexture2D:defaultAlphaPixelFormat() LKTexture2D:setDefaultAlphaPixelFormat(old) "
          "LKTexture2D:PVRImagesHavePremultipliedAlpha(false) LKTextureCache:reloadAllTextures() return now",
            "6" },
        { "local a = LKTextureCache:sharedTextureCache() LKTextureCache:purgeSharedTextureCache() "
          "local b = LKTextureCache:sharedTextureCache() return a == b, b:snapshotTextures():count()",
            "false 0" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
    // addImageAsync's handler is argument 3 because self counts as 1: a number is rejected as not
    // a function, and nil as no value. A dot call with nil self names 'self' as the bad argument.
    const ScriptCase errors[] = {
        { "LKTextureCache:sharedTextureCache():addImageAsync('red.png', 1)",
            argumentError("addImageAsync", 3, "number", "[not function]") },
        { "LKTextureCache:sharedTextureCache():addImageAsync('red.png', nil)",
            argumentError("addImageAsync", 3, "nil", "value") },
        { "lkTexParams().minFilter = 'x'",
            "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n" },
        { "LKTextureCache:sharedTextureCache():addImage('red.png'):setTexParameters(nil)",
            "t:1: invalid 'params' in function 'setTexParameters'" },
        { "LKTextureCache.addImage(nil, 'red.png')", "t:1: invalid 'self' in function 'addImage'" },
    };
    for (const ScriptCase& c : errors) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
}

TEST_F(TextureBindingsTest, ParametersReachTheGLTexture)
{
    writeImage("red.png", 4, 4, { 255, 0, 0, 255 });
    // GL parameter values expected to read back from the texture after each script.
    struct Case {
        const char* script;
        GLint minFilter, magFilter, wrapS, wrapT;
    } cases[] = {
        { "local p = lkTexParams:new() local zero = p.minFilter + p.magFilter + p.wrapS + p.wrapT "
          "p.minFilter = 9728 p.magFilter = 9728 p.wrapS = 33071 p.wrapT = 10497 t:setTexParameters(p) "
          "p:delete() "
          "return zero",
            GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_REPEAT },
        { "t:setAntiAliasTexParameters() return 0", GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_REPEAT },
        { "t:setAliasTexParameters() return 0", GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_REPEAT },
    };
    // Every case loads 'red.png' through the cache and gets the same texture, so the wrap modes
    // set by the first case remain while the later cases change only the filters: anti-alias gives
    // linear, alias gives nearest. Each script returns 0. The first returns the sum of a fresh
    // lkTexParams' four fields, so any nonzero default fails it.
    for (const Case& c : cases) {
        EXPECT_EQ(
            "0", eval(std::string("t = LKTextureCache:sharedTextureCache():addImage('red.png') ") + c.script))
            << c.script;
        // The GL name travels through a Lua global and is read off the stack, since eval returns
        // only text.
        ASSERT_EQ("", run("name = t:getName()"));
        lua_getglobal(L, "name");
        GLuint name = static_cast<GLuint>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        // The texture is bound with raw GL, outside the engine's state cache. The cache is
        // invalidated afterwards so it is not left recording another texture as bound.
        glBindTexture(GL_TEXTURE_2D, name);
        lkGLInvalidateStateCache();
        GLint values[4] = {};
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &values[0]);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &values[1]);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &values[2]);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &values[3]);
        EXPECT_EQ(values[0], c.minFilter) << c.script;
        EXPECT_EQ(values[1], c.magFilter) << c.script;
        EXPECT_EQ(values[2], c.wrapS) << c.script;
        EXPECT_EQ(values[3], c.wrapT) << c.script;
    }
}

TEST_F(TextureBindingsTest, AsyncHandlersRunOnceOnTheMainThread)
{
    writeImage("a.png", 2, 2, { 0, 255, 0, 255 });
    // A cached path: the handler runs before addImageAsync returns.
    EXPECT_EQ("addImageAsync LKTexture2D true 1",
        eval("local c = LKTextureCache:sharedTextureCache() local t = c:addImage('a.png') log = {} "
             "c:addImageAsync('a.png', function(name, tex) log[#log + 1] = name .. ' ' .. lbind.type(tex) .. "
             "' ' "
             ".. tostring(tex == t) end) return log[1], #log"));

    // A path not yet cached: the handler runs from a later frame, exactly once per call.
    writeImage("b.png", 2, 2, { 0, 0, 255, 255 });
    // Both calls are only queued, so #log is still 0. The handler's first argument is the string
    // 'addImageAsync', not the path, as the first check also shows.
    EXPECT_EQ("0",
        eval("log = {} local c = LKTextureCache:sharedTextureCache() "
             "c:addImageAsync('b.png', function(name, tex) log[#log + 1] = name .. ' ' .. "
             "tex:getPixelsWide() end) "
             "c:addImageAsync('b.png', function(name, tex) log[#log + 1] = 'second' end) return #log"));
    // Frames are rendered until no async request is pending, then three more so the finished loads
    // reach their handlers. Each handler runs once, in the order the calls were made.
    EXPECT_TRUE(stepUntil([] { return LKTextureCache::pendingAsyncRequests() == 0; }, [&] { render(nullptr); }));
    render(nullptr, 3);
    EXPECT_EQ("2 addImageAsync 2 second true",
        eval("return #log, log[1], log[2], LKTextureCache:sharedTextureCache():textureForKey('b.png') ~= "
             "nil"));
}

TEST_F(SpriteBindingsTest, SpritesFramesAndBatchesDraw)
{
    writeImage("red.png", 8, 8, { 255, 0, 0, 255 });
    writeImage("blue.png", 8, 8, { 0, 0, 255, 255 });
    // A red sprite in the lower left, a blue one from a frame in a batch node in the upper right.
    eval("local scene = LKScene:create() "
         "local s = LKSprite:create('red.png') s:setPosition(16, 16) scene:addChild(s) "
         "local t = LKTextureCache:sharedTextureCache():addImage('blue.png') "
         "local f = LKSpriteFrame:createWithTexture(t, LKRect(0, 0, 8, 8)) "
         "LKSpriteFrameCache:sharedSpriteFrameCache():addSpriteFrame(f, 'blue') "
         "local batch = LKSpriteBatchNode:createWithTexture(t) "
         "batch:addChild(LKSprite:createWithSpriteFrameName('blue')) batch:setPosition(48, 48) "
         "scene:addChild(batch) "
         "LKDirector:sharedDirector():runWithScene(scene) drawFrame()");
    // Samples the red sprite at its position (16, 16), the blue batch sprite at (48, 48), and the
    // background at (32, 32) between them.
    Framebuffer frame = render(nullptr);
    EXPECT_TRUE(rgbaNear(frame.at(16, 16), kSceneRed, 2));
    EXPECT_TRUE(rgbaNear(frame.at(48, 48), kSceneBlue, 2));
    EXPECT_TRUE(rgbaNear(frame.at(32, 32), kSceneBlack, 2));

    // An unloadable file or unknown frame name gives nil, while LKSprite:create() with no file
    // still gives a sprite. setTextureRect changes the content size, here to 2. With two frames at
    // 0.25 the animation lasts 0.5. The copy is taken before setLoops(3) and keeps 1 loop, and
    // copied:release() returns nothing, so it adds no field. A delay set on a frame after
    // LKAnimation:create leaves getTotalDelayUnits at 2, the 1 + 1 counted at creation. The atlas
    // node made with new has no atlas and 0 quads until initWithTileFile, and is freed with
    // delete.
    const ScriptCase cases[] = {
        { "return LKSprite:create() ~= nil, LKSprite:create('missing.png'), "
          "LKSprite:createWithSpriteFrameName('nope'), LKGraySprite:create('missing.png')",
            "true nil nil nil" },
        { "local s = LKSprite:create('red.png', LKRect(0, 0, 4, 2)) local r = s:getTextureRect() "
          "return lbind.type(s), r.size.width, r.size.height, "
          "s:getDisplayFrame():getRect():equals(s:displayFrame():getRect()), "
          "s:isFrameDisplayed(s:displayFrame()), lbind.type(s:getTexture())",
            "LKSprite 4 2 true true LKTexture2D" },
        { "local s = LKSprite:create('red.png') s:setFlipX(true) s:setDirty(true) s:setTextureRect(LKRect(1, "
          "1, 2, 2)) "
          "local b = s:getBlendFunc() return s:isFlipX(), s:isFlipY(), s:isDirty(), "
          "s:getContentSize().width, "
          "b.src, b.dst, s:isTextureRectRotated()",
            "true false true 2 1 771 false" },
        { "local g = LKGraySprite:create('red.png') return lbind.type(g), "
          "lbind.type(LKGraySprite:createWithTexture(g:getTexture(), LKRect(0, 0, 1, 1)))",
            "LKGraySprite LKGraySprite" },
        { "local f = LKSpriteFrame:create('red.png', LKRect(0, 0, 4, 4), true, lkp(1, 2), LKSize(6, 6)) "
          "local o, s = f:getOffset(), f:getOriginalSize() f:setRotated(false) "
          "return f:getRect().size.width, o.x, o.y, s.width, f:isRotated(), lbind.type(f:getTexture())",
            "4 1 2 6 false LKTexture2D" },
        { "return LKSpriteFrameCache:sharedSpriteFrameCache():spriteFrameByName('nothing')", "nil" },
        { "local b = LKSpriteBatchNode:create('red.png') local s = LKSprite:create('red.png') b:addChild(s) "
          "return s:getAtlasIndex(), b:getBlendFunc().src, "
          "b:atlasIndexForChild(s, 0), lbind.type(b:getTexture())",
            "0 1 0 LKTexture2D" },
        { "local t = LKTextureCache:sharedTextureCache():addImage('red.png') "
          "local frames = LKArray:create() frames:addObject(LKSpriteFrame:createWithTexture(t, LKRect(0, 0, "
          "4, 4))) "
          "frames:addObject(LKSpriteFrame:createWithTexture(t, LKRect(4, 4, 4, 4))) "
          "local a = LKAnimation:createWithSpriteFrames(frames) local b = "
          "LKAnimation:createWithSpriteFrames(frames, 0.25) "
          "local copied = b:copy() b:setLoops(3) local d, l = copied:getDelayPerUnit(), copied:getLoops() "
          "return a:getDelayPerUnit(), a:getFrames():count(), b:getDuration(), "
          "d, l, copied ~= b, lbind.type(a:getFrames():objectAtIndex(0)), copied:release()",
            "0 2 0.5 0.25 1 true LKAnimationFrame" },
        { "local t = LKTextureCache:sharedTextureCache():addImage('red.png') local a = LKAnimation:create() "
          "a:addSpriteFrameWithTexture(t, LKRect(0, 0, 2, 2)) a:addSpriteFrameWithFileName('red.png') "
          "local once = LKAnimation:create(a:getFrames(), 0.1) local f = once:getFrames():objectAtIndex(1) "
          "f:setDelayUnits(2) "
          "LKAnimationCache:sharedAnimationCache():addAnimation(once, 'walk') "
          "local found = LKAnimationCache:sharedAnimationCache():animationByName('walk') == once "
          "LKAnimationCache:sharedAnimationCache():removeAnimationByName('walk') "
          "return once:getLoops(), found, LKAnimationCache:sharedAnimationCache():animationByName('walk'), "
          "f:getDelayUnits(), once:getTotalDelayUnits(), lbind.type(f:getSpriteFrame())",
            "1 true nil 2 2 LKSpriteFrame" },
        { "local a = LKAtlasNode:new() local empty, q = a:getTextureAtlas(), a:getQuadsToDraw() "
          "local ok = a:initWithTileFile('red.png', 2, 2, 4) local atlas = lbind.type(a:getTextureAtlas()) "
          "a:setColor(lkc3(255, 0, 0)) local c = a:getColor() a:setColor(LKAtlasNode:create('red.png', 2, 2, "
          "4):getColor()) "
          "a:delete() return empty, q, ok, atlas, lbind.type(c), c.r",
            "nil 0 true LKTextureAtlas lkColor3B 255" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
    // A sprite that only the frame's pool held, gone at the end of the frame.
    ASSERT_EQ("", run("dead = LKSprite:create()"));
    drainPool();
    // LKNode's getColor returns a const lkColor3B, which setColor refuses. Positions count self,
    // so LKSprite:create's rect is argument 3, and a dot call passes the file name as self.
    const ScriptCase errors[] = {
        { "LKSprite:create('red.png', 5)", argumentError("create", 3, "number", "LKRect") },
        { "LKSprite.create('red.png')", argumentError("create", 1, "string", "LKSprite") },
        { "LKAtlasNode:create('red.png', 2, 2, 4):setColor(LKNode:create():getColor())",
            argumentError("setColor", 2, "const lkColor3B", "lkColor3B") },
        { "dead:getDisplayFrame()",
            "t:1: invalid 'self' in function 'displayFrame'" },
        { "LKSprite:create():getDisplayFrame(1)",
            argumentError("getDisplayFrame", 2, "number", "[no object]") },
        { "LKSpriteFrame:create('red.png')", argumentError("create", 3, "[no object]", "LKRect") },
    };
    for (const ScriptCase& c : errors) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
}

TEST_F(SpriteBindingsTest, SheetsAndCachesFromScripts)
{
    writeImage("sheet.png", 8, 8, { 255, 0, 0, 255 });
    writeImage("blue.png", 8, 8, { 0, 0, 255, 255 });
    // One frame list, 'a' at (0,0) sized 4 x 4 and 'b' at (4,4) sized 2 x 2, is written under
    // three plist names. The cases can then load, remove and reload sheets by different files.
    const std::string frames
        = "<key>frames</key><dict>"
          "<key>a</key><dict><key>frame</key><string>{{0,0},{4,4}}</string>"
          "<key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{4,4}</string></dict>"
          "<key>b</key><dict><key>frame</key><string>{{4,4},{2,2}}</string>"
          "<key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{2,2}</string></dict>"
          "</dict><key>metadata</key><dict><key>format</key><integer>1</integer></dict>";
    for (const char* name : { "sheet.plist", "other.plist", "third.plist" })
        bundle.write(std::string("res/") + name,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + frames
                + "</dict></plist>\n");
    // Frames from 'sheet.plist' take 'sheet.png', while 'other.plist' given 'blue.png' takes that
    // texture instead. Removing frames by file, by name or by texture leaves spriteFrameByName
    // returning nil. After a purge the old cache's Lua value raises invalid 'self'. Showing frame
    // 1 of 'run' gives frame b, origin 4 and width 2, and setting frame a back restores width 4.
    const ScriptCase cases[] = {
        { "local c = LKSpriteFrameCache:sharedSpriteFrameCache() c:addSpriteFramesWithFile('sheet.plist') "
          "local a = c:spriteFrameByName('a') local s = LKSprite:createWithSpriteFrameName('b') "
          "return a:getRect().size.width, lbind.type(s), s:getContentSize().width, "
          "a:getTexture() == LKTextureCache:sharedTextureCache():addImage('sheet.png')",
            "4 LKSprite 2 true" },
        { "local c = LKSpriteFrameCache:sharedSpriteFrameCache() c:removeSpriteFrames() "
          "c:addSpriteFramesWithFile('other.plist', 'blue.png') local viaName = "
          "c:spriteFrameByName('a'):getTexture() "
          "c:removeSpriteFramesFromFile('other.plist') local gone = c:spriteFrameByName('a') "
          "local t = LKTextureCache:sharedTextureCache():addImage('sheet.png') "
          "c:addSpriteFramesWithFile('third.plist', t) local viaTexture = "
          "c:spriteFrameByName('b'):getTexture() == t "
          "c:removeSpriteFrameByName('b') local b = c:spriteFrameByName('b') "
          "c:removeSpriteFramesFromTexture(t) "
          "return viaName == LKTextureCache:sharedTextureCache():addImage('blue.png'), gone, viaTexture, b, "
          "c:spriteFrameByName('a')",
            "true nil true nil nil" },
        // The purged cache is gone with its Lua value; the next one starts empty.
        { "local old = LKSpriteFrameCache:sharedSpriteFrameCache() "
          "old:addSpriteFramesWithFile('sheet.plist') "
          "LKSpriteFrameCache:purgeSharedSpriteFrameCache() local new = "
          "LKSpriteFrameCache:sharedSpriteFrameCache() "
          "local ok, message = pcall(old.spriteFrameByName, old, 'a') "
          "return new:spriteFrameByName('a'), ok, message",
            "nil false invalid 'self' in function 'spriteFrameByName'" },
        { "local c = LKSpriteFrameCache:sharedSpriteFrameCache() c:addSpriteFramesWithFile('sheet.plist') "
          "local frames = LKArray:create() frames:addObject(c:spriteFrameByName('a')) "
          "frames:addObject(c:spriteFrameByName('b')) "
          "LKAnimationCache:sharedAnimationCache():addAnimation(LKAnimation:createWithSpriteFrames(frames, "
          "0.1), 'run') "
          "local s = LKSprite:createWithSpriteFrameName('a') s:setDisplayFrameWithAnimationName('run', 1) "
          "local shown = s:getTextureRect() s:setDisplayFrame(c:spriteFrameByName('a')) "
          "return shown.origin.x, shown.size.width, s:getTextureRect().size.width",
            "4 2 4" },
        { "local old = LKAnimationCache:sharedAnimationCache() LKAnimationCache:purgeSharedAnimationCache() "
          "local ok, message = pcall(old.animationByName, old, 'run') "
          "return LKAnimationCache:sharedAnimationCache():animationByName('run'), ok, message",
            "nil false invalid 'self' in function 'animationByName'" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

TEST_F(LayerBindingsTest, ColourAndGradientLayersDraw)
{
    // A full blue layer with a 32 x 64 red one over its left half, so x 10 falls in the red and x
    // 50 in the blue.
    eval("local scene = LKScene:create() scene:addChild(LKLayerColor:create(lkc4(0, 0, 255, 255))) "
         "local half = LKLayerColor:create(lkc4(255, 0, 0, 255), 32, 64) scene:addChild(half) "
         "LKDirector:sharedDirector():runWithScene(scene)");
    Framebuffer frame = render(nullptr, 2);
    EXPECT_TRUE(rgbaNear(frame.at(10, 10), kSceneRed, 2));
    EXPECT_TRUE(rgbaNear(frame.at(50, 10), kSceneBlue, 2));

    // A layer created without arguments takes the 64 x 64 window size with colour 0 and opacity 0.
    // getVector returns a copy, so setting v.x leaves the gradient's x at 0; its default y is -1,
    // and the end opacity 128 comes from the end colour's alpha. switchTo(1) takes the first layer
    // out of the multiplex and puts the second in. createWithArray on an empty array gives nil,
    // and setKeypadEnabled(nil) switches the keypad off.
    const ScriptCase cases[] = {
        { "local l = LKLayerColor:create() local s = l:getContentSize() local c = l:getColor() "
          "return s.width, s.height, c.r, l:getOpacity()",
            "64 64 0 0" },
        { "local l = LKLayerColor:create(lkc4(1, 2, 3, 4), 100, 50) l:changeWidth(20) local w = "
          "l:getContentSize().width "
          "l:changeWidthAndHeight(7, 8) local s = l:getContentSize() l:setColor(lkc3(9, 9, 9)) "
          "l:setOpacity(200) "
          "return w, s.width, s.height, l:getColor().r, l:getOpacity(), l:isOpacityModifyRGB(), "
          "l:getBlendFunc().dst",
            "20 7 8 9 200 false 771" },
        { "local g = LKLayerGradient:create(lkc4(255, 0, 0, 255), lkc4(0, 0, 255, 128)) local v = "
          "g:getVector() "
          "v.x = 5 local same = g:getVector().x g:setStartOpacity(128) g:setEndColor(lkc3(1, 2, 3)) "
          "g:setStartColor(g:getEndColor()) g:setCompressedInterpolation(false) "
          "return v.y, same, g:getStartOpacity(), g:getEndOpacity(), g:getStartColor().b, "
          "g:isCompressedInterpolation(), lbind.type(g:getStartColor())",
            "-1 0 128 128 3 false lkColor3B" },
        { "local a, b = LKLayer:create(), LKLayer:create() local m = LKLayerMultiplex:createWithLayer(a) "
          "m:addLayer(b) local first = a:getParent() == m m:switchTo(1) "
          "return first, a:getParent(), b:getParent() == m, lbind.type(m), "
          "LKLayerMultiplex:createWithArray(LKArray:create())",
            "true nil true LKLayerMultiplex nil" },
        { "local l = LKLayer:create() l:setKeypadEnabled(true) l:setAccelerometerEnabled(true) "
          "l:setAccelerometerInterval(0.5) local k = l:isKeypadEnabled() l:setKeypadEnabled(nil) "
          "return k, l:isKeypadEnabled(), l:isAccelerometerEnabled()",
            "true false true" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
    // LKLayerColor:create with a colour and width but no height fails at argument 4, the missing
    // height.
    const ScriptCase errors[] = {
        { "LKLayerColor:create(lkc4(1, 1, 1, 1), 100)", argumentError("create", 4, "[no object]", "number") },
        { "LKLayerColor:create():setColor(LKNode:create():getColor())",
            argumentError("setColor", 2, "const lkColor3B", "lkColor3B") },
        { "LKLayerColor:create():setColor(nil)", argumentError("setColor", 2, "nil", "value") },
        { "LKLayer.setAccelerometerInterval(nil, 1)",
            "t:1: invalid 'self' in function 'setAccelerometerInterval'" },
    };
    for (const ScriptCase& c : errors) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
}

TEST_F(DirectorBindingsTest, SceneStackSwitchesAtTheNextFrame)
{
    // The cases share the globals d, a, b and c and must run in order, and each scene change shows
    // only after drawFrame. popScene with nothing running, nil scenes, and a stack level above the
    // depth all leave the running scene as it was. After pushScene the covered scene stops
    // running, and replaceScene stops the scene it replaces.
    const ScriptCase cases[] = {
        { "local d = LKDirector:sharedDirector() d:replaceScene(LKScene:create()) d:popScene() drawFrame() "
          "return d:getRunningScene()",
            "nil" },
        { "d = LKDirector:sharedDirector() a, b, c = LKScene:create(), LKScene:create(), LKScene:create() "
          "d:runWithScene(a) local before = d:getRunningScene() drawFrame() "
          "return before, d:getRunningScene() == a, lbind.type(d), d == LKDirector:sharedDirector()",
            "nil true LKDirector true" },
        { "d:pushScene(b) local still = d:getRunningScene() == a drawFrame() return still, "
          "d:getRunningScene() == b, "
          "a:isRunning(), b:isRunning()",
            "true true false true" },
        { "d:replaceScene(c) drawFrame() return d:getRunningScene() == c, b:isRunning()", "true false" },
        { "d:popScene() drawFrame() return d:getRunningScene() == a, a:isRunning()", "true true" },
        { "d:pushScene(b) drawFrame() d:popToRootScene() drawFrame() return d:getRunningScene() == a",
            "true" },
        { "d:popToSceneStackLevel(5) drawFrame() return d:getRunningScene() == a", "true" },
        { "d:replaceScene(nil) d:pushScene(nil) drawFrame() return d:getRunningScene() == a", "true" },
        // A transition is a scene wherever one is checked.
        { "local n = LKNode:create() a:addChild(n) return n:getScene() == a, a:getScene(), "
          "LKNode:create():getScene()",
            "true nil nil" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

TEST_F(DirectorBindingsTest, GettersSettersAndRunState)
{
    // The window is 64 x 64, and pixel width over point width equals the content scale factor.
    // pause drops the interval to 0.25 and resume restores 1/30. convertToGL flips y within the
    // 64-point height, turning (10, 0) into (10, 64), and convertToUI reverses it. Unset
    // configuration keys give nil, the supplied default, 0 or false, and the string object '7'
    // reads as the number 7.
    const ScriptCase cases[] = {
        { "local d = LKDirector:sharedDirector() local s, p = d:getWinSize(), d:getWinSizeInPixels() "
          "return s.width, s.height, p.width / s.width == d:getContentScaleFactor(), lbind.type(s)",
            "64 64 true LKSize" },
        { "local d = LKDirector:sharedDirector() d:setAnimationInterval(1 / 30) local i = "
          "d:getAnimationInterval() "
          "d:pause() local paused, pi = d:isPaused(), d:getAnimationInterval() d:resume() "
          "return paused, pi, d:isPaused(), d:getAnimationInterval() == i",
            "true 0.25 false true" },
        { "local d = LKDirector:sharedDirector() local g = d:convertToGL(lkp(10, 0)) local u = "
          "d:convertToUI(g) "
          "return g.x, g.y, u.x, u.y",
            "10 64 10 0" },
        { "local d = LKDirector:sharedDirector() d:setDisplayStats(true) local on = d:isDisplayStats() "
          "d:setDisplayStats(false) d:setNextDeltaTimeZero(true) d:setProjection(kLKDirectorProjection2D) "
          "return on, d:isNextDeltaTimeZero(), d:getProjection(), type(d:getTotalFrames()), "
          "type(d:getDeltaTime())",
            "true true 0 number number" },
        { "local d = LKDirector:sharedDirector() return d:getScheduler() == d:getScheduler(), "
          "lbind.type(d:getScheduler()), lbind.type(d:getActionManager()), "
          "lbind.type(d:getTouchDispatcher()), "
          "lbind.type(d:getKeypadDispatcher()), lbind.type(d:getOpenGLView()), d:getNotificationNode(), "
          "d:getRunningScene()",
            "true LKScheduler LKActionManager LKTouchDispatcher LKKeypadDispatcher LKEGLView nil nil" },
        { "local d = LKDirector:sharedDirector() local n = LKNode:create() d:setNotificationNode(n) "
          "local same = d:getNotificationNode() == n d:setNotificationNode(nil) d:setEnableTouchMove(false) "
          "d:setEnableTouchMove(true) return same",
            "true" },
        { "local s, n = LKDirector:sharedDirector():getScheduler(), LKNode:create() "
          "s:scheduleUpdateForTarget(n, 0, false) s:pauseTarget(n) local p = s:isTargetPaused(n) "
          "s:resumeTarget(n) "
          "local r = s:isTargetPaused(n) s:unscheduleUpdateForTarget(n) s:unscheduleAllWithMinPriority(1) "
          "return p, r",
            "true false" },
        { "local d = LKDirector:sharedDirector() local v, o = d:getVisibleSize(), d:getVisibleOrigin() "
          "return v.width, v.height, o.x, o.y",
            "64 64 0 0" },
        { "local c = LKConfiguration:sharedConfiguration() c:gatherGPUInfo() "
          "return c:getMaxTextureSize() > 0, type(c:supportsNPOT()), c:getCString('none'), "
          "c:getCString('none', 'd'), "
          "c:getNumber('none'), c:getBool('none'), c:getObject('none'), "
          "c:checkForGLExtension('no_such_extension')",
            "true boolean nil d 0 false nil false" },
        { "local c = LKConfiguration:sharedConfiguration() c:setObject('k', LKString:create('7')) "
          "c:setObject('b', LKBool:create(true)) "
          "return lbind.type(c:getObject('k')), c:getNumber('k'), c:getCString('k'), c:getBool('b'), "
          "c:getCString(nil), c == LKConfiguration:sharedConfiguration()",
            "LKString 7 7 true nil true" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
    // A nil self reports the bound name 'end', while a wrong object type reports 'endToLua'.
    // scheduleScriptFunc needs the function at position 2 and the paused flag at 4.
    const ScriptCase errors[] = {
        { "LKDirector.endToLua(nil)", "t:1: invalid 'self' in function 'end'" },
        { "LKDirector.endToLua(LKScene:create())", argumentError("endToLua", 1, "LKScene", "LKDirector") },
        { "LKDirector:sharedDirector():getScheduler():scheduleScriptFunc(nil, 1, false)",
            argumentError("scheduleScriptFunc", 2, "nil", "value") },
        { "LKDirector:sharedDirector():getScheduler():scheduleScriptFunc(function() end, 1)",
            argumentError("scheduleScriptFunc", 4, "[no object]", "boolean") },
    };
    for (const ScriptCase& c : errors) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
}

TEST_F(DirectorBindingsTest, ScriptTimersByEntryId)
{
    // A running scene is set up and drawn first so the scheduler updates on the frames that
    // follow.
    eval("LKDirector:sharedDirector():runWithScene(LKScene:create()) drawFrame()");
    // Script entries get consecutive ids, and unscheduling an id never issued, 99999, raises no
    // error. 'never' is scheduled paused, and 'self' unschedules itself from inside its own call.
    EXPECT_EQ("true",
        eval("s = LKDirector:sharedDirector():getScheduler() calls = {} "
             "every = s:scheduleScriptFunc(function(dt) calls[#calls + 1] = 'every' end, 0, false) "
             "never = s:scheduleScriptFunc(function(dt) calls[#calls + 1] = 'never' end, 0, true) "
             "self = s:scheduleScriptFunc(function(dt) calls[#calls + 1] = 'self' "
             "s:unscheduleScriptEntry(self) end, 0, false) s:unscheduleScriptEntry(99999) "
             "return never == every + 1 and self == never + 1"));
    // The first update only starts the timers.
    render(nullptr);
    EXPECT_EQ("0", eval("return #calls"));
    // Of these two frames, 'self' runs in the first only and 'every' in both, giving three calls;
    // the paused entry never runs.
    render(nullptr, 2);
    EXPECT_EQ("3 self every every", eval("return #calls, calls[1], calls[2], calls[3]"));

    // Each call gets the frame's time, scaled.
    EXPECT_EQ("2",
        eval("s:unscheduleScriptEntry(every) calls = {} s:setTimeScale(2) "
             "timed = s:scheduleScriptFunc(function(dt) calls[#calls + 1] = dt end, 0, false) "
             "return s:getTimeScale()"));
    // With time scale 2 over two frames, only the second calls the new timer, and it receives
    // 2/60.
    render(nullptr, 2);
    EXPECT_EQ("1 true", eval("s:setTimeScale(1) return #calls, math.abs(calls[1] - 2 / 60) < 1e-3"));

    // A handler that raises reaches the trackback, and the frames go on.
    eval("s:unscheduleScriptEntry(timed) calls = {} "
         "bad = s:scheduleScriptFunc(function(dt) calls[#calls + 1] = 'bad' error('boom') end, 0, false)");
    // Three frames give at least two calls, since the first only starts the timer. The error text
    // of each call lands in the global trackback.
    render(nullptr, 3);
    EXPECT_EQ("2 true",
        eval("s:unscheduleScriptEntry(bad) return #calls, #trackback >= 2 and "
             "trackback[1]:find('boom', 1, true) ~= nil"));
}

TEST_F(ListenerBindingsTest, NodeFrameTouchAndKeypadListenersFire)
{
    // The node gets event and frame listeners plus a 64 x 64 touch area, and the layer gets a
    // keypad listener; every listener writes into the global log.
    eval(
        "log = {} scene = LKScene:create() node = LKNode:create() "
        "node:addNodeEventListener(NODE_EVENT, function(e) log[#log + 1] = e.name end) "
        "node:addNodeEventListener(NODE_ENTER_FRAME_EVENT, function(dt) log[#log + 1] = 'frame' end) "
        "node:scheduleUpdate() node:setContentSize(LKSize(64, 64)) node:setTouchEnabled(true) "
        "node:addNodeEventListener(NODE_TOUCH_EVENT, function(e) log[#log + 1] = e.name .. ' ' .. e.x .. ' ' "
        ".. e.y return true end) "
        "layer = LKLayer:create() layer:setKeypadEnabled(true) "
        "layer:addNodeEventListener(KEYPAD_EVENT, function(e) log[#log + 1] = e.name .. ' ' .. e.key end) "
        "scene:addChild(node) scene:addChild(layer) "
        "LKDirector:sharedDirector():runWithScene(scene)");
    // After two frames the log starts with enter, enterTransitionFinish and then the first frame
    // call.
    render(nullptr, 2);
    EXPECT_EQ("enter enterTransitionFinish frame", eval("return log[1], log[2], log[3]"));

    LKEGLView* view = LKEGLView::sharedOpenGLView();
    int id = 1;
    float x = 10, y = 20;
    eval("log = {}");
    // Touches enter through the view in window coordinates, and the node sees y flipped within the
    // 64-point height, 20 becoming 44. Frame calls interleave with these entries, so the check
    // filters them out.
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
    EXPECT_EQ("began 10 44 ended 10 44",
        eval("local t = {} for _, v in ipairs(log) do "
             "if v ~= 'frame' then t[#t + 1] = v end end return table.concat(t, ' ')"));
    EXPECT_EQ("true", eval("return node:getCurrentTouch() ~= nil"));

    // Switching the keypad on again does not register the layer twice.
    eval("layer:setKeypadEnabled(true) log = {}");
    // One back press gives exactly one keypad entry, showing that the second
    // setKeypadEnabled(true) added no second registration.
    director->getKeypadDispatcher()->dispatchKeypadMSG(kTypeBackClicked);
    EXPECT_EQ("1 clicked back",
        eval("local t = {} for _, v in ipairs(log) do "
             "if v ~= 'frame' then t[#t + 1] = v end end return #t, t[1]"));
}

TEST_F(ListenerBindingsTest, AccelerometerReadingsReachARunningLayer)
{
    AccelerometerDispatcher* accelerometer = AccelerometerDispatcher::sharedAccelerometerDispather();
    // The idle layer is never enabled nor added to a scene, so its interval of 0.75 must not reach
    // the shared dispatcher. The enabled layer in the running scene passes its 0.5.
    eval("log = {} idle = LKLayer:create() idle:setAccelerometerInterval(0.75) "
         "layer = LKLayer:create() layer:setAccelerometerEnabled(true) "
         "layer:addNodeEventListener(ACCELERATE_EVENT, function(e) log[#log + 1] = e.name .. ' ' .. e.x .. ' "
         "' "
         ".. e.z end) local scene = LKScene:create() scene:addChild(layer) "
         "LKDirector:sharedDirector():runWithScene(scene) drawFrame()");
    EXPECT_NE(accelerometer->getAccelerometerInterval(), 0.75f);
    eval("layer:setAccelerometerInterval(0.5)");
    EXPECT_FLOAT_EQ(accelerometer->getAccelerometerInterval(), 0.5f);
    // The reading x 0.25, z 0.75 reaches the listener as the event 'changed'.
    accelerometer->accelerometerDidAccelerate(0.25, 0.5, 0.75, 3, kLKInterfaceOrientationPortrait);
    EXPECT_EQ("changed 0.25 0.75", eval("return log[1]"));
    // The accelerometer is switched off again because the dispatcher is shared and outlives this
    // test.
    eval("layer:setAccelerometerEnabled(false)");
}

TEST_F(ListenerBindingsTest, RemovalWithoutCleanupKeepsTheNodeScheduled)
{
    // Removed without cleanup, a node keeps its update; removed with the default cleanup it loses it.
    eval("frames = { kept = 0, cleaned = 0 } scene = LKScene:create() "
         "kept, cleaned = LKNode:create(), LKNode:create() kept:retain() cleaned:retain() "
         "kept:addNodeEventListener(NODE_ENTER_FRAME_EVENT, function() frames.kept = frames.kept + 1 end) "
         "cleaned:addNodeEventListener(NODE_ENTER_FRAME_EVENT, function() frames.cleaned = frames.cleaned + "
         "1 end) "
         "kept:scheduleUpdate() cleaned:scheduleUpdate() scene:addChild(kept) scene:addChild(cleaned) "
         "LKDirector:sharedDirector():runWithScene(scene) drawFrame(2) "
         "kept:removeFromParentAndCleanup(false) cleaned:removeFromParentAndCleanup() "
         "scene:addChild(kept) scene:addChild(cleaned) frames = { kept = 0, cleaned = 0 } drawFrame(2)");
    // Both nodes were retained so they survive removal. After re-adding, only the node removed
    // without cleanup counts frames, and both are released here.
    EXPECT_EQ("true 0",
        eval("local r = { frames.kept > 0, frames.cleaned } kept:release() cleaned:release() "
             "return r[1], r[2]"));
}

TEST_F(ListenerBindingsTest, AFailingListenerReachesTheTrackbackAndFramesGoOn)
{
    eval("count = 0 scene = LKScene:create() node = LKNode:create() "
         "node:addNodeEventListener(NODE_ENTER_FRAME_EVENT, function() count = count + 1 error('listener') "
         "end) "
         "node:scheduleUpdate() scene:addChild(node) LKDirector:sharedDirector():runWithScene(scene)");
    // Each frame call raises, yet updates go on: three frames give at least two calls, with one
    // trackback entry per call.
    render(nullptr, 3);
    EXPECT_EQ("true true",
        eval("return count >= 2, #trackback == count and trackback[1]:find('listener', 1, true) "
             "~= nil"));
}

} // namespace

/*
 * Drives the particle system and particle batch node bindings from Lua scripts, and checks both
 * the scripts' joined return values and rendered pixels. SetUp writes a white image and a small
 * plist into the bundle, and the cases load them by name. All chunks of a test share one Lua
 * state, so globals such as P and B set by one chunk are read by later chunks and by the C++
 * helper global. That sharing makes the order of the case tables matter. Rendering tests run a
 * scene for some frames with drawFrame, then read the framebuffer with render.
 */
#include "LuaSceneFixture.h"

#include "nodes/LKParticleBatchNode.h"
#include "render/LKTextureAtlas.h"

#include <string>

using namespace lark;
using namespace lark::testing;

namespace {

// Compared through rgbaNear with a tolerance of 2 per channel.
constexpr lark::testing::RGBA kParticleRed { 255, 0, 0, 255 };
constexpr lark::testing::RGBA kParticleBlack { 0, 0, 0, 255 };

// A white 4 x 4 image "white.png" and a small description "steady.plist" in the bundle.
class ParticleBindingsTest : public LuaSceneTest {
protected:
    void SetUp() override
    {
        LuaSceneTest::SetUp();
        // A fatal failure in the base SetUp leaves no usable fixture, so writing the files is
        // skipped.
        if (HasFatalFailure())
            return;
        writeImage("white.png", 4, 4, { 255, 255, 255, 255 });
        // maxParticles 12 and particleLifespan 2 are what CreationInitAndControlFunctions reads
        // back; its expected emission rate of 6 equals 12 divided by 2.
        bundle.write("res/steady.plist",
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
            "<key>maxParticles</key><integer>12</integer><key>emitterType</key><integer>0</integer>"
            "<key>particleLifespan</key><real>2</real><key>textureFileName</key><string>white.png</string>"
            "</dict></plist>");
    }

    // Returns the C++ object behind a Lua global. The result is nullptr when the global is not
    // userdata, yields no pointer, or is not a T. The pointer is taken as an LKObject before
    // dynamic_cast checks its class.
    template <class T> T* global(const char* name)
    {
        lua_getglobal(L, name);
        void* p = lua_isuserdata(L, -1) ? lbind_tousertype(L, -1, nullptr) : nullptr;
        lua_pop(L, 1);
        return p ? dynamic_cast<T*>(static_cast<LKObject*>(p)) : nullptr;
    }

    // The error's text, whatever position it starts with.
    void expectError(const std::string& script, const std::string& text)
    {
        const std::string error = run(script);
        // Prints the script and the whole error on a mismatch, position prefix included.
        EXPECT_NE(error.find(text), std::string::npos) << script << "\n" << error;
    }
};

TEST_F(ParticleBindingsTest, ScriptsBuildParticleSystemsThatDraw)
{
    // The quad system has the same red as its start and end color and a size that does not change,
    // so the pixel at its emitter (16, 16) is expected to be that red after 30 frames. The fire
    // system is scaled to a quarter and placed at (48, 36).
    eval("local scene = LKScene:create() "
         "local p = LKParticleSystemQuad:createWithTotalParticles(20) "
         "p:setLife(10) p:setEmissionRate(1000) p:setStartSize(16) "
         "p:setEndSize(kLKParticleStartSizeEqualToEndSize) "
         "p:setStartColor(lkc4f(1, 0, 0, 1)) p:setEndColor(lkc4f(1, 0, 0, 1)) "
         "p:setTexture(LKTextureCache:sharedTextureCache():addImage('white.png')) "
         "local blend = lkBlendFunc() blend.src = 1 blend.dst = 0 p:setBlendFunc(blend) "
         "p:setPosition(16, 16) scene:addChild(p) "
         "local fire = LKParticleFire:create() fire:setPosition(48, 36) fire:setPosVar(lkp(2, 2)) "
         "fire:setScale(0.25) scene:addChild(fire) "
         "LKDirector:sharedDirector():runWithScene(scene) drawFrame(30)");
    Framebuffer frame = render(nullptr);
    EXPECT_TRUE(rgbaNear(frame.at(16, 16), kParticleRed, 2));
    // Four units from the fire emitter. The fire's colors vary, so the test only requires a strong
    // red that is at least the blue.
    const lark::testing::RGBA flame = frame.at(48, 40);
    EXPECT_GT(flame.r, 100) << flame;
    EXPECT_GE(flame.r, flame.b) << flame;
    // Points away from both emitters are expected to keep the clear color.
    EXPECT_TRUE(rgbaNear(frame.at(48, 4), kParticleBlack, 2));
    EXPECT_TRUE(rgbaNear(frame.at(16, 48), kParticleBlack, 2));
}

TEST_F(ParticleBindingsTest, CreationInitAndControlFunctions)
{
    // A plain create holds 150 particles, and a missing plist gives nil rather than an error. For
    // the dictionary case, string values are read as numbers: 12 particles over a lifespan of 3
    // match the expected rate 4, and a later init() restores the default 150. A nil dictionary or
    // a missing file makes the init return false. A system made by new reports 0 particles and
    // refuses addParticle until initWithTotalParticles(30) succeeds.
    const ScriptCase cases[] = {
        { "local p = LKParticleSystemQuad:create() return lbind.type(p), p:getTotalParticles()",
            "LKParticleSystemQuad 150" },
        { "return LKParticleSystemQuad:create('missing.plist')", "nil" },
        { "local p = LKParticleSystemQuad:create('steady.plist') "
          "return p:getTotalParticles(), p:getEmissionRate(), lbind.type(p:getTexture())",
            "12 6 LKTexture2D" },
        { "local p = LKParticleSystemQuad:createWithTotalParticles(7) return p:getTotalParticles(), "
          "p:isActive(), p:getParticleCount(), lbind.type(p:getBatchNode())",
            "7 true 0 nil" },
        { "local f = LKParticleFire:create() return lbind.type(f), f:getTotalParticles(), f:isBlendAdditive()",
            "LKParticleFire 250 true" },
        { "for _, n in ipairs({ 'Fire', 'Fireworks', 'Sun', 'Galaxy', 'Flower', 'Meteor', 'Spiral', "
          "'Explosion', 'Smoke', 'Snow', 'Rain' }) do "
          "local class = _G['LKParticle' .. n] local a, b = class:create(), class:createWithTotalParticles(10) "
          "if lbind.type(a) ~= 'LKParticle' .. n or lbind.type(b) ~= lbind.type(a) "
          "or b:getTotalParticles() ~= 10 then return n end end return 'all'",
            "all" },
        { "local p = LKParticleSystemQuad:create() p:setDuration(kLKParticleDurationInfinity) "
          "return p:getDuration(), kParticleDurationInfinity, kLKParticleModeRadius, kLKPositionTypeGrouped",
            "-1 -1 1 2" },
        // Made by new, a system holds nothing until an init succeeds.
        { "local p = LKParticleSystemQuad:new() local before = p:getTotalParticles() "
          "local added = p:addParticle() p:updateWithNoTime() "
          "local ok = p:initWithTotalParticles(30) local total = p:getTotalParticles() p:release() "
          "return before, added, ok, total",
            "0 false true 30" },
        { "local a, b = LKParticleSystemQuad:new_local(), LKParticleSystemQuad() "
          "local types = lbind.type(a) .. ' ' .. lbind.type(b) a:release() b:release() "
          "local c = LKParticleSystemQuad:new() c:delete() return types",
            "LKParticleSystemQuad LKParticleSystemQuad" },
        { "local d = LKDictionary:create() d:setObject(LKString:create('12'), 'maxParticles') "
          "d:setObject(LKString:create('3'), 'particleLifespan') local p = LKParticleSystemQuad:create() "
          "return p:initWithDictionary(d), p:getTotalParticles(), p:getEmissionRate(), "
          "p:initWithDictionary(d, 'art/'), p:initWithDictionary(nil), p:initWithFile('steady.plist'), "
          "p:initWithFile('none.plist'), p:init(), p:getTotalParticles()",
            "true 12 4 true false true false true 150" },
        { "local p = LKParticleSystemQuad:createWithTotalParticles(2) p:setLife(5) "
          "local a, b, c = p:addParticle(), p:addParticle(), p:addParticle() local full = p:isFull() "
          "p:stopSystem() local active = p:isActive() p:resetSystem() p:updateWithNoTime() "
          "return a, b, c, full, active, p:isActive(), p:getParticleCount()",
            "true true false true false true 0" },
        { "local p = LKParticleSystemQuad:createWithTotalParticles(2) "
          "local t = LKTextureCache:sharedTextureCache():addImage('white.png') "
          "p:setTextureWithRect(t, LKRect(0, 0, 2, 2)) p:initTexCoordsWithRect(LKRect(0, 0, 1, 1)) p:initIndices() "
          "p:setDisplayFrame(LKSpriteFrame:createWithTexture(t, LKRect(0, 0, 1, 1))) "
          "p:setTotalParticles(40) return p:getTexture() == t, p:getTotalParticles()",
            "true 40" },
    };
    // With room for 2 particles the third addParticle fails and the system is full. stopSystem
    // makes it inactive, resetSystem active again, and the count after updateWithNoTime is 0. new,
    // new_local and the call form all yield LKParticleSystemQuad, and the script releases or
    // deletes each one itself.
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
}

TEST_F(ParticleBindingsTest, EveryEmitterPropertyReadsBackWhatWasSet)
{
    // Each numeric property is set to 1 and read back; points use (2, 3), colors (0.5, 0.25, 1, 0)
    // and flags true. The script returns the first name whose value differs, so a failure names
    // the property. After setBlendAdditive(true) the blend function is expected to read 770 and 1.
    EXPECT_EQ("ok",
        eval("local p = LKParticleSystemQuad:create() "
             "for _, n in ipairs({ 'Duration', 'Life', 'LifeVar', 'Angle', 'AngleVar', 'Speed', 'SpeedVar', "
             "'TangentialAccel', 'TangentialAccelVar', 'RadialAccel', 'RadialAccelVar', 'StartRadius', "
             "'StartRadiusVar', 'EndRadius', 'EndRadiusVar', 'RotatePerSecond', 'RotatePerSecondVar', "
             "'StartSize', 'StartSizeVar', 'EndSize', 'EndSizeVar', 'StartSpin', 'StartSpinVar', 'EndSpin', "
             "'EndSpinVar', 'EmissionRate', 'TotalParticles', 'PositionType', 'EmitterMode' }) do "
             "p['set' .. n](p, 1) if p['get' .. n](p) ~= 1 then return n end end "
             "for _, n in ipairs({ 'SourcePosition', 'PosVar', 'Gravity' }) do "
             "p['set' .. n](p, lkp(2, 3)) local v = p['get' .. n](p) "
             "if lbind.type(v) ~= 'LKPoint' or v.x ~= 2 or v.y ~= 3 then return n end end "
             "for _, n in ipairs({ 'StartColor', 'StartColorVar', 'EndColor', 'EndColorVar' }) do "
             "p['set' .. n](p, lkc4f(0.5, 0.25, 1, 0)) local c = p['get' .. n](p) "
             "if c.r ~= 0.5 or c.g ~= 0.25 or c.b ~= 1 or c.a ~= 0 then return n end end "
             "for _, n in ipairs({ 'RotationIsDir', 'OpacityModifyRGB' }) do "
             "p['set' .. n](p, true) if p['get' .. n](p) ~= true then return n end end "
             "p:setBlendAdditive(true) p:setAutoRemoveOnFinish(true) "
             "if not p:isBlendAdditive() or not p:isAutoRemoveOnFinish() then return 'flags' end "
             "local b = p:getBlendFunc() if b.src ~= 770 or b.dst ~= 1 then return 'blend' end "
             "return 'ok'"));
    // A setter given the wrong type raises and changes nothing.
    expectError("local p = LKParticleSystemQuad:create() p:setDuration(3) P = p p:setDuration('soon')",
        argumentError("setDuration", 2, "string", "number"));
    // P was stored by the failing chunk before the error was raised, so it still holds that
    // system, and the duration stays 3.
    EXPECT_EQ("3", eval("return P:getDuration()"));
    // Self counts as 1, so the value argument is 2.
    expectError("LKParticleSystemQuad:create():setGravity(nil)", argumentError("setGravity", 2, "nil", "value"));
    expectError("LKParticleSystemQuad:create():setStartColor(lkp(1, 2))",
        argumentError("setStartColor", 2, "LKPoint", "lkColor4F"));
}

TEST_F(ParticleBindingsTest, BatchNodesFromScripts)
{
    // The cases run in order on the global B. p1 takes atlas slots 0 to 9, so p2 starts at index
    // 10. The plain LKNode is not added, leaving 2 children. Later cases use B's texture and its
    // second child. Index 30, index -1 and an insert at 31 lie outside the atlas and leave the
    // child count unchanged.
    const ScriptCase cases[] = {
        { "B = LKParticleBatchNode:create('white.png') local p1 = LKParticleSystemQuad:createWithTotalParticles(10) "
          "local p2 = LKParticleSystemQuad:createWithTotalParticles(20) B:addChild(p1) B:addChild(p2) "
          "B:addChild(LKNode:create()) "
          "return lbind.type(B), p1:getAtlasIndex(), p2:getAtlasIndex(), p2:getBatchNode() == B, "
          "B:getChildrenCount(), lbind.type(B:getTexture())",
            "LKParticleBatchNode 0 10 true 2 LKTexture2D" },
        { "local b = LKParticleBatchNode:createWithTexture(B:getTexture(), 3) local blend = b:getBlendFunc() "
          "b:setTexture(B:getTexture()) return blend.src, blend.dst",
            "1 771" },
        { "return LKParticleBatchNode:create('missing.png')", "nil" },
        // Outside the atlas: refused, nothing written.
        { "B:disableParticle(30) B:disableParticle(-1) B:insertChild(LKParticleSystemQuad:create(), 31) "
          "return B:getChildrenCount()",
            "2" },
        // nil makes a system draw by itself again.
        { "local p = B:getChildren():objectAtIndex(1) p:setBatchNode(nil) return p:getBatchNode()", "nil" },
    };
    // objectAtIndex(1) is the second child, p2, which the last case detaches with
    // setBatchNode(nil).
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    // The binding's default capacity.
    LKParticleBatchNode* batch = global<LKParticleBatchNode>("B");
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 500u);
    // The 30 quads are the 10 and 20 reserved for p1 and p2. Detaching p2 with setBatchNode(nil)
    // is expected to leave the total unchanged.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 30u);

    // With a colon call, self is argument 1, the file name 2 and the nil capacity 3. The dot call
    // to create has no self, so argument 1 is missing.
    const ScriptCase errors[] = {
        { "LKParticleBatchNode:create('white.png', nil)", argumentError("create", 3, "nil", "number") },
        { "B:insertChild(nil, 0)", "invalid 'system' in function 'insertChild'" },
        { "LKParticleSystemQuad:create():setBatchNode(B)", "invalid 'batchNode' in function 'setBatchNode'" },
        // A batch of sprites is not a particle batch.
        { "LKParticleSystemQuad:create():setBatchNode(LKSpriteBatchNode:create('white.png', 4))",
            argumentError("setBatchNode", 2, "LKSpriteBatchNode", "LKParticleBatchNode") },
        { "LKParticleSystemQuad:create():updateQuadWithParticle(nil, lkp(0, 0))",
            "invalid 'particle' in function 'updateQuadWithParticle'" },
        { "LKParticleSystemQuad:create():setDisplayFrame()",
            argumentError("setDisplayFrame", 2, "[no object]", "LKSpriteFrame") },
        { "LKParticleSystemQuad:create():setTextureWithRect(B:getTexture())",
            argumentError("setTextureWithRect", 3, "[no object]", "const LKRect") },
        { "LKParticleSystemQuad.create()", argumentError("create", 1, "[no object]", "LKParticleSystemQuad") },
    };
    // Matched as substrings, so any position prefix before the message is ignored.
    for (const ScriptCase& c : errors)
        expectError(c.script, c.expected);
}

TEST_F(ParticleBindingsTest, ASystemMadeByNewDrawsNothingInAScene)
{
    // A system made with new is never initialised. Adding it to a running scene and drawing 3
    // frames is expected to issue no draw calls and leave its position black.
    eval("local scene = LKScene:create() local p = LKParticleSystemQuad:new() "
         "p:setTexture(LKTextureCache:sharedTextureCache():addImage('white.png')) p:setEmissionRate(100) "
         "p:setPosition(32, 32) scene:addChild(p) p:release() "
         "LKDirector:sharedDirector():runWithScene(scene) drawFrame(3)");
    // Sampled before render, so any draw by the uninitialised system would raise the counter.
    const unsigned int draws = g_uNumberOfDraws;
    Framebuffer frame = render(nullptr);
    EXPECT_EQ(g_uNumberOfDraws, draws);
    EXPECT_TRUE(rgbaNear(frame.at(32, 32), kParticleBlack, 2));
}

} // namespace

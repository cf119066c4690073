/*
 * Runs Lua chunks against the skeleton bindings on top of a scene-renderer fixture. SetUp loads
 * the hero skeleton and atlas through the manager singleton and creates the global 'node'.
 * TearDown drops that global before destroying the singleton. evalOrError lets one case either
 * yield values or raise an expected error. The tests cover the class tables, creators and their
 * errors, transforms shared with their bones, number conversion in animation data, event handlers,
 * objects read after disposal, and the load calls.
 */
#include "LuaBindingFixture.h"
#include "SceneRenderer.h"

#include "skeleton/LKDBManager.h"

#include <gtest/gtest.h>

namespace lark::testing {
namespace {

// Scripts against the skeleton unit, with the hero fixture loaded as "hero" (skeleton and atlas).
class SkeletonBindingsTest : public LuaBindingTestOn<SceneRendererTest> {
protected:
    void SetUp() override
    {
        LuaBindingTestOn<SceneRendererTest>::SetUp();
        // SKELETON and ATLAS stay global so later chunks, such as the asynchronous load, reuse the
        // same paths.
        eval("SKELETON = '../skeleton/fixtures/hero/skeleton.xml' ATLAS = '../skeleton/fixtures/hero/texture.xml'\n"
             "LKDBManager:getInstance():loadData(SKELETON, ATLAS, 'hero', 'hero')\n"
             "node = LKBoneKit:createByName('hero', '', 'hero')");
    }

    void TearDown() override
    {
        // run is used instead of eval, and the global node is dropped before the manager instance
        // is destroyed.
        run("node = nil");
        boneKit::LKDBManager::destroyInstance();
        LuaBindingTestOn<SceneRendererTest>::TearDown();
    }

    // The result of the chunk, or a marker when its error message holds the text.
    std::string evalOrError(const std::string& code, const std::string& text)
    {
        // The chunk runs once to find out whether it fails. On success it runs again through eval
        // to get its values, so a succeeding chunk executes twice.
        const std::string error = run(code);
        if (error.empty())
            return eval(code);
        // An error that lacks the text is returned as is, so the mismatch shows the real message.
        return error.find(text) != std::string::npos ? "raised" : error;
    }
};

TEST_F(SkeletonBindingsTest, ClassesAndTheNodeWrapperTable)
{
    // LKDBNode is reachable only as boneKit.LKDBNode, not as a bare global.
    EXPECT_EQ(eval("return type(LKDBNode), type(boneKit), type(boneKit.LKDBNode), type(Armature), "
                   "type(AnimationState), type(LKBoneKit), type(DBTransform)"),
        "nil table table table table table table");
    EXPECT_EQ(eval("return Animation.NONE, Animation.SAME_LAYER_AND_GROUP, AnimationEvent.MOVEMENT_CHANGE, "
                   "FrameEvent.MOVEMENT_FRAME_EVENT"),
        "none sameLayerAndGroup fadeIn animationFrameEvent");
    // Skeleton nodes are engine nodes; armatures are not.
    EXPECT_EQ(eval("return node.setPosition ~= nil, node:getArmature().setPosition == nil"), "true true");
}

TEST_F(SkeletonBindingsTest, CreatorsAndTheirErrors)
{
    // Expectations prefixed with "raised:" name an error fragment. The others are the values the
    // chunk returns.
    const ScriptCase cases[] = {
        {"return LKBoneKit:createByName('a')", "nil a"},
        {"return select('#', LKBoneKit:createByName('hero', '', 'hero'))", "4"},
        {"return LKBoneKit:createByName('hero', '', 'hero') ~= nil", "true"},
        {"return LKBoneKit:createByName('a','b','c','d','e','f')", "raised:error in function 'createByName'."},
        {"return LKBoneKit:createByDir('../skeleton/fixtures\\\\hero', 'hero', '', 'hero') ~= nil", "true"},
        {"return LKBoneKit:create(nil)", "nil"},
        {"return Animation.getMovementID(nil)", "raised:invalid 'self' in function 'getLastAnimationName'"},
        {"node:gotoAndPlay('walk', nil)", "raised:error in function 'gotoAndPlay'."},
        {"return node:getAnimation():getMovementID()", ""},
        {"node:gotoAndPlay('walk') return node:getAnimation():getMovementID()", "walk"},
        {"return node:getArmature():getSlot('body'):setBlendMode('add')", "add"},
        {"return node:getArmature():getBone('nobody'), node:getArmature():getBone(nil)", "nil nil"},
        {"return LKDBAtlasNode:new_local():setOpacity(128)", "raised:error in function 'setOpacity'."},
        {"Slot:new(nil)", "raised:display bridge is null"},
        {"node:getArmature():removeSlot(nil)", "raised:slot is null"},
        {"LKDBManager:getInstance():loadData('../skeleton/fixtures/old_version.xml', '', 'old', '')",
            "raised:Nonsupport version!"},
        {"return node:getAnimationList():count()", "2"},
        {"return boneKit.LKDBNode:new_local(nil):getNode()", "nil"},
    };
    for (const ScriptCase& c : cases) {
        const std::string expected = c.expected;
        // rfind with position 0 tests only for the prefix, and substr(7) drops the seven
        // characters of "raised:".
        if (expected.rfind("raised:", 0) == 0)
            EXPECT_EQ(evalOrError(c.script, expected.substr(7)), "raised") << c.script;
        else
            EXPECT_EQ(eval(c.script), expected) << c.script;
    }
}

TEST_F(SkeletonBindingsTest, TransformsAreAliasesOfTheirOwners)
{
    // A write to bone.global.x is read back from the bone. setRotation(30) then shows up as skewY
    // 30 on the bone's origin after assignment, and as skewX 30 on a copy made with
    // DBTransform(t).
    EXPECT_EQ(eval("local bone = node:getArmature():getBone('root')\n"
                   "bone.global.x = 5\n"
                   "local t = DBTransform() t:setRotation(30)\n"
                   "bone.origin = t\n"
                   "return bone.global.x, bone.origin.skewY, DBTransform(t).skewX, t:toString() == ''"),
        "5 30 30 true");
    // Assigning nil to a transform field is rejected with a type error instead of clearing it.
    EXPECT_NE(run("node:getArmature():getBone('root').global = nil").find("invalid type in variable assignment."),
        std::string::npos);
}

TEST_F(SkeletonBindingsTest, AnimationDataFieldsConvertTheirNumbers)
{
    // Fresh tweenEasing is NaN, so d.tweenEasing ~= d.tweenEasing is true. Setting frameRate 24.9
    // reads back 24, loop -2.5 reads back -2, and a NaN fadeInTime given to the setter reads back
    // 0.
    EXPECT_EQ(eval("local d = AnimationData:new()\n"
                   "local fresh = {d.scale, d.loop, d.fadeInTime, d.tweenEasing ~= d.tweenEasing}\n"
                   "d.frameRate = 24.9 d.loop = -2.5 d:setFadeInTime(0/0)\n"
                   "local set = {d.frameRate, d.loop, d.fadeInTime}\n"
                   "d.fadeInTime = 0/0\n"
                   "local t, name = d:getTimeline('none')\n"
                   "d:delete()\n"
                   "return fresh[1], fresh[2], fresh[3], fresh[4], set[1], set[2], set[3], t, name"),
        "1 0 0 true 24 -2 0 nil none");
}

TEST_F(SkeletonBindingsTest, HandlersReceiveTheirEvents)
{
    // hasScriptHandler returns two values: true and the event name while a handler is registered,
    // then false and the name after unregistering.
    EXPECT_EQ(eval("local seen = {}\n"
                   "node:registerScriptHandler(function(e) seen[#seen + 1] = e:getType() .. ':' .. e:getMovementID() "
                   ".. ':' .. tostring(e.START) end, 'start')\n"
                   "node:gotoAndPlay('walk', 0, -1, 0/0, 0, '', 'all', true, true, false)\n"
                   "node:getArmature():advanceTime(0.05)\n"
                   "local has = {node:hasScriptHandler('start')}\n"
                   "node:unregisterScriptHandler('start')\n"
                   "return seen[1], has[1], has[2], node:hasScriptHandler('start')"),
        "start:walk:start true start false start");
    EXPECT_EQ(evalOrError("node:registerScriptHandler(nil, 'start')", "error in function 'registerScriptHandler'."),
        "raised");
}

TEST_F(SkeletonBindingsTest, RuntimeObjectsReadAsGoneOnceFreed)
{
    // A transform taken from a bone can no longer be read once its armature is disposed, so
    // reading x raises an invalid-self error.
    EXPECT_NE(run("local armature = node:getArmature()\n"
                  "local bone = armature:getBone('root')\n"
                  "local global = bone.global\n"
                  "armature:dispose()\n"
                  "return global.x")
                  .find("invalid 'self' in accessing variable 'x'"),
        std::string::npos);
    EXPECT_NE(run("local bone = LKBoneKit:createByName('hero', '', 'hero'):getArmature():getBone('root')\n"
                  "bone:getArmature():dispose()\n"
                  "return bone:getVisible()")
                  .find("invalid 'self' in function 'getVisible'"),
        std::string::npos);
}

TEST_F(SkeletonBindingsTest, LoadsReturnTheirStringsAndCallBack)
{
    // got is read right after loadDataAsync returns, so the callback has already run by then.
    // unloadData gives one value for the loaded name and two for the unknown pair.
    EXPECT_EQ(eval("local got\n"
                   "local m = LKDBManager:getInstance()\n"
                   "local a, b, c, d = m:loadDataAsync(SKELETON, ATLAS, 'hero', 'hero', function(e) got = e end)\n"
                   "return got, c, d, select('#', m:unloadData('hero')), select('#', m:unloadData('x', 'y'))"),
        "loadDataFilesAsync hero hero 1 2");
}

} // namespace
} // namespace lark::testing

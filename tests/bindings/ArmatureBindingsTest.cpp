// The armature classes from Lua: loading an export, building and playing an armature, and the
// errors of the functions whose overloads or arguments are particular.

#include "LuaBindingFixture.h"
#include "SceneRenderer.h"
#include "StepUntil.h"

#include "render/LKSpriteFrameCache.h"
#include "scene/LKDirector.h"
#include "scene/LKScheduler.h"
#include "studio/LKArmatureDataManager.h"
#include "studio/LKDataReaderHelper.h"

#include <chrono>
#include <filesystem>

using namespace lark;
using namespace lark::testing;

namespace {

// Fixture that runs Lua scripts against the armature bindings with a scene renderer present, and
// gives each script the fixture folder through the global FIXTURES.
class ArmatureBindingsTest : public LuaBindingTestOn<SceneRendererTest> {
protected:
    void SetUp() override
    {
        // The base setup runs first, before the script state L is used below.
        LuaBindingTestOn<SceneRendererTest>::SetUp();
        // The tests run in their source folder; the armature fixtures sit beside it.
        const std::string fixtures = std::filesystem::absolute("../studio/fixtures").string();
        lua_pushstring(L, fixtures.c_str());
        // lua_setglobal pops the pushed string and stores it as FIXTURES, which the scripts join
        // with '/hero.png' and the other file names.
        lua_setglobal(L, "FIXTURES");
    }

    void TearDown() override
    {
        // The pool is drained before the shared managers are purged, and the base teardown comes
        // last, after the armature data and sprite frames that the loads left in the shared
        // managers are cleared.
        drainPool();
        extension::LKArmatureDataManager::purge();
        LKSpriteFrameCache::purgeSharedSpriteFrameCache();
        LuaBindingTestOn<SceneRendererTest>::TearDown();
    }
};

// Script prefix that loads the hero export as image, plist and xml. It ends with a space so a test
// can append its own statements directly.
const char* const kLoadHero = "local m = LKArmatureDataManager:sharedArmatureDataManager() "
                              "m:addArmatureFileInfo(FIXTURES .. '/hero.png', FIXTURES .. '/hero.plist', "
                              "FIXTURES .. '/hero.xml') ";

TEST_F(ArmatureBindingsTest, CreatePlayAndReadBack)
{
    // eval joins the returned values with spaces. After one update of 1/60 the armature reports
    // walk as its movement and two movements, and asking for an unknown bone gives nil rather than
    // an error.
    EXPECT_EQ(eval(std::string(kLoadHero) + "local a = LKArmature:create('hero') "
                                           "local anim = a:getAnimation() anim:play('walk') a:update(1/60) "
                                           "return a:getName(), anim:getCurrentMovementID(), anim:getMovementCount(), "
                                           "type(a:getBone('arm'):getDisplayRenderNodeType()), a:getBone('nobody')"),
              "hero walk 2 userdata nil");
}

TEST_F(ArmatureBindingsTest, ParticularFunctionsRaiseTheirErrors)
{
    // Each case names a fragment its error must contain. The hero has two movements, as the first
    // test reads back, so playWithIndex(2) must fail. A third argument of 'x' fits neither form of
    // play.
    const ScriptCase cases[] = {
        { "local a = LKArmature:create('hero') a:getAnimation():play('walk', 1, 'x')", "error in function 'play'." },
        // A number is not a movement name: three numbers fit neither form.
        { "local a = LKArmature:create('hero') a:getAnimation():play(1, 2, 3)", "error in function 'play'." },
        { "local a = LKArmature:create('hero') a:getAnimation():playWithIndex(2)", "playWithIndex" },
        { "local n = LKNode:create() LKBatchNode:create():removeChild(n)", "error in function 'removeChild'." },
        { "LKBaseData:create()", "error in function 'create'." },
    };
    for (const ScriptCase& c : cases) {
        // run returns the error text of the script, and an empty string when it finishes cleanly.
        const std::string error = run(std::string(kLoadHero) + c.script);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.script << " raised: " << error;
    }
}

// No export is loaded here, so create('nobody') finds nothing and gives nil. create() with no name
// gives the name new_armature. A display manager that has never been given a display reports index
// -1, zero width and no hit at (0, 0).
TEST_F(ArmatureBindingsTest, UnmadeDisplayManagerAndNewArmature)
{
    // The script gives back the reference that new gave it.
    EXPECT_EQ(eval("local d = LKDisplayManager:new() local s = d:getContentSize() "
                   "local index, inside = d:getCurrentDisplayIndex(), d:containPoint(0, 0) d:release() "
                   "return index, s.width, inside, LKArmature:create():getName(), LKArmature:create('nobody')"),
              "-1 0 false new_armature nil");
}

TEST_F(ArmatureBindingsTest, FourNumbersRestartThePlayerWithoutChoosingAMovement)
{
    // play(1, 2, 3, 4) raises no error and play('5') names no movement, yet walk stays the current
    // movement after the update.
    EXPECT_EQ(eval(std::string(kLoadHero) + "local a = LKArmature:create('hero') local anim = a:getAnimation() "
                                           "anim:play('walk') anim:play(1, 2, 3, 4) anim:play('5') a:update(1/60) "
                                           "return anim:getCurrentMovementID()"),
              "walk");
}

TEST_F(ArmatureBindingsTest, SkinDataIsTheSkinsOwnRecord)
{
    // lbind.type shows the record is handed back as const. Two calls to getSkinData give values
    // that do not compare equal. Passing one skin's record to another skin is accepted.
    EXPECT_EQ(eval("local s, t = LKSkin:create(), LKSkin:create() local d = LKBaseData:new_local() "
                   "d:setColor(lkc4(1, 2, 3, 4)) s:setSkinData(d) t:setSkinData(s:getSkinData()) "
                   "return lbind.type(s:getSkinData()), s:getSkinData() == s:getSkinData()"),
              "const LKBaseData false");
    // The record lives as long as its skin.
    const std::string gone = run("local s = LKSkin:new() local own = s:getSkinData() s:release() "
                                 "LKSkin:create():setSkinData(own)");
    // Once its skin is released, the record held in own is no longer valid, and using it makes
    // setSkinData fail.
    EXPECT_NE(gone.find("setSkinData"), std::string::npos) << gone;
}

// Movement and frame handlers see the events of a movement played to its end (each frame's frame
// events come before its movement events).
TEST_F(ArmatureBindingsTest, MovementAndFrameHandlersReceiveTheirEvents)
{
    // Thirty updates of 1/60 play wave to its end. The bone arm reports the frame event first,
    // then movement kinds 0 and 1 arrive with the armature itself, and the current movement ID is
    // empty afterwards.
    EXPECT_EQ(eval(std::string(kLoadHero)
                  + "local a = LKArmature:create('hero') local anim = a:getAnimation() "
                    "local seen = {} "
                    "anim:setMovementEventCallFunc(function(arm, kind, id) "
                    "  seen[#seen + 1] = lbind.type(arm) .. ':' .. tostring(arm == a) .. ':' .. kind .. ':' .. id end) "
                    "anim:setFrameEventCallFunc(function(bone, name, origin, current) "
                    "  seen[#seen + 1] = bone:getName() .. ':' .. name .. ':' .. type(origin) .. ':' .. type(current) end) "
                    "anim:play('wave') "
                    "for i = 1, 30 do a:update(1/60) end "
                    "return table.concat(seen, ' '), anim:getCurrentMovementID() == ''"),
              "arm:wave:number:number LKArmature:true:0:wave LKArmature:true:1:wave true");
}

// A replaced listener, or one whose armature is gone, lets its function go once the frame ends.
TEST_F(ArmatureBindingsTest, ReplacedOrDestroyedHandlersGiveTheirFunctionsBack)
{
    // Each function is a key in the weak-keyed table weak, so the entry vanishes once nothing else
    // holds the function.
    const ScriptCase cases[] = {
        // Replaced: only the second function is called, the first is no longer held.
        { "hero = LKArmature:create('hero') hero:retain() local anim = hero:getAnimation() "
          "local first = function() calls = calls .. 'first ' end weak[first] = true "
          "anim:setMovementEventCallFunc(first) "
          "anim:setMovementEventCallFunc(function() calls = calls .. 'second ' end) "
          "anim:play('wave') for i = 1, 3 do hero:update(1/60) end hero:release() hero = nil",
            "second " },
        // Destroyed with its armature: both functions are let go.
        { "local a = LKArmature:create('hero') local f, g = function() end, function() end "
          "weak[f], weak[g] = true, true a:getAnimation():setMovementEventCallFunc(f) "
          "a:getAnimation():setFrameEventCallFunc(g)",
            "" },
    };
    for (const ScriptCase& c : cases) {
        // ASSERT stops the loop if the script fails, since the collection check after it would
        // then mean nothing.
        ASSERT_EQ(run(std::string(kLoadHero) + "weak = setmetatable({}, {__mode = 'k'}) calls = '' " + c.script), "")
            << c.script;
        // Draining the pool ends the frame, which is when the listeners let their functions go.
        drainPool();
        // After two full collections, an empty weak table shows every function was let go. calls
        // is appended, so the expected text is "true second " or "true ".
        EXPECT_EQ(eval("collectgarbage() collectgarbage() return next(weak) == nil, calls"), "true " + c.expected)
            << c.script;
    }
}

TEST_F(ArmatureBindingsTest, ListenerFunctionsCheckTheirArguments)
{
    // Errors from addArmatureFileInfoAsync carry the name addArmatureFileInfoAsyncCallFunc. The
    // one-file form without a function fails, as does a three-argument call whose function sits
    // where the config file should be. A nil self gives the invalid 'self' message.
    const ScriptCase cases[] = {
        { "LKArmature:create('hero'):getAnimation():setMovementEventCallFunc(1)",
            "error in function 'setMovementEventCallFunc'." },
        { "LKArmature:create('hero'):getAnimation():setFrameEventCallFunc(print, 2)",
            "error in function 'setFrameEventCallFunc'." },
        { "LKArmatureAnimation.setFrameEventCallFunc(nil, print)", "invalid 'self' in function 'setFrameEventCallFunc'" },
        { "LKArmatureDataManager:sharedArmatureDataManager():addArmatureFileInfoAsync('a.xml')",
            "error in function 'addArmatureFileInfoAsyncCallFunc'." },
        { "LKArmatureDataManager:sharedArmatureDataManager():addArmatureFileInfoAsync('a.png', 'a.plist', print)",
            "error in function 'addArmatureFileInfoAsyncCallFunc'." },
        { "LKArmatureDataManager.addArmatureFileInfoAsync(nil, 'a.xml', print)",
            "invalid 'self' in function 'addArmatureFileInfoAsyncCallFunc'" },
    };
    for (const ScriptCase& c : cases) {
        const std::string error = run(std::string(kLoadHero) + c.script);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.script << " raised: " << error;
    }
}

// A background load reports its progress to the function on the main thread; a file already loaded
// reports at once.
TEST_F(ArmatureBindingsTest, BackgroundLoadCallsTheFunctionWithItsProgress)
{
    ASSERT_EQ(run("progress = {} local m = LKArmatureDataManager:sharedArmatureDataManager() "
                  "m:addArmatureFileInfoAsync(FIXTURES .. '/hero.png', FIXTURES .. '/hero.plist', "
                  "FIXTURES .. '/hero.xml', function(p) progress[#progress + 1] = p end)"),
              "");
    // The background decode must finish before the deadline kEventWait ahead, or the test stops
    // with the time it allowed.
    ASSERT_TRUE(extension::LKDataReaderHelper::sharedDataReaderHelper()->waitForBackgroundDecoding(
        std::chrono::steady_clock::now() + kEventWait))
        << "the loader thread did not decode hero.xml within " << kEventWait.count() << " s";
    LKScheduler* scheduler = LKDirector::sharedDirector()->getScheduler();
    // Three scheduler ticks let the main thread deliver the progress that the loader queued.
    for (int frame = 0; frame < 3; ++frame)
        scheduler->update(1.0f / 60.0f);
    // The second call names a file that is already loaded, so it reports 1 at once. Together with
    // the first load's single report this gives "1 1", and hero can then be created.
    EXPECT_EQ(eval("local m = LKArmatureDataManager:sharedArmatureDataManager() "
                   "m:addArmatureFileInfoAsync(FIXTURES .. '/hero.xml', function(p) progress[#progress + 1] = p end) "
                   "return table.concat(progress, ' '), LKArmature:create('hero') ~= nil"),
              "1 1 true");
}

} // namespace

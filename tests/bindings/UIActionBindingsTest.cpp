// The UI editor's animations from Lua: the shared manager, finding and playing an export's
// animations by bare file name, animations made by scripts, and the errors of their wrappers.

#include "LuaBindingFixture.h"
#include "SceneRenderer.h"

#include "base/LKFileUtils.h"
#include "scene/LKScene.h"
#include "scene/LKScheduler.h"
#include "ui/ActionManager.h"
#include "ui/GUIReader.h"

#include <filesystem>

using namespace lark;
using namespace lark::testing;

// Fixture that adds the UI fixtures directory as a search path and keeps a retained, entered scene
// that scripts reach as the global scene.
class UIActionBindingsTest : public LuaBindingTestOn<SceneRendererTest> {
protected:
    void SetUp() override
    {
        LuaBindingTestOn<SceneRendererTest>::SetUp();
        const std::string fixtures = std::filesystem::absolute("../ui/fixtures").string() + "/";
        LKFileUtils::sharedFileUtils()->addSearchPath(fixtures.c_str());
        scene = LKScene::create();
        // The retain keeps the scene alive across pool drains until TearDown releases it. onEnter
        // makes it a running scene, so children added to it can run actions.
        scene->retain();
        scene->onEnter();
        // The scene is pushed as an LKScene userdata and bound to the global that every script
        // below uses.
        engine->getLuaStack()->pushLKObject(scene, "LKScene");
        lua_setglobal(L, "scene");
    }

    void TearDown() override
    {
        // The globals go first, so Lua drops its references before the scene and the manager are
        // torn down.
        run("scene = nil manager = nil intro = nil own = nil root = nil mover = nil");
        // Removes every scheduled callback whose priority is above the system priority, leaving
        // the system ones in place.
        director->getScheduler()->unscheduleAllWithMinPriority(kLKPrioritySystem + 1);
        // Exit, cleanup and release undo, in reverse, the onEnter and retain of SetUp.
        scene->onExit();
        scene->cleanup();
        scene->release();
        extension::ActionManager::purge();
        extension::GUIReader::purge();
        LKFileUtils::purgeFileUtils();
        LuaBindingTestOn<SceneRendererTest>::TearDown();
    }

    // Frames of a fixed 0.1 s.
    void frames(int count)
    {
        // Each frame ticks the scheduler by 0.1 s and then drains the autorelease pool, as the end
        // of a real frame would.
        for (int i = 0; i < count; ++i) {
            director->getScheduler()->update(0.1f);
            drainPool();
        }
    }

    LKScene* scene = nullptr;
};

TEST_F(UIActionBindingsTest, AnExportsAnimationPlaysAndStopsFromLua)
{
    // Actions are registered under the bare file name: the full path finds nothing, while
    // 'animated.json' finds an ActionObject.
    EXPECT_EQ(
        eval("root = GUIReader:shareReader():widgetFromJsonFile('ui/animated.json') scene:addChild(root) "
             "mover = UIHelper:seekWidgetByName(root, 'mover') "
             "manager = ActionManager:shareManager() "
             "return manager:getActionByName('ui/animated.json', 'intro'), "
             "lbind.type(manager:getActionByName('animated.json', 'intro'))"),
        "nil ActionObject");
    // The unit time 0.1 is held in single precision, so it prints as 0.10000000149012. The played
    // object is the registered one, and the widget has not moved yet.
    EXPECT_EQ(eval("intro = manager:playActionByName('animated.json', 'intro') "
                   "return intro:isPlaying(), intro:getName(), intro:getLoop(), intro:getUnitTime(), "
                   "intro == manager:getActionByName('animated.json', 'intro'), mover:getPositionX()"),
        "true intro false 0.10000000149012 true 0");
    // Six frames of 0.1 s move the widget to the position the export gives for that time, (50,
    // 25).
    frames(6);
    EXPECT_EQ(eval("return string.format('%.3f %.3f', mover:getPositionX(), mover:getPositionY())"),
        "50.000 25.000");
    // After stop, three more frames leave the widget where it was.
    EXPECT_EQ(eval("intro:stop() return intro:isPlaying()"), "false");
    frames(3);
    EXPECT_EQ(eval("return string.format('%.3f %.3f', mover:getPositionX(), mover:getPositionY())"),
        "50.000 25.000");
    // updateToFrameByTime jumps straight to the state at 1 s, with x at 100 and the current time
    // at 1.
    EXPECT_EQ(
        eval("intro:updateToFrameByTime(1) return mover:getPositionX(), intro:getCurrentTime()"), "100 1");
    // An unknown action name or an unknown file both give nil rather than an error.
    EXPECT_EQ(eval("return manager:playActionByName('animated.json', 'missing'), "
                   "manager:playActionByName('missing.json', 'intro')"),
        "nil nil");
    // releaseActions empties the manager, so the action can no longer be found.
    EXPECT_EQ(
        eval("manager:releaseActions() return manager:getActionByName('animated.json', 'intro')"), "nil");
}

TEST_F(UIActionBindingsTest, TheSharedManagerAndAPurgedOne)
{
    // shareManager hands back the same object on each call.
    EXPECT_EQ(eval("manager = ActionManager:shareManager() "
                   "return manager == ActionManager:shareManager(), lbind.type(manager)"),
        "true ActionManager");
    // A manager made with new is a separate object, and the script frees it with delete.
    EXPECT_EQ(eval("local own = ActionManager:new() local same = own == manager own:delete() return same"),
        "false");
    // Purging destroys the shared manager, so the old global then reports an invalid self.
    eval("ActionManager:purge()");
    const std::string message = run("return manager:getActionByName('a.json', 'a')");
    EXPECT_NE(message.find("invalid 'self' in function 'getActionByName'"), std::string::npos) << message;
    // A purged manager is replaced on the next shareManager call by an empty one.
    EXPECT_EQ(eval("return ActionManager:shareManager() ~= nil, "
                   "ActionManager:shareManager():getActionByName('a', 'b')"),
        "true nil");
}

TEST_F(UIActionBindingsTest, AnimationsMadeByScripts)
{
    // A new ActionObject has an empty name, no loop, a unit time of 0.1 in single precision, time
    // 0, and is not playing.
    EXPECT_EQ(
        eval("own = ActionObject:new() "
             "return own:getName(), own:getLoop(), own:getUnitTime(), own:getCurrentTime(), own:isPlaying()"),
        " false 0.10000000149012 0 false");
    // Adding and removing a nil action node are accepted and change none of the settings.
    EXPECT_EQ(eval("own:setName('mine') own:setLoop(true) own:setUnitTime(0.25) own:setCurrentTime(2) "
                   "own:addActionNode(nil) own:removeActionNode(nil) "
                   "return own:getName(), own:getLoop(), own:getUnitTime(), own:getCurrentTime()"),
        "mine true 0.25 2");
    // Pausing clears isPlaying, and stop returns the current time to 0 after the simulated update.
    EXPECT_EQ(eval("own:play() local playing = own:isPlaying() own:pause() local paused = own:isPlaying() "
                   "own:simulationActionUpdate(0.1) own:stop() return playing, paused, own:getCurrentTime()"),
        "true false 0");

    // Each failing script is paired with a fragment of its expected error. The last shows that
    // ActionObject has no getActionByName method.
    const struct {
        const char* code;
        const char* message;
    } failures[] = {
        { "own:initWithDictionary(nil, LKNode:create())", "error in function 'initWithDictionary'." },
        { "own:initWithDictionary(LKNode:create(), nil)", "error in function 'initWithDictionary'." },
        { "own:setUnitTime('x')", "error in function 'setUnitTime'." },
        { "ActionObject.play(nil)", "invalid 'self' in function 'play'" },
        { "own:getActionByName('a', 'b')", "attempt to call method 'getActionByName'" },
    };
    for (const auto& f : failures) {
        const std::string message = run(f.code);
        EXPECT_NE(message.find(f.message), std::string::npos) << f.code << ": " << message;
    }
    // The object was made with new, so the script deletes it before dropping the global.
    EXPECT_EQ(eval("own:delete() own = nil return 1"), "1");
}

// Node-tree timelines, the scene reader and the scene components from Lua.

#include "AudioFixtures.h"
#include "LuaBindingFixture.h"
#include "SceneRenderer.h"

#include "audio/SimpleAudioEngine.h"
#include "base/LKFileUtils.h"
#include "render/LKSpriteFrameCache.h"
#include "studio/ActionTimelineCache.h"
#include "studio/NodeReader.h"
#include "studio/SceneReader.h"
#include "ui/GUIReader.h"

#include <filesystem>

using namespace lark;
using namespace lark::testing;

// Fixture for these tests: the Lua binding harness on the headless scene renderer, with the studio
// fixtures directory added as a search path so scripts can name files such as 'timeline/tree.json'
// relative to it.
class TimelineBindingsTest : public LuaBindingTestOn<SceneRendererTest> {
protected:
    void SetUp() override
    {
        LuaBindingTestOn<SceneRendererTest>::SetUp();
        // The directory is resolved against the working directory, and a slash is appended so
        // relative names join onto it directly.
        fixtures = std::filesystem::absolute("../studio/fixtures").string() + "/";
        LKFileUtils::sharedFileUtils()->addSearchPath(fixtures.c_str());
    }

    void TearDown() override
    {
        // The trees read go as a game lets them go, cleaned up: their particles schedule themselves.
        run("if root then root:cleanup() end "
            "a = nil b = nil c = nil node = nil reader = nil root = nil com = nil frames = nil");
        // A full collection runs the finalisers of the userdata the script dropped while the
        // readers, caches and file utils they came from still exist.
        lua_gc(L, LUA_GCCOLLECT, 0);
        // Each singleton and cache is torn down so the next test gets fresh instances. The file
        // utils go after the readers that searched its paths, and the base teardown comes last.
        studio::timeline::NodeReader::destroyInstance();
        studio::timeline::ActionTimelineCache::destroyInstance();
        extension::SceneReader::purge();
        extension::GUIReader::purge();
        LKSpriteFrameCache::purgeSharedSpriteFrameCache();
        LKFileUtils::purgeFileUtils();
        LuaBindingTestOn<SceneRendererTest>::TearDown();
    }

    std::string fixtures;
    // A member, so it is built with each fixture and destroyed only after TearDown's body has run.
    LoopbackAudio audio;
};

TEST_F(TimelineBindingsTest, CacheResultsCarryTheirStringArguments)
{
    // Loading the same file twice gives back the very same userdata, so the cache keeps one action
    // per file. The fixture's action lasts 20 frames.
    EXPECT_EQ(eval("local cache = ActionTimelineCache:getInstance() "
                   "a = cache:loadAnimationActionWithFile('timeline/tree.json') "
                   "b = cache:loadAnimationActionWithFile('timeline/tree.json') "
                   "return rawequal(a, b), lbind.type(a), a:getDuration()"),
              "true ActionTimeline 20");
    // createAction gives a new object on each call, distinct from the cached one in global a, and
    // returns the file name as a second result.
    EXPECT_EQ(eval("local cache = ActionTimelineCache:getInstance() "
                   "local x, name = cache:createAction('timeline/tree.json') "
                   "local y = cache:createAction('timeline/tree.json') "
                   "return rawequal(x, y), rawequal(x, a), name"),
              "false false timeline/tree.json");
    // Loading from content returns the action, the name and the text it was given; the duration
    // comes from the JSON, here 3.
    EXPECT_EQ(eval("local action, name, text = ActionTimelineCache:getInstance():loadAnimationActionWithContent('c', "
                   "'{\"action\": {\"duration\": 3}}') return action:getDuration(), name, text"),
              "3 c {\"action\": {\"duration\": 3}}");
    // removeAction hands back its argument. Given the number 7, it returns 7 alone, so its second
    // result is nil.
    EXPECT_EQ(eval("return ActionTimelineCache:getInstance():removeAction('f.json')"), "f.json");
    EXPECT_EQ(eval("local _, name = ActionTimelineCache:getInstance():removeAction(7) return name"), "nil");
    EXPECT_EQ(eval("return ActionTimelineCache:getInstance():removeAction(7)"), "7");
}

TEST_F(TimelineBindingsTest, ActionsPlayPauseAndCloneFromLua)
{
    // A fresh action is neither playing nor done, runs at speed 1, and reverse gives nil.
    EXPECT_EQ(eval("a = ActionTimeline:create() return a:reverse(), a:isDone(), a:isPlaying(), a:getTimeSpeed()"),
              "nil false false 1");
    // Six steps of 1/60 s from frame 0 reach frame 6, one frame per step. The action is still
    // playing because the end frame 10 has not been reached.
    EXPECT_EQ(eval("local t = Timeline:create() t:setActionTag(3) a:addTimeline(t) a:setDuration(30) "
                   "a:gotoFrameAndPlay(0, 10, false) for i = 1, 6 do a:step(1 / 60) end "
                   "return a:getCurrentFrame(), a:getStartFrame(), a:getEndFrame(), a:isPlaying()"),
              "6 0 10 true");
    // The one-argument form plays from the given frame to the duration set above, 30.
    EXPECT_EQ(eval("a:gotoFrameAndPlay(5) return a:getStartFrame(), a:getEndFrame()"), "5 30");
    // Pausing at frame 4 stops play, and the later setCurrentFrame(40) past the duration of 30
    // leaves the frame at 4.
    EXPECT_EQ(eval("a:gotoFrameAndPlay(2, false) a:gotoFrameAndPause(4) a:setCurrentFrame(40) "
                   "return a:getCurrentFrame(), a:isPlaying()"),
              "4 false");
    EXPECT_EQ(eval("local c = a:clone() return lbind.type(c), c:getDuration(), rawequal(c, a)"),
              "ActionTimeline 30 false");
    // No overload takes a string followed by three numbers, so the call fails with the binding's
    // error for that function.
    const std::string message = run("a:gotoFrameAndPlay('x', 1, 2, 3)");
    EXPECT_NE(message.find("error in function 'gotoFrameAndPlay'."), std::string::npos) << message;
}

TEST_F(TimelineBindingsTest, TimelinesKeepTheirFramesAndNode)
{
    // A new timeline has no node and no frames, hands back the node it was given, and its clone
    // keeps the default action tag 0. The node and frames stay in globals so TearDown releases
    // them.
    EXPECT_EQ(eval("local t = Timeline:create() local before = t:getNode() node = LKNode:create() t:setNode(node) "
                   "frames = t:getFrames() return before, rawequal(t:getNode(), node), frames:count(), "
                   "t:clone():getActionTag()"),
              "nil true 0 0");
}

TEST_F(TimelineBindingsTest, ReadersAnswerTheirSettingsAndBuildTrees)
{
    // A reader made with new starts recording with an empty path, and it is released by hand
    // because the script owns it.
    EXPECT_EQ(eval("local made = NodeReader:new() local record, path = made:isRecordJsonPath(), made:getJsonPath() "
                   "made:release() return record, path"), "true ");
    // Reading a tree through the shared reader records the directory of the file as its JSON path.
    EXPECT_EQ(eval("reader = NodeReader:getInstance() root = reader:createNode('timeline/tree.json') "
                   "return lbind.type(root), reader:getJsonPath()"),
              "LKNode timeline/");
    // With recording off, the path reads empty after the next read, and createNode returns the
    // file name as its second result.
    EXPECT_EQ(eval("reader:setRecordJsonPath(false) local n, name = reader:createNode('timeline/inner.json') "
                   "return reader:isRecordJsonPath(), reader:getJsonPath(), name"),
              "false  timeline/inner.json");
    EXPECT_EQ(eval("reader:setJsonPath('x/') return reader:getJsonPath()"), "x/");
    // An empty JSON object yields no node, but the text is still returned.
    EXPECT_EQ(eval("local n, text = reader:loadNodeWithContent('{}') return n, text"), "nil {}");
}

TEST_F(TimelineBindingsTest, FrameEventsReachTheHandlerWithTheFrame)
{
    // The action runs on the read tree. Each event calls the handler with exactly one argument, a
    // Frame, and four steps of 1/60 s over this fixture give three events.
    EXPECT_EQ(eval("root = NodeReader:getInstance():createNode('timeline/tree.json') "
                   "a = ActionTimelineCache:getInstance():createAction('timeline/tree.json') "
                   "root:runAction(a) got = {} "
                   "a:setFrameEventCallFunc(function(...) got[#got + 1] = select('#', ...) .. lbind.type((...)) end) "
                   "a:gotoFrameAndPlay(0, 20, false) for i = 1, 4 do a:step(1 / 60) end "
                   "return table.concat(got, ',')"),
              "1Frame,1Frame,1Frame");
    // Once the handler is cleared, a further step adds no entry, and clearing a second time is
    // accepted.
    EXPECT_EQ(eval("a:clearFrameEventCallFunc() a:step(1 / 60) a:clearFrameEventCallFunc() return #got"), "3");
    // A number is refused where the handler function is expected.
    const std::string message = run("a:setFrameEventCallFunc(3)");
    EXPECT_NE(message.find("error in function 'setFrameEventCallFunc'."), std::string::npos) << message;
    // The root is cleaned up here so that what it scheduled stops before the globals are dropped.
    EXPECT_EQ(eval("root:cleanup() root = nil a = nil"), "");
}

TEST_F(TimelineBindingsTest, SceneReaderFromLua)
{
    // The reader's version string and the attach and default constants are exported as globals.
    EXPECT_EQ(eval("return SceneReader:sceneReaderVersion(), ATTACH_EMPTY_NODE, ATTACH_RENDER_NODE, DEFAULT"),
              "1.2.0.0 0 1 0");
    // A scene file that cannot be read yields nil.
    EXPECT_EQ(eval("reader = SceneReader:sharedSceneReader() return reader:createNodeWithSceneFile('x.txt')"), "nil");
    // Nodes of the read scene can then be looked up by tag.
    EXPECT_EQ(eval("root = reader:createNodeWithSceneFile('scene/scene.json') "
                   "return lbind.type(root), reader:getNodeByTag(13):getTag()"),
              "LKNode 13");
    // Only an instance may be the receiver of purge. The class table and a number give the
    // function's error, and nil gives the invalid-self error.
    std::string message = run("SceneReader.purge(SceneReader)");
    EXPECT_NE(message.find("error in function 'purge'."), std::string::npos) << message;
    message = run("SceneReader.purge(nil)");
    EXPECT_NE(message.find("invalid 'self' in function 'purge'"), std::string::npos) << message;
    message = run("SceneReader.purge(3)");
    EXPECT_NE(message.find("error in function 'purge'."), std::string::npos) << message;
    // Purging through the instance destroys the shared reader, so the old userdata then reports an
    // invalid self.
    EXPECT_EQ(eval("reader:purge()"), "");
    message = run("return reader:getNodeByTag(13)");
    EXPECT_NE(message.find("invalid 'self' in function 'getNodeByTag'"), std::string::npos) << message;
    // Asking for the shared reader again gives a new one that knows no tags.
    EXPECT_EQ(eval("return SceneReader:sharedSceneReader():getNodeByTag(13)"), "nil");
}

TEST_F(TimelineBindingsTest, ComponentsFromLua)
{
    // setInt truncates toward zero, so 2.9 becomes 2 and -2.9 becomes -2. getInt on a key set by
    // setFloat gives 0, and a missing key gives nil for a string and false for a bool.
    EXPECT_EQ(eval("com = LKComAttribute:create() com:setInt('i', 2.9) com:setInt('j', -2.9) com:setFloat('f', 1.5) "
                   "return com:getInt('i'), com:getInt('j'), com:getInt('f'), com:getFloat('f'), "
                   "com:getCString('missing'), com:getBool('missing')"),
              "2 -2 0 1.5 nil false");
    // After preloadEffect the component records the file, yet isLoop reads false even though
    // setLoop(true) came first.
    EXPECT_EQ(eval("com = LKComAudio:create() com:setLoop(true) com:preloadEffect('scene/music.wav') "
                   "return com:isLoop(), com:getFile()"),
              "false scene/music.wav");
    // The optional argument must be a real boolean; a number is not converted.
    const std::string message = run("com:stopBackgroundMusic(1)");
    EXPECT_NE(message.find("argument #2 is 'number'; 'boolean' expected."), std::string::npos) << message;
    // Background music reports playing between play and stop, with the file set and looping on.
    EXPECT_EQ(eval("com:setFile('scene/music.wav') com:setLoop(true) com:playBackgroundMusic() "
                   "local playing = com:isBackgroundMusicPlaying() com:stopBackgroundMusic() return playing"),
              "true");
    // A controller made with new exposes its input delegate under the __LKInputDelegate__ field,
    // is named after its class and starts enabled. It is released because new gave the script a
    // reference.
    EXPECT_EQ(eval("local c = LKComController:new() local d = c.__LKInputDelegate__ "
                   "local name, kind, enabled = c:getName(), lbind.type(d), c:isEnabled() c:release() "
                   "return name, kind, enabled"),
              "LKComController LKInputDelegate true");
    // The render component keeps the node and the name it was created with.
    EXPECT_EQ(eval("node = LKNode:create() local r = LKComRender:create(node, 'view') "
                   "return rawequal(r:getNode(), node), r:getName()"),
              "true view");
    // Shuts down the shared audio engine the component started, before TearDown runs.
    LarkSound::SimpleAudioEngine::end();
}

// The scene-builder reader unit from Lua: readers, animation managers and the proxy.

#include "LuaBindingFixture.h"

#include "../builder/BuilderFixture.h"

#include "base/LKFileUtils.h"
#include "platform/LKFileUtilsLinux.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace lark;
using namespace lark::testing;

namespace {

// The Lua fixture is layered on the builder fixture, which supplies folder, save, scene, advance
// and drainPool.
class BuilderBindingsTest : public LuaBindingTestOn<BuilderFixture> {
protected:
    void SetUp() override
    {
        LuaBindingTestOn<BuilderFixture>::SetUp();
        // The root is a layer with integer tag 4 and two children, a menu item image and a control
        // button. Scripts check that a load really read this document by reading getTag() as 4.
        LKBDocumentSpec document = documentOf(nodeOf("LKLayer", {prop(kTInteger, "tag", lkb::integer(4))},
            {nodeOf("LKMenuItemImage"), nodeOf("LKControlButton")}));
        // The single sequence pulse lasts 0.5 s, so the 0.6 s advances below always carry it past
        // its end.
        LKBSequenceSpec sequence;
        sequence.name = "pulse";
        sequence.duration = 0.5f;
        document.sequences = {sequence};
        document.jsControlled = true;
        // Scripts later load this file both as 'menu' and as 'menu.lkbi', and both give tag 4, so
        // the reader accepts the name with or without the extension.
        save("menu.lkbi", document);
        // The long-bracket string passes the path to Lua with no escaping. The trailing slash lets
        // scripts append file names directly.
        eval("dir = [[" + folder.path() + "/]]");
    }

    void expectCases(const std::vector<ScriptCase>& cases)
    {
        for (const ScriptCase& c : cases)
            EXPECT_EQ(c.expected, eval(c.script)) << c;
    }

    // Matching a substring lets the raised message keep its chunk and line prefix.
    void expectErrors(const std::vector<ScriptCase>& cases)
    {
        for (const ScriptCase& c : cases) {
            const std::string message = run(c.script);
            EXPECT_NE(message.find(c.expected), std::string::npos) << c << "\n  raised: " << message;
        }
    }
};

TEST_F(BuilderBindingsTest, ReadersLoadDocuments)
{
    // Each load path that succeeds is judged by the root's tag. The empty name yields nil, and
    // p:createLKBReader() on a fresh proxy supplies the reader that readLKBFromFile needs. Reading
    // one document leaves one node with an animation manager, and getAnimationManager is typed
    // LKBAnimationManager.
    expectCases({
        {"local r = LKBProxy:create():createLKBReader() return r:load(dir .. 'menu'):getTag()", "4"},
        {"local r = LKBProxy:create():createLKBReader() return r:load(dir .. 'menu.lkbi', nil):getTag()", "4"},
        {"local r = LKBProxy:create():createLKBReader() local p = LKBProxy:create() "
         "return r:load(dir .. 'menu', p, LKSize(100, 50)):getTag(), r:getOwner() == p",
            "4 true"},
        {"local r = LKBProxy:create():createLKBReader() return r:load('')", "nil"},
        {"local r = LKBProxy:create():createLKBReader() r:load(dir .. 'menu') "
         "return r:getNodesWithAnimationManagers():count(), lbind.type(r:getAnimationManager())",
            "1 LKBAnimationManager"},
        // A reader made by new has no loader library.
        {"return LKBReader:new_local():load(dir .. 'menu')", "nil"},
        {"return LKBReader:new_local():getNodesWithAnimationManagers()", "nil"},
        {"return LKBReader:new_local():readUTF8()", ""},
        {"local r = LKBReader:new_local() r:setLKBRootPath('art/') return r:getLKBRootPath()", "art/"},
        {"local p = LKBProxy:create() return p:readLKBFromFile('', p:createLKBReader(), true)", "nil"},
        {"local p = LKBProxy:create() return p:readLKBFromFile(dir .. 'menu', p:createLKBReader(), true):getTag()", "4"},
    });
    // A nil third argument to load is refused as a whole-call error, while a nil or numeric self
    // gives the message for that case.
    expectErrors({
        {"local r = LKBReader:new_local() return r:load('menu', nil, nil)", "error in function 'load'."},
        {"return LKBReader.load(nil, 'menu')", "invalid 'self' in function 'load'"},
        {"return LKBReader.load(3, 'menu')", "error in function 'load'."},
        {"local r = LKBReader:new_local() r:setLKBRootPath(nil)", "must not be nil in function 'setLKBRootPath'"},
    });
}

TEST_F(BuilderBindingsTest, ManagersFromScripts)
{
    // eval joins returned values with spaces, so " " means the setter with nil and the getter both
    // gave an empty string. The size returned by getRootContainerSize reflects a later set, 30 by
    // 40, and is typed const LKSize, so it is not a copy. init returns true after an auto-play id
    // of 3 is stored.
    expectCases({
        {"local m = LKBAnimationManager:new_local() return m:setDocumentControllerName(nil), m:getDocumentControllerName()", " "},
        {"local m = LKBAnimationManager:new_local() return m:setDocumentControllerName('Menu')", "Menu"},
        {"return LKBAnimationManager:new_local():getRunningSequenceName()", "nil"},
        {"return LKBAnimationManager:new_local():getLastCompletedSequenceName()", ""},
        {"local m = LKBAnimationManager:new_local() local s = m:getRootContainerSize() m:setRootContainerSize(LKSize(30, 40)) "
         "return s.width, s.height, lbind.type(s)",
            "30 40 const LKSize"},
        {"local m = LKBAnimationManager:new_local() m:setRootContainerSize(LKSize(7, 8)) return m:getContainerSize(nil).width", "7"},
        {"local m = LKBAnimationManager:new_local() m:addDocumentOutletName('hero') return m:getDocumentOutletNames():count()", "1"},
        {"local m = LKBAnimationManager:new_local() m:setAutoPlaySequenceId(3) return m:getAutoPlaySequenceId(), m:init()", "3 true"},
        {"local m = LKBAnimationManager:new_local() m:debug() m:clearAnimationCompletedCallback() return m:getSequences():count()", "0"},
    });
    expectErrors({
        {"LKBAnimationManager.clearAnimationCompletedCallback(3)", "error in function 'clearAnimationCompletedCallback'."},
        {"LKBAnimationManager:new_local():setRootContainerSize(nil)", "error in function 'setRootContainerSize'."},
        {"LKBAnimationManager:new_local():setAnimationCompletedCallback(nil)", "error in function 'setAnimationCompletedCallback'."},
        {"LKBAnimationManager:new_local():addNode(nil, nil)", "must not be nil in function 'addNode'"},
        {"LKBAnimationManager:new_local():runAnimationsForSequenceNamed(nil)", "must not be nil in function 'runAnimationsForSequenceNamed'"},
    });
}

TEST_F(BuilderBindingsTest, CompletionHandlerStaysUntilCleared)
{
    // calls counts completions. The callback is stored from Lua and must still be there after each
    // run ends.
    eval("calls = 0 reader = LKBProxy:create():createLKBReader() root = reader:load(dir .. 'menu') "
         "manager = reader:getAnimationManager() manager:setAnimationCompletedCallback(function() calls = calls + 1 end)");
    // Publishing the scene lets the script attach the loaded root to it before the sequence runs.
    engine->getLuaStack()->pushLKObject(scene, "LKScene");
    lua_setglobal(L, "scene");
    eval("scene:addChild(root)");
    // Each pass starts pulse, sees it running, then advances 0.6 s past its 0.5 s length. Two
    // passes give calls = 2 and leave pulse as the last completed sequence.
    for (int run = 0; run < 2; ++run) {
        eval("manager:runAnimationsForSequenceNamed('pulse')");
        EXPECT_EQ(eval("return manager:getRunningSequenceName()"), "pulse");
        advance(0.6f);
        drainPool();
    }
    EXPECT_EQ(eval("return calls, manager:getLastCompletedSequenceName()"), "2 pulse");
    // After the callback is cleared, one more full run must leave calls at 2.
    eval("manager:clearAnimationCompletedCallback() manager:runAnimationsForSequenceNamed('pulse')");
    advance(0.6f);
    EXPECT_EQ(eval("return calls"), "2");
}

TEST_F(BuilderBindingsTest, ProxyNamesNodesAndBindsHandlers)
{
    // getNodeTypeName reports the most specific bound type and nil for nil. setCallback is
    // accepted with a third argument of 3, without one, and on the layer root itself.
    expectCases({
        {"local p = LKBProxy:create() return p:getNodeTypeName(LKMenuItemImage:create())", "LKMenuItemImage"},
        {"local p = LKBProxy:create() return p:getNodeTypeName(LKLayerGradient:create())", "LKLayerGradient"},
        {"local p = LKBProxy:create() return p:getNodeTypeName(LKNode:create())", "LKNode"},
        {"local p = LKBProxy:create() return p:getNodeTypeName(nil)", "nil"},
        {"local p = LKBProxy:create() local r = p:createLKBReader() local root = r:load(dir .. 'menu') "
         "p:setCallback(root:getChildren():objectAtIndex(1), function() end, 3) "
         "p:setCallback(root:getChildren():objectAtIndex(0), function() end) "
         "p:setCallback(root, function() end) return true",
            "true"},
    });
    expectErrors({
        {"LKBProxy.getNodeTypeName(3, nil)", "error in function 'getNodeTypeName'."},
        {"LKBProxy.createLKBReader(3)", "error in function 'createLKBReader'."},
        {"LKBProxy:create():setCallback(nil, nil)", "error in function 'setCallback'."},
    });
}

TEST_F(BuilderBindingsTest, TheSampleScreenReadsItsDocument)
{
    // Working folder: tests/bindings; the sample's bundle keeps its resources under res/.
    LKFileUtils::purgeFileUtils();
    // The sample's resources are found relative to the working folder, so the test must run from
    // tests/bindings.
    LKFileUtilsLinux::setBundlePath(std::filesystem::absolute("../../samples/starter/res").string());
    LKFileUtils::sharedFileUtils()->setSearchPaths({""});
    // print is replaced so the sample's messages collect in printed, each followed by a semicolon.
    eval("printed = '' print = function(text) printed = printed .. text .. ';' end");
    eval("builder = dofile('../../samples/starter/src/builder.lua') sample = builder.scene()");
    engine->getLuaStack()->pushLKObject(scene, "LKScene");
    lua_setglobal(L, "scene");
    // The sample scene is expected to hold three children once it joins the running scene.
    EXPECT_EQ(eval("scene:addChild(sample) return sample:getChildrenCount()"), "3");
    // Advancing 1.1 s lets the sample's sequence finish and print its completion message.
    advance(1.1f);
    EXPECT_EQ(eval("return printed"), "starter: builder completed pulse;");
    // The file utilities and the bundle path are reset so later tests do not resolve files against
    // the sample's folder.
    LKFileUtils::purgeFileUtils();
    LKFileUtilsLinux::setBundlePath("");
}

} // namespace

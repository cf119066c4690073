// The GUI reader from Lua: the shared reader, trees read from an export, version numbers, design
// sizes and the folder of the file read last.

#include "LuaBindingFixture.h"
#include "SceneRenderer.h"

#include "base/LKFileUtils.h"
#include "scene/LKTouch.h"
#include "ui/GUIReader.h"

#include <filesystem>

using namespace lark;
using namespace lark::testing;

// Adds the UI fixture folder, taken relative to the working directory, to the search paths so
// scripts can load 'ui/main.json' by a relative name.
class GUIReaderBindingsTest : public LuaBindingTestOn<SceneRendererTest> {
protected:
    void SetUp() override
    {
        LuaBindingTestOn<SceneRendererTest>::SetUp();
        fixtures = std::filesystem::absolute("../ui/fixtures").string() + "/";
        LKFileUtils::sharedFileUtils()->addSearchPath(fixtures.c_str());
    }

    void TearDown() override
    {
        // Globals holding reader objects are cleared before the reader is purged, and the file
        // utilities are purged so the added search path does not carry over.
        run("reader = nil root = nil button = nil");
        extension::GUIReader::purge();
        LKFileUtils::purgeFileUtils();
        LuaBindingTestOn<SceneRendererTest>::TearDown();
    }

    std::string fixtures;
};

TEST_F(GUIReaderBindingsTest, SharedReaderReadsAnExportIntoWidgetsScriptsCanUse)
{
    // The trailing space is the empty path a fresh reader reports before any file is read.
    EXPECT_EQ(eval("return GUIReader:shareReader() == GUIReader:shareReader(), GUIReader:shareReader():getFilePath()"),
              "true ");
    EXPECT_EQ(eval("reader = GUIReader:shareReader() root = reader:widgetFromJsonFile('ui/main.json') "
                   "return lbind.type(root), reader:getFilePath() == '" + fixtures + "ui/'"),
              "Layout true");
    // Design sizes are kept under the name as passed: the relative name finds 960 x 640, while the
    // absolute path of the same file gives 0 x 0.
    EXPECT_EQ(eval("local s = reader:getFileDesignSize('ui/main.json') "
                   "local f = reader:getFileDesignSize('" + fixtures + "ui/main.json') "
                   "return s.width, s.height, f.width, f.height"),
              "960 640 0 0");
    EXPECT_EQ(eval("button = UIHelper:seekWidgetByName(root, 'okButton') log = {} "
                   "button:addTouchEventListener(function(sender, event) log[#log + 1] = sender:getName() .. ' ' .. event end) "
                   "return lbind.type(button), button:getTag()"),
              "Button 7");
    // A finger on the button: GL point (100, 50), given in screen points (y downward).
    LKTouch* touch = new LKTouch();
    touch->setTouchInfo(1, 100, director->getWinSize().height - 50);
    engine->getLuaStack()->pushLKObject(touch, "LKTouch");
    lua_setglobal(L, "touch");
    // Began reports event 0 and ended event 2, each with the button's name.
    EXPECT_EQ(eval("button:onTouchBegan(touch, nil) button:onTouchEnded(touch, nil) return table.concat(log, ', ')"),
              "okButton 0, okButton 2");
    // The global is dropped first, so no script value still refers to the touch once its one
    // reference from new is released.
    run("touch = nil");
    touch->release();
    // A missing file and a JSON file read as binary both give nil rather than an error.
    EXPECT_EQ(eval("return reader:widgetFromJsonFile('ui/missing.json'), reader:widgetFromBinaryFile('ui/main.json')"),
              "nil nil");
    EXPECT_EQ(eval("reader:storeFileDesignSize('named', LKSize(3, 4)) local s = reader:getFileDesignSize('named') "
                   "return s.width, s.height"),
              "3 4");
}

TEST_F(GUIReaderBindingsTest, VersionNumbersAndAPurgedReader)
{
    // Four parts join into 1234; three parts give 0.
    EXPECT_EQ(eval("reader = GUIReader:shareReader() "
                   "return reader:getVersionInteger('1.2.3.4'), reader:getVersionInteger('1.2.3')"),
              "1234 0");
    EXPECT_EQ(eval("local own = GUIReader:new() local same = own == GUIReader:shareReader() own:delete() return same"),
              "false");
    // Purge frees the shared reader, so the old 'reader' global reports an invalid self and the
    // next shareReader returns a fresh reader with an empty path.
    eval("GUIReader:purge()");
    const std::string message = run("return reader:getFilePath()");
    EXPECT_NE(message.find("invalid 'self' in function 'getFilePath'"), std::string::npos) << message;
    EXPECT_EQ(eval("return GUIReader:shareReader():getFilePath()"), "");
}

/*
 * Tests the platform service bindings from Lua: file reading, time of day, user settings,
 * notifications, images, the application, keypad dispatch and message boxes. SetUp creates
 * documents and caches folders inside a temporary folder, points the Linux file utilities at them
 * and exposes the folder's path to scripts as the global folder. TearDown purges the shared user
 * settings before the base fixture tears down, and the file utilities after it.
 */
#include "LuaBindingFixture.h"
#include "TemporaryFolder.h"

#include "base/LKFileUtils.h"
#include "platform/LKApplication.h"
#include "platform/LKCommon.h"
#include "platform/LKFileUtilsLinux.h"
#include "platform/LKImage.h"
#include "platform/LKUserDefault.h"
#include "scene/LKKeypadDispatcher.h"

#include <filesystem>

using namespace lark;
using namespace lark::testing;

namespace {

// A concrete application whose launch and lifecycle hooks do nothing, so ServicesAndDispatchers
// can hold an instance while its scripts call sharedApplication.
class TestApplication : public LKApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { }
    void applicationWillEnterForeground() override { }
};

class PlatformBindingsTest : public LuaBindingTest {
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        std::filesystem::create_directories(folder / "documents");
        std::filesystem::create_directories(folder / "caches");
        LKFileUtilsLinux::setDocumentsPath(folder / "documents");
        LKFileUtilsLinux::setCachesPath(folder / "caches");
        // Scripts build paths as folder .. '/name'.
        lua_pushstring(L, folder.path().c_str());
        lua_setglobal(L, "folder");
    }

    void TearDown() override
    {
        LKUserDefault::purgeSharedUserDefault();
        LuaBindingTest::TearDown();
        LKFileUtils::purgeFileUtils();
    }

    TemporaryFolder folder;
};

TEST_F(PlatformBindingsTest, WholeFileReadsKeepEveryByte)
{
    folder.write("empty.bin", "");
    // The length constructor keeps the embedded NUL bytes, so zeros.bin holds 4 bytes: a, 0, b, 0.
    folder.write("zeros.bin", std::string("a\0b\0", 4));
    // An empty file reads as nil, like a missing one. zeros.bin reads back whole: its length is 4,
    // s:byte(2) is 0 and the third character is b. Nil paths give nil or false rather than errors.
    // The writable path is the documents folder with a trailing slash.
    const ScriptCase cases[] = {
        { "return LKFileUtils:sharedFileUtils():getFileData(folder .. '/empty.bin')", "nil" },
        { "local s = LKFileUtils:sharedFileUtils():getFileData(folder .. '/zeros.bin') return #s, s:byte(2), "
          "s:sub(3, 3)",
            "4 0 b" },
        { "return LKFileUtils:sharedFileUtils():getFileData(folder .. '/missing.bin')", "nil" },
        { "return LKFileUtils:sharedFileUtils():getFileData(nil)", "nil" },
        { "return LKFileUtils:sharedFileUtils():getFileDataFromZip(folder .. '/none.zip', 'a')", "nil" },
        { "local f = LKFileUtils:sharedFileUtils() return f:isFileExist(folder .. '/zeros.bin'), "
          "f:isFileExist(nil), "
          "f:isAbsolutePath('/x'), f:isAbsolutePath(nil)",
            "true false true false" },
        { "local f = LKFileUtils:sharedFileUtils() return f:fullPathForFilename(folder .. '/zeros.bin') == "
          "folder .. "
          "'/zeros.bin'",
            "true" },
        { "local f = LKFileUtils:sharedFileUtils() f:setPopupNotify(false) local a = f:isPopupNotify() "
          "f:setPopupNotify(true) return a, f:isPopupNotify()",
            "false true" },
        { "return LKFileUtils:sharedFileUtils():getWritablePath() == folder .. '/documents/'", "true" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
    // Self counts as 1, so in the second case the extra 'b' is argument 3, which no parameter
    // takes.
    const ScriptCase errors[] = {
        { "LKFileUtils:sharedFileUtils():getFileData()",
            argumentError("getFileData", 2, "[no object]", "string") },
        { "LKFileUtils:sharedFileUtils():getFileData('a', 'b')",
            argumentError("getFileData", 3, "string", "[no object]") },
        { "LKFileUtils.getFileData(nil, 'a')", "t:1: invalid 'self' in function 'getFileData'" },
        { "LKFileUtils:sharedFileUtils():getFileDataFromZip('a')",
            argumentError("getFileDataFromZip", 3, "[no object]", "string") },
        { "LKFileUtils.getFileDataFromZip(nil, 'a', 'b')",
            "t:1: invalid 'self' in function 'getFileDataFromZip'" },
    };
    for (const ScriptCase& c : errors) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
}

TEST_F(PlatformBindingsTest, TimeOfDay)
{
    // With a zero and b at 1 second and 500 microseconds, the result 1000.5 matches 1 * 1000 + 500
    // / 1000. A nil argument gives 0, and 2.9 stored into tv_usec reads back as 2.
    const ScriptCase cases[] = {
        { "local a, b = lk_timeval(), lk_timeval() b.tv_sec = 1 b.tv_usec = 500 return "
          "LKTime:timersubLark(a, b)",
            "1000.5" },
        { "return LKTime:timersubLark(nil, lk_timeval())", "0" },
        { "local t = lk_timeval() return LKTime:gettimeofdayLark(t, nil), t.tv_sec > 0", "0 true" },
        { "return LKTime:gettimeofdayLark(nil, nil)", "0" },
        { "local t = lk_timeval:new() t.tv_usec = 2.9 local v = t.tv_usec t:delete() return v", "2" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
    // gettimeofdayLark accepts nil as its second argument but rejects one that is left out.
    EXPECT_EQ(argumentError("gettimeofdayLark", 3, "[no object]", "userdata"),
        run("LKTime:gettimeofdayLark(lk_timeval())"));
}

TEST_F(PlatformBindingsTest, UserSettings)
{
    // Missing keys give 0, the given default, the empty string and false. 2.9 stored as an integer
    // reads back as 2. 0.1 stored as a float no longer equals Lua's double 0.1, while the stored
    // double does. A nil key and value are accepted without error.
    const ScriptCase cases[] = {
        { "local u = LKUserDefault:sharedUserDefault() return u:getIntegerForKey('never'), "
          "u:getIntegerForKey('never', 7), u:getStringForKey('never') == '', u:getBoolForKey('never')",
            "0 7 true false" },
        { "local u = LKUserDefault:sharedUserDefault() u:setIntegerForKey('i', 2.9) u:setFloatForKey('f', "
          "0.1) "
          "u:setStringForKey('s', 'text') u:setBoolForKey('b', true) u:setDoubleForKey('d', 0.1) u:flush() "
          "return u:getIntegerForKey('i'), u:getFloatForKey('f') == 0.1, u:getStringForKey('s'), "
          "u:getBoolForKey('b'), u:getDoubleForKey('d') == 0.1",
            "2 false text true true" },
        { "local u = LKUserDefault:sharedUserDefault() u:setStringForKey(nil, nil) "
          "return u:getStringForKey(nil, 'x') ~= nil",
            "true" },
        { "return type(LKUserDefault:getXMLFilePath()), type(LKUserDefault:isXMLFileExist())",
            "string boolean" },
        // A purge destroys the settings object: what scripts kept of it reads as gone, and the next
        // one is a value of its own.
        { "old = LKUserDefault:sharedUserDefault() old:setIntegerForKey('kept', 4) "
          "LKUserDefault:purgeSharedUserDefault() local u = LKUserDefault:sharedUserDefault() "
          "return lbind.isnull(old), u ~= old, u:getIntegerForKey('kept')",
            "true true 4" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
    // old still refers to the purged object, so a call through it fails as an invalid self.
    EXPECT_EQ("t:1: invalid 'self' in function 'getIntegerForKey'", run("old:getIntegerForKey('kept')"));
}

TEST_F(PlatformBindingsTest, NotificationsReachScriptObserversOnce)
{
    // Both observers use the same target and name, but only the first is called.
    // removeAllObservers then reports 1 and, on the second call, 0. The first post passes no
    // object, so the callback sees nil; the second passes t.
    EXPECT_EQ("1 0 first ping nil first ping LKArray",
        eval(
            "local c = LKNotificationCenter:sharedNotificationCenter() local t = LKArray:create() local seen "
            "= {} "
            "c:registerScriptObserver(t, function(n, o) seen[#seen + 1] = 'first' seen[#seen + 1] = n "
            "seen[#seen + 1] = o and lbind.type(o) or 'nil' end, 'ping') "
            "c:registerScriptObserver(t, function() seen[#seen + 1] = 'second' end, 'ping') "
            "c:postNotification('ping') c:postNotification('ping', t) "
            "local removed = c:removeAllObservers(t) return removed, c:removeAllObservers(t), unpack(seen)"));
    // The handler is argument 3. A nil handler is rejected as a missing value, and a number as not
    // a function.
    EXPECT_EQ(argumentError("registerScriptObserver", 3, "nil", "value"),
        run("LKNotificationCenter:sharedNotificationCenter():registerScriptObserver(nil, nil, 'x')"));
    EXPECT_EQ(argumentError("registerScriptObserver", 3, "number", "[not function]"),
        run("LKNotificationCenter:sharedNotificationCenter():registerScriptObserver(nil, 5, 'x')"));
}

TEST_F(PlatformBindingsTest, ImagesLoadAndReadPixels)
{
    // The four RGBA pixels of a 2 x 2 image with 8 bits per component.
    unsigned char pixels[] = { 10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255 };
    {
        // The image lives only inside this block, so it is saved and destroyed before any script
        // loads the file.
        LKImage image;
        ASSERT_TRUE(image.initWithImageData(pixels, sizeof(pixels), kFmtRawData, 2, 2, 8));
        ASSERT_TRUE(image.saveToFile((folder / "pixels.png").c_str(), false));
    }
    // A missing file gives false, and so does nil data of length 0. The loaded file reports 2 x 2
    // at 8 bits, and getColor4B(1, 1) is expected to return 10, 20, 30, 255. Reading (9, 9) lies
    // outside the image and gives zero channels.
    const ScriptCase cases[] = {
        { "local i = LKImage() local ok = i:initWithImageFile(folder .. '/nothing.png') i:release() return "
          "ok",
            "false" },
        { "local i = LKImage:new() local ok = i:initWithImageFile(folder .. '/pixels.png') "
          "local c = i:getColor4B(1, 1) local f = i:getColor4F(2, 2) "
          "local r = { ok, i:getWidth(), i:getHeight(), i:getBitsPerComponent(), c.r, c.g, c.b, c.a, f.r == "
          "100 / 255 } "
          "i:delete() return unpack(r)",
            "true 2 2 8 10 20 30 255 false" },
        { "local i = LKImage:new() i:initWithImageFile(folder .. '/pixels.png') local c = i:getColor4B(9, 9) "
          "i:release() return c.r, c.a",
            "0 0" },
        { "local i = LKImage() local ok = i:initWithImageData(nil, 0) i:release() return ok", "false" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
    // Nil data with a non-zero length raises instead. The error is rethrown at level 0 after the
    // image is released, so the text carries no position prefix.
    EXPECT_EQ("invalid data in function 'initWithImageData'",
        run("local i = LKImage() local ok, e = pcall(i.initWithImageData, i, nil, 10) i:release() error(e, "
            "0)"));
}

TEST_F(PlatformBindingsTest, ServicesAndDispatchers)
{
    // Stays alive for the whole test while scripts call LKApplication:sharedApplication().
    TestApplication application;
    LKKeypadDispatcher* keypad = new LKKeypadDispatcher();
    lbind_pushusertype(L, keypad, "LKKeypadDispatcher");
    lua_setglobal(L, "keypad");
    // A new component is enabled, has an empty name and no owner; the empty name shows as two
    // spaces in the joined result.
    const ScriptCase cases[] = {
        { "return LKApplication:sharedApplication():isIOS64bit()", "false" },
        { "local a = LKApplication:sharedApplication() return a:getTargetPlatform(), "
          "type(a:getCurrentLanguage())",
            "4 number" },
        { "return keypad:dispatchKeypadMSG(3), keypad:dispatchKeypadMSG(kTypeBackClicked)", "true true" },
        { "local c = LKComponent:create() local e = c:isEnabled() c:setEnabled(false) "
          "return e, c:isEnabled(), c:getName(), c:getOwner()",
            "true false  nil" },
        { "return type(LKDevice:getDPI())", "number" },
        { "LKMessageBox('body', 'head') LKLuaLog('logged') return 1", "1" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
    // The script's LKMessageBox call is expected to be recorded with body as the message and head
    // as the title.
    EXPECT_STREQ("body", LKLastMessageBox().message);
    EXPECT_STREQ("head", LKLastMessageBox().title);
    EXPECT_EQ(argumentError("isIOS64bit", 2, "number", "[no object]"),
        run("LKApplication:sharedApplication():isIOS64bit(1)"));
    EXPECT_EQ("t:1: invalid 'self' in function 'isIOS64bit'", run("LKApplication.isIOS64bit(nil)"));
    keypad->release();
}

} // namespace

// The native dialogs and device services from scripts (LKNative), against the host's Lua engine.

#include "../bindings/LuaBindingFixture.h"
#include "../script/TemporarySettings.h"
#include "TemporaryFolder.h"

#include "account/IdentityStore.h"
#include "services/LKNative.h"
#include "services/LKNativeIOS.h"

using namespace lark;
using namespace lark::testing;

namespace {

// LKNativeIOS is a shared instance, so its state outlives each test and is reset in TearDown. URLs
// are collected into opened. Identity and settings live in temporary folders.
class NativeServicesTest : public LuaBindingTest {
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        account::IdentityStore::setFolder(identity.path());
        native->setURLOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }

    void TearDown() override
    {
        // Drops any alert or listener a test left pending, before the opener is cleared.
        native->reset();
        native->setURLOpener(nullptr);
        account::IdentityStore::setFolder("");
        LuaBindingTest::TearDown();
    }

    // Whether the handler id still names a function.
    bool handlerLives(int handler)
    {
        // Handler ids index this registry table. A released handler leaves a non-function in its
        // slot.
        lua_getfield(L, LUA_REGISTRYINDEX, "lbindfix_refid_function_mapping");
        lua_rawgeti(L, -1, handler);
        bool lives = lua_isfunction(L, -1);
        lua_pop(L, 2);
        return lives;
    }

    LKNativeIOS* native = LKNativeIOS::sharedInstance();
    luatest::TemporarySettings settings;
    TemporaryFolder identity;
    std::vector<std::string> opened;
};

TEST_F(NativeServicesTest, AlertButtonsReachTheListenerOnce)
{
    // addAlertButton returns the new button's zero-based index after Cancel: 'A' is 1 and the nil
    // label, stored as "Button", is 2. A nil message is stored as "".
    ASSERT_EQ("1 2", eval("LKNative:createAlert('Title', nil, 'Cancel')\n"
                          "return LKNative:addAlertButton('A'), LKNative:addAlertButton(nil)"));
    ASSERT_NE(native->alert(), nullptr);
    EXPECT_EQ(native->alert()->message, "");
    EXPECT_EQ(native->alert()->buttons, (std::vector<std::string> { "Cancel", "A", "Button" }));
    // A second alert while one is pending changes nothing; buttons go to the pending one.
    ASSERT_EQ("3", eval("LKNative:createAlert('Other', 'M', nil) return LKNative:addAlertButton('B')"));
    EXPECT_EQ(native->alert()->title, "Title");

    ASSERT_EQ("", run("got = {} LKNative:showAlert(function(e) got[#got + 1] = e.action .. e.buttonIndex end)"));
    int handler = native->luaListener();
    ASSERT_GT(handler, 0);
    // Native index 2 reaches Lua as buttonIndex 3, because the event is 1-based. A second press
    // finds no alert and returns false.
    EXPECT_TRUE(native->pressButton(2));
    EXPECT_EQ("clicked3", eval("return table.concat(got, ' ')"));
    EXPECT_EQ(native->alert(), nullptr);
    EXPECT_FALSE(handlerLives(handler)) << "released after the press";
    EXPECT_FALSE(native->pressButton(0));

    // Without a pending alert nothing is shown and the listener goes at once.
    ASSERT_EQ("", run("LKNative:showAlert(function() got[#got + 1] = 'never' end)"));
    EXPECT_EQ(native->luaListener(), 0);
    EXPECT_EQ("clicked3", eval("return table.concat(got, ' ')"));

    // The cancel button is 1; cancelling calls nobody and releases the listener.
    ASSERT_EQ("", run("LKNative:createAlert('T', 'M', 'No') LKNative:showAlert(function(e) got[#got + 1] = "
                      "e.action .. e.buttonIndex end)"));
    // Pressing cancel, native index 0, reports clicked1.
    EXPECT_TRUE(native->pressButton(0));
    ASSERT_EQ("", run("LKNative:createAlert('T', 'M', 'No') LKNative:showAlert(function(e) got[#got + 1] = 'x' end)"));
    handler = native->luaListener();
    // cancelAlert releases the listener without calling it, so got keeps its two entries.
    ASSERT_EQ("", run("LKNative:cancelAlert()"));
    EXPECT_FALSE(handlerLives(handler));
    EXPECT_EQ("clicked3 clicked1", eval("return table.concat(got, ' ')"));
    // With no alert pending, addAlertButton returns 0.
    EXPECT_EQ("0", eval("return LKNative:addAlertButton('late')"));

    // A nil listener raises a Lua error naming showAlert.
    std::string error = run("LKNative:createAlert('T', 'M', 'No') LKNative:showAlert(nil)");
    EXPECT_NE(error.find("error in function 'showAlert'"), std::string::npos) << error;
}

TEST_F(NativeServicesTest, NativeListenersAndPlatformDelegates)
{
    struct Listener : LKAlertViewDelegate {
        std::vector<int> presses;
        void alertViewClickedButtonAtIndex(int index) override { presses.push_back(index); }
    } listener;
    native->createAlertView("T", "M", nullptr);
    native->addAlertButton("only");
    // A native delegate gets the zero-based index: pressing 0 records 0.
    EXPECT_TRUE(native->showAlertViewWithDelegate(&listener));
    EXPECT_TRUE(native->pressButton(0));
    EXPECT_EQ(listener.presses, std::vector<int> { 0 });

    int pressed = -1;
    // Without a pending alert the callback form refuses and returns false.
    EXPECT_FALSE(native->showAlertViewWithObjcDelegate([&](int index) { pressed = index; }));
    native->createAlertView("T", "M", "Cancel");
    EXPECT_TRUE(native->showAlertViewWithObjcDelegate([&](int index) { pressed = index; }));
    EXPECT_TRUE(native->pressButton(0));
    EXPECT_EQ(pressed, 0);
    // The earlier delegate is not called again, so it is not kept past its own alert.
    EXPECT_EQ(listener.presses.size(), 1u);
}

TEST_F(NativeServicesTest, DeviceServices)
{
    // Two shows followed by one hide leave the indicator hidden, so shows are not counted.
    ASSERT_EQ("", run("LKNative:showActivityIndicator() LKNative:showActivityIndicator()"));
    EXPECT_TRUE(native->isActivityIndicatorShown());
    ASSERT_EQ("", run("LKNative:hideActivityIndicator()"));
    EXPECT_FALSE(native->isActivityIndicatorShown());

    // The device name is read from settings under kDeviceNameKey.
    settings.settings()->setStringForKey(extra::LKNative::kDeviceNameKey, "Ann's desk");
    const ScriptCase cases[] = {
        { "return LKNative:getInputText('t', 'm', 'd')", "" },
        { "return LKNative:getDeviceName()", "Ann's desk" },
        { "return #LKNative:getOpenUDID(), LKNative:getOpenUDID() == LKNative:getOpenUDID()", "36 true" },
        { "LKNative:openURL('https://example.com/a b') LKNative:openURL(nil) return 1", "1" },
        { "LKNative:vibrate() return 1", "1" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    // The URL reaches the opener unchanged, space included. openURL(nil) is ignored.
    EXPECT_EQ(opened, std::vector<std::string> { "https://example.com/a b" });
    EXPECT_EQ(native->vibrations(), 1);

    // The default opener refuses other schemes (and nothing opens without a display).
    native->setURLOpener(nullptr);
    // openedURLs records the request even when the default opener handles it.
    native->openURL("file:///etc/passwd");
    EXPECT_EQ(native->openedURLs().back(), "file:///etc/passwd");
}

} // namespace

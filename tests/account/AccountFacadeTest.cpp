// The game's account facade from scripts, through the class-method bridge, down to the store's
// SDK stand-in and the fake account server.

#include "../bindings/LuaBindingFixture.h"
#include "AccountTestSupport.h"

#include "account/QM_ISexySDK.h"
#include "account/ZOLVTessaroSDK.h"
#include "base/LKDictionary.h"
#include "script/LKLuaBridge.h"
#include "script/OCandCppHelper.h"
#include "services/LKNative.h"

using namespace lark;
using namespace lark::account;
using namespace lark::testing;

namespace {

// Each test gets a Lua state from the binding fixture plus the account set-up. SetUp also writes a
// Channel.plist into the bundle folder, with app id and key as strings, so that
// QM_ISexySDK::initSDK finds a channel configuration.
class AccountFacadeTest : public LuaBindingTestOn<AccountTest> {
protected:
    void SetUp() override
    {
        LuaBindingTestOn<AccountTest>::SetUp();
        PlistValue config = PlistValue::dictionary();
        config.append("appid", PlistValue::string("100200"));
        config.append("appkey", PlistValue::string("store-key"));
        std::string xml;
        config.writeXml(xml);
        m_bundle.write("Channel.plist", xml);
    }

    void TearDown() override
    {
        // No later test may call into a script of this one.
        QM_ISexySDK::setNotifyCallBack(LKDictionary::create());
        LuaBindingTestOn<AccountTest>::TearDown();
    }

    // Builds the Lua text of a bridge call with the argument spliced in verbatim, so call("login")
    // gives "LKLuaObjcBridge.callStaticMethod('QM_ISexySDK', 'login', nil)". Because eval joins
    // the results, a success reads "true" followed by the method's value.
    static std::string call(const std::string& method, const std::string& argument = "nil")
    {
        return "LKLuaObjcBridge.callStaticMethod('QM_ISexySDK', '" + method + "', " + argument + ")";
    }

    // The cast assumes the instance the SDK hands out is a QM_ISexySDK_Kelvarin; the tests read
    // its callback id and user name through it.
    static QM_ISexySDK_Kelvarin* adapter() { return static_cast<QM_ISexySDK_Kelvarin*>(getSDKInstance()); }

    AppStoreAccountSDK* store = AppStoreAccountSDK::sharedInstance();
};

TEST_F(AccountFacadeTest, ScriptLogsInThroughTheStoreAndTheServer)
{
    // The two checklogin replies are taken in order by the two store presses below: first a
    // success, then a refusal. The token holds "+" and "&" so the query escaping can be checked.
    AccountPeer peer(R"({"/v2/users/checklogin": [
        {"body": "{\"result\": 1, \"data\": {\"uid\": \"u-7\", \"user_name\": \"Ann\", \"user_token\": \"srv+tok&en\"}}"},
        {"body": "{\"result\": false}"}],
        "/v1/api/init": [{"body": "{}"}]})");
    ASSERT_TRUE(peer.started());
    useServers({ peer.baseUrl() });
    QM_ISexySDK::initSDK();
    // No script callback has been set yet, which the adapter reports as -1.
    EXPECT_EQ(adapter()->notifyCallbackFuncId(), -1);
    finishRequests();
    EXPECT_EQ(peer.requests().at(0).path, "/v1/api/init") << "the device report";

    std::string udid = extra::LKNative::getOpenUDID();
    // The URL is read before any login of this test, so the access code is empty.
    std::string version = eval("return " + call("getLoginUrlString", "{any = 1}"));
    // The set-up drops the token; the user id of a login an earlier test of this process made stays.
    const std::string earlierUser = QM_ISexySDK_Kelvarin::escapeQueryValue(adapter()->get_user_name());
    // rfind with position 0 can match only at the start, which makes this a prefix check; the
    // version's value is checked after the login.
    EXPECT_EQ(version.rfind("true login_sdk?uid=" + earlierUser + "&access_code=&devid=" + udid + "&version=", 0),
        0u)
        << version;
    EXPECT_NE(version.find("&channel_type=36"), std::string::npos);
    EXPECT_EQ("true false", eval("return " + call("is_login")));

    // The callback counts the entries of each event table and asserts that every value is a
    // string, so "login:success:2" means the event and result entries and nothing else.
    ASSERT_EQ("", run("events = {}; " + call("setNotifyCallBack", R"({func = function(e)
        local n = 0
        for k, v in pairs(e) do n = n + 1; assert(type(v) == 'string') end
        events[#events + 1] = e.event .. ':' .. e.result .. ':' .. n
    end})")));
    EXPECT_EQ("true nil", eval("return " + call("login")));
    EXPECT_EQ(store->calls().back(), "showCenter");
    // The press sends the first checklogin request; the Lua callback hears of it only after
    // finishRequests runs that request's completion.
    store->pressLoginSuccess("store-token");
    finishRequests();
    EXPECT_EQ("login:success:2", eval("return table.concat(events, ' ')"));
    EXPECT_EQ("true true", eval("return " + call("is_login")));
    EXPECT_EQ("true u-7", eval("return " + call("get_user_name")));
    EXPECT_EQ("true 36", eval("return " + call("get_platform")));
    // select(2, ...) drops the success flag and keeps only the URL.
    std::string query = eval("return select(2, " + call("getLoginUrlString", "{any = 1}") + ")");
    // "srv+tok&en" is escaped to "srv%2Btok%26en": "+" becomes %2B and "&" becomes %26.
    EXPECT_EQ(query, "login_sdk?uid=u-7&access_code=srv%2Btok%26en&devid=" + udid + "&version="
            + OCandCppHelper::getVersion() + "&channel_type=36");

    // A failed login after a successful one: the user id stays.
    store->pressLoginSuccess("store-token");
    finishRequests();
    EXPECT_EQ("login:success:2 login:failed:2", eval("return table.concat(events, ' ')"));
    EXPECT_EQ("true false", eval("return " + call("is_login")));
    EXPECT_EQ("true u-7", eval("return " + call("get_user_name")));

    // A logout with an error changes nothing; one without logs out.
    LKNativeNotificationCenter::defaultCenter()->postNotification(kZolvTPLogoutNotification, { { "error", -1LL } });
    // The logout with error -1 reached no script callback, so two events remain.
    EXPECT_EQ("2", eval("return #events"));
    // login opens the store centre again, and the log off pressed next is heard as a successful
    // logout.
    ASSERT_EQ("", run(call("login")));
    store->pressLogOff();
    EXPECT_EQ("login:success:2 login:failed:2 logout:success:2", eval("return table.concat(events, ' ')"));
}

TEST_F(AccountFacadeTest, BridgeCallsAndCallbackIds)
{
    // With no addresses, the device report gets no answer at once.
    useServers({});
    QM_ISexySDK::initSDK();
    finishRequests();
    // The second row leaves out the argument; the bridge then answers false and -1 instead of
    // calling the method.
    const std::pair<std::string, std::string> cases[] = {
        { "return " + call("is_login"), "true false" },
        { "return LKLuaObjcBridge.callStaticMethod('QM_ISexySDK', 'is_login')", "false -1" },
        { "return " + call("game_login"), "true nil" },
        { "return " + call("set_token", "{token = 'x'}"), "true nil" },
        { "return " + call("open_user_center"), "true nil" },
        { "return " + call("pausedGame"), "true nil" },
    };
    for (const auto& [script, expected] : cases)
        EXPECT_EQ(expected, eval(script)) << script;
    EXPECT_TRUE(QM_ISexySDK::openURL("store://back", "com.example", "")) << "whatever the channel answers";

    // A replaced function is given back; a table without "func" stores 0 and nothing is called.
    ASSERT_EQ("", run("calls = 0; " + call("setNotifyCallBack", "{func = function() calls = calls + 1 end}")));
    int first = adapter()->notifyCallbackFuncId();
    ASSERT_GT(first, 0);
    ASSERT_EQ("", run(call("setNotifyCallBack", "{func = function() calls = calls + 10 end}")));
    EXPECT_NE(adapter()->notifyCallbackFuncId(), first);
    // Per this expectation, 0 from retain shows that the first id no longer names a function.
    EXPECT_EQ(LKLuaBridge::retainLuaFunctionById(first), 0) << "the replaced function is released";
    ASSERT_EQ("", run(call("setNotifyCallBack", "{other = 1}")));
    // A table without "func" leaves id 0.
    EXPECT_EQ(adapter()->notifyCallbackFuncId(), 0);
    AppStoreAccountSDK::sharedInstance()->pressLogOff();
    // With id 0, the log off calls neither function, so calls is still 0.
    EXPECT_EQ("0", eval("return calls"));
    // After all the calls, the bridge has left nothing on the Lua stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

} // namespace

// The channel layer over the app store's SDK stand-in, and the SDK's forwards, codes and
// configuration reading.

#include "AccountTestSupport.h"

#include "account/KeyedArchive.h"
#include "account/ZOLVTessaroSDK.h"

using namespace lark;
using namespace lark::account;
using namespace lark::testing;

namespace {

// Drives the channel and SDK singletons directly; the store object records each call made on it.
class ChannelAndSDKTest : public AccountTest {
protected:
    ZOLVTessaroChannel* channel = ZOLVTessaroChannel::defaultChannel();
    AppStoreAccountSDK* store = AppStoreAccountSDK::sharedInstance();
    ZOLVTessaroSDK* sdk = ZOLVTessaroSDK::defaultInstance();

    // appid is given as text here, yet the store reports it as the number 100200.
    void initChannel(const char* orientation)
    {
        PlistValue config = PlistValue::dictionary();
        config.append("appid", PlistValue::string("100200"));
        config.append("appkey", PlistValue::string("store-key"));
        if (orientation)
            config.append("orientation", PlistValue::string(orientation));
        channel->initWithDictionary(config);
    }

    // Uses the same settings as initChannel but with an integer appid, serialised as plist XML for
    // initWithConfigBytes or for the bundle.
    std::string plainConfig()
    {
        PlistValue config = PlistValue::dictionary();
        config.append("appid", PlistValue::integer(100200));
        config.append("appkey", PlistValue::string("store-key"));
        std::string xml;
        config.writeXml(xml);
        return xml;
    }
};

TEST_F(ChannelAndSDKTest, OrientationMasksAndTheStoreFlag)
{
    struct Case {
        const char* orientation;
        unsigned mask;
        bool flag;
    };
    // The rows fit a mapping of bits 1, 2, 4 and 8 to 2, 8, 4 and 16; for example, "12" = 8|4
    // gives 16|4 = 20. Absent, "0" and "16" give 30, and the store flag is set only when bit 1 is.
    const Case cases[] = {
        { nullptr, 30, false },
        { "0", 30, false },
        { "1", 2, true },
        { "5", 6, true },
        { "2", 8, false },
        { "16", 30, false },
        { "12", 20, false },
    };
    for (const Case& c : cases) {
        initChannel(c.orientation);
        EXPECT_EQ(channel->channelOrientation(), c.mask) << (c.orientation ? c.orientation : "absent");
        EXPECT_EQ(store->orientationMaskType(), c.flag) << (c.orientation ? c.orientation : "absent");
    }
    // Maps masks to orientations; 30 combines several bits and gives 3.
    const std::pair<unsigned, int> orientations[] = { { 2, 1 }, { 16, 4 }, { 4, 2 }, { 8, 3 }, { 30, 3 } };
    for (const auto& [mask, orientation] : orientations)
        EXPECT_EQ(ZOLVTessaroChannelCooperater::interfaceOrientationMaskToInterfaceOrientation(mask), orientation);
}

TEST_F(ChannelAndSDKTest, StoreCallbacksBecomeChannelNotifications)
{
    // These observers are keyed on the local vector and are removed before it goes out of scope.
    std::vector<Posted> channelPosts;
    for (const char* name : { kZolvTchnInitDidFinishedNotification, kZolvTchnLoginNotification,
             kZolvTchnLogoutNotification }) {
        LKNativeNotificationCenter::defaultCenter()->addObserver(name, &channelPosts,
            [&](const LKNativeNotification& n) { channelPosts.push_back({ n.name(), n.userInfo() }); });
    }
    // Initialising the channel sets the store's id, key and delegate, and posts the channel init
    // notification once.
    initChannel("1");
    EXPECT_EQ(store->appId(), 100200);
    EXPECT_TRUE(store->hasAppKey());
    EXPECT_EQ(store->delegate(), ZOLVTessaroChannelCooperater::defaultCooperater());
    ASSERT_EQ(channelPosts.size(), 1u);
    EXPECT_EQ(infoText(channelPosts[0].userInfo, "msg"), "channel sdk init success");
    EXPECT_EQ(infoInteger(channelPosts[0].userInfo, "error"), 0);

    // The first press comes with a reply block and the second without. Both are posted, the
    // channel keeps the latest session, and only the first shows a "reply true" call.
    store->pressLoginSuccess("store-token", true);
    store->pressLoginSuccess("second-token", false);
    ASSERT_EQ(channelPosts.size(), 3u);
    EXPECT_EQ(infoText(channelPosts[1].userInfo, "sessionId"), "store-token");
    EXPECT_EQ(infoText(channelPosts[1].userInfo, "userId"), "");
    EXPECT_EQ(infoText(channelPosts[2].userInfo, "sessionId"), "second-token") << "posted without a reply block too";
    EXPECT_EQ(channel->sessionId(), "second-token");
    EXPECT_EQ(std::count(store->calls().begin(), store->calls().end(), "reply true"), 1);

    // The centre comes back while nobody is logged in.
    store->setLoginState(1);
    store->pressCenterClosed();
    EXPECT_NE(store->calls().back(), "showCenter");
    store->setLoginState(0);
    store->pressCenterClosed();
    EXPECT_EQ(store->calls().back(), "showCenter");

    store->pressLogOff();
    ASSERT_EQ(channelPosts.size(), 4u);
    EXPECT_EQ(infoText(channelPosts[3].userInfo, "msg"), "logout");
    LKNativeNotificationCenter::defaultCenter()->removeObservers(&channelPosts);

    for (int state : { 0, 2, -1, 1 }) {
        store->setLoginState(state);
        // answer starts as the wrong value, so a callback that never ran fails the check.
        bool answer = !(state == 1);
        channel->isLogined([&](bool logged) { answer = logged; });
        EXPECT_EQ(answer, state == 1) << state;
    }

    PlistValue first = PlistValue::dictionary();
    first.append("a", PlistValue::integer(1));
    first.append("b", PlistValue::integer(2));
    // A second updateUserDict replaces the whole dictionary instead of merging into it, leaving
    // only "c".
    channel->updateUserDict(first);
    PlistValue second = PlistValue::dictionary();
    second.append("c", PlistValue::integer(3));
    channel->updateUserDict(second);
    const PlistValue& dict = ZOLVTessaroChannelCooperater::defaultCooperater()->userDict();
    EXPECT_EQ(dict.count(), 1u);
    EXPECT_TRUE(dict.find("c"));
}

TEST_F(ChannelAndSDKTest, ResultCodesAndOptionalOperations)
{
    // Success stays 0, -22 maps to -302, -21 and -20 map to -301, -4 to -10 and -3 to -2. Both -1
    // and an unlisted code such as 5 give -1.
    const std::pair<int, int> codes[] = { { 0, 0 }, { -22, -302 }, { -21, -301 }, { -20, -301 }, { -4, -10 },
        { -3, -2 }, { -1, -1 }, { 5, -1 } };
    for (const auto& [channelCode, sdkCode] : codes)
        EXPECT_EQ(ZOLVTessaroSDKCooperater::handleErrorCode(channelCode), sdkCode) << channelCode;

    // -100 comes back from the operations listed here; enterUserCenter and login return 0 and
    // reach the store.
    EXPECT_EQ(sdk->pausedGame(), -100);
    EXPECT_EQ(sdk->showToolBar(1), -100);
    EXPECT_EQ(sdk->hideToolBar(), -100);
    EXPECT_EQ(sdk->enterBBS(), -100);
    EXPECT_EQ(sdk->openURL("x://y", "app"), -100);
    EXPECT_EQ(sdk->enterCustomerCenter(), -100);
    EXPECT_EQ(sdk->enterUserCenter(), 0);
    EXPECT_EQ(store->calls().back(), "showCenter");
    EXPECT_EQ(sdk->login(), 0);
    EXPECT_EQ(sdk->logout(), 0);
    EXPECT_EQ(store->calls().back(), "logout");

    // Names are matched as written, so the trailing colon counts.
    const std::pair<const char*, bool> selectors[] = { { "channelAppId", true }, { "login", true },
        { "setChannelOrientation:", true }, { "enterUserCenter", true }, { "pausedGame", false },
        { "showToolBar:", false }, { "enterCustomerCenter", false }, { "nothing", false } };
    for (const auto& [selector, supported] : selectors)
        EXPECT_EQ(sdk->isFunctionSupported(selector), supported) << selector;
    // Of types 0 to 7, only 2 is supported.
    for (int type = 0; type <= 7; ++type)
        EXPECT_EQ(sdk->isFunctionTypeSupported(type), type == 2) << type;

    EXPECT_EQ(sdk->channelType(), 36);
    // The channel name comes from the settings that AccountTest installs.
    EXPECT_EQ(sdk->channelName(), "Test Store");
    EXPECT_EQ(sdk->channelVersion(), "1.5.1");
    EXPECT_EQ(sdk->SDKVersion(), "1.0.5");

    channel->updateUserId("u-1");
    channel->updateUserNick("");
    // With an empty nickname, the user id is given instead.
    EXPECT_EQ(sdk->userNick(), "u-1") << "the user id while the server has given no name";
    channel->updateUserNick("Nick");
    EXPECT_EQ(sdk->userNick(), "Nick");
}

TEST_F(ChannelAndSDKTest, InitReadsTheConfigurationOrReportsWhyNot)
{
    useServers({});
    ZOLVTessaroSDKInitConfigure config { kTestProductCode, kTestProductKey };
    PlistValue dictionary = PlistValue::dictionary();
    dictionary.append("appid", PlistValue::string("777"));
    dictionary.append("appkey", PlistValue::string("k"));
    std::string archive;
    // The dictionary is archived, then its top key is renamed to "config", the key the
    // configuration reader expects.
    PlistValue top = KeyedArchive::archiveStringDictionary(dictionary);
    // Renamed to "config" by hand: the keyed archive's top key.
    std::string xml;
    top.writeXml(xml);
    size_t root = xml.find("<key>root</key>");
    ASSERT_NE(root, std::string::npos);
    // 15 is the length of "<key>root</key>".
    xml.replace(root, 15, "<key>config</key>");
    // The archive is enciphered with the test config key; the dereference assumes encryption
    // returned a value.
    std::string enciphered = *des128Encrypt(xml, kTestConfigKey);

    struct Case {
        const char* what;
        std::optional<std::string> bytes;
        int result;
        long long appId;
    };
    // Plain XML and the enciphered archive both initialise the store; missing and undecodable
    // bytes give -21.
    const Case cases[] = {
        { "plain", plainConfig(), 0, 100200 },
        { "enciphered", enciphered, 0, 777 },
        { "missing", std::nullopt, -21, -1 },
        { "garbage", std::string("garbage!"), -21, -1 },
    };
    for (const Case& c : cases) {
        posted.clear();
        // Each case starts with a reset store, so its call list shows whether the channel was
        // initialised.
        store->reset();
        EXPECT_EQ(sdk->initWithConfigBytes(config, c.bytes), c.result) << c.what;
        finishRequests();
        ASSERT_FALSE(posted.empty()) << c.what;
        EXPECT_EQ(posted.back().name, kZolvTPInitDidFinishedNotification);
        // Whatever the outcome, an init-finished notification is posted, with -21 on failure.
        EXPECT_EQ(infoInteger(posted.back().userInfo, "error"), c.result == 0 ? 0 : -21) << c.what;
        EXPECT_EQ(infoText(posted.back().userInfo, "msg"), "init finish");
        if (c.appId >= 0)
            EXPECT_EQ(store->appId(), c.appId) << c.what;
        else
            EXPECT_TRUE(store->calls().empty()) << c.what << ": the channel stays uninitialised";
    }

    // From the bundle.
    m_bundle.write("Channel.plist", plainConfig());
    // Without bytes, initWithConfig reads Channel.plist from the bundle folder.
    store->reset();
    EXPECT_EQ(sdk->initWithConfig(config), 0);
    EXPECT_EQ(store->appId(), 100200);
    // Drains the init request so that nothing completes in the next test.
    finishRequests();
}

} // namespace

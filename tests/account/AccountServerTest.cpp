// The account server client against the fake server, the login check and the SDK's relays, and
// the device record with its identity files.

#include "AccountTestSupport.h"
#include "HttpPeer.h"

#include "account/ZOLVNetInterface.h"
#include "account/ZOLVTessaroSDK.h"
#include "account/ZOLVTsdkDevice.h"
#include "net/CurlSetup.h"

#include <sys/stat.h>

using namespace lark;
using namespace lark::account;
using namespace lark::testing;

namespace {

// Drives the account client, the channel and SDK relays and the device record directly, using the
// fake server and the store object from the shared fixture.
class AccountServerTest : public AccountTest {
protected:
    ZOLVNetInterfaceManager* client = ZOLVNetInterfaceManager::sharedInstance();
    AppStoreAccountSDK* store = AppStoreAccountSDK::sharedInstance();

    // Sends a request and waits for its completion; the reply's "n" (or -1 for none).
    long long roundTrip()
    {
        // The value stays -2 only if the completion never ran; -1 marks a null reply, and
        // otherwise the reply's "n" is returned.
        long long answer = -2;
        client->requestUrlInterface("/probe", "json_data=x", "POST", [&](const PlistValue* reply) {
            answer = reply ? platformIntegerValue(reply->find("n")) : -1;
        });
        // The completion runs on the main thread, so it is only heard inside finishRequests.
        finishRequests();
        return answer;
    }

    // A store login success (through the channel) or a channel failure with that code.
    void channelLogin(long long error = 0)
    {
        // Code 0 goes the full way: the store gets the channel cooperater as its delegate and
        // presses a success without a reply block, which reaches the server's login check. Any
        // other code posts the channel's login notification with that error directly and bypasses
        // the store.
        if (error == 0) {
            store->setUp(ZOLVTessaroChannelCooperater::defaultCooperater(), 1, "k");
            store->pressLoginSuccess("store-token", false);
            return;
        }
        LKNativeNotificationCenter::defaultCenter()->postNotification(kZolvTchnLoginNotification,
            { { "error", error }, { "msg", std::string("login success") }, { "sessionId", std::string("store-token") } });
    }

    static mode_t modeOf(const std::string& path)
    {
        struct stat info;
        // Only the permission bits are kept, and a path that stat cannot read gives 0, so a
        // missing file never matches 0600.
        return stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
    }
};

TEST_F(AccountServerTest, RotatesThroughBaseAddressesAndKeepsTheOneThatAnswered)
{
    AccountPeer peer(R"({"/probe": [{"body": "{\"n\": 1}"}],
                        "/error": [{"status": 500, "body": "{\"n\": 5}"}],
                        "/html": [{"status": 500, "body": "<html>error</html>"}]})");
    ASSERT_TRUE(peer.started());
    RefusingPort down;
    // The first address refuses and the client moves on to the second, which answers.
    useServers({ down.url(""), peer.baseUrl() });
    // The refused address is plain http, refused also because it is not https; either way no answer.
    EXPECT_EQ(roundTrip(), 1);
    // Index 1 is kept, so the second round trip goes straight to the peer, and the peer saw
    // exactly two requests.
    EXPECT_EQ(client->serverIndex(), 1u) << "the next request starts with the address that answered";
    EXPECT_EQ(roundTrip(), 1);
    EXPECT_EQ(peer.requests().size(), 2u);

    RefusingPort other;
    // Both addresses refuse. After the last one the index wraps to 0 and the caller gets a null
    // reply.
    useServers({ "https://127.0.0.1:" + std::to_string(down.port()), "https://127.0.0.1:" + std::to_string(other.port()) });
    EXPECT_EQ(roundTrip(), -1);
    EXPECT_EQ(client->serverIndex(), 0u) << "wrapped after the last address";

    useServers({});
    EXPECT_EQ(roundTrip(), -1) << "no addresses: no answer at once";

    useServers({ peer.baseUrl() });
    long long status = -2;
    // The two requests run together. /error has status 500 with a JSON body; /html has status 500
    // with HTML.
    client->requestUrlInterface("/error", "", "POST", [&](const PlistValue* reply) {
        status = reply ? platformIntegerValue(reply->find("n")) : -1;
    });
    client->requestUrlInterface("/html", "", "POST", [&](const PlistValue* reply) { EXPECT_EQ(reply, nullptr); });
    finishRequests();
    EXPECT_EQ(status, 5) << "a JSON object is an answer whatever the status";

    // A reply is read up to 1 MiB: a longer one is no answer.
    const auto padded = [](size_t size) {
        // The raw text keeps its backslashes, which the peer's JSON turns into quotes. The
        // 17-character start, the size − 19 pad and the 2-character end therefore make a body of
        // exactly size bytes.
        const std::string start = R"({\"n\": 7, \"pad\": \")";
        return start + std::string(size - 19, 'x') + R"(\"})";
    };
    // One path serves a body of exactly 1 048 576 bytes and the other a body one byte longer. The
    // first is read whole and gives 7; the second gives no answer.
    AccountPeer large(R"({"/full": [{"body": ")" + padded(1 << 20) + R"("}], "/over": [{"body": ")"
        + padded((1 << 20) + 1) + R"("}]})");
    ASSERT_TRUE(large.started());
    useServers({ large.baseUrl() });
    long long full = -2;
    long long over = -2;
    client->requestUrlInterface("/full", "", "POST",
        [&](const PlistValue* reply) { full = reply ? platformIntegerValue(reply->find("n")) : -1; });
    client->requestUrlInterface("/over", "", "POST",
        [&](const PlistValue* reply) { over = reply ? platformIntegerValue(reply->find("n")) : -1; });
    finishRequests();
    EXPECT_EQ(full, 7);
    EXPECT_EQ(over, -1);
}

TEST_F(AccountServerTest, TheNonBlockingExchangeAnswersOnTheMainThread)
{
    // Here the fake is a plain HttpPeer over TLS, and addHttpRequest is called without the
    // manager's address rotation.
    HttpPeer peer(
        R"({"/json": {"status": 500, "body": "{\"n\": 4}"}, "/html": {"body": "<html>error</html>"}})",
        HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());
    RefusingPort down;
    // The same security object is used for every case; under it, the plain-http URL is refused
    // before a request is sent, as its row expects.
    const net::TransferSecurity httpsOnly = net::TransferSecurity::fromSettings(true);
    // Each row names the case, the URL and the method, the "n" expected (-1 for no answer), the
    // request line the peer should see (empty for none) and whether the logged text should appear
    // on stderr.
    const struct {
        const char* name;
        std::string url;
        const char* method;
        long long answer;
        std::string seen;
        bool logged;
    } cases[] = {
        { "POST", peer.url("/json"), "POST", 4, "POST /json a=1&b=2", false },
        { "GET with the query", peer.url("/json"), "GET", 4, "GET /json?a=1&b=2 ", false },
        { "no JSON object", peer.url("/html"), "POST", -1, "POST /html a=1&b=2", false },
        { "refused", "https://127.0.0.1:" + std::to_string(down.port()) + "/json", "POST", -1, "", true },
        { "plain http", down.url("/json"), "POST", -1, "", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are counted before the call because the log also holds those of earlier rows.
        const size_t before = peer.requests().size();
        long long answer = -2;
        ::testing::internal::CaptureStderr();
        ZOLVNetInterface::addHttpRequest(c.url, "a=1&b=2", c.method, httpsOnly,
            [&](const PlistValue* reply) { answer = reply ? platformIntegerValue(reply->find("n")) : -1; });
        // Before finishRequests the completion has not run, even for a refused address, because it
        // is queued for the main thread.
        EXPECT_EQ(answer, -2) << "only the main thread hears it";
        finishRequests();
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer);
        // The refused and plain-http rows must write that text to stderr; the rows that reached
        // the peer must not, even at status 500.
        EXPECT_EQ(log.find("反馈出错:") != std::string::npos, c.logged) << log;
        const auto requests = peer.requests();
        // For GET the parameters move into the query and the body is empty, which is why its
        // expected line ends in a space.
        if (c.seen.empty()) {
            EXPECT_EQ(requests.size(), before);
        } else {
            ASSERT_EQ(requests.size(), before + 1);
            const auto& request = requests.back();
            EXPECT_EQ(request.method + " " + request.path + " " + request.body, c.seen);
        }
    }
}

TEST_F(AccountServerTest, PlainHttpOnlyWhenTheSettingAllowsIt)
{
    // The second argument makes the peer speak plain http, so baseUrl starts with "http".
    AccountPeer peer(R"({"/probe": [{"body": "{\"n\": 3}"}]})", false);
    ASSERT_TRUE(peer.started());
    useServers({ peer.baseUrl() });
    // Under the default settings the client sends nothing to a plain-http address, and the peer
    // logs no request.
    EXPECT_EQ(roundTrip(), -1);
    EXPECT_TRUE(peer.requests().empty());
    AccountSettings values = AccountSettings::current();
    values.allowsPlainHTTP = true;
    // The changed settings last until TearDown restores those of the build.
    AccountSettings::setCurrent(values);
    EXPECT_EQ(roundTrip(), 3);
}

TEST_F(AccountServerTest, DeviceReportCarriesTheCommonAndDeviceFields)
{
    AccountPeer peer(R"({"/v1/api/init": [{"body": "{}"}]})");
    ASSERT_TRUE(peer.started());
    useServers({ peer.baseUrl() });
    long long now = 1700000000000;
    // Each read of the clock returns the current value and then adds one, so the two reports get
    // consecutive times.
    client->setClock([&] { return now++; });
    // Two device reports are started before either completes.
    client->initInterface(nullptr);
    client->initInterface(nullptr);
    finishRequests();
    client->setClock(nullptr);
    auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 2u);
    const AccountRequest& report = requests[0];
    // signOk and the product code are what the peer found when it checked the request against the
    // test product key and code.
    EXPECT_TRUE(report.signOk);
    EXPECT_EQ(report.productCode, kTestProductCode);
    ASSERT_TRUE(report.fields);
    const PlistValue& f = *report.fields;
    EXPECT_EQ(platformIntegerValue(f.find("channel_code")), 36);
    EXPECT_EQ(platformIntegerValue(f.find("platform")), 1);
    EXPECT_EQ(report.text("sdk_v"), "1.0.5");
    EXPECT_EQ(report.text("sdk_sub_v"), "v1");
    EXPECT_EQ(report.text("channel_sdk_v"), "1.5.1");
    EXPECT_EQ(report.text("device_id"), ZOLVTsdkDevice::sharedInstance()->deviceID);
    // The session id is 32 characters long and, as the last check shows, the same for both
    // reports.
    EXPECT_EQ(report.text("session_id").size(), 32u);
    EXPECT_TRUE(f.find("debug")->boolValue());
    // These keys only have to be present; their values depend on the machine running the test.
    for (const char* key : { "os_language", "country_code", "ismobiledevice", "imei", "imsi", "wifimac",
             "bluetooth_mac", "push_token", "device_state", "device_os", "device_os_v", "device_name",
             "screen_height", "screen_width", "dpi", "net_type", "product_v" })
        EXPECT_TRUE(f.find(key)) << key;
    // The two run at once and may arrive in either order; each read of the fields has its own time.
    EXPECT_EQ(platformIntegerValue(f.find("time")) + platformIntegerValue(requests[1].fields->find("time")),
        2 * 1700000000000 + 1);
    // Equal times would also fit a wrong sum check, so this shows the two reads differ.
    EXPECT_NE(platformIntegerValue(f.find("time")), platformIntegerValue(requests[1].fields->find("time")));
    EXPECT_EQ(requests[1].text("session_id"), report.text("session_id"));
}

TEST_F(AccountServerTest, LoginCheckFormsAndRelays)
{
    // The three replies are taken in order by the first three logins: a success with an extra
    // "vip" entry, a success whose result is the string "yes" and whose uid is a number, and a
    // refusal that still carries data.
    AccountPeer peer(R"({"/v2/users/checklogin": [
        {"body": "{\"result\": true, \"data\": {\"uid\": \"u-7\", \"user_name\": \"Ann\", \"user_token\": \"srv-token\", \"vip\": 3}}"},
        {"body": "{\"result\": \"yes\", \"data\": {\"uid\": 8}}"},
        {"body": "{\"result\": false, \"data\": {\"uid\": \"u-9\"}}"}]})");
    ASSERT_TRUE(peer.started());
    useServers({ peer.baseUrl() });
    ZOLVTessaroChannel* channel = ZOLVTessaroChannel::defaultChannel();

    // The store press leads to one checklogin request; its completion posts the SDK's login
    // notification with the server's user data.
    channelLogin();
    finishRequests();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(infoInteger(posted[0].userInfo, "error"), 0);
    EXPECT_EQ(infoText(posted[0].userInfo, "msg"), "login success");
    EXPECT_EQ(infoText(posted[0].userInfo, "uid"), "u-7");
    EXPECT_EQ(infoText(posted[0].userInfo, "user_name"), "Ann");
    EXPECT_EQ(infoText(posted[0].userInfo, "user_token"), "srv-token");
    EXPECT_EQ(channel->userId(), "u-7");
    // The cooperater keeps the whole data object, including entries the relay does not pass on.
    EXPECT_TRUE(ZOLVTessaroChannelCooperater::defaultCooperater()->userDict().find("vip"));
    auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].signOk);
    EXPECT_EQ(requests[0].text("uid"), "") << "the first login of a launch knows no uid";
    EXPECT_EQ(requests[0].text("token"), "store-token");

    // A second login sends what the first confirmed; a data entry missing is absent.
    channelLogin();
    finishRequests();
    ASSERT_EQ(posted.size(), 2u);
    // The second request carries the uid and user name that the first reply confirmed.
    EXPECT_EQ(peer.requests()[1].text("uid"), "u-7");
    EXPECT_EQ(peer.requests()[1].text("user_name"), "Ann");
    // The numeric uid 8 is relayed as an integer, yet the channel stores it as the text "8". The
    // missing user_token is not posted at all.
    EXPECT_EQ(infoInteger(posted[1].userInfo, "uid"), 8);
    EXPECT_EQ(infoText(posted[1].userInfo, "user_token"), "<absent>");
    EXPECT_EQ(channel->userId(), "8");

    channelLogin();
    finishRequests();
    ASSERT_EQ(posted.size(), 3u);
    // A false result gives error -3 and "login fail" even though data came with it; the store is
    // logged out and its state drops to 0.
    EXPECT_EQ(infoInteger(posted[2].userInfo, "error"), -3) << "refused even with data";
    EXPECT_EQ(infoText(posted[2].userInfo, "msg"), "login fail");
    EXPECT_EQ(infoText(posted[2].userInfo, "uid"), "<absent>");
    EXPECT_EQ(store->calls().back(), "logout");
    EXPECT_EQ(store->loginState(), 0);

    // A channel failure is mapped and sends nothing.
    channelLogin(-22);
    // A channel error of -22 is posted as -302 at once, with no request, so the peer still has
    // three.
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(infoInteger(posted[3].userInfo, "error"), -302);
    EXPECT_EQ(infoText(posted[3].userInfo, "msg"), "login fail");
    EXPECT_EQ(peer.requests().size(), 3u);

    // Nobody answers: form 3 and a logout.
    RefusingPort down;
    // With the only address refusing, the check gets no answer, and the same -3 and logout follow.
    useServers({ "https://127.0.0.1:" + std::to_string(down.port()) });
    channelLogin();
    finishRequests();
    ASSERT_EQ(posted.size(), 5u);
    EXPECT_EQ(infoInteger(posted[4].userInfo, "error"), -3);
    EXPECT_EQ(store->loginState(), 0);
}

TEST_F(AccountServerTest, OtherRelays)
{
    // Each row posts a channel notification with the given user info and expects exactly one SDK
    // notification with the mapped name, error and message.
    struct Case {
        const char* channelName;
        LKUserInfo userInfo;
        const char* sdkName;
        long long error;
        const char* msg;
    };
    // An init error of 3 becomes -21 and a logout error of 5 is posted as 0. The pause message is
    // copied, and the leave error 4 passes through unchanged.
    const Case cases[] = {
        { kZolvTchnInitDidFinishedNotification, { { "error", 3LL } }, kZolvTPInitDidFinishedNotification, -21,
            "init finish" },
        { kZolvTchnInitDidFinishedNotification, { { "error", 0LL } }, kZolvTPInitDidFinishedNotification, 0,
            "init finish" },
        { kZolvTchnLogoutNotification, { { "error", 5LL } }, kZolvTPLogoutNotification, 0, "logout" },
        { kZolvTchnPauseDidExitNotification, { { "error", 0LL }, { "msg", std::string("pause did exit") } },
            kZolvTPPauseOverNotification, 0, "pause did exit" },
        { kZolvTchnLeavedNotification, { { "error", 4LL }, { "msg", std::string("leave") } },
            kZolvTPLeavedNotification, 4, "leave" },
    };
    for (const Case& c : cases) {
        posted.clear();
        LKNativeNotificationCenter::defaultCenter()->postNotification(c.channelName, c.userInfo);
        ASSERT_EQ(posted.size(), 1u) << c.channelName;
        EXPECT_EQ(posted[0].name, c.sdkName);
        EXPECT_EQ(infoInteger(posted[0].userInfo, "error"), c.error) << c.channelName;
        EXPECT_EQ(infoText(posted[0].userInfo, "msg"), c.msg) << c.channelName;
    }
    // The logout row leaves the SDK cooperater marked as logged out.
    EXPECT_TRUE(ZOLVTessaroSDKCooperater::defaultCooperater()->isLogout());
}

TEST_F(AccountServerTest, DeviceRecordAndIdentityFiles)
{
    DeviceFacts facts;
    facts.machine = "iPhone5,3";
    facts.model = "iPhone";
    facts.systemName = "Linux";
    facts.systemVersion = "10.3.1";
    // The facts are given directly, so the record does not depend on the machine; the stored id
    // goes into the fixture's identity folder.
    ZOLVTsdkDevice first(facts);
    EXPECT_EQ(first.deviceName, "iPhone");
    EXPECT_EQ(first.deviceIsMobile, 1);
    // The digits of "10.3.1" are joined, giving 1031.
    EXPECT_EQ(first.osVersion, 1031);
    EXPECT_EQ(first.deviceWifiMac, "");
    EXPECT_EQ(first.deviceID.size(), 36u);
    EXPECT_EQ(first.devicePushToken, "");
    // The id is kept in this file inside the identity folder; the folder is created with mode 0700
    // and the file with 0600.
    std::string keychain = m_identity / "keychain-com.dovatrel.sdk.vendor.plist";
    EXPECT_EQ(modeOf(keychain), 0600u);
    EXPECT_EQ(modeOf(m_identity.path()), 0700u);

    // A second launch finds the item and writes nothing.
    struct stat before;
    ASSERT_EQ(stat(keychain.c_str(), &before), 0);
    // The loosened modes let the second construction show that it tightens both without rewriting
    // the file.
    chmod(keychain.c_str(), 0644);
    chmod(m_identity.path().c_str(), 0755);
    ZOLVTsdkDevice second(facts);
    EXPECT_EQ(second.deviceID, first.deviceID);
    EXPECT_EQ(modeOf(keychain), 0600u) << "a looser file is tightened";
    EXPECT_EQ(modeOf(m_identity.path()), 0700u) << "and so is a looser folder, though nothing is written";
    struct stat after;
    ASSERT_EQ(stat(keychain.c_str(), &after), 0);
    // An unchanged inode shows the file was not replaced.
    EXPECT_EQ(after.st_ino, before.st_ino);

    // Content that does not decode is read as no stored id.
    m_identity.write("keychain-com.dovatrel.sdk.vendor.plist", "not an archive");
    ZOLVTsdkDevice third(facts);
    EXPECT_NE(third.deviceID, first.deviceID) << "data that does not decode makes a new id";

    // "x86_64" maps to "Simulator" and known machines to their names; an unknown one such as
    // "aarch64" gives the second argument.
    const std::pair<const char*, const char*> models[] = { { "x86_64", "Simulator" }, { "iPhone4,1", "iPhone 4S" },
        { "iPad2,5", "iPad 2" }, { "aarch64", "PC" } };
    for (const auto& [machine, name] : models)
        EXPECT_EQ(ZOLVTsdkDevice::modelName(machine, "PC"), name) << machine;
    // Digits are read across dots up to the first other character, so "6.1.0-18-amd64" gives 610
    // and the empty text gives 0.
    const std::pair<const char*, long long> versions[] = { { "6.0", 60 }, { "8.1.2", 812 }, { "7.0", 70 },
        { "6.1.0-18-amd64", 610 }, { "", 0 } };
    for (const auto& [text, number] : versions)
        EXPECT_EQ(ZOLVTsdkDevice::versionNumber(text), number) << text;

    std::string udid = IdentityStore::openUDID();
    EXPECT_EQ(udid.size(), 36u);
    // Index 14 is the version digit in the 8-4-4-4-12 layout of a UUID.
    EXPECT_EQ(udid[14], '4') << "a version-4 UUID";
    // A second call returns the stored id rather than a new one.
    EXPECT_EQ(IdentityStore::openUDID(), udid);
    EXPECT_EQ(modeOf(m_identity / "OpenUDID"), 0600u);

    // A push token stored under kPushTokenKey is picked up by the next record built.
    settings.settings()->setStringForKey(ZOLVTsdkDevice::kPushTokenKey, "tok");
    EXPECT_EQ(ZOLVTsdkDevice(facts).devicePushToken, "tok");
}

} // namespace

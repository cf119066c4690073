// The crypto, reachability, update-manager and HTTP bindings from scripts, against the host's
// Lua engine and the loopback peer.

#include "HttpPeer.h"
#include "LuaBindingFixture.h"
#include "StepUntil.h"
#include "TemporaryFolder.h"
#include "ZipMaker.h"

#include "../script/TemporarySettings.h"
#include "base/LKFileUtils.h"
#include "net/NetSettings.h"
#include "net/ReachabilityMonitor.h"
#include "scene/LKDirector.h"
#include "scene/LKScheduler.h"
#include "script/lbind_Lark.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>

using namespace lark;
using namespace lark::testing;

namespace lark {
// Entry tables and counts of the three binding units; the first test walks each table to check
// that every registered name exists as a global of the right Lua type.
extern const lbind_ModuleEntry lbind_lark_extra_luabinding_entries[];
extern const size_t lbind_lark_extra_luabinding_entry_count;
extern const lbind_ModuleEntry lbind_ExtensionsAssetsManager_entries[];
extern const size_t lbind_ExtensionsAssetsManager_entry_count;
extern const lbind_ModuleEntry lbind_lark_httprequest_luabinding_entries[];
extern const size_t lbind_lark_httprequest_luabinding_entry_count;
}

namespace {

// Adds to the Lua binding fixture a temporary settings store, a scratch folder that scripts see as
// the global folder, and helpers that step the director's scheduler one frame at a time, which the
// request and update tests need before their listeners hear anything.
class NetBindingsTest : public LuaBindingTest {
protected:
    void SetUp() override
    {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        // The director pushes the autorelease pool of its frames when it is made.
        LKDirector::sharedDirector();
        LuaBindingTest::SetUp();
        // Scripts build paths from this global, e.g. folder .. '/data.bin'.
        lua_pushstring(L, folder.path().c_str());
        lua_setglobal(L, "folder");
    }

    void TearDown() override
    {
        // A full collection before the base teardown lets the finalizers of request and manager
        // objects that scripts still refer to run while the Lua state is open.
        run("collectgarbage()");
        LuaBindingTest::TearDown();
        // The update test changes how the shared file utilities resolve names (img/a.png resolves
        // into its storage folder), so the instance is dropped after each test.
        LKFileUtils::purgeFileUtils();
    }

    // One 1/60 s scheduler tick. The listener events checked below appear only across such frames,
    // so without stepping, the event tables stay empty.
    static void frame() { LKDirector::sharedDirector()->getScheduler()->update(1.0f / 60); }

    // Steps frames until the Lua expression is true; bounded.
    bool frameUntil(const std::string& expression)
    {
        // eval gives the result as text, so only an exact "true" ends the wait. nil, false or an
        // error text keep stepping until stepUntil's bound, and then the result is false.
        return stepUntil([&] { return eval("return " + expression) == "true"; }, frame);
    }

    void setGlobal(const char* name, const std::string& value)
    {
        // lua_pushlstring with the explicit size keeps embedded NUL bytes, which lua_pushstring
        // would cut off at the first one.
        lua_pushlstring(L, value.data(), value.size());
        lua_setglobal(L, name);
    }

    // The error of the script, which must fail, contains the text.
    void expectError(const std::string& script, const std::string& text)
    {
        // run gives back an empty string when the script succeeds, so for non-empty text a script
        // that should fail but does not also fails the check.
        const std::string message = run(script);
        EXPECT_NE(message.find(text), std::string::npos) << script << "\n" << message;
    }

    luatest::TemporarySettings settings;
    // Scratch folder for files that the crypto, request and update tests write and read.
    TemporaryFolder folder;
};

TEST_F(NetBindingsTest, EveryEntryOfTheThreeUnitsIsThere)
{
    // Pairs each unit's entry array with its count so that one loop covers all three units.
    const struct {
        const lbind_ModuleEntry* entries;
        size_t count;
    } units[] = {
        { lbind_lark_extra_luabinding_entries, lbind_lark_extra_luabinding_entry_count },
        { lbind_ExtensionsAssetsManager_entries, lbind_ExtensionsAssetsManager_entry_count },
        { lbind_lark_httprequest_luabinding_entries, lbind_lark_httprequest_luabinding_entry_count },
    };
    for (const auto& unit : units) {
        for (size_t i = 0; i < unit.count; ++i) {
            const lbind_ModuleEntry& e = unit.entries[i];
            // A "const" entry must be a plain number in _G and every other kind a table. rawget
            // skips any __index on _G, so a name reached only through a metatable fails.
            const std::string kind = std::strcmp(e.kind, "const") == 0 ? "number" : "table";
            EXPECT_EQ(kind, eval(std::string("return type(rawget(_G, '") + e.name + "'))")) << e.name;
        }
    }
    const ScriptCase cases[] = {
        { "return kLKNetworkStatusNotReachable, kLKNetworkStatusReachableViaWiFi, kLKNetworkStatusReachableViaWWAN",
            "0 1 2" },
        { "return kLKHTTPRequestMethodGET, kLKHTTPRequestMethodPOST", "0 1" },
        { "return kLKHTTPRequestAcceptEncodingIdentity, kLKHTTPRequestAcceptEncodingGzip, "
          "kLKHTTPRequestAcceptEncodingDeflate",
            "0 1 2" },
        { "return kLKHTTPRequestStateIdle, kLKHTTPRequestStateCleared, kLKHTTPRequestStateInProgress, "
          "kLKHTTPRequestStateCompleted, kLKHTTPRequestStateCancelled, kLKHTTPRequestStateFailed",
            "0 1 2 3 4 5" },
        // Both units fill the one class LKNetwork.
        { "return type(LKNetwork.isHostNameReachable), type(LKNetwork.createHTTPRequest)", "function function" },
        { "return type(LKCrypto.MD5File), type(AssetsManager.registerScriptHandler), type(LKHTTPRequest.getResponseData)",
            "function function function" },
        // A request is an engine object.
        { "return type(LKHTTPRequest.retain), type(LKObject.retain)", "function function" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
}

TEST_F(NetBindingsTest, CryptoFunctionsAnswerStringsOrNil)
{
    folder.write("data.bin", "abc");
    // AES output is padded to whole 16-byte blocks: 3 bytes give 16, and so do 0 bytes. Short keys
    // act as if padded with NULs to 32 bytes, and longer keys are cut to 32, as the equal
    // ciphertexts show. A wrong key gives nil. The length arguments limit the input, so
    // encodeBase64('abc', 2) encodes only 'ab'. MD5 with true answers the 16 raw bytes. The digest
    // expected for 'abc\0def' equals the one for the file holding "abc", so MD5 reads its string
    // only up to the first NUL.
    const ScriptCase cases[] = {
        { "return LKCrypto:getAES256KeyLength()", "32" },
        { "local c = LKCrypto:encryptAES256('a\\0b', 3, 'key', 3) return #c, LKCrypto:decryptAES256(c, #c, 'key', 3) == 'a\\0b'",
            "16 true" },
        { "return LKCrypto:encryptAES256('x', 1, 'k', 1) == LKCrypto:encryptAES256('x', 1, 'k' .. string.rep('\\0', 31), 32)",
            "true" },
        { "local k = string.rep('0123456789', 4) return LKCrypto:encryptAES256('x', 1, k, 40) == LKCrypto:encryptAES256('x', 1, k, 32)",
            "true" },
        { "local c = LKCrypto:encryptAES256('secret', 6, 'right', 5) return LKCrypto:decryptAES256(c, #c, 'wrong', 5)", "nil" },
        { "return #LKCrypto:encryptAES256('', 0, 'k', 1)", "16" },
        { "local c = LKCrypto:encryptXXTEA('a\\0b', 3, 'key', 3) return LKCrypto:decryptXXTEA(c, #c, 'key', 3) == 'a\\0b'",
            "true" },
        { "return LKCrypto:encryptXXTEA('', 0, 'key', 3)", "nil" },
        { "return LKCrypto:encodeBase64('abc', 3), LKCrypto:encodeBase64('a', 1), LKCrypto:encodeBase64('abc', 2)",
            "YWJj YQ== YWI=" },
        { "return LKCrypto:encodeBase64('', 0)", "nil" },
        { "return LKCrypto:decodeBase64('YWJj\\nZm9v'), LKCrypto:decodeBase64('===')", "abc nil" },
        { "return LKCrypto:MD5('abc\\0def', false)", "900150983cd24fb0d6963f7d28e17f72" },
        { "return #LKCrypto:MD5('', true), LKCrypto:MD5('', false)", "16 d41d8cd98f00b204e9800998ecf8427e" },
        { "return LKCrypto:MD5File(folder .. '/data.bin'), LKCrypto:MD5File(folder .. '/missing')",
            "900150983cd24fb0d6963f7d28e17f72 nil" },
        // Lengths outside the string and nils for strings give nil.
        { "return LKCrypto:encryptAES256('abc', 4, 'k', 1), LKCrypto:encryptAES256('abc', -1, 'k', 1)", "nil nil" },
        { "return LKCrypto:encryptAES256('abc', 3, 'k', 2), LKCrypto:encryptAES256(nil, 0, 'k', 1)", "nil nil" },
        { "return LKCrypto:decryptXXTEA('abcd', 9, 'k', 1), LKCrypto:encodeBase64('ab', 3)", "nil nil" },
        { "return LKCrypto:encodeBase64(nil, 0), LKCrypto:decodeBase64(nil), LKCrypto:MD5(nil, false), LKCrypto:MD5File(nil)",
            "nil nil nil nil" },
        // A number is a string to the argument test.
        { "return LKCrypto:encodeBase64(123, 3)", "MTIz" },
        // The result is the only value left: nothing of the arguments comes back.
        { "return select('#', LKCrypto:MD5('x', false))", "1" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;

    // Argument numbers count self as 1. Leaving out MD5's boolean leaves slot 3 empty. A '.' call
    // shifts the string into slot 1, where LKCrypto is expected.
    expectError("LKCrypto:MD5('abc')", argumentError("MD5", 3, "[no object]", "boolean"));
    expectError("LKCrypto:encryptAES256('a', 1, 'k')", argumentError("encryptAES256", 5, "[no object]", "number"));
    expectError("LKCrypto.decodeBase64('YWJj')", argumentError("decodeBase64", 1, "string", "LKCrypto"));
    expectError("LKCrypto:encodeBase64({}, 1)", argumentError("encodeBase64", 2, "table", "string"));
}

TEST_F(NetBindingsTest, ReachabilityQueries)
{
    // Builds a fake system tree: wlan0 is up, has a carrier and a wireless folder, and the route
    // table has two rows on wlan0. The monitor reads these files under the root set just below.
    folder.write("root/sys/class/net/wlan0/flags", "0x1003\n");
    folder.write("root/sys/class/net/wlan0/carrier", "1\n");
    folder.write("root/sys/class/net/wlan0/operstate", "up\n");
    folder.makeFolder("root/sys/class/net/wlan0/wireless");
    folder.write("root/proc/net/route",
        "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
        "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
        "wlan0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n");
    net::ReachabilityMonitor::setSystemRoot(folder / "root");
    // Only game.example resolves, to one IPv4 address. Returning false for any other name makes it
    // unreachable.
    net::ReachabilityMonitor::setResolver([](const std::string& name, double, auto& addresses) {
        if (name != "game.example")
            return false;
        addresses.push_back({ AF_INET, { 192, 168, 1, 9 } });
        return true;
    });
    const ScriptCase cases[] = {
        { "return LKNetwork:getInternetConnectionStatus() == kLKNetworkStatusReachableViaWiFi", "true" },
        { "return LKNetwork:isInternetConnectionAvailable(), LKNetwork:isLocalWiFiAvailable()", "true true" },
        { "return LKNetwork:isHostNameReachable('game.example'), LKNetwork:isHostNameReachable('nowhere.example')",
            "true false" },
        { "return LKNetwork:isHostNameReachable(nil)", "false" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    // A root with none of the files gives status 0 (not reachable) and false for both checks.
    net::ReachabilityMonitor::setSystemRoot(folder / "nothing");
    EXPECT_EQ("0 false false", eval("return LKNetwork:getInternetConnectionStatus(), "
                                    "LKNetwork:isInternetConnectionAvailable(), LKNetwork:isLocalWiFiAvailable()"));
    // The root and resolver are static on the monitor, so they are reset before later tests run.
    net::ReachabilityMonitor::setSystemRoot("");
    net::ReachabilityMonitor::setResolver(nullptr);
}

TEST_F(NetBindingsTest, RequestsReportToTheirListener)
{
    // /zeros answers a body with embedded NUL bytes and a cookie, /post answers "ok", and /slow
    // trickles a long body so that the cancel case can catch it mid-transfer.
    HttpPeer peer(R"({"/zeros": {"body_hex": "610062000063", "headers": [["Set-Cookie", "a=1"]]},
                      "/post": {"body": "ok"},
                      "/slow": {"body": "x", "repeat": 10000000, "trickle": [1000, 5]}})");
    ASSERT_TRUE(peer.started());
    // base is the peer's URL with an empty path; scripts append the route.
    setGlobal("base", peer.url(""));
    // Started: in progress, or already completed when the peer answered that fast.
    EXPECT_EQ("true true", eval(R"(
        events = {}
        request = LKNetwork:createHTTPRequest(function(event)
            events[#events + 1] = event
        end, base .. '/zeros')
        local state = request:getState()
        return state == 2 or state == 3, request == LKNetwork.createHTTPRequest and false or true)"));
    // Waits for the first event that is not progress, whichever final state it reports.
    ASSERT_TRUE(frameUntil("#events > 0 and events[#events].name ~= 'inprogress'"));
    // The body is 6 bytes, but getResponseString stops at the first NUL and gives "a", while
    // getResponseData keeps every byte.
    EXPECT_EQ("completed true 200 6 a true", eval(R"(
        local last = events[#events]
        local r = last.request
        return last.name, r == request, r:getResponseStatusCode(), r:getResponseDataLength(),
            r:getResponseString(), r:getResponseData() == 'a\0b\0\0c')"));
    // Progress came every frame while it ran, with the four numbers.
    EXPECT_EQ("true", eval(R"(
        for i = 1, #events - 1 do
            local e = events[i]
            if e.name ~= 'inprogress' or type(e.dltotal) ~= 'number' or type(e.ulnow) ~= 'number'
                or e.request ~= request then return false end
        end
        return true)"));
    // The cookie string has tab-separated fields, so "\ta\t1" finds name a with value 1 from the
    // Set-Cookie header.
    EXPECT_NE(eval("return request:getCookieString()").find("\ta\t1"), std::string::npos);
    EXPECT_NE(eval("return request:getResponseHeadersString()").find("HTTP/1.1 200"), std::string::npos);
    // saveResponseData answers the bytes written: 6 for the file, and 0 when the target folder
    // does not exist.
    EXPECT_EQ("6 0", eval("return request:saveResponseData(folder .. '/body.bin'), "
                          "request:saveResponseData(folder .. '/missing/body.bin')"));

    // createWithUrl waits for start; a started request cannot start again. Its worker may have
    // completed it already.
    EXPECT_EQ("0 true false true", eval(R"(
        posted = nil
        local r = LKHTTPRequest:createWithUrl(function(event) posted = event.name end, base .. '/post',
            kLKHTTPRequestMethodPOST)
        local idle = r:getState()
        r:setPOSTData('x\0y')
        r:setAcceptEncoding(7)
        r:addRequestHeader('X-Script: yes')
        local started = r:start()
        local again = r:start()
        local state = r:getState()
        return idle, started, again, state == 2 or state == 3)"));
    ASSERT_TRUE(frameUntil("posted ~= nil and posted ~= 'inprogress'"));
    EXPECT_EQ("completed", eval("return posted"));
    // The peer records each request; the last one is the POST. Accept-Encoding 7 is outside 0..2
    // and was sent as identity, and the POST body kept its NUL.
    const auto sent = peer.requests().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body, std::string("x\0y", 3));
    EXPECT_EQ(sent.header("Accept-Encoding"), "identity");
    EXPECT_EQ(sent.header("X-Script"), "yes");

    // Cancelled while it runs: "cancelled" and nothing after it.
    EXPECT_EQ("", run(R"(
        slow = {}
        slowRequest = LKNetwork:createHTTPRequest(function(event) slow[#slow + 1] = event.name end, base .. '/slow'))"));
    // More than two progress events first, so the transfer is surely under way when it is
    // cancelled.
    ASSERT_TRUE(frameUntil("#slow > 2"));
    EXPECT_EQ("", run("slowRequest:cancel()"));
    ASSERT_TRUE(frameUntil("slow[#slow] ~= 'inprogress'"));
    // The worker gives up its transfer too: a request whose worker outlived the test would never
    // be let go.
    ASSERT_TRUE(frameUntil("slowRequest:getErrorCode() ~= 0"));
    // Thirty more frames give a late progress event or a second final event time to arrive; the
    // two checks below prove none did.
    for (int i = 0; i < 30; ++i)
        frame();
    // State 4 is kLKHTTPRequestStateCancelled, as the constants checked in the first test show.
    EXPECT_EQ("cancelled 4", eval("return slow[#slow], slowRequest:getState()"));
    EXPECT_EQ("1", eval("local n = 0 for _, name in ipairs(slow) do if name ~= 'inprogress' then n = n + 1 end end return n"));
}

TEST_F(NetBindingsTest, RequestArgumentErrors)
{
    // The listener is argument 2 after self. nil is reported against "value" and a number against
    // "[not function]".
    expectError("LKHTTPRequest:createWithUrl(nil, 'http://127.0.0.1/')", argumentError("createWithUrl", 2, "nil", "value"));
    expectError("LKHTTPRequest:createWithUrl(1, 'http://127.0.0.1/')",
        argumentError("createWithUrl", 2, "number", "[not function]"));
    expectError("LKNetwork:createHTTPRequest(nil, 'x')", argumentError("createHTTPRequest", 2, "nil", "value"));
    // A '.' call with a nil self reports the C function getResponseDataLua, not the name scripts
    // use.
    expectError("LKHTTPRequest.getResponseData(nil)", "invalid 'self' in function 'getResponseDataLua'");
    expectError("local r = LKHTTPRequest:createWithUrl(function() end, 'http://127.0.0.1/') r:getResponseData(1)",
        argumentError("getResponseData", 2, "number", "[no object]"));
    expectError("local r = LKHTTPRequest:createWithUrl(function() end, 'http://127.0.0.1/') r:setPOSTData()",
        argumentError("setPOSTData", 2, "[no object]", "string"));
    // The content type of a form file is optional.
    EXPECT_EQ("", run("local r = LKHTTPRequest:createWithUrl(function() end, 'http://127.0.0.1/') "
                      "r:addFormFile('f', folder .. '/x') r:addFormFile('g', folder .. '/x', 'text/plain')"));
    // Nothing was started: the requests go with the frame's pool.
}

TEST_F(NetBindingsTest, UpdateManagerFromScripts)
{
    // The peer below serves TLS with the test certificate, and this setting gives the manager's
    // transfers the CA file that verifies it.
    LKUserDefault::sharedUserDefault()->setStringForKey(
        net::NetSettings::kExtraCAFileKey, TestCertificates::get().caFile);
    // The package holds a folder entry and one file, and the peer serves it with the version text
    // "v9".
    ASSERT_TRUE(makeZip(folder / "pkg.zip", R"([{"name": "img/"}, {"name": "img/a.png", "text": "picture"}])"));
    HttpPeer peer(R"({"/version": {"body": "v9"}, "/pkg.zip": {"body_file": ")" + folder / "pkg.zip" + R"("}})",
        HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());
    setGlobal("base", peer.url(""));
    // The storage folder is made ahead of the second update, while the first update runs with an
    // empty storage path.
    folder.makeFolder("storage");

    // A trailing slash is added to storage paths ("rel" becomes "rel/", "/y" becomes "/y/"). The
    // timeout is kept as a whole number (4.9 gives 4). setPackageUrl(nil) leaves "a" in place, and
    // a new manager has an empty version.
    const ScriptCase cases[] = {
        { "local m = AssetsManager('a.zip', 'v', 'rel') return m:getStoragePath(), m:getPackageUrl(), m:getVersionFileUrl()",
            "rel/ a.zip v" },
        { "local m = AssetsManager:new() local s = m:getStoragePath() .. '|' .. m:getPackageUrl() m:delete() return s", "|" },
        { "local m = AssetsManager:new_local('a', 'b', '/x') m:setStoragePath('/y') m:setConnectionTimeout(4.9) "
          "return m:getStoragePath(), m:getConnectionTimeout()",
            "/y/ 4" },
        { "local m = AssetsManager('a', 'b', 'c') m:setPackageUrl(nil) return m:getPackageUrl()", "a" },
        { "return AssetsManager():getVersion()", "" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    expectError("AssetsManager():registerScriptHandler(nil)", argumentError("registerScriptHandler", 2, "nil", "value"));
    // After delete the object is gone, so update fails on 'self'.
    expectError("local m = AssetsManager:new() m:delete() m:update()", "invalid 'self' in function 'update'");

    // A second handler replaces the first: only it hears the event.
    EXPECT_EQ("", run(R"(
        heard = {}
        manager = AssetsManager(base .. '/pkg.zip', base .. '/version', '')
        manager:registerScriptHandler(function(event) heard[#heard + 1] = 'first ' .. event end)
        manager:registerScriptHandler(function(event) heard[#heard + 1] = 'second ' .. event end)
        manager:update())"));
    // With an empty storage path the update fails at once: one event, errorCreateFile, heard only
    // by the second handler.
    ASSERT_TRUE(frameUntil("#heard > 0"));
    EXPECT_EQ("second errorCreateFile 1", eval("return heard[1], #heard"));

    // An update over https with the test CA, heard by the script.
    EXPECT_EQ("", run(R"(
        heard = {}
        manager:setStoragePath(folder .. '/storage')
        manager:update())"));
    // Waits for success; heard[1] ends in a number, and the version comes from /version.
    ASSERT_TRUE(frameUntil("heard[#heard] == 'second success'"));
    EXPECT_EQ("v9 true", eval("return manager:getVersion(), tonumber(heard[1]:match('%d+$')) ~= nil"));
    // The extracted file is now found through the shared file utilities under storage.
    EXPECT_EQ(LKFileUtils::sharedFileUtils()->fullPathForFilename("img/a.png"), folder / "storage/img/a.png");
    // Collecting the manager destroys it.
    EXPECT_EQ("", run("manager = nil collectgarbage() collectgarbage()"));
}

} // namespace

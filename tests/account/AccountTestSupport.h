/*
 * Gives the account tests a common fixture, a fake account server and small helpers. AccountTest
 * points the identity store and the bundle at temporary folders, installs test account settings,
 * resets the store and channel singletons and records five SDK notifications into posted; tests
 * then run queued completions with finishRequests. AccountPeer starts account_peer.py with a reply
 * script and reads back the log it writes, one JSON line per request, as AccountRequest values.
 * infoInteger and infoText read typed entries out of a notification's user info and return a
 * visible fallback when an entry is missing or of another type.
 */
#pragma once
// What the account tests share: settings, identity files and the bundle in folders of their own,
// test values for the build's account settings, the fake account server, the SDK notifications
// recorded, and the main thread's completions run on demand.

#include "../net/NetTestSupport.h"
#include "PeerProcess.h"
#include "StepUntil.h"
#include "TestCertificates.h"

#include "account/AccountSettings.h"
#include "account/AppStoreAccountSDK.h"
#include "account/IdentityStore.h"
#include "account/ZOLVDispatch.h"
#include "account/ZOLVExtensions.h"
#include "account/ZOLVNetInterfaceManager.h"
#include "account/ZOLVTessaroChannel.h"
#include "account/ZOLVTessaroSDKCooperater.h"
#include "net/NetSettings.h"
#include "platform/LKFileUtilsLinux.h"
#include "platform/LKNativeNotificationCenter.h"
#include "platform/PlistValue.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace lark::testing {

// These values go both to the peer process and into the account settings, so the peer can check
// the client's signing and product code.
constexpr const char* kTestProductKey = "12345678";
constexpr const char* kTestProductCode = "01234567890123456789012345678901";
constexpr const char* kTestConfigKey = "cfg-key";

// One request the fake server received.
struct AccountRequest {
    std::string path;
    std::string productCode;
    bool signOk = false;
    // Null when the body did not decipher.
    std::shared_ptr<PlistValue> fields;

    // Returns an empty string when the fields are missing.
    std::string text(const char* key) const { return fields ? account::platformStringValue(fields->find(key)) : ""; }
};

class AccountPeer {
public:
    // replies: the peer's JSON, path -> list of {"status", "body"}.
    explicit AccountPeer(const std::string& replies, bool tls = true)
        : m_tls(tls)
    {
        // write returns the path of the file it wrote, so the peer gets the reply script, the log
        // to append to and the product key.
        std::vector<std::string> arguments = { m_folder.write("replies.json", replies), m_folder / "requests.log",
            kTestProductKey };
        if (tls) {
            const TestCertificates& certificates = TestCertificates::get();
            arguments.insert(arguments.end(), { "--tls", certificates.serverCertificate, certificates.serverKey });
        }
        // The process is started here. A port of 0 afterwards means it did not start, which
        // started() reports.
        m_process = std::make_unique<PeerProcess>("account_peer.py", arguments);
    }

    bool started() const { return m_process->port() != 0; }
    std::string baseUrl() const
    {
        return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_process->port());
    }

    // The log is reread on each call, so a later call also sees requests made since the last one.
    // Lines that are not a JSON dictionary are skipped.
    std::vector<AccountRequest> requests() const
    {
        std::vector<AccountRequest> all;
        std::ifstream log(m_folder / "requests.log");
        std::string line;
        while (std::getline(log, line)) {
            PlistValue entry;
            if (!account::dictionaryFromJsonData(line, entry))
                continue;
            AccountRequest request;
            request.path = account::platformStringValue(entry.find("path"));
            request.productCode = account::platformStringValue(entry.find("product_code"));
            request.signOk = plistBoolValue(entry.find("sign_ok"));
            // Fields are copied only when the peer logged a dictionary, leaving null for a body
            // that did not decipher.
            if (const PlistValue* fields = entry.find("fields"); fields && fields->isDictionary())
                request.fields = std::make_shared<PlistValue>(*fields);
            all.push_back(request);
        }
        return all;
    }

private:
    TemporaryFolder m_folder;
    bool m_tls;
    std::unique_ptr<PeerProcess> m_process;
};

// Its SetUp and TearDown bracket each account test. The account objects are process-wide
// singletons, so they are reset here rather than left to a fresh process.
class AccountTest : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        account::IdentityStore::setFolder(m_identity.path());
        LKFileUtilsLinux::setBundlePath(m_bundle.path());
        // The extra CA file lets the client trust the test certificates the peer serves.
        settings.settings()->setStringForKey(net::NetSettings::kExtraCAFileKey, TestCertificates::get().caFile);
        account::AccountSettings values;
        values.productKey = kTestProductKey;
        values.productCode = kTestProductCode;
        values.configKey = kTestConfigKey;
        values.channelName = "Test Store";
        account::AccountSettings::setCurrent(values);
        account::ZOLVTessaroSDKCooperater::defaultCooperater()->setPlatformCfg({ kTestProductCode, kTestProductKey });
        // The store and channel cooperater keep state between tests, so they are reset before each
        // one.
        account::AppStoreAccountSDK::sharedInstance()->reset();
        account::ZOLVTessaroChannelCooperater::defaultCooperater()->reset();
        for (const char* name : { account::kZolvTPInitDidFinishedNotification, account::kZolvTPLoginNotification,
                 account::kZolvTPLogoutNotification, account::kZolvTPLeavedNotification,
                 account::kZolvTPPauseOverNotification }) {
            // Observers are keyed on this fixture so that TearDown removes exactly these.
            LKNativeNotificationCenter::defaultCenter()->addObserver(name, this,
                [this](const LKNativeNotification& n) { posted.push_back({ n.name(), n.userInfo() }); });
        }
    }

    void TearDown() override
    {
        // Observers are removed first, so completions drained below no longer add to posted.
        LKNativeNotificationCenter::defaultCenter()->removeObservers(this);
        // Nothing of this test may complete in the next one.
        finishRequests();
        // Clearing the list leaves no address for a later test's request.
        account::ZOLVNetInterfaceManager::sharedInstance()->setServerUrls({});
        account::IdentityStore::setFolder("");
        LKFileUtilsLinux::setBundlePath("");
        account::AccountSettings::setCurrent(account::AccountSettings::fromBuild());
        NetTest::TearDown();
    }

    void useServers(const std::vector<std::string>& urls)
    {
        // An empty list makes requests get no answer at once.
        account::ZOLVNetInterfaceManager::sharedInstance()->setServerUrls(urls);
    }

    // Runs completions on the main thread until the background work is done; a test whose
    // requests are still running after the wait fails instead of hanging.
    static void finishRequests()
    {
        using account::ZOLVDispatch;
        const auto deadline = std::chrono::steady_clock::now() + kEventWait;
        ZOLVDispatch::MainWork found;
        // Each Waiting result means main-thread work is queued, and one item of it is run; any
        // other result ends the loop.
        while ((found = ZOLVDispatch::waitForMainWork(deadline)) == ZOLVDispatch::MainWork::Waiting)
            ZOLVDispatch::runOneOnMain();
        // TimedOut means background work was still running at the deadline.
        if (found == ZOLVDispatch::MainWork::TimedOut)
            ADD_FAILURE() << "the account requests did not finish within " << kEventWait.count() << " s";
    }

    struct Posted {
        std::string name;
        LKUserInfo userInfo;
    };
    // Holds notifications in the order they were posted; tests clear it to look at one step.
    std::vector<Posted> posted;
    TemporaryFolder m_identity;
    TemporaryFolder m_bundle;
};

// Falls back to -999 when the key is missing or holds a non-integer, so a uid posted as text reads
// -999.
inline long long infoInteger(const LKUserInfo& info, const char* key, long long fallback = -999)
{
    auto it = info.find(key);
    if (it == info.end() || !std::holds_alternative<long long>(it->second))
        return fallback;
    return std::get<long long>(it->second);
}

// Falls back to "<absent>", which lets tests tell a missing entry from an empty one.
inline std::string infoText(const LKUserInfo& info, const char* key, const std::string& fallback = "<absent>")
{
    auto it = info.find(key);
    if (it == info.end() || !std::holds_alternative<std::string>(it->second))
        return fallback;
    return std::get<std::string>(it->second);
}

} // namespace lark::testing

// The resource updater end to end against the loopback peer: version check, download, signature,
// unpacking, the settings it records and the events the script handler hears.

#include "HttpPeer.h"
#include "NetTestSupport.h"
#include "UpdateSigner.h"
#include "ZipMaker.h"

#include "base/LKFileUtils.h"
#include "net/AssetsManager.h"
#include "net/NetSettings.h"
#include "net/PackageUnpacker.h"
#include "net/UpdateSignature.h"
#include "platform/LKRunEnd.h"
#include "platform/LKUserDefault.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using lark::LKUserDefault;
using lark::extension::AssetsManager;
using lark::testing::HttpPeer;

namespace {

// Handler ids registered with the recording script engine. events() filters the recorded calls by
// id, so the events of two managers can be told apart.
constexpr int kHandler = 77;
// A second manager's.
constexpr int kOtherHandler = 78;

using Strings = std::vector<std::string>;

// Reads a whole file as bytes. A missing file gives an empty string, since the stream fails to
// open and the iterator range is empty.
std::string read(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool exists(const std::string& path)
{
    // symlink_status does not follow links, so a dangling link still counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

// Where a worker waits until the test lets it go on.
class Pause {
public:
    // On the worker.
    void wait()
    {
        // Marks the worker as arrived and wakes reached(), then waits for letGo. The wait is
        // bounded by kEventWait, so a test that never lets go cannot hold the worker for ever.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_reached = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, lark::testing::kEventWait, [&] { return m_open; });
    }
    // Whether the worker got there within the bound.
    bool reached()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Returns false if the worker has not arrived within kEventWait.
        return m_changed.wait_for(lock, lark::testing::kEventWait, [&] { return m_reached; });
    }
    void letGo()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Letting go on destruction frees a worker that is still waiting when a test leaves early, for
    // example after a failed ASSERT.
    ~Pause() { letGo(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_open = false;
};

// Lets the test act inside the handler, as a script does on hearing an event.
class ActingScriptEngine : public lark::testing::RecordingScriptEngine {
public:
    // Called after each recorded event with the handler id and the event name. A test can use it
    // to start another update from inside the handler.
    std::function<void(int handler, const std::string& event)> onEvent;

    int executeEvent(int handler, const char* name, lark::LKObject* source, const char* className) override
    {
        // The base engine records the call first, so events() already includes this event when
        // onEvent runs.
        const int result = RecordingScriptEngine::executeEvent(handler, name, source, className);
        if (onEvent)
            onEvent(handler, name);
        return result;
    }
};

class AssetsManagerTest : public lark::testing::NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        // storage ends in a slash because the tests append file names to it directly and compare
        // search paths against it.
        storage = folder.makeFolder("storage") + "/";
        // Points the network settings at the test certificate authority, so the TLS certificate of
        // the loopback peer is accepted.
        trustTestCA();
        // good.zip holds a folder, a small text file and a 200000-byte file. The large file is
        // later expected as 200000 'x' bytes.
        ASSERT_TRUE(lark::testing::makeZip(folder / "good.zip",
            R"([{"name": "img/"}, {"name": "img/a.png", "text": "new picture"}, {"name": "notes.txt", "size": 200000}])"));
        // Search paths start as res/ alone, so a test can see the updater put storage in front.
        lark::LKFileUtils::sharedFileUtils()->setSearchPaths({ "res/" });
    }

    void TearDown() override
    {
        // Clears the entry hook and the public key that some tests set, and drops the file utils,
        // so the next test starts fresh.
        lark::net::PackageUnpacker::setEntryHook(nullptr);
        lark::net::UpdateSignature::setPublicKey("");
        lark::LKFileUtils::purgeFileUtils();
        NetTest::TearDown();
    }

    static void trustTestCA()
    {
        settings()->setStringForKey(lark::net::NetSettings::kExtraCAFileKey, lark::testing::TestCertificates::get().caFile);
    }

    static LKUserDefault* settings() { return LKUserDefault::sharedUserDefault(); }

    // Routes serving the version text and a package file (and its signature file when given).
    static std::string routes(const std::string& version, const std::string& package,
        const std::string& signature = "", const std::string& extra = "")
    {
        // Builds the peer's route table as JSON text. The version text goes in hex, so bytes such
        // as a line break or a zero byte pass through unchanged. extra must start with a comma
        // because it is added just before the closing brace.
        std::string text = R"({"/version": {"body_hex": ")" + HttpPeer::hex(version) + R"("}, "/pkg.zip": {"body_file": ")"
            + package + R"("})";
        if (!signature.empty())
            text += R"(, "/pkg.zip.sig": {"body_file": ")" + signature + R"("})";
        return text + extra + "}";
    }

    std::unique_ptr<AssetsManager> manager(const HttpPeer& peer, const std::string& path = "",
        const std::string& package = "/pkg.zip", int handler = kHandler)
    {
        // An empty path means the fixture's storage folder. The handler is registered at once, so
        // events from the first one on are recorded.
        auto made = std::make_unique<AssetsManager>(
            peer.url(package).c_str(), peer.url("/version").c_str(), (path.empty() ? storage : path).c_str());
        made->registerScriptHandler(handler);
        return made;
    }

    // The handler's events so far, in order.
    std::vector<std::string> events(int handler = kHandler) const
    {
        std::vector<std::string> texts;
        // Only executeEvent calls for this handler count.
        for (const auto& call : engine->calls) {
            if (call.name == "executeEvent" && call.a == handler)
                texts.push_back(call.text);
        }
        return texts;
    }

    // An update ends with success or with an event whose name starts with error.
    static bool isFinal(const std::string& event) { return event == "success" || event.rfind("error", 0) == 0; }

    // Steps frames until the handler has heard its last event, then a few more.
    std::vector<std::string> finalEvents(int handler = kHandler)
    {
        // Waits for a final event, then steps ten more frames so that any event sent after the
        // outcome also shows in the list.
        EXPECT_TRUE(frameUntil([&] {
            const auto all = events(handler);
            return !all.empty() && isFinal(all.back());
        }));
        for (int i = 0; i < 10; ++i)
            frame();
        return events(handler);
    }

    // The events without the progress numbers, which only need to count up.
    std::vector<std::string> outcome(int handler = kHandler)
    {
        std::vector<std::string> kept;
        int last = -1;
        for (const std::string& event : finalEvents(handler)) {
            // Progress events start with a digit. Each one is checked to stay at or above the last
            // one and at most 100, then dropped, so only the named events are compared.
            if (!event.empty() && std::isdigit(static_cast<unsigned char>(event[0]))) {
                const int percent = std::stoi(event);
                EXPECT_GE(percent, last);
                EXPECT_LE(percent, 100);
                last = percent;
            } else {
                kept.push_back(event);
            }
        }
        return kept;
    }

    static std::vector<std::string> paths(const HttpPeer& peer)
    {
        std::vector<std::string> all;
        for (const auto& request : peer.requests())
            all.push_back(request.path);
        return all;
    }

    static bool asked(const HttpPeer& peer, const std::string& path)
    {
        const Strings all = paths(peer);
        return std::find(all.begin(), all.end(), path) != all.end();
    }

    // The storage folder as an earlier update left it, version "v1".
    std::map<std::string, std::string> layOutEarlierUpdate()
    {
        // The earlier update's a.png with old content, plus keep.txt, which good.zip does not
        // contain, so a test can tell replaced files from kept ones.
        folder.write("storage/img/a.png", "old picture");
        folder.write("storage/keep.txt", "kept");
        settings()->setStringForKey("current-version-code", "v1");
        // A snapshot of the folder to compare against after a refused or failed update.
        return folderContents(storage);
    }

    // What lies beside the storage folder.
    Strings besideStorage() const
    {
        Strings found;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            const std::string name = entry.path().filename().string();
            // Names that start with storage but are not storage itself: the side folders an unpack
            // can leave, such as storage.lark-update-unpacking.
            if (name.rfind("storage", 0) == 0 && name != "storage")
                found.push_back(name);
        }
        return found;
    }

    TemporaryFolder folder;
    std::string storage;
};

TEST_F(AssetsManagerTest, AnHttpsUpdateInstallsThePackage)
{
    HttpPeer peer(routes("v2", folder / "good.zip"), HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());
    auto updater = manager(peer);
    updater->update();
    const Strings all = finalEvents();
    EXPECT_EQ(outcome(), Strings({ "success" }));
    EXPECT_GT(all.size(), 1u); // progress came first
    // The last event before success is progress 100.
    EXPECT_EQ(all[all.size() - 2], "100");
    EXPECT_EQ(updater->getVersion(), "v2");
    EXPECT_EQ(settings()->getStringForKey("current-version-code"), "v2");
    // Once the package is installed, downloaded-version-code is empty again.
    EXPECT_EQ(settings()->getStringForKey("downloaded-version-code"), "");
    // The temporary package file is removed after unpacking.
    EXPECT_FALSE(exists(storage + "lark-update-temp-package.zip"));
    EXPECT_EQ(read(storage + "img/a.png"), "new picture");
    // The storage folder is searched first, so its files shadow the bundle's.
    EXPECT_EQ(lark::LKFileUtils::sharedFileUtils()->getSearchPaths().front(), storage);
    EXPECT_EQ(lark::LKFileUtils::sharedFileUtils()->fullPathForFilename("img/a.png"), storage + "img/a.png");
    // With no public key set, only the version file and the package are fetched, with no .sig.
    EXPECT_EQ(paths(peer), Strings({ "/version", "/pkg.zip" }));

    // The same version again: nothing to do but to put the folder first again.
    lark::LKFileUtils::sharedFileUtils()->setSearchPaths({ "res/" });
    // Search paths go back to res/ alone and earlier calls are cleared, so that what the second
    // update does is visible.
    engine->calls.clear();
    updater->update();
    EXPECT_EQ(finalEvents(), Strings({ "errorNoNewVersion" }));
    // storage goes in front of res/ again even though nothing new was installed.
    EXPECT_EQ(lark::LKFileUtils::sharedFileUtils()->getSearchPaths(), Strings({ storage, "res/" }));
    // The second update fetches only the version file.
    EXPECT_EQ(paths(peer), Strings({ "/version", "/pkg.zip", "/version" }));
}

TEST_F(AssetsManagerTest, ARunningUpdateKeepsTheStoragePathItStartedWith)
{
    HttpPeer peer(routes("v2", folder / "good.zip"), HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());
    auto updater = manager(peer);
    updater->update();
    // The path is changed while the update runs. The update must keep the folder it started with
    // and put nothing into other.
    const std::string other = folder.makeFolder("other") + "/";
    updater->setStoragePath(other.c_str());
    EXPECT_EQ(outcome(), Strings({ "success" }));
    EXPECT_EQ(read(storage + "img/a.png"), "new picture");
    EXPECT_FALSE(exists(storage + "lark-update-temp-package.zip"));
    EXPECT_FALSE(exists(other + "img"));
    EXPECT_EQ(lark::LKFileUtils::sharedFileUtils()->getSearchPaths(), Strings({ storage, "res/" }));
}

TEST_F(AssetsManagerTest, WhatUpdateDoesBeforeAnyTransfer)
{
    // Every case here is turned down before any request reaches the peer, which the check after
    // the loop confirms.
    HttpPeer peer(routes("v2\n", folder / "good.zip"), HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());
    // A missing .zip suffix or an empty version URL gives no event at all. An empty or relative
    // storage path gives errorCreateFile. Plain http for either URL gives errorNetwork.
    const struct {
        const char* name;
        std::string packageUrl;
        std::string versionUrl;
        std::string storagePath;
        Strings events;
    } cases[] = {
        { "no .zip in the package URL", peer.url("/pkg.tar"), peer.url("/version"), storage, {} },
        { "no version file URL", peer.url("/pkg.zip"), "", storage, {} },
        { "empty storage path", peer.url("/pkg.zip"), peer.url("/version"), "", { "errorCreateFile" } },
        { "relative storage path", peer.url("/pkg.zip"), peer.url("/version"), "updates", { "errorCreateFile" } },
        { "plain http version file", peer.url("/pkg.zip"), "http://127.0.0.1:" + std::to_string(peer.port()) + "/version",
            storage, { "errorNetwork" } },
        { "plain http package", "http://127.0.0.1:" + std::to_string(peer.port()) + "/pkg.zip", peer.url("/version"),
            storage, { "errorNetwork" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine->calls.clear();
        AssetsManager updater(c.packageUrl.c_str(), c.versionUrl.c_str(), c.storagePath.c_str());
        updater.registerScriptHandler(kHandler);
        updater.update();
        // No final event is awaited here, so five frames give any queued event time to reach the
        // handler.
        for (int i = 0; i < 5; ++i)
            frame();
        EXPECT_EQ(events(), c.events);
    }
    EXPECT_TRUE(peer.requests().empty());
}

TEST_F(AssetsManagerTest, PlainHttpOnlyWithTheUnsafeSetting)
{
    HttpPeer peer(routes("v3", folder / "good.zip"));
    ASSERT_TRUE(peer.started());
    auto updater = manager(peer);
    // Without the setting, plain http fails at once: checkUpdate returns false, errorNetwork is
    // sent, and no request is made.
    EXPECT_FALSE(updater->checkUpdate());
    EXPECT_EQ(finalEvents(), Strings({ "errorNetwork" }));
    EXPECT_TRUE(peer.requests().empty());

    // With kUpdateAllowsPlainHTTPKey set, the same plain peer serves a full update.
    settings()->setBoolForKey(lark::net::NetSettings::kUpdateAllowsPlainHTTPKey, true);
    engine->calls.clear();
    updater->update();
    EXPECT_EQ(outcome(), Strings({ "success" }));
    EXPECT_EQ(updater->getVersion(), "v3");
}

TEST_F(AssetsManagerTest, CheckComparesTheVersionTextByteForByte)
{
    HttpPeer peer(routes("v2\n", folder / "good.zip"), HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());
    auto updater = manager(peer);
    settings()->setStringForKey("current-version-code", "v2");
    EXPECT_TRUE(updater->checkUpdate()); // the line break counts
    settings()->setStringForKey("current-version-code", "v2\n");
    // Stored with the same line break, the version matches, so there is nothing to do and
    // errorNoNewVersion is sent.
    EXPECT_FALSE(updater->checkUpdate());
    EXPECT_EQ(finalEvents(), Strings({ "errorNoNewVersion" }));
    // deleteVersion clears the stored version, so any version on the server counts as new again.
    updater->deleteVersion();
    EXPECT_EQ(updater->getVersion(), "");
    EXPECT_TRUE(updater->checkUpdate());

    // An unchanged version never puts a relative storage path among the search paths.
    settings()->setStringForKey("current-version-code", "v2\n");
    AssetsManager relative(peer.url("/pkg.zip").c_str(), peer.url("/version").c_str(), "updates");
    EXPECT_FALSE(relative.checkUpdate());
    // Search paths are still storage then res/, as the first update left them.
    EXPECT_EQ(lark::LKFileUtils::sharedFileUtils()->getSearchPaths(), Strings({ storage, "res/" }));

    // Connection time-out 0 stays 0 to the scripts, though the check never waits long.
    EXPECT_EQ(updater->getConnectionTimeout(), 0u);
    // Setting the time-out and reading it back starts no transfer.
    updater->setConnectionTimeout(3);
    EXPECT_EQ(updater->getConnectionTimeout(), 3u);
}

TEST_F(AssetsManagerTest, OnlyAShortVersionTextIsTakenAndStored)
{
    // 4096 bytes is the longest version text accepted. Both 4097 bytes and a text holding a zero
    // byte fail with errorNetwork, and the package is then never asked for.
    const struct {
        const char* name;
        std::string version;
        Strings outcome;
    } cases[] = {
        { "as long as it may be", std::string(4096, 'v'), { "success" } },
        { "one byte longer", std::string(4097, 'v'), { "errorNetwork" } },
        { "a zero byte the settings cannot keep", std::string("v2\0", 3), { "errorNetwork" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from v1 with a new peer, so request lists and stored versions do not
        // carry over between rows.
        settings()->setStringForKey("current-version-code", "v1");
        HttpPeer peer(routes(c.version, folder / "good.zip"), HttpPeer::kTLS);
        ASSERT_TRUE(peer.started());
        engine->calls.clear();
        auto updater = manager(peer);
        updater->update();
        EXPECT_EQ(outcome(), c.outcome);
        const bool taken = c.outcome[0] == "success";
        // A refused version text leaves the stored version at v1.
        EXPECT_EQ(updater->getVersion(), taken ? c.version : "v1");
        EXPECT_EQ(settings()->getStringForKey("downloaded-version-code"), "");
        EXPECT_EQ(paths(peer), taken ? Strings({ "/version", "/pkg.zip" }) : Strings({ "/version" }));
    }
}

TEST_F(AssetsManagerTest, NetworkFailuresRecordNothing)
{
    // /missing.zip answers with status 404.
    HttpPeer peer(routes("v2", folder / "good.zip", "", R"(, "/missing.zip": {"status": 404})"), HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());
    // A port that the first row's version URL points at; the test expects it to be unreachable.
    lark::testing::RefusingPort refusing;
    const struct {
        const char* name;
        std::string packageUrl;
        std::string versionUrl;
    } cases[] = {
        { "version file unreachable", peer.url("/pkg.zip"), "https://127.0.0.1:" + std::to_string(refusing.port()) + "/v" },
        { "version file missing", peer.url("/pkg.zip"), peer.url("/no-version") },
        { "package missing", peer.url("/missing.zip"), peer.url("/version") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine->calls.clear();
        AssetsManager updater(c.packageUrl.c_str(), c.versionUrl.c_str(), storage.c_str());
        updater.registerScriptHandler(kHandler);
        updater.update();
        EXPECT_EQ(outcome(), Strings({ "errorNetwork" }));
        // No row records a downloaded version or a current version.
        EXPECT_EQ(settings()->getStringForKey("downloaded-version-code"), "");
        EXPECT_EQ(updater.getVersion(), "");
    }
}

TEST_F(AssetsManagerTest, ARefusedPackageKeepsTheOldFilesAndIsDownloadedAgain)
{
    // Refused at its last entry: the file comes before its folder.
    ASSERT_TRUE(lark::testing::makeZip(folder / "bad.zip",
        R"([{"name": "img/"}, {"name": "img/a.png", "text": "new picture"}, {"name": "gone/b.png", "text": "x"}])"));
    const auto old = layOutEarlierUpdate();
    HttpPeer peer(routes("v2", folder / "bad.zip"), HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());
    auto updater = manager(peer);
    updater->update();
    // The package is refused, and storage is exactly as the earlier update left it, with a.png
    // still old.
    EXPECT_EQ(outcome(), Strings({ "errorUncompress" }));
    EXPECT_EQ(folderContents(storage), old);
    EXPECT_EQ(updater->getVersion(), "v1");
    // It would be refused again: nothing of it stays, and the next update downloads afresh.
    EXPECT_EQ(settings()->getStringForKey("downloaded-version-code"), "");
    engine->calls.clear();
    updater->update();
    EXPECT_EQ(outcome(), Strings({ "errorUncompress" }));
    // Each try fetches both the version file and the package again.
    EXPECT_EQ(paths(peer), Strings({ "/version", "/pkg.zip", "/version", "/pkg.zip" }));
    EXPECT_EQ(folderContents(storage), old);
}

TEST_F(AssetsManagerTest, ZipSlipPackagesWriteNothingOutside)
{
    // ok.txt is an ordinary entry, while ../escaped.txt names a path above the storage folder.
    ASSERT_TRUE(lark::testing::makeZip(folder / "slip.zip",
        R"([{"name": "ok.txt", "text": "fine"}, {"name": "../escaped.txt", "text": "x"}])"));
    const auto old = layOutEarlierUpdate();
    HttpPeer peer(routes("v2", folder / "slip.zip"), HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());
    auto updater = manager(peer);
    updater->update();
    EXPECT_EQ(outcome(), Strings({ "errorUncompress" }));
    // Nothing is written into the parent folder beside storage.
    EXPECT_FALSE(exists(folder / "escaped.txt"));
    // Nor does the entry before the refused one get in.
    EXPECT_EQ(folderContents(storage), old);
    // No side folder is left beside storage either.
    EXPECT_EQ(besideStorage(), Strings());
    EXPECT_EQ(updater->getVersion(), "v1");
}

TEST_F(AssetsManagerTest, AnUnpackStoppedMidwayKeepsTheOldFilesAndIsRetried)
{
    const auto old = layOutEarlierUpdate();
    std::map<std::string, std::string> midway;
    // The hook runs before each entry. For img/a.png it records what storage holds at that moment
    // and returns false, which stops the unpack there.
    lark::net::PackageUnpacker::setEntryHook([&](const std::string& entry) {
        if (entry != "img/a.png")
            return true;
        // Where a kill could come: the folder that is searched first still holds the old files.
        midway = folderContents(storage);
        return false;
    });
    HttpPeer peer(routes("v2", folder / "good.zip"), HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());
    auto updater = manager(peer);
    updater->update();
    EXPECT_EQ(outcome(), Strings({ "errorUncompress" }));
    std::map<std::string, std::string> withPackage = old;
    withPackage["lark-update-temp-package.zip"] = read(folder / "good.zip");
    // At the stop, storage holds only the old files and the downloaded package; none of the new
    // entries are in it yet.
    EXPECT_EQ(midway, withPackage);
    EXPECT_EQ(updater->getVersion(), "v1");
    // The package stays for the next try, which does not download it again.
    EXPECT_EQ(folderContents(storage), withPackage);
    // downloaded-version-code records v2, so the next update unpacks the kept package instead of
    // fetching it again.
    EXPECT_EQ(settings()->getStringForKey("downloaded-version-code"), "v2");
    engine->calls.clear();
    updater->update();
    EXPECT_EQ(finalEvents(), Strings({ "errorUncompress" }));
    // The second try asks only for /version.
    EXPECT_EQ(paths(peer), Strings({ "/version", "/pkg.zip", "/version" }));

    // A package recorded as downloaded but gone from the folder is fetched again.
    std::filesystem::remove(storage + "lark-update-temp-package.zip");
    lark::net::PackageUnpacker::setEntryHook(nullptr);
    engine->calls.clear();
    updater->update();
    // With the hook cleared and the package file gone, the update downloads again and succeeds.
    EXPECT_EQ(outcome(), Strings({ "success" }));
    EXPECT_EQ(paths(peer).back(), "/pkg.zip");
    std::map<std::string, std::string> installed = old;
    installed["img/a.png"] = "new picture";
    // good.zip's notes.txt is 200000 'x' bytes, and keep.txt from the earlier update stays.
    installed["notes.txt"] = std::string(200000, 'x');
    EXPECT_EQ(folderContents(storage), installed);
    EXPECT_EQ(updater->getVersion(), "v2");
    EXPECT_EQ(besideStorage(), Strings());
}

TEST_F(AssetsManagerTest, WhatAKilledUnpackLeftGoesWhenAManagerIsMadeForTheFolder)
{
    const auto old = layOutEarlierUpdate();
    const std::string other = folder.makeFolder("other") + "/";
    // What an unpack killed midway leaves: a side folder next to storage that holds a new a.png.
    const std::function<void()> halfUnpacked = [&] { folder.write("storage.lark-update-unpacking/img/a.png", "new pic"); };
    // Killed between the two steps of a swap: the old folder is aside, the new one not yet in.
    const std::function<void()> oldFolderAside = [&] {
        std::filesystem::rename(folder / "storage", folder / "storage.lark-update-replaced");
        halfUnpacked();
    };
    // Leftovers go only when a manager is made for that same absolute folder, or later set to it,
    // with or without the slash. A manager for another folder or for a relative path leaves them
    // alone.
    const struct {
        const char* name;
        // Held by reference, which works because the two functions above outlive the array.
        const std::function<void()>& layOut;
        std::string madeFor;
        std::string setLater;
        bool gone;
    } cases[] = {
        { "a manager for another folder", halfUnpacked, other, "", false },
        { "a manager for the folder", halfUnpacked, storage, "", true },
        { "a manager for the folder, named without the slash", halfUnpacked, folder / "storage", "", true },
        { "a manager set to the folder later", halfUnpacked, other, storage, true },
        { "a manager for the folder, its old files aside", oldFolderAside, storage, "", true },
        // Relative to whatever the working folder is: an update refuses it, and so does the clearing.
        { "a manager for a relative path", halfUnpacked, "storage", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.layOut();
        // Only construction and setStoragePath run here. No update starts, which the check for no
        // events after the loop confirms.
        AssetsManager made("https://127.0.0.1/pkg.zip", "https://127.0.0.1/version", c.madeFor.c_str());
        if (!c.setLater.empty())
            made.setStoragePath(c.setLater.c_str());
        EXPECT_EQ(besideStorage(), c.gone ? Strings() : Strings({ "storage.lark-update-unpacking" }));
        // In the aside case storage had been renamed away; the test expects it back with the old
        // files.
        EXPECT_EQ(folderContents(storage), old);
        // Clears what is left after each row, so the next row starts clean, including rows that
        // expected the leftovers kept.
        lark::net::PackageUnpacker::removeLeftovers(storage);
    }
    EXPECT_EQ(events(), Strings());
}

TEST_F(AssetsManagerTest, WhatAKilledUnpackLeftGoesAtTheNextUpdate)
{
    const auto old = layOutEarlierUpdate();
    HttpPeer peer(routes("v1", folder / "good.zip"), HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());
    auto updater = manager(peer);
    // Left by another process after this manager was made.
    folder.write("storage.lark-update-unpacking/img/a.png", "new pic");
    updater->update();
    EXPECT_EQ(finalEvents(), Strings({ "errorNoNewVersion" }));
    // The server's version equals the stored one, so the update ends with errorNoNewVersion, yet
    // the leftover side folder is already gone.
    EXPECT_EQ(besideStorage(), Strings());
    EXPECT_EQ(folderContents(storage), old);
}

TEST_F(AssetsManagerTest, AManagerMadeWhileItsFolderUnpacksLeavesTheCopyAlone)
{
    using lark::net::PackageUnpacker;
    const auto old = layOutEarlierUpdate();
    const std::string copy = folder / "storage.lark-update-unpacking";
    std::mutex mutex;
    std::condition_variable changed;
    bool paused = false;
    bool resume = false;
    bool ended = false;
    // Pauses the unpack at img/a.png until resume is set, for at most 30 seconds, and sets paused
    // so the test knows the copy is in use.
    PackageUnpacker::setEntryHook([&](const std::string& entry) {
        if (entry != "img/a.png")
            return true;
        std::unique_lock<std::mutex> lock(mutex);
        paused = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return resume; });
        return true;
    });
    // The two limits for the unpack: 1 << 20 and 4 << 20, that is 1 MiB and 4 MiB.
    const lark::net::UnpackLimits limits = { 1 << 20, 4 << 20 };
    PackageUnpacker::Result result = PackageUnpacker::Result::kFailed;
    std::string why;
    // The unpack runs on its own thread so the test can act while it is paused.
    std::thread unpacking([&] {
        result = PackageUnpacker::install(folder / "good.zip", storage, limits, &why);
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        changed.notify_all();
    });
    bool reached;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // ended also wakes the wait, so a failed install does not keep the test waiting the full
        // 30 seconds. reached still needs paused to be true.
        reached = changed.wait_for(lock, std::chrono::seconds(30), [&] { return paused || ended; }) && paused;
    }
    EXPECT_TRUE(reached);
    if (reached) {
        // Making a manager for the folder, or setting one to it, while the folder is being
        // unpacked must leave the copy in use alone.
        AssetsManager made("https://127.0.0.1/pkg.zip", "https://127.0.0.1/version", storage.c_str());
        AssetsManager set;
        set.setStoragePath(storage.c_str());
        // The copy still holds the new a.png, so neither manager removed it.
        EXPECT_EQ(read(copy + "/img/a.png"), "new picture");
        // A second unpack of the folder would work in the same copy.
        std::string secondWhy;
        // A second install into the same folder is refused with this reason, and the copy is left
        // as it was.
        EXPECT_EQ(PackageUnpacker::install(folder / "good.zip", storage, limits, &secondWhy),
            PackageUnpacker::Result::kFailed);
        EXPECT_EQ(secondWhy, "another update is unpacking into the storage folder");
        EXPECT_EQ(read(copy + "/img/a.png"), "new picture");
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Lets the first unpack go on. It must finish with kDone, with keep.txt kept and no side
        // folders left.
        resume = true;
        changed.notify_all();
    }
    unpacking.join();
    EXPECT_EQ(result, PackageUnpacker::Result::kDone) << why;
    EXPECT_EQ(read(storage + "img/a.png"), "new picture");
    EXPECT_EQ(read(storage + "keep.txt"), old.at("keep.txt"));
    EXPECT_EQ(besideStorage(), Strings());

    // Once it has ended, what a later kill leaves is cleared again.
    folder.write("storage.lark-update-unpacking/img/a.png", "new pic");
    // With the unpack over, a newly made manager clears the fresh leftover.
    AssetsManager after("https://127.0.0.1/pkg.zip", "https://127.0.0.1/version", storage.c_str());
    EXPECT_EQ(besideStorage(), Strings());
}

// A second manager for the folder while the first one's update is held halfway, downloading or
// unpacking: it is refused at once, asks the server nothing and writes nothing the first one uses.
TEST_F(AssetsManagerTest, ASecondManagerIsRefusedAtOnceWhileAnUpdateOfItsFolderRuns)
{
    using lark::net::PackageUnpacker;
    // large.zip stores its big file without deflate. The /pkg.zip route carries a hold given
    // 100000 and the gate path, and the test creates the gate file when it lets the download
    // finish.
    ASSERT_TRUE(lark::testing::makeZip(folder / "large.zip", R"([{"name": "img/"}, {"name": "img/a.png", "text": "new picture"},
        {"name": "notes.txt", "size": 200000, "deflate": false}])"));
    // Its bytes in the first one's package would show.
    ASSERT_TRUE(lark::testing::makeZip(folder / "other.zip", R"([{"name": "img/"}, {"name": "img/a.png", "text": "other"}])"));
    const std::string large = read(folder / "large.zip");
    const std::string package = storage + "lark-update-temp-package.zip";
    const std::string gate = folder / "gate";
    HttpPeer peer(R"({"/version": {"body": "v2"}, "/pkg.zip": {"body_file": ")" + folder / "large.zip"
            + R"(", "hold": [100000, ")" + gate + R"("]}, "/other.zip": {"body_file": ")" + folder / "other.zip" + R"("}})",
        HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());
    // A symlink to storage, so the second manager can name the same folder another way.
    std::filesystem::create_directory_symlink(folder / "storage", folder / "link");
    for (const bool whileUnpacking : { false, true }) {
        SCOPED_TRACE(whileUnpacking ? "while it unpacks" : "while it downloads");
        settings()->setStringForKey("current-version-code", "v1");
        engine->calls.clear();
        std::filesystem::remove(gate);
        Pause unpacking;
        // When testing the unpack, the gate is opened before the update starts, so the download
        // runs through and the entry hook holds the first manager at img/a.png instead.
        if (whileUnpacking) {
            folder.write("gate", "");
            PackageUnpacker::setEntryHook([&](const std::string& entry) {
                if (entry == "img/a.png")
                    unpacking.wait();
                return true;
            });
        }
        const size_t asked = peer.requests().size();
        auto first = manager(peer);
        first->update();
        // While downloading, held means that a progress event other than 0 has arrived.
        const bool held = whileUnpacking ? unpacking.reached() : frameUntil([&] {
            const Strings heard = events();
            return std::any_of(heard.begin(), heard.end(),
                [](const std::string& e) { return e != "0" && std::isdigit(static_cast<unsigned char>(e[0])); });
        });
        EXPECT_TRUE(held);

        // The folder named otherwise: without the slash, through a link.
        auto second = manager(peer, whileUnpacking ? folder / "link/" : folder / "storage", "/other.zip", kOtherHandler);
        // The second manager names the folder without the slash or through the link, and would
        // fetch /other.zip.
        second->update();
        // The two new requests are the first manager's version file and package; the second
        // manager added none.
        EXPECT_EQ(peer.requests().size(), asked + 2);
        EXPECT_EQ(finalEvents(kOtherHandler), Strings({ "errorUncompress" }));
        // Only the first one's bytes, all of them once it unpacks (compared quietly: they are many).
        const std::string sofar = read(package);
        EXPECT_TRUE(sofar == large.substr(0, sofar.size())) << sofar.size() << " bytes";
        EXPECT_TRUE(!whileUnpacking || sofar == large) << sofar.size() << " bytes";

        // Releasing both the hook and the gate lets the first update finish, whichever way it was
        // held.
        unpacking.letGo();
        folder.write("gate", "");
        EXPECT_EQ(outcome(), Strings({ "success" }));
        EXPECT_EQ(read(storage + "img/a.png"), "new picture");
        EXPECT_TRUE(read(storage + "notes.txt") == std::string(200000, 'x'));
        EXPECT_FALSE(exists(package));
        EXPECT_EQ(besideStorage(), Strings());
        EXPECT_EQ(first->getVersion(), "v2");
        // Still only the first manager's two requests, the last one for /pkg.zip.
        EXPECT_EQ(paths(peer).size(), asked + 2);
        EXPECT_EQ(paths(peer).back(), "/pkg.zip");
        EXPECT_EQ(events(kOtherHandler), Strings({ "errorUncompress" }));
        // Clears the hook before the next pass.
        PackageUnpacker::setEntryHook(nullptr);
    }
}

// However the first update ends, the next one of its folder goes ahead, also when a handler starts
// it on hearing the outcome.
TEST_F(AssetsManagerTest, AnUpdateLetsGoOfItsFolderHoweverItEnds)
{
    // Swaps in the acting engine and points engine at it, so events() reads the calls it records.
    auto* acting = new ActingScriptEngine();
    lark::LKScriptEngineManager::sharedManager()->setScriptEngine(acting);
    engine = acting;
    const std::string gate = folder / "gate";
    HttpPeer peer(routes("v2", folder / "good.zip", "",
                      R"(, "/bad.zip": {"body": "not a zip"}, "/held.zip": {"body_file": ")" + folder / "good.zip"
                          + R"(", "hold": [100, ")" + gate + R"("]})"),
        HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());
    const std::string package = storage + "lark-update-temp-package.zip";
    const struct {
        const char* name;
        std::string package;
        Strings outcome;
        bool packageIsAFolder;
    } cases[] = {
        { "it succeeds", "/pkg.zip", { "success" }, false },
        { "its package cannot be fetched", "/missing.zip", { "errorNetwork" }, false },
        { "its package is not a zip", "/bad.zip", { "errorUncompress" }, false },
        { "its package file cannot be made", "/pkg.zip", { "errorCreateFile" }, true },
        // No outcome: the manager goes while the download is held.
        { "its manager is deleted midway", "/held.zip", {}, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings()->setStringForKey("current-version-code", "v1");
        engine->calls.clear();
        // A folder at the package file's path makes creating the file fail.
        if (c.packageIsAFolder)
            folder.makeFolder("storage/lark-update-temp-package.zip");
        auto first = manager(peer, "", c.package);
        auto next = manager(peer, "", "/pkg.zip", kOtherHandler);
        // On the first manager's final event, the handler removes the package, resets the version
        // to v1 and starts the second manager's update from inside the handler.
        acting->onEvent = [&](int handler, const std::string& event) {
            if (handler == kHandler && isFinal(event)) {
                std::filesystem::remove(package);
                settings()->setStringForKey("current-version-code", "v1");
                next->update();
            }
        };
        first->update();
        // With no outcome expected, the test waits until the held package is asked for, destroys
        // the first manager and starts the second one by hand.
        if (c.outcome.empty()) {
            EXPECT_TRUE(frameUntil([&] { return asked(peer, c.package); }));
            first.reset();
            next->update();
        } else {
            EXPECT_EQ(outcome(), c.outcome);
        }
        // Whatever happened to the first update, the second must succeed on the same folder.
        EXPECT_EQ(outcome(kOtherHandler), Strings({ "success" }));
        EXPECT_EQ(read(storage + "img/a.png"), "new picture");
        acting->onEvent = nullptr;
    }
}

// The run's end stops the update (its transfers with it, for good: a process of its own); the
// folder is free afterwards. An update refused would say "errorUncompress".
TEST_F(AssetsManagerTest, TheRunsEndLetsGoOfTheFolder)
{
    // The threadsafe style runs the death test in a fresh run of the test binary, so the peer and
    // the managers exist only in that child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the child, alarm ends the run after kEventWait seconds if anything hangs. The held
    // download waits on a path the test never writes, so only stopWorkers ends it. The second
    // update is then expected to fail with errorNetwork, not with errorUncompress.
    EXPECT_EXIT(
        {
            alarm(static_cast<unsigned>(lark::testing::kEventWait.count()));
            HttpPeer peer(routes("v2", folder / "good.zip", "",
                R"(, "/held.zip": {"body_file": ")" + folder / "good.zip" + R"(", "hold": [100, "/nonexistent"]})"),
                HttpPeer::kTLS);
            auto first = manager(peer, "", "/held.zip");
            first->update();
            bool ok = frameUntil([&] { return asked(peer, "/held.zip"); });
            ok = ok && lark::LKRunEnd::stopWorkers();
            auto next = manager(peer, "", "/pkg.zip", kOtherHandler);
            next->update();
            ok = ok && finalEvents(kOtherHandler) == Strings({ "errorNetwork" });
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AssetsManagerTest, AStorageFolderHoldingTheWritableFolderIsUnpackedInPlace)
{
    // Swapping it for a copy would lose what others write into it meanwhile (the settings).
    const std::string writable = lark::LKFileUtils::sharedFileUtils()->getWritablePath() + "/";
    // While the update unpacks into the writable folder, the hook writes another file into that
    // same folder.
    lark::net::PackageUnpacker::setEntryHook([&](const std::string& entry) {
        if (entry == "img/a.png")
            std::ofstream(writable + "written-meanwhile.txt") << "mine";
        return true;
    });
    HttpPeer peer(routes("v2", folder / "good.zip"), HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());
    auto updater = manager(peer, writable);
    updater->update();
    EXPECT_EQ(outcome(), Strings({ "success" }));
    EXPECT_EQ(read(writable + "img/a.png"), "new picture");
    // The file written during the unpack survives, so the folder was not swapped for a copy.
    EXPECT_EQ(read(writable + "written-meanwhile.txt"), "mine");
}

TEST_F(AssetsManagerTest, SignedPackagesNeedAMatchingSignature)
{
    // A new key pair for each run. Setting its public half makes the updater require a signature.
    const std::string privateKey = lark::tools::UpdateSigner::generatePrivateKey();
    lark::net::UpdateSignature::setPublicKey(lark::tools::UpdateSigner::publicKeyOf(privateKey));
    // good.sig signs good.zip for v2. other.sig signs the same package for v1, so a signature is
    // bound to the version text as well.
    const std::string good = folder.write("good.sig", lark::tools::UpdateSigner::sign(privateKey, "v2", folder / "good.zip"));
    const std::string otherVersion
        = folder.write("other.sig", lark::tools::UpdateSigner::sign(privateKey, "v1", folder / "good.zip"));
    const std::string garbage = folder.write("garbage.sig", "not a signature\n");
    const struct {
        const char* name;
        std::string signature;
        Strings outcome;
    } cases[] = {
        { "missing", "", { "errorUncompress" } },
        { "for another version", otherVersion, { "errorUncompress" } },
        { "not a signature", garbage, { "errorUncompress" } },
        { "matching", good, { "success" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpPeer peer(routes("v2", folder / "good.zip", c.signature), HttpPeer::kTLS);
        ASSERT_TRUE(peer.started());
        engine->calls.clear();
        auto updater = manager(peer);
        updater->update();
        EXPECT_EQ(outcome(), c.outcome);
        // With a key set, /pkg.zip.sig is asked for after the package in every row, even when the
        // peer has no such route.
        EXPECT_EQ(paths(peer), Strings({ "/version", "/pkg.zip", "/pkg.zip.sig" }));
        const bool installed = c.outcome[0] == "success";
        // When the signature is refused nothing is installed, and the version stays empty.
        EXPECT_EQ(updater->getVersion(), installed ? "v2" : "");
        EXPECT_EQ(settings()->getStringForKey("downloaded-version-code"), "");
        // Unverified files do not stay; neither do installed ones.
        EXPECT_FALSE(exists(storage + "lark-update-temp-package.zip"));
        EXPECT_FALSE(exists(storage + "lark-update-temp-package.zip.sig"));
        EXPECT_EQ(exists(storage + "img/a.png"), installed);
    }
}

TEST_F(AssetsManagerTest, AnUpdateWithoutAKeySaysTLSIsItsOnlyCheck)
{
    const std::string line
        = "Lark: updates are checked by TLS only; set LARK_UPDATE_PUBLIC_KEY to require signed packages\n";
    HttpPeer peer(routes("v1", folder / "good.zip"), HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());
    settings()->setStringForKey("current-version-code", "v1");
    const struct {
        const char* name;
        std::string key;
        bool said;
    } cases[] = {
        { "no key", "", true },
        { "a key", lark::tools::UpdateSigner::publicKeyOf(lark::tools::UpdateSigner::generatePrivateKey()),
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lark::net::UpdateSignature::setPublicKey(c.key);
        auto updater = manager(peer);
        ::testing::internal::CaptureStdout();
        updater->update();
        const std::string printed = ::testing::internal::GetCapturedStdout();
        // The line is printed when no key is set and not when one is, and at most once per update.
        EXPECT_EQ(printed.find(line) != std::string::npos, c.said) << printed;
        // One line for one update.
        EXPECT_EQ(printed.find(line), printed.rfind(line));
    }
}

TEST_F(AssetsManagerTest, ADownloadedPackageIsCheckedAgainBeforeUnpacking)
{
    const std::string privateKey = lark::tools::UpdateSigner::generatePrivateKey();
    lark::net::UpdateSignature::setPublicKey(lark::tools::UpdateSigner::publicKeyOf(privateKey));
    // Left by an earlier run: the package, then swapped for another one.
    std::filesystem::copy_file(folder / "good.zip", storage + "lark-update-temp-package.zip");
    ASSERT_TRUE(lark::testing::makeZip(folder / "swapped.zip", R"([{"name": "evil.txt", "text": "x"}])"));
    folder.write("storage/lark-update-temp-package.zip.sig",
        lark::tools::UpdateSigner::sign(privateKey, "v2", folder / "swapped.zip"));
    settings()->setStringForKey("downloaded-version-code", "v2");
    HttpPeer peer(routes("v2", folder / "good.zip"), HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());
    auto updater = manager(peer);
    updater->update();
    EXPECT_EQ(outcome(), Strings({ "errorUncompress" }));
    // Only /version is fetched: the kept package is checked, refused and deleted.
    EXPECT_EQ(paths(peer), Strings({ "/version" }));
    EXPECT_FALSE(exists(storage + "lark-update-temp-package.zip"));
    // Nothing from the package was installed.
    EXPECT_FALSE(exists(storage + "img/a.png"));
    // The next update downloads again.
    EXPECT_EQ(settings()->getStringForKey("downloaded-version-code"), "");
}

TEST_F(AssetsManagerTest, ProgressOfAnUnknownLengthIsZero)
{
    // The package is sent chunked, so no length is known ahead of time.
    HttpPeer peer(R"({"/version": {"body": "v2"}, "/pkg.zip": {"body_file": ")" + folder / "good.zip"
            + R"(", "chunked": true, "trickle": [4096, 1]}})",
        HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());
    auto updater = manager(peer);
    updater->update();
    const Strings all = finalEvents();
    ASSERT_EQ(all.back(), "success");
    // Every event before success is progress 0.
    for (size_t i = 0; i + 1 < all.size(); ++i)
        EXPECT_EQ(all[i], "0");
}

TEST_F(AssetsManagerTest, OneWorkerAtATimeAndDestructionStopsIt)
{
    // A package of ten million bytes, trickled out, so the download is still running when the test
    // acts.
    HttpPeer peer(R"({"/version": {"body": "v2"}, "/pkg.zip": {"body": "x", "repeat": 10000000, "trickle": [1000, 5]}})",
        HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());
    auto updater = manager(peer);
    updater->update();
    ASSERT_TRUE(frameUntil([&] { return events().size() >= 2; })); // progress is coming in
    // A second update started while the first runs starts nothing, and checkUpdate returns false
    // without making a request.
    updater->update();
    EXPECT_FALSE(updater->checkUpdate());
    EXPECT_EQ(paths(peer), Strings({ "/version", "/pkg.zip" }));

    // Destroying it stops the download and drops what was queued; the handler is given back.
    updater.reset();
    // After destruction, ten frames bring no new events, and the handler shows up among the
    // removed handlers.
    const size_t heard = events().size();
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(events().size(), heard);
    EXPECT_NE(std::find(engine->removedHandlers.begin(), engine->removedHandlers.end(), kHandler),
        engine->removedHandlers.end());
    // The stopped download records no downloaded version.
    EXPECT_EQ(settings()->getStringForKey("downloaded-version-code"), "");
}

TEST_F(AssetsManagerTest, HandlersPathsAndFolders)
{
    AssetsManager updater("https://127.0.0.1/pkg.zip", "https://127.0.0.1/version", "relative");
    // A relative path is kept relative but gains a trailing slash, while an absolute path that
    // already ends in a slash is kept as it is.
    EXPECT_STREQ(updater.getStoragePath(), "relative/");
    updater.setStoragePath("/abs/already/");
    EXPECT_STREQ(updater.getStoragePath(), "/abs/already/");
    updater.setStoragePath("");
    EXPECT_STREQ(updater.getStoragePath(), "");
    // null is ignored by both setters: the storage path stays empty and the package URL stays as
    // it was constructed.
    updater.setStoragePath(nullptr);
    updater.setPackageUrl(nullptr);
    EXPECT_STREQ(updater.getStoragePath(), "");
    EXPECT_STREQ(updater.getPackageUrl(), "https://127.0.0.1/pkg.zip");
    AssetsManager empty;
    EXPECT_STREQ(empty.getPackageUrl(), "");
    EXPECT_STREQ(empty.getStoragePath(), "");

    // Registering a second handler removes the first, and unregisterScriptHandler then removes the
    // second.
    updater.registerScriptHandler(1);
    updater.registerScriptHandler(2);
    EXPECT_EQ(engine->removedHandlers, std::vector<int>({ 1 }));
    updater.unregisterScriptHandler();
    EXPECT_EQ(engine->removedHandlers, std::vector<int>({ 1, 2 }));

    // umask 022 is set so that the 0700 checked below comes from createDirectory and not from the
    // process mask.
    const mode_t previous = umask(022);
    EXPECT_TRUE(AssetsManager::createDirectory((folder / "made").c_str()));
    // Creating a folder that already exists still succeeds.
    EXPECT_TRUE(AssetsManager::createDirectory((folder / "made").c_str()));
    umask(previous);
    struct stat info;
    ASSERT_EQ(stat((folder / "made").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    folder.write("file", "");
    // A file already at the path, or a parent that does not exist, makes creation fail.
    EXPECT_FALSE(AssetsManager::createDirectory((folder / "file").c_str()));
    EXPECT_FALSE(AssetsManager::createDirectory((folder / "no/such").c_str()));
}

} // namespace

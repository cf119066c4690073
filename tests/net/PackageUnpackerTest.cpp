// Unpacking update packages: what lands in the storage folder, and what is refused before anything
// can be written outside it.

#include "TemporaryFolder.h"
#include "ZipMaker.h"

#include "net/PackageUnpacker.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using lark::net::PackageUnpacker;
using lark::net::UnpackLimits;
using Result = PackageUnpacker::Result;

namespace {

// A cap per entry of 1 MiB and a cap on the whole of 4 MiB, in that order, as
// CapsEntriesAndTheWhole shows.
const UnpackLimits kLimits = { 1 << 20, 4 << 20 };

// A missing file reads as an empty string.
std::string readUnpacked(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A storage folder inside a parent, so writes beside it show.
class PackageUnpackerTest : public ::testing::Test {
protected:
    // The storage folder sits inside parent, so anything written beside it or above it can be
    // found by outside() and beside().
    void SetUp() override { storage = parent.makeFolder("storage"); }

    // Each call writes the archive again at the same path; the storage path is passed with a
    // trailing slash, and only kDone counts as success.
    bool unpack(const std::string& entries, const UnpackLimits& limits = kLimits, std::string* why = nullptr)
    {
        const std::string zip = parent / "package.zip";
        EXPECT_TRUE(lark::testing::makeZip(zip, entries));
        return PackageUnpacker::unpack(zip, storage + "/", limits, why) == Result::kDone;
    }

    // Everything under the parent folder but the storage folder and the archive.
    std::vector<std::string> outside() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(parent.path())) {
            const std::string path = entry.path().string();
            // The prefix test also skips siblings whose names begin with the storage path, such as
            // the update work folders, which beside() checks on its own.
            if (path.rfind(storage, 0) != 0 && path.find("package.zip") == std::string::npos)
                found.push_back(path);
        }
        // Sorted, so the comparison with an expected list does not depend on the order of the
        // walk.
        std::sort(found.begin(), found.end());
        return found;
    }

    TemporaryFolder parent;
    std::string storage;
};

TEST(PackageEntryNameTest, RefusesNamesThatLeaveTheFolder)
{
    const struct {
        std::string name;
        bool safe;
    } cases[] = {
        { "a.png", true },
        { "img/a.png", true },
        { "img/", true },
        { "./a", true },
        { "a..b/c..", true },
        { "", false },
        { "/etc/passwd", false },
        { "..", false },
        { "../a", false },
        { "img/../../a", false },
        { "img/..", false },
        { "img/../", false },
        { std::string(511, 'a'), true },
        { std::string(512, 'a'), false },
        { std::string("a\0b", 3), false },
    };
    // The name is passed with its length so an embedded zero byte is seen and refused; a whole
    // segment of two dots is refused, while dots inside a name such as a..b are not, and 511 bytes
    // is the longest name accepted.
    for (const auto& c : cases)
        EXPECT_EQ(PackageUnpacker::isSafeEntryName(c.name.data(), c.name.size()), c.safe) << c.name;
}

TEST_F(PackageUnpackerTest, UnpacksFoldersBeforeTheirFiles)
{
    // Under umask 022 a folder made with default modes would be 0755, so the 0700 checked below
    // comes from the unpacker.
    const mode_t previous = umask(022);
    std::string why;
    ASSERT_TRUE(unpack(R"([{"name": "img/"}, {"name": "img/a.png", "hex": "00ff00"},
                           {"name": "a/b/"}, {"name": "a/b/deep.txt", "text": "deep", "deflate": false},
                           {"name": "./top.txt", "text": "top"}, {"name": "big.bin", "size": 100000}])", kLimits, &why))
        << why;
    umask(previous);
    EXPECT_EQ(readUnpacked(storage + "/img/a.png"), std::string("\0\xff\0", 3));
    EXPECT_EQ(readUnpacked(storage + "/a/b/deep.txt"), "deep");
    EXPECT_EQ(readUnpacked(storage + "/top.txt"), "top");
    EXPECT_EQ(readUnpacked(storage + "/big.bin"), std::string(100000, 'x'));
    struct stat info;
    ASSERT_EQ(stat((storage + "/a/b").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // An archive without entries unpacks to nothing.
    EXPECT_TRUE(unpack("[]"));
}

TEST_F(PackageUnpackerTest, RefusesWhatCouldWriteOutside)
{
    // link points at a folder outside storage and planted.txt at a file outside it; both stay for
    // every case below.
    std::filesystem::create_symlink(parent.makeFolder("elsewhere"), storage + "/link");
    parent.write("victim.txt", "untouched");
    std::filesystem::create_symlink(parent / "victim.txt", storage + "/planted.txt");
    const struct {
        const char* name;
        std::string entries;
    } cases[] = {
        { "parent segment", R"([{"name": "../evil.txt", "text": "x"}])" },
        { "deeper parent segment", R"([{"name": "img/"}, {"name": "img/../../evil.txt", "text": "x"}])" },
        { "absolute", R"([{"name": ")" + parent.path() + R"(/evil.txt", "text": "x"}])" },
        { "empty name", R"([{"name": "", "text": "x"}])" },
        { "name beyond the buffer", R"([{"name": ")" + std::string(600, 'n') + R"(", "text": "x"}])" },
        { "symbolic link", R"([{"name": "escape", "symlink": "../"}])" },
        { "folder through a link", R"([{"name": "link/evil.txt", "text": "x"}])" },
        { "folder entry through a link", R"([{"name": "link/sub/"}])" },
        { "file that is a link", R"([{"name": "planted.txt", "text": "x"}])" },
        { "file without its folder", R"([{"name": "gone/a.png", "text": "x"}])" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        // Every refusal gives a reason, and nothing outside storage changes: no new files, the
        // victim keeps its bytes and elsewhere stays empty.
        EXPECT_FALSE(unpack(c.entries, kLimits, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(outside(), std::vector<std::string>({ parent / "elsewhere", parent / "victim.txt" }));
        EXPECT_EQ(readUnpacked(parent / "victim.txt"), "untouched");
        EXPECT_TRUE(std::filesystem::is_empty(parent / "elsewhere"));
    }
}

TEST_F(PackageUnpackerTest, CapsEntriesAndTheWhole)
{
    const UnpackLimits small = { 1000, 2500 };
    // Two entries of 1000 fit both caps; 1001 in one entry passes the cap per entry, and three of
    // 1000 make 3000, over the total cap of 2500.
    EXPECT_TRUE(unpack(R"([{"name": "a", "size": 1000}, {"name": "b", "size": 1000}])", small));
    EXPECT_FALSE(unpack(R"([{"name": "a", "size": 1001}])", small));
    EXPECT_FALSE(unpack(R"([{"name": "a", "size": 1000}, {"name": "b", "size": 1000}, {"name": "c", "size": 1000}])", small));
}

TEST_F(PackageUnpackerTest, DamagedArchivesFail)
{
    const std::string zip = parent / "package.zip";
    // Stored without deflate, so the text lies in the archive as it is and one byte of it can be
    // changed.
    ASSERT_TRUE(lark::testing::makeZip(zip, R"([{"name": "a.txt", "text": "hello world", "deflate": false}])"));
    std::string bytes = readUnpacked(zip);
    const size_t at = bytes.find("hello world");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'j';
    std::ofstream(zip, std::ios::binary | std::ios::trunc) << bytes;
    // The package is at fault, or the folder is.
    EXPECT_EQ(
        PackageUnpacker::unpack(zip, storage, kLimits), Result::kRefused); // the checksum no longer matches

    std::ofstream(zip, std::ios::binary | std::ios::trunc) << "not a zip";
    // A file that is not an archive and a missing one are refused; a missing destination folder
    // gives kFailed instead.
    EXPECT_EQ(PackageUnpacker::unpack(zip, storage, kLimits), Result::kRefused);
    EXPECT_EQ(PackageUnpacker::unpack(parent / "missing.zip", storage, kLimits), Result::kRefused);
    EXPECT_EQ(PackageUnpacker::unpack(zip, parent / "no-such-folder", kLimits), Result::kFailed);
}

TEST_F(PackageUnpackerTest, StopsWhenAsked)
{
    // Set before the call, so the unpacking stops and gives the reason stopped.
    std::atomic<bool> stop(true);
    const std::string zip = parent / "package.zip";
    ASSERT_TRUE(lark::testing::makeZip(zip, R"([{"name": "a", "size": 10}])"));
    std::string why;
    EXPECT_EQ(PackageUnpacker::unpack(zip, storage, kLimits, &why, &stop), Result::kFailed);
    EXPECT_EQ(why, "stopped");
}

// A storage folder that holds an earlier update when the next one installs.
class PackageInstallTest : public PackageUnpackerTest {
protected:
    // The earlier update has a file, a picture the package replaces, a relative symbolic link and
    // a folder of mode 0750, all recorded in before.
    void SetUp() override
    {
        PackageUnpackerTest::SetUp();
        parent.write("storage/keep.txt", "kept");
        parent.write("storage/img/a.png", "old picture");
        std::filesystem::create_symlink("keep.txt", storage + "/alias");
        chmod((storage + "/img").c_str(), 0750);
        before = folderContents(storage);
    }

    // Cleared so a hook set by one test cannot act in the next.
    void TearDown() override { PackageUnpacker::setEntryHook(nullptr); }

    Result install(const std::string& entries, std::string* why = nullptr)
    {
        const std::string zip = parent / "package.zip";
        EXPECT_TRUE(lark::testing::makeZip(zip, entries));
        // Unlike unpack(), install() puts the package in place of the current folder contents.
        return PackageUnpacker::install(zip, storage + "/", kLimits, why);
    }

    // What lies beside the storage folder but the package.
    std::vector<std::string> beside() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(parent.path())) {
            const std::string name = entry.path().filename().string();
            if (name != "storage" && name.rfind("package.zip", 0) != 0)
                found.push_back(name);
        }
        return found;
    }

    // Relative path to contents, as the keys used below show.
    std::map<std::string, std::string> before;
};

// Replaces img/a.png, adds img/b.png and notes.txt, and leaves keep.txt and alias out.
const char* const kNewPictures = R"([{"name": "img/"}, {"name": "img/a.png", "text": "new picture"},
                                     {"name": "img/b.png", "text": "b"}, {"name": "notes.txt", "text": "notes"}])";

TEST_F(PackageInstallTest, PutsThePackageOverTheOldFiles)
{
    // A reader that has the old file open keeps reading the old bytes.
    const int held = open((storage + "/img/a.png").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    std::string why;
    ASSERT_EQ(install(kNewPictures, &why), Result::kDone) << why;
    // Files the package does not name, keep.txt and alias, stay as they were.
    std::map<std::string, std::string> expected = before;
    expected["img/a.png"] = "new picture";
    expected["img/b.png"] = "b";
    expected["notes.txt"] = "notes";
    EXPECT_EQ(folderContents(storage), expected);
    EXPECT_EQ(beside(), std::vector<std::string>());
    struct stat info;
    ASSERT_EQ(stat((storage + "/img").c_str(), &info), 0);
    // The folder keeps its mode of 0750 even though the package lists img/ again.
    EXPECT_EQ(info.st_mode & 0777, 0750u);
    char bytes[32] = {};
    // The open descriptor still reads the 11 old bytes, so the new file took the place of the old
    // one rather than being written into it.
    EXPECT_EQ(pread(held, bytes, sizeof bytes, 0), 11);
    EXPECT_STREQ(bytes, "old picture");
    close(held);
}

TEST_F(PackageInstallTest, KeepsTheOldFilesWhenRefusedOrStopped)
{
    const struct {
        const char* name;
        std::string entries;
        std::string stopAfter;
        Result result;
    } cases[] = {
        { "refused at its last entry",
            R"([{"name": "img/"}, {"name": "img/a.png", "text": "new picture"}, {"name": "../evil.txt", "text": "x"}])",
            "", Result::kRefused },
        { "last file without its folder",
            R"([{"name": "img/"}, {"name": "img/a.png", "text": "new picture"}, {"name": "gone/z", "text": "x"}])",
            "", Result::kRefused },
        { "stopped midway", kNewPictures, "img/a.png", Result::kFailed },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Midway, where a kill could come, the folder still holds the old files.
        std::map<std::string, std::string> midway;
        // Called for each entry by name; returning false stops the install. An empty stopAfter
        // matches no entry, so those cases run to their end.
        PackageUnpacker::setEntryHook([&](const std::string& entry) {
            if (entry == "img/a.png")
                midway = folderContents(storage);
            return entry != c.stopAfter;
        });
        std::string why;
        EXPECT_EQ(install(c.entries, &why), c.result);
        // Before the install ended, and after it, the folder matched before.
        EXPECT_EQ(midway, before);
        EXPECT_EQ(folderContents(storage), before);
        EXPECT_EQ(beside(), std::vector<std::string>());
        EXPECT_EQ(outside(), std::vector<std::string>());
    }
}

TEST_F(PackageInstallTest, LeftoversOfAnInstallThatDiedGo)
{
    // The work folders sit beside storage, named by these suffixes.
    const std::string unpacking = storage + ".lark-update-unpacking";
    const std::string replaced = storage + ".lark-update-replaced";
    const struct {
        const char* name;
        std::function<void()> layOut;
    } cases[] = {
        { "a copy half unpacked",
            [&] { parent.write("storage.lark-update-unpacking/img/a.png", "new pi"); } },
        { "the old folder aside, the new one not yet in its place",
            [&] {
                // The old folder has been moved aside and a full new copy waits; removeLeftovers
                // is expected to put the old folder back.
                std::filesystem::rename(storage, replaced);
                parent.write("storage.lark-update-unpacking/img/a.png", "new picture");
            } },
        { "the old folder aside after the new one went in",
            [&] { parent.write("storage.lark-update-replaced/keep.txt", "older"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.layOut();
        // Given the storage path with its trailing slash, as install() is.
        PackageUnpacker::removeLeftovers(storage + "/");
        EXPECT_EQ(folderContents(storage), before);
        EXPECT_EQ(beside(), std::vector<std::string>());
    }
    // An install clears them first.
    parent.write("storage.lark-update-unpacking/stale.txt", "x");
    std::string why;
    ASSERT_EQ(install(kNewPictures, &why), Result::kDone) << why;
    EXPECT_EQ(beside(), std::vector<std::string>());
    EXPECT_FALSE(std::filesystem::exists(storage + "/stale.txt"));
}

} // namespace

// Unpacking update packages: what lands in the storage folder, and what is refused before anything
// can be written outside it.

#include "TemporaryFolder.h"
#include "ZipMaker.h"

#include "net/PackageUnpacker.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using lark::net::PackageUnpacker;
using lark::net::UnpackLimits;

namespace {

const UnpackLimits kLimits = { 1 << 20, 4 << 20 };

std::string readUnpacked(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A storage folder inside a parent, so writes beside it show.
class PackageUnpackerTest : public ::testing::Test {
protected:
    void SetUp() override { storage = parent.makeFolder("storage"); }

    bool unpack(const std::string& entries, const UnpackLimits& limits = kLimits, std::string* why = nullptr)
    {
        const std::string zip = parent / "package.zip";
        EXPECT_TRUE(lark::testing::makeZip(zip, entries));
        return PackageUnpacker::unpack(zip, storage + "/", limits, why);
    }

    // Everything under the parent folder but the storage folder and the archive.
    std::vector<std::string> outside() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(parent.path())) {
            const std::string path = entry.path().string();
            if (path.rfind(storage, 0) != 0 && path.find("package.zip") == std::string::npos)
                found.push_back(path);
        }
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
    for (const auto& c : cases)
        EXPECT_EQ(PackageUnpacker::isSafeEntryName(c.name.data(), c.name.size()), c.safe) << c.name;
}

TEST_F(PackageUnpackerTest, UnpacksFoldersBeforeTheirFiles)
{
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
    EXPECT_TRUE(unpack(R"([{"name": "a", "size": 1000}, {"name": "b", "size": 1000}])", small));
    EXPECT_FALSE(unpack(R"([{"name": "a", "size": 1001}])", small));
    EXPECT_FALSE(unpack(R"([{"name": "a", "size": 1000}, {"name": "b", "size": 1000}, {"name": "c", "size": 1000}])", small));
}

TEST_F(PackageUnpackerTest, DamagedArchivesFail)
{
    const std::string zip = parent / "package.zip";
    ASSERT_TRUE(lark::testing::makeZip(zip, R"([{"name": "a.txt", "text": "hello world", "deflate": false}])"));
    std::string bytes = readUnpacked(zip);
    const size_t at = bytes.find("hello world");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'j';
    std::ofstream(zip, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_FALSE(PackageUnpacker::unpack(zip, storage, kLimits)); // the checksum no longer matches

    std::ofstream(zip, std::ios::binary | std::ios::trunc) << "not a zip";
    EXPECT_FALSE(PackageUnpacker::unpack(zip, storage, kLimits));
    EXPECT_FALSE(PackageUnpacker::unpack(parent / "missing.zip", storage, kLimits));
    EXPECT_FALSE(PackageUnpacker::unpack(zip, parent / "no-such-folder", kLimits));
}

TEST_F(PackageUnpackerTest, StopsWhenAsked)
{
    std::atomic<bool> stop(true);
    const std::string zip = parent / "package.zip";
    ASSERT_TRUE(lark::testing::makeZip(zip, R"([{"name": "a", "size": 10}])"));
    std::string why;
    EXPECT_FALSE(PackageUnpacker::unpack(zip, storage, kLimits, &why, &stop));
    EXPECT_EQ(why, "stopped");
}

} // namespace

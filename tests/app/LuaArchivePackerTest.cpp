// The build's packer of start-up archives: module names from source paths, and archives the Lua
// loader reads back under the key.

#include "LuaArchivePacker.h"

#include "TemporaryFolder.h"
#include "lark.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace lark::tools;

namespace {

// Binary mode keeps the bytes unchanged, so the result can be compared against the "PK" and "XT"
// prefixes.
std::string readPackedFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Every entry of a plain zip archive by name.
std::map<std::string, std::string> readZip(const std::string& bytes)
{
    std::map<std::string, std::string> entries;
    // Null when the bytes are not a zip; the empty map returned then is what the check on the
    // enciphered bytes expects.
    lark::LKZipFile* zip = lark::LKZipFile::createWithBuffer(bytes.data(), bytes.size());
    if (!zip)
        return entries;
    std::vector<std::string> names;
    // The walk ends at the first empty name, so the names are collected before any data is read.
    for (std::string name = zip->getFirstFilename(); !name.empty(); name = zip->getNextFilename())
        names.push_back(name);
    for (const std::string& name : names) {
        unsigned long size = 0;
        // The unique_ptr takes over the buffer and frees it with delete[].
        std::unique_ptr<unsigned char[]> data(zip->getFileData(name, &size));
        // An entry whose data cannot be read becomes "?", so the comparison against the expected
        // map fails instead of losing the entry.
        entries[name] = data ? std::string(reinterpret_cast<const char*>(data.get()), size) : "?";
    }
    zip->release();
    return entries;
}

// The prefix and the path are joined with dots, slashes become dots and ".lua" is dropped. An
// empty prefix gives the bare name, and any other suffix, or a bare ".lua", gives an empty name.
TEST(LuaArchivePackerTest, ModuleNamesFollowTheSourcePath)
{
    const struct {
        const char* prefix;
        const char* path;
        const char* module;
    } cases[] = {
        { "logo_starter", "appstart.lua", "logo_starter.appstart" },
        { "logo_starter", "scenes/logo.lua", "logo_starter.scenes.logo" },
        { "", "main.lua", "main" },
        { "logo_starter", "readme.txt", "" },
        { "logo_starter", "logo.lua.bak", "" },
        { "logo_starter", ".lua", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(moduleNameForPath(c.prefix, c.path), c.module) << c.path;
}

TEST(LuaArchivePackerTest, CollectsLuaSourcesOfEveryFolderInNameOrder)
{
    TemporaryFolder folder;
    folder.write("src/zeta.lua", "return 'z'");
    folder.write("src/alpha.lua", "return 'a'");
    // The nested file must be found too. Writing zeta before alpha shows that entries are sorted
    // by module name, not taken in the order the files were made.
    folder.write("src/scenes/logo.lua", "return 'logo'");
    folder.write("src/notes.txt", "not Lua");
    std::vector<LuaArchiveEntry> entries;
    std::string error;
    ASSERT_TRUE(collectLuaSources(folder / "src", "game", entries, error)) << error;
    std::vector<std::string> modules;
    for (const auto& entry : entries)
        modules.push_back(entry.module + "=" + entry.source);
    EXPECT_EQ(modules,
        (std::vector<std::string> {
            "game.alpha=return 'a'", "game.scenes.logo=return 'logo'", "game.zeta=return 'z'" }));

    // A folder that cannot be read fails with an error that names the cause.
    EXPECT_FALSE(collectLuaSources(folder / "missing", "game", entries, error));
    EXPECT_NE(error.find("cannot read the folder"), std::string::npos) << error;
}

TEST(LuaArchivePackerTest, ArchiveIsEncipheredWholeUnderTheKey)
{
    TemporaryFolder folder;
    const std::vector<LuaArchiveEntry> entries
        = { { "game.appstart", "print('start')" }, { "game.more", "return 1" } };
    const std::map<std::string, std::string> expected
        = { { "game.appstart", "print('start')" }, { "game.more", "return 1" } };
    std::string error;

    // An empty key and sign give a plain zip, recognised by its "PK" start.
    ASSERT_TRUE(writeLuaArchive(folder / "plain.zip", entries, "", "", error)) << error;
    std::string plain = readPackedFile(folder / "plain.zip");
    EXPECT_EQ(plain.compare(0, 2, "PK"), 0);
    EXPECT_EQ(readZip(plain), expected);

    // With a key, the file is the sign "XT" followed by ciphertext. The rest does not open as a
    // zip, yet deciphering it with the nine bytes of the key gives back the whole zip with every
    // entry.
    ASSERT_TRUE(writeLuaArchive(folder / "ciphered.zip", entries, "hoxlirent", "XT", error)) << error;
    std::string ciphered = readPackedFile(folder / "ciphered.zip");
    ASSERT_EQ(ciphered.compare(0, 2, "XT"), 0);
    EXPECT_TRUE(readZip(ciphered.substr(2)).empty());
    lark::xxtea_long length = 0;
    std::unique_ptr<unsigned char[]> deciphered(
        lark::xxtea_decrypt(reinterpret_cast<const unsigned char*>(ciphered.data() + 2),
            static_cast<lark::xxtea_long>(ciphered.size() - 2),
            reinterpret_cast<const unsigned char*>("hoxlirent"), 9, &length));
    ASSERT_NE(deciphered, nullptr);
    EXPECT_EQ(readZip(std::string(reinterpret_cast<const char*>(deciphered.get()), length)), expected);
}

TEST(LuaArchivePackerTest, UnwritableArchiveLeavesNothingBehind)
{
    TemporaryFolder folder;
    std::string error;
    // Both the plain and the keyed path must fail with a message when the target folder does not
    // exist.
    for (const char* key : { "", "hoxlirent" }) {
        error.clear();
        EXPECT_FALSE(writeLuaArchive(folder / "missing/out.zip", { { "a", "b" } }, key, "XT", error)) << key;
        EXPECT_FALSE(error.empty()) << key;
    }
    // No file with the ".plain" suffix may be left next to the target either.
    EXPECT_FALSE(std::ifstream(folder / "missing/out.zip.plain").good());
}

} // namespace

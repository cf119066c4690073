// Chunk loading: enciphered chunks, chunk archives into package.preload, and require over the
// file search paths.

#include "../base/ZipBuilder.h"
#include "LuaStackFixture.h"
#include "TemporaryFolder.h"
#include "base/LKFileUtils.h"
#include "base/LKZipFile.h"
#include "base/xxtea.h"
#include "platform/LKFileUtilsLinux.h"

#include <cstring>
#include <filesystem>
#include <memory>

using namespace lark;
using namespace luatest;

namespace {

// Key handed to setXXTEAKeyAndSign wherever a test turns deciphering on; encipher uses it by
// default, so its output deciphers under the stack's key.
const char kLoaderKey[] = "hoxlirent";
// Sign that prefixes enciphered bytes; bytes without it still load as plain source when
// deciphering is on.
const char kLoaderSign[] = "XT";

// Enciphers the text under the given key and puts the loader sign in front, the shape the stack
// expects of an enciphered chunk. Passing another key gives bytes that carry the sign but fail to
// decipher under kLoaderKey.
std::string encipher(const std::string& plain, const char* key = kLoaderKey)
{
    return encipherWithSign(plain, key, kLoaderSign);
}

// Points the shared file utils at a private temporary folder, so each test sees only the files it
// writes under upd/ and res/.
class LoaderTest : public LuaStackTest {
protected:
    void SetUp() override
    {
        LuaStackTest::SetUp();
        LKFileUtils* utils = LKFileUtils::sharedFileUtils();
        // The shared file utils outlive the test, so the paths are kept here and put back in
        // TearDown; otherwise later tests would search a deleted folder.
        m_savedPaths = utils->getSearchPaths();
        // The writable update folder comes before the bundle.
        utils->setSearchPaths({ folder / "upd/", folder / "res/" });
        // Cached entries from earlier lookups would otherwise outlast the change of search paths
        // and resolve names into another test's folder.
        utils->purgeCachedEntries();
        // One known template makes the 'no file' lists and module name checks below predictable.
        ASSERT_EQ(run("package.path = './?.lua'"), "");
    }

    void TearDown() override
    {
        LKFileUtils::sharedFileUtils()->setSearchPaths(m_savedPaths);
        LuaStackTest::TearDown();
    }

    // Loads the bytes as a chunk; "" when it loaded (the chunk is stored in the global `chunk`),
    // else the load error.
    std::string load(const std::string& bytes, const char* name = "chunk")
    {
        // lua_loadbuffer pushes either the chunk or the error message, and setGlobal stores that
        // one value. The lua_gettop checks after loads rely on the stack coming back as it was.
        int status = LKLuaStack::lua_loadbuffer(L, bytes.data(), static_cast<int>(bytes.size()), name);
        // A non-string error value is reported as '?', so a failed load can never come back as "",
        // which reads as success.
        std::string message = status == 0 ? "" : (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
        setGlobal(status == 0 ? "chunk" : "loadError");
        return message;
    }

    // Members are built before SetUp runs, so the folder already exists when SetUp puts its upd/
    // and res/ on the search paths.
    TemporaryFolder folder;

private:
    // Search paths from before the test, restored in TearDown.
    std::vector<std::string> m_savedPaths;
};

// With a key and sign set, sign-prefixed bytes are deciphered and other bytes load as plain
// source. Every sign-prefixed chunk that fails to decipher reports the same message naming the
// chunk.
TEST_F(LoaderTest, EncipheredChunksNeedTheSignAndTheKey)
{
    stack->setXXTEAKeyAndSign(kLoaderKey, 9, kLoaderSign, 2);
    EXPECT_EQ(load(encipher("return 42")), "");
    EXPECT_EQ(run("assert(chunk() == 42)"), "");
    EXPECT_EQ(load("return 'plain'"), "");
    EXPECT_EQ(run("assert(chunk() == 'plain')"), "");

    struct Case {
        std::string bytes;
        const char* error;
    };
    // Seven bytes keep the sign but cut the enciphered body short.
    const std::string damaged = encipher("return 42").substr(0, 7);
    // Wrong key, truncated body and a bare sign with no body all end in the same decipher message.
    const Case failures[] = {
        { encipher("return 42", "another key"), "cannot decipher chunk 'chunk'" },
        { damaged, "cannot decipher chunk 'chunk'" },
        { "XT", "cannot decipher chunk 'chunk'" },
    };
    for (const Case& c : failures)
        EXPECT_EQ(load(c.bytes), c.error);

    // Shorter than the sign: plain text, so Lua's own message.
    std::string message = load("X");
    // A single byte cannot hold the two-byte sign, so it goes to the parser as source and fails
    // with a syntax error.
    EXPECT_NE(message, "");
    EXPECT_EQ(message.find("decipher"), std::string::npos) << message;

    // With the key and sign cleared, the sign is no longer looked for, and the cipher text reaches
    // the Lua parser as source, where it fails.
    stack->cleanupXXTEAKeyAndSign();
    EXPECT_NE(load(encipher("return 42")), "") << "with deciphering off the cipher text is no chunk";
    // Neither the successful loads nor the failed ones leave anything on the stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LoaderTest, EncipheredSourceRunsThroughExecuteString)
{
    // Tracebacks are recorded so the last check can confirm that neither call produced one.
    recordTracebacks();
    stack->setXXTEAKeyAndSign(kLoaderKey, 9, kLoaderSign, 2);
    // The sign test applies to every chunk, source strings included.
    EXPECT_EQ(stack->executeString("XTreturn 1"), 0);
    // Plain source still runs with deciphering on, and its numeric result, 3, is what
    // executeString returns.
    EXPECT_EQ(stack->executeString("return 3"), 3);
    EXPECT_TRUE(tracebacks().empty());
}

// Both folders hold a.b, and upd/ comes first on the search paths, so it wins. A module present
// only in res/ is still found there.
TEST_F(LoaderTest, UpdateFolderShadowsTheBundle)
{
    folder.write("res/a/b.lua", "return 'res'");
    folder.write("upd/a/b.lua", "return 'upd'");
    folder.write("res/only/res.lua", "return 'bundle'");
    const char* checks[] = {
        "assert(require('a.b') == 'upd')",
        "assert(require('only.res') == 'bundle')",
    };
    for (const char* code : checks)
        EXPECT_EQ(run(code), "") << code;
}

// Calling package.loaders[2] directly tests the file searcher alone. It returns the loaded
// function, or a string of 'no file' lines when nothing matches.
TEST_F(LoaderTest, ModuleNameRules)
{
    folder.write("res/a/b.lua", "return 'ab'");
    folder.write("res/x/a/b.lua", "return 'xab'");
    struct Case {
        const char* path;
        const char* module;
        const char* expected;
    };
    // Dots in the name become folders, and a trailing .lua on the name is accepted. './' and no
    // prefix resolve alike. Templates are tried in order: "missing/?.lua;x/?.lua" misses with the
    // first and finds res/x/a/b.lua with the second. './?/init.lua' finds nothing because no
    // a/b/init.lua exists.
    const Case cases[] = {
        { "./?.lua", "a.b", "ab" },
        { "./?.lua", "a.b.lua", "ab" },
        { "?.lua", "a.b", "ab" },
        { "x/?.lua", "a.b", "xab" },
        { "missing/?.lua;x/?.lua", "a.b", "xab" },
        { "./?/init.lua", "a.b", nullptr },
        { "./?.lua", "a.c", nullptr },
    };
    for (const Case& c : cases) {
        std::string code = std::string("package.path = '") + c.path + "'\n" + "local f = package.loaders[2]('"
            + c.module + "')\n";
        if (c.expected)
            code += std::string("assert(type(f) == 'function' and f() == '") + c.expected + "')";
        else
            code += "assert(type(f) == 'string' and f:find('no file', 1, true))";
        EXPECT_EQ(run(code), "") << c.path << " " << c.module;
    }
    // A table as the module name raises Lua's argument error instead of giving a 'no file' string.
    EXPECT_NE(run("package.loaders[2]({})").find("bad argument #1"), std::string::npos);
}

// A script found on the search paths that does not load fails its require with what went wrong,
// naming the module and the file, with Lua's chunk and line; it is no module not found.
TEST_F(LoaderTest, RequireReportsChunksThatFailToLoad)
{
    // Deciphering is on so the wrongkey case fails as cipher text, not as source.
    stack->setXXTEAKeyAndSign(kLoaderKey, 9, kLoaderSign, 2);
    // Written outside upd/ and res/; its full path serves as both module name and expected path,
    // and only the debug flag lets require open it.
    const std::string literal = folder.write("literal_bad.lua", "local y =\n\n+");
    const struct {
        const char* file;
        std::string bytes;
        std::string module;
        std::string path;
        const char* detail;
    } cases[] = {
        { "res/bad.lua", "local x = 1\nreturn (", "bad", folder / "res/bad.lua", "bad.lua\"]:2: " },
        { "res/a/broken.lua", "x = = 1", "a.broken", folder / "res/a/broken.lua", "broken.lua\"]:1: " },
        { "upd/wrongkey.lua", encipher("return 'x'", "other key"), "wrongkey", folder / "upd/wrongkey.lua",
            "cannot decipher chunk" },
        { nullptr, "", literal, literal, "literal_bad.lua:3: " },
    };
    for (const auto& c : cases) {
        if (c.file)
            folder.write(c.file, c.bytes);
        // Only the literal case sets the flag, so the name is opened as a path as it stands. The
        // other cases clear it, so their names go through the search paths.
        ASSERT_EQ(run(std::string("DEBUG_DISABLE_LARK_LUA_LOADER = ") + (c.file ? "false" : "true")), "");
        const std::string error = run("require('" + c.module + "')");
        const std::string head = "cannot load the module '" + c.module + "' from '" + c.path + "': ";
        EXPECT_NE(error.find(head), std::string::npos) << error;
        EXPECT_NE(error.find(c.detail), std::string::npos) << error;
        // A script that is found but fails to load must not be reported as not found.
        EXPECT_EQ(error.find("not found"), std::string::npos) << error;
        // A failed require leaves the stack empty.
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // With the flag cleared again, a name found nowhere still gets Lua's not-found message; the
    // load failures above did not take its place.
    ASSERT_EQ(run("DEBUG_DISABLE_LARK_LUA_LOADER = false"), "");
    const std::string error = run("require('nowhere')");
    EXPECT_NE(error.find("module 'nowhere' not found"), std::string::npos) << error;
}

// A module found nowhere lists where it was looked for, as Lua's own searchers do: the preload
// table, each archive loaded, then each file the search paths give each template.
TEST_F(LoaderTest, ModulesFoundNowhereListWhereTheyWereLooked)
{
    // Case order matters here: the archive the fourth case loads stays loaded, which is why its
    // entry line also appears in the fifth case.
    folder.write("res/ok.zip", buildZip({ { "ok", "return 1" } }));
    const std::string upd = folder / "upd/";
    const std::string res = folder / "res/";
    // The first case uses './?.lua', tried under upd/ then res/. For 'a.lua' the trailing .lua is
    // dropped, and each template is tried under both folders. An absolute template is not joined
    // to the search paths, so it gives one line. With the debug flag the name is looked for
    // literally.
    const struct {
        const char* setup;
        const char* module;
        std::string places;
    } cases[] = {
        { "", "a.b", "\n\tno file '" + upd + "a/b.lua'\n\tno file '" + res + "a/b.lua'" },
        { "package.path = 'x/?.lua;./?.lua'", "a.lua",
            "\n\tno file '" + upd + "x/a.lua'\n\tno file '" + res + "x/a.lua'\n\tno file '" + upd
                + "a.lua'\n\tno file '" + res + "a.lua'" },
        { "package.path = '/nowhere/?.lua'", "a.b", "\n\tno file '/nowhere/a/b.lua'" },
        { "package.path = './?.lua' LKLuaLoadChunksFromZIP('ok.zip')", "a.b",
            "\n\tno entry 'a.b' in the archive '" + res + "ok.zip'\n\tno file '" + upd
                + "a/b.lua'\n\tno file '" + res + "a/b.lua'" },
        { "DEBUG_DISABLE_LARK_LUA_LOADER = true", "a.b",
            "\n\tno entry 'a.b' in the archive '" + res + "ok.zip'\n\tno file 'a.b'" },
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(c.setup), "") << c.setup;
        const std::string error = run(std::string("require('") + c.module + "')");
        const std::string expected = std::string("module '") + c.module
            + "' not found:\n\tno field package.preload['" + c.module + "']" + c.places;
        // Only the tail is compared, so whatever precedes the message in the error string is left
        // unchecked.
        ASSERT_GE(error.size(), expected.size()) << error;
        EXPECT_EQ(error.substr(error.size() - expected.size()), expected) << c.setup;
    }
}

// Enciphered script files reached by require are deciphered on load; one made under another key
// raises the decipher message instead.
TEST_F(LoaderTest, EncipheredScriptFilesAreRequired)
{
    stack->setXXTEAKeyAndSign(kLoaderKey, 9, kLoaderSign, 2);
    folder.write("res/secret.lua", encipher("return 'deciphered'"));
    folder.write("res/wrongkey.lua", encipher("return 'x'", "other key"));
    EXPECT_EQ(run("assert(require('secret') == 'deciphered')"), "");
    EXPECT_NE(run("require('wrongkey')").find("cannot decipher chunk"), std::string::npos);
}

// With the flag set, the searcher opens the name as a path. On a miss it returns a single 'no
// file' line naming that path.
TEST_F(LoaderTest, DebugFlagLoadsTheNameLiterally)
{
    std::string file = folder.write("literal.lua", "return 'literal'");
    ASSERT_EQ(run("DEBUG_DISABLE_LARK_LUA_LOADER = true"), "");
    EXPECT_EQ(run("assert(package.loaders[2]('" + file + "')() == 'literal')"), "");
    EXPECT_EQ(run("assert(package.loaders[2]('" + folder / "none.lua" + "') == \"\\n\\tno file '"
                  + folder / "none.lua" + "'\")"),
        "");
}

// Runs in another folder for its scope, with the bundle elsewhere.
class CurrentFolder {
public:
    // m_saved captures the working folder in the initializer, before anything changes, so the
    // destructor can return to it.
    CurrentFolder(const std::string& folder, const std::string& bundle)
        : m_saved(std::filesystem::current_path())
    {
        LKFileUtilsLinux::setBundlePath(bundle);
        std::filesystem::current_path(folder);
    }
    // Restores the working folder, then sets the bundle path to that same saved folder.
    ~CurrentFolder()
    {
        std::filesystem::current_path(m_saved);
        LKFileUtilsLinux::setBundlePath(m_saved.string());
    }

private:
    std::filesystem::path m_saved;
};

// Scripts, archives and native modules planted in the current folder are never loaded: only the
// search paths count.
TEST_F(LoaderTest, NothingLoadsFromTheCurrentFolder)
{
    // Every planted file sits in the working folder, which is not on the search paths. The .so
    // files cover the native-library names, the subfolder covers a dotted module, and the zip
    // covers archive loading.
    TemporaryFolder elsewhere;
    elsewhere.write("planted.lua", "return 'planted'");
    elsewhere.write("seven.lua", "return 7");
    elsewhere.write("logo_starter/appstart.lua", "return 'planted'");
    elsewhere.write("planted.zip", buildZip({ { "from.zip", "return 'planted'" } }));
    elsewhere.write("planted_c.so", "no library");
    elsewhere.write("logo_starter.so", "no library");
    folder.write("res/bundled.lua", "return 'bundled'");
    // The bundle is res/, so 'bundled' is reachable, while the working folder holds only planted
    // files.
    CurrentFolder inside(elsewhere.path(), folder / "res");

    EXPECT_EQ(run("assert(require('bundled') == 'bundled')"), "");
    for (const char* module : { "planted", "logo_starter.appstart", "planted_c" }) {
        std::string error = run(std::string("require('") + module + "')");
        EXPECT_NE(error.find(std::string("module '") + module + "' not found"), std::string::npos) << error;
        // No './' and no '.so' in the message shows that no relative template and no native
        // library path were tried.
        EXPECT_EQ(error.find("./"), std::string::npos) << error;
        EXPECT_EQ(error.find(".so"), std::string::npos) << error;
    }
    // A relative archive name resolves only through the search paths, so planted.zip is not found,
    // 0 comes back and nothing reaches preload.
    EXPECT_EQ(stack->loadChunksFromZIP("planted.zip"), 0);
    EXPECT_EQ(run("assert(package.preload['from.zip'] == nil)"), "");
    // A relative script name likewise ignores the working folder: the call gives 0 and leaves the
    // stack empty.
    EXPECT_EQ(stack->executeScriptFile("seven.lua"), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    // Absolute names are the caller's own choice.
    EXPECT_EQ(stack->executeScriptFile((elsewhere / "seven.lua").c_str()), 7);
}

// Fixture for archive loading; archive is shorthand for building zip bytes from entry specs.
class ArchiveTest : public LoaderTest {
protected:
    std::string archive(const std::vector<ZipEntrySpec>& entries) { return buildZip(entries); }
};

TEST_F(ArchiveTest, EntriesGoToPreloadAndBadOnesAreLeftOut)
{
    // Declaring a CRC of 1 makes the stored checksum disagree with the entry's data.
    ZipEntrySpec broken { "m.broken", "return 'broken'" };
    broken.declaredCrc = 1;
    folder.write("res/chunks.zip",
        archive({ { "m.one", "return 1" }, { "m.syntax", "return (" }, { "m.empty", "" }, broken,
            { "m.two", "return 2", true } }));
    // The archive still counts as loaded: entries that fail to compile, are empty or fail their
    // checksum are left out of preload without failing the whole archive.
    EXPECT_EQ(stack->loadChunksFromZIP("chunks.zip"), 1);
    const char* checks[] = {
        "assert(type(package.preload['m.one']) == 'function' and require('m.one') == 1)",
        "assert(require('m.two') == 2)",
        "assert(package.preload['m.syntax'] == nil and package.preload['m.empty'] == nil)",
        "assert(package.preload['m.broken'] == nil)",
    };
    for (const char* code : checks)
        EXPECT_EQ(run(code), "") << code;
}

// An entry left out of the preload table is no module not found: a require of it raises why, the
// compile error with its chunk and line, until an entry of the name loads.
TEST_F(ArchiveTest, RequireOfAnEntryLeftOutRaisesWhy)
{
    ZipEntrySpec broken { "m.broken", "return 'broken'" };
    broken.declaredCrc = 1;
    stack->setXXTEAKeyAndSign(kLoaderKey, 9, kLoaderSign, 2);
    // m.fixed appears twice; the first copy fails to compile and the second loads, so preload ends
    // up with the second.
    folder.write("res/chunks.zip",
        archive({ { "m.syntax", "local x = 1\nreturn (" }, broken,
            { "m.sealed", encipher("return 1", "other key") }, { "m.fixed", "return (" },
            { "m.fixed", "return 'fixed'" } }));
    EXPECT_EQ(stack->loadChunksFromZIP("chunks.zip"), 1);
    // %s is replaced by each module name below.
    const std::string from
        = "cannot load the module '%s' from the archive '" + folder / "res/chunks.zip" + "': ";
    const struct {
        const char* module;
        const char* reason;
    } cases[] = {
        { "m.syntax", "[string \"m.syntax\"]:2: unexpected symbol near '<eof>'" },
        { "m.broken", "its data do not match their checksum" },
        { "m.sealed", "cannot decipher chunk 'm.sealed'" },
    };
    for (const auto& c : cases) {
        std::string head = from;
        head.replace(head.find("%s"), 2, c.module);
        // Asked twice: a failed require leaves nothing behind that hides the reason.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(run(std::string("require('") + c.module + "')"), head + c.reason);
    }
    // The earlier m.fixed failure did not block the later entry of the same name.
    EXPECT_EQ(run("assert(require('m.fixed') == 'fixed')"), "");
    // Loading a later archive with a working m.syntax puts it in preload, after which require
    // stops raising the stored reason and returns the new value.
    folder.write("res/later.zip", archive({ { "m.syntax", "return 'later'" } }));
    EXPECT_EQ(stack->loadChunksFromZIP("later.zip"), 1);
    EXPECT_EQ(run("assert(require('m.syntax') == 'later')"), "");
}

// Why an archive did not load, as far as the loader can tell; and what one that loaded holds.
TEST_F(ArchiveTest, FailedLoadsSayWhy)
{
    // Entries are written as b then a; lastArchiveEntries reports them in that archive order, not
    // sorted.
    const std::string zip = archive({ { "b", "return 1" }, { "a", "return 2" } });
    folder.write("res/ok.zip", zip);
    folder.write("res/notzip.zip", "this is not an archive");
    folder.write("res/wrongkey.zip", encipher(zip, "other key"));
    folder.write("res/sealednotzip.zip", encipher("this is not an archive"));
    folder.makeFolder("res/folder.zip");
    // The end record alone: no entries, no directory.
    const std::string noEntries = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    folder.write("res/noentries.zip", noEntries);
    // Bytes 20-21 hold the comment length. Setting it to 4 and appending the four bytes of "note"
    // keeps a well-formed record that carries a comment.
    folder.write("res/commented.zip", noEntries.substr(0, 20) + std::string("\x04\0", 2) + "note");
    folder.write("res/sealednoentries.zip", encipher(noEntries));
    // Records that only look like it: cut short, and one that counts an entry.
    folder.write("res/cutend.zip", noEntries.substr(0, 21));
    std::string countsOne = noEntries;
    // Byte 10 is the low byte of the total entry count, so the record claims one entry with no
    // directory behind it.
    countsOne[10] = 1;
    folder.write("res/countsone.zip", countsOne);
    const struct {
        const char* archive;
        bool deciphering;
        const char* reason;
    } cases[] = {
        { "noentries.zip", false, "it holds no entries" },
        { "noentries.zip", true, "it holds no entries" },
        { "commented.zip", false, "it holds no entries" },
        { "sealednoentries.zip", true, "it holds no entries" },
        { "cutend.zip", false, "it is not a zip archive" },
        { "countsone.zip", false, "it is not a zip archive" },
        { "missing.zip", false, "it is missing" },
        { "folder.zip", false, "it cannot be read" },
        { "notzip.zip", false, "it is not a zip archive" },
        { "notzip.zip", true, "it is neither a zip archive nor enciphered with the script sign" },
        { "wrongkey.zip", true, "it is enciphered under another key" },
        { "sealednotzip.zip", true, "it deciphers to no zip archive" },
        { "ok.zip", true, "" },
    };
    // Each case sets deciphering itself, so the reason depends only on that case's flag and file.
    for (const auto& c : cases) {
        if (c.deciphering)
            stack->setXXTEAKeyAndSign(kLoaderKey, 9, kLoaderSign, 2);
        else
            stack->cleanupXXTEAKeyAndSign();
        // A non-empty reason means the load returned 0. An empty one means it returned 1 and
        // lastArchiveFailure was left blank.
        EXPECT_EQ(stack->loadChunksFromZIP(c.archive), *c.reason ? 0 : 1) << c.archive;
        EXPECT_EQ(stack->lastArchiveFailure(), c.reason) << c.archive;
    }
    // Read after the last case, ok.zip, so these are its entries.
    EXPECT_EQ(stack->lastArchiveEntries(), (std::vector<std::string> { "b", "a" }));
}

// A later entry of a name replaces an earlier one, unless it fails to load.
TEST_F(ArchiveTest, LaterEntriesOfARepeatedNameReplaceEarlierOnes)
{
    // 'dup' appears three times and loads every time, so the last, 'c', remains. 'kept' loads
    // first and its later copy fails to compile, so the value 1 stays.
    folder.write("res/twice.zip",
        archive({ { "dup", "return 'a'" }, { "dup", "return 'b'" }, { "z", "return 'z'" },
            { "kept", "return 1" }, { "kept", "return (" }, { "dup", "return 'c'" } }));
    EXPECT_EQ(stack->loadChunksFromZIP("twice.zip"), 1);
    EXPECT_EQ(run("assert(require('dup') == 'c' and require('z') == 'z' and require('kept') == 1)"), "");
}

// Entries left out are named in the log with the reason, Lua's message giving chunk and line.
TEST_F(ArchiveTest, EntriesLeftOutAreLogged)
{
    // The broken checksum gives the 'do not match' line below.
    ZipEntrySpec broken { "m.broken", "return 'broken'" };
    broken.declaredCrc = 1;
    // m.twin's directory record points at m.over's data.
    ZipEntrySpec twin { "m.twin", "" };
    // Index 4 is m.over (counting from 0: m.one, m.syntax, m.empty, m.broken, m.over). Both
    // entries then claim the same data, and both are logged as overlapping.
    twin.dataOf = 4;
    // The inflate limit is global; Restore sets it back to 256 MiB when the test leaves, so later
    // tests are not held to 4000 bytes.
    struct Restore {
        ~Restore() { LKZipFile::setMaxInflatedLength(256ul * 1024 * 1024); }
    } restore;
    // m.large's text is "return '" (8 bytes), 4000 x's and a closing quote: 4009 bytes, just over
    // this limit.
    LKZipFile::setMaxInflatedLength(4000);
    folder.write("res/chunks.zip",
        archive({ { "m.one", "return 1" }, { "m.syntax", "local x = 1\nreturn (" }, { "m.empty", "" }, broken,
            { "m.over", "return 'over'" }, twin, { "m.large", "return '" + std::string(4000, 'x') + "'" } }));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(stack->loadChunksFromZIP("chunks.zip"), 1);
    std::string log = ::testing::internal::GetCapturedStdout();
    const char* lines[] = {
        "Lark: cannot load 'm.syntax' from the archive 'chunks.zip': [string \"m.syntax\"]:2:",
        "Lark: cannot read 'm.broken' from the archive 'chunks.zip': its data do not match their checksum\n",
        "Lark: cannot read 'm.over' from the archive 'chunks.zip': its data overlap another entry's\n",
        "Lark: cannot read 'm.twin' from the archive 'chunks.zip': its data overlap another entry's\n",
        "Lark: cannot read 'm.large' from the archive 'chunks.zip': the archive's entries would inflate to "
        "more than 4000 bytes\n",
    };
    for (const char* line : lines)
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // Entries that loaded, and the empty one that was left out, produce no log line.
    EXPECT_EQ(log.find("m.one"), std::string::npos) << log;
    EXPECT_EQ(log.find("m.empty"), std::string::npos) << log;
}

// The Lua function returns no value when given no argument, false for any name it cannot load, and
// true once an archive loads.
TEST_F(ArchiveTest, LuaFunctionResults)
{
    folder.write("res/notzip.zip", "this is not an archive");
    folder.write("res/ok.zip", archive({ { "ok", "return true" } }));
    const char* checks[] = {
        "assert(select('#', LKLuaLoadChunksFromZIP()) == 0)",
        "assert(LKLuaLoadChunksFromZIP('notzip.zip') == false)",
        "assert(LKLuaLoadChunksFromZIP('missing.zip') == false)",
        "assert(LKLuaLoadChunksFromZIP({}) == false)",
        "assert(LKLuaLoadChunksFromZIP('ok.zip') == true and require('ok') == true)",
        "local a, b = LKLuaLoadChunksFromZIP('ok.zip', 'notzip.zip') assert(a == false and b == nil)",
    };
    for (const char* code : checks)
        EXPECT_EQ(run(code), "") << code;
}

// The caller's own value below must survive every outcome: a success, a missing file and a null
// name.
TEST_F(ArchiveTest, StackLoadKeepsTheCallersValues)
{
    folder.write("res/ok.zip", archive({ { "ok", "return 1" } }));
    lua_pushstring(L, "mine");
    EXPECT_EQ(stack->loadChunksFromZIP("ok.zip"), 1);
    EXPECT_EQ(stack->loadChunksFromZIP("missing.zip"), 0);
    EXPECT_EQ(stack->loadChunksFromZIP(nullptr), 0);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_STREQ(lua_tostring(L, 1), "mine");
    lua_settop(L, 0);
}

TEST_F(ArchiveTest, EncipheredArchivesAndEntries)
{
    // The whole archive is enciphered, and one entry inside it is enciphered again, so both layers
    // must be deciphered.
    std::string zip = archive({ { "whole", "return 'whole'" }, { "inner", encipher("return 'inner'") } });
    folder.write("res/sealed.zip", encipher(zip));
    folder.write("res/wrongkey.zip", encipher(zip, "other key"));
    folder.write("res/open.zip", zip);

    // Without deciphering, the enciphered bytes are no zip, and 0 comes back.
    EXPECT_EQ(stack->loadChunksFromZIP("sealed.zip"), 0) << "with deciphering off a sealed archive is no zip";
    stack->setXXTEAKeyAndSign(kLoaderKey, 9, kLoaderSign, 2);
    EXPECT_EQ(stack->loadChunksFromZIP("wrongkey.zip"), 0);
    EXPECT_EQ(stack->loadChunksFromZIP("sealed.zip"), 1);
    EXPECT_EQ(run("assert(require('whole') == 'whole' and require('inner') == 'inner')"), "");
    // Both tables must be cleared because require answers from package.loaded without looking at
    // preload again.
    EXPECT_EQ(run("package.preload.inner = nil package.loaded.inner = nil"), "");
    // The open archive holds the same enciphered 'inner' entry, which is still deciphered when the
    // archive itself is plain.
    EXPECT_EQ(stack->loadChunksFromZIP("open.zip"), 1);
    EXPECT_EQ(run("assert(require('inner') == 'inner')"), "");
}

// The same key is set and the archive is one that would decipher, yet the call made inside a
// coroutine returns false.
TEST_F(ArchiveTest, CoroutinesFindNoStackAndNeverDecipher)
{
    stack->setXXTEAKeyAndSign(kLoaderKey, 9, kLoaderSign, 2);
    folder.write("res/sealed.zip", encipher(archive({ { "c", "return 'c'" } })));
    EXPECT_EQ(run("local ok, loaded = coroutine.resume(coroutine.create(function()\n"
                  "  return LKLuaLoadChunksFromZIP('sealed.zip') end))\n"
                  "assert(ok and loaded == false)"),
        "");
}

} // namespace

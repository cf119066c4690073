/*
 * Checks how LKFileUtils resolves file names, using a fake subclass that holds the file system as
 * a set of path strings and logs every directory/file pair the base class probes. Each test sets
 * search paths, resolution orders, a root path or a filename lookup dictionary, then compares what
 * fullPathForFilename returns and the order of the recorded probes. Clearing `files` after a hit
 * shows whether a later answer came from the cache or from a new search. The fixture pushes an
 * autorelease pool in SetUp and purges the pool manager in TearDown. FileDataTest adds a temporary
 * folder for reading real files and zip entries from disk.
 */
#include "TemporaryFolder.h"
#include "ZipBuilder.h"
#include "lark.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <typeinfo>

using namespace lark;
using ::testing::ElementsAre;

namespace {

// A file system held in a set of paths; it records every probe.
class FakeFileUtils : public LKFileUtils {
public:
    // Calls init so the search path and resolution lists start as
    // InitLeavesOneEmptySearchPathAndResolution expects: one empty string each.
    FakeFileUtils() { init(); }

    // The paths isFileExist reports as present; tests replace or clear it between calls to tell a
    // cached answer from a fresh search.
    std::set<std::string> files;
    // Each probe is stored as "directory|file", so the order of entries is the order the base
    // class searched in.
    std::vector<std::string> probes;
    // What createLKDictionaryWithContentsOfFile hands out for a path (the caller releases it).
    std::map<std::string, LKDictionary*> dictionaries;
    // Every name asked for, whether or not a dictionary is stored under it, so a test can check
    // what path was read and how many times.
    std::vector<std::string> dictionaryReads;

    // Gives up the map's own reference to each dictionary; the extra references handed out by
    // createLKDictionaryWithContentsOfFile belong to its callers.
    ~FakeFileUtils() override
    {
        for (auto& entry : dictionaries)
            entry.second->release();
    }

    // A fixed writable path, so the cache path fallback has a known value to compare against.
    std::string getWritablePath() override { return "/writable/"; }
    bool isFileExist(const std::string& path) override { return files.count(path) > 0; }
    bool isDirectoryExist(const std::string&) override { return false; }

    // Records the pair and then defers to the base, so the joined path is the real one and only
    // the logging is fake.
    std::string getFullPathForDirectoryAndFilename(
        const std::string& directory, const std::string& file) override
    {
        probes.push_back(directory + "|" + file);
        return LKFileUtils::getFullPathForDirectoryAndFilename(directory, file);
    }

    // The extra retain lets the caller release its result while the map keeps its reference; an
    // unknown name gives nullptr, the same as a read that fails.
    LKDictionary* createLKDictionaryWithContentsOfFile(const std::string& name) override
    {
        dictionaryReads.push_back(name);
        auto found = dictionaries.find(name);
        if (found == dictionaries.end())
            return nullptr;
        found->second->retain();
        return found->second;
    }
};

// Each value is expected to arrive with the reference from new (as text() gives), which is
// released once the value is set; the dictionary comes back with its creation reference, which the
// caller owns.
LKDictionary* dictionaryOf(std::initializer_list<std::pair<const char*, LKObject*>> entries)
{
    LKDictionary* dict = new LKDictionary();
    for (const auto& entry : entries) {
        dict->setObject(entry.second, entry.first);
        entry.second->release();
    }
    return dict;
}

// Returns a string with one reference, for dictionaryOf to release after inserting it.
LKString* text(const char* s)
{
    return new LKString(s);
}

// A lookup file: {"metadata": {"version": version}, "filenames": {from: to}}.
LKDictionary* lookupFile(const char* version, const char* from, const char* to)
{
    // A null version leaves metadata as an empty dictionary, which gives the "no version" case.
    LKDictionary* metadata = version ? dictionaryOf({ { "version", text(version) } }) : dictionaryOf({});
    return dictionaryOf({ { "metadata", metadata }, { "filenames", dictionaryOf({ { from, text(to) } }) } });
}

class FileUtilsTest : public ::testing::Test {
protected:
    // Gives objects autoreleased during a test a pool to go to; TearDown purges the whole pool
    // manager afterward.
    void SetUp() override { LKPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { LKPoolManager::purgePoolManager(); }

    FakeFileUtils utils;
};

TEST_F(FileUtilsTest, InitLeavesOneEmptySearchPathAndResolution)
{
    EXPECT_THAT(utils.getSearchPaths(), ElementsAre(""));
    EXPECT_THAT(utils.getSearchResolutionsOrder(), ElementsAre(""));
}

TEST_F(FileUtilsTest, ProbeSearchesSearchPathThenDirectoryPartThenResolution)
{
    // For "a/b.png", the directory part "a/" goes between the search path and the resolution, so
    // the single probe is "res/a/hd/" with "b.png". It hits at once, so the "" entry appended
    // after "hd/" is never tried.
    utils.setSearchPaths({ "res/" });
    utils.setSearchResolutionsOrder({ "hd" });
    utils.files = { "res/a/hd/b.png" };
    EXPECT_EQ(utils.fullPathForFilename("a/b.png"), "res/a/hd/b.png");
    EXPECT_THAT(utils.probes, ElementsAre("res/a/hd/|b.png"));

    utils.probes.clear();
    // With only the empty resolution, the same name is probed as "res/a/" with "b.png".
    utils.setSearchResolutionsOrder({ "" });
    utils.files = { "res/a/b.png" };
    EXPECT_EQ(utils.fullPathForFilename("a/b.png"), "res/a/b.png");
    EXPECT_THAT(utils.probes, ElementsAre("res/a/|b.png"));
}

TEST_F(FileUtilsTest, StartUpConfigurationProbesSearchPathsOuterResolutionsInner)
{
    // Five search paths with the default single "" resolution give five probes. None of them
    // exists, so the name comes back unchanged.
    utils.setSearchPaths({ "/w/upd/", "/w/upd/resources-iphonehd/", "res/", "res/resources-iphonehd/", "" });
    EXPECT_EQ(utils.fullPathForFilename("ui/btn.png"), "ui/btn.png");
    EXPECT_THAT(utils.probes,
        ElementsAre("/w/upd/ui/|btn.png", "/w/upd/resources-iphonehd/ui/|btn.png", "res/ui/|btn.png",
            "res/resources-iphonehd/ui/|btn.png", "ui/|btn.png"));

    utils.probes.clear();
    // Two paths times {"hd/", ""} give four probes: the search path is the outer loop and the
    // resolution the inner one.
    utils.setSearchPaths({ "a/", "b/" });
    utils.setSearchResolutionsOrder({ "hd", "" });
    utils.fullPathForFilename("x.png");
    EXPECT_THAT(utils.probes, ElementsAre("a/hd/|x.png", "a/|x.png", "b/hd/|x.png", "b/|x.png"));
}

TEST_F(FileUtilsTest, FirstHitIsCachedUnderTheRequestedName)
{
    utils.setSearchPaths({ "a/", "b/" });
    // The set order plays no part; "a/" comes first in the search paths, so "a/x.png" wins even
    // though "b/x.png" exists too.
    utils.files = { "b/x.png", "a/x.png" };
    EXPECT_EQ(utils.fullPathForFilename("x.png"), "a/x.png");
    utils.files.clear();
    utils.probes.clear();
    EXPECT_EQ(utils.fullPathForFilename("x.png"), "a/x.png");
    EXPECT_TRUE(utils.probes.empty());

    // Once the cache is purged, with no files present, the search misses and the bare name is
    // returned.
    utils.purgeCachedEntries();
    EXPECT_EQ(utils.fullPathForFilename("x.png"), "x.png");
}

TEST_F(FileUtilsTest, MissesAreSearchedAgainEveryTime)
{
    utils.setSearchPaths({ "a/" });
    EXPECT_EQ(utils.fullPathForFilename("gone.png"), "gone.png");
    EXPECT_EQ(utils.fullPathForFilename("gone.png"), "gone.png");
    // One search path means one probe per call, so two probes show that the first miss was not
    // cached.
    EXPECT_EQ(utils.probes.size(), 2u);
    utils.files = { "a/gone.png" };
    EXPECT_EQ(utils.fullPathForFilename("gone.png"), "a/gone.png");
}

TEST_F(FileUtilsTest, AbsoluteNamesComeBackUnchangedWithoutSearchOrCache)
{
    // Names beginning with '/' are returned as given, whether they exist or not, with no probe and
    // no cache entry; a null name gives "".
    utils.files = { "/abs/x.png" };
    EXPECT_EQ(utils.fullPathForFilename("/abs/x.png"), "/abs/x.png");
    EXPECT_EQ(utils.fullPathForFilename("/missing/y.png"), "/missing/y.png");
    EXPECT_TRUE(utils.probes.empty());
    EXPECT_EQ(utils.fullPathForFilename(nullptr), "");
}

// Additions keep the cached answer, while every replacement of the search settings, and purging,
// drops it.
TEST_F(FileUtilsTest, WhichChangesEmptyTheCache)
{
    const struct {
        const char* what;
        std::function<void(FakeFileUtils&)> change;
        bool keepsCache;
    } cases[] = {
        { "addSearchPath", [](FakeFileUtils& u) { u.addSearchPath("c/"); }, true },
        { "addSearchResolutionsOrder", [](FakeFileUtils& u) { u.addSearchResolutionsOrder("hd/"); }, true },
        { "setSearchPaths", [](FakeFileUtils& u) { u.setSearchPaths({ "a/" }); }, false },
        { "setSearchRootPath", [](FakeFileUtils& u) { u.setSearchRootPath(""); }, false },
        { "setSearchResolutionsOrder", [](FakeFileUtils& u) { u.setSearchResolutionsOrder({ "" }); }, false },
        { "setFilenameLookupDictionary", [](FakeFileUtils& u) { u.setFilenameLookupDictionary(nullptr); },
            false },
        { "purgeCachedEntries", [](FakeFileUtils& u) { u.purgeCachedEntries(); }, false },
    };
    for (const auto& c : cases) {
        // A fresh fake per case keeps one case's cache from reaching the next; `files` is cleared
        // before the change, so "a/x.png" can only come from the cache.
        FakeFileUtils u;
        u.setSearchPaths({ "a/" });
        u.files = { "a/x.png" };
        ASSERT_EQ(u.fullPathForFilename("x.png"), "a/x.png");
        u.files.clear();
        c.change(u);
        EXPECT_EQ(u.fullPathForFilename("x.png"), c.keepsCache ? "a/x.png" : "x.png") << c.what;
    }
}

TEST_F(FileUtilsTest, RootPathPrefixesRelativeSearchPathsAndIsSearchedLast)
{
    // The root is put before relative search paths only: "root" gains a '/' to become "root/a/", a
    // root ending in a backslash is used as it stands, "/abs/" is left alone, and the root itself
    // is probed last.
    utils.setSearchPaths({ "a/", "/abs/" });
    utils.setSearchRootPath("root");
    utils.fullPathForFilename("x.png");
    EXPECT_THAT(utils.probes, ElementsAre("root/a/|x.png", "/abs/|x.png", "root/|x.png"));

    utils.probes.clear();
    utils.setSearchRootPath("win\\");
    utils.fullPathForFilename("x.png");
    EXPECT_THAT(utils.probes, ElementsAre("win\\a/|x.png", "/abs/|x.png", "win\\|x.png"));

    utils.probes.clear();
    // A null root removes the prefix and the extra probe; getSearchPaths reports the paths as they
    // were set, never with the root in front.
    utils.setSearchRootPath(nullptr);
    utils.fullPathForFilename("x.png");
    EXPECT_THAT(utils.probes, ElementsAre("a/|x.png", "/abs/|x.png"));
    EXPECT_THAT(utils.getSearchPaths(), ElementsAre("a/", "/abs/"));
}

TEST_F(FileUtilsTest, AddSearchPathAppendsUnchangedAndIgnoresNothing)
{
    utils.setSearchPaths({ "a/" });
    // Null and empty paths are dropped. "b" gets no slash added, so its probe joins "b" directly
    // to the file name.
    utils.addSearchPath(nullptr);
    utils.addSearchPath("");
    utils.addSearchPath("b");
    EXPECT_THAT(utils.getSearchPaths(), ElementsAre("a/", "b"));
    utils.fullPathForFilename("x.png");
    EXPECT_THAT(utils.probes, ElementsAre("a/|x.png", "b|x.png"));
}

// setSearchResolutionsOrder adds a missing trailing slash and appends "" only when the list lacks
// one, so {"hd"} becomes {"hd/", ""} and {} becomes {""}.
TEST_F(FileUtilsTest, ResolutionOrderGetsSlashesAndAPlainEntry)
{
    const struct {
        std::vector<std::string> given;
        std::vector<std::string> stored;
    } cases[] = {
        { { "hd" }, { "hd/", "" } },
        { { "", "hd" }, { "", "hd/" } },
        { { "a/", "b" }, { "a/", "b/", "" } },
        { {}, { "" } },
    };
    for (const auto& c : cases) {
        utils.setSearchResolutionsOrder(c.given);
        EXPECT_EQ(utils.getSearchResolutionsOrder(), c.stored);
    }
    // Starting from the last case's {""}, addSearchResolutionsOrder appends "x" as given, with no
    // slash added, and ignores null.
    utils.addSearchResolutionsOrder("x");
    utils.addSearchResolutionsOrder(nullptr);
    EXPECT_THAT(utils.getSearchResolutionsOrder(), ElementsAre("", "x"));
}

TEST_F(FileUtilsTest, LookupDictionaryReplacesTheSearchedName)
{
    LKDictionary* lookup = dictionaryOf(
        { { "old.png", text("new.png") }, { "blank.png", text("") }, { "odd.png", new LKInteger(3) } });
    // The utils keep their own reference: after the test's release the dictionary still counts
    // one.
    utils.setFilenameLookupDictionary(lookup);
    lookup->release();
    EXPECT_EQ(lookup->retainCount(), 1u);

    utils.files = { "new.png", "blank.png", "odd.png" };
    EXPECT_EQ(utils.getNewFilename("old.png"), "new.png");
    // An empty replacement or a value that is not a string leaves the name unchanged, as does a
    // name that has no entry.
    EXPECT_EQ(utils.getNewFilename("blank.png"), "blank.png");
    EXPECT_EQ(utils.getNewFilename("odd.png"), "odd.png");
    EXPECT_EQ(utils.getNewFilename("other.png"), "other.png");
    EXPECT_EQ(utils.getNewFilename(nullptr), "");

    // The search looks for the replacement "new.png", but the cache key is the requested
    // "old.png", so asking for "new.png" itself probes again.
    EXPECT_EQ(utils.fullPathForFilename("old.png"), "new.png");
    // Cached under the requested name, not the replacement.
    utils.files.clear();
    utils.probes.clear();
    EXPECT_EQ(utils.fullPathForFilename("old.png"), "new.png");
    EXPECT_TRUE(utils.probes.empty());
    EXPECT_EQ(utils.fullPathForFilename("new.png"), "new.png");
    EXPECT_FALSE(utils.probes.empty());
}

// Only a file whose metadata is a dictionary with version "1" replaces the lookup with its
// "filenames". Every other case keeps the lookup installed before the load.
TEST_F(FileUtilsTest, LookupFileInstallsFilenamesOnlyForVersionOne)
{
    const struct {
        const char* what;
        LKDictionary* file;
        bool installs;
    } cases[] = {
        { "version 1", lookupFile("1", "a.png", "b.png"), true },
        { "version 2", lookupFile("2", "a.png", "b.png"), false },
        { "no version", lookupFile(nullptr, "a.png", "b.png"), false },
        { "no metadata", dictionaryOf({ { "filenames", dictionaryOf({ { "a.png", text("b.png") } }) } }),
            false },
        { "metadata not a dictionary", dictionaryOf({ { "metadata", text("1") } }), false },
        { "no file", nullptr, false },
    };
    for (const auto& c : cases) {
        FakeFileUtils u;
        u.setSearchPaths({ "data/" });
        u.files = { "data/lookup.plist" };
        // The "no file" case stores nothing, so the read returns nullptr.
        if (c.file)
            u.dictionaries["data/lookup.plist"] = c.file;
        // A lookup installed before the load lets the test tell "kept" apart from "replaced".
        LKDictionary* before = dictionaryOf({ { "a.png", text("kept.png") } });
        u.setFilenameLookupDictionary(before);
        before->release();

        u.loadFilenameLookupDictionaryFromFile("lookup.plist");
        // The name is resolved through the search paths before reading, and read exactly once,
        // whether or not the load succeeds.
        EXPECT_THAT(u.dictionaryReads, ElementsAre("data/lookup.plist")) << c.what;
        EXPECT_EQ(u.getNewFilename("a.png"), c.installs ? "b.png" : "kept.png") << c.what;
    }
    // A null name reads nothing at all.
    utils.loadFilenameLookupDictionaryFromFile(nullptr);
    EXPECT_TRUE(utils.dictionaryReads.empty());
}

TEST_F(FileUtilsTest, LookupFileWithoutFilenamesClearsTheLookup)
{
    // Version 1 with no "filenames" key clears the lookup, so "a.png" maps to itself rather than
    // to "kept.png".
    utils.dictionaries["lookup.plist"]
        = dictionaryOf({ { "metadata", dictionaryOf({ { "version", text("1") } }) } });
    utils.files = { "lookup.plist" };
    LKDictionary* before = dictionaryOf({ { "a.png", text("kept.png") } });
    utils.setFilenameLookupDictionary(before);
    before->release();
    utils.loadFilenameLookupDictionaryFromFile("lookup.plist");
    EXPECT_EQ(utils.getNewFilename("a.png"), "a.png");
}

// The directory part of the relative file, up to and including its last '/', is put before the
// lookup-replaced name, with no search probes. For example, "old.png" with "maps/l.tmx" gives
// "maps/new.png". A null relative file gives the name alone, and a null name gives the directory
// alone.
TEST_F(FileUtilsTest, FullPathFromRelativeFileKeepsTheRelativeDirectory)
{
    LKDictionary* lookup = dictionaryOf({ { "old.png", text("new.png") } });
    utils.setFilenameLookupDictionary(lookup);
    lookup->release();
    const struct {
        const char* name;
        const char* relative;
        const char* expected;
    } cases[] = {
        { "x.png", "maps/level1.tmx", "maps/x.png" },
        { "x.png", "level1.tmx", "x.png" },
        { "x.png", "/a/b/", "/a/b/x.png" },
        { "x.png", nullptr, "x.png" },
        { "old.png", "maps/l.tmx", "maps/new.png" },
        { nullptr, "maps/l.tmx", "maps/" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ(utils.fullPathFromRelativeFile(c.name, c.relative), c.expected);
    EXPECT_TRUE(utils.probes.empty());
}

TEST_F(FileUtilsTest, CachePathFallsBackToTheWritablePath)
{
    // With no cache path set, getCachePath returns the writable path; setting null returns to that
    // fallback.
    EXPECT_EQ(utils.getCachePath(), "/writable/");
    utils.setCachePath("/cache/");
    EXPECT_EQ(utils.getCachePath(), "/cache/");
    utils.setCachePath(nullptr);
    EXPECT_EQ(utils.getCachePath(), "/writable/");
    // The fake overrides getWritablePath, so it stays "/writable/" whatever setWritablePath was
    // given.
    utils.setWritablePath(nullptr);
    EXPECT_EQ(utils.getWritablePath(), "/writable/");
}

TEST_F(FileUtilsTest, PopupNotifyIsStored)
{
    // Popup notify starts out true.
    EXPECT_TRUE(utils.isPopupNotify());
    utils.setPopupNotify(false);
    EXPECT_FALSE(utils.isPopupNotify());
    utils.setPopupNotify(true);
    EXPECT_TRUE(utils.isPopupNotify());
}

TEST_F(FileUtilsTest, AbsolutePathsBeginWithASlash)
{
    // Only a leading '/' makes a path absolute; the empty string is not absolute.
    EXPECT_TRUE(utils.isAbsolutePath("/a"));
    EXPECT_FALSE(utils.isAbsolutePath("a/b"));
    EXPECT_FALSE(utils.isAbsolutePath(""));
}

TEST_F(FileUtilsTest, ClassTypeIdIsTheHashOfTheTypeName)
{
    // The hash starts at 0 and, for each character, multiplies by p and XORs the upper-cased
    // character, so "" gives 0 and case makes no difference.
    const unsigned int p = 16777619u;
    EXPECT_EQ(getHashCodeByString(""), 0u);
    EXPECT_EQ(getHashCodeByString("ab"), ((0u * p) ^ 'A') * p ^ 'B');
    EXPECT_EQ(getHashCodeByString("aB"), getHashCodeByString("Ab"));
    // The type id comes from LKFileUtils's type name even when called on the subclass, so it does
    // not follow the dynamic type.
    EXPECT_EQ(utils.getClassTypeInfo(), getHashCodeByString(typeid(LKFileUtils).name()));
    EXPECT_NE(utils.getClassTypeInfo(), getHashCodeByString(typeid(FakeFileUtils).name()));
}

TEST_F(FileUtilsTest, PropertyListOperationsOfTheBaseAreStubs)
{
    // The qualified calls skip the fake's override and reach the base versions, which return null
    // or false.
    LKFileUtils& base = utils;
    EXPECT_EQ(base.LKFileUtils::createLKDictionaryWithContentsOfFile("x.plist"), nullptr);
    EXPECT_EQ(base.LKFileUtils::createLKArrayWithContentsOfFile("x.plist"), nullptr);
    EXPECT_FALSE(base.LKFileUtils::writeToFile(nullptr, "/x.plist"));
}

TEST_F(FileUtilsTest, LookupsFromSeveralThreadsWhileTheMainThreadChangesPaths)
{
    // Every state the main thread passes through still finds "b/x.png" first, because "a/" holds
    // nothing and "c/" is added after "b/". Any other result comes from lookups racing the
    // changes.
    utils.setSearchPaths({ "a/", "b/" });
    utils.files = { "b/x.png" };
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([this] {
            for (int i = 0; i < 2000; ++i) {
                const std::string path = utils.fullPathForFilename("x.png");
                // An ASSERT inside the lambda only ends that worker's loop.
                ASSERT_EQ(path, "b/x.png");
            }
        });
    for (int i = 0; i < 200; ++i) {
        utils.setSearchPaths({ "a/", "b/" });
        utils.addSearchPath("c/");
        utils.purgeCachedEntries();
    }
    for (auto& worker : workers)
        worker.join();
}

// Reading whole files from disk.
class FileDataTest : public FileUtilsTest {
protected:
    TemporaryFolder folder;
};

TEST_F(FileDataTest, ReadsWholeRegularFiles)
{
    // Embedded zero bytes and 0xff must come back intact, with the size set to 4 and not left at
    // 99.
    const std::string path = folder.write("data.bin", std::string("a\0b\xff", 4));
    unsigned long size = 99;
    unsigned char* data = utils.getFileData(path.c_str(), "rb", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), std::string("a\0b\xff", 4));
    delete[] data;

    // Text mode "r" is accepted too, and the size pointer may be null; the buffer is freed with
    // delete[].
    data = utils.getFileData(path.c_str(), "r", nullptr);
    EXPECT_NE(data, nullptr);
    delete[] data;
}

TEST_F(FileDataTest, EmptyFileGivesABufferOfSizeZero)
{
    // An empty file still gives a buffer, not null, and the size is set to 0.
    const std::string path = folder.write("empty", "");
    unsigned long size = 99;
    unsigned char* data = utils.getFileData(path.c_str(), "rb", &size);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    delete[] data;
}

TEST_F(FileDataTest, ResolvesRelativeNames)
{
    folder.write("res/x.txt", "hello");
    utils.setSearchPaths({ folder.path() + "/res/" });
    // The fake decides existence from `files`, so the absolute path must be listed there for the
    // relative name to resolve to the real file.
    utils.files = { folder / "res/x.txt" };
    unsigned long size = 0;
    unsigned char* data = utils.getFileData("x.txt", "rb", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "hello");
    delete[] data;
}

TEST_F(FileDataTest, RefusesWhatIsNoRegularFileOrNoReadMode)
{
    const std::string file = folder.write("keep.txt", "keep");
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Each refusal returns null and sets the size to 0. This covers missing paths, directories,
    // FIFOs, a null name, a null mode, and modes without read access.
    const struct {
        const char* what;
        const char* name;
        const char* mode;
    } cases[] = {
        { "missing", "/no/such/file", "rb" },
        { "directory", folder.path().c_str(), "rb" },
        { "fifo", fifo.c_str(), "rb" },
        { "null name", nullptr, "rb" },
        { "null mode", file.c_str(), nullptr },
        { "write mode", file.c_str(), "wb" },
        { "append mode", file.c_str(), "a" },
    };
    for (const auto& c : cases) {
        unsigned long size = 99;
        EXPECT_EQ(utils.getFileData(c.name, c.mode, &size), nullptr) << c.what;
        EXPECT_EQ(size, 0u) << c.what;
    }
    // The file still holds its 4 bytes, so the "wb" attempt did not truncate it.
    unsigned long size = 0;
    unsigned char* data = utils.getFileData(file.c_str(), "rb", &size);
    EXPECT_EQ(size, 4u);
    delete[] data;
}

TEST_F(FileDataTest, ReadsOneEntryOfAZipOnDisk)
{
    const std::string zip = folder.write("pack.zip",
        buildZip({ { "a.txt", "alpha" }, { "dir/b.txt", std::string(5000, 'b'), true },
            { "big.txt", "x", false, 300L * 1024 * 1024 } }));
    // Every failing case returns null and sets the size to 0. Entry names are matched
    // case-sensitively, and the case for "big.txt" is labelled as over the size cap.
    const struct {
        const char* what;
        const char* zip;
        const char* entry;
        const char* expected;
    } cases[] = {
        { "stored", zip.c_str(), "a.txt", "alpha" },
        { "case differs", zip.c_str(), "A.txt", nullptr },
        { "missing entry", zip.c_str(), "c.txt", nullptr },
        { "size over the cap", zip.c_str(), "big.txt", nullptr },
        { "null entry", zip.c_str(), nullptr, nullptr },
        { "null zip", nullptr, "a.txt", nullptr },
        { "empty zip path", "", "a.txt", nullptr },
        { "directory", folder.path().c_str(), "a.txt", nullptr },
        { "missing zip", "/no/such.zip", "a.txt", nullptr },
    };
    for (const auto& c : cases) {
        unsigned long size = 99;
        unsigned char* data = utils.getFileDataFromZip(c.zip, c.entry, &size);
        if (c.expected) {
            ASSERT_NE(data, nullptr) << c.what;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), c.expected) << c.what;
        } else {
            EXPECT_EQ(data, nullptr) << c.what;
            EXPECT_EQ(size, 0u) << c.what;
        }
        delete[] data;
    }
    unsigned long size = 0;
    // The 5000-byte entry inside a subdirectory is read whole.
    unsigned char* data = utils.getFileDataFromZip(zip.c_str(), "dir/b.txt", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), std::string(5000, 'b'));
    delete[] data;
}

} // namespace

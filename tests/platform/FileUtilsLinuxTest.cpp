/*
 * Tests the Linux file utilities: the shared instance, how relative names resolve through search
 * paths into the bundle, existence checks, reads, where the writable and cache folders come from,
 * and the property-list fallbacks. Before each test the fixture points the bundle, documents and
 * caches folders at fresh temporary folders, while no shared instance exists yet. Each test then
 * creates the instance on its first sharedFileUtils call. TearDown purges that instance and clears
 * every static override, so the next test starts from nothing. ScopedEnv and RecordingFileUtils
 * let tests change the environment and watch the order in which paths are probed.
 */
#include "TemporaryFolder.h"
#include "lark.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace lark;
using ::testing::ElementsAre;

namespace {

// Restores an environment variable when it goes.
class ScopedEnv {
public:
    // Saves whether the variable was set, and its old value, before changing it. A null value
    // unsets the variable.
    ScopedEnv(const char* name, const char* value)
        : m_name(name)
    {
        // The text that getenv returns may be overwritten by the later setenv, so it is copied
        // into m_old at once.
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old)
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts the saved value back, or unsets the variable if it had none. Nested instances therefore
    // unwind in reverse order.
    ~ScopedEnv()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Keeps the caller's pointer, not a copy, so the name must outlive the object. String literals
    // do.
    const char* m_name;
    bool m_had;
    std::string m_old;
};

// Records the probes of the real platform variant.
class RecordingFileUtils : public LKFileUtilsLinux {
public:
    // This object is built directly rather than through sharedFileUtils, so it runs init() itself.
    RecordingFileUtils() { init(); }
    std::vector<std::string> probes;
    std::string getFullPathForDirectoryAndFilename(
        const std::string& directory, const std::string& file) override
    {
        // Records the joined path before delegating, so a test can see each search path in the
        // order tried and where probing stopped.
        probes.push_back(directory + file);
        return LKFileUtilsLinux::getFullPathForDirectoryAndFilename(directory, file);
    }
};

// True only when stat succeeds and the mode is a directory. A missing path or a regular file gives
// false.
bool isFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

class FileUtilsLinuxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LKPoolManager::sharedPoolManager()->push();
        LKFileUtilsLinux::setBundlePath(bundle.path());
        LKFileUtilsLinux::setDocumentsPath(documents.path());
        LKFileUtilsLinux::setCachesPath(caches.path());
    }
    void TearDown() override
    {
        // Purging comes first so the next sharedFileUtils call builds a new instance. Empty
        // strings clear the overrides that SetUp or a test installed.
        LKFileUtils::purgeFileUtils();
        LKFileUtilsLinux::setBundlePath("");
        LKFileUtilsLinux::setDocumentsPath("");
        LKFileUtilsLinux::setCachesPath("");
        LKFileUtilsLinux::setAppName("");
        LKPoolManager::purgePoolManager();
    }

    TemporaryFolder bundle;
    TemporaryFolder documents;
    TemporaryFolder caches;
};

// Purging twice in a row must be harmless, and TearDown purges a third time.
TEST_F(FileUtilsLinuxTest, SharedInstanceIsTheLinuxVariantUntilPurged)
{
    LKFileUtils* utils = LKFileUtils::sharedFileUtils();
    EXPECT_NE(dynamic_cast<LKFileUtilsLinux*>(utils), nullptr);
    EXPECT_EQ(LKFileUtils::sharedFileUtils(), utils);
    EXPECT_THAT(utils->getSearchPaths(), ElementsAre(""));
    EXPECT_THAT(utils->getSearchResolutionsOrder(), ElementsAre(""));
    EXPECT_EQ(utils->getClassTypeInfo(), getHashCodeByString(typeid(LKFileUtils).name()));
    LKFileUtils::purgeFileUtils();
    LKFileUtils::purgeFileUtils();
}

TEST_F(FileUtilsLinuxTest, RelativeNamesResolveInsideTheBundle)
{
    bundle.write("res/ui/btn.png", "png");
    bundle.write("top.png", "png");
    LKFileUtils* utils = LKFileUtils::sharedFileUtils();
    // Relative search paths are looked up inside the bundle. The empty entry stands for the bundle
    // root.
    utils->setSearchPaths({ "res/", "" });
    EXPECT_EQ(utils->fullPathForFilename("ui/btn.png"), bundle / "res/ui/btn.png");
    EXPECT_EQ(utils->fullPathForFilename("top.png"), bundle / "top.png");
    // A name that resolves nowhere comes back unchanged, not empty.
    EXPECT_EQ(utils->fullPathForFilename("ui/none.png"), "ui/none.png");
    // Search paths get no "/", but the bundle is asked for a name in a subdirectory.
    bundle.write("res/flat.png", "png");
    utils->setSearchPaths({ "res" });
    EXPECT_EQ(utils->fullPathForFilename("flat.png"), bundle / "res/flat.png");
    // Under the slashless "res", a name with a directory part is not found and is returned as
    // given.
    EXPECT_EQ(utils->fullPathForFilename("ui/btn.png"), "ui/btn.png");
}

TEST_F(FileUtilsLinuxTest, StartUpConfigurationLetsUpdatesShadowTheBundle)
{
    bundle.write("res/ui/btn.png", "shipped");
    RecordingFileUtils utils;
    // Taken from the documents folder set in SetUp, ending in a slash, so writable + "upd/" is an
    // absolute folder.
    const std::string writable = utils.getWritablePath();
    utils.setSearchPaths(
        { writable + "upd/", writable + "upd/resources-iphonehd/", "res/", "res/resources-iphonehd/" });

    EXPECT_EQ(utils.fullPathForFilename("ui/btn.png"), bundle / "res/ui/btn.png");
    // Probing stops at the third entry, where the bundle has the file. The two absolute update
    // folders are tried first, joined as given.
    EXPECT_THAT(utils.probes,
        ElementsAre(
            writable + "upd/ui/btn.png", writable + "upd/resources-iphonehd/ui/btn.png", "res/ui/btn.png"));

    documents.write("upd/ui/btn.png", "downloaded");
    // The resolved names are cleared before asking again, so the newly written update file is
    // found ahead of the bundle copy.
    utils.purgeCachedEntries();
    EXPECT_EQ(utils.fullPathForFilename("ui/btn.png"), documents / "upd/ui/btn.png");
}

TEST_F(FileUtilsLinuxTest, FoldersCountAsExisting)
{
    bundle.makeFolder("res/maps");
    documents.makeFolder("upd/levels");
    LKFileUtils* utils = LKFileUtils::sharedFileUtils();
    utils->setSearchPaths({ documents.path() + "/upd/", "res/" });
    EXPECT_EQ(utils->fullPathForFilename("levels"), documents / "upd/levels");
    EXPECT_EQ(utils->fullPathForFilename("maps"), bundle / "res/maps");
}

TEST_F(FileUtilsLinuxTest, ExistenceTests)
{
    bundle.write("res/a.png", "a");
    bundle.write("b.png", "b");
    const std::string file = documents.write("c.txt", "c");
    LKFileUtils* utils = LKFileUtils::sharedFileUtils();
    // Here file is the expected isFileExist result and directory the expected isDirectoryExist
    // result. A real directory counts as an existing file, with or without a trailing slash.
    // Bundle-relative "res" passes only isFileExist, and "res/" passes neither.
    const struct {
        std::string path;
        bool file;
        bool directory;
    } cases[] = {
        { "", false, false },
        { file, true, false },
        { documents.path(), true, true },
        { documents.path() + "/", true, true },
        { documents / "missing", false, false },
        { "res/a.png", true, false },
        { "b.png", true, false },
        { "res", true, false },
        { "res/", false, false },
        { "res/none.png", false, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utils->isFileExist(c.path), c.file) << c.path;
        EXPECT_EQ(utils->isDirectoryExist(c.path), c.directory) << c.path;
    }
}

TEST_F(FileUtilsLinuxTest, ReadsThroughTheBundle)
{
    bundle.write("res/data.bin", "payload");
    LKFileUtils* utils = LKFileUtils::sharedFileUtils();
    utils->setSearchPaths({ "res/" });
    unsigned long size = 0;
    // The buffer is allocated for the caller, who frees it with delete[]. The byte count is
    // written through size.
    unsigned char* data = utils->getFileData("data.bin", "rb", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "payload");
    delete[] data;
    // A folder resolves, but is not read.
    bundle.makeFolder("res/folder");
    // The folder name resolves to a path, but reading it yields null.
    EXPECT_EQ(utils->getFileData("folder", "rb", &size), nullptr);
}

TEST_F(FileUtilsLinuxTest, RelativeBundlePathIsTakenFromTheCurrentDirectory)
{
    // The pid in the folder name keeps concurrent runs from sharing the relative bundle folder.
    const std::string relative = "bundle-" + std::to_string(getpid());
    TemporaryFolder scratch;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    scratch.write(relative + "/x.png", "x");
    LKFileUtilsLinux::setBundlePath(relative);
    const std::string resolved = LKFileUtils::sharedFileUtils()->fullPathForFilename("x.png");
    // The old working directory is restored before the result is checked, so a failed expectation
    // cannot leave later tests in the scratch folder.
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(resolved, scratch / (relative + "/x.png"));
}

TEST_F(FileUtilsLinuxTest, WritableAndCacheFoldersEndInASlashAndAreCreated)
{
    // Both folders are set before the shared instance exists, one without a trailing slash and one
    // with it. Each getter answers with exactly one trailing slash and creates the missing nested
    // folders.
    LKFileUtilsLinux::setDocumentsPath(documents / "deep/docs");
    LKFileUtilsLinux::setCachesPath(caches / "deep/cache/");
    LKFileUtils* utils = LKFileUtils::sharedFileUtils();
    EXPECT_EQ(utils->getWritablePath(), documents / "deep/docs/");
    EXPECT_TRUE(isFolder(documents / "deep/docs"));
    EXPECT_EQ(utils->getCachePath(), caches / "deep/cache/");
    EXPECT_TRUE(isFolder(caches / "deep/cache"));

    // The overrides are kept but the platform folders are what the getters answer.
    utils->setWritablePath("/elsewhere/");
    utils->setCachePath("/elsewhere/");
    EXPECT_EQ(utils->getWritablePath(), documents / "deep/docs/");
    EXPECT_EQ(utils->getCachePath(), caches / "deep/cache/");
}

TEST_F(FileUtilsLinuxTest, DefaultFoldersFollowTheXDGVariables)
{
    TemporaryFolder home;
    // HOME is redirected, and the documents and caches overrides are cleared, so both folders fall
    // back to defaults built from the environment.
    ScopedEnv homeVariable("HOME", home.path().c_str());
    LKFileUtilsLinux::setDocumentsPath("");
    LKFileUtilsLinux::setCachesPath("");
    LKFileUtils* utils = LKFileUtils::sharedFileUtils();
    const std::string dataHome = home / "data";
    const std::string cacheHome = home / "cache";
    // Absolute XDG values are used as the base, and unset ones fall back to .local/share and
    // .cache under HOME. The folder name after "lark/" is the app name, "lark" until setAppName
    // changes it.
    const struct {
        const char* data;
        const char* cache;
        std::string writable;
        std::string cachePath;
    } cases[] = {
        { dataHome.c_str(), cacheHome.c_str(), home / "data/lark/lark/", home / "cache/lark/lark/" },
        { nullptr, nullptr, home / ".local/share/lark/lark/", home / ".cache/lark/lark/" },
        // Relative values are ignored.
        { "relative/data", "", home / ".local/share/lark/lark/", home / ".cache/lark/lark/" },
    };
    for (const auto& c : cases) {
        // Both variables are restored at the end of every iteration. The same instance answers
        // differently each time, so the getters read the environment on every call.
        ScopedEnv dataVariable("XDG_DATA_HOME", c.data);
        ScopedEnv cacheVariable("XDG_CACHE_HOME", c.cache);
        EXPECT_EQ(utils->getWritablePath(), c.writable);
        EXPECT_TRUE(isFolder(c.writable)) << c.writable;
        EXPECT_EQ(utils->getCachePath(), c.cachePath);
        EXPECT_TRUE(isFolder(c.cachePath)) << c.cachePath;
    }
    // XDG_DATA_HOME stays unset here, so only the app name changes the final folder.
    ScopedEnv dataVariable("XDG_DATA_HOME", nullptr);
    LKFileUtilsLinux::setAppName("mygame");
    EXPECT_EQ(utils->getWritablePath(), home / ".local/share/lark/mygame/");
    EXPECT_TRUE(isFolder(home / ".local/share/lark/mygame"));
}

TEST_F(FileUtilsLinuxTest, PropertyListFallbacks)
{
    LKFileUtils* utils = LKFileUtils::sharedFileUtils();
    // A missing file gives no dictionary, but an empty array that the caller owns: one retain and
    // no autorelease, hence the release below.
    EXPECT_EQ(utils->createLKDictionaryWithContentsOfFile("missing.plist"), nullptr);
    LKArray* array = utils->createLKArrayWithContentsOfFile("missing.plist");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->count(), 0u);
    EXPECT_EQ(array->retainCount(), 1u);
    EXPECT_EQ(array->autoreleaseCount(), 0u);
    array->release();
    // A failed write is reported as a failure.
    EXPECT_FALSE(utils->writeToFile(nullptr, documents / "x.plist"));
    LKDictionary* dict = LKDictionary::create();
    dict->setObject(LKString::create("v"), "k");
    EXPECT_FALSE(utils->writeToFile(dict, documents / "no/such/folder/x.plist"));
    EXPECT_TRUE(utils->writeToFile(dict, documents / "x.plist"));
}

} // namespace

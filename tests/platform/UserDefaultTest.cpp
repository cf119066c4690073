/*
 * Tests LKUserDefault, which keeps settings in memory and writes them to a property list in the
 * documents folder on flush or purge. It also moves values key by key out of a legacy XML file in
 * the caches folder. A process-wide Folders object supplies one temporary root. The fixture points
 * LKFileUtilsLinux at freshly emptied documents and caches subfolders in SetUp, and in TearDown it
 * purges the shared settings and file utilities, then removes the folders. restart simulates a new
 * run by purging and recreating the shared instance, which then reads the files anew, and several
 * tests capture stdout to check exact log lines.
 */
#include "TemporaryFolder.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lark;
namespace fs = std::filesystem;

namespace {

// One documents and one caches folder for the whole program: the legacy path is computed once per
// process, as it is on a device.
struct Folders {
    // Members are initialised in declaration order, so temporary exists before root reads its
    // path.
    Folders()
        : root(temporary.path())
        , documents(root / "documents")
        , caches(root / "caches")
    {
    }
    TemporaryFolder temporary;
    fs::path root;
    fs::path documents;
    fs::path caches;
};

Folders& folders()
{
    // A function-local static, created on first use and kept until the program exits, so every
    // test shares one root.
    static Folders f;
    return f;
}

std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // Reads the file byte for byte; a missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folders().root.empty());
        // Removes whatever an earlier test left before the paths are set and the folders
        // recreated.
        clearFolders();
        LKFileUtilsLinux::setDocumentsPath(folders().documents.string());
        LKFileUtilsLinux::setCachesPath(folders().caches.string());
        fs::create_directories(folders().documents);
        fs::create_directories(folders().caches);
    }

    void TearDown() override
    {
        // The purge comes first so that any pending write lands before the folders are removed.
        LKUserDefault::purgeSharedUserDefault();
        LKFileUtils::purgeFileUtils();
        clearFolders();
        LKFileUtilsLinux::setDocumentsPath("");
        LKFileUtilsLinux::setCachesPath("");
    }

    static void clearFolders()
    {
        std::error_code ignored;
        fs::remove_all(folders().documents, ignored);
        fs::remove_all(folders().caches, ignored);
    }

    static fs::path settingsFile() { return folders().documents / "UserDefault.plist"; }
    static fs::path legacyFile() { return folders().caches / "UserDefault.xml"; }

    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next line reads it.
    static void writeLegacy(const std::string& contents) { std::ofstream(legacyFile()) << contents; }

    // Forgets the object and its memory, as a new run of the program would.
    static LKUserDefault* restart()
    {
        LKUserDefault::purgeSharedUserDefault();
        return LKUserDefault::sharedUserDefault();
    }
};

TEST_F(UserDefaultTest, SettersAreSeenAtOnceAndWrittenOnlyByFlush)
{
    LKUserDefault* settings = LKUserDefault::sharedUserDefault();
    settings->setBoolForKey("bool", true);
    settings->setIntegerForKey("int", -12);
    settings->setFloatForKey("float", 0.1f);
    settings->setDoubleForKey("double", 1.0 / 3.0);
    settings->setStringForKey("string", "text");
    settings->setIntegerForKey("int", 34);

    EXPECT_TRUE(settings->getBoolForKey("bool"));
    EXPECT_EQ(34, settings->getIntegerForKey("int"));
    EXPECT_EQ(0.1f, settings->getFloatForKey("float"));
    EXPECT_EQ(1.0 / 3.0, settings->getDoubleForKey("double"));
    EXPECT_EQ("text", settings->getStringForKey("string"));
    // Setters change only memory; nothing is written to disk yet.
    EXPECT_FALSE(fs::exists(settingsFile()));

    settings->flush();
    EXPECT_TRUE(fs::exists(settingsFile()));
    // The documents folder holds only the settings file, so the write left no temporary behind.
    EXPECT_EQ(std::vector<fs::path> { settingsFile() },
        std::vector<fs::path>(fs::directory_iterator(folders().documents), fs::directory_iterator()));
}

TEST_F(UserDefaultTest, MissingKeysGiveTheDefaults)
{
    LKUserDefault* settings = LKUserDefault::sharedUserDefault();
    EXPECT_FALSE(settings->getBoolForKey("absent"));
    EXPECT_EQ(0, settings->getIntegerForKey("absent"));
    EXPECT_EQ(0.0f, settings->getFloatForKey("absent"));
    EXPECT_EQ(0.0, settings->getDoubleForKey("absent"));
    EXPECT_EQ("", settings->getStringForKey("absent"));

    EXPECT_TRUE(settings->getBoolForKey("absent", true));
    EXPECT_EQ(7, settings->getIntegerForKey("absent", 7));
    EXPECT_EQ(1.5f, settings->getFloatForKey("absent", 1.5f));
    EXPECT_EQ(2.5, settings->getDoubleForKey("absent", 2.5));
    EXPECT_EQ("fallback", settings->getStringForKey("absent", "fallback"));

    // A null key is ignored by the setter, and the getter returns the given default.
    settings->setIntegerForKey(nullptr, 3);
    EXPECT_EQ(9, settings->getIntegerForKey(nullptr, 9));
    EXPECT_EQ("x", settings->getStringForKey(nullptr, "x"));
}

TEST_F(UserDefaultTest, ValuesOutliveARestartAfterFlush)
{
    // The strings cover empty, whitespace only, XML special characters, a two-byte UTF-8 sequence
    // and CR LF; each must come back byte for byte.
    const std::string texts[] = { "", "   ", "a < b & c > d", "caf\xC3\xA9", "line\r\nbreak" };
    LKUserDefault* settings = LKUserDefault::sharedUserDefault();
    settings->setBoolForKey("yes", true);
    settings->setBoolForKey("no", false);
    settings->setIntegerForKey("lowest", INT_MIN);
    settings->setIntegerForKey("highest", INT_MAX);
    settings->setFloatForKey("tenth", 0.1f);
    settings->setFloatForKey("tiny", FLT_MIN);
    settings->setDoubleForKey("third", 1.0 / 3.0);
    settings->setDoubleForKey("huge", DBL_MAX);
    for (size_t i = 0; i < std::size(texts); ++i)
        settings->setStringForKey(("text" + std::to_string(i)).c_str(), texts[i]);
    settings->flush();

    settings = restart();
    EXPECT_TRUE(settings->getBoolForKey("yes", false));
    EXPECT_FALSE(settings->getBoolForKey("no", true));
    EXPECT_EQ(INT_MIN, settings->getIntegerForKey("lowest"));
    EXPECT_EQ(INT_MAX, settings->getIntegerForKey("highest"));
    EXPECT_EQ(0.1f, settings->getFloatForKey("tenth"));
    EXPECT_EQ(FLT_MIN, settings->getFloatForKey("tiny"));
    EXPECT_EQ(1.0 / 3.0, settings->getDoubleForKey("third"));
    EXPECT_EQ(DBL_MAX, settings->getDoubleForKey("huge"));
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(texts[i], settings->getStringForKey(("text" + std::to_string(i)).c_str(), "unset")) << i;

    // The file is an ordinary property list with typed values.
    const std::string file = readFile(settingsFile());
    // Each key is followed by a newline, a tab and a typed element; the integer is written in
    // decimal and the double with 16 significant digits.
    EXPECT_NE(std::string::npos, file.find("<key>yes</key>\n\t<true/>"));
    EXPECT_NE(std::string::npos, file.find("<key>lowest</key>\n\t<integer>-2147483648</integer>"));
    EXPECT_NE(std::string::npos, file.find("<key>third</key>\n\t<real>0.3333333333333333</real>"));
}

TEST_F(UserDefaultTest, PurgingWritesWhatFlushHadNotYetWritten)
{
    LKUserDefault::sharedUserDefault()->setStringForKey("pending", "kept");
    // Purging writes the value that was never flushed, so the new instance reads it.
    EXPECT_EQ("kept", restart()->getStringForKey("pending"));
}

TEST_F(UserDefaultTest, ValuesAreReadAcrossKinds)
{
    LKUserDefault* settings = LKUserDefault::sharedUserDefault();
    settings->setStringForKey("number", "42.75");
    settings->setDoubleForKey("real", 3.9);
    settings->setBoolForKey("flag", true);
    settings->setStringForKey("yes", "YES");
    // Values convert between kinds. "42.75" reads as the integer 42, and 3.9 reads as 3 and as the
    // text "3.9". true reads as "1" and as 1, while "YES" and "42.75" both read as true.
    EXPECT_EQ(42, settings->getIntegerForKey("number"));
    EXPECT_EQ(42.75, settings->getDoubleForKey("number"));
    EXPECT_EQ(3, settings->getIntegerForKey("real"));
    EXPECT_EQ("3.9", settings->getStringForKey("real"));
    EXPECT_EQ("1", settings->getStringForKey("flag"));
    EXPECT_EQ(1, settings->getIntegerForKey("flag"));
    EXPECT_TRUE(settings->getBoolForKey("yes"));
    EXPECT_TRUE(settings->getBoolForKey("number"));
}

TEST_F(UserDefaultTest, FailedWriteIsLoggedAndTheValuesStay)
{
    // A folder where the file belongs: the rename over it fails.
    fs::create_directories(settingsFile());
    LKUserDefault* settings = LKUserDefault::sharedUserDefault();
    settings->setIntegerForKey("score", 5);
    ::testing::internal::CaptureStdout();
    settings->flush();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ("Lark: can not write settings file " + settingsFile().string() + "\n", log);
    EXPECT_EQ(5, settings->getIntegerForKey("score"));
    EXPECT_TRUE(fs::is_directory(settingsFile()));
    // Only that directory remains, so the failed write left no temporary file.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(folders().documents), fs::directory_iterator()));
    ::testing::internal::CaptureStdout();
    // The purge tries to write again; its log is captured and discarded.
    LKUserDefault::purgeSharedUserDefault();
    ::testing::internal::GetCapturedStdout();
}

TEST_F(UserDefaultTest, UnreadableSettingsFileIsLoggedAndStartsEmpty)
{
    // A truncated property list makes the read fail.
    std::ofstream(settingsFile()) << "<plist><dict><key>a</key>";
    ::testing::internal::CaptureStdout();
    LKUserDefault* settings = LKUserDefault::sharedUserDefault();
    EXPECT_EQ("Lark: can not read settings file " + settingsFile().string() + "\n",
        ::testing::internal::GetCapturedStdout());
    EXPECT_EQ("none", settings->getStringForKey("a", "none"));
}

TEST_F(UserDefaultTest, LegacyValuesMoveOverKeyByKey)
{
    // The legacy format holds one element per key under a root element.
    writeLegacy("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot><flag>true</flag><one>1</one>"
                "<count>42</count><junk>abc</junk><ratio>2.5</ratio><precise>0.125</precise>"
                "<name>hero &amp; co</name><blank/></userDefaultRoot>");
    LKUserDefault* settings = LKUserDefault::sharedUserDefault();
    // The legacy path points into the caches folder.
    EXPECT_EQ(legacyFile().string(), LKUserDefault::getXMLFilePath());
    EXPECT_TRUE(LKUserDefault::isXMLFileExist());

    // The first read of a key moves it: the value is written to the settings file and removed from
    // the legacy one.
    EXPECT_TRUE(settings->getBoolForKey("flag"));
    // The value now stands in the settings file and no longer in the legacy one.
    EXPECT_NE(std::string::npos, readFile(settingsFile()).find("<key>flag</key>"));
    EXPECT_EQ(std::string::npos, readFile(legacyFile()).find("flag"));
    EXPECT_TRUE(settings->getBoolForKey("flag"));

    // The legacy text "1" reads as false here, so the default true does not answer.
    EXPECT_FALSE(settings->getBoolForKey("one", true));
    EXPECT_EQ(42, settings->getIntegerForKey("count"));
    // Text that is not a number reads as 0, not as the default 9, because the key exists.
    EXPECT_EQ(0, settings->getIntegerForKey("junk", 9));
    EXPECT_EQ(2.5f, settings->getFloatForKey("ratio"));
    EXPECT_EQ(0.125, settings->getDoubleForKey("precise"));
    EXPECT_EQ("hero & co", settings->getStringForKey("name"));
    // An element without text is dropped and the default answers.
    EXPECT_EQ("dflt", settings->getStringForKey("blank", "dflt"));
    EXPECT_EQ(std::string::npos, readFile(legacyFile()).find("blank"));

    // The root is empty now: the next lookup of any key deletes the file.
    EXPECT_TRUE(fs::exists(legacyFile()));
    // With the root empty, any lookup removes the file.
    settings->getIntegerForKey("anything");
    EXPECT_FALSE(fs::exists(legacyFile()));
    EXPECT_FALSE(LKUserDefault::isXMLFileExist());

    settings = restart();
    EXPECT_TRUE(settings->getBoolForKey("flag"));
    EXPECT_FALSE(settings->getBoolForKey("one", true));
    EXPECT_EQ(42, settings->getIntegerForKey("count"));
    EXPECT_EQ("hero & co", settings->getStringForKey("name"));
}

TEST_F(UserDefaultTest, LegacyValueStaysWhenTheSettingsFileCannotBeWritten)
{
    writeLegacy("<root><count>42</count></root>");
    fs::create_directories(settingsFile());
    LKUserDefault* settings = LKUserDefault::sharedUserDefault();
    ::testing::internal::CaptureStdout();
    // Writing the migrated key fails, so it stays in the legacy file.
    EXPECT_EQ(42, settings->getIntegerForKey("count"));
    LKUserDefault::purgeSharedUserDefault();
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStdout().find("can not write settings file"));
    EXPECT_NE(std::string::npos, readFile(legacyFile()).find("<count>42</count>"));
}

TEST_F(UserDefaultTest, SettingAKeyRemovesItsLegacyValue)
{
    writeLegacy("<root><level>3</level><other>x</other></root>");
    LKUserDefault* settings = LKUserDefault::sharedUserDefault();
    settings->setIntegerForKey("level", 8);
    EXPECT_EQ(std::string::npos, readFile(legacyFile()).find("level"));
    EXPECT_NE(std::string::npos, readFile(legacyFile()).find("<other>x</other>"));
    EXPECT_EQ(8, settings->getIntegerForKey("level"));
}

TEST_F(UserDefaultTest, LegacyValueWinsOverAStoredOne)
{
    LKUserDefault::sharedUserDefault()->setIntegerForKey("level", 1);
    LKUserDefault::sharedUserDefault()->flush();
    writeLegacy("<root><level>5</level></root>");
    // On restart the legacy 5 is read in preference to the flushed 1.
    EXPECT_EQ(5, restart()->getIntegerForKey("level"));
}

TEST_F(UserDefaultTest, AKeyTheLegacyFileHoldsTwiceMovesOnceAndNeverComesBack)
{
    // level and name each appear twice, and empty first appears without text, then with 6.
    const char* const legacy = "<root><level>4</level><name>old</name><other>x</other><level>5</level>"
                               "<name>older</name><empty/><empty>6</empty></root>";
    const struct {
        const char* name;
        // use performs a case's reads and sets and returns the values joined by spaces.
        std::string (*use)(LKUserDefault*); // the values read, joined
        const char* seen;
        const char* afterRestart; // level, name and empty as a new run reads them
    } cases[] = {
        { "set then read",
            [](LKUserDefault* s) {
                s->setIntegerForKey("level", 3);
                s->setStringForKey("name", "new");
                return std::to_string(s->getIntegerForKey("level")) + " " + s->getStringForKey("name");
            },
            "3 new", "3 new 9" },
        { "read twice",
            [](LKUserDefault* s) {
                const int first = s->getIntegerForKey("level");
                const std::string name = s->getStringForKey("name");
                return std::to_string(first) + " " + std::to_string(s->getIntegerForKey("level")) + " " + name
                    + " " + s->getStringForKey("name");
            },
            "4 4 old old", "4 old 9" },
        { "read, set, read",
            [](LKUserDefault* s) {
                const int first = s->getIntegerForKey("level");
                s->setIntegerForKey("level", 3);
                s->setStringForKey("name", "new");
                return std::to_string(first) + " " + std::to_string(s->getIntegerForKey("level")) + " "
                    + s->getStringForKey("name");
            },
            "4 3 new", "3 new 9" },
        // The first element decides: without text the key has no legacy value.
        { "first element without text",
            [](LKUserDefault* s) {
                const int first = s->getIntegerForKey("empty", 9);
                s->getIntegerForKey("level");
                s->getStringForKey("name");
                return std::to_string(first) + " " + std::to_string(s->getIntegerForKey("empty", 9));
            },
            "9 9", "4 old 9" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls TearDown and SetUp by hand so that each case starts with empty folders, since the
        // fixture runs them only once per test.
        TearDown();
        SetUp();
        writeLegacy(legacy);
        // restart gives a fresh instance that has not yet read the legacy file.
        EXPECT_EQ(c.seen, c.use(restart()));
        // No copy of a key used is left to come back; the other keys stay.
        const std::string left = readFile(legacyFile());
        for (const char* key : { "<level", "<name" })
            EXPECT_EQ(std::string::npos, left.find(key)) << key << " in " << left;
        EXPECT_NE(std::string::npos, left.find("<other>x</other>")) << left;
        LKUserDefault* next = restart();
        EXPECT_EQ(c.afterRestart,
            std::to_string(next->getIntegerForKey("level")) + " " + next->getStringForKey("name") + " "
                + std::to_string(next->getIntegerForKey("empty", 9)));
    }
}

TEST_F(UserDefaultTest, BrokenLegacyFilesAreLoggedAndIgnored)
{
    // An unclosed root and an empty file are both unparsable.
    const char* const contents[] = { "<root><level>5</level>", "" };
    for (const char* legacy : contents) {
        SCOPED_TRACE(legacy);
        writeLegacy(legacy);
        LKUserDefault* settings = LKUserDefault::sharedUserDefault();
        settings->setIntegerForKey("level", 1);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(1, settings->getIntegerForKey("level"));
        // Each lookup parses the legacy file again, logs the error and keeps the stored value.
        EXPECT_EQ("Lark: read root node error\n", ::testing::internal::GetCapturedStdout());
        // A file that cannot be parsed is left in place.
        EXPECT_TRUE(fs::exists(legacyFile()));
    }
}

TEST_F(UserDefaultTest, EmptyLegacyRootDeletesTheFileAtTheFirstLookup)
{
    writeLegacy("<?xml version=\"1.0\"?><userDefaultRoot></userDefaultRoot>");
    LKUserDefault* settings = LKUserDefault::sharedUserDefault();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ("d", settings->getStringForKey("any", "d"));
    // An empty root is handled without any log line.
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    EXPECT_FALSE(fs::exists(legacyFile()));
}

TEST_F(UserDefaultTest, OnlyARegularFileCountsAsTheLegacyFile)
{
    // Computes the legacy path before any file exists there.
    LKUserDefault::initXMLFilePath();
    EXPECT_FALSE(LKUserDefault::isXMLFileExist());
    // Nobody writes into this FIFO: opening it as a file would wait for ever.
    ASSERT_EQ(mkfifo(legacyFile().c_str(), 0600), 0);
    EXPECT_FALSE(LKUserDefault::isXMLFileExist());
    LKUserDefault* settings = LKUserDefault::sharedUserDefault();
    // The lookup must return without blocking, answering with the default.
    EXPECT_EQ(7, settings->getIntegerForKey("level", 7));
    fs::remove(legacyFile());

    fs::create_directories(legacyFile());
    EXPECT_FALSE(LKUserDefault::isXMLFileExist());
    fs::remove(legacyFile());

    // A regular file counts even when its root element is empty.
    writeLegacy("<root/>");
    EXPECT_TRUE(LKUserDefault::isXMLFileExist());
}

// The id of a process that has ended and been reaped.
pid_t endedProcess()
{
    // The child exits at once and the parent reaps it, so the id names no running process unless
    // it is reused.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

TEST_F(UserDefaultTest, OpeningRemovesTemporariesOfWritesKilledMidway)
{
    const std::string settings = settingsFile().string();
    const std::string legacy = legacyFile().string();
    // Ids of an ended process, of this process, and of the running parent.
    const std::string ended = std::to_string(endedProcess());
    const std::string self = std::to_string(getpid());
    const std::string running = std::to_string(getppid());
    const struct {
        std::string path;
        bool removed;
    } cases[] = {
        { settings + ".tmp." + ended + ".0", true },
        { settings + ".tmp." + ended + ".4294967295", true },
        // An earlier run that had this process's id.
        { settings + ".tmp." + self + ".3", true },
        { legacy + ".tmp." + ended + ".1", true },
        // Another instance may be writing right now.
        { settings + ".tmp." + running + ".0", false },
        // Not the temporaries of a write.
        { settings + ".tmp.x.0", false },
        { settings + ".tmp." + ended, false },
        { settings + ".tmp." + ended + ".", false },
        { settings + ".tmp.0.0", false },
        { settings + ".tmp.99999999999999999999.0", false },
        { settings + ".bak", false },
        { (folders().documents / ("other.plist.tmp." + ended + ".0")).string(), false },
    };
    for (const auto& c : cases)
        std::ofstream(c.path) << "partial";
    // A real settings file beside the temporaries must survive and be read.
    std::ofstream(settingsFile()) << "<plist><dict><key>kept</key><integer>5</integer></dict></plist>";

    LKUserDefault* opened = LKUserDefault::sharedUserDefault();
    for (const auto& c : cases)
        EXPECT_EQ(!fs::exists(c.path), c.removed) << c.path;
    EXPECT_EQ(5, opened->getIntegerForKey("kept"));
}

using UserDefaultDeathTest = UserDefaultTest;

// The run's end writes what was stored and never flushed before the process ends, even when a
// worker that does not stop makes it end without its exit handlers.
TEST_F(UserDefaultDeathTest, RunEndWritesUnflushedSettingsEvenWhenAWorkerDoesNotStop)
{
    // The child must write into this process's folders.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            LKUserDefault::sharedUserDefault()->setStringForKey("level", "seven");
            LKRunEnd::add({ [] {}, [](LKRunEnd::Clock::time_point) { return false; } });
            LKRunEnd::stopWorkersBeforeExit(3);
        },
        ::testing::ExitedWithCode(3), "did not stop in time");
    // The parent reads the value that the child wrote before ending.
    EXPECT_EQ("seven", restart()->getStringForKey("level"));
}

// Written once: a later end finds nothing left to write, and one with no settings object makes none.
TEST_F(UserDefaultTest, FlushingTheSharedSettingsWritesOnlyWhatIsUnwritten)
{
    // With no settings object, flushing creates no file.
    LKUserDefault::flushSharedUserDefault();
    EXPECT_FALSE(fs::exists(settingsFile()));
    LKUserDefault::sharedUserDefault()->setIntegerForKey("score", 12);
    LKUserDefault::flushSharedUserDefault();
    // Records the inode so that a later replacement of the file can be detected.
    struct stat written {};
    ASSERT_EQ(0, stat(settingsFile().c_str(), &written));
    LKUserDefault::flushSharedUserDefault();
    LKUserDefault::purgeSharedUserDefault();
    // A second write would have put a new file in its place.
    struct stat after {};
    ASSERT_EQ(0, stat(settingsFile().c_str(), &after));
    // The same inode shows that neither the later flush nor the purge wrote the file again.
    EXPECT_EQ(written.st_ino, after.st_ino);
    EXPECT_EQ(12, restart()->getIntegerForKey("score"));
}

} // namespace

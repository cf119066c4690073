// Runs the real host program and checks what it leaves behind.

#include "../platform/ImageFixtures.h"
#include "GLTestSetup.h"
#include "HttpPeer.h"
#include "PNGReader.h"
#include "StartBundle.h"
#include "TemporaryFolder.h"
#include "TestCertificates.h"
#include "platform/LKFileUtilsLinux.h"
#include "platform/LKUserDefault.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using lark::testing::makeQuietBundle;
using lark::testing::PNGPicture;
using lark::testing::readPNGFile;

// A socket listening on 127.0.0.1 that never accepts: with room in its queue the kernel completes
// each connection, which then hears nothing; once its one place is taken (takeLastPlace), a connect
// to it waits.
class UnansweringListener {
public:
    explicit UnansweringListener(int backlog)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0
            || listen(m_fd, backlog) != 0
            || getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~UnansweringListener()
    {
        for (int fd : { m_fd, m_queued })
            if (fd >= 0)
                close(fd);
    }
    UnansweringListener(const UnansweringListener&) = delete;
    UnansweringListener& operator=(const UnansweringListener&) = delete;

    int port() const { return m_port; }
    // A connection of the test's own fills a queue of one place.
    bool takeLastPlace()
    {
        m_queued = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(m_port));
        return m_queued >= 0 && connect(m_queued, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

private:
    int m_fd = -1;
    int m_queued = -1;
    int m_port = 0;
};

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// An environment change for the program: a value to set, or null to unset.
struct EnvironmentChange {
    const char* name;
    const char* value;
};

// The text with each name replaced by its value.
std::string withValues(std::string text, const std::vector<std::pair<std::string, std::string>>& values)
{
    for (const auto& [name, value] : values) {
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
    }
    return text;
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class HostProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        lark::testing::requireGLES2();
        mkdir(LARK_TEST_OUTPUT_DIR, 0755);
    }

    static std::string outputPath(const std::string& name)
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(LARK_TEST_OUTPUT_DIR) + "/" + test->name() + "-" + name;
    }

    // A run started and not yet waited for; its output goes to files named after the tag.
    struct StartedRun {
        pid_t pid = -1;
        std::string outPath;
        std::string errPath;
    };

    // Starts the program (through the given launcher first, if any); a program that hangs is ended
    // by an alarm.
    static StartedRun startProgram(const std::string& tag, const std::vector<std::string>& arguments,
        const std::vector<EnvironmentChange>& environment = {}, const std::vector<std::string>& launcher = {})
    {
        StartedRun started;
        started.outPath = outputPath(tag + "stdout.txt");
        started.errPath = outputPath(tag + "stderr.txt");
        std::vector<std::string> command = launcher;
        command.push_back(LARK_HOST_PROGRAM);
        // No launch image to wait for in tests.
        command.push_back("--launch-wait=0");
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : command)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        started.pid = fork();
        if (started.pid == 0) {
            int out = open(started.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(started.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0)
                _exit(126);
            dup2(out, 1);
            dup2(err, 2);
            for (const auto& change : environment) {
                if (change.value)
                    setenv(change.name, change.value, 1);
                else
                    unsetenv(change.name);
            }
            alarm(120);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        return started;
    }

    // Waits for a started run: its exit status, or 128 + the signal that ended it.
    static ProgramRun finishProgram(const StartedRun& started)
    {
        ProgramRun run;
        int status = 0;
        if (started.pid > 0 && waitpid(started.pid, &status, 0) == started.pid)
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.out = readFile(started.outPath);
        run.err = readFile(started.errPath);
        return run;
    }

    // Runs the program and waits for it.
    static ProgramRun runProgram(const std::vector<std::string>& arguments,
        const std::vector<EnvironmentChange>& environment = {}, const std::vector<std::string>& launcher = {})
    {
        return finishProgram(startProgram("", arguments, environment, launcher));
    }

    static void expectUniformPicture(
        const std::string& path, int width, int height, const std::vector<unsigned char>& colour)
    {
        PNGPicture picture;
        ASSERT_TRUE(readPNGFile(path, picture)) << path;
        ASSERT_EQ(picture.width, width);
        ASSERT_EQ(picture.height, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = picture.pixel(x, y);
                ASSERT_EQ(std::vector<unsigned char>(p, p + 4), colour) << x << "," << y;
            }
        }
    }

    // Writes settings into the documents folder a run is given, as an earlier run would have left them.
    static void writeSettings(
        const std::string& documents, const std::function<void(lark::LKUserDefault*)>& write)
    {
        lark::LKUserDefault::purgeSharedUserDefault();
        lark::LKFileUtilsLinux::setDocumentsPath(documents);
        write(lark::LKUserDefault::sharedUserDefault());
        lark::LKUserDefault::sharedUserDefault()->flush();
        lark::LKUserDefault::purgeSharedUserDefault();
        lark::LKFileUtilsLinux::setDocumentsPath("");
    }

    // A string a run left in the settings of its documents folder.
    static std::string readSetting(const std::string& documents, const char* key)
    {
        lark::LKUserDefault::purgeSharedUserDefault();
        lark::LKFileUtilsLinux::setDocumentsPath(documents);
        const std::string value = lark::LKUserDefault::sharedUserDefault()->getStringForKey(key, "(none)");
        lark::LKUserDefault::purgeSharedUserDefault();
        lark::LKFileUtilsLinux::setDocumentsPath("");
        return value;
    }

    const std::vector<unsigned char> opaqueBlack = { 0, 0, 0, 255 };
};

TEST_F(HostProgramTest, HeadlessScreenshotShowsTheClearColour)
{
    std::string shot = outputPath("out.png");
    unlink(shot.c_str());
    // A game that runs no scene gets frames that are cleared and nothing more.
    TemporaryFolder folder;
    ProgramRun run = runProgram({ "--headless", "--frames", "3", "--size", "320x240", "--screenshot", shot,
        "--bundle", makeQuietBundle(folder) });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("lark: surface size: 320x240"), std::string::npos) << run.err;
    expectUniformPicture(shot, 320, 240, opaqueBlack);
}

TEST_F(HostProgramTest, WithoutADisplayItDrawsOffScreen)
{
    std::string shot = outputPath("out.png");
    unlink(shot.c_str());
    TemporaryFolder folder;
    ProgramRun run = runProgram({ "--frames", "2", "--fixed-dt", "0.02", "--size", "64x32", "--screenshot",
                                    shot, "--bundle", makeQuietBundle(folder) },
        { { "DISPLAY", nullptr }, { "WAYLAND_DISPLAY", nullptr } });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    expectUniformPicture(shot, 64, 32, opaqueBlack);
}

TEST_F(HostProgramTest, ExitStatusAndMessage)
{
    std::string notAFolder = outputPath("not-a-folder");
    std::ofstream(notAFolder) << "x";
    std::string badScript = outputPath("bad-touches.txt");
    std::ofstream(badScript) << "0 began 1 2\n";
    const struct {
        std::vector<std::string> arguments;
        std::vector<EnvironmentChange> environment;
        int exitCode;
        const char* message;
    } cases[] = {
        { { "--help" }, {}, 0, "Usage: lark [OPTION]..." },
        { { "--bogus" }, {}, 2, "lark: unknown option '--bogus'\nTry 'lark --help' for more information.\n" },
        { { "--frames", "0" }, {}, 2, "lark: --frames needs a whole number of at least 1, not '0'" },
        { { "--size", "100" }, {}, 2, "lark: --size needs WIDTHxHEIGHT" },
        { { "--fixed-dt", "1e13" }, {}, 2, "lark: --fixed-dt needs a number of seconds above 0, up to 3600" },
        { { "--headless", "--frames", "1", "--bundle", "/nonexistent/game" }, {}, 1,
            "lark: cannot open the bundle folder '/nonexistent/game': No such file or directory\n" },
        { { "--headless", "--frames", "1", "--bundle", notAFolder }, {}, 1,
            "lark: cannot open the bundle folder" },
        { { "--headless", "--frames", "1", "--bundle", notAFolder }, {}, 1, "Not a directory" },
        { { "--headless", "--frames", "1", "--touch-script", "/nonexistent/touches.txt" }, {}, 1,
            "lark: cannot use the touch script '/nonexistent/touches.txt': No such file or directory\n" },
        { { "--headless", "--frames", "1", "--touch-script", badScript }, {}, 1,
            "line 1: expected SECONDS PHASE followed by ID X Y for each touch" },
        { { "--headless", "--frames", "1", "--fixed-dt", "0.01", "--size", "8x8", "--screenshot",
              "/nonexistent/out.png" },
            {}, 1, "lark: cannot write the screenshot '/nonexistent/out.png': No such file or directory\n" },
        // A driver without the extensions the atlases draw with.
        { { "--headless", "--frames", "1", "--size", "8x8" },
            { { "MESA_EXTENSION_OVERRIDE", "-GL_OES_vertex_array_object" } }, 1,
            "lark: the OpenGL ES driver lacks GL_OES_vertex_array_object or GL_OES_mapbuffer" },
        // A display that is not there: no window, no silent fallback.
        { { "--frames", "1", "--size", "8x8" }, { { "DISPLAY", ":4711" }, { "WAYLAND_DISPLAY", nullptr } }, 1,
            "lark: cannot open a window on the display; --headless draws off-screen\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " ... " + c.message);
        ProgramRun run = runProgram(c.arguments, c.environment);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        std::string text = c.exitCode == 0 ? run.out : run.err;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

TEST_F(HostProgramTest, TouchScriptRunsThroughTheEngineAndEndsCleanly)
{
    // Where the touches go is checked in-process (AppDelegateTest); here the real program takes them
    // to its touch dispatcher, more fingers than it has slots, and exits cleanly.
    std::string script = outputPath("touches.txt");
    std::ofstream(script) << "0 began 0 0 0 1 1 1 2 2 2 3 3 3 4 4 4 5 5 5 6 6 6 7 7 7 8 8 8 9 9 9 10 10 10\n"
                             "0.05 moved 1 5.5 6 6 1 1\n"
                             "0.1 ended 1 5.5 6 6 1 1\n"
                             "0.1 cancelled 0 0 0\n";
    TemporaryFolder folder;
    ProgramRun run = runProgram({ "--headless", "--bundle", lark::testing::makeQuietBundle(folder),
        "--frames", "4", "--fixed-dt", "0.05", "--size", "16x16", "--touch-script", script });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
}

// What the host makes of the game's start-up archive and start chunk: a good start runs the frames;
// a failed one is logged, and off-screen the run ends with status 1.
TEST_F(HostProgramTest, StartUpArchiveAndStartChunk)
{
    TemporaryFolder folder;
    using lark::testing::makeStartBundle;
    const std::string key = LARK_TEST_SCRIPT_KEY;
    const std::string sign = LARK_TEST_SCRIPT_SIGN;
    const struct {
        const char* name;
        std::string bundle;
        std::vector<std::string> extraArguments;
        int exitCode;
        // Expected in standard output (the engine's log), then in standard error; empty for none.
        const char* log;
        const char* error;
    } cases[] = {
        { "enciphered under the build's key",
            makeStartBundle(folder, "a",
                { { "logo_starter.appstart", "require('logo_starter.more').hello()" },
                    { "logo_starter.more", "return { hello = function() print('hello from more') end }" } },
                key, sign),
            {}, 0, "hello from more", "" },
        { "plain archive",
            makeStartBundle(folder, "b", { { "logo_starter.appstart", "print('plain start')" } }, "", ""), {},
            0, "plain start", "" },
        { "key given on the command line",
            makeStartBundle(
                folder, "c", { { "logo_starter.appstart", "print('own key')" } }, "0123456789", "ZQ"),
            { "--script-key", "0123456789", "--script-sign", "ZQ" }, 0, "own key", "" },
        { "another key",
            makeStartBundle(
                folder, "d", { { "logo_starter.appstart", "print('never')" } }, "not-the-key", sign),
            {}, 1,
            "cannot load the start-up archive 'logo_starter.zip': it is enciphered under another key\n",
            "lark: the game did not start: cannot load the start-up archive" },
        { "no archive", folder.makeFolder("e"), {}, 1,
            "cannot load the start-up archive 'logo_starter.zip': it is missing\n",
            "lark: the game did not start: cannot load the start-up archive 'logo_starter.zip'" },
        { "no zip archive",
            [&] {
                folder.write("n/logo_starter.zip", "print('not zipped')");
                return folder / "n";
            }(),
            {}, 1,
            "cannot load the start-up archive 'logo_starter.zip': it is neither a zip archive nor enciphered "
            "with the script sign\n",
            "lark: the game did not start: cannot load the start-up archive 'logo_starter.zip'" },
        { "archive of no entries",
            [&] {
                folder.write("p/logo_starter.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
                return folder / "p";
            }(),
            {}, 1, "cannot load the start-up archive 'logo_starter.zip': it holds no entries\n",
            "lark: the game did not start: cannot load the start-up archive 'logo_starter.zip': it holds no "
            "entries" },
        { "archive without the start module",
            makeStartBundle(folder, "f", { { "logo_starter.other", "print('other')" } }), {}, 1,
            "the start-up archive 'logo_starter.zip' has no entry 'logo_starter.appstart'; it holds "
            "'logo_starter.other'\n",
            "lark: the game did not start: the start-up archive 'logo_starter.zip' has no entry" },
        { "archive of many modules without the start module",
            makeStartBundle(folder, "k",
                { { "m1", "" }, { "m2", "" }, { "m3", "" }, { "m4", "" }, { "m5", "" }, { "m6", "" },
                    { "m7", "" } }),
            {}, 1,
            "the start-up archive 'logo_starter.zip' has no entry 'logo_starter.appstart'; it holds 'm1', "
            "'m2', 'm3', 'm4', 'm5' and 2 more\n",
            "lark: the game did not start: the start-up archive" },
        // Its require raises the compile error again, rather than finding no module.
        { "start module that does not compile",
            makeStartBundle(folder, "g", { { "logo_starter.appstart", "print('x' +)" } }), {}, 1,
            "logo_starter.zip': [string \"logo_starter.appstart\"]:1: unexpected symbol near ')'\n"
            "stack traceback:",
            "lark: the game did not start" },
        { "start module raising an error",
            makeStartBundle(
                folder, "h", { { "logo_starter.appstart", "print('before')\nerror('no luck here')" } }),
            {}, 1, "logo_starter.appstart\"]:2: no luck here\nstack traceback:", "no luck here" },
        // The scripts' handler comes too late for the start chunk's own call.
        { "start module setting an error handler, then failing",
            makeStartBundle(folder, "i",
                { { "logo_starter.appstart",
                    "__G__TRACKBACK__ = function(m) print('handled: ' .. m) end\nerror('oops')" } }),
            {}, 1, "logo_starter.appstart\"]:2: oops", "lark: the game did not start" },
        { "start module indexing nil",
            makeStartBundle(folder, "j", { { "logo_starter.appstart", "local t = nil\nreturn t.x" } }), {}, 1,
            "attempt to index local 't'", "lark: the game did not start" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments
            = { "--headless", "--frames", "2", "--size", "8x8", "--bundle", c.bundle };
        arguments.insert(arguments.end(), c.extraArguments.begin(), c.extraArguments.end());
        ProgramRun run = runProgram(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_NE(run.out.find(c.log), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        if (c.exitCode == 0) {
            EXPECT_EQ(run.err.find("did not start"), std::string::npos) << run.err;
        }
        // Keys stay out of the log, whichever one the archive was made with.
        for (const std::string& secret : { key, std::string("0123456789"), std::string("not-the-key") }) {
            EXPECT_EQ(run.out.find(secret), std::string::npos) << run.out;
            EXPECT_EQ(run.err.find(secret), std::string::npos) << run.err;
        }
    }
}

// A first SIGTERM or SIGINT stops the scripts even while they are busy, and the run ends; a second
// one ends the process at once. The scripts send the signals themselves, from a shell they start.
TEST_F(HostProgramTest, SignalsEndBusyScripts)
{
    TemporaryFolder folder;
    using lark::testing::makeStartBundle;
    const char* busyFrames
        = "local frames = 0\n"
          "LKDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()\n"
          "  frames = frames + 1\n"
          "  print('frame ' .. frames)\n"
          "  if frames == 2 then io.popen('kill -TERM $PPID'):read('*a') while true do end end\n"
          "end, 0, false)\n";
    const struct {
        const char* name;
        std::string start;
        std::vector<int> exitCodes;
        const char* log;
    } cases[] = {
        { "SIGTERM in the start chunk", "io.popen('kill -TERM $PPID'):read('*a') while true do end", { 1 },
            "[string \"logo_starter.appstart\"]:1: interrupted" },
        { "SIGINT in the start chunk", "io.popen('kill -INT $PPID'):read('*a') while true do end", { 1 },
            "[string \"logo_starter.appstart\"]:1: interrupted" },
        { "SIGTERM in a frame callback", busyFrames, { 0 }, "frame 2\n" },
        // Two of one kind sent at once may arrive as one; two kinds never do. The process dies of
        // whichever comes second.
        { "two signals", "io.popen('kill -TERM $PPID; kill -INT $PPID'):read('*a') while true do end",
            { 128 + SIGTERM, 128 + SIGINT }, "" },
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bundle = makeStartBundle(
            folder, "bundle" + std::to_string(index++), { { "logo_starter.appstart", c.start } });
        ProgramRun run = runProgram(
            { "--headless", "--frames", "100", "--fixed-dt", "0.02", "--size", "8x8", "--bundle", bundle });
        EXPECT_NE(std::find(c.exitCodes.begin(), c.exitCodes.end(), run.exitCode), c.exitCodes.end())
            << run.exitCode << "\n"
            << run.out << run.err;
        EXPECT_NE(run.out.find(c.log), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("frame 3"), std::string::npos) << run.out;
    }
}

// The host runs no scene of its own: a game that starts its scene after the start chunk and pops it
// again ends, and the run with it, well before the frames asked for.
TEST_F(HostProgramTest, PoppingTheLastSceneEndsTheRun)
{
    TemporaryFolder folder;
    std::string bundle = lark::testing::makeStartBundle(folder, "bundle",
        { { "logo_starter.appstart",
            "local director = LKDirector:sharedDirector()\n"
            "local frames = 0\n"
            "director:getScheduler():scheduleScriptFunc(function()\n"
            "  frames = frames + 1\n"
            "  print('frame ' .. frames .. ', running ' .. tostring(director:getRunningScene() ~= nil))\n"
            "  if frames == 1 then director:runWithScene(LKScene:create()) end\n"
            "  if frames == 3 then director:popScene() end\n"
            "end, 0, false)\n" } });
    ProgramRun run = runProgram(
        { "--headless", "--frames", "30", "--fixed-dt", "0.02", "--size", "8x8", "--bundle", bundle });
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("frame 1, running false\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("frame 3, running true\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("frame 6,"), std::string::npos) << run.out;
}

// However a run ends, what its scripts stored just before is in the settings file afterwards,
// without a flush of their own.
TEST_F(HostProgramTest, SettingsAreWrittenHoweverTheRunEnds)
{
    TemporaryFolder folder;
    const struct {
        const char* name;
        const char* frames;
        // Run in frame 2, right after the setting is stored.
        const char* ending;
        int exitCode;
    } cases[] = {
        { "frames", "3", "", 0 },
        { "os.exit", "100", "os.exit(3)", 3 },
        { "SIGTERM", "100", "io.popen('kill -TERM $PPID'):read('*a')", 0 },
        { "SIGINT", "100", "io.popen('kill -INT $PPID'):read('*a')", 0 },
        { "the director ending", "100", "LKDirector:sharedDirector():endToLua()", 0 },
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(index++);
        const std::string start
            = withValues("local frames = 0\n"
                         "LKDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()\n"
                         "  frames = frames + 1\n"
                         "  print('frame ' .. frames)\n"
                         "  if frames == 2 then\n"
                         "    LKUserDefault:sharedUserDefault():setStringForKey('ending', '<NAME>')\n"
                         "    <ENDING>\n"
                         "  end\n"
                         "end, 0, false)\n",
                { { "<NAME>", c.name }, { "<ENDING>", c.ending } });
        const std::string bundle
            = lark::testing::makeStartBundle(folder, "bundle" + tag, { { "logo_starter.appstart", start } });
        const std::string documents = folder.makeFolder("documents" + tag);
        ProgramRun run = runProgram({ "--headless", "--frames", c.frames, "--fixed-dt", "0.02", "--size", "8x8",
            "--bundle", bundle, "--documents", documents });
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_NE(run.out.find("frame 2\n"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("frame 4"), std::string::npos) << run.out;
        EXPECT_EQ(readSetting(documents, "ending"), c.name);
    }
}

// Scripts, archives and native modules come from the bundle and the documents only, never from the
// current folder; the bundle's native modules only while the settings allow them.
TEST_F(HostProgramTest, ModulesComeOnlyFromTheBundle)
{
    TemporaryFolder folder;
    using lark::testing::makeStartBundle;
    // What a stranger left in the folder the program is started from.
    std::string planted = folder.makeFolder("planted");
    folder.write("planted/logo_starter/appstart.lua", "print('planted chunk')");
    folder.write("planted/logo_starter.so", "no library");
    makeStartBundle(folder, "planted", { { "logo_starter.appstart", "print('planted archive')" } });
    folder.write("planted/probe_native.so", "no library");

    std::string native = makeStartBundle(folder, "native",
        { { "logo_starter.appstart",
            "local ok, message = pcall(require, 'probe_native') print('native: ' .. message)" } });
    folder.write("native/probe_native.so", "no library");
    std::string allowing = folder.makeFolder("allowing");
    writeSettings(allowing,
        [](lark::LKUserDefault* settings) { settings->setBoolForKey("LarkNativeModulesEnabled", true); });

    const struct {
        const char* name;
        std::string bundle;
        std::string documents;
        int exitCode;
        std::string log;
    } cases[] = {
        { "nothing in the bundle", folder.makeFolder("empty"), folder.makeFolder("d1"), 1,
            "module 'logo_starter.appstart' not found" },
        { "a native module without the setting", native, folder.makeFolder("d2"), 0,
            "native: module 'probe_native' not found" },
        { "a native module with the setting", native, allowing, 0,
            "native: error loading module 'probe_native' from file '" + native + "/probe_native.so'" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run = runProgram({ "--headless", "--frames", "1", "--size", "8x8", "--bundle", c.bundle,
                                        "--documents", c.documents },
            {}, { "env", "-C", planted });
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_NE(run.out.find(c.log), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("planted"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("./"), std::string::npos) << run.out;
    }
}

TEST_F(HostProgramTest, DeviceAndArchiveLimitFromTheCommandLine)
{
    TemporaryFolder folder;
    using lark::testing::makeStartBundle;
    const std::string report = "print(string.format('device %d dpi %d', "
                               "LKApplication:sharedApplication():getTargetPlatform(), LKDevice:getDPI()))";
    const std::string bundle = makeStartBundle(folder, "a", { { "logo_starter.appstart", report } });
    const struct {
        std::vector<std::string> arguments;
        const char* log;
    } cases[] = {
        { {}, "device 4 dpi 326" },
        { { "--device", "tablet" }, "device 5 dpi 264" },
        { { "--device=phone", "--dpi=96" }, "device 4 dpi 96" },
        { { "--device", "tablet", "--dpi", "132" }, "device 5 dpi 132" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        std::vector<std::string> arguments
            = { "--headless", "--frames", "1", "--size", "8x8", "--bundle", bundle };
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ProgramRun run = runProgram(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find(c.log), std::string::npos) << run.out;
    }

    // A start module larger than the archive may give is not loaded.
    const std::string large = makeStartBundle(
        folder, "b", { { "logo_starter.appstart", "print('large')\n--" + std::string(2 << 20, 'x') } });
    ProgramRun run = runProgram({ "--headless", "--frames", "1", "--size", "8x8", "--bundle", large });
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    run = runProgram(
        { "--headless", "--frames", "1", "--size", "8x8", "--bundle", large, "--archive-limit", "1" });
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(run.out.find("large"), std::string::npos) << run.out;
}

TEST_F(HostProgramTest, StartsWithoutTheLibrariesItOpensOnFirstUse)
{
    // The dynamic loader lists what it would load for the program, and stops.
    ProgramRun run = runProgram({ "--help" }, { { "LD_TRACE_LOADED_OBJECTS", "1" } });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("liblua5.1-c++.so"), std::string::npos) << run.out;
    for (const char* library :
        { "libtiff", "libjpeg", "libwebp", "libsqlite3", "libglfw", "libX11", "libcurl", "libssl",
            "libcrypto", "libnghttp2", "libgnutls" })
        EXPECT_EQ(run.out.find(library), std::string::npos) << library << "\n" << run.out;
}

// The starter sample: its enciphered archive from the build starts the game: the logo scene with its
// music, and after a tap (with its sound) the second scene.
TEST_F(HostProgramTest, StarterSampleRunsHeadless)
{
    struct Probe {
        int x, y; // from the picture's top left
        unsigned char r, g, b;
    };
    const struct {
        const char* name;
        const char* touches;
        const char* frames;
        std::vector<const char*> logLines;
        std::vector<Probe> probes;
    } cases[] = {
        { "logo", "", "12", { "starter: start-up", "starter: logo scene", "starter: music playing" },
            { { 10, 10, 24, 32, 72 }, { 10, 470, 200, 160, 40 } } },
        // The fade to the second scene lasts 0.2 s.
        { "tap", "0.05 began 1 100 200\n0.1 moved 1 110 210\n0.15 ended 1 110 210\n", "30",
            { "starter: logo scene", "starter: touch began at 100, 280", "starter: tap sound",
                "starter: touch ended at 110, 269", "starter: second scene", "starter: skeleton start wave",
                "starter: filtered logos" },
            { { 10, 10, 40, 120, 60 }, { 10, 470, 40, 120, 60 }, { 268, 225, 255, 0, 0 } } },
        { "menu", "0.05 began 1 160 400\n0.1 ended 1 160 400\n", "30",
            { "starter: logo scene", "starter: play", "starter: second scene" },
            { { 10, 10, 40, 120, 60 } } },
        // The second scene's widget panel: its first button, tapped.
        { "widgets", "0.05 began 1 100 200\n0.1 ended 1 100 200\n0.6 began 1 240 86\n0.65 ended 1 240 86\n",
            "45",
            { "starter: widgets", "starter: second scene", "starter: widget play 0",
                "starter: widget play 2" },
            { { 240, 86, 200, 160, 40 }, { 10, 10, 40, 120, 60 } } },
        // The leaf widgets: the button pressed, the check box ticked, the slider dragged.
        { "leafwidgets",
            "0.05 began 1 100 200\n0.1 ended 1 100 200\n0.6 began 1 60 70\n0.65 ended 1 60 70\n"
            "0.7 began 1 30 110\n0.75 ended 1 30 110\n0.8 began 1 80 150\n0.85 moved 1 110 150\n"
            "0.9 ended 1 110 150\n",
            "65",
            { "starter: leaf widgets", "starter: second scene", "starter: button 0", "starter: button 2",
                "starter: check box 0", "starter: slider 50", "starter: slider 75" },
            { { 25, 70, 220, 120, 40 } } },
        // The second scene's list view: a drag that starts on its fourth row scrolls it by 80 points.
        { "list",
            "0.05 began 1 100 200\n0.1 ended 1 100 200\n0.6 began 1 50 372\n0.65 moved 1 50 342\n"
            "0.7 moved 1 50 312\n0.75 moved 1 50 292\n0.8 ended 1 50 292\n",
            "60",
            { "starter: list view", "starter: second scene", "starter: list item 3 pressed",
                "starter: list item 3 released, content at -72" },
            { { 10, 10, 40, 120, 60 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shot = outputPath(std::string("starter-") + c.name + ".png");
        unlink(shot.c_str());
        std::string script = outputPath(std::string("touches-") + c.name + ".txt");
        std::ofstream(script) << c.touches;
        ProgramRun run = runProgram({ "--headless", "--bundle", LARK_STARTER_BUNDLE, "--frames", c.frames,
            "--fixed-dt", "0.0166667", "--size", "320x480", "--touch-script", script, "--screenshot", shot });
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        for (const char* line : c.logLines)
            EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
        EXPECT_EQ(run.out.find("LUA ERROR"), std::string::npos) << run.out;
        PNGPicture picture;
        ASSERT_TRUE(readPNGFile(shot, picture)) << shot;
        ASSERT_EQ(picture.width, 320);
        ASSERT_EQ(picture.height, 480);
        for (const Probe& p : c.probes) {
            const unsigned char* px = picture.pixel(p.x, p.y);
            EXPECT_EQ(px[0], p.r) << p.x << "," << p.y;
            EXPECT_EQ(px[1], p.g) << p.x << "," << p.y;
            EXPECT_EQ(px[2], p.b) << p.x << "," << p.y;
        }
    }
}

// The starter's screens, laid out from the view's size, at a portrait, a larger portrait and a landscape
// size. The second scene's menu bar leads to the other screens; probes find the widget panel, the list,
// the skeleton and the export panel in their places and the rich text uncovered, the controls'
// slider whole on screen, the map's sky and clouds.
TEST_F(HostProgramTest, StarterScreensAtThreeSizes)
{
    struct Probe {
        int x, y; // from the picture's top left
        std::vector<unsigned char> rgb;
    };
    const std::vector<unsigned char> green = { 40, 120, 60 }, gold = { 200, 160, 40 }, red = { 255, 0, 0 },
                                     exportPanel = { 40, 83, 78 }, track = { 90, 90, 110 },
                                     controlsBackground = { 30, 30, 40 }, sky = { 60, 110, 190 },
                                     clouds = { 200, 220, 245 }, builderBackground = { 30, 40, 60 };
    for (const auto& [w, h] : std::vector<std::pair<int, int>> { { 320, 480 }, { 640, 960 }, { 960, 640 } }) {
        // Where the bar's entries lie, from the middle of the top.
        auto tapOnBar = [w = w](int offset) {
            const std::string at = std::to_string(w / 2 + offset) + " 24\n";
            return "0.05 began 1 10 10\n0.1 ended 1 10 10\n0.4 began 1 " + at + "0.45 ended 1 " + at;
        };
        // The controls' slider: its track fills the left half but for a margin, at most 200 points.
        const int length = std::min(200, w / 2 - 40);
        const int track0 = w / 4 - length / 2;
        const struct {
            const char* screen;
            std::string touches;
            const char* frames;
            const char* logLine;
            std::vector<Probe> probes;
        } cases[] = {
            { "second", "0.05 began 1 10 10\n0.1 ended 1 10 10\n", "30", "starter: second scene",
                { { w - 90, 86, gold }, { 50, h - 210, gold }, { w / 2 + 110, h - 75, green },
                    { w - 52, h / 2 - 15, red }, { w - 165, h - 100, exportPanel } } },
            { "controls", tapOnBar(-85), "50", "starter: controls",
                { { track0 + 25, h / 2 - 14, track }, { track0 + length - 3, h / 2 - 14, track },
                    { track0 - 14, h / 2 - 14, controlsBackground },
                    { track0 + length + 12, h / 2 - 14, controlsBackground } } },
            { "map", tapOnBar(8), "50", "starter: tile map meadow", { { 5, 5, sky }, { 5, 90, clouds } } },
            { "builder", tapOnBar(93), "100", "starter: builder completed pulse",
                { { 5, 5, builderBackground } } },
        };
        for (const auto& c : cases) {
            const std::string size = std::to_string(w) + "x" + std::to_string(h);
            SCOPED_TRACE(std::string(c.screen) + " at " + size);
            std::string shot = outputPath(std::string("starter-") + c.screen + "-" + size + ".png");
            unlink(shot.c_str());
            std::string script = outputPath(std::string("touches-") + c.screen + "-" + size + ".txt");
            std::ofstream(script) << c.touches;
            ProgramRun run = runProgram({ "--headless", "--bundle", LARK_STARTER_BUNDLE, "--frames", c.frames,
                "--fixed-dt", "0.0166667", "--size", size, "--touch-script", script, "--screenshot", shot });
            ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
            EXPECT_NE(run.out.find(c.logLine), std::string::npos) << run.out;
            EXPECT_EQ(run.out.find("LUA ERROR"), std::string::npos) << run.out;
            PNGPicture picture;
            ASSERT_TRUE(readPNGFile(shot, picture)) << shot;
            ASSERT_EQ(picture.width, w);
            ASSERT_EQ(picture.height, h);
            for (const Probe& p : c.probes) {
                const unsigned char* px = picture.pixel(p.x, p.y);
                EXPECT_EQ(std::vector<unsigned char>(px, px + 3), p.rgb) << p.x << "," << p.y;
            }
        }
    }
}

// The guide's example game (docs/writing-a-game.md) as its touch script plays it: Play pressed on the
// title, a crate dropped by a tap and four by the frame update, the volume slider dragged, the server's
// greeting from a local peer. The screenshot shows the ground from the tile map, the crates resting on
// it, the sparks, the drawn sun and the cloud drawn as a polygon, the slider, the greeting, the hint in the
// bundle's own font and the banner that the script made ahead and retained; the settings file in the
// documents folder keeps the volume.
TEST_F(HostProgramTest, GuideExampleRunsHeadless)
{
    lark::testing::HttpPeer peer(R"({"/hello.txt": {"body": "Hello from the server"}})");
    ASSERT_TRUE(peer.started());
    TemporaryFolder folder;
    const std::string documents = folder.makeFolder("documents");
    writeSettings(documents, [&peer](lark::LKUserDefault* settings) {
        settings->setStringForKey("crates.server", peer.url("/hello.txt"));
    });
    std::string shot = outputPath("crates.png");
    unlink(shot.c_str());
    // Frames enough for the crates to settle and, with room to spare, for the reply to come back
    // from the request's own thread.
    ProgramRun run = runProgram({ "--headless", "--bundle", LARK_CRATES_BUNDLE, "--documents", documents,
        "--frames", "300", "--fixed-dt", "0.0166667", "--size", "320x480", "--touch-script",
        std::string(LARK_SOURCE_DIR) + "/samples/crates/touches.txt", "--screenshot", shot });
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    size_t at = 0;
    for (const char* line : { "crates: start-up", "crates: play", "crates: crate 1 at 96, 400",
             "crates: crate 2 at 48,", "crates: volume 50", "crates: crate 5 at 160, 400" }) {
        at = run.out.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << run.out;
    }
    EXPECT_NE(run.out.find("crates: server completed, status 200"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("crates: error"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("cannot load"), std::string::npos) << run.out;
    const std::vector<lark::testing::RecordedRequest> requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/hello.txt");

    PNGPicture picture;
    ASSERT_TRUE(readPNGFile(shot, picture)) << shot;
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 480);
    const struct {
        const char* what;
        int x, y; // from the picture's top left
        std::vector<unsigned char> rgb;
    } probes[] = {
        { "grass", 5, 388, { 70, 170, 60 } },
        { "crate dropped by the frame update", 104, 368, { 200, 130, 50 } },
        { "crate dropped by the tap", 56, 368, { 200, 130, 50 } },
        { "crate on a crate", 168, 336, { 200, 130, 50 } },
        { "slider's fill, half way", 190, 56, { 240, 180, 40 } },
        { "slider's bar beyond the knob", 290, 56, { 50, 50, 70 } },
        { "sky", 160, 200, { 90, 150, 220 } },
        { "sun drawn by the draw node", 270, 110, { 255, 204, 51 } },
        { "cloud drawn as a polygon", 210, 100, { 255, 255, 255 } },
        { "cloud's border", 210, 90, { 191, 204, 229 } },
    };
    for (const auto& p : probes) {
        const unsigned char* px = picture.pixel(p.x, p.y);
        EXPECT_EQ(std::vector<unsigned char>(px, px + 3), p.rgb) << p.what;
    }
    // Pixels of a box that pass a test: the greeting's yellow letters, the sparks' warm light.
    auto count
        = [&picture](int x0, int y0, int x1, int y1, const std::function<bool(const unsigned char*)>& test) {
              int n = 0;
              for (int y = y0; y < y1; ++y)
                  for (int x = x0; x < x1; ++x)
                      n += test(picture.pixel(x, y)) ? 1 : 0;
              return n;
          };
    EXPECT_GT(
        count(40, 10, 280, 40, [](const unsigned char* p) { return p[0] > 200 && p[1] > 180 && p[2] < 150; }),
        50);
    EXPECT_GT(count(250, 300, 320, 384, [](const unsigned char* p) { return p[0] > 150 && p[2] < 200; }), 20);
    auto white = [](const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    // The banner's white letters.
    EXPECT_GT(count(80, 228, 240, 252, white), 100);
    // The hint, drawn from a font definition in the bundle's monospaced font, starts at x = 10 and
    // reaches past x = 240, where the same text in DejaVu Sans (the system font, and the fallback
    // for a font that is not found) has ended.
    EXPECT_GT(count(10, 148, 60, 172, white), 40);
    EXPECT_GT(count(240, 148, 300, 172, white), 40);
    // The settings file in the documents folder: what the test wrote and what the slider set.
    const std::string settings = readFile(documents + "/UserDefault.plist");
    EXPECT_NE(settings.find("<key>crates.server</key>"), std::string::npos) << settings;
    EXPECT_NE(settings.find("<key>crates.volume</key>\n\t<integer>50</integer>"), std::string::npos)
        << settings;
}

// What the guide shows as Lua or XML is the example game's own code: each such block appears in one
// of its files as it stands.
TEST_F(HostProgramTest, GuideQuotesTheExampleGame)
{
    const std::string source = LARK_SOURCE_DIR;
    std::string files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source + "/samples/crates"))
        if (entry.is_regular_file())
            files += readFile(entry.path().string()) + "\n";
    std::istringstream guide(readFile(source + "/docs/writing-a-game.md"));
    std::string line, block;
    bool inBlock = false, checked = false;
    while (std::getline(guide, line)) {
        if (!inBlock
            && (line == "```lua" || line == "```xml" || line == "```cmake" || line == "```touches")) {
            inBlock = true;
            checked = true;
            block.clear();
        } else if (inBlock && line == "```") {
            inBlock = false;
            EXPECT_NE(files.find(block), std::string::npos) << "not in samples/crates:\n" << block;
        } else if (inBlock) {
            block += line + "\n";
        }
    }
    EXPECT_FALSE(inBlock) << "a block is not closed";
    EXPECT_TRUE(checked) << "no block found";
}

// A game script draws a red sprite through the grey filter: 0.299 x 255 in each channel.
TEST_F(HostProgramTest, AScriptDrawsAFilteredSprite)
{
    std::string shot = outputPath("out.png");
    unlink(shot.c_str());
    TemporaryFolder folder;
    std::string bundle = lark::testing::makeStartBundle(folder, "bundle",
        { { "logo_starter.appstart",
            "local scene = LKScene:create()\n"
            "local sprite = LKFilteredSpriteWithOne:create('red.png')\n"
            "sprite:setFilter(LKGrayFilter:create())\n"
            "sprite:setScale(8) sprite:setPosition(32, 16) scene:addChild(sprite)\n"
            "LKDirector:sharedDirector():runWithScene(scene)\n" } });
    std::vector<unsigned char> red;
    for (int i = 0; i < 16; ++i)
        red.insert(red.end(), { 255, 0, 0, 255 });
    folder.write("bundle/res/red.png", fixtures::makeRgbaPng(4, 4, red));
    ProgramRun run = runProgram({ "--headless", "--frames", "2", "--fixed-dt", "0.02", "--size", "64x32",
        "--screenshot", shot, "--bundle", bundle });
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    PNGPicture picture;
    ASSERT_TRUE(readPNGFile(shot, picture)) << shot;
    const unsigned char* centre = picture.pixel(32, 16);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(centre[channel], 76, 1) << channel;
    EXPECT_EQ(picture.pixel(2, 2)[0], 0);
}

// A widget tree from the start script: a touch group over a painted layout, a widget whose touch
// listener prints what it gets. A tap ends over the widget, a drag ends away from it.
TEST_F(HostProgramTest, WidgetTouchListenersThroughTheHost)
{
    const char* start = "local scene = LKScene:create()\n"
                        "local group = TouchGroup:create()\n"
                        "local root = Layout:create()\n"
                        "root:setSize(LKSize(320, 480))\n"
                        "root:setBackGroundColorType(LAYOUT_COLOR_SOLID)\n"
                        "root:setBackGroundColor(lkc3(40, 120, 60))\n"
                        "local button = Widget:create()\n"
                        "button:setName('button')\n"
                        "button:setTouchEnabled(true)\n"
                        "button:ignoreContentAdaptWithSize(false)\n"
                        "button:setSize(LKSize(100, 100))\n"
                        "button:setPosition(lkp(160, 240))\n"
                        "root:addChild(button)\n"
                        "group:addWidget(root)\n"
                        "button:addTouchEventListener(function(sender, event)\n"
                        "    print('widget ' .. sender:getName() .. ' ' .. event)\n"
                        "end)\n"
                        "scene:addChild(group)\n"
                        "LKDirector:sharedDirector():runWithScene(scene)\n";
    TemporaryFolder folder;
    std::string bundle
        = lark::testing::makeStartBundle(folder, "widgets", { { "logo_starter.appstart", start } });
    std::string script = outputPath("widget-touches.txt");
    std::ofstream(script) << "0.05 began 1 160 240\n0.1 ended 1 165 245\n"
                             "0.2 began 1 160 240\n0.25 moved 1 10 10\n0.3 ended 1 10 10\n";
    std::string shot = outputPath("widgets.png");
    ProgramRun run = runProgram({ "--headless", "--bundle", bundle, "--frames", "24", "--fixed-dt",
        "0.0166667", "--size", "320x480", "--touch-script", script, "--screenshot", shot });
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    size_t at = 0;
    for (const char* line :
        { "widget button 0", "widget button 2", "widget button 0", "widget button 1", "widget button 3" }) {
        at = run.out.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << run.out;
        ++at;
    }
    PNGPicture picture;
    ASSERT_TRUE(readPNGFile(shot, picture)) << shot;
    const unsigned char* px = picture.pixel(10, 10);
    EXPECT_EQ(std::vector<unsigned char>(px, px + 3), (std::vector<unsigned char> { 40, 120, 60 }));
}

// A control button with a script touch listener: the listener hears each touch after the button has
// sent its own events, also once the button is disabled and no longer takes touches itself.
TEST_F(HostProgramTest, ControlTouchListenersThroughTheHost)
{
    const char* start = "local scene = LKScene:create()\n"
                        "local button = LKControlButton:create()\n"
                        "button:setPreferredSize(LKSize(100, 100))\n"
                        "button:setPosition(lkp(160, 240))\n"
                        "scene:addChild(button)\n"
                        "button:addHandleOfControlEvent(function() print('control down') end,\n"
                        "    LKControlEventTouchDown)\n"
                        "button:addHandleOfControlEvent(function(name, sender)\n"
                        "    print('control up')\n"
                        "    sender:setEnabled(false)\n"
                        "end, LKControlEventTouchUpInside)\n"
                        "button:addNodeEventListener(NODE_TOUCH_EVENT, function(event)\n"
                        "    print('touch ' .. event.name .. ' ' .. button:getState())\n"
                        "    return true\n"
                        "end)\n"
                        "LKDirector:sharedDirector():runWithScene(scene)\n";
    TemporaryFolder folder;
    std::string bundle
        = lark::testing::makeStartBundle(folder, "controls", { { "logo_starter.appstart", start } });
    std::string script = outputPath("control-touches.txt");
    std::ofstream(script) << "0.05 began 1 160 240\n0.1 ended 1 162 242\n"
                             "0.2 began 1 160 240\n0.25 moved 1 150 230\n0.3 ended 1 150 230\n";
    ProgramRun run = runProgram({ "--headless", "--bundle", bundle, "--frames", "24", "--fixed-dt",
        "0.0166667", "--size", "320x480", "--touch-script", script });
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    size_t at = 0;
    for (const char* line : { "control down", "touch began 2", "control up", "touch ended 4", "touch began 4",
             "touch moved 4", "touch ended 4" }) {
        at = run.out.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << run.out;
        ++at;
    }
    EXPECT_EQ(run.out.find("control down", run.out.find("control up")), std::string::npos) << run.out;
}

TEST_F(HostProgramTest, WindowUnderAVirtualDisplay)
{
    if (system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    std::string shot = outputPath("window.png");
    unlink(shot.c_str());
    TemporaryFolder folder;
    ProgramRun run = runProgram(
        { "--frames", "3", "--size", "320x240", "--screenshot", shot, "--bundle", makeQuietBundle(folder) },
        { { "WAYLAND_DISPLAY", nullptr } }, { "xvfb-run", "-a" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    expectUniformPicture(shot, 320, 240, opaqueBlack);
}

// In a window the game that did not start stays on screen, as on a device; the log says why.
TEST_F(HostProgramTest, WindowedRunGoesOnWhenTheGameDoesNotStart)
{
    if (system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    TemporaryFolder folder;
    ProgramRun run
        = runProgram({ "--frames", "2", "--size", "16x16", "--bundle", folder.makeFolder("empty") },
            { { "WAYLAND_DISPLAY", nullptr } }, { "xvfb-run", "-a" });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("cannot load the start-up archive 'logo_starter.zip'"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.err.find("did not start"), std::string::npos) << run.err;
}

// A world's debug node on screen: a moving body in half-transparent red, a static one in grey.
TEST_F(HostProgramTest, PhysicsDebugNodeShowsTheWorld)
{
    std::string shot = outputPath("physics.png");
    unlink(shot.c_str());
    TemporaryFolder folder;
    const char* start = "local scene = LKScene:create()\n"
                        "local world = LKPhysicsWorld:create()\n"
                        "scene:addChild(world) scene:addChild(world:createDebugNode())\n"
                        "world:createCircleBody(1, 10):setPosition(40, 40)\n"
                        "world:createBoxBody(0, 20, 20):setPosition(120, 40)\n"
                        "world:start()\n"
                        "LKDirector:sharedDirector():runWithScene(scene)\n";
    ProgramRun run = runProgram({ "--headless", "--frames", "3", "--fixed-dt", "0.02", "--size", "160x80",
        "--screenshot", shot, "--bundle",
        lark::testing::makeStartBundle(folder, "bundle", { { "logo_starter.appstart", start } }) });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    PNGPicture picture;
    ASSERT_TRUE(readPNGFile(shot, picture)) << shot;
    // Rows from the top: y = 40 from the bottom is row 39 from the top. The circle is probed above
    // the line from its centre that shows its turn.
    const unsigned char* red = picture.pixel(40, 33);
    const unsigned char* grey = picture.pixel(120, 39);
    EXPECT_NEAR(128, red[0], 16);
    EXPECT_NEAR(0, red[1], 8);
    EXPECT_NEAR(64, grey[0], 16);
    EXPECT_NEAR(64, grey[1], 16);
}

// However a run ends (its frames, SIGTERM, or the scripts' os.exit), the worker threads still
// connecting or transferring are stopped and joined before the libraries' exit handlers run: a TLS
// library cleaned up under a transfer's thread crashes the process on its way out. A run keeps
// every kind of transfer busy, new ones starting every frame, or both loaders; many runs, side by side.
TEST_F(HostProgramTest, RunsEndCleanlyWhileWorkersAreBusy)
{
    UnansweringListener silent(SOMAXCONN);
    UnansweringListener full(0);
    ASSERT_NE(silent.port(), 0);
    ASSERT_NE(full.port(), 0);
    ASSERT_TRUE(full.takeLastPlace());
    // The package comes a byte a second: the updater is downloading when the run ends.
    lark::testing::HttpPeer peer(R"({"/version": {"body": "2"},
        "/package.zip": {"body": "x", "repeat": 100000, "trickle": [1, 1000]}})",
        lark::testing::HttpPeer::kTLS);
    ASSERT_TRUE(peer.started());

    // https requests and web sockets, plain and TLS, to both listeners, begun again every frame.
    const std::string transfers
        = withValues("sockets = {}\n"
                     "local function begin()\n"
                     "  for _, port in ipairs({ <FULL>, <SILENT> }) do\n"
                     "    local address = '127.0.0.1:' .. port .. '/x'\n"
                     "    LKHTTPRequest:createWithUrl(function() end, 'https://' .. address, 0):start()\n"
                     "    table.insert(sockets, WebSocket:create('ws://' .. address))\n"
                     "    table.insert(sockets, WebSocket:create('wss://' .. address))\n"
                     "  end\n"
                     "end\n"
                     "begin()\n"
                     // The updater downloading.
                     "LKUserDefault:sharedUserDefault():setStringForKey('LarkNetExtraCAFile', '<CA>')\n"
                     "updater = AssetsManager:new('<PACKAGE>', '<VERSION>', "
                     "LKFileUtils:sharedFileUtils():getWritablePath())\n"
                     "updater:registerScriptHandler(function(event) print('update ' .. event) end)\n"
                     "updater:update()\n",
            { { "<FULL>", std::to_string(full.port()) }, { "<SILENT>", std::to_string(silent.port()) },
                { "<CA>", lark::testing::TestCertificates::get().caFile },
                { "<PACKAGE>", peer.url("/package.zip") }, { "<VERSION>", peer.url("/version") } });
    // The game-server socket, connecting or connected and unanswered.
    auto gameServer = [](int port) {
        return withValues("local client = SocketClient:getInstance()\n"
                          "client:setServerIP('127.0.0.1') client:setServerPort(<PORT>)\n"
                          "client:Send(SocketRequest:create())\n",
            { { "<PORT>", std::to_string(port) } });
    };
    // The texture and armature loaders with work queued (a run that waited for it would end late,
    // not crash).
    const std::string loaders = "function begin() end\n"
                                "local cache = LKTextureCache:sharedTextureCache()\n"
                                "for i = 1, 8 do cache:addImageAsync('large.png', function() end) end\n"
                                "local armatures = LKArmatureDataManager:sharedArmatureDataManager()\n"
                                "for i = 1, 4 do armatures:addArmatureFileInfoAsync('large' .. i .. "
                                "'.ExportJson', function() end) end\n";
    // How a run ends: its frames run out, or the scripts send SIGTERM or call os.exit in frame 2.
    const struct {
        const char* name;
        const char* frames;
        const char* inFrameTwo;
    } endings[] = {
        { "frames", "2", "" },
        { "signal", "1000", "io.popen('kill -TERM $PPID'):read('*a')" },
        { "exit", "1000", "os.exit(0)" },
    };
    const struct {
        std::string name;
        std::string start;
        int runs;
    } scenarios[] = {
        { "connecting", transfers + gameServer(full.port()), 3 },
        { "unanswered", transfers + gameServer(silent.port()), 3 },
        { "loading", loaders, 2 },
    };

    TemporaryFolder folder;
    // A large image and large exports keep the loaders busy.
    std::vector<unsigned char> pixels(512 * 512 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7 % 251);
    const std::string image = fixtures::makeRgbaPng(512, 512, pixels);
    std::string exportJson
        = "{\"armature_data\": [], \"animation_data\": [], \"texture_data\": [], \"numbers\": [";
    for (int i = 0; i < 200000; ++i)
        exportJson += std::to_string(i) + ",";
    exportJson += "0]}";

    // A few runs side by side: more would only wait for the cores.
    constexpr size_t kSideBySide = 4;
    struct Run {
        std::string what;
        StartedRun started;
    };
    std::deque<Run> running;
    auto finishOldest = [&running] {
        const Run& run = running.front();
        SCOPED_TRACE(run.what);
        const ProgramRun finished = finishProgram(run.started);
        // 0 as documented for all three; a crash would be 128 and its signal.
        EXPECT_EQ(finished.exitCode, 0) << finished.out << finished.err;
#ifndef __SANITIZE_ADDRESS__
        // Every worker ended within the run end's limit. Under the sanitizers OpenSSL's work for a
        // transfer (loading the CA certificates) can take longer; such a run ends without its exit
        // handlers.
        EXPECT_EQ(finished.err.find("did not stop"), std::string::npos) << finished.err;
#endif
        running.pop_front();
    };
    int index = 0;
    for (const auto& ending : endings) {
        for (const auto& scenario : scenarios) {
            const std::string name = scenario.name + "-" + ending.name;
            const std::string start = scenario.start
                + withValues("local frames = 0\n"
                             "LKDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()\n"
                             "  frames = frames + 1\n"
                             "  begin()\n"
                             "  if frames == 2 then <ENDING> end\n"
                             "end, 0, false)\n",
                    { { "<ENDING>", ending.inFrameTwo } });
            const std::string bundle
                = lark::testing::makeStartBundle(folder, name, { { "logo_starter.appstart", start } });
            folder.write(name + "/res/large.png", image);
            for (int i = 1; i <= 4; ++i)
                folder.write(name + "/res/large" + std::to_string(i) + ".ExportJson", exportJson);
            for (int i = 0; i < scenario.runs; ++i) {
                if (running.size() == kSideBySide)
                    finishOldest();
                const std::string documents = folder.makeFolder("documents" + std::to_string(index++));
                running.push_back({ name + " #" + std::to_string(i),
                    startProgram(name + "-" + std::to_string(i) + "-",
                        { "--headless", "--frames", ending.frames, "--fixed-dt", "0.02", "--size", "8x8",
                            "--bundle", bundle, "--documents", documents }) });
            }
        }
    }
    while (!running.empty())
        finishOldest();
}

} // namespace

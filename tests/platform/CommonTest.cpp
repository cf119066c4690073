/*
 * Tests the logging and alert helpers by capturing standard output through gtest. LKLog formats
 * its arguments, prefixes "Lark: ", adds a newline and keeps at most 16383 characters of the
 * message. LKLuaLog prints its text as given, without formatting. Past 16384 characters it prints
 * a size warning first and then the first 16384 characters. Lines logged from several threads must
 * come out unmixed. LKMessageBox logs each alert and keeps the last one, with a count of alerts
 * shown so far.
 */
#include "platform/LKCommon.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace lark;

namespace {

TEST(LogTest, LogPrintsPrefixedFormattedLine)
{
    ::testing::internal::CaptureStdout();
    // The format is applied: 3 and "intro" fill "%d" and "%s", giving "frame 3 of intro".
    LKLog("frame %d of %s", 3, "intro");
    // An empty message still yields the prefix and a newline.
    LKLog("%s", "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Lark: frame 3 of intro\nLark: \n");
}

TEST(LogTest, LogCutsMessageToBuffer)
{
    // Lengths just under, at and well past the limit; each one prints 16383 characters at most.
    const struct {
        size_t length;
        size_t printed;
    } cases[] = { { 16383, 16383 }, { 16384, 16383 }, { 20000, 16383 } };
    for (const auto& c : cases) {
        std::string message(c.length, 'm');
        // A 'z' at the end shows whether the tail survived: for 16383 it must be printed, for
        // 16384 and 20000 it must be cut off.
        message.back() = 'z';
        ::testing::internal::CaptureStdout();
        LKLog("%s", message.c_str());
        std::string out = ::testing::internal::GetCapturedStdout();
        // The length is streamed so a failure names its case.
        EXPECT_EQ(out, "Lark: " + message.substr(0, c.printed) + "\n") << c.length;
    }
}

TEST(LogTest, LuaLogPrintsShortTextWhole)
{
    ::testing::internal::CaptureStdout();
    // The text is not a format: "%d" comes out literally.
    LKLuaLog("[0.25] hello %d");
    // A null text prints an empty line after the prefix.
    LKLuaLog(nullptr);
    // 16384 characters still print whole, one more than LKLog keeps.
    std::string text(16384, 'a');
    LKLuaLog(text.c_str());
    EXPECT_EQ(
        ::testing::internal::GetCapturedStdout(), "Lark: [0.25] hello %d\nLark: \nLark: " + text + "\n");
}

TEST(LogTest, LuaLogCutsLongTextAfterWarning)
{
    std::string text(20000, 'b');
    // Index 16383 is the last character kept, so the 'c' must appear at the end of the cut text.
    text[16383] = 'c';
    ::testing::internal::CaptureStdout();
    LKLuaLog(text.c_str());
    // The warning carries the prefix, and the cut text follows it with no prefix of its own. The
    // sizes are in units of 1024: 16384 / 1024 = 16.00 and 20000 / 1024 = 19.53.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
        "Lark: Lark: [WARNING] log too long, max size is 16.00KB, actual size is 19.53KB\n"
            + text.substr(0, 16384) + "\n");
}

// Lines logged from several threads at once come out whole.
TEST(LogTest, ConcurrentLinesStayWhole)
{
    // Four threads of 50 lines each give 200 distinct lines, since each one carries its thread and
    // line number.
    const int threads = 4;
    const int lines = 50;
    ::testing::internal::CaptureStdout();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            // Filler of 200, 250, 300 or 350 copies of 'a' to 'd', so a line mixed from two
            // threads cannot match any expected line.
            std::string filler(200 + t * 50, static_cast<char>('a' + t));
            for (int i = 0; i < lines; ++i)
                LKLog("%d %d %s", t, i, filler.c_str());
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    std::istringstream out(::testing::internal::GetCapturedStdout());

    // Comparing sets ignores the order in which threads interleave but still catches any split or
    // merged line.
    std::set<std::string> expected;
    for (int t = 0; t < threads; ++t) {
        std::string filler(200 + t * 50, static_cast<char>('a' + t));
        for (int i = 0; i < lines; ++i)
            expected.insert("Lark: " + std::to_string(t) + " " + std::to_string(i) + " " + filler);
    }
    std::set<std::string> seen;
    std::string line;
    while (std::getline(out, line))
        seen.insert(line);
    EXPECT_EQ(seen, expected);
}

TEST(MessageBoxTest, KeepsAndLogsLastAlert)
{
    // The shown count is process-wide, so it is checked relative to its value at the start.
    unsigned int before = LKLastMessageBox().shownCount;
    // With both given, the title comes before the message. With one given, it stands alone. With
    // neither, only the tag is logged.
    const struct {
        const char* message;
        const char* title;
        const char* logged;
    } cases[] = {
        { "Could not load map", "Error", "Lark: [MessageBox] Error: Could not load map\n" },
        { "No title here", nullptr, "Lark: [MessageBox] No title here\n" },
        { nullptr, "Only a title", "Lark: [MessageBox] Only a title\n" },
        { nullptr, nullptr, "Lark: [MessageBox]\n" },
    };
    unsigned int shown = before;
    for (const auto& c : cases) {
        ::testing::internal::CaptureStdout();
        LKMessageBox(c.message, c.title);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.logged);
        LKMessageBoxRecord last = LKLastMessageBox();
        // Each call raises the count by exactly one.
        EXPECT_EQ(last.shownCount, ++shown);
        // A null field stays null in the record rather than becoming an empty string.
        if (c.message)
            EXPECT_STREQ(last.message, c.message);
        else
            EXPECT_EQ(last.message, nullptr);
        if (c.title)
            EXPECT_STREQ(last.title, c.title);
        else
            EXPECT_EQ(last.title, nullptr);
    }
}

} // namespace

/*
 * Checks how touch scripts are parsed and played back. Each line holds SECONDS and a PHASE,
 * followed by ID X Y for every touch. Parsing turns the lines into events sorted by time, and
 * deliverDue then hands each event out once the given clock reaches its time. The tests cover
 * comments, blank lines, stray whitespace, a stable order for equal times, microsecond times, the
 * finished state, an error text naming the line and the field at fault, and load failures.
 */
#include "TouchScript.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace lark::host;

namespace {

TEST(TouchScriptTest, ReadsEventsInTimeOrder)
{
    TouchScript script;
    std::string error;
    // The lines come out of time order, and include a comment, a blank line, leading spaces and a
    // trailing tab, all of which the parser must skip or tolerate.
    ASSERT_TRUE(script.parse("# a tap and a two-finger drag\n"
                             "\n"
                             "0.5 ended 1 12 34\n"
                             "0 began 1 10 20.5\n"
                             "   0.25   moved 1 11 21\t\n"
                             "0.5 began 2 -1 1e2 3 4 5\n"
                             "0.75 cancelled 2 0 0 3 0 0\n",
        error))
        << error;
    const auto& events = script.events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].time, 0);
    EXPECT_EQ(events[0].phase, TouchPhase::kBegan);
    ASSERT_EQ(events[0].touches.size(), 1u);
    EXPECT_EQ(events[0].touches[0].id, 1);
    EXPECT_FLOAT_EQ(events[0].touches[0].x, 10.0f);
    EXPECT_FLOAT_EQ(events[0].touches[0].y, 20.5f);
    // Times are stored in microseconds: 0.25 seconds becomes 250000.
    EXPECT_EQ(events[1].time, 250000);
    EXPECT_EQ(events[1].phase, TouchPhase::kMoved);
    // Events of the same time keep the order of the file.
    EXPECT_EQ(events[2].time, 500000);
    EXPECT_EQ(events[2].phase, TouchPhase::kEnded);
    EXPECT_EQ(events[3].time, 500000);
    EXPECT_EQ(events[3].phase, TouchPhase::kBegan);
    ASSERT_EQ(events[3].touches.size(), 2u);
    // Values such as -1 and 1e2 are accepted as positions; 1e2 reads as 100.
    EXPECT_FLOAT_EQ(events[3].touches[0].x, -1.0f);
    EXPECT_FLOAT_EQ(events[3].touches[0].y, 100.0f);
    EXPECT_EQ(events[3].touches[1].id, 3);
    EXPECT_EQ(events[4].phase, TouchPhase::kCancelled);
}

TEST(TouchScriptTest, DeliversEachEventOnceWhenItsTimeHasCome)
{
    TouchScript script;
    std::string error;
    ASSERT_TRUE(script.parse("0 began 1 0 0\n0.05 moved 1 1 1\n0.05 moved 1 2 2\n0.1 ended 1 2 2\n", error));
    std::vector<int64_t> delivered;
    auto collect = [&](const TouchEvent& event) { delivered.push_back(event.time); };
    // Each call delivers every event not yet delivered whose time is at or before the given clock.
    script.deliverDue(0, collect);
    EXPECT_EQ(delivered, (std::vector<int64_t> { 0 }));
    // 49999 lies just under 0.05 seconds, so nothing new is delivered.
    script.deliverDue(49999, collect);
    EXPECT_EQ(delivered.size(), 1u);
    script.deliverDue(50000, collect);
    EXPECT_EQ(delivered, (std::vector<int64_t> { 0, 50000, 50000 }));
    EXPECT_FALSE(script.finished());
    script.deliverDue(1000000, collect);
    // Calling again with the same clock delivers nothing twice.
    script.deliverDue(1000000, collect);
    EXPECT_EQ(delivered.size(), 4u);
    EXPECT_TRUE(script.finished());
}

TEST(TouchScriptTest, EmptyScriptIsFinished)
{
    TouchScript script;
    std::string error;
    // A script with only comments and blank lines has no events and counts as finished at once.
    ASSERT_TRUE(script.parse("# nothing\n\n", error));
    EXPECT_TRUE(script.events().empty());
    EXPECT_TRUE(script.finished());
}

TEST(TouchScriptTest, BadLinesNameTheLineAndTheFault)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        { "0 began 1 2\n", "line 1: expected SECONDS PHASE followed by ID X Y for each touch" },
        { "0 began\n", "line 1: expected SECONDS PHASE followed by ID X Y for each touch" },
        { "0 began 1 2 3 4\n", "line 1: expected SECONDS PHASE followed by ID X Y for each touch" },
        { "# ok\n0 began 1 2 3\nsoon began 1 2 3\n", "line 3: 'soon' is not a time from 0 to 86400 seconds" },
        { "-1 began 1 2 3\n", "line 1: '-1' is not a time from 0 to 86400 seconds" },
        { "nan began 1 2 3\n", "line 1: 'nan' is not a time from 0 to 86400 seconds" },
        { "1e30 began 1 2 3\n", "line 1: '1e30' is not a time from 0 to 86400 seconds" },
        { "0 pressed 1 2 3\n", "line 1: 'pressed' is not one of began, moved, ended, cancelled" },
        { "0 began one 2 3\n", "line 1: 'one' is not a touch id" },
        { "0 began 99999999999 2 3\n", "line 1: '99999999999' is not a touch id" },
        { "0 began 1 2 y\n", "line 1: '2 y' is not a position" },
        { "0 began 1 inf 3\n", "line 1: 'inf 3' is not a position" },
        { "0 began 1 2 1e20\n", "line 1: '2 1e20' is not a position" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TouchScript script;
        std::string error;
        EXPECT_FALSE(script.parse(c.text, error));
        EXPECT_EQ(error, c.error);
        // A failed parse keeps no events, not even those from valid lines before the bad one.
        EXPECT_TRUE(script.events().empty());
    }
}

TEST(TouchScriptTest, MissingFileSaysWhy)
{
    TouchScript script;
    std::string error;
    EXPECT_FALSE(script.load("/nonexistent/touches.txt", error));
    // A missing file reports the system's own error text. Loading a directory such as "/" also
    // fails with some message.
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(script.load("/", error));
    EXPECT_FALSE(error.empty());
}

} // namespace

// The record of failed loads: once per kind and name, and bounded.

#include "platform/LKLoadFailureLog.h"

#include <gtest/gtest.h>

#include <string>

using lark::LKLoadFailureLog;

namespace {

TEST(LoadFailureLogTest, EachNameOfEachKindFailsFirstOnce)
{
    LKLoadFailureLog::reset();
    EXPECT_TRUE(LKLoadFailureLog::firstFailure("image", "a.png"));
    EXPECT_FALSE(LKLoadFailureLog::firstFailure("image", "a.png"));
    EXPECT_TRUE(LKLoadFailureLog::firstFailure("sound", "a.png"));
    EXPECT_TRUE(LKLoadFailureLog::firstFailure("image", "b.png"));
    // Kind and name do not run into each other.
    EXPECT_TRUE(LKLoadFailureLog::firstFailure("ima", "ge\na.png"));
    LKLoadFailureLog::reset();
    EXPECT_TRUE(LKLoadFailureLog::firstFailure("image", "a.png"));
}

// Names made up every frame stop being remembered, and logged, past the bound: one line says so.
TEST(LoadFailureLogTest, TheRecordIsBounded)
{
    LKLoadFailureLog::reset();
    for (size_t i = 0; i < LKLoadFailureLog::kMaxRemembered; ++i)
        ASSERT_TRUE(LKLoadFailureLog::firstFailure("image", std::to_string(i)));
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(LKLoadFailureLog::firstFailure("image", "one more"));
    LKLoadFailureLog::report("Owner", "image", "and another", [] { return "reason"; });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
        "Lark: 4096 files failed to load; further failures are not logged\n");
    LKLoadFailureLog::reset();
    ::testing::internal::CaptureStdout();
    LKLoadFailureLog::report("Owner", "image", "and another", [] { return "reason"; });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
        "Lark: Owner: cannot load the image 'and another': reason\n");
}

} // namespace

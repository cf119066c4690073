/*
 * Checks plistBoolValue, which reads booleans, numbers and strings as true or false by their own
 * content. For null, dictionaries, arrays, data and dates it gives the caller's fallback, which is
 * false by default.
 */
#include "platform/PlistValue.h"

#include <gtest/gtest.h>

#include <string>

using namespace lark;

namespace {

TEST(PlistBoolValueTest, ScalarsReadAsThePlatformReadsABoolean)
{
    struct Case {
        const char* what;
        PlistValue value;
        bool expected;
    } cases[] = {
        { "true", PlistValue::boolean(true), true },
        { "false", PlistValue::boolean(false), false },
        { "integer", PlistValue::integer(-3), true },
        { "zero", PlistValue::integer(0), false },
        { "real", PlistValue::real(0.25), true },
        { "real zero", PlistValue::real(0.0), false },
        { "YES", PlistValue::string("YES"), true },
        { "t", PlistValue::string("t"), true },
        { "blanks, sign and zeros before a digit", PlistValue::string(" \t\r\n-007"), true },
        { "zeros only", PlistValue::string("000"), false },
        { "sign only", PlistValue::string("-"), false },
        { "two signs", PlistValue::string("--1"), false },
        { "NO", PlistValue::string("NO"), false },
        { "empty", PlistValue::string(""), false },
        { "NUL before a digit", PlistValue::string(std::string("\0" "1", 2)), false },
    };
    for (const Case& c : cases) {
        // Among strings, YES, t and a non-zero digit after blanks, one sign and zeros read true;
        // two signs, zeros only, NO, empty or a NUL ahead of the digit read false.
        EXPECT_EQ(plistBoolValue(&c.value), c.expected) << c.what;
        // A scalar gives its own reading whatever the fallback.
        EXPECT_EQ(plistBoolValue(&c.value, true), c.expected) << c.what;
    }
}

TEST(PlistBoolValueTest, NullAndOtherKindsGiveTheFallback)
{
    const PlistValue others[] = { PlistValue::dictionary(), PlistValue::array(), PlistValue::data("1"),
        PlistValue::date(1.0) };
    for (const PlistValue& value : others) {
        EXPECT_FALSE(plistBoolValue(&value));
        // With fallback true the same values read true, so the fallback alone decides.
        EXPECT_TRUE(plistBoolValue(&value, true));
    }
    EXPECT_FALSE(plistBoolValue(nullptr));
    EXPECT_TRUE(plistBoolValue(nullptr, true));
}

} // namespace

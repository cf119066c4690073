/*
 * Tests clampToInt, which turns a double into an int, and intValueOf, which reads an int out of
 * boxed numbers. The cases pin truncation toward zero, saturation at INT_MIN and INT_MAX, and 0
 * for NaN, null and text.
 */
#include "base/LKAutoreleasePool.h"
#include "base/LKBool.h"
#include "base/LKDouble.h"
#include "base/LKFloat.h"
#include "base/LKInteger.h"
#include "base/LKNumberValue.h"
#include "base/LKString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace lark;

namespace {

TEST(NumberValueTest, ClampToIntTruncatesAndHoldsTheRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int expected;
    } cases[] = {
        { 0.0, 0 },
        { 2.9, 2 },
        { -2.9, -2 },
        { 2147483646.5, INT_MAX - 1 },
        { 2147483647.0, INT_MAX },
        { 1e20, INT_MAX },
        { inf, INT_MAX },
        { -2147483648.0, INT_MIN },
        { -1e20, INT_MIN },
        { -inf, INT_MIN },
        { std::nan(""), 0 },
    };
    // 2147483646.5 truncates to INT_MAX - 1 rather than rounding up, and infinities saturate like
    // any value out of range.
    for (const Case& c : cases)
        EXPECT_EQ(clampToInt(c.value), c.expected) << c.value;
}

TEST(NumberValueTest, IntValueOfReadsBoxedNumbersOnly)
{
    // The cases are built with create, so a pool is pushed for them and purged at the end.
    LKPoolManager::sharedPoolManager()->push();
    struct Case {
        const char* what;
        LKObject* object;
        int expected;
    } cases[] = {
        { "integer", LKInteger::create(-7), -7 },
        { "float", LKFloat::create(3.75f), 3 },
        { "negative float", LKFloat::create(-3.75f), -3 },
        { "double", LKDouble::create(12.5), 12 },
        { "double beyond int", LKDouble::create(1e12), INT_MAX },
        { "double not a number", LKDouble::create(std::nan("")), 0 },
        { "true", LKBool::create(true), 1 },
        { "false", LKBool::create(false), 0 },
        // Text is not a number here: readers that take numbers as text read it themselves.
        { "string", LKString::create("42"), 0 },
        { "null", nullptr, 0 },
    };
    // A float or double is truncated toward zero, 1e12 saturates at INT_MAX, true reads as 1, and
    // a numeric string reads as 0.
    for (const Case& c : cases)
        EXPECT_EQ(intValueOf(c.object), c.expected) << c.what;
    LKPoolManager::purgePoolManager();
}

} // namespace

/*
 * Checks how strings are parsed into points, sizes and rectangles. A pair is two numbers in
 * braces; whitespace and scientific notation are allowed, and text before the first brace is
 * skipped. Any malformed input gives the zero value.
 */
#include "lark.h"

#include <gtest/gtest.h>

using namespace lark;

namespace {

// One table serves both points and sizes, since both parse the same "{first,second}" form.
struct PairCase {
    const char* text;
    float first, second;
};

// Text after a valid closing brace is ignored, as in "{1,2}}". A stray brace before the pair, a
// missing or extra number, an empty component, or a missing brace all give zeros.
const PairCase kPairCases[] = {
    { "{3,4}", 3, 4 },
    { "{ 1.5 , -2 }", 1.5f, -2 },
    { "x{1,2}y", 1, 2 },
    { "{1e3,2.5e-1}", 1000, 0.25f },
    { "{1,2}}", 1, 2 },
    { "{a,b}", 0, 0 },
    { "{3}", 0, 0 },
    { "{3,4,5}", 0, 0 },
    { "{,4}", 0, 0 },
    { "{3,}", 0, 0 },
    { "{}", 0, 0 },
    { "}{1,2}", 0, 0 },
    { "{{1,2}", 0, 0 },
    { "{1,2", 0, 0 },
    { "1,2}", 0, 0 },
    { "", 0, 0 },
};

TEST(GeometryStringTest, PointFromString)
{
    for (const PairCase& c : kPairCases) {
        const LKPoint p = LKPointFromString(c.text);
        EXPECT_EQ(p.x, c.first) << '"' << c.text << '"';
        EXPECT_EQ(p.y, c.second) << '"' << c.text << '"';
    }
    EXPECT_TRUE(LKPointFromString(nullptr).equals(LKPointZero));
}

TEST(GeometryStringTest, SizeFromString)
{
    for (const PairCase& c : kPairCases) {
        const LKSize s = LKSizeFromString(c.text);
        EXPECT_EQ(s.width, c.first) << '"' << c.text << '"';
        EXPECT_EQ(s.height, c.second) << '"' << c.text << '"';
    }
    EXPECT_TRUE(LKSizeFromString("{10,20}").equals(LKSize(10, 20)));
    EXPECT_TRUE(LKSizeFromString(nullptr).equals(LKSizeZero));
}

TEST(GeometryStringTest, RectFromString)
{
    // A rectangle is "{{x,y},{w,h}}" with the two pairs separated by a comma; any fault in either
    // pair or in the outer braces gives the zero rectangle.
    const struct {
        const char* text;
        LKRect expected;
    } cases[] = {
        { "{{1,2},{3,4}}", { 1, 2, 3, 4 } },
        { "{ {1.5, 2} , {3,-4} }", { 1.5f, 2, 3, -4 } },
        { "rect {{0,0},{960,640}} end", { 0, 0, 960, 640 } },
        { "{{1,2},{3,4}", {} },
        { "{{1,2}{3,4}}", {} },
        { "{{1,2},{3}}", {} },
        { "{{1,2,3},{4,5}}", {} },
        { "{{1,2},{,4}}", {} },
        { "}}}{", {} },
        { "{1,2},{3,4}}", {} },
        { "", {} },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(LKRectFromString(c.text).equals(c.expected)) << '"' << c.text << '"';
    EXPECT_TRUE(LKRectFromString(nullptr).equals(LKRectZero));
}

} // namespace

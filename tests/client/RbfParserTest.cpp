/*
 * Tests a rich-text parser. It first reads '^'-separated "$Key$=value" attributes into an
 * sRbfContent. It then cuts the text into styled runs at "<prop ...>" tags, splits rows at line
 * breaks, and wraps runs into rows no wider than the locked width. Character sizes come from a
 * measure function the parser is given. The stub used here makes every width and height a round,
 * predictable number.
 */
#include "client/RbfParser.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using lark::LKSize;

namespace {

// Characters measure 10 wide, "W" 50, a multi-byte character 20; a character is as tall as its font
// size plus 2, and "j" half a point more.
LKSize stubMeasure(const std::string& character, const std::string&, int fontSize)
{
    // "W" is checked first. Any other string longer than one byte, as a multi-byte UTF-8 character
    // is, measures 20.
    float width = character == "W" ? 50 : character.size() > 1 ? 20 : 10;
    // At the default size of 14, a character is 16 tall and "j" is 16.5.
    float height = static_cast<float>(fontSize) + (character == "j" ? 2.5f : 2.0f);
    return LKSize(width, height);
}

// A row as text: its runs joined by "|", e.g. "ab|cd".
std::string rowText(const srbRowElement& row)
{
    std::string text;
    // An empty run still adds its bar, so a row "abc" followed by an empty run reads "abc|".
    for (size_t i = 0; i < row.elements.size(); ++i)
        text += (i ? "|" : "") + row.elements[i]->text;
    return text;
}

std::vector<std::string> rowsOf(RbfParser& parser)
{
    std::vector<std::string> rows;
    for (const auto& row : *parser.getRowElement())
        rows.push_back(rowText(*row));
    return rows;
}

struct StubParser : RbfParser {
    // Installed in the constructor, so every parse and re-parse in these tests measures with the
    // stub.
    StubParser() { setMeasure(stubMeasure); }
};

TEST(RbfParserTest, AttributesFillTheContent)
{
    const struct {
        const char* content;
        float lockWidth, lockHeight, rowSpace;
        bool locked;
        const char* fontName;
        const char* text;
    } cases[] = {
        { "", 200, 100, 0, true, "STHeiti-Medium", "" },
        { "$LockWidth$=300^$IsLockHeight$=false^$Text$=Hello", 300, 100, 0, false, "STHeiti-Medium", "Hello" },
        { "$LockWidth$=300^$Text$=x^$LockWidth$=100", 100, 100, 0, true, "STHeiti-Medium", "x" },
        { "$IsLockHeight$=untrue", 200, 100, 0, true, "STHeiti-Medium", "" },
        { "$IsLockHeight$", 200, 100, 0, false, "STHeiti-Medium", "" },
        { "$LockHeight$= -40px^$RowSpace$=+7^$FontName$=Arial", 200, -40, 7, true, "Arial", "" },
        { "$LockWidth$^$FontName$^$Text$", 0, 100, 0, true, "", "" },
        { "$LockWidth$=wide^junk^^", 0, 100, 0, true, "STHeiti-Medium", "" },
        { "$Text$=a=b", 200, 100, 0, true, "STHeiti-Medium", "a=b" },
        // A text that names a key listed above it is read as that key.
        { "$Text$=set $RowSpace$ to 9", 200, 100, 0, true, "STHeiti-Medium", "" },
        { "$LockWidth$=99999999999", 2147483647.0f, 100, 0, true, "STHeiti-Medium", "" },
    };
    for (const auto& c : cases) {
        StubParser parser;
        // This shows that parsing replaces the text: even empty content leaves "" in place of
        // "left over".
        parser.getRbfContent()->text = "left over";
        parser.parseRbf(c.content);
        const sRbfContent& content = *parser.getRbfContent();
        EXPECT_EQ(content.lockWidth, c.lockWidth) << c.content;
        EXPECT_EQ(content.lockHeight, c.lockHeight) << c.content;
        EXPECT_EQ(content.rowSpace, c.rowSpace) << c.content;
        EXPECT_EQ(content.IsLockHeight, c.locked) << c.content;
        EXPECT_EQ(content.fontName, c.fontName) << c.content;
        EXPECT_EQ(content.text, c.text) << c.content;
    }
}

TEST(RbfParserTest, PropTagsStyleTheRunsAfterThem)
{
    StubParser parser;
    // Prop fields are separated by '-' in the order colour, font size, font name, vertical and
    // horizontal alignment. So "1-2" in the second tag means centre and right. The first tag has
    // no name field and keeps the default font.
    auto runs = parser.parseRbfText2Elment("<prop ff00ff00-20>Hi<prop ffffffff-14-Arial-1-2>there");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]->text, "Hi");
    EXPECT_EQ(runs[0]->argb, 0xFF00FF00u);
    EXPECT_EQ(runs[0]->fontSize, 20);
    EXPECT_EQ(runs[0]->fontName, "STHeiti-Medium");
    EXPECT_EQ(runs[1]->text, "there");
    EXPECT_EQ(runs[1]->fontName, "Arial");
    EXPECT_EQ(runs[1]->vAlignment, rbfVerticalAlignment_center);
    EXPECT_EQ(runs[1]->hAlignment, rbfHorizontalAlignment_right);

    const struct {
        const char* text;
        std::vector<std::string> runs;
        unsigned int firstColor;
    } cases[] = {
        { "<prop ffff0000>Red<prop ff0000ff>Blue", { "Red", "Blue" }, 0xFFFF0000 },
        { "<prop ff0000>Red", { "Red" }, 0x00FF0000 },
        { "<b>x", { "x" }, 0xFFFFFFFF },
        { "a<b>x", { "a<b>x" }, 0xFFFFFFFF },
        { "<prop ffffffff-14-a-0-0-9-9>x", { "x" }, 0xFFFFFFFF },
        { "<prop", { "" }, 0xFFFFFFFF }, // a first tag without '>' empties its run
        { "a<prop ff>b", { "a", "b" }, 0xFFFFFFFF },
        { "a<prop ff", { "a<prop ff" }, 0xFFFFFFFF }, // unterminated later: literal text
        { "<prop 1-2-3-4-5>", { "" }, 0x1 },
        { "<prop FF-00FF-zz>x", { "x" }, 0xFF },
        { "<prop 123456789>x", { "x" }, 0x23456789 }, // the last eight digits
        { "<prop f f g-1>x", { "x" }, 0xFF }, // blanks and other characters are skipped
        // Every '<' whose body reaches a "prop" starts a segment; a lone '<' has no text.
        { "<<<<prop>a", { "", "", "", "a" }, 0xFFFFFFFF },
        { "", {}, 0 },
    };
    for (const auto& c : cases) {
        auto got = parser.parseRbfText2Elment(c.text);
        std::vector<std::string> texts;
        for (const auto& run : got)
            texts.push_back(run->text);
        EXPECT_EQ(texts, c.runs) << c.text;
        if (!got.empty()) {
            EXPECT_EQ(got[0]->argb, c.firstColor) << c.text;
        }
    }

    auto defaults = parser.parseRbfText2Elment("<prop --->x");
    ASSERT_EQ(defaults.size(), 1u);
    // "<prop --->" leaves a blank colour field, which reads as 0, while its empty size field keeps
    // 14.
    EXPECT_EQ(defaults[0]->argb, 0u) << "a colour field of one blank reads as 0";
    EXPECT_EQ(defaults[0]->fontSize, 14) << "empty fields keep their defaults";
    auto fields = parser.parseRbfText2Elment("<prop ffffffff-x-Serif-7>y");
    EXPECT_EQ(fields[0]->fontSize, 0);
    EXPECT_EQ(fields[0]->fontName, "Serif");
    // Vertical alignment is kept without a range check, so 7 stays 7.
    EXPECT_EQ(fields[0]->vAlignment, static_cast<rbfVerticalAlignment>(7));
}

TEST(RbfParserTest, RowBreaksSplitRuns)
{
    const struct {
        const char* text;
        std::vector<std::string> rows;
    } cases[] = {
        { "a/nb", { "a", "b" } },
        { "a\nb", { "a", "b" } },
        { "a\r\nb", { "a", "b" } },
        { "a/n/nb", { "a", "", "b" } },
        { "/nb", { "", "b" } },
        { "ab/", { "ab/" } },
        { "<prop ff>\r", { "\r" } }, // a run of carriage returns only stays as it is
        { "x<prop ff>/n<prop ff>y", { "x", "y" } },
    };
    for (const auto& c : cases) {
        StubParser parser;
        parser.parseRbf(std::string("$Text$=") + c.text);
        EXPECT_EQ(rowsOf(parser), c.rows) << c.text;
    }

    StubParser parser;
    parser.parseRbf("$Text$=<prop ff-20>a/n/nb/nj");
    const vecRbRowElement& rows = *parser.getRowElement();
    ASSERT_EQ(rows.size(), 4u);
    // A font size of 20 makes each character 22 tall.
    EXPECT_EQ(rows[0]->height, 22);
    EXPECT_EQ(rows[1]->height, 22) << "an empty row is as tall as the one above";
    // "j" measures 22.5 and is stored as 22.
    EXPECT_EQ(rows[3]->height, 22) << "heights are cut to whole numbers";
    StubParser leading;
    leading.parseRbf("$Text$=/nb");
    // A row that opens the text has nothing above it to copy, so its height is 0.
    EXPECT_EQ((*leading.getRowElement())[0]->height, 0);
}

TEST(RbfParserTest, RunsWrapAtTheLockedWidth)
{
    StubParser parser;
    parser.parseRbf("$Text$=abc");
    ASSERT_EQ(rowsOf(parser), std::vector<std::string>({ "abc" }));
    const sRbText& run = *(*parser.getRowElement())[0]->elements[0];
    // Three characters of 10 give a width of 30, and the default size 14 plus 2 gives a height of
    // 16.
    EXPECT_EQ(run.size.width, 30);
    EXPECT_EQ(run.size.height, 16);

    const struct {
        const char* content;
        std::vector<std::string> rows;
    } cases[] = {
        { "$LockWidth$=30^$Text$=abc", { "abc" } }, // ending exactly at the width stays
        { "$LockWidth$=30^$Text$=abcd", { "abc", "d" } },
        { "$LockWidth$=25^$Text$=abcdefg", { "ab", "cd", "ef", "g" } },
        { "$LockWidth$=30^$Text$=ab<prop ff>cd", { "ab|c", "d" } },
        // The next run's first character does not fit: an empty head stays behind.
        { "$LockWidth$=30^$Text$=abc<prop ff>de", { "abc|", "de" } },
        // Wider than the box: alone on its row.
        { "$LockWidth$=30^$Text$=aWb", { "a", "W", "b" } },
        { "$LockWidth$=30^$Text$=W", { "W" } },
        { "$LockWidth$=0^$Text$=abc", { "a", "b", "c" } },
        { "$LockWidth$=-5^$Text$=ab", { "a", "b" } },
        { "$LockWidth$=40^$Text$=\xE4\xBD\xA0\xE5\xA5\xBD\xE5\x90\x97", { "\xE4\xBD\xA0\xE5\xA5\xBD", "\xE5\x90\x97" } },
        // Not UTF-8: one byte per character.
        { "$LockWidth$=20^$Text$=\xE4\xBDx", { "\xE4\xBD", "x" } },
        { "$LockWidth$=20^$Text$=\xFF\x80\x80", { "\xFF\x80", "\x80" } },
    };
    for (const auto& c : cases) {
        StubParser wrap;
        wrap.parseRbf(c.content);
        EXPECT_EQ(rowsOf(wrap), c.rows) << c.content;
    }
}

TEST(RbfParserTest, RowsTakeTheAlignmentOfTheirLastWholeRun)
{
    StubParser parser;
    // The field order is colour, size, empty name, vertical, then horizontal. So "0-1" is top and
    // centre, and "2-2" sets both to 2.
    parser.parseRbf("$LockWidth$=30^$Text$=<prop ff-14--0-1>ab<prop ff-14--2-2>cdef/n<prop ff-14--0-1>x");
    const vecRbRowElement& rows = *parser.getRowElement();
    ASSERT_EQ(rowsOf(parser), std::vector<std::string>({ "ab|c", "def", "x" }));
    EXPECT_EQ(rows[0]->hAlignment, rbfHorizontalAlignment_center) << "the overflowing run does not change it";
    EXPECT_EQ(rows[1]->hAlignment, rbfHorizontalAlignment_right);
    EXPECT_EQ(rows[2]->hAlignment, rbfHorizontalAlignment_center);
    // "c" is the part of "cdef" that fit into the first row.
    EXPECT_EQ(rows[0]->elements[1]->size.width, 10);
    // An overflowing character still raises the row it does not enter.
    StubParser tall;
    // At width 10, "a" fills the row. "b", at font size 40, starts the next row, yet it lifts the
    // first row to 40 + 2 = 42.
    tall.parseRbf("$LockWidth$=10^$Text$=a<prop ff-40>b");
    EXPECT_EQ((*tall.getRowElement())[0]->height, 42);
}

// Cleared before each case, so it holds only the sizes from one parse.
std::vector<int> measuredFontSizes;

LKSize recordingMeasure(const std::string& character, const std::string& fontName, int fontSize)
{
    measuredFontSizes.push_back(fontSize);
    return stubMeasure(character, fontName, fontSize);
}

TEST(RbfParserTest, FontSizesBeyondIntAreHeldWithinIt)
{
    const struct {
        const char* size;
        int measured;
    } cases[] = {
        { "2147483647", INT_MAX }, // a float of 2^31, one past int
        { "99999999999", INT_MAX },
        { "16777217", 16777216 }, // the nearest float
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        measuredFontSizes.clear();
        RbfParser parser;
        parser.setMeasure(recordingMeasure);
        parser.parseRbf(std::string("$Text$=<prop ff-") + c.size + ">a");
        EXPECT_EQ(measuredFontSizes, std::vector<int>({ c.measured }));
        ASSERT_EQ(parser.getRowElement()->size(), 1u);
        // The row height, cut from the measured float, must not come out negative for these huge
        // sizes.
        EXPECT_GE((*parser.getRowElement())[0]->height, 0);
    }
}

TEST(RbfParserTest, ReParseLaysTheChangedSettingsOut)
{
    StubParser parser;
    parser.parseRbf("$LockWidth$=20^$Text$=abcd");
    EXPECT_EQ(rowsOf(parser).size(), 2u);
    // The content is edited in place, and reParse lays it out again without reading any attribute
    // text.
    parser.getRbfContent()->lockWidth = 300;
    parser.reParse();
    EXPECT_EQ(rowsOf(parser), std::vector<std::string>({ "abcd" }));
    parser.getRbfContent()->text.clear();
    parser.reParse();
    EXPECT_EQ(rowsOf(parser), std::vector<std::string>({ "abcd" })) << "an empty text keeps the rows";
    // Unlike reParse, parseRbf with an empty text clears the rows.
    parser.parseRbf("$Text$=");
    EXPECT_TRUE(parser.getRowElement()->empty());
    parser.clearAllData();
    // clearAllData brings back the parser's default width of 200.
    EXPECT_EQ(parser.getRbfContent()->lockWidth, 200);
}

TEST(RbfParserTest, RecordsStartEmpty)
{
    // Plain records start at zero. The parser's defaults, such as 200 and a locked height, come
    // from the parser and not from these constructors.
    sRbText text;
    EXPECT_EQ(text.argb, 0u);
    EXPECT_EQ(text.fontSize, 0);
    EXPECT_TRUE(text.text.empty());
    sRbfContent content;
    EXPECT_FALSE(content.IsLockHeight);
    EXPECT_EQ(content.lockWidth, 0);
}

} // namespace

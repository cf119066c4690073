/*
 * Tests a parser for a counted list of typed entries read from a SerBuffer, and checks how each
 * entry turns into text. As the cases show, a list is a big-endian 16-bit count followed by
 * entries. Each entry is a type code plus its payload: codes from 0xF1 to 0xF7 take one byte, and
 * codes such as 0x1020 take two. The same entries then fill "@(n)@" placeholders in a template.
 * The per-type cell parsers in ParamCommonObject are also checked alone, on raw bytes and on sizes
 * read from a buffer.
 */
#include "client/ParamCommonObject.h"
#include "client/ParamListParser.h"
#include "client/SerBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using lark::SerBuffer;

namespace {

// A parser holding the list read from these bytes.
struct ParsedList {
    explicit ParsedList(const std::vector<unsigned char>& bytes)
    {
        // Writing byte by byte leaves the buffer holding exactly these bytes, with reading at the
        // start.
        for (unsigned char b : bytes)
            buffer.WriteUINT8(b);
        count = parser.parseParamList(&buffer);
    }
    SerBuffer buffer;
    ParamListParser parser;
    int count = 0;
};

TEST(ParamListParserTest, EntriesConvertByType)
{
    const struct {
        std::vector<unsigned char> entry;
        std::string text;
    } cases[] = {
        { { 0xF1, 0xFF }, "-1" },
        { { 0xF1, 0x80 }, "-128" },
        { { 0xF1, 0x7F }, "127" },
        { { 0xF2, 0x80, 0x00 }, "32768" },
        { { 0xF2, 0xFF, 0xFF }, "65535" },
        { { 0xF3, 0xFF, 0xFF, 0xFF, 0xFE }, "-2" },
        { { 0xF3, 0x7F, 0xFF, 0xFF, 0xFF }, "2147483647" },
        { { 0xF4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE }, "-2" },
        { { 0xF4, 0x80, 0, 0, 0, 0, 0, 0, 0 }, "-9223372036854775808" },
        { { 0xF5, 0x02 }, "true" },
        { { 0xF5, 0x00 }, "false" },
        { { 0xF6, 0x00, 0x05, 'a', 'b', 0x00, 'c', 'd' }, "ab" },
        { { 0xF6, 0x00, 0x02, 'h', 'i' }, "hi" },
        { { 0xF6, 0x00, 0x00 }, "" },
        { { 0x12, 0x34 }, "" }, // a two-byte code without a cell parser
        { { 0xF7 }, "" }, // a one-byte code without a cell parser
    };
    for (const auto& c : cases) {
        // Each case becomes a one-entry list. For example, F2 80 00 becomes 00 01 F2 80 00.
        std::vector<unsigned char> bytes = { 0x00, 0x01 };
        bytes.insert(bytes.end(), c.entry.begin(), c.entry.end());
        ParsedList list(bytes);
        ASSERT_EQ(list.count, 1);
        EXPECT_EQ(list.parser.convertParamToRbfString(0), c.text) << int(c.entry[0]);
        // Unknown codes and text cut at a zero byte still consume their whole entry.
        EXPECT_EQ(list.buffer.GetRemaining(), 0u) << "the whole entry is consumed";
    }
}

TEST(ParamListParserTest, ListsAndShortInput)
{
    // F1 FF gives -1, F2 01 00 gives 0x0100 = 256, and F6 00 02 "hi" gives "hi". Indexes 3 and -1
    // are outside the list and give "".
    ParsedList three({ 0x00, 0x03, 0xF1, 0xFF, 0xF2, 0x01, 0x00, 0xF6, 0x00, 0x02, 'h', 'i' });
    ASSERT_EQ(three.count, 3);
    EXPECT_EQ(three.parser.convertParamToRbfString(0), "-1");
    EXPECT_EQ(three.parser.convertParamToRbfString(1), "256");
    EXPECT_EQ(three.parser.convertParamToRbfString(2), "hi");
    EXPECT_EQ(three.parser.convertParamToRbfString(3), "");
    EXPECT_EQ(three.parser.convertParamToRbfString(-1), "");

    // A two-byte code takes no payload: the next entry starts right after it.
    ParsedList twoByte({ 0x00, 0x02, 0x10, 0x20, 0xF5, 0x01 });
    ASSERT_EQ(twoByte.count, 2);
    EXPECT_EQ(twoByte.parser.getParamList()[0].type, static_cast<mxParamType>(0x1020));
    EXPECT_EQ(twoByte.parser.getParamList()[0].len, 0);
    EXPECT_EQ(twoByte.parser.convertParamToRbfString(1), "true");

    // A count of 0 gives no entries. A single byte cannot hold the count, and no bytes at all
    // gives 0 as well.
    EXPECT_EQ(ParsedList({ 0x00, 0x00 }).count, 0);
    EXPECT_EQ(ParsedList({ 0x05 }).count, 0);
    EXPECT_EQ(ParsedList({}).count, 0);

    // An entry cut short converts to "" and reading goes on from where it stopped.
    ParsedList cut({ 0x00, 0x02, 0xF3, 0x01, 0x02 });
    ASSERT_EQ(cut.count, 2);
    EXPECT_EQ(cut.parser.convertParamToRbfString(0), "");
    EXPECT_EQ(cut.parser.getParamList()[1].type, static_cast<mxParamType>(0x0102));

    // A list that claims far more than it holds allocates nothing for the missing bytes.
    std::vector<unsigned char> greedy = { 0xFF, 0xFF };
    for (int i = 0; i < 4; ++i)
        greedy.insert(greedy.end(), { 0xF6, 0xFF, 0xFF });
    ParsedList claims(greedy);
    EXPECT_EQ(claims.count, 65535);
    for (const paramUint& entry : claims.parser.getParamList())
        EXPECT_TRUE(entry.data.empty());

    // A new list replaces the old one; a null buffer leaves an empty list.
    SerBuffer again;
    again.WriteUINT16(1);
    again.WriteUINT8(0xF5);
    again.WriteUINT8(0);
    EXPECT_EQ(three.parser.parseParamList(&again), 1);
    EXPECT_EQ(three.parser.convertParamToRbfString(0), "false");
    // A null buffer still clears the earlier list before returning 0.
    EXPECT_EQ(three.parser.parseParamList(nullptr), 0);
    EXPECT_EQ(three.parser.convertParamToRbfString(0), "");
}

TEST(ParamListParserTest, TemplatesReplaceEveryPlaceholder)
{
    // Entries: "Tom" (string), 3 (int32), "a", "b".
    ParsedList list({ 0x00, 0x04, 0xF6, 0x00, 0x03, 'T', 'o', 'm', 0xF3, 0, 0, 0, 3, 0xF6, 0x00, 0x01, 'a', 0xF6,
        0x00, 0x01, 'b' });
    ASSERT_EQ(list.count, 4);
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        { "@(0)@ got @(1)@ gold, @(0)@!", "Tom got 3 gold, Tom!" },
        { "@(5)@x", "x" },
        { "@(3)@@(2)@", "ba" },
        { "@(-1)@", "" },
        { "@(0)", "@(0)" },
        { "@()@", "Tom" },
        { "@(x)@", "Tom" },
        { "@( +1)@", "3" },
        { "@(99999999999999999999)@", "" },
        { "@(@(1)@", "Tom" }, // the index text "@(1" reads as 0
        { "no placeholders", "no placeholders" },
        { "@(0)@@(", "Tom@(" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.parser.calculateNewRbfStrByOldRbfStr(c.in), c.out) << c.in;

    ParamListParser empty;
    // With no entries at all, the template comes back untouched, even though an out-of-range index
    // on a non-empty list is dropped.
    EXPECT_EQ(empty.calculateNewRbfStrByOldRbfStr("@(0)@ stays"), "@(0)@ stays");
    EXPECT_EQ(empty.convertParamToRbfString(0), "");

    int index = -7;
    // The second argument is the text's length. The result is the placeholder's length, here 6 for
    // "@(12)@", and the index is written out. The result is 0 when the text does not start with a
    // whole placeholder.
    EXPECT_EQ(ParamListParser::parseParamSign("@(12)@rest", 10, index), 6);
    EXPECT_EQ(index, 12);
    EXPECT_EQ(ParamListParser::parseParamSign("@(12)", 5, index), 0);
    EXPECT_EQ(ParamListParser::parseParamSign("x@(1)@", 6, index), 0);
}

TEST(ParamListParserTest, CellParsersReadOnlyWhatTheyAreGiven)
{
    ParamCommonObject cells;
    unsigned char four[] = { 0xFF, 0xFF, 0xFF, 0xFE };
    EXPECT_EQ(cells.convertParamToRbfString(mxParamType_int32, four, 4), "-2");
    // A byte count below the type's size gives "": three bytes for int32, or four for int64.
    EXPECT_EQ(cells.convertParamToRbfString(mxParamType_int32, four, 3), "") << "too few bytes";
    EXPECT_EQ(cells.convertParamToRbfString(mxParamType_int64, four, 4), "");
    EXPECT_EQ(cells.convertParamToRbfString(mxParamType_int8, nullptr, 1), "");
    EXPECT_EQ(cells.convertParamToRbfString(mxParamType_string, four, 0), "");
    EXPECT_EQ(cells.convertParamToRbfString(static_cast<mxParamType>(7), four, 4), "");

    SerBuffer buffer;
    buffer.WriteUINT16(513);
    // A fixed-size type reports its size without reading, so the position stays 0. A string reads
    // its 16-bit length, 0x0201 = 513, and advances by 2.
    EXPECT_EQ(cells.getParamSize(mxParamType_int64, &buffer), 8);
    EXPECT_EQ(buffer.GetReadPosition(), 0u);
    EXPECT_EQ(cells.getParamSize(mxParamType_string, &buffer), 513);
    EXPECT_EQ(buffer.GetReadPosition(), 2u);
    EXPECT_EQ(cells.getParamSize(mxParamType_string, &buffer), 0) << "no length left";
    EXPECT_EQ(cells.getParamSize(mxParamType_string, nullptr), 0);
    // Code 1 has no cell parser and reports size 0.
    EXPECT_EQ(cells.getParamSize(static_cast<mxParamType>(1), &buffer), 0);
    // A locally made object is separate from the shared one, and the shared one is the same on
    // every call.
    EXPECT_NE(ParamCommonObject::getInstance(), &cells);
    EXPECT_EQ(ParamCommonObject::getInstance(), ParamCommonObject::getInstance());
}

} // namespace

/*
 * Tests the lark UTF-8 and UTF-16 helpers. Conversion returns a zero-terminated UTF-16 array
 * allocated with new[], and returns null without touching the length for null or ill-formed input.
 * Other cases check character counting, UTF-16 length and copying into a vector, the Unicode
 * whitespace test, and trimming of trailing whitespace, all on short unit arrays.
 */
#include "base/LKUTF8.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lark;

namespace {

using Units = std::vector<unsigned short>;

// A four-byte sequence becomes a surrogate pair (0xD83D, 0xDE00); a three-byte one becomes 0x20AC,
// and a two-byte one becomes 0xE9.
TEST(UTF8Test, ToUTF16ConvertsAndTerminates)
{
    const struct {
        const char* text;
        Units units;
    } cases[] = {
        { "", {} },
        { "abc", { 0x61, 0x62, 0x63 } },
        { "\xF0\x9F\x98\x80", { 0xD83D, 0xDE00 } },
        { "x\xE2\x82\xAC\xC3\xA9", { 0x78, 0x20AC, 0xE9 } },
    };
    for (const auto& c : cases) {
        int length = -1;
        unsigned short* result = lk_utf8_to_utf16(c.text, &length);
        ASSERT_NE(result, nullptr) << c.text;
        EXPECT_EQ(length, static_cast<int>(c.units.size())) << c.text;
        EXPECT_EQ(Units(result, result + length), c.units) << c.text;
        // The terminator sits one past the reported length, so the array holds length + 1 units.
        EXPECT_EQ(result[length], 0) << c.text;
        delete[] result;
    }
    // The length pointer may be left out; the terminator still marks the end.
    unsigned short* noLength = lk_utf8_to_utf16("ab");
    ASSERT_NE(noLength, nullptr);
    EXPECT_EQ(lk_wcslen(noLength), 2);
    delete[] noLength;
}

TEST(UTF8Test, ToUTF16RefusesNullAndIllFormedText)
{
    // The inputs are null, an overlong encoding of zero, an encoded surrogate half and a sequence
    // cut short. Length keeps 77, so it is written only on success.
    for (const char* text :
        { static_cast<const char*>(nullptr), "\xC0\x80", "a\xED\xA0\x80", "ab\xE2\x82" }) {
        int length = 77;
        EXPECT_EQ(lk_utf8_to_utf16(text, &length), nullptr);
        EXPECT_EQ(length, 77);
    }
}

TEST(UTF8Test, StrlenCountsCharacters)
{
    // Counts code points, not bytes: three two-byte letters give 3, and "abc" plus one four-byte
    // sequence gives 4. Ill-formed text gives 0, the same as null or empty text.
    EXPECT_EQ(lk_utf8_strlen("\xC3\xA9\xC3\xA8\xC3\xAA"), 3);
    EXPECT_EQ(lk_utf8_strlen("abc\xF0\x9F\x98\x80"), 4);
    EXPECT_EQ(lk_utf8_strlen(""), 0);
    EXPECT_EQ(lk_utf8_strlen(nullptr), 0);
    EXPECT_EQ(lk_utf8_strlen("ab\xC0\x80"), 0);
}

TEST(UTF8Test, UTF16LengthAndVector)
{
    const unsigned short text[] = { 0x61, 0x3000, 0xD83D, 0xDE00, 0, 0x62 };
    // Counting stops at the first zero unit, and surrogate halves count separately: 4. text + 4
    // starts on the terminator.
    EXPECT_EQ(lk_wcslen(text), 4);
    EXPECT_EQ(lk_wcslen(text + 4), 0);
    EXPECT_EQ(lk_wcslen(nullptr), 0);
    EXPECT_EQ(lk_utf16_vec_from_utf16_str(text), (Units { 0x61, 0x3000, 0xD83D, 0xDE00 }));
    EXPECT_TRUE(lk_utf16_vec_from_utf16_str(text + 4).empty());
    EXPECT_TRUE(lk_utf16_vec_from_utf16_str(nullptr).empty());
}

TEST(UTF8Test, FindLastNotChar)
{
    const struct {
        Units units;
        unsigned short c;
        int index;
    } cases[] = {
        { {}, 0x20, -1 },
        { { 0x20, 0x20 }, 0x20, -1 },
        { { 0x61, 0x20, 0x20 }, 0x20, 0 },
        { { 0x20, 0x61, 0x62 }, 0x20, 2 },
        { { 0x61, 0x20, 0x62, 0x20 }, 0x20, 2 },
    };
    // The result is the index of the last unit that differs from c, or -1 when there is none,
    // including for an empty vector.
    for (const auto& c : cases)
        EXPECT_EQ(lk_utf8_find_last_not_char(c.units, c.c), c.index);
}

TEST(UTF8Test, IsspaceUnicode)
{
    // Besides ASCII space and controls 9 to 13, the set includes NEL, the no-break space, 0x1680,
    // 0x2000 to 0x200A, the line and paragraph separators, 0x202F, 0x205F and 0x3000.
    const unsigned short spaces[] = { 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2005,
        0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000 };
    for (unsigned short ch : spaces)
        EXPECT_TRUE(isspace_unicode(ch)) << std::hex << ch;
    // These are near misses: the neighbours of each range, the zero-width space 0x200B and 0xFEFF
    // are not space.
    const unsigned short others[] = { 0x00, 0x08, 0x0E, 0x1F, 0x21, 0x61, 0x84, 0x86, 0x9F, 0x1FFF, 0x200B,
        0x2027, 0x202A, 0x2060, 0x3001, 0xFEFF, 0xFFFF };
    for (unsigned short ch : others)
        EXPECT_FALSE(isspace_unicode(ch)) << std::hex << ch;
}

TEST(UTF8Test, TrimRemovesOnlyTrailingWhiteSpace)
{
    const struct {
        Units before;
        Units after;
    } cases[] = {
        { {}, {} },
        { { 0x61, 0x62, 0x3000, 0x20 }, { 0x61, 0x62 } },
        { { 0x61, 0x20, 0x62 }, { 0x61, 0x20, 0x62 } },
        { { 0x20, 0x61, 0x0A, 0x2028, 0x09 }, { 0x20, 0x61 } },
        { { 0x20, 0x3000, 0xA0 }, {} },
    };
    // Only the trailing run of whitespace goes; a leading 0x20 stays, and a vector that is all
    // space becomes empty.
    for (const auto& c : cases) {
        Units units = c.before;
        lk_utf8_trim_ws(units);
        EXPECT_EQ(units, c.after);
    }
}

} // namespace

/*
 * Tests for the UTF-8 checking and conversion routines: validating one sequence of a given length,
 * validating a whole string with a cursor left on the first bad sequence, counting characters, and
 * converting into 16-bit, 32-bit and width-selected targets. Each conversion case sets a target
 * capacity and expects a result code, a count of consumed source bytes and the units written. A
 * fill value one slot past the capacity shows whether the converter stayed inside its target.
 * Inputs are built in vectors of exact size, so a read beyond a sequence's end can be detected.
 */
#include "base/ConvertUTF.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Bytes in a heap block of exactly their size, so a read past the end is caught by the sanitizer.
std::vector<UTF8> bytes(std::initializer_list<int> values)
{
    std::vector<UTF8> result;
    for (int v : values)
        result.push_back(static_cast<UTF8>(v));
    return result;
}

// Copies the characters without a terminating zero, so the vector ends exactly at the text's last
// byte.
std::vector<UTF8> bytes(const std::string& text)
{
    return std::vector<UTF8>(text.begin(), text.end());
}

// One validation case: name labels a failure, sequence is the whole candidate whose size is passed
// as the length, and legal is the expected verdict.
struct SequenceCase {
    const char* name;
    std::vector<UTF8> sequence;
    bool legal;
};

TEST(ConvertUTFTest, IsLegalUTF8JudgesOneSequence)
{
    const SequenceCase cases[] = {
        { "ascii", bytes({ 0x41 }), true },
        { "lone continuation", bytes({ 0x80 }), false },
        { "two bytes", bytes({ 0xC3, 0xA9 }), true },
        { "overlong zero", bytes({ 0xC0, 0x80 }), false },
        { "overlong two bytes", bytes({ 0xC1, 0xBF }), false },
        { "bad continuation", bytes({ 0xC3, 0x28 }), false },
        { "continuation above BF", bytes({ 0xC3, 0xC0 }), false },
        { "euro sign", bytes({ 0xE2, 0x82, 0xAC }), true },
        { "overlong three bytes", bytes({ 0xE0, 0x9F, 0xBF }), false },
        { "smallest three bytes", bytes({ 0xE0, 0xA0, 0x80 }), true },
        { "last before surrogates", bytes({ 0xED, 0x9F, 0xBF }), true },
        { "encoded surrogate", bytes({ 0xED, 0xA0, 0x80 }), false },
        { "ED with ascii second byte", bytes({ 0xED, 0x7F, 0x80 }), false },
        { "bad third byte", bytes({ 0xE2, 0x82, 0x28 }), false },
        { "smallest four bytes", bytes({ 0xF0, 0x90, 0x80, 0x80 }), true },
        { "overlong four bytes", bytes({ 0xF0, 0x8F, 0xBF, 0xBF }), false },
        { "largest code point", bytes({ 0xF4, 0x8F, 0xBF, 0xBF }), true },
        { "above U+10FFFF", bytes({ 0xF4, 0x90, 0x80, 0x80 }), false },
        { "F4 with ascii second byte", bytes({ 0xF4, 0x7F, 0x80, 0x80 }), false },
        { "first byte F5", bytes({ 0xF5, 0x80, 0x80, 0x80 }), false },
        { "bad fourth byte", bytes({ 0xF0, 0x9F, 0x98, 0x41 }), false },
    };
    // The size is passed as the sequence length, so each case is judged as exactly one sequence of
    // that many bytes.
    for (const SequenceCase& c : cases)
        EXPECT_EQ(isLegalUTF8(c.sequence.data(), static_cast<int>(c.sequence.size())), c.legal) << c.name;
}

TEST(ConvertUTFTest, IsLegalUTF8RefusesLengthsOutsideOneToFourAndNull)
{
    // Five bytes long, so no length tried here is legal: 5 is above the accepted range, 0 and -1
    // are below it, and null data is refused even with length 1.
    std::vector<UTF8> five = bytes({ 0xF8, 0x88, 0x80, 0x80, 0x80 });
    EXPECT_FALSE(isLegalUTF8(five.data(), 5));
    EXPECT_FALSE(isLegalUTF8(five.data(), 0));
    EXPECT_FALSE(isLegalUTF8(five.data(), -1));
    EXPECT_FALSE(isLegalUTF8(nullptr, 1));
}

TEST(ConvertUTFTest, IsLegalUTF8StringLeavesCursorOnFirstBadSequence)
{
    // Four characters of 1, 2, 3 and 4 bytes make ten bytes in all; on success the cursor is
    // expected at the end.
    std::vector<UTF8> good = bytes("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    const UTF8* cursor = good.data();
    EXPECT_TRUE(isLegalUTF8String(&cursor, good.data() + good.size()));
    EXPECT_EQ(cursor, good.data() + good.size());

    std::vector<UTF8> bad = bytes({ 'a', 'b', 0xC0, 0x80, 'c' });
    cursor = bad.data();
    EXPECT_FALSE(isLegalUTF8String(&cursor, bad.data() + bad.size()));
    // The cursor stops at offset 2, the lead byte of the overlong C0 80, after the two legal bytes
    // before it.
    EXPECT_EQ(cursor, bad.data() + 2);

    // A sequence cut by the end is refused without reading past it.
    std::vector<UTF8> cut = bytes({ 'a', 0xE2, 0x82 });
    cursor = cut.data();
    EXPECT_FALSE(isLegalUTF8String(&cursor, cut.data() + cut.size()));
    // Offset 1 is the lead byte E2 of a three-byte sequence that has only two bytes left.
    EXPECT_EQ(cursor, cut.data() + 1);

    // A null string and a null cursor pointer are both refused.
    const UTF8* none = nullptr;
    EXPECT_FALSE(isLegalUTF8String(&none, nullptr));
    EXPECT_FALSE(isLegalUTF8String(nullptr, nullptr));
}

TEST(ConvertUTFTest, GetUTF8StringLengthCountsCharacters)
{
    const struct {
        const char* text;
        int length;
    } cases[] = {
        { "", 0 },
        { "abc", 3 },
        { "h\xC3\xA9llo", 5 },
        { "\xE2\x82\xAC\xF0\x9F\x98\x80", 2 },
        { "\xC0\x80", 0 },
        { "ab\xED\xA0\x80", 0 },
        { "ab\xE2\x82", 0 },
        { "\xFF", 0 },
    };
    // A string with any illegal or cut sequence counts as 0, not as the characters before it: "ab"
    // followed by an encoded surrogate gives 0, not 2.
    for (const auto& c : cases)
        EXPECT_EQ(getUTF8StringLength(reinterpret_cast<const UTF8*>(c.text)), c.length) << c.text;
    EXPECT_EQ(getUTF8StringLength(nullptr), 0);
}

// Expected units are held as UTF32 so that one case type serves both target widths; targetRoom is
// the capacity in units and consumed is how many source bytes the cursor should pass.
struct ConvertCase {
    const char* name;
    std::vector<UTF8> source;
    size_t targetRoom;
    ConversionResult result;
    size_t consumed;
    std::vector<UTF32> units;
};

void checkUTF16(const ConvertCase& c)
{
    // The slot after targetRoom holds 0xBEEF and lies outside the end handed to the converter, so
    // any change there means a write past the target end.
    std::vector<UTF16> target(c.targetRoom + 1, 0xBEEF);
    const UTF8* source = c.source.data();
    UTF16* cursor = target.data();
    ConversionResult result = ConvertUTF8toUTF16(
        &source, c.source.data() + c.source.size(), &cursor, target.data() + c.targetRoom, strictConversion);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(static_cast<size_t>(source - c.source.data()), c.consumed) << c.name;
    // ASSERT stops the case here, so the loop below never reads expected units beyond those
    // actually written.
    ASSERT_EQ(static_cast<size_t>(cursor - target.data()), c.units.size()) << c.name;
    for (size_t i = 0; i < c.units.size(); ++i)
        EXPECT_EQ(target[i], c.units[i]) << c.name << " unit " << i;
    EXPECT_EQ(target[c.targetRoom], 0xBEEF) << c.name << ": wrote past the target end";
}

TEST(ConvertUTFTest, ConvertUTF8toUTF16)
{
    // For "mixed", U+1F600 (F0 9F 98 80) minus 0x10000 is 0xF600; its top ten bits 0x3D give the
    // high unit 0xD83D and its low ten bits 0x200 give 0xDE00. A cut, ill-formed or unfittable
    // sequence leaves the source cursor on its lead byte, so consumed counts whole converted
    // characters only.
    const ConvertCase cases[] = {
        { "empty", {}, 4, conversionOK, 0, {} },
        { "mixed", bytes("A\xE2\x82\xAC\xF0\x9F\x98\x80"), 8, conversionOK, 8,
            { 0x41, 0x20AC, 0xD83D, 0xDE00 } },
        { "largest", bytes({ 0xF4, 0x8F, 0xBF, 0xBF }), 2, conversionOK, 4, { 0xDBFF, 0xDFFF } },
        { "cut at end", bytes({ 'A', 0xE2, 0x82 }), 4, sourceExhausted, 1, { 0x41 } },
        { "ill formed", bytes({ 'A', 0xC0, 0x80, 'B' }), 4, sourceIllegal, 1, { 0x41 } },
        { "surrogate", bytes({ 0xED, 0xB0, 0x80 }), 4, sourceIllegal, 0, {} },
        { "no room", bytes("AB"), 1, targetExhausted, 1, { 0x41 } },
        { "no room for pair", bytes("A\xF0\x9F\x98\x80"), 2, targetExhausted, 1, { 0x41 } },
        { "no room at all", bytes("A"), 0, targetExhausted, 0, {} },
    };
    for (const ConvertCase& c : cases)
        checkUTF16(c);
}

TEST(ConvertUTFTest, ConvertUTF8toUTF32)
{
    // Lenient conversion still expects sourceIllegal for lead byte F5 and sourceExhausted for a
    // cut sequence; the 32-bit target takes one unit per character, so seven bytes give three
    // units.
    const ConvertCase cases[] = {
        { "mixed", bytes("A\xC3\xA9\xF0\x9F\x98\x80"), 3, conversionOK, 7, { 0x41, 0xE9, 0x1F600 } },
        { "cut at end", bytes({ 'A', 0xF0, 0x9F }), 4, sourceExhausted, 1, { 0x41 } },
        { "ill formed", bytes({ 0xF5, 0x80, 0x80, 0x80 }), 4, sourceIllegal, 0, {} },
        { "no room", bytes("AB"), 1, targetExhausted, 1, { 0x41 } },
    };
    for (const ConvertCase& c : cases) {
        std::vector<UTF32> target(c.targetRoom + 1, 0xBEEF);
        const UTF8* source = c.source.data();
        UTF32* cursor = target.data();
        ConversionResult result = ConvertUTF8toUTF32(&source, c.source.data() + c.source.size(), &cursor,
            target.data() + c.targetRoom, lenientConversion);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(static_cast<size_t>(source - c.source.data()), c.consumed) << c.name;
        ASSERT_EQ(static_cast<size_t>(cursor - target.data()), c.units.size()) << c.name;
        for (size_t i = 0; i < c.units.size(); ++i)
            EXPECT_EQ(target[i], c.units[i]) << c.name << " unit " << i;
        // Unsigned literal so the comparison matches the UTF32 element type.
        EXPECT_EQ(target[c.targetRoom], 0xBEEFu) << c.name;
    }
}

TEST(ConvertUTFTest, ConversionsRefuseNullCursors)
{
    UTF16 unit = 0;
    UTF16* target = &unit;
    const UTF8* source = nullptr;
    // A null source cursor or a null target cursor is refused with sourceIllegal.
    EXPECT_EQ(ConvertUTF8toUTF16(nullptr, nullptr, &target, target + 1, strictConversion), sourceIllegal);
    EXPECT_EQ(ConvertUTF8toUTF16(&source, nullptr, nullptr, nullptr, strictConversion), sourceIllegal);
    // Only a non-null end pointer; it is never read, because the source it pairs with is null.
    const UTF8* farEnd = reinterpret_cast<const UTF8*>("x") + 1;
    EXPECT_EQ(ConvertUTF8toUTF16(&source, farEnd, &target, target + 1, strictConversion), sourceIllegal);
    // A null source with a null end counts as empty input and converts to nothing with
    // conversionOK.
    EXPECT_EQ(ConvertUTF8toUTF16(&source, nullptr, &target, target + 1, strictConversion), conversionOK);
    UTF32* target32 = nullptr;
    EXPECT_EQ(ConvertUTF8toUTF32(nullptr, nullptr, &target32, nullptr, strictConversion), sourceIllegal);
}

TEST(ConvertUTFTest, ConvertUTF8toWideByWidth)
{
    std::string text = "a\xC3\xA9\xF0\x9F\x98\x80";
    const UTF8* errorPtr = nullptr;

    // Width 1 copies the UTF-8 bytes unchanged, so the cursor advances by the text length, 7.
    std::vector<char> narrow(text.size());
    char* cursor = narrow.data();
    ASSERT_TRUE(llvm::ConvertUTF8toWide(1, text, cursor, errorPtr));
    EXPECT_EQ(cursor, narrow.data() + text.size());
    EXPECT_EQ(std::string(narrow.begin(), narrow.end()), text);

    // One element per source byte suffices for any width, since no character yields more units
    // than bytes; width 2 gives a, é and a surrogate pair, 4 units in all.
    std::vector<UTF16> wide16(text.size());
    cursor = reinterpret_cast<char*>(wide16.data());
    ASSERT_TRUE(llvm::ConvertUTF8toWide(2, text, cursor, errorPtr));
    EXPECT_EQ(reinterpret_cast<UTF16*>(cursor), wide16.data() + 4);
    EXPECT_EQ(wide16[2], 0xD83D);
    EXPECT_EQ(wide16[3], 0xDE00);

    std::vector<UTF32> wide32(text.size());
    cursor = reinterpret_cast<char*>(wide32.data());
    // Width 4 gives one unit per character: 3 units for the same 7 bytes.
    ASSERT_TRUE(llvm::ConvertUTF8toWide(4, text, cursor, errorPtr));
    EXPECT_EQ(reinterpret_cast<UTF32*>(cursor), wide32.data() + 3);
    EXPECT_EQ(wide32[2], 0x1F600u);
}

TEST(ConvertUTFTest, ConvertUTF8toWideReportsFirstBadSequence)
{
    std::string text = "ab\xED\xA0\x80z";
    for (unsigned width : { 1u, 2u, 4u }) {
        // UTF32 elements make the buffer large enough for every width tried.
        std::vector<UTF32> buffer(text.size());
        char* start = reinterpret_cast<char*>(buffer.data());
        char* cursor = start;
        const UTF8* errorPtr = nullptr;
        // The encoded surrogate at offset 2 fails for every width; the cursor stays at start, so
        // nothing counts as written, and errorPtr marks the lead byte ED.
        EXPECT_FALSE(llvm::ConvertUTF8toWide(width, text, cursor, errorPtr)) << width;
        EXPECT_EQ(cursor, start) << width;
        EXPECT_EQ(errorPtr, reinterpret_cast<const UTF8*>(text.data()) + 2) << width;
    }
    UTF32 unit = 0;
    char* cursor = reinterpret_cast<char*>(&unit);
    const UTF8* errorPtr = nullptr;
    // Width 3 is none of 1, 2 or 4 and is refused.
    EXPECT_FALSE(llvm::ConvertUTF8toWide(3, "a", cursor, errorPtr));
}

} // namespace

/*
 * Tests the base64 decoder through two entry points. base64Decode allocates its output with new[]
 * and returns its length. _base64Decode writes into a caller's buffer and reports the length
 * through a pointer. The decode helper wraps the first, returning length, whether a buffer came
 * back and the bytes, and frees the buffer itself. Cases cover padding, characters outside the
 * alphabet being skipped, decoding stopping at a pad, null arguments, and an exhaustive sweep of
 * short texts checked by the sanitizer.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lark;

namespace {

struct Decoded {
    int length;
    bool hasBuffer;
    std::string bytes;
};

Decoded decode(const std::string& text)
{
    // The text sits in a block of exactly its size so a read past it is caught by the sanitizer.
    // An empty text still has an address.
    std::vector<unsigned char> input(text.begin(), text.end());
    input.reserve(1);
    // Starts as a non-null pointer that is never dereferenced, so the test can see whether the
    // decoder overwrote it with a buffer or with null.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    int length = base64Decode(input.data(), static_cast<unsigned int>(input.size()), &out);
    // The bytes are copied out before the buffer is freed with delete[], matching how the decoder
    // allocated it.
    Decoded result { length, out != nullptr, out ? std::string(out, out + length) : std::string() };
    delete[] out;
    return result;
}

TEST(Base64Test, DecodesStandardText)
{
    const struct {
        std::string text;
        std::string bytes;
    } cases[] = {
        { "QUJDRA==", "ABCD" },
        { "QUJD", "ABC" },
        { "QUI=", "AB" },
        { "QQ==", "A" },
        { "QU\nJD", "ABC" },
        { std::string("QU\0JD", 5), "ABC" },
        { "Q U*J-D", "ABC" },
        { "AP8A/w==", std::string("\x00\xFF\x00\xFF", 4) },
        { "+/+/", "\xFB\xFF\xBF" },
        { "QUJDRA", "ABC" },
        { "QUJDR", "ABC" },
        { "QUJD=QUJD", "ABC" },
        { "=", "" },
        { "!!!!", "" },
    };
    // A trailing group of two or three characters without padding is dropped ("QUJDRA" gives only
    // "ABC"). Even a text yielding no bytes, like "=" or "!!!!", still returns a buffer.
    for (const auto& c : cases) {
        Decoded d = decode(c.text);
        EXPECT_TRUE(d.hasBuffer) << c.text;
        EXPECT_EQ(d.length, static_cast<int>(c.bytes.size())) << c.text;
        EXPECT_EQ(d.bytes, c.bytes) << c.text;
    }
}

TEST(Base64Test, PadAfterOnePendingCharacterIsAnError)
{
    // One leftover character holds too few bits for a byte, so a pad after it fails: length 0 and
    // no buffer.
    for (const char* text : { "Q=", "QUJDR=", "Q===" }) {
        Decoded d = decode(text);
        EXPECT_EQ(d.length, 0) << text;
        EXPECT_FALSE(d.hasBuffer) << text;
    }
}

TEST(Base64Test, EmptyTextGivesOneByteBufferButNullTextGivesNone)
{
    Decoded empty = decode("");
    EXPECT_EQ(empty.length, 0);
    EXPECT_TRUE(empty.hasBuffer);

    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    // Null text yields length 0 and sets out to null. A null out pointer also yields 0.
    EXPECT_EQ(base64Decode(nullptr, 4, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(base64Decode(reinterpret_cast<const unsigned char*>("QUJD"), 4, nullptr), 0);
}

TEST(Base64Test, LowLevelDecoderAlwaysSetsLength)
{
    const unsigned char text[] = { 'Q', 'U', 'J', 'D', 'R', '=' };
    unsigned char output[8] = {};
    unsigned int length = 99;
    // "QUJDR=" ends with a pad after one leftover character, so the call returns 1 even though it
    // has already written the three whole bytes and set the length to 3.
    EXPECT_EQ(_base64Decode(text, 6, output, &length), 1);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::string(output, output + 3), "ABC");

    length = 99;
    // Empty input returns 0 with length 0, while null input or null output return 1 and reset the
    // length to 0.
    EXPECT_EQ(_base64Decode(text, 0, output, &length), 0);
    EXPECT_EQ(length, 0u);
    length = 99;
    EXPECT_EQ(_base64Decode(nullptr, 4, output, &length), 1);
    EXPECT_EQ(length, 0u);
    length = 99;
    EXPECT_EQ(_base64Decode(text, 4, nullptr, &length), 1);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(_base64Decode(text, 4, output, nullptr), 1);
}

// Every short text over a few telling characters stays inside the buffer base64Decode sizes
// from the text length (the sanitizer build reports any overrun).
TEST(Base64Test, OutputNeverExceedsAllocatedBuffer)
{
    const char alphabet[] = { 'Q', '=', '\n', '/' };
    for (int length = 0; length <= 7; ++length) {
        // Two bits of n pick each character, so every length from 0 to 7 tries all 4^length texts
        // over the four characters.
        int combinations = 1 << (2 * length);
        for (int n = 0; n < combinations; ++n) {
            std::string text;
            for (int i = 0; i < length; ++i)
                text += alphabet[(n >> (2 * i)) & 3];
            Decoded d = decode(text);
            EXPECT_LE(d.length, length * 3 / 4 + 1) << text;
        }
    }
}

} // namespace

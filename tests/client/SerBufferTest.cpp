/*
 * Tests SerBuffer's big-endian field writes, its 16-bit length-prefixed blocks and frames, its
 * reads that succeed whole or change nothing, ReadString, skips and the byte-swap helpers. The
 * fill helper builds buffers through WriteUINT8 so every read starts at position 0, and bytesOf
 * copies the contents out for comparison against expected byte lists.
 */
#include "client/SerBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using lark::SerBuffer;

namespace {

// Copies GetLength bytes from GetData; a null data pointer, as on a fresh buffer, gives an empty
// vector instead of dereferencing it.
std::vector<unsigned char> bytesOf(const SerBuffer& buffer)
{
    const auto* p = reinterpret_cast<const unsigned char*>(buffer.GetData());
    return p ? std::vector<unsigned char>(p, p + buffer.GetLength()) : std::vector<unsigned char>();
}

// A buffer holding exactly these bytes, read position 0.
void fill(SerBuffer& buffer, const std::vector<unsigned char>& bytes)
{
    for (unsigned char b : bytes)
        buffer.WriteUINT8(b);
}

TEST(SerBufferTest, WritesAppendBigEndianFields)
{
    // In the frame case, WriteBegin reserves two bytes and WriteEnd stores the frame's full
    // length, header included: 2 + 2 = 4, hence 00 04. Without WriteEnd, the two bytes WriteBegin
    // wrote (01 00) stay as they are.
    const struct {
        const char* name;
        std::function<bool(SerBuffer&)> write;
        std::vector<unsigned char> expected;
    } cases[] = {
        { "frame of one field", [](SerBuffer& b) { return b.WriteBegin() && b.WriteUINT16(0x1234) && b.WriteEnd(); },
            { 0x00, 0x04, 0x12, 0x34 } },
        { "block", [](SerBuffer& b) { return b.Write("abc", 3); }, { 0x00, 0x03, 'a', 'b', 'c' } },
        { "empty block", [](SerBuffer& b) { return b.Write("", 0); }, { 0x00, 0x00 } },
        { "empty block without data", [](SerBuffer& b) { return b.Write(nullptr, 0); }, { 0x00, 0x00 } },
        { "64 bits", [](SerBuffer& b) { return b.WriteUINT64(0x0102030405060708ull); },
            { 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "32 bits", [](SerBuffer& b) { return b.WriteUINT32(0xA1B2C3D4u); }, { 0xA1, 0xB2, 0xC3, 0xD4 } },
        { "8 bits", [](SerBuffer& b) { return b.WriteUINT8(0xFE); }, { 0xFE } },
        { "open frame keeps its placeholder", [](SerBuffer& b) { return b.WriteBegin() && b.WriteUINT8(9); },
            { 0x01, 0x00, 0x09 } },
        { "block with a NUL inside", [](SerBuffer& b) { return b.Write("a\0b", 3); }, { 0x00, 0x03, 'a', 0, 'b' } },
    };
    // Each case gets a fresh buffer, so the expected bytes are the whole buffer.
    for (const auto& c : cases) {
        SerBuffer buffer;
        EXPECT_TRUE(c.write(buffer)) << c.name;
        EXPECT_EQ(bytesOf(buffer), c.expected) << c.name;
    }
}

TEST(SerBufferTest, LengthsBeyondSixteenBitsAreRefusedAndChangeNothing)
{
    std::string big(65536, 'x');
    SerBuffer buffer;
    buffer.WriteUINT8(7);
    // A block length must fit in the 16-bit prefix: 65536 is refused and the buffer keeps only its
    // single byte, while 65535 is accepted as 1 + 2 + 65535 bytes.
    EXPECT_FALSE(buffer.Write(big.data(), 65536));
    EXPECT_EQ(bytesOf(buffer), std::vector<unsigned char>({ 7 }));
    EXPECT_TRUE(buffer.Write(big.data(), 65535));
    EXPECT_EQ(buffer.GetLength(), 1u + 2u + 65535u);

    // A frame may reach 65,535 bytes but no further.
    SerBuffer frame;
    frame.WriteBegin();
    // Two header bytes, a 2-byte block length and 65531 bytes make 65535, the largest value a
    // frame header can hold, written as FF FF.
    frame.Write(big.data(), 65531);
    ASSERT_EQ(frame.GetLength(), 65535u);
    EXPECT_TRUE(frame.WriteEnd());
    EXPECT_EQ(bytesOf(frame)[0], 0xFF);
    EXPECT_EQ(bytesOf(frame)[1], 0xFF);
    frame.WriteUINT8(0);
    // One more byte makes 65536, so WriteEnd fails and leaves the old header in place.
    EXPECT_FALSE(frame.WriteEnd());
    EXPECT_EQ(bytesOf(frame)[0], 0xFF) << "a refused frame keeps what it held";

    // WriteEnd needs at least the two header bytes; with 0 or 1 bytes it fails and the length is
    // unchanged.
    for (unsigned length : { 0u, 1u }) {
        SerBuffer shortBuffer;
        for (unsigned i = 0; i < length; ++i)
            shortBuffer.WriteUINT8(0x42);
        EXPECT_FALSE(shortBuffer.WriteEnd()) << length << " bytes hold no open frame";
        EXPECT_EQ(shortBuffer.GetLength(), length);
    }
}

TEST(SerBufferTest, ReadsTakeWholeFieldsOrNothing)
{
    SerBuffer buffer;
    fill(buffer, { 1, 2, 3, 4, 5, 6, 7, 8 });
    uint64_t wide = 0;
    ASSERT_TRUE(buffer.ReadUINT64(&wide));
    EXPECT_EQ(wide, 0x0102030405060708ull);

    SerBuffer three;
    fill(three, { 0xAB, 0xCD, 0xEF });
    // The sentinel shows that a failed read leaves its destination alone; three bytes cannot hold
    // 32 bits, so the position stays 0, and 16 then 8 bits take all three.
    uint32_t value = 0xDEADBEEF;
    EXPECT_FALSE(three.ReadUINT32(&value));
    EXPECT_EQ(value, 0xDEADBEEFu) << "the destination is left alone";
    EXPECT_EQ(three.GetReadPosition(), 0u);
    uint16_t half = 0;
    EXPECT_TRUE(three.ReadUINT16(&half));
    EXPECT_EQ(half, 0xABCD);
    uint8_t byte = 0;
    EXPECT_TRUE(three.ReadUINT8(&byte));
    EXPECT_EQ(byte, 0xEF);
    EXPECT_FALSE(three.ReadUINT8(&byte));

    SerBuffer raw;
    fill(raw, { 9, 8, 7 });
    char out[3] = {};
    EXPECT_TRUE(raw.Read(out, 0));
    // Four bytes asked of three fails; a zero-length read succeeds even at the end.
    EXPECT_FALSE(raw.Read(out, 4));
    EXPECT_TRUE(raw.Read(out, 3));
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(out[2], 7);
    EXPECT_TRUE(raw.Read(out, 0)) << "an empty read succeeds at the end too";
}

TEST(SerBufferTest, ReadStringStopsAtNulAndAbsorbsShortInput)
{
    // ReadString takes a 16-bit length, then that many bytes, returning text up to the first NUL.
    // Length 5 over "hi\0xy" gives "hi" at position 2 + 5 = 7. When the length exceeds what
    // remains, only the two length bytes are consumed, so the 'a' is still readable afterwards.
    const struct {
        std::vector<unsigned char> bytes;
        std::string text;
        unsigned position;
    } cases[] = {
        { { 0x00, 0x05, 'h', 'i', 0x00, 'x', 'y' }, "hi", 7 },
        { { 0x00, 0x02, 'o', 'k', '!' }, "ok", 4 },
        { { 0x00, 0x05, 'a' }, "", 2 }, // longer than what remains: the length stays consumed
        { { 0x00, 0x00, 'a' }, "", 2 },
        { { 0x41 }, "", 0 }, // no room for the length
        { {}, "", 0 },
    };
    for (const auto& c : cases) {
        SerBuffer buffer;
        fill(buffer, c.bytes);
        EXPECT_EQ(buffer.ReadString(), c.text);
        EXPECT_EQ(buffer.GetReadPosition(), c.position);
    }
    SerBuffer rest;
    fill(rest, { 0x00, 0x05, 'a' });
    rest.ReadString();
    uint8_t byte = 0;
    EXPECT_TRUE(rest.ReadUINT8(&byte));
    EXPECT_EQ(byte, 'a');
}

TEST(SerBufferTest, SkipsPassTheEndUntilReset)
{
    SerBuffer buffer;
    fill(buffer, { 1, 2, 3, 4 });
    // Skips move the position past the end (4 bytes, position 8); reads then fail until Reset
    // returns it to 0.
    buffer.SkipUINT64();
    EXPECT_EQ(buffer.GetReadPosition(), 8u);
    uint8_t byte = 0;
    EXPECT_FALSE(buffer.ReadUINT8(&byte));
    EXPECT_EQ(buffer.ReadString(), "");
    buffer.Reset();
    uint32_t all = 0;
    EXPECT_TRUE(buffer.ReadUINT32(&all));
    EXPECT_EQ(all, 0x01020304u);

    buffer.Reset();
    buffer.SkipUINT8();
    buffer.SkipUINT16();
    EXPECT_EQ(buffer.GetReadPosition(), 3u);
    buffer.SkipUINT32();
    buffer.SkipBYTE(5);
    EXPECT_EQ(buffer.GetReadPosition(), 12u);

    // The position never wraps round to the readable start.
    for (int i = 0; i < 70000; ++i)
        buffer.SkipBYTE(65535);
    // Starting at 12, 70000 skips of 65535 add 4,587,450,000, beyond UINT32_MAX, so the position
    // stops at UINT32_MAX instead of wrapping.
    EXPECT_EQ(buffer.GetReadPosition(), UINT32_MAX);
    EXPECT_FALSE(buffer.ReadUINT8(&byte));
}

TEST(SerBufferTest, EmptyBufferAndByteOrderHelpers)
{
    SerBuffer empty;
    EXPECT_EQ(empty.GetLength(), 0u);
    EXPECT_EQ(empty.GetData(), nullptr);
    // Each helper reverses the byte order of its width.
    EXPECT_EQ(lark::SwapInt16(0x1234), 0x3412);
    EXPECT_EQ(lark::SwapInt32(0x11223344u), 0x44332211u);
    EXPECT_EQ(lark::SwapInt64(0x0102030405060708ull), 0x0807060504030201ull);
}

} // namespace

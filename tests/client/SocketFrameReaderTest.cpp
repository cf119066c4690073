/*
 * Checks how SocketFrameReader splits a byte stream into frames. Each frame starts with a two-byte
 * big-endian length that counts those two bytes as well as the payload. feed drives the reader the
 * way a socket loop would: it asks wanted() for the size of the next read, copies that many bytes
 * into space(), then reports them with took(). On kFrame the payload is copied out, and on
 * kBadLength the stream stops. readerFrame builds well-formed frames for the tests to join into
 * streams.
 */
#include "client/SocketFrameReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using lark::SocketFrameReader;

namespace {

// What one run of feed produced: each completed payload in order, whether a bad length ended the
// run, and the biggest single read.
struct Outcome {
    std::vector<std::string> frames;
    bool badLength = false;
    size_t largestRead = 0;
};

// Feeds the stream in reads of at most chunk bytes (each also limited by what the reader wants).
Outcome feed(const std::string& stream, size_t chunk)
{
    Outcome out;
    SocketFrameReader reader;
    size_t pos = 0;
    while (pos < stream.size() && !out.badLength) {
        // The read is the smallest of the chunk, what the reader asks for and what remains, so
        // small chunks split both the prefix and the payload at many different points.
        const size_t n = std::min({ chunk, reader.wanted(), stream.size() - pos });
        out.largestRead = std::max(out.largestRead, n);
        std::memcpy(reader.space(), stream.data() + pos, n);
        pos += n;
        switch (reader.took(n)) {
        case SocketFrameReader::kFrame:
            out.frames.emplace_back(reader.payload().begin(), reader.payload().end());
            break;
        case SocketFrameReader::kBadLength:
            out.badLength = true;
            break;
        case SocketFrameReader::kNeedMore:
            break;
        }
    }
    return out;
}

std::string readerFrame(const std::string& payload)
{
    // The length includes its own two bytes: "q" gives a total of 3, written as 0x00 0x03 'q', and
    // the 3000-byte payload gives 3002, written as 0x0B 0xBA.
    const size_t total = payload.size() + 2;
    return std::string { static_cast<char>(total >> 8), static_cast<char>(total & 0xFF) } + payload;
}

TEST(SocketFrameReaderTest, FramesComeWholeWhateverTheReadSizes)
{
    const std::string big(3000, 'z');
    // The stream mixes an empty payload (length 2) with one far bigger than a single read, and
    // each chunk size must still yield the same four frames.
    const std::string stream = readerFrame("\x01\x03\xE9\xAA\xBB") + readerFrame("") + readerFrame(big) + readerFrame("q");
    for (size_t chunk : { 1, 2, 3, 7, 1024, 100000 }) {
        Outcome out = feed(stream, chunk);
        ASSERT_EQ(out.frames.size(), 4u) << chunk;
        EXPECT_EQ(out.frames[0], std::string("\x01\x03\xE9\xAA\xBB")) << chunk;
        EXPECT_EQ(out.frames[1], "") << chunk;
        EXPECT_EQ(out.frames[2], big) << chunk;
        EXPECT_EQ(out.frames[3], "q") << chunk;
        EXPECT_FALSE(out.badLength);
        EXPECT_LE(out.largestRead, SocketFrameReader::kPieceSize) << "payloads are read in pieces of 1,024 at most";
    }
}

TEST(SocketFrameReaderTest, LengthBelowTwoStopsTheStream)
{
    // Lengths 0 and 1 are shorter than the prefix itself, so no frame can have them.
    for (const std::string& bad : { std::string("\x00\x00", 2), std::string("\x00\x01", 2) }) {
        // feed stops at the bad length, so "never" is not delivered.
        Outcome out = feed(readerFrame("ok") + bad + readerFrame("never"), 1);
        EXPECT_EQ(out.frames, std::vector<std::string>({ "ok" }));
        EXPECT_TRUE(out.badLength);
    }
}

TEST(SocketFrameReaderTest, ProtocolIdFollowsTheFirstByte)
{
    // The id is bytes 1 and 2 read big-endian: 0x03 0xE9 gives 1001. Payloads too short to hold
    // both bytes give 0.
    EXPECT_EQ(SocketFrameReader::protocolId({ 0x01, 0x03, static_cast<char>(0xE9), 0x00 }), 1001);
    EXPECT_EQ(SocketFrameReader::protocolId({ 0x01, 0x03 }), 0);
    EXPECT_EQ(SocketFrameReader::protocolId({}), 0);
}

} // namespace

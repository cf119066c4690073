/*
 * Tests the TGA loader by writing hand-built files into a temporary folder and checking the record
 * that comes back. The tga helper lays out the header and appends the pixel body. The fixture's
 * load writes each file under a fresh name and calls tgaLoad. pixels copies width × height ×
 * depth/8 bytes out of the record, and every loaded record is handed to tgaDestroy. The cases
 * cover colour byte order, row flipping, run-length packets, short or bad input, memory growth for
 * files that claim huge images, and the separate load steps called one by one.
 */
#include "PeakMemory.h"
#include "TemporaryFolder.h"
#include "lark.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lark;
using ::testing::ElementsAreArray;

namespace {

// An 18-byte header followed by the bytes given.
std::string tga(
    int type, int width, int height, int depth, bool topFirst, const std::vector<unsigned char>& body)
{
    // Header bytes left at zero mean no ID field and no colour map, so the pixel body starts right
    // at offset 18.
    std::string bytes(18, '\0');
    bytes[2] = static_cast<char>(type);
    // Width and height are stored low byte first: 8000 = 0x1F40 gives 0x40, 0x1F, and 0x8000 gives
    // 0x00, 0x80.
    bytes[12] = static_cast<char>(width & 0xFF);
    bytes[13] = static_cast<char>((width >> 8) & 0xFF);
    bytes[14] = static_cast<char>(height & 0xFF);
    bytes[15] = static_cast<char>((height >> 8) & 0xFF);
    bytes[16] = static_cast<char>(depth);
    // 0x20 in the descriptor byte marks rows stored top first; the loader turns such images bottom
    // first.
    bytes[17] = static_cast<char>(topFirst ? 0x20 : 0x00);
    bytes.append(body.begin(), body.end());
    return bytes;
}

class TGAlibTest : public ::testing::Test {
protected:
    // Purges the shared LKFileUtils after each test so state it holds does not carry into the next
    // one.
    void TearDown() override { LKFileUtils::purgeFileUtils(); }

    // Loads the bytes from a file; the record must exist.
    sImageTGA* load(const std::string& bytes)
    {
        // The counter gives each load its own file name (image0.tga, image1.tga, ...), so repeated
        // loads in one test never write over each other.
        const std::string path = folder.write("image" + std::to_string(m_files++) + ".tga", bytes);
        sImageTGA* info = tgaLoad(path.c_str());
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; callers still ASSERT_NE before using the record.
        EXPECT_NE(info, nullptr);
        return info;
    }

    static std::vector<unsigned char> pixels(const sImageTGA* info)
    {
        // Casting to size_t before multiplying keeps large dimensions from overflowing int.
        // Example: 2 × 1 at 24 bits gives 2 * 1 * 3 = 6 bytes.
        const size_t size = static_cast<size_t>(info->width) * info->height * (info->pixelDepth / 8);
        return std::vector<unsigned char>(info->imageData, info->imageData + size);
    }

    TemporaryFolder folder;

private:
    int m_files = 0;
};

TEST_F(TGAlibTest, UncompressedImagesLoadInRgbOrder)
{
    struct Case {
        const char* name;
        int type;
        int depth;
        std::vector<unsigned char> body; // 2 x 1 pixels
        std::vector<unsigned char> expected;
    };
    // Type 2 is uncompressed colour and type 3 uncompressed grey. At 24 and 32 bits the first and
    // third byte of each pixel swap (1,2,3 becomes 3,2,1) and alpha stays fourth. 16-bit and grey
    // bytes come through unchanged.
    const Case cases[] = {
        { "24-bit swaps blue and red", 2, 24, { 1, 2, 3, 4, 5, 6 }, { 3, 2, 1, 6, 5, 4 } },
        { "32-bit keeps alpha last", 2, 32, { 1, 2, 3, 9, 4, 5, 6, 8 }, { 3, 2, 1, 9, 6, 5, 4, 8 } },
        { "16-bit is copied", 2, 16, { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
        { "grey", 3, 8, { 7, 200 }, { 7, 200 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sImageTGA* info = load(tga(c.type, 2, 1, c.depth, false, c.body));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->status, TGA_OK);
        EXPECT_EQ(info->type, c.type);
        EXPECT_EQ(info->pixelDepth, c.depth);
        EXPECT_EQ(info->width, 2);
        EXPECT_EQ(info->height, 1);
        // flipped reads 0 here because these rows are already stored bottom first.
        EXPECT_EQ(info->flipped, 0);
        EXPECT_THAT(pixels(info), ElementsAreArray(c.expected));
        tgaDestroy(info);
    }
}

TEST_F(TGAlibTest, TopFirstImagesAreFlippedToBottomFirst)
{
    // Three rows of one grey pixel: stored top first 1, 2, 3.
    sImageTGA* info = load(tga(3, 1, 3, 8, true, { 1, 2, 3 }));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->status, TGA_OK);
    // Even after the rows were reversed, flipped reads 0, so a caller always receives bottom-first
    // rows: stored 1, 2, 3 comes back as 3, 2, 1.
    EXPECT_EQ(info->flipped, 0);
    EXPECT_THAT(pixels(info), ElementsAreArray({ 3, 2, 1 }));
    tgaDestroy(info);

    // The same bytes without the top-first bit keep their order.
    info = load(tga(3, 1, 3, 8, false, { 1, 2, 3 }));
    ASSERT_NE(info, nullptr);
    EXPECT_THAT(pixels(info), ElementsAreArray({ 1, 2, 3 }));
    tgaDestroy(info);
}

TEST_F(TGAlibTest, RunLengthPacketsRepeatOrCarryPixels)
{
    // A repeat packet of 3 pixels, then a raw packet of 2, for a 5 x 1 24-bit image.
    const std::vector<unsigned char> body = {
        0x82, 10, 20, 30, //
        0x01, 1, 2, 3, 4, 5, 6, //
    };
    // Type 10 is run-length colour. A packet byte with the high bit set repeats one pixel (low
    // seven bits + 1) times, so 0x82 gives three copies. Without the high bit, (low bits + 1) raw
    // pixels follow, so 0x01 gives two. Every pixel still gets the blue/red swap.
    sImageTGA* info = load(tga(10, 5, 1, 24, false, body));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->status, TGA_OK);
    EXPECT_THAT(pixels(info), ElementsAreArray({ 30, 20, 10, 30, 20, 10, 30, 20, 10, 3, 2, 1, 6, 5, 4 }));
    tgaDestroy(info);

    // One packet of a count byte and a pixel fills at most 128 pixels.
    info = load(tga(10, 128, 1, 8, false, { 0xFF, 1 }));
    // 0xFF means repeat, with a count of 0x7F + 1 = 128, which fills the whole 128 × 1 image from
    // two bytes.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->status, TGA_OK);
    EXPECT_THAT(pixels(info), ElementsAreArray(std::vector<unsigned char>(128, 1)));
    tgaDestroy(info);

    // Packets may cross rows; the flip applies afterwards.
    info = load(tga(10, 2, 2, 8, true, { 0x83, 9 }));
    // 0x83 repeats 9 four times, covering both rows of the 2 × 2 image before the flip runs.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->status, TGA_OK);
    EXPECT_THAT(pixels(info), ElementsAreArray({ 9, 9, 9, 9 }));
    tgaDestroy(info);
}

// When the body could in principle cover the image but its packets stop early, the status stays
// TGA_OK and the unfilled pixels read zero.
TEST_F(TGAlibTest, ShortRunLengthDataLeavesTheRestZeroed)
{
    struct Case {
        const char* name;
        std::vector<unsigned char> body;
        std::vector<unsigned char> expected; // 4 x 1 grey
    };
    // 0x03 announces 4 raw pixels but only 2 follow. 0x80 gives one 7, then 0x81 has no pixel
    // after it. 0x81 repeats 4 twice, and then the data ends.
    const Case cases[] = {
        { "raw packet cut", { 0x03, 5, 6 }, { 5, 6, 0, 0 } },
        { "count byte without its pixel", { 0x80, 7, 0x81 }, { 7, 0, 0, 0 } },
        { "runs end early", { 0x81, 4 }, { 4, 4, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sImageTGA* info = load(tga(10, 4, 1, 8, false, c.body));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->status, TGA_OK);
        EXPECT_THAT(pixels(info), ElementsAreArray(c.expected));
        tgaDestroy(info);
    }
}

TEST_F(TGAlibTest, BadFilesGiveTheirStatus)
{
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    };
    // Examples: a 2 × 2 24-bit image needs 12 body bytes, but 11 are given. 0x8000 reads as
    // negative, so it is refused like zero. Types 0, 9 and 11 are unsupported, while type 1 has a
    // status of its own.
    const Case cases[] = {
        { "header cut", tga(2, 1, 1, 24, false, {}).substr(0, 17), TGA_BAD_HEADER },
        { "uncompressed pixels cut", tga(2, 2, 2, 24, false, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }),
            TGA_SHORT_DATA },
        { "grey pixels missing", tga(3, 2, 2, 8, false, {}), TGA_SHORT_DATA },
        // 129 pixels need more than one packet of two bytes.
        { "run-length packets cannot fill", tga(10, 129, 1, 8, false, { 0xFF, 1 }), TGA_SHORT_DATA },
        { "run-length without packets", tga(10, 4, 1, 8, false, {}), TGA_SHORT_DATA },
        { "colour mapped", tga(1, 1, 1, 8, false, { 0 }), TGA_COLOR_MAPPED },
        { "no image", tga(0, 1, 1, 8, false, { 0 }), TGA_UNSUPPORTED_TYPE },
        { "run-length colour mapped", tga(9, 1, 1, 8, false, { 0 }), TGA_UNSUPPORTED_TYPE },
        { "run-length grey", tga(11, 1, 1, 8, false, { 0 }), TGA_UNSUPPORTED_TYPE },
        // Refused outright: their pixel sizes or counts cannot be honoured.
        { "15-bit depth", tga(2, 1, 1, 15, false, { 0, 0 }), TGA_BAD_HEADER },
        { "zero depth", tga(2, 1, 1, 0, false, {}), TGA_BAD_HEADER },
        { "4-bit depth", tga(3, 2, 1, 4, false, { 0 }), TGA_BAD_HEADER },
        { "40-bit depth", tga(2, 1, 1, 40, false, { 0, 0, 0, 0, 0 }), TGA_BAD_HEADER },
        { "zero width", tga(2, 0, 1, 24, false, {}), TGA_BAD_HEADER },
        { "zero height", tga(2, 1, 0, 24, false, {}), TGA_BAD_HEADER },
        { "negative width", tga(2, 0x8000, 1, 24, false, {}), TGA_BAD_HEADER },
        { "run-length zero size", tga(10, 0, 0, 24, false, { 0x81, 1, 2, 3 }), TGA_BAD_HEADER },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sImageTGA* info = load(c.bytes);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->status, c.status);
        tgaDestroy(info);
    }
}

// 8000 × 8000 × 4 claims 256,000,000 bytes from a file of a few bytes. Memory growth must stay
// under 32 MiB (32 << 20), and the record must carry TGA_SHORT_DATA with no pixel buffer.
TEST_F(TGAlibTest, SmallFilesThatClaimLargeImagesAllocateNothing)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "uncompressed", tga(2, 8000, 8000, 32, false, { 1, 2, 3, 4 }) },
        { "run-length", tga(10, 8000, 8000, 32, false, { 0xFF, 1, 2, 3, 4 }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write("large.tga", c.bytes);
        // The record is loaded and destroyed inside the measured lambda, so the bound covers both
        // the allocation and its release.
        const size_t grown = peakGrowthOf([&] { tgaDestroy(tgaLoad(path.c_str())); });
        EXPECT_LT(grown, 32u << 20);
        sImageTGA* info = load(c.bytes);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->status, TGA_SHORT_DATA);
        EXPECT_EQ(info->imageData, nullptr);
        tgaDestroy(info);
    }
}

TEST_F(TGAlibTest, UnreadableFilesGiveNoRecord)
{
    // A missing file, an empty file and a null path all give no record at all, unlike a 17-byte
    // file, which gives a record with TGA_BAD_HEADER; tgaDestroy accepts null.
    EXPECT_EQ(tgaLoad((folder / "missing.tga").c_str()), nullptr);
    EXPECT_EQ(tgaLoad(folder.write("empty.tga", "").c_str()), nullptr);
    EXPECT_EQ(tgaLoad(nullptr), nullptr);
    tgaDestroy(nullptr);
}

TEST_F(TGAlibTest, StepsRefuseRecordsTheyCannotFill)
{
    const std::string bytes = tga(2, 2, 1, 24, false, { 1, 2, 3, 4, 5, 6 });
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    sImageTGA info {};
    // 17 bytes are one short of the header, so the header step fails.
    EXPECT_FALSE(tgaLoadHeader(data, 17, &info));
    ASSERT_TRUE(tgaLoadHeader(data, bytes.size(), &info));
    // No pixel buffer yet.
    EXPECT_FALSE(tgaLoadImageData(data, bytes.size(), &info));
    EXPECT_FALSE(tgaLoadRLEImageData(data, bytes.size(), &info));
    // Flipping a record with no buffer, or a null record, must do nothing.
    tgaFlipImage(&info);
    tgaFlipImage(nullptr);

    unsigned char buffer[6] = {};
    // The buffer belongs to this stack frame, so info is never given to tgaDestroy.
    info.imageData = buffer;
    EXPECT_TRUE(tgaLoadImageData(data, bytes.size(), &info));
    EXPECT_THAT(buffer, ElementsAreArray({ 3, 2, 1, 6, 5, 4 }));
    // With one byte fewer, the six pixel bytes no longer fit in the data, so the step refuses.
    EXPECT_FALSE(tgaLoadImageData(data, bytes.size() - 1, &info));
}

} // namespace

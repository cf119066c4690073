/*
 * Tests how LKImage decodes, checks, reads and saves pixels. Inputs come from the fixture
 * encoders, so every expected pixel is known. decode passes bytes and a format hint to
 * initWithImageData. pixelAt and near then compare 1-based pixels channel by channel within a
 * tolerance. The ImageFileTest fixture points the file utilities at temporary folders, so images
 * can be found along search paths, deciphered when a key and sign are set, and saved.
 */
#include "ImageFixtures.h"
#include "TemporaryFolder.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include <zlib.h>

using namespace lark;
using namespace fixtures;

namespace {

// Channels are ints so that differences in near can go negative.
struct Rgba {
    int r, g, b, a;
};

// Coordinates count from 1, as the pixel-getter test shows.
Rgba pixelAt(LKImage& image, int x, int y)
{
    const lkColor4B c = image.getColor4B(static_cast<float>(x), static_cast<float>(y));
    return Rgba { c.r, c.g, c.b, c.a };
}

// Channels within tolerance of the expected values.
::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance)
{
    // Pairs each actual channel with its expected one. The first pair out of tolerance fails and
    // prints both colours.
    const int values[4][2] = { { actual.r, expected.r }, { actual.g, expected.g }, { actual.b, expected.b },
        { actual.a, expected.a } };
    for (const auto& v : values) {
        if (std::abs(v[0] - v[1]) > tolerance)
            return ::testing::AssertionFailure()
                << "got (" << actual.r << ", " << actual.g << ", " << actual.b << ", " << actual.a
                << "), expected (" << expected.r << ", " << expected.g << ", " << expected.b << ", "
                << expected.a << ") +-" << tolerance;
    }
    return ::testing::AssertionSuccess();
}

// The const_cast is needed because initWithImageData takes a non-const pointer. The PNG cases show
// that PNG bytes decode under kFmtUnKnown and even under kFmtJpg.
bool decode(LKImage& image, const std::string& bytes, EImageFormat format = kFmtUnKnown)
{
    return image.initWithImageData(const_cast<char*>(bytes.data()), static_cast<int>(bytes.size()), format);
}

// The state of a fresh image, which a failed init must leave unchanged.
void expectEmpty(LKImage& image)
{
    EXPECT_EQ(image.getWidth(), 0);
    EXPECT_EQ(image.getHeight(), 0);
    EXPECT_EQ(image.getBitsPerComponent(), 0);
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_FALSE(image.hasAlpha());
    EXPECT_FALSE(image.isPremultipliedAlpha());
}

} // namespace

TEST(ImageTest, FreshImageIsEmpty)
{
    LKImage image;
    expectEmpty(image);
    EXPECT_EQ(image.retainCount(), 1u);
    // An empty image answers transparent black for any pixel.
    EXPECT_TRUE(near(pixelAt(image, 1, 1), { 0, 0, 0, 0 }, 0));
}

// Each PNG layout becomes 8-bit RGBA; alpha (a channel or a transparent colour) is premultiplied.
TEST(ImageTest, PngLayoutsDecodeToRgba)
{
    struct Case {
        const char* name;
        PngLayout layout;
        bool hasAlphaSource;
        Rgba first; // pixel (1, 1)
        Rgba last; // pixel (width, height)
    };
    std::vector<Case> cases;
    {
        PngLayout s;
        s.width = 2;
        // Premultiplied at alpha 128: 200*128/255 = 100.4 gives 100, 100*128/255 = 50.2 gives 50,
        // and 50*128/255 = 25.1 gives 25.
        s.samples = { 200, 100, 50, 128, 10, 20, 30, 255 };
        // 200 x 128 / 255 = 100.4, and so on.
        cases.push_back({ "rgba", s, true, { 100, 50, 25, 128 }, { 10, 20, 30, 255 } });
    }
    {
        PngLayout s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_RGB;
        s.samples = { 10, 20, 30, 250, 251, 252 };
        // No alpha in the source: alpha reads 255 and the image is not marked premultiplied.
        cases.push_back({ "rgb", s, false, { 10, 20, 30, 255 }, { 250, 251, 252, 255 } });
    }
    {
        PngLayout s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_GRAY;
        s.samples = { 77, 0 };
        cases.push_back({ "grey", s, false, { 77, 77, 77, 255 }, { 0, 0, 0, 255 } });
    }
    {
        PngLayout s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        s.samples = { 200, 51, 90, 0 };
        // 200*51/255 = 40. The second pixel has alpha 0, so its grey premultiplies to 0.
        cases.push_back({ "grey with alpha", s, true, { 40, 40, 40, 51 }, { 0, 0, 0, 0 } });
    }
    {
        PngLayout s;
        s.width = 8;
        s.colorType = PNG_COLOR_TYPE_GRAY;
        s.bitDepth = 1;
        s.samples = { 0x80 }; // first pixel white, the rest black
        cases.push_back({ "grey 1-bit", s, false, { 255, 255, 255, 255 }, { 0, 0, 0, 255 } });
    }
    {
        PngLayout s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_PALETTE;
        s.palette = { { 255, 0, 0 }, { 0, 0, 255 } };
        s.paletteAlpha = { 102 };
        s.samples = { 0, 1 };
        // Only index 0 gets alpha 102, so its red becomes 255*102/255 = 102. Index 1 stays opaque
        // blue.
        cases.push_back({ "palette with alpha", s, true, { 102, 0, 0, 102 }, { 0, 0, 255, 255 } });
    }
    {
        PngLayout s;
        s.width = 4;
        s.colorType = PNG_COLOR_TYPE_PALETTE;
        s.bitDepth = 2;
        s.palette = { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 }, { 200, 201, 202 } };
        s.samples = { 0x1B }; // indices 0, 1, 2, 3
        cases.push_back({ "palette 2-bit", s, false, { 1, 2, 3, 255 }, { 200, 201, 202, 255 } });
    }
    {
        PngLayout s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_RGB;
        s.bitDepth = 16;
        s.samples = { 0xFF, 0xFF, 0x80, 0x80, 0x00, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC };
        // 16-bit samples scale to 8 bits: 0x8080 to 128, 0x1234 to 18, 0x5678 to 86, 0x9ABC to 154.
        cases.push_back({ "rgb 16-bit", s, false, { 255, 128, 0, 255 }, { 18, 86, 154, 255 } });
    }
    {
        PngLayout s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_GRAY;
        s.samples = { 9, 10 };
        s.transparentColour = true;
        s.transparent.gray = 9;
        // Grey 9 matches the first pixel, so that pixel becomes fully transparent and
        // premultiplies to zero. The case counts as having an alpha source.
        cases.push_back({ "grey with transparent colour", s, true, { 0, 0, 0, 0 }, { 10, 10, 10, 255 } });
    }
    {
        PngLayout s;
        s.width = 3;
        s.height = 3;
        s.colorType = PNG_COLOR_TYPE_RGB;
        s.interlaced = true;
        for (int i = 0; i < 9; ++i)
            s.samples.insert(s.samples.end(), { static_cast<unsigned char>(i * 20), 7, 200 });
        // The last pixel is i = 8, so its red is 8*20 = 160.
        cases.push_back({ "interlaced", s, false, { 0, 7, 200, 255 }, { 160, 7, 200, 255 } });
    }
    {
        PngLayout s;
        s.width = 3;
        s.height = 3;
        s.interlaced = true;
        for (int i = 0; i < 9; ++i)
            s.samples.insert(s.samples.end(), { 255, 100, static_cast<unsigned char>(i * 20), 51 });
        // 255*51/255 = 51 and 100*51/255 = 20. The last pixel's blue is 160*51/255 = 32.
        cases.push_back({ "interlaced with alpha", s, true, { 51, 20, 0, 51 }, { 51, 20, 32, 51 } });
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = makePng(c.layout);
        ASSERT_FALSE(bytes.empty());
        // Each PNG must decode identically under the right hint, a wrong one and none.
        for (EImageFormat format : { kFmtPng, kFmtJpg, kFmtUnKnown }) {
            LKImage image;
            ASSERT_TRUE(decode(image, bytes, format));
            EXPECT_EQ(image.getWidth(), c.layout.width);
            EXPECT_EQ(image.getHeight(), c.layout.height);
            EXPECT_EQ(image.getBitsPerComponent(), 8);
            // Every decoded image reports alpha, even an opaque one. Only the premultiplied flag
            // follows the source.
            EXPECT_TRUE(image.hasAlpha());
            EXPECT_EQ(image.isPremultipliedAlpha(), c.hasAlphaSource);
            // Premultiplying rounds; 1 either way.
            EXPECT_TRUE(near(pixelAt(image, 1, 1), c.first, 1));
            EXPECT_TRUE(near(pixelAt(image, c.layout.width, c.layout.height), c.last, 1));
        }
    }
}

TEST(ImageTest, JpegDecodesOpaqueAndNotPremultiplied)
{
    struct Case {
        const char* name;
        int components;
        std::vector<unsigned char> sample; // one pixel, repeated over 16 x 16
        Rgba expected;
    };
    const Case cases[] = {
        { "rgb", 3, { 200, 40, 90 }, { 200, 40, 90, 255 } },
        { "grey", 1, { 120 }, { 120, 120, 120, 255 } },
        // Adobe CMYK stores the inks inverted: 255 is no ink. No cyan, full magenta and yellow: red.
        { "cmyk", 4, { 255, 0, 0, 255 }, { 255, 0, 0, 255 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> samples;
        // A 16x16 flat block of the one sample, written at makeJpeg's default quality of 100.
        for (int i = 0; i < 16 * 16; ++i)
            samples.insert(samples.end(), c.sample.begin(), c.sample.end());
        const std::string bytes = makeJpeg(16, 16, c.components, samples);
        ASSERT_FALSE(bytes.empty());
        LKImage image;
        ASSERT_TRUE(decode(image, bytes, kFmtJpg));
        EXPECT_EQ(image.getWidth(), 16);
        EXPECT_EQ(image.getHeight(), 16);
        EXPECT_EQ(image.getBitsPerComponent(), 8);
        EXPECT_TRUE(image.hasAlpha());
        // JPEG carries no alpha, so the pixels come back opaque and are never marked
        // premultiplied.
        EXPECT_FALSE(image.isPremultipliedAlpha());
        // A flat colour at quality 100 survives within a few steps.
        EXPECT_TRUE(near(pixelAt(image, 1, 1), c.expected, 3));
        EXPECT_TRUE(near(pixelAt(image, 16, 16), c.expected, 3));
    }
}

TEST(ImageTest, TiffDecodesWithLibtiffsPremultipliedAlpha)
{
    TemporaryFolder folder;
    struct Case {
        const char* name;
        int samplesPerPixel;
        int extra;
        std::vector<unsigned char> samples; // two pixels
        bool alpha;
        Rgba first;
        Rgba second;
    };
    // Unassociated alpha is premultiplied on decode, 200*128/255 gives 100. Associated samples are
    // already premultiplied and stay as stored, so both RGBA cases expect the same pixels. Opaque
    // cases are not marked premultiplied.
    const Case cases[] = {
        { "rgb", 3, -1, { 10, 20, 30, 40, 50, 60 }, false, { 10, 20, 30, 255 }, { 40, 50, 60, 255 } },
        { "rgba unassociated", 4, EXTRASAMPLE_UNASSALPHA, { 200, 100, 50, 128, 1, 2, 3, 255 }, true,
            { 100, 50, 25, 128 }, { 1, 2, 3, 255 } },
        { "rgba associated", 4, EXTRASAMPLE_ASSOCALPHA, { 100, 50, 25, 128, 1, 2, 3, 255 }, true,
            { 100, 50, 25, 128 }, { 1, 2, 3, 255 } },
        { "grey", 1, -1, { 33, 200 }, false, { 33, 33, 33, 255 }, { 200, 200, 200, 255 } },
        { "grey with unassociated alpha", 2, EXTRASAMPLE_UNASSALPHA, { 200, 128, 100, 0 }, true,
            { 100, 100, 100, 128 }, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes
            = makeTiff(folder / (std::string(c.name) + ".tif"), 2, 1, c.samplesPerPixel, c.extra, c.samples);
        ASSERT_FALSE(bytes.empty());
        LKImage image;
        ASSERT_TRUE(decode(image, bytes, kFmtTiff));
        EXPECT_EQ(image.getWidth(), 2);
        EXPECT_EQ(image.getHeight(), 1);
        EXPECT_TRUE(image.hasAlpha());
        EXPECT_EQ(image.isPremultipliedAlpha(), c.alpha);
        EXPECT_TRUE(near(pixelAt(image, 1, 1), c.first, 1));
        EXPECT_TRUE(near(pixelAt(image, 2, 1), c.second, 1));
    }
}

TEST(ImageTest, TiffRowsComeTopFirst)
{
    TemporaryFolder folder;
    // One column, two rows: red written first, then blue. Pixel (1, 1) must be the first row
    // written.
    const std::string bytes = makeTiff(folder / "rows.tif", 1, 2, 3, -1, { 255, 0, 0, 0, 0, 255 });
    LKImage image;
    ASSERT_TRUE(decode(image, bytes, kFmtTiff));
    EXPECT_TRUE(near(pixelAt(image, 1, 1), { 255, 0, 0, 255 }, 0));
    EXPECT_TRUE(near(pixelAt(image, 1, 2), { 0, 0, 255, 255 }, 0));
}

TEST(ImageTest, WebpKeepsStraightAlphaThroughItsOwnDecoder)
{
    const std::vector<unsigned char> rgba = { 200, 100, 50, 128, 10, 20, 30, 255 };
    const std::string bytes = makeLosslessWebp(2, 1, rgba);
    ASSERT_FALSE(bytes.empty());

    LKImage image;
    ASSERT_TRUE(decode(image, bytes, kFmtWebp));
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_EQ(image.getHeight(), 1);
    EXPECT_EQ(image.getBitsPerComponent(), 8);
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_FALSE(image.isPremultipliedAlpha());
    // WebP input keeps straight alpha, so the translucent pixel comes back exactly as encoded.
    EXPECT_TRUE(near(pixelAt(image, 1, 1), { 200, 100, 50, 128 }, 0));
    EXPECT_TRUE(near(pixelAt(image, 2, 1), { 10, 20, 30, 255 }, 0));

    // Given another format, the bytes go to the system decoder, which premultiplies.
    LKImage system;
    ASSERT_TRUE(decode(system, bytes, kFmtPng));
    EXPECT_TRUE(system.isPremultipliedAlpha());
    // 200*128/255 = 100.4, within 1 of 100.
    EXPECT_TRUE(near(pixelAt(system, 1, 1), { 100, 50, 25, 128 }, 1));
}

TEST(ImageTest, RawDataIsCopiedAsGiven)
{
    unsigned char pixels[16];
    for (int i = 0; i < 16; ++i)
        pixels[i] = static_cast<unsigned char>(i * 10);
    LKImage image;
    // 16 bytes is 2x2 pixels of four 8-bit channels. The image must hold its own copy, not the
    // caller's array.
    ASSERT_TRUE(image.initWithImageData(pixels, 16, kFmtRawData, 2, 2, 8));
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_EQ(image.getBitsPerComponent(), 8);
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_FALSE(image.isPremultipliedAlpha());
    ASSERT_NE(image.getData(), nullptr);
    EXPECT_NE(image.getData(), pixels);
    EXPECT_EQ(std::memcmp(image.getData(), pixels, 16), 0);

    // The bits per component are stored as given.
    LKImage four;
    // 4 bits per component is stored as given, with no conversion.
    ASSERT_TRUE(four.initWithImageData(pixels, 16, kFmtRawData, 1, 1, 4));
    EXPECT_EQ(four.getBitsPerComponent(), 4);
}

TEST(ImageTest, RawDataThatCannotHoldTheImageIsRefused)
{
    unsigned char pixels[16] = {};
    struct Case {
        const char* name;
        int length;
        int width;
        int height;
    };
    // Each line tries one way the data can fail to hold the image. Every one must fail and leave
    // the image empty.
    const Case cases[] = {
        { "one byte short", 15, 2, 2 },
        { "zero width", 16, 0, 2 },
        { "zero height", 16, 2, 0 },
        { "negative width", 16, -2, 2 },
        { "negative height", 16, 2, -2 },
        { "wider than an image may be", 16, 70000, 1 },
        { "more pixels than an image may have", 16, 16384, 16384 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LKImage image;
        EXPECT_FALSE(image.initWithImageData(pixels, c.length, kFmtRawData, c.width, c.height, 8));
        expectEmpty(image);
    }
}

TEST(ImageTest, BadDataFailsAndLeavesTheImageEmpty)
{
    std::vector<unsigned char> rgba(8 * 8 * 4, 90);
    const std::string png = makeRgbaPng(8, 8, rgba);
    // Noise, so that most of the file is picture data.
    std::vector<unsigned char> rgb(64 * 64 * 3);
    // A fixed-seed linear congruential step fills the noise. Taking the top byte of the state
    // makes the same bytes on every run.
    unsigned state = 12345;
    for (unsigned char& sample : rgb) {
        state = state * 1103515245u + 12345u;
        sample = static_cast<unsigned char>(state >> 24);
    }
    const std::string jpeg = makeJpeg(64, 64, 3, rgb);
    const std::string webp = makeLosslessWebp(8, 8, rgba);
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(jpeg.empty());

    // A PNG header for a picture larger than any we accept, with a correct checksum.
    PngLayout huge;
    huge.width = 20000;
    huge.height = 1;
    huge.colorType = PNG_COLOR_TYPE_GRAY;
    // Grey 8-bit is one byte per pixel, so one row of 20000 pixels needs 20000 samples.
    huge.samples.assign(20000, 0);
    const std::string tooWide = makePng(huge);
    huge.width = 9000;
    huge.height = 9000;
    std::string tooMany = tooWide;
    // Same stream, header rewritten to 9000 x 9000 with its checksum fixed.
    {
        // Offset 12 skips the 8-byte signature and the 4-byte chunk length, landing on the IHDR
        // type. Width and height start 4 bytes later.
        unsigned char* ihdr = reinterpret_cast<unsigned char*>(&tooMany[12]);
        const unsigned char size[8] = { 0, 0, 0x23, 0x28, 0, 0, 0x23, 0x28 };
        std::memcpy(ihdr + 4, size, 8);
        // The checksum covers the 4-byte type and 13 data bytes, 17 in all. It is stored
        // big-endian right after them.
        const uLong crc = crc32(0, ihdr, 17);
        for (int i = 0; i < 4; ++i)
            ihdr[17 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    }

    struct Case {
        const char* name;
        std::string bytes;
        EImageFormat format;
    };
    const Case cases[] = {
        { "not an image", "hello, this is text", kFmtUnKnown },
        { "png signature only", png.substr(0, 8), kFmtPng },
        { "png cut in its header", png.substr(0, 20), kFmtPng },
        { "png cut in its pixels", png.substr(0, png.size() - 20), kFmtPng },
        { "png with a damaged header checksum",
            png.substr(0, 29) + static_cast<char>(png[29] ^ 0x55) + png.substr(30), kFmtPng },
        { "png wider than allowed", tooWide, kFmtPng },
        { "png with more pixels than allowed", tooMany, kFmtPng },
        { "jpeg start only", jpeg.substr(0, 3), kFmtJpg },
        { "jpeg cut in its header", jpeg.substr(0, 100), kFmtJpg },
        { "jpeg cut in its pixels", jpeg.substr(0, jpeg.size() - 100), kFmtJpg },
        { "tiff header only", std::string("II*\0\x08\0\0\0", 8), kFmtTiff },
        { "webp cut", webp.substr(0, webp.size() / 2), kFmtWebp },
        { "webp header only", webp.substr(0, 12), kFmtWebp },
        { "png given as webp", png, kFmtWebp },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LKImage image;
        EXPECT_FALSE(decode(image, c.bytes, c.format));
        expectEmpty(image);
    }

    LKImage image;
    char byte = 0;
    // A null pointer, a zero length and a negative length are each refused.
    EXPECT_FALSE(image.initWithImageData(nullptr, 10, kFmtPng));
    EXPECT_FALSE(image.initWithImageData(&byte, 0, kFmtPng));
    EXPECT_FALSE(image.initWithImageData(&byte, -1, kFmtRawData, 1, 1, 8));
    expectEmpty(image);
}

TEST(ImageTest, FailedInitKeepsWhatTheImageHeld)
{
    const std::string png = makeRgbaPng(1, 1, { 1, 2, 3, 255 });
    LKImage image;
    ASSERT_TRUE(decode(image, png));
    // A failed decode leaves the earlier picture in place, not an emptied image.
    EXPECT_FALSE(decode(image, "garbage"));
    EXPECT_EQ(image.getWidth(), 1);
    EXPECT_TRUE(near(pixelAt(image, 1, 1), { 1, 2, 3, 255 }, 0));
    // A second successful init replaces the pixels.
    ASSERT_TRUE(decode(image, makeRgbaPng(2, 1, { 9, 9, 9, 255, 8, 8, 8, 255 })));
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_TRUE(near(pixelAt(image, 2, 1), { 8, 8, 8, 255 }, 0));
}

TEST(ImageTest, PixelGettersCountFromOneAndGiveClearOutside)
{
    // A 3x2 image, row by row, four bytes per pixel. Pixel (3, 1) is (255, 0, 51, 255).
    unsigned char pixels[] = {
        1, 2, 3, 4, 5, 6, 7, 8, 255, 0, 51, 255, //
        10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, //
    };
    LKImage image;
    ASSERT_TRUE(image.initWithImageData(pixels, sizeof(pixels), kFmtRawData, 3, 2, 8));

    struct Case {
        float x, y;
        Rgba expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Coordinates are truncated, so 0.5 becomes 0 and falls outside. Anything below 1 or beyond
    // the width or height answers transparent black, as do NaN and infinity.
    const Case cases[] = {
        { 1, 1, { 1, 2, 3, 4 } },
        { 2, 1, { 5, 6, 7, 8 } },
        { 1, 2, { 10, 20, 30, 40 } },
        { 3, 2, { 90, 100, 110, 120 } },
        // Coordinates are cut to integers.
        { 1.99f, 1.5f, { 1, 2, 3, 4 } },
        { 3.9f, 2.9f, { 90, 100, 110, 120 } },
        // Outside the image.
        { 0, 1, { 0, 0, 0, 0 } },
        { 0.5f, 1, { 0, 0, 0, 0 } },
        { 4, 1, { 0, 0, 0, 0 } },
        { 1, 3, { 0, 0, 0, 0 } },
        { -1, -1, { 0, 0, 0, 0 } },
        { 1e30f, 1, { 0, 0, 0, 0 } },
        { 1, -1e30f, { 0, 0, 0, 0 } },
        { nan, 1, { 0, 0, 0, 0 } },
        { 1, nan, { 0, 0, 0, 0 } },
        { inf, inf, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
        const lkColor4B b = image.getColor4B(c.x, c.y);
        EXPECT_TRUE(near({ b.r, b.g, b.b, b.a }, c.expected, 0));
    }

    // The float getter divides by 255: 51/255 = 0.2.
    const lkColor4F f = image.getColor4F(3, 1);
    EXPECT_FLOAT_EQ(f.r, 1.0f);
    EXPECT_FLOAT_EQ(f.g, 0.0f);
    EXPECT_FLOAT_EQ(f.b, 0.2f);
    EXPECT_FLOAT_EQ(f.a, 1.0f);
    const lkColor4F outside = image.getColor4F(0, 0);
    EXPECT_EQ(outside.a, 0.0f);
}

class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LKFileUtilsLinux::setBundlePath(bundle.path());
        LKFileUtilsLinux::setDocumentsPath(documents.path());
        // Caches share the documents folder, since these tests only need a writable place.
        LKFileUtilsLinux::setCachesPath(documents.path());
    }
    void TearDown() override
    {
        // Clears any key and sign that a test installed, so later tests read files as plain bytes.
        LKXXTEAState::cleanupKeyAndSign();
        LKFileUtils::purgeFileUtils();
        LKFileUtilsLinux::setBundlePath("");
        LKFileUtilsLinux::setDocumentsPath("");
        LKFileUtilsLinux::setCachesPath("");
    }

    TemporaryFolder bundle;
    TemporaryFolder documents;
};

TEST_F(ImageFileTest, FilesAreFoundAlongTheSearchPathsAndRead)
{
    const std::string png = makeRgbaPng(1, 1, { 10, 20, 30, 255 });
    // write returns the full path. The search path "res/" is relative to the bundle.
    const std::string full = bundle.write("res/pic.png", png);
    LKFileUtils::sharedFileUtils()->setSearchPaths({ "res/" });

    LKImage byName;
    ASSERT_TRUE(byName.initWithImageFile("pic.png"));
    EXPECT_TRUE(near(pixelAt(byName, 1, 1), { 10, 20, 30, 255 }, 0));

    LKImage byPath;
    // Takes a full path and a format hint instead of a name to resolve.
    ASSERT_TRUE(byPath.initWithImageFileThreadSafe(full.c_str(), kFmtPng));
    EXPECT_TRUE(near(pixelAt(byPath, 1, 1), { 10, 20, 30, 255 }, 0));

    LKImage missing;
    EXPECT_FALSE(missing.initWithImageFile("nothing.png"));
    EXPECT_FALSE(missing.initWithImageFile(nullptr));
    EXPECT_FALSE(missing.initWithImageFileThreadSafe(nullptr));
    bundle.write("res/empty.png", "");
    // An empty file fails to load, like a missing one.
    EXPECT_FALSE(missing.initWithImageFile("empty.png"));
    expectEmpty(missing);
}

TEST_F(ImageFileTest, EncipheredFilesAreDecipheredFirst)
{
    const std::string png = makeRgbaPng(1, 1, { 10, 20, 30, 255 });
    const char key[] = "imagekey";
    xxtea_long length = 0;
    unsigned char* cipher = xxtea_encrypt(reinterpret_cast<const unsigned char*>(png.data()),
        static_cast<xxtea_long>(png.size()), reinterpret_cast<const unsigned char*>(key), 8, &length);
    ASSERT_NE(cipher, nullptr);
    // The file starts with the sign "XT", followed by the ciphertext.
    bundle.write("secret.png", "XT" + std::string(reinterpret_cast<const char*>(cipher), length));
    delete[] cipher;

    LKImage plain;
    // Without a key and sign, the ciphertext is read as image data and fails.
    EXPECT_FALSE(plain.initWithImageFile("secret.png"));
    LKXXTEAState::setKeyAndSign(key, 8, "XT", 2);
    LKImage image;
    ASSERT_TRUE(image.initWithImageFile("secret.png"));
    EXPECT_TRUE(near(pixelAt(image, 1, 1), { 10, 20, 30, 255 }, 0));
}

TEST_F(ImageFileTest, SavingChoosesPngOrJpegByThePath)
{
    // Premultiplied, as the system decoder gives it: (200, 100, 50) at alpha 128 holds (100, 50, 25).
    LKImage image;
    ASSERT_TRUE(decode(image, makeRgbaPng(2, 1, { 200, 100, 50, 128, 0, 255, 0, 255 })));
    ASSERT_TRUE(image.isPremultipliedAlpha());

    struct Case {
        const char* name;
        bool toRGB;
        bool png;
        bool alpha;
        Rgba first; // decoded again
    };
    // PNG is chosen whenever the path contains lowercase ".png", even before another suffix.
    // "upper.PNG" and names without it are saved as JPEG. JPEG keeps no alpha, so its pixel comes
    // back at alpha 255 and is not marked premultiplied. toRGB drops alpha from a PNG.
    const Case cases[] = {
        // RGBA: the colours are divided by alpha on the way out and multiplied again on the way in.
        { "rgba.png", false, true, true, { 100, 50, 25, 128 } },
        // RGB: the stored bytes as they are, alpha dropped.
        { "rgb.png", true, true, false, { 100, 50, 25, 255 } },
        { "a.png.backup", false, true, true, { 100, 50, 25, 128 } },
        { "upper.PNG", false, false, false, { 100, 50, 25, 255 } },
        { "photo.jpg", false, false, false, { 100, 50, 25, 255 } },
        { "noextension", true, false, false, { 100, 50, 25, 255 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = documents / c.name;
        ASSERT_TRUE(image.saveToFile(path.c_str(), c.toRGB));
        const std::string bytes = readWholeFile(path);
        // Enough bytes for the container to be detected from the signature.
        ASSERT_GE(bytes.size(), 8u);
        EXPECT_EQ(detectImageContainer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
            c.png ? ImageContainer::Png : ImageContainer::Jpeg);
        if (c.png) {
            // Colour type in the header: 6 RGBA, 2 RGB.
            EXPECT_EQ(static_cast<int>(bytes[25]), c.alpha ? 6 : 2);
        }
        LKImage back;
        ASSERT_TRUE(decode(back, bytes));
        EXPECT_EQ(back.getWidth(), 2);
        EXPECT_EQ(back.getHeight(), 1);
        EXPECT_EQ(back.isPremultipliedAlpha(), c.alpha);
        // JPEG at full quality moves a sharp edge by a few steps.
        EXPECT_TRUE(near(pixelAt(back, 1, 1), c.first, c.png ? 1 : 12));
    }
}

TEST_F(ImageFileTest, SavingFailsWhenNothingCanBeWritten)
{
    LKImage empty;
    // An empty image, a missing folder and a null path all fail. Only the write into an existing
    // folder succeeds.
    EXPECT_FALSE(empty.saveToFile((documents / "empty.png").c_str()));
    LKImage image;
    ASSERT_TRUE(decode(image, makeRgbaPng(1, 1, { 1, 2, 3, 255 })));
    EXPECT_FALSE(image.saveToFile((documents / "no/such/folder/x.png").c_str()));
    EXPECT_FALSE(image.saveToFile((documents / "no/such/folder/x.jpg").c_str()));
    EXPECT_FALSE(image.saveToFile(nullptr));
    EXPECT_TRUE(image.saveToFile((documents / "x.png").c_str()));
}

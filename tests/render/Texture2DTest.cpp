/*
 * Tests texture pixel handling, from converting pixel bytes to loading textures and drawing them.
 * lkConvertImagePixels repacks RGBA or RGB bytes into reduced formats. A texture takes its format,
 * sizes and sampling parameters from data or from an image, and the director sets the default
 * alpha format from the configuration. Short, missing or oversized input is refused, and
 * drawAtPoint and drawInRect are checked by what they put on screen. The Texture2DTest fixture
 * tracks each texture it creates and releases them all in releaseObjects. It also resets the
 * default alpha format and the content scale there, because both are global and the tests change
 * them. Drawn results are read back with pixelAt and compared with pixelNear.
 */
#include "render/LKTexture2D.h"

#include "base/LKString.h"
#include "platform/LKImage.h"
#include "render/LKFontDefinition.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKTexturePixels.h"
#include "scene/LKDirector.h"

#include "TextureTestSupport.h"

#include <GLES2/gl2.h>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace lark;
using lark::testing::Pixel;

namespace {

uint16_t firstShort(const unsigned char* bytes)
{
    // memcpy avoids an unaligned 16-bit read and keeps the machine's byte order.
    uint16_t value;
    std::memcpy(&value, bytes, 2);
    return value;
}

TEST(TexturePixelsTest, SixteenBitFormatsPackTheFieldsOfOnePixel)
{
    // Each field keeps the top bits of its channel. In RGB565, 255 >> 3 = 31, 128 >> 2 = 32 and 64
    // >> 3 = 8. In RGBA4444, 200 >> 4 = 12 gives the alpha. In RGB5A1, the single alpha bit of 200
    // is 1.
    const unsigned char pixel[] = { 255, 128, 64, 200 };
    struct Case {
        LKTexture2DPixelFormat format;
        int shifts[4];
        int bits[4];
        int expected[4];
    };
    const Case cases[] = {
        { kLKTexture2DPixelFormat_RGB565, { 11, 5, 0, 0 }, { 5, 6, 5, 0 }, { 31, 32, 8, 0 } },
        { kLKTexture2DPixelFormat_RGBA4444, { 12, 8, 4, 0 }, { 4, 4, 4, 4 }, { 15, 8, 4, 12 } },
        { kLKTexture2DPixelFormat_RGB5A1, { 11, 6, 1, 0 }, { 5, 5, 5, 1 }, { 31, 16, 8, 1 } },
    };
    for (const Case& c : cases) {
        size_t length = 0;
        std::unique_ptr<unsigned char[]> converted(
            lkConvertImagePixels(pixel, 1, 1, true, c.format, &length));
        ASSERT_NE(converted, nullptr) << c.format;
        EXPECT_EQ(length, 2u);
        const uint16_t value = firstShort(converted.get());
        for (int field = 0; field < 4; ++field) {
            // A field with zero bits is a channel the format lacks, such as the alpha of RGB565.
            if (c.bits[field] == 0)
                continue;
            EXPECT_EQ((value >> c.shifts[field]) & ((1 << c.bits[field]) - 1), c.expected[field])
                << c.format << " field " << field;
        }
    }
}

TEST(TexturePixelsTest, RGB5A1AlphaBitIsTheTopBitOfAlpha)
{
    // 127 and 128 differ only in the top bit, so they land on either side of the one-bit alpha.
    const unsigned char pixels[] = { 0, 0, 0, 127, 0, 0, 0, 128 };
    size_t length = 0;
    std::unique_ptr<unsigned char[]> converted(
        lkConvertImagePixels(pixels, 2, 1, true, kLKTexture2DPixelFormat_RGB5A1, &length));
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(firstShort(converted.get()) & 1, 0);
    EXPECT_EQ(firstShort(converted.get() + 2) & 1, 1);
}

TEST(TexturePixelsTest, ByteFormatsKeepOrDropChannels)
{
    const unsigned char rgba[] = { 255, 128, 64, 200, 1, 2, 3, 4 };
    size_t length = 0;
    std::unique_ptr<unsigned char[]> alpha(
        lkConvertImagePixels(rgba, 2, 1, true, kLKTexture2DPixelFormat_A8, &length));
    ASSERT_EQ(length, 2u);
    EXPECT_EQ(
        std::vector<unsigned char>(alpha.get(), alpha.get() + 2), (std::vector<unsigned char> { 200, 4 }));

    std::unique_ptr<unsigned char[]> rgb(
        lkConvertImagePixels(rgba, 2, 1, true, kLKTexture2DPixelFormat_RGB888, &length));
    ASSERT_EQ(length, 6u);
    EXPECT_EQ(std::vector<unsigned char>(rgb.get(), rgb.get() + 6),
        (std::vector<unsigned char> { 255, 128, 64, 1, 2, 3 }));
}

TEST(TexturePixelsTest, ThreeBytePixelsConvertToRGB565)
{
    // With false the input has three bytes per pixel; the second pixel (8, 4, 8) shifts down to 1
    // in each field.
    const unsigned char rgb[] = { 255, 128, 64, 8, 4, 8 };
    size_t length = 0;
    std::unique_ptr<unsigned char[]> converted(
        lkConvertImagePixels(rgb, 2, 1, false, kLKTexture2DPixelFormat_RGB565, &length));
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(firstShort(converted.get()), (31 << 11) | (32 << 5) | 8);
    EXPECT_EQ(firstShort(converted.get() + 2), (1 << 11) | (1 << 5) | 1);
}

TEST(TexturePixelsTest, FormatsThatTakeTheImageAsItIsMakeNoCopy)
{
    const unsigned char rgba[] = { 1, 2, 3, 4 };
    // length starts at 99 so that the last check proves no failing call writes to it.
    size_t length = 99;
    // Each of these formats, and the unknown value 10, returns null, meaning the pixels are used
    // as they are with no converted copy.
    for (LKTexture2DPixelFormat format :
        { kLKTexture2DPixelFormat_RGBA8888, kLKTexture2DPixelFormat_I8, kLKTexture2DPixelFormat_AI88,
            kLKTexture2DPixelFormat_PVRTC4, static_cast<LKTexture2DPixelFormat>(10) })
        EXPECT_EQ(lkConvertImagePixels(rgba, 1, 1, true, format, &length), nullptr) << format;
    // Three-byte input asked for RGB888 is already in that layout, so it is not copied either.
    // Null input gives null.
    EXPECT_EQ(lkConvertImagePixels(rgba, 1, 1, false, kLKTexture2DPixelFormat_RGB888, &length), nullptr);
    EXPECT_EQ(lkConvertImagePixels(nullptr, 1, 1, true, kLKTexture2DPixelFormat_RGB565, &length), nullptr);
    EXPECT_EQ(length, 99u);
}

TEST(Texture2DFormatTest, NewTextureIsEmpty)
{
    // A texture that was never initialised has no GL name and no size, and reports the defaults of
    // RGBA8888.
    auto* texture = new LKTexture2D();
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelFormat(), kLKTexture2DPixelFormat_RGBA8888);
    EXPECT_EQ(texture->getPixelsWide(), 0u);
    EXPECT_EQ(texture->getPixelsHigh(), 0u);
    EXPECT_EQ(texture->getMaxS(), 0.0f);
    EXPECT_EQ(texture->getMaxT(), 0.0f);
    EXPECT_EQ(texture->getContentSizeInPixels().width, 0.0f);
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    EXPECT_FALSE(texture->hasMipmaps());
    EXPECT_EQ(texture->getShaderProgram(), nullptr);
    EXPECT_STREQ(texture->stringForFormat(), "RGBA8888");
    EXPECT_EQ(texture->bitsPerPixelForFormat(), 32u);
    texture->release();
}

TEST(Texture2DFormatTest, DirectorTakesTheTextureSettingsFromTheConfiguration)
{
    struct Case {
        const char* text;
        LKTexture2DPixelFormat format;
    };
    // The cases run in order, so the unknown "rgb565" is checked against the RGB5A1 left by the
    // case before it.
    const Case cases[] = {
        { "rgba4444", kLKTexture2DPixelFormat_RGBA4444 },
        { "rgba5551", kLKTexture2DPixelFormat_RGB5A1 },
        // Unknown text leaves the format as it is.
        { "rgb565", kLKTexture2DPixelFormat_RGB5A1 },
        { "rgba8888", kLKTexture2DPixelFormat_RGBA8888 },
    };
    LKDirector* director = LKDirector::sharedDirector();
    LKConfiguration* configuration = LKConfiguration::sharedConfiguration();
    for (const Case& c : cases) {
        auto* text = new LKString(c.text);
        configuration->setObject("lark.texture.pixel_format_for_png", text);
        text->release();
        director->setDefaultValues();
        EXPECT_EQ(LKTexture2D::defaultAlphaPixelFormat(), c.format) << c.text;
    }
    // With the configuration purged, setDefaultValues falls back to RGBA8888.
    LKConfiguration::purgeConfiguration();
    director->setDefaultValues();
    EXPECT_EQ(LKTexture2D::defaultAlphaPixelFormat(), kLKTexture2DPixelFormat_RGBA8888);
}

class Texture2DTest : public lark::testing::TextureTest {
protected:
    // The default alpha format and the content scale are global, so they are set back here. Each
    // tracked texture holds one reference, which is dropped here.
    void releaseObjects() override
    {
        LKTexture2D::setDefaultAlphaPixelFormat(kLKTexture2DPixelFormat_RGBA8888);
        LKDirector::sharedDirector()->setContentScaleFactor(1.0f);
        for (LKTexture2D* texture : m_textures)
            texture->release();
        m_textures.clear();
    }

    LKTexture2D* track(LKTexture2D* texture)
    {
        m_textures.push_back(texture);
        return texture;
    }

    LKTexture2D* fromData(const std::vector<unsigned char>& data, LKTexture2DPixelFormat format,
        unsigned int wide, unsigned int high, LKSize content = LKSize())
    {
        // A zero content width means the full pixel size is used as the content.
        if (content.width == 0)
            content = LKSize(static_cast<float>(wide), static_cast<float>(high));
        auto* texture = track(new LKTexture2D());
        EXPECT_TRUE(texture->initWithData(data.data(), data.size(), format, wide, high, content));
        return texture;
    }

    // A raw RGBA image: width x height pixels of the given colours, row by row from the top.
    static LKImage* rawImage(unsigned int width, unsigned int height, const std::vector<unsigned char>& rgba)
    {
        auto* image = new LKImage();
        // Copied first because initWithImageData takes a non-const pointer while the argument is
        // const. The caller releases the returned image.
        std::vector<unsigned char> bytes = rgba;
        EXPECT_TRUE(image->initWithImageData(bytes.data(), static_cast<int>(bytes.size()), kFmtRawData,
            static_cast<int>(width), static_cast<int>(height), 8));
        return image;
    }

    static std::vector<unsigned char> filled(unsigned int pixels, std::array<unsigned char, 4> rgba)
    {
        std::vector<unsigned char> bytes;
        bytes.reserve(pixels * 4);
        for (unsigned int i = 0; i < pixels; ++i)
            bytes.insert(bytes.end(), rgba.begin(), rgba.end());
        return bytes;
    }

    // Binds the texture first so the query reads its parameters; the binding stays changed
    // afterwards.
    static GLint parameter(LKTexture2D* texture, GLenum name)
    {
        lkGLBindTexture2D(texture->getName());
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }

    std::vector<LKTexture2D*> m_textures;
};

TEST_F(Texture2DTest, FormatNamesAndBitsPerPixel)
{
    struct Case {
        int format;
        const char* name;
        unsigned int bits;
    };
    const Case cases[] = {
        { 0, "RGBA8888", 32 },
        { 1, "RGB888", 32 },
        { 2, "RGB565", 16 },
        { 3, "A8", 8 },
        { 4, "I8", 8 },
        { 5, "AI88", 16 },
        { 6, "RGBA4444", 16 },
        { 7, "RGB5A1", 16 },
        { 8, "PVRTC4", 4 },
        { 9, "PVRTC2", 2 },
        { 10, nullptr, 0xFFFFFFFFu },
    };
    for (const Case& c : cases) {
        const auto format = static_cast<LKTexture2DPixelFormat>(c.format);
        // 16 zero bytes are enough for a 2 x 2 texture at up to 32 bits per pixel.
        LKTexture2D* texture = fromData(std::vector<unsigned char>(16), format, 2, 2);
        EXPECT_EQ(texture->getPixelFormat(), format);
        EXPECT_STREQ(texture->stringForFormat(), c.name) << c.format;
        EXPECT_EQ(texture->bitsPerPixelForFormat(), c.bits) << c.format;
        // The static form must agree with the instance form. The unknown value 10 has no name and
        // reports 0xFFFFFFFF bits.
        EXPECT_EQ(LKTexture2D::bitsPerPixelForFormat(format), c.bits) << c.format;
    }
}

TEST_F(Texture2DTest, UnpackAlignmentFollowsTheRowLength)
{
    struct Case {
        LKTexture2DPixelFormat format;
        unsigned int wide;
        GLint alignment;
    };
    // In these cases the alignment is the largest of 8, 4, 2 and 1 that divides the row's byte
    // length. RGB888 3 wide is 9 bytes, so 1; RGB565 3 wide is 6 bytes, so 2; RGBA8888 2 wide is 8
    // bytes, so 8.
    const Case cases[] = {
        { kLKTexture2DPixelFormat_RGB888, 3, 1 },
        { kLKTexture2DPixelFormat_RGB565, 2, 4 },
        { kLKTexture2DPixelFormat_RGBA8888, 2, 8 },
        { kLKTexture2DPixelFormat_RGBA4444, 1, 2 },
        { kLKTexture2DPixelFormat_RGB565, 3, 2 },
        { kLKTexture2DPixelFormat_A8, 4, 4 },
    };
    for (const Case& c : cases) {
        fromData(std::vector<unsigned char>(64, 0), c.format, c.wide, 2);
        GLint alignment = 0;
        // The upload leaves GL_UNPACK_ALIGNMENT set, so it can still be read after fromData
        // returns.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment) << c.format << " x " << c.wide;
    }
}

TEST_F(Texture2DTest, InitWithDataKeepsSizesAndSetsSampling)
{
    LKTexture2D* texture = fromData(
        std::vector<unsigned char>(128 * 64 * 4), kLKTexture2DPixelFormat_RGBA8888, 128, 64, LKSize(100, 60));

    EXPECT_NE(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelsWide(), 128u);
    EXPECT_EQ(texture->getPixelsHigh(), 64u);
    // maxS and maxT are content over pixels: 100 / 128 = 0.78125 and 60 / 64 = 0.9375.
    EXPECT_FLOAT_EQ(texture->getMaxS(), 0.78125f);
    EXPECT_FLOAT_EQ(texture->getMaxT(), 0.9375f);
    EXPECT_EQ(texture->getContentSizeInPixels().width, 100.0f);
    EXPECT_EQ(texture->getContentSize().height, 60.0f);
    // The content size in points is divided by the content scale, so 100 / 2 = 50 and 60 / 2 = 30.
    // The pixel sizes stay the same.
    LKDirector::sharedDirector()->setContentScaleFactor(2.0f);
    EXPECT_EQ(texture->getContentSize().width, 50.0f);
    EXPECT_EQ(texture->getContentSize().height, 30.0f);
    EXPECT_EQ(texture->getContentSizeInPixels().width, 100.0f);

    // Without explicit parameters, a texture filters linearly and clamps to the edge.
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    EXPECT_FALSE(texture->hasMipmaps());
    EXPECT_EQ(texture->getShaderProgram(),
        LKShaderCache::sharedShaderCache()->programForKey("ShaderPositionTexture"));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Texture2DTest, ShortOrMissingDataIsRefused)
{
    struct Case {
        LKTexture2DPixelFormat format;
        unsigned int wide;
        unsigned int high;
        size_t needed;
    };
    // needed is width x height x bytes per pixel. RGB888 takes 3 bytes, so 3 x 1 x 3 = 9, even
    // though it reports 32 bits per pixel. RGB565 gives 3 x 3 x 2 = 18 and AI88 gives 1 x 7 x 2 =
    // 14.
    const Case cases[] = {
        { kLKTexture2DPixelFormat_RGBA8888, 2, 2, 16 },
        { kLKTexture2DPixelFormat_RGB888, 3, 1, 9 },
        { kLKTexture2DPixelFormat_RGB565, 3, 3, 18 },
        { kLKTexture2DPixelFormat_A8, 5, 2, 10 },
        { kLKTexture2DPixelFormat_AI88, 1, 7, 14 },
    };
    const std::vector<unsigned char> bytes(64, 0);
    for (const Case& c : cases) {
        const LKSize content(static_cast<float>(c.wide), static_cast<float>(c.high));
        auto* texture = track(new LKTexture2D());
        // One byte short and a null pointer are both refused without creating a GL name. The exact
        // count then succeeds on the same object.
        EXPECT_FALSE(texture->initWithData(bytes.data(), c.needed - 1, c.format, c.wide, c.high, content))
            << c.format;
        EXPECT_FALSE(texture->initWithData(nullptr, c.needed, c.format, c.wide, c.high, content)) << c.format;
        EXPECT_EQ(texture->getName(), 0u);
        EXPECT_TRUE(texture->initWithData(bytes.data(), c.needed, c.format, c.wide, c.high, content))
            << c.format;
    }
    // Sizes whose byte count overflows are refused as well.
    auto* huge = track(new LKTexture2D());
    // 0xFFFFFFFF squared times 4 bytes cannot be held in the byte count, so the size check must
    // refuse it rather than accept a wrapped value.
    EXPECT_FALSE(huge->initWithData(bytes.data(), bytes.size(), kLKTexture2DPixelFormat_RGBA8888, 0xFFFFFFFFu,
        0xFFFFFFFFu, LKSize(1, 1)));
}

TEST_F(Texture2DTest, CompressedAndUnknownFormatsUploadNothing)
{
    // Formats 8 and 9 are PVRTC4 and PVRTC2, and 10 is unknown. Each initialises with no data,
    // gets a GL name and raises no GL error.
    for (int format : { 8, 9, 10 }) {
        auto* texture = track(new LKTexture2D());
        EXPECT_TRUE(texture->initWithData(
            nullptr, 0, static_cast<LKTexture2DPixelFormat>(format), 4, 4, LKSize(4, 4)));
        EXPECT_NE(texture->getName(), 0u);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Texture2DTest, InitWithImageChoosesTheDefaultAlphaFormat)
{
    LKImage* image = rawImage(4, 4, filled(16, { 255, 128, 64, 200 }));
    auto* texture = track(new LKTexture2D());
    ASSERT_TRUE(texture->initWithImage(image));
    EXPECT_EQ(texture->getPixelFormat(), kLKTexture2DPixelFormat_RGBA8888);
    // The texture's premultiplied flag copies the image's flag.
    EXPECT_EQ(texture->hasPremultipliedAlpha(), image->isPremultipliedAlpha());

    // This default is global, so releaseObjects sets it back to RGBA8888.
    LKTexture2D::setDefaultAlphaPixelFormat(kLKTexture2DPixelFormat_RGBA4444);
    EXPECT_EQ(LKTexture2D::defaultAlphaPixelFormat(), kLKTexture2DPixelFormat_RGBA4444);
    auto* reduced = track(new LKTexture2D());
    ASSERT_TRUE(reduced->initWithImage(image));
    EXPECT_EQ(reduced->getPixelFormat(), kLKTexture2DPixelFormat_RGBA4444);
    EXPECT_EQ(reduced->bitsPerPixelForFormat(), 16u);
    EXPECT_STREQ(reduced->stringForFormat(), "RGBA4444");
    EXPECT_EQ(reduced->getContentSizeInPixels().width, 4.0f);
    // The 4 x 4 image fills its texture, so maxS is 1.
    EXPECT_EQ(reduced->getMaxS(), 1.0f);
    image->release();
}

TEST_F(Texture2DTest, ConvertedUploadsDrawTheirReducedColours)
{
    // Each channel of a reduced format reads back widened to 8 bits by repeating its bits.
    struct Case {
        LKTexture2DPixelFormat format;
        Pixel expected;
    };
    const Case cases[] = {
        { kLKTexture2DPixelFormat_RGBA8888, { { 255, 128, 64, 200 } } },
        { kLKTexture2DPixelFormat_RGBA4444, { { 255, 136, 68, 204 } } },
        { kLKTexture2DPixelFormat_RGB5A1, { { 255, 132, 66, 255 } } },
        { kLKTexture2DPixelFormat_RGB888, { { 255, 128, 64, 255 } } },
        { kLKTexture2DPixelFormat_RGB565, { { 255, 130, 66, 255 } } },
        { kLKTexture2DPixelFormat_A8, { { 0, 0, 0, 200 } } },
    };
    LKImage* image = rawImage(2, 2, filled(4, { 255, 128, 64, 200 }));
    for (const Case& c : cases) {
        LKTexture2D::setDefaultAlphaPixelFormat(c.format);
        auto* texture = track(new LKTexture2D());
        ASSERT_TRUE(texture->initWithImage(image)) << c.format;
        // Drawing at (2, 2) covers pixels 2 to 3, so (3, 3) lies inside the drawn texture.
        texture->drawAtPoint(LKPoint(2, 2));
        EXPECT_TRUE(pixelNear(pixelAt(3, 3), c.expected, 1)) << c.format;
    }
    image->release();
}

TEST_F(Texture2DTest, ImagesUpToTheLargestTextureLoad)
{
    // Decoders stop at the usual largest texture, so the test sizes its images itself.
    struct SizedImage : LKImage {
        // The buffer is zero-filled and holds width x height x 4 bytes.
        SizedImage(unsigned int width, unsigned int height)
        {
            adoptPixels(
                new unsigned char[static_cast<size_t>(width) * height * 4](), width, height, 8, true, false);
        }
    };
    const int maxSize = LKConfiguration::sharedConfiguration()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);
    // Keeps side + 1 and the buffer sizes below within range.
    ASSERT_LT(maxSize, 65535);
    const auto side = static_cast<unsigned int>(maxSize);

    LKImage* wide = new SizedImage(side, 1);
    LKImage* tooWide = new SizedImage(side + 1, 1);
    LKImage* tooHigh = new SizedImage(1, side + 1);

    auto* texture = track(new LKTexture2D());
    // An image of exactly the maximum size loads. One more pixel on either axis is refused, and
    // that texture is left without a GL name.
    EXPECT_TRUE(texture->initWithImage(wide));
    EXPECT_EQ(texture->getPixelsWide(), side);
    for (LKImage* image : { tooWide, tooHigh }) {
        auto* refused = track(new LKTexture2D());
        EXPECT_FALSE(refused->initWithImage(image));
        EXPECT_EQ(refused->getName(), 0u);
    }
    auto* none = track(new LKTexture2D());
    // A null image and an image that was never initialised are refused too.
    EXPECT_FALSE(none->initWithImage(nullptr));
    auto* empty = track(new LKTexture2D());
    auto* emptyImage = new LKImage();
    EXPECT_FALSE(empty->initWithImage(emptyImage));

    emptyImage->release();
    wide->release();
    tooWide->release();
    tooHigh->release();
}

TEST_F(Texture2DTest, DrawAtPointPlacesTheTopImageRowAtTheTop)
{
    // Image rows run from the top: red, green over blue, white.
    const std::vector<unsigned char> rgba
        = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 };
    LKImage* image = rawImage(2, 2, rgba);
    auto* texture = track(new LKTexture2D());
    ASSERT_TRUE(texture->initWithImage(image));
    // Nearest sampling keeps each texel one flat colour, which the zero-tolerance checks below
    // need.
    texture->setAliasTexParameters();
    image->release();

    const unsigned int draws = g_uNumberOfDraws;
    texture->drawAtPoint(LKPoint(4, 4));
    // Counted as every draw call is, for the director's statistics.
    EXPECT_EQ(g_uNumberOfDraws - draws, 1u);

    // The texture covers pixels 4 and 5 on each axis. y grows upward, so the top image row is at y
    // = 5.
    EXPECT_TRUE(pixelNear(pixelAt(4, 5), Pixel { { 255, 0, 0, 255 } }, 0));
    EXPECT_TRUE(pixelNear(pixelAt(5, 5), Pixel { { 0, 255, 0, 255 } }, 0));
    EXPECT_TRUE(pixelNear(pixelAt(4, 4), Pixel { { 0, 0, 255, 255 } }, 0));
    EXPECT_TRUE(pixelNear(pixelAt(5, 4), Pixel { { 255, 255, 255, 255 } }, 0));
    // Outside the texture the background stays fully transparent.
    EXPECT_TRUE(pixelNear(pixelAt(3, 4), Pixel { { 0, 0, 0, 0 } }, 0));
    EXPECT_TRUE(pixelNear(pixelAt(6, 6), Pixel { { 0, 0, 0, 0 } }, 0));

    // drawInRect stretches the 2 x 2 texture to 4 x 4, so each texel covers 2 x 2 pixels: red
    // spans x 8 to 9 and y 10 to 11.
    texture->drawInRect(LKRect(8, 8, 4, 4));
    EXPECT_TRUE(pixelNear(pixelAt(8, 11), Pixel { { 255, 0, 0, 255 } }, 0));
    EXPECT_TRUE(pixelNear(pixelAt(11, 10), Pixel { { 0, 255, 0, 255 } }, 0));
    EXPECT_TRUE(pixelNear(pixelAt(9, 8), Pixel { { 0, 0, 255, 255 } }, 0));
    EXPECT_TRUE(pixelNear(pixelAt(11, 9), Pixel { { 255, 255, 255, 255 } }, 0));
    EXPECT_TRUE(pixelNear(pixelAt(12, 12), Pixel { { 0, 0, 0, 0 } }, 0));
}

TEST_F(Texture2DTest, DrawAtPointShowsOnlyTheContent)
{
    // A 4 x 4 texture whose content is its 2 x 2 top left corner; the rest is transparent.
    std::vector<unsigned char> rgba(4 * 4 * 4, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            rgba[(y * 4 + x) * 4 + 1] = rgba[(y * 4 + x) * 4 + 3] = 255;
    // A content size of 2 x 2 makes maxS and maxT 0.5, so only those four texels are drawn.
    LKTexture2D* texture = fromData(rgba, kLKTexture2DPixelFormat_RGBA8888, 4, 4, LKSize(2, 2));
    texture->setAliasTexParameters();

    texture->drawAtPoint(LKPoint(1, 1));
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x)
            EXPECT_TRUE(pixelNear(pixelAt(x, y), Pixel { { 0, 255, 0, 255 } }, 0)) << x << "," << y;
    // Pixels just past the 2 x 2 drawn area stay transparent, so the rest of the texture is not
    // stretched in.
    EXPECT_TRUE(pixelNear(pixelAt(3, 1), Pixel { { 0, 0, 0, 0 } }, 0));
    EXPECT_TRUE(pixelNear(pixelAt(1, 3), Pixel { { 0, 0, 0, 0 } }, 0));
}

TEST_F(Texture2DTest, SamplingParameters)
{
    LKTexture2D* texture
        = fromData(std::vector<unsigned char>(8 * 8 * 4), kLKTexture2DPixelFormat_RGBA8888, 8, 8);

    // The four fields are the min filter, the mag filter and the S and T wrap modes, in that
    // order, as the checks below confirm.
    lkTexParams params { GL_NEAREST, GL_LINEAR, GL_REPEAT, GL_MIRRORED_REPEAT };
    texture->setTexParameters(&params);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
    // A null pointer changes nothing.
    texture->setTexParameters(nullptr);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_WRAP_S), GL_REPEAT);

    texture->setAliasTexParameters();
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    texture->setAntiAliasTexParameters();
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);

    // The texture is 8 x 8, a power of two, which OpenGL ES 2.0 requires for generating mipmaps.
    texture->generateMipmap();
    EXPECT_TRUE(texture->hasMipmaps());
    // Once mipmaps exist, the alias and antialias settings pick mipmapped min filters.
    texture->setAliasTexParameters();
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    texture->setAntiAliasTexParameters();
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Texture2DTest, ShaderProgramIsRetainedAndTheNameDeleted)
{
    LKTexture2D* texture = fromData(std::vector<unsigned char>(16), kLKTexture2DPixelFormat_RGBA8888, 2, 2);
    LKGLProgram* program = LKShaderCache::sharedShaderCache()->programForKey("ShaderPositionTextureColor");
    ASSERT_NE(program, nullptr);
    const unsigned int retained = program->retainCount();

    texture->setShaderProgram(program);
    EXPECT_EQ(program->retainCount(), retained + 1);
    // Setting the same program again does not retain it a second time.
    texture->setShaderProgram(program);
    EXPECT_EQ(program->retainCount(), retained + 1);

    const unsigned int name = texture->getName();
    EXPECT_TRUE(glIsTexture(name));
    // Removed from tracking so that releaseObjects does not release it again after the release
    // below destroys it.
    m_textures.clear();
    texture->release();
    EXPECT_EQ(program->retainCount(), retained);
    // Destroying the texture releases its program and deletes its GL name.
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(Texture2DTest, InitWithStringRendersTheText)
{
    lkFontDefinition definition;
    definition.m_fontName = "DejaVu Sans";
    definition.m_fontSize = 16;
    definition.m_alignment = kLKTextAlignmentLeft;

    auto* texture = track(new LKTexture2D());
    ASSERT_TRUE(texture->initWithString("Lark", &definition));
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getPixelFormat(), kLKTexture2DPixelFormat_RGBA8888);
    // Without dimensions, the texture sizes itself to the text and has an even width.
    EXPECT_GT(texture->getPixelsWide(), 16u);
    EXPECT_EQ(texture->getPixelsWide() % 2, 0u);

    definition.m_dimensions = LKSize(100, 40);
    definition.m_vertAlignment = kLKVerticalTextAlignmentBottom;
    definition.m_stroke.m_strokeEnabled = true;
    definition.m_stroke.m_strokeSize = 2.5f;
    auto* boxed = track(new LKTexture2D());
    ASSERT_TRUE(boxed->initWithString("Lark", &definition));
    // The box, made even and one larger, plus 3 pixels of stroke.
    EXPECT_EQ(boxed->getPixelsWide(), 102u + 3u);
    EXPECT_EQ(boxed->getPixelsHigh(), 42u + 3u);
}

TEST_F(Texture2DTest, InitWithStringRefusesAnUnknownVerticalAlignment)
{
    lkFontDefinition definition;
    definition.m_fontSize = 16;
    // The value 3 is not a known vertical alignment, so initialisation is refused and no GL name
    // is made.
    definition.m_vertAlignment = static_cast<LKVerticalTextAlignment>(3);

    auto* texture = track(new LKTexture2D());
    EXPECT_FALSE(texture->initWithString("Lark", &definition));
    EXPECT_EQ(texture->getName(), 0u);
    // A null string or a null definition is refused as well.
    EXPECT_FALSE(texture->initWithString(nullptr, &definition));
    EXPECT_FALSE(texture->initWithString("Lark", nullptr));
}

} // namespace

/*
 * Covers how LKTexturePVR splits PVR data into mipmap levels and how LKTexture2D turns PVR and ETC
 * files into GL textures. PVRUnpackTest needs no GL context: each test overrides the driver
 * capabilities (non-power-of-two sizes, PVRTC, BGRA8888), feeds a built version 2 or version 3
 * file to the unpack method for that version, and reads back the level table, format and alpha
 * flags. PVRFileTest runs with a GL context, writes files into a temporary folder, loads them
 * through initWithPVRFile and inspects the uploaded texture, its filters and drawn pixels. Both
 * fixtures reset the capability override at teardown, and PVRFileTest also resets the process-wide
 * premultiplied-alpha setting.
 */
#include "render/LKTexturePVR.h"

#include "base/LKBool.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureETC.h"
#include "scene/LKDirector.h"

#include "PVRFixtures.h"
#include "TemporaryFolder.h"
#include "TextureTestSupport.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace lark;
using lark::testing::makePVRv2;
using lark::testing::makePVRv3;
using lark::testing::Pixel;
using lark::testing::PVRv2Header;
using lark::testing::PVRv3Header;

namespace {

// Splitting needs no GL context; each test says which capabilities the driver has.
class PVRUnpackTest : public ::testing::Test {
protected:
    // Clears the override after each test so it does not carry into the next one.
    void TearDown() override { LKTexturePVR::overrideCapabilitiesForTesting(nullptr); }

    // The three flags go in the Capabilities order: non-power-of-two, PVRTC, BGRA8888.
    void withCapabilities(bool npot, bool pvrtc, bool bgra8888)
    {
        const LKTexturePVR::Capabilities capabilities { npot, pvrtc, bgra8888 };
        LKTexturePVR::overrideCapabilitiesForTesting(&capabilities);
    }

    static std::vector<size_t> levelLengths(const LKTexturePVR& pvr)
    {
        std::vector<size_t> lengths;
        for (unsigned int i = 0; i < pvr.getNumberOfMipmaps(); ++i)
            lengths.push_back(pvr.getMipmap(i).len);
        return lengths;
    }

    static std::vector<size_t> levelOffsets(const LKTexturePVR& pvr, const std::vector<unsigned char>& file)
    {
        std::vector<size_t> offsets;
        // Level addresses point into the caller's buffer, so offsets are measured from
        // file.data().
        for (unsigned int i = 0; i < pvr.getNumberOfMipmaps(); ++i)
            offsets.push_back(static_cast<size_t>(pvr.getMipmap(i).address - file.data()));
        return offsets;
    }

    // Readers live only on the stack here; their destructors make no GL call without a name.
    LKTexturePVR pvr;
};

TEST_F(PVRUnpackTest, Version2PVRTC4SplitsIntoBlockSizedLevelsWhenPVRTCIsSupported)
{
    withCapabilities(false, true, false);
    // Per these tests, a last field of 0xFF gives hasAlpha and 0 does not.
    const auto file = makePVRv2({ 64, 64, 0x19, 2816, 0xFF });

    ASSERT_TRUE(pvr.unpackPVRv2Data(file.data(), file.size()));
    // At 4 bits per pixel: 64 x 64 is 2048 bytes, 32 x 32 is 512, 16 x 16 is 128, and from 8 x 8
    // down every level takes the 32-byte minimum; 2048 + 512 + 128 + 4 * 32 = 2816.
    EXPECT_EQ(levelLengths(pvr), (std::vector<size_t> { 2048, 512, 128, 32, 32, 32, 32 }));
    // Levels follow the 52-byte header back to back: 52, 52 + 2048 = 2100, 2100 + 512 = 2612, and
    // so on.
    EXPECT_EQ(levelOffsets(pvr, file), (std::vector<size_t> { 52, 2100, 2612, 2740, 2772, 2804, 2836 }));
    EXPECT_EQ(pvr.getFormat(), kLKTexture2DPixelFormat_PVRTC4);
    EXPECT_EQ(pvr.getWidth(), 64u);
    EXPECT_EQ(pvr.getHeight(), 64u);
    EXPECT_TRUE(pvr.hasAlpha());
    EXPECT_TRUE(pvr.getFormatInfo()->compressed);
}

TEST_F(PVRUnpackTest, Version2PVRTC2UsesEightByFourBlocks)
{
    withCapabilities(false, true, false);
    // 32 x 32 at 2 bpp: 4 x 8 blocks of 8 bytes, then 2 x 4, then at least 2 x 2.
    const auto file = makePVRv2({ 32, 32, 0x18, 256 + 64 + 32 + 32, 0 });

    ASSERT_TRUE(pvr.unpackPVRv2Data(file.data(), file.size()));
    EXPECT_EQ(levelLengths(pvr), (std::vector<size_t> { 256, 64, 32, 32 }));
    EXPECT_EQ(pvr.getFormat(), kLKTexture2DPixelFormat_PVRTC2);
    // A last field of 0 gives no alpha.
    EXPECT_FALSE(pvr.hasAlpha());
}

TEST_F(PVRUnpackTest, Version2PVRTCIsUnknownWithoutPVRTCSupport)
{
    withCapabilities(true, false, false);
    // Both PVRTC types are refused without PVRTC support, even with non-power-of-two sizes
    // allowed.
    for (uint32_t type : { 0x18u, 0x19u }) {
        const auto file = makePVRv2({ 64, 64, type, 2816, 0xFF });
        EXPECT_FALSE(pvr.unpackPVRv2Data(file.data(), file.size())) << type;
    }
}

TEST_F(PVRUnpackTest, Version2LastLevelIsCutToTheBytesLeft)
{
    withCapabilities(false, false, false);
    // 84 = 64 (4 x 4 x 4) + 16 (2 x 2 x 4) + 4, so the 1 x 1 level, normally 16 bytes, gets only
    // the 4 bytes left.
    const auto file = makePVRv2({ 4, 4, 0x12, 84, 0xFF });

    ASSERT_TRUE(pvr.unpackPVRv2Data(file.data(), file.size()));
    EXPECT_EQ(levelLengths(pvr), (std::vector<size_t> { 64, 16, 4 }));
}

TEST_F(PVRUnpackTest, Version2LevelsNeverReachPastTheBytesPresent)
{
    withCapabilities(false, false, false);
    // The header promises 84 bytes; the file holds 70 of them.
    const auto file = makePVRv2({ 4, 4, 0x12, 84, 0xFF }, 70);

    ASSERT_TRUE(pvr.unpackPVRv2Data(file.data(), file.size()));
    // Level two gets the 6 bytes present, and no level starts past them.
    EXPECT_EQ(levelLengths(pvr), (std::vector<size_t> { 64, 6 }));
}

TEST_F(PVRUnpackTest, Version2ZeroDataLengthLoadsWithoutLevels)
{
    withCapabilities(false, false, false);
    // The 16 bytes after the header are ignored because the length says 0; no levels are made, and
    // createGLTexture succeeds without making a GL name.
    const auto file = makePVRv2({ 8, 8, 0x12, 0, 0 }, 16);

    ASSERT_TRUE(pvr.unpackPVRv2Data(file.data(), file.size()));
    EXPECT_EQ(pvr.getNumberOfMipmaps(), 0u);
    EXPECT_FALSE(pvr.hasAlpha());
    EXPECT_TRUE(pvr.createGLTexture());
    EXPECT_EQ(pvr.getName(), 0u);
}

TEST_F(PVRUnpackTest, Version2PixelTypesMapToTheirFormats)
{
    // Every capability is on so each row is accepted.
    withCapabilities(true, true, true);
    struct Case {
        uint32_t type;
        LKTexture2DPixelFormat format;
        unsigned int bpp;
        unsigned int glFormat;
    };
    const Case cases[] = {
        { 0x1A, kLKTexture2DPixelFormat_RGBA8888, 32, GL_BGRA_EXT },
        { 0x12, kLKTexture2DPixelFormat_RGBA8888, 32, GL_RGBA },
        { 0x10, kLKTexture2DPixelFormat_RGBA4444, 16, GL_RGBA },
        { 0x11, kLKTexture2DPixelFormat_RGB5A1, 16, GL_RGBA },
        { 0x13, kLKTexture2DPixelFormat_RGB565, 16, GL_RGB },
        { 0x15, kLKTexture2DPixelFormat_RGB888, 24, GL_RGB },
        { 0x1B, kLKTexture2DPixelFormat_A8, 8, GL_ALPHA },
        { 0x16, kLKTexture2DPixelFormat_I8, 8, GL_LUMINANCE },
        { 0x17, kLKTexture2DPixelFormat_AI88, 16, GL_LUMINANCE_ALPHA },
        { 0x18, kLKTexture2DPixelFormat_PVRTC2, 2, 0xFFFFFFFFu },
        { 0x19, kLKTexture2DPixelFormat_PVRTC4, 4, 0xFFFFFFFFu },
    };
    for (const Case& c : cases) {
        // Zero data length, so only the format mapping is checked.
        const auto file = makePVRv2({ 8, 8, c.type, 0, 0 });
        ASSERT_TRUE(pvr.unpackPVRv2Data(file.data(), file.size())) << c.type;
        EXPECT_EQ(pvr.getFormat(), c.format) << c.type;
        EXPECT_EQ(pvr.getFormatInfo()->bpp, c.bpp) << c.type;
        EXPECT_EQ(pvr.getFormatInfo()->format, c.glFormat) << c.type;
    }
}

TEST_F(PVRUnpackTest, Version2RefusesWhatItCannotTake)
{
    withCapabilities(false, false, false);
    auto badTag = makePVRv2({ 4, 4, 0x12, 64, 0xFF });
    // Changing one header byte makes the file unrecognised.
    badTag[47] = '?';
    const auto rgb555 = makePVRv2({ 4, 4, 0x14, 32, 0 });
    const auto npot = makePVRv2({ 6, 4, 0x12, 96, 0xFF });
    const auto bgra = makePVRv2({ 4, 4, 0x1A, 64, 0xFF });
    const auto header = makePVRv2({ 4, 4, 0x12, 64, 0xFF });

    EXPECT_FALSE(pvr.unpackPVRv2Data(badTag.data(), badTag.size()));
    // Each of these is refused: pixel type 0x14; a 6 x 4 size without non-power-of-two support;
    // BGRA without BGRA support; 51 bytes, one short of the 52-byte header; and a null buffer.
    EXPECT_FALSE(pvr.unpackPVRv2Data(rgb555.data(), rgb555.size()));
    EXPECT_FALSE(pvr.unpackPVRv2Data(npot.data(), npot.size()));
    EXPECT_FALSE(pvr.unpackPVRv2Data(bgra.data(), bgra.size()));
    EXPECT_FALSE(pvr.unpackPVRv2Data(header.data(), 51));
    EXPECT_FALSE(pvr.unpackPVRv2Data(nullptr, 100));
}

TEST_F(PVRUnpackTest, Version2TakesNonPowerOfTwoAndBGRAWhenSupported)
{
    withCapabilities(true, false, true);
    // 6 x 4 x 4 = 96 bytes in one level.
    const auto npot = makePVRv2({ 6, 4, 0x12, 96, 0xFF });
    const auto bgra = makePVRv2({ 4, 4, 0x1A, 64, 0xFF });

    ASSERT_TRUE(pvr.unpackPVRv2Data(npot.data(), npot.size()));
    EXPECT_EQ(levelLengths(pvr), (std::vector<size_t> { 96 }));
    ASSERT_TRUE(pvr.unpackPVRv2Data(bgra.data(), bgra.size()));
    EXPECT_EQ(levelLengths(pvr), (std::vector<size_t> { 64 }));
}

TEST_F(PVRUnpackTest, Version2HoldingMoreThanSixteenLevelsIsRefused)
{
    withCapabilities(false, false, false);
    // A 1 x 1 RGBA level takes 2 x 2 pixels: 16 bytes each.
    const auto sixteen = makePVRv2({ 1, 1, 0x12, 16 * 16, 0xFF });
    // The extra byte would start a seventeenth level, one past the sixteen the table takes.
    const auto seventeen = makePVRv2({ 1, 1, 0x12, 16 * 16 + 1, 0xFF });

    ASSERT_TRUE(pvr.unpackPVRv2Data(sixteen.data(), sixteen.size()));
    EXPECT_EQ(pvr.getNumberOfMipmaps(), 16u);
    EXPECT_FALSE(pvr.unpackPVRv2Data(seventeen.data(), seventeen.size()));
}

TEST_F(PVRUnpackTest, Version2HugeSizesDoNotOverflowTheLevelSize)
{
    withCapabilities(true, false, false);
    // With non-power-of-two allowed, a 32-bit byte count for this size would wrap; the only level
    // simply takes the 100 bytes present.
    const auto file = makePVRv2({ 0xFFFFFFFFu, 0xFFFFFFFFu, 0x12, 100, 0xFF });

    ASSERT_TRUE(pvr.unpackPVRv2Data(file.data(), file.size()));
    EXPECT_EQ(levelLengths(pvr), (std::vector<size_t> { 100 }));
}

TEST_F(PVRUnpackTest, Version3LevelsStartAfterTheMetadata)
{
    withCapabilities(false, false, false);
    PVRv3Header header;
    header.mipmapCount = 3;
    header.metadataLength = 16;
    // Data follows the header and its 16 metadata bytes: 52 + 16 = 68, then 68 + 64 = 132, then
    // 132 + 16 = 148, because the 2 x 2 and 1 x 1 levels both take 16 bytes.
    const auto file = makePVRv3(header, 64 + 16 + 16);

    ASSERT_TRUE(pvr.unpackPVRv3Data(file.data(), file.size()));
    EXPECT_EQ(levelOffsets(pvr, file), (std::vector<size_t> { 68, 132, 148 }));
    EXPECT_EQ(levelLengths(pvr), (std::vector<size_t> { 64, 16, 16 }));
    EXPECT_EQ(pvr.getFormat(), kLKTexture2DPixelFormat_RGBA8888);
    // Version 3 data is marked as forcing premultiplied alpha, while hasPremultipliedAlpha follows
    // the flags, which are 0 here.
    EXPECT_TRUE(pvr.isForcePremultipliedAlpha());
    EXPECT_FALSE(pvr.hasPremultipliedAlpha());
}

TEST_F(PVRUnpackTest, Version3LevelsAreCutToTheBytesLeft)
{
    withCapabilities(false, false, false);
    PVRv3Header header;
    header.mipmapCount = 3;
    const auto file = makePVRv3(header, 70);

    ASSERT_TRUE(pvr.unpackPVRv3Data(file.data(), file.size()));
    // Unlike version 2, the declared count of three levels is kept, and the last one is empty.
    EXPECT_EQ(levelLengths(pvr), (std::vector<size_t> { 64, 6, 0 }));
}

TEST_F(PVRUnpackTest, Version3PremultipliedFlagIsBitOne)
{
    withCapabilities(false, false, false);
    PVRv3Header header;
    // Only bit one of the flags is set.
    header.flags = 2;
    const auto file = makePVRv3(header, 64);

    ASSERT_TRUE(pvr.unpackPVRv3Data(file.data(), file.size()));
    EXPECT_TRUE(pvr.hasPremultipliedAlpha());
}

TEST_F(PVRUnpackTest, Version3PixelFormatsMapToTheirRows)
{
    struct Case {
        unsigned char bytes[8];
        LKTexture2DPixelFormat format;
        bool alpha;
        bool needsPVRTC;
    };
    const Case cases[] = {
        { { 'b', 'g', 'r', 'a', 8, 8, 8, 8 }, kLKTexture2DPixelFormat_RGBA8888, true, false },
        { { 'r', 'g', 'b', 'a', 8, 8, 8, 8 }, kLKTexture2DPixelFormat_RGBA8888, true, false },
        { { 'r', 'g', 'b', 'a', 4, 4, 4, 4 }, kLKTexture2DPixelFormat_RGBA4444, true, false },
        { { 'r', 'g', 'b', 'a', 5, 5, 5, 1 }, kLKTexture2DPixelFormat_RGB5A1, true, false },
        { { 'r', 'g', 'b', 0, 5, 6, 5, 0 }, kLKTexture2DPixelFormat_RGB565, false, false },
        { { 'r', 'g', 'b', 0, 8, 8, 8, 0 }, kLKTexture2DPixelFormat_RGB888, false, false },
        { { 'a', 0, 0, 0, 8, 0, 0, 0 }, kLKTexture2DPixelFormat_A8, false, false },
        { { 'l', 0, 0, 0, 8, 0, 0, 0 }, kLKTexture2DPixelFormat_I8, false, false },
        { { 'l', 'a', 0, 0, 8, 8, 0, 0 }, kLKTexture2DPixelFormat_AI88, true, false },
        { { 0, 0, 0, 0, 0, 0, 0, 0 }, kLKTexture2DPixelFormat_PVRTC2, false, true },
        { { 1, 0, 0, 0, 0, 0, 0, 0 }, kLKTexture2DPixelFormat_PVRTC2, true, true },
        { { 2, 0, 0, 0, 0, 0, 0, 0 }, kLKTexture2DPixelFormat_PVRTC4, false, true },
        { { 3, 0, 0, 0, 0, 0, 0, 0 }, kLKTexture2DPixelFormat_PVRTC4, true, true },
    };
    for (const Case& c : cases) {
        PVRv3Header header;
        // The first four bytes name the channels, and the last four give their bit widths; the
        // PVRTC rows use the first byte alone.
        std::copy(c.bytes, c.bytes + 8, header.pixelFormat);
        header.mipmapCount = 0;
        const auto file = makePVRv3(header, 0);

        withCapabilities(false, true, true);
        // The row's index labels failures.
        ASSERT_TRUE(pvr.unpackPVRv3Data(file.data(), file.size())) << &c - cases;
        EXPECT_EQ(pvr.getFormat(), c.format) << &c - cases;
        EXPECT_EQ(pvr.hasAlpha(), c.alpha) << &c - cases;

        // Without PVRTC support only the rows that need it are refused.
        withCapabilities(false, false, true);
        EXPECT_EQ(pvr.unpackPVRv3Data(file.data(), file.size()), !c.needsPVRTC) << &c - cases;
    }
}

TEST_F(PVRUnpackTest, Version3PVRTC4LevelSizes)
{
    withCapabilities(false, true, false);
    // Same sizes as the version 2 PVRTC4 case, so the level lengths match it.
    PVRv3Header header { 0, { 3, 0, 0, 0, 0, 0, 0, 0 }, 64, 64, 7, 0 };
    const auto file = makePVRv3(header, 2816);

    ASSERT_TRUE(pvr.unpackPVRv3Data(file.data(), file.size()));
    EXPECT_EQ(levelLengths(pvr), (std::vector<size_t> { 2048, 512, 128, 32, 32, 32, 32 }));
}

TEST_F(PVRUnpackTest, Version3RefusesWhatItCannotTake)
{
    withCapabilities(false, false, false);
    PVRv3Header plain;
    const auto good = makePVRv3(plain, 64);
    auto badVersion = good;
    // A different value in byte 3 is refused.
    badVersion[3] = 2;
    PVRv3Header unknownFormat;
    // A bit width of 7 matches no row.
    unknownFormat.pixelFormat[4] = 7;
    const auto unknown = makePVRv3(unknownFormat, 64);
    PVRv3Header bgraHeader { 0, { 'b', 'g', 'r', 'a', 8, 8, 8, 8 }, 4, 4, 1, 0 };
    const auto bgra = makePVRv3(bgraHeader, 64);
    PVRv3Header manyLevels;
    manyLevels.mipmapCount = 17;
    const auto many = makePVRv3(manyLevels, 64);
    auto metadataPastEnd = good;
    // The metadata length at offset 48 is set to 65, one more than the 64 data bytes.
    lark::testing::putLE32(metadataPastEnd, 48, 65);

    EXPECT_TRUE(pvr.unpackPVRv3Data(good.data(), good.size()));
    EXPECT_FALSE(pvr.unpackPVRv3Data(good.data(), 51));
    EXPECT_FALSE(pvr.unpackPVRv3Data(badVersion.data(), badVersion.size()));
    EXPECT_FALSE(pvr.unpackPVRv3Data(unknown.data(), unknown.size()));
    EXPECT_FALSE(pvr.unpackPVRv3Data(bgra.data(), bgra.size()));
    EXPECT_FALSE(pvr.unpackPVRv3Data(many.data(), many.size()));
    EXPECT_FALSE(pvr.unpackPVRv3Data(metadataPastEnd.data(), metadataPastEnd.size()));
    // A length this large would wrap if added to the offset; it is refused as well.
    lark::testing::putLE32(metadataPastEnd, 48, 0xFFFFFFF0u);
    EXPECT_FALSE(pvr.unpackPVRv3Data(metadataPastEnd.data(), metadataPastEnd.size()));
}

TEST_F(PVRUnpackTest, VersionsDoNotTakeEachOthersFiles)
{
    withCapabilities(false, false, false);
    const auto v2 = makePVRv2({ 4, 4, 0x12, 64, 0xFF });
    const auto v3 = makePVRv3(PVRv3Header {}, 64);

    // Each parser refuses the other version's header.
    EXPECT_FALSE(pvr.unpackPVRv3Data(v2.data(), v2.size()));
    EXPECT_FALSE(pvr.unpackPVRv2Data(v3.data(), v3.size()));
}

TEST_F(PVRUnpackTest, MipmapsBeyondTheTableAreEmpty)
{
    // An index equal to the table size gives an empty level instead of reading past it.
    const LKPVRMipmap mipmap = pvr.getMipmap(kLKPVRMaxMipmaps);
    EXPECT_EQ(mipmap.address, nullptr);
    EXPECT_EQ(mipmap.len, 0u);
}

// Reading files and uploading need the GL context and the driver's capabilities.
class PVRFileTest : public lark::testing::TextureTest {
protected:
    void releaseObjects() override
    {
        LKTexturePVR::overrideCapabilitiesForTesting(nullptr);
        // The premultiplied setting is process-wide, so it goes back to false for the next test.
        LKTexture2D::PVRImagesHavePremultipliedAlpha(false);
    }

    std::string write(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        const std::string path = folder / name;
        EXPECT_TRUE(lark::testing::writeFile(path, bytes));
        return path;
    }

    // Owned by the test; null when the file does not load.
    static LKTexture2D* load(const std::string& path)
    {
        // The caller owns a returned texture; on failure the half-built one is released here.
        auto* texture = new LKTexture2D();
        if (texture->initWithPVRFile(path.c_str()))
            return texture;
        texture->release();
        return nullptr;
    }

    static GLint minificationFilter(LKTexture2D* texture)
    {
        // Binds through lkGLBindTexture2D so the GL query reads this texture's parameters.
        lkGLBindTexture2D(texture->getName());
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        return filter;
    }

    TemporaryFolder folder;
};

TEST_F(PVRFileTest, PlainVersion2FileBecomesATextureWithMipmaps)
{
    // 84 bytes give three levels, so the texture has mipmaps.
    const std::string path = write("a.pvr", makePVRv2({ 4, 4, 0x12, 84, 0xFF }));

    LKTexture2D* texture = load(path);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_TRUE(glIsTexture(texture->getName()));
    EXPECT_EQ(texture->getPixelsWide(), 4u);
    EXPECT_EQ(texture->getPixelsHigh(), 4u);
    EXPECT_EQ(texture->getContentSizeInPixels().width, 4.0f);
    EXPECT_EQ(texture->getMaxS(), 1.0f);
    EXPECT_EQ(texture->getMaxT(), 1.0f);
    EXPECT_EQ(texture->getPixelFormat(), kLKTexture2DPixelFormat_RGBA8888);
    EXPECT_TRUE(texture->hasMipmaps());
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    // With mipmaps the default minification filter samples them.
    EXPECT_EQ(minificationFilter(texture), GL_LINEAR_MIPMAP_NEAREST);

    texture->setAliasTexParameters();
    EXPECT_EQ(minificationFilter(texture), GL_NEAREST_MIPMAP_NEAREST);
    texture->setAntiAliasTexParameters();
    EXPECT_EQ(minificationFilter(texture), GL_LINEAR_MIPMAP_NEAREST);

    const unsigned int name = texture->getName();
    // Releasing the texture deletes its GL name.
    texture->release();
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(PVRFileTest, OneLevelHasNoMipmaps)
{
    // 4 x 4 x 2 = 32 bytes, a single level.
    const std::string path = write("one.pvr", makePVRv2({ 4, 4, 0x13, 32, 0 }));

    LKTexture2D* texture = load(path);
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(texture->hasMipmaps());
    EXPECT_EQ(texture->getPixelFormat(), kLKTexture2DPixelFormat_RGB565);
    EXPECT_EQ(minificationFilter(texture), GL_LINEAR);
    texture->setAntiAliasTexParameters();
    // Without mipmaps, anti-aliased parameters stay at GL_LINEAR.
    EXPECT_EQ(minificationFilter(texture), GL_LINEAR);
    texture->release();
}

TEST_F(PVRFileTest, PremultipliedAlphaComesFromTheProcessSettingNotTheFile)
{
    PVRv3Header premultiplied;
    premultiplied.flags = 2;
    const std::string v3 = write("p.pvr", makePVRv3(premultiplied, 64));
    const std::string v2 = write("q.pvr", makePVRv2({ 4, 4, 0x12, 64, 0xFF }));

    LKTexture2D* fromV3 = load(v3);
    ASSERT_NE(fromV3, nullptr);
    // The version 3 flag is set, yet the loaded texture reports no premultiplied alpha.
    EXPECT_FALSE(fromV3->hasPremultipliedAlpha());
    fromV3->release();

    // The director passes the setting on from the configuration.
    auto* yes = new LKBool(true);
    // Sets the configuration key and lets setDefaultValues pass it on before loading.
    LKConfiguration::sharedConfiguration()->setObject("lark.texture.pvrv2_has_alpha_premultiplied", yes);
    yes->release();
    LKDirector::sharedDirector()->setDefaultValues();
    LKTexture2D* fromV2 = load(v2);
    ASSERT_NE(fromV2, nullptr);
    EXPECT_TRUE(fromV2->hasPremultipliedAlpha());
    fromV2->release();
}

TEST_F(PVRFileTest, WrappedFilesAreChosenByTheLowerCasedName)
{
    const auto plain = makePVRv2({ 4, 4, 0x12, 64, 0xFF });
    // The upper-case name still selects unwrapping.
    const std::string lkz = write("a.PVR.LKZ", lark::testing::wrapLKZ(plain));
    const std::string gzip = folder / "b.pvr.gz";
    ASSERT_TRUE(lark::testing::writeGzipFile(gzip, plain));
    // Read as stored, an LKZ container is no PVR file.
    const std::string misnamed = write("c.pvr", lark::testing::wrapLKZ(plain));

    for (const std::string& path : { lkz, gzip }) {
        LKTexture2D* texture = load(path);
        ASSERT_NE(texture, nullptr) << path;
        EXPECT_EQ(texture->getPixelsWide(), 4u);
        EXPECT_NE(texture->getName(), 0u);
        texture->release();
    }
    EXPECT_EQ(load(misnamed), nullptr);
}

TEST_F(PVRFileTest, ZeroDataLengthMakesATextureWithoutName)
{
    const std::string path = write("empty.pvr", makePVRv2({ 8, 8, 0x12, 0, 0 }));

    LKTexture2D* texture = load(path);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_FALSE(texture->hasMipmaps());
    texture->release();
}

TEST_F(PVRFileTest, BadFilesFailCleanly)
{
    auto badTag = makePVRv2({ 4, 4, 0x12, 64, 0xFF });
    // Byte 44 changed, so the header is not recognised.
    badTag[44] = 'X';
    PVRv3Header lying;
    lying.mipmapCount = 2;
    // lying declares two levels over 64 bytes, which leaves its second level empty; bad.pvr.lkz
    // holds plain PVR bytes under a wrapped name.
    const std::vector<std::pair<std::string, std::vector<unsigned char>>> files = {
        { "empty.pvr", {} },
        { "short.pvr", std::vector<unsigned char>(40, 0) },
        { "tag.pvr", badTag },
        // Levels cut short by the end of the file would have GL read past it.
        { "truncated.pvr", makePVRv2({ 4, 4, 0x12, 64, 0xFF }, 20) },
        { "lying.pvr", makePVRv3(lying, 64) },
        { "bad.pvr.lkz", makePVRv2({ 4, 4, 0x12, 64, 0xFF }) },
    };
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(load(write(name, bytes)), nullptr) << name;
    EXPECT_EQ(load(folder / "missing.pvr"), nullptr);
    EXPECT_EQ(load(folder / "missing.pvr.gz"), nullptr);

    auto* texture = new LKTexture2D();
    // A null path fails as well.
    EXPECT_FALSE(texture->initWithPVRFile(nullptr));
    texture->release();
}

TEST_F(PVRFileTest, ForcedPVRTCSplitsButTheDriverRefusesTheUpload)
{
    const LKTexturePVR::Capabilities withPVRTC { true, true, false };
    LKTexturePVR::overrideCapabilitiesForTesting(&withPVRTC);
    // Splitting passes with PVRTC forced on, so any failure comes from the upload.
    const std::string path = write("c.pvr", makePVRv2({ 64, 64, 0x19, 2816, 0xFF }));

    // The driver has no PVRTC format, so the compressed upload reports an error.
    EXPECT_EQ(load(path), nullptr);
}

TEST_F(PVRFileTest, ForcedBGRAUploadsBlueGreenRedOrder)
{
    const LKTexturePVR::Capabilities withBGRA { true, false, true };
    LKTexturePVR::overrideCapabilitiesForTesting(&withBGRA);
    auto file = makePVRv2({ 4, 4, 0x1A, 64, 0xFF });
    // From the first data byte at 52, each 4-byte pixel is set to 255, 0, 0, 255; read in BGRA
    // order that is pure blue.
    for (size_t i = 52; i < file.size(); i += 4) {
        file[i] = 255;
        file[i + 1] = 0;
        file[i + 2] = 0;
        file[i + 3] = 255;
    }

    LKTexture2D* texture = load(write("d.pvr", file));
    ASSERT_NE(texture, nullptr);
    // Textures from PVR files get no program of their own.
    EXPECT_EQ(texture->getShaderProgram(), nullptr);
    // Without a program the texture cannot draw itself, so the position-texture one is set.
    texture->setShaderProgram(LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTexture));
    texture->drawAtPoint(LKPoint(2, 2));
    // A 4 x 4 texture drawn at (2, 2) covers (3, 3), which reads back as blue in RGBA order.
    EXPECT_TRUE(pixelNear(pixelAt(3, 3), Pixel { { 0, 0, 255, 255 } }, 0));
    texture->release();
}

TEST(TextureETCTest, NoETCFileLoads)
{
    TemporaryFolder folder;
    // A 16-byte header followed by 8 payload bytes.
    const std::string path
        = folder.write("a.pkm", std::string("PKM 10\0\0\0\x04\0\x04\0\x04\0\x04", 16) + std::string(8, 'x'));
    auto* etc = new LKTextureETC();
    // LKTextureETC refuses the file and leaves no GL name.
    EXPECT_FALSE(etc->initWithFile(path.c_str()));
    EXPECT_EQ(etc->getName(), 0u);
    etc->release();

    auto* texture = new LKTexture2D();
    // LKTexture2D refuses it the same way.
    EXPECT_FALSE(texture->initWithETCFile(path.c_str()));
    EXPECT_EQ(texture->getName(), 0u);
    texture->release();
}

} // namespace

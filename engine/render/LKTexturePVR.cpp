/*
 * Reads a PVR texture container, version 2 or 3, from a plain, .gz or .lkz file and uploads its
 * levels to a new GL texture. initWithContentsOfFile loads and inflates the bytes, then tries the
 * version 2 parser and, failing that, the version 3 one. The parser matches the header's pixel
 * format to a row of the format table and records each mipmap level as a pointer and length into
 * that buffer. createGLTexture then uploads the levels, and the pointers become invalid once the
 * buffer is freed at the end of initWithContentsOfFile. Which formats are accepted depends on GL
 * capabilities taken from the configuration or from a test override.
 */
#include "render/LKTexturePVR.h"

#include "base/CZHelperFunc.h"
#include "base/ZipUtils.h"
#include "render/lkGLStateCache.h"
#include "scene/LKConfiguration.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

namespace lark {

namespace {

// Fills the format and type columns of compressed rows, which glCompressedTexImage2D does not
// take.
constexpr unsigned int kNone = 0xFFFFFFFFu;

// Rows in the order the version 2 and 3 tables name them.
const LKPVRTexturePixelFormatInfo kFormatTable[] = {
    { GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 32, false, true, kLKTexture2DPixelFormat_RGBA8888 },
    { GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true, kLKTexture2DPixelFormat_RGBA8888 },
    { GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true, kLKTexture2DPixelFormat_RGBA4444 },
    { GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true, kLKTexture2DPixelFormat_RGB5A1 },
    { GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false, kLKTexture2DPixelFormat_RGB565 },
    { GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false, kLKTexture2DPixelFormat_RGB888 },
    { GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false, kLKTexture2DPixelFormat_A8 },
    { GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false, kLKTexture2DPixelFormat_I8 },
    { GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true,
        kLKTexture2DPixelFormat_AI88 },
    { GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kNone, kNone, 2, true, false, kLKTexture2DPixelFormat_PVRTC2 },
    { GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kNone, kNone, 2, true, true, kLKTexture2DPixelFormat_PVRTC2 },
    { GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kNone, kNone, 4, true, false, kLKTexture2DPixelFormat_PVRTC4 },
    { GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kNone, kNone, 4, true, true, kLKTexture2DPixelFormat_PVRTC4 },
};
// The only row whose upload needs BGRA8888 support.
constexpr int kBGRA8888Row = 0;

// Without PVRTC support only the rows before the compressed ones are searched.
constexpr size_t kUncompressedEntries = 9;

struct V2Type {
    unsigned int type;
    int row;
};
// Maps the low byte of a version 2 header's flags to a format table row. Rows 9 and 11 have no
// version 2 entry.
constexpr V2Type kV2Types[] = {
    { 0x1A, 0 },
    { 0x12, 1 },
    { 0x10, 2 },
    { 0x11, 3 },
    { 0x13, 4 },
    { 0x15, 5 },
    { 0x1B, 6 },
    { 0x16, 7 },
    { 0x17, 8 },
    { 0x18, 10 },
    { 0x19, 12 },
};

struct V3Format {
    unsigned char bytes[8];
    int row;
};
// Matched byte for byte against the eight-byte pixel format field at offset 8 of a version 3
// header. For uncompressed rows, that field is four channel letters followed by each channel's bit
// count.
constexpr V3Format kV3Formats[] = {
    { { 'b', 'g', 'r', 'a', 8, 8, 8, 8 }, 0 },
    { { 'r', 'g', 'b', 'a', 8, 8, 8, 8 }, 1 },
    { { 'r', 'g', 'b', 'a', 4, 4, 4, 4 }, 2 },
    { { 'r', 'g', 'b', 'a', 5, 5, 5, 1 }, 3 },
    { { 'r', 'g', 'b', 0, 5, 6, 5, 0 }, 4 },
    { { 'r', 'g', 'b', 0, 8, 8, 8, 0 }, 5 },
    { { 'a', 0, 0, 0, 8, 0, 0, 0 }, 6 },
    { { 'l', 0, 0, 0, 8, 0, 0, 0 }, 7 },
    { { 'l', 'a', 0, 0, 8, 8, 0, 0 }, 8 },
    { { 0, 0, 0, 0, 0, 0, 0, 0 }, 9 },
    { { 1, 0, 0, 0, 0, 0, 0, 0 }, 10 },
    { { 2, 0, 0, 0, 0, 0, 0, 0 }, 11 },
    { { 3, 0, 0, 0, 0, 0, 0, 0 }, 12 },
};

// Both headers fit in 52 bytes: version 3 reads its last field at offset 48, and level data for
// both versions starts right after.
constexpr size_t kHeaderLength = 52;

// Points at the copy kept by overrideCapabilitiesForTesting; null means the live configuration is
// used.
const LKTexturePVR::Capabilities* s_capabilityOverride = nullptr;

LKTexturePVR::Capabilities capabilities()
{
    if (s_capabilityOverride)
        return *s_capabilityOverride;
    LKConfiguration* configuration = LKConfiguration::sharedConfiguration();
    return { configuration->supportsNPOT(), configuration->supportsPVRTC(),
        configuration->supportsBGRA8888() };
}

// Assembles a little-endian value whatever the host order: the bytes 0x10 0x01 0x00 0x00 give
// 0x110, that is 272.
uint32_t readLE32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

// Zero is excluded. 64 & 63 is 0, so 64 passes; 48 & 47 is 32, so 48 fails.
bool isPowerOfTwo(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// An overflowing product becomes UINT64_MAX, which the callers then cut down to the bytes left or
// compare against a length.
uint64_t saturatingMultiply(uint64_t a, uint64_t b)
{
    uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

// The bytes a level of the size takes in the container: PVRTC counts blocks of 8 x 4 (2 bpp) or
// 4 x 4 (4 bpp) pixels, other formats single pixels, and every level has at least 2 x 2 blocks.
uint64_t levelSize(const LKPVRTexturePixelFormatInfo& info, uint32_t width, uint32_t height)
{
    uint64_t blockWidth = 1;
    uint64_t blockHeight = 1;
    if (info.compressed) {
        blockWidth = info.bpp == 2 ? 8 : 4;
        blockHeight = 4;
    }
    const uint64_t blocksAcross = std::max<uint64_t>(width / blockWidth, 2);
    const uint64_t blocksDown = std::max<uint64_t>(height / blockHeight, 2);
    const uint64_t bytesPerBlock = blockWidth * blockHeight * info.bpp / 8;
    return saturatingMultiply(saturatingMultiply(blocksAcross, blocksDown), bytesPerBlock);
}

// The next mipmap side: 5 gives 2, and 1 stays 1, so no level has a zero side.
uint32_t halve(uint32_t side)
{
    return std::max<uint32_t>(side >> 1, 1);
}

} // namespace

LKTexturePVR::LKTexturePVR()
    : m_uName(0)
    , m_bRetainName(false)
{
    // reset leaves m_uName alone, which is why it is set in the initializer list first.
    reset();
}

LKTexturePVR::~LKTexturePVR()
{
    // With m_bRetainName set the GL name is left alive; otherwise it is deleted through the state
    // cache.
    if (m_uName != 0 && !m_bRetainName)
        lkGLDeleteTexture(m_uName);
}

void LKTexturePVR::overrideCapabilitiesForTesting(const Capabilities* capabilities)
{
    // The caller's struct is copied into this static, so the pointer passed in need not outlive
    // the call.
    static Capabilities stored;
    if (capabilities) {
        stored = *capabilities;
        s_capabilityOverride = &stored;
    } else {
        s_capabilityOverride = nullptr;
    }
}

LKPVRMipmap LKTexturePVR::getMipmap(unsigned int level) const
{
    // Levels past kLKPVRMaxMipmaps give an empty level rather than an array read.
    return level < kLKPVRMaxMipmaps ? m_asMipmaps[level] : LKPVRMipmap { nullptr, 0 };
}

// The GL name is left alone: createGLTexture replaces it.
void LKTexturePVR::reset()
{
    std::memset(m_asMipmaps, 0, sizeof(m_asMipmaps));
    m_uNumberOfMipmaps = 0;
    m_uWidth = 0;
    m_uHeight = 0;
    m_bHasAlpha = false;
    m_bHasPremultipliedAlpha = false;
    m_bForcePremultipliedAlpha = false;
    m_eFormat = kLKTexture2DPixelFormat_Default;
    m_pPixelFormatInfo = nullptr;
}

bool LKTexturePVR::initWithContentsOfFile(const char* path)
{
    unsigned char* data = nullptr;
    long length = 0;
    // The container is chosen by substring of the lower-cased path: ".lkz" anywhere wins over
    // ".gz", and anything else is read raw.
    if (path) {
        std::string lowerCase(path);
        std::transform(lowerCase.begin(), lowerCase.end(), lowerCase.begin(),
            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lowerCase.find(".lkz") != std::string::npos) {
            length = ZipUtils::lkInflateLKZFile(path, &data);
        } else if (lowerCase.find(".gz") != std::string::npos) {
            length = ZipUtils::lkInflateGZipFile(path, &data);
        } else {
            unsigned long size = 0;
            data = CZHelperFunc::getFileData(path, "rb", &size);
            length = data ? static_cast<long>(size) : 0;
        }
    }
    // A missing file, a failed inflate and an empty file all end here, and release drops a
    // reference to this object before false is returned.
    if (!data || length <= 0) {
        delete[] data;
        release();
        return false;
    }

    const size_t size = static_cast<size_t>(length);
    // Each parser calls reset first, so a failed version 2 attempt leaves nothing behind for
    // version 3. The GL upload runs only after a parser succeeded.
    const bool loaded = (unpackPVRv2Data(data, size) || unpackPVRv3Data(data, size)) && createGLTexture();

    delete[] data;
    // The levels pointed into the data just freed.
    for (LKPVRMipmap& mipmap : m_asMipmaps)
        mipmap.address = nullptr;
    if (!loaded) {
        release();
        return false;
    }
    return true;
}

bool LKTexturePVR::unpackPVRv2Data(const unsigned char* data, size_t length)
{
    reset();
    // Version 2 keeps its magic at offset 44. The size check puts every field read below inside
    // data.
    if (!data || length < kHeaderLength || std::memcmp(data + 44, "PVR!", 4) != 0)
        return false;

    const Capabilities caps = capabilities();
    // In this header the height comes before the width.
    uint32_t height = readLE32(data + 4);
    uint32_t width = readLE32(data + 8);
    // Without NPOT support both sides must be powers of two: 256 × 128 passes, 100 × 64 is
    // refused.
    if (!caps.npot && (!isPowerOfTwo(width) || !isPowerOfTwo(height)))
        return false;

    // Only the low byte of the flags field names the pixel type.
    const unsigned int pixelType = readLE32(data + 16) & 0xFF;
    const size_t searched = caps.pvrtc ? std::size(kV2Types) : kUncompressedEntries;
    const V2Type* found = nullptr;
    for (size_t i = 0; i < searched && !found; ++i) {
        if (kV2Types[i].type == pixelType)
            found = &kV2Types[i];
    }
    if (!found)
        return false;

    const LKPVRTexturePixelFormatInfo& info = kFormatTable[found->row];
    m_pPixelFormatInfo = &info;
    m_uWidth = width;
    m_uHeight = height;
    m_bHasAlpha = readLE32(data + 40) != 0;
    m_eFormat = info.lkPixelFormat;

    // Levels run until the header's data length is used up, but never past the bytes present.
    const size_t available = std::min<size_t>(readLE32(data + 20), length - kHeaderLength);
    const unsigned char* levels = data + kHeaderLength;
    size_t offset = 0;
    // Example: 16 × 16 PVRTC 4 bpp with a data length of 192 gives levels of 128, 32 and 32 bytes,
    // so three mipmaps.
    while (offset < available) {
        // Because this check sits inside the loop, a file with no level data is accepted even
        // without BGRA8888 support.
        if (found->row == kBGRA8888Row && !caps.bgra8888)
            return false;
        // More levels than the array holds fail the whole file rather than being cut off.
        if (m_uNumberOfMipmaps == kLKPVRMaxMipmaps)
            return false;
        const size_t left = available - offset;
        const size_t levelLength
            = static_cast<size_t>(std::min<uint64_t>(levelSize(info, width, height), left));
        m_asMipmaps[m_uNumberOfMipmaps].address = levels + offset;
        m_asMipmaps[m_uNumberOfMipmaps].len = levelLength;
        ++m_uNumberOfMipmaps;
        offset += levelLength;
        width = halve(width);
        height = halve(height);
    }
    return true;
}

bool LKTexturePVR::unpackPVRv3Data(const unsigned char* data, size_t length)
{
    reset();
    static constexpr unsigned char kVersion[] = { 0x50, 0x56, 0x52, 0x03 };
    if (!data || length < kHeaderLength || std::memcmp(data, kVersion, 4) != 0)
        return false;

    const Capabilities caps = capabilities();
    const size_t searched = caps.pvrtc ? std::size(kV3Formats) : kUncompressedEntries;
    const V3Format* found = nullptr;
    for (size_t i = 0; i < searched && !found; ++i) {
        if (std::memcmp(kV3Formats[i].bytes, data + 8, 8) == 0)
            found = &kV3Formats[i];
    }
    if (!found)
        return false;

    const LKPVRTexturePixelFormatInfo& info = kFormatTable[found->row];
    m_pPixelFormatInfo = &info;
    m_eFormat = info.lkPixelFormat;
    m_bHasAlpha = info.alpha;
    // Version 3 always sets forced premultiplied alpha. The flag value 2 in the field at offset 4
    // says whether the data already is premultiplied.
    m_bForcePremultipliedAlpha = true;
    m_bHasPremultipliedAlpha = (readLE32(data + 4) & 2) != 0;

    // The height again precedes the width, here at offsets 24 and 28; this version makes no
    // power-of-two check.
    uint32_t height = readLE32(data + 24);
    uint32_t width = readLE32(data + 28);
    m_uWidth = width;
    m_uHeight = height;
    const uint32_t levelCount = readLE32(data + 44);
    const uint32_t metadataLength = readLE32(data + 48);
    // Bounding metadataLength by the bytes after the header keeps offset within data, so length -
    // offset below never underflows.
    if (levelCount > kLKPVRMaxMipmaps || metadataLength > length - kHeaderLength)
        return false;
    // With no levels the BGRA check is skipped, as in version 2.
    if (levelCount > 0 && found->row == kBGRA8888Row && !caps.bgra8888)
        return false;

    size_t offset = kHeaderLength + metadataLength;
    for (uint32_t level = 0; level < levelCount; ++level) {
        const size_t left = length - offset;
        // Levels past the end of data get a length of 0 and an address at the buffer's end.
        const size_t levelLength
            = static_cast<size_t>(std::min<uint64_t>(levelSize(info, width, height), left));
        m_asMipmaps[level].address = data + offset;
        m_asMipmaps[level].len = levelLength;
        offset += levelLength;
        width = halve(width);
        height = halve(height);
    }
    m_uNumberOfMipmaps = levelCount;
    return true;
}

bool LKTexturePVR::createGLTexture()
{
    // Nothing to upload counts as success and makes no GL name.
    if (m_uNumberOfMipmaps == 0 || !m_pPixelFormatInfo)
        return true;
    const LKPVRTexturePixelFormatInfo& info = *m_pPixelFormatInfo;
    const Capabilities caps = capabilities();

    // A name from an earlier upload is deleted before a new one is generated.
    if (m_uName != 0)
        lkGLDeleteTexture(m_uName);
    m_uName = 0;

    // Rows are packed byte to byte: an RGB888 level 3 pixels wide has 9-byte rows, which the
    // default 4-byte alignment would misread.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint name = 0;
    glGenTextures(1, &name);
    m_uName = name;
    lkGLBindTexture2D(m_uName);
    // A single level uses plain linear filtering, because a mipmap filter with only level 0 leaves
    // a GLES texture incomplete.
    glTexParameteri(
        GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_uNumberOfMipmaps == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamp to edge is the wrap mode GLES 2 allows for non-power-of-two textures.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Errors left by earlier calls are not this upload's.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) { }

    uint32_t width = m_uWidth;
    uint32_t height = m_uHeight;
    for (unsigned int level = 0; level < m_uNumberOfMipmaps; ++level) {
        const LKPVRMipmap& mipmap = m_asMipmaps[level];
        if (!mipmap.address)
            return false;
        // Sides above INT32_MAX are clamped to fit GLsizei.
        const auto glWidth = static_cast<GLsizei>(std::min<uint32_t>(width, INT32_MAX));
        const auto glHeight = static_cast<GLsizei>(std::min<uint32_t>(height, INT32_MAX));
        if (info.compressed) {
            // Compressed levels are refused without PVRTC support, or when their length does not
            // fit GLsizei.
            if (!caps.pvrtc || mipmap.len > static_cast<size_t>(INT32_MAX))
                return false;
            glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), info.internalFormat, glWidth,
                glHeight, 0, static_cast<GLsizei>(mipmap.len), mipmap.address);
        } else {
            // GL reads whole rows of the level's size; a level cut short by the file would be read past
            // its end.
            const uint64_t needed = saturatingMultiply(saturatingMultiply(width, height), info.bpp / 8);
            if (mipmap.len < needed)
                return false;
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(info.internalFormat),
                glWidth, glHeight, 0, info.format, info.type, mipmap.address);
        }
        // A GL error on any level fails the load and leaves the generated name in m_uName.
        if (glGetError() != GL_NO_ERROR)
            return false;
        width = halve(width);
        height = halve(height);
    }
    return true;
}

} // namespace lark

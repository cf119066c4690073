/*
 * Repacks 8-bit RGB or RGBA pixels, read at a 3- or 4-byte stride, into a 16-bit packed,
 * alpha-only or 3-byte RGB layout. The format picks the layout, and a helper fills a new buffer
 * with each pixel's packed value. A null source, zero pixels, an unhandled format or RGB input to
 * an alpha-needing layout give null.
 */
#include "render/LKTexturePixels.h"

#include <cstdint>
#include <cstring>

namespace lark {

namespace {

template <typename Pack>
unsigned char* packShorts(const unsigned char* source, size_t pixels, size_t stride, Pack pack)
{
    auto* out = new uint16_t[pixels];
    for (size_t i = 0; i < pixels; ++i, source += stride)
        out[i] = pack(source);
    return reinterpret_cast<unsigned char*>(out);
}

} // namespace

unsigned char* lkConvertImagePixels(const unsigned char* source, unsigned int width, unsigned int height,
    bool hasAlpha, LKTexture2DPixelFormat format, size_t* convertedLength)
{
    // Widening before the multiply keeps large sizes from wrapping in unsigned int.
    const size_t pixels = static_cast<size_t>(width) * height;
    const size_t stride = hasAlpha ? 4 : 3;
    if (!source || pixels == 0)
        return nullptr;

    switch (format) {
    case kLKTexture2DPixelFormat_RGB565:
        *convertedLength = pixels * 2;
        return packShorts(source, pixels, stride, [](const unsigned char* p) {
            // Keeps the top 5, 6 and 5 bits: R=255, G=128, B=0 gives 31<<11 | 32<<5 | 0 = 0xFC00.
            return static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
        });
    case kLKTexture2DPixelFormat_RGBA4444:
        if (!hasAlpha)
            return nullptr;
        *convertedLength = pixels * 2;
        return packShorts(source, pixels, stride, [](const unsigned char* p) {
            return static_cast<uint16_t>(
                (p[0] >> 4) << 12 | (p[1] >> 4) << 8 | (p[2] >> 4) << 4 | (p[3] >> 4));
        });
    case kLKTexture2DPixelFormat_RGB5A1:
        if (!hasAlpha)
            return nullptr;
        *convertedLength = pixels * 2;
        return packShorts(source, pixels, stride, [](const unsigned char* p) {
            // Alpha keeps only its high bit, so alpha 128 or more sets bit 0.
            return static_cast<uint16_t>(
                (p[0] >> 3) << 11 | (p[1] >> 3) << 6 | (p[2] >> 3) << 1 | (p[3] >> 7));
        });
    case kLKTexture2DPixelFormat_A8: {
        if (!hasAlpha)
            return nullptr;
        auto* out = new unsigned char[pixels];
        // Reads at a fixed 4-byte step, which is why this case needs hasAlpha.
        for (size_t i = 0; i < pixels; ++i)
            out[i] = source[i * 4 + 3];
        *convertedLength = pixels;
        return out;
    }
    case kLKTexture2DPixelFormat_RGB888: {
        if (!hasAlpha)
            return nullptr;
        auto* out = new unsigned char[pixels * 3];
        for (size_t i = 0; i < pixels; ++i)
            std::memcpy(out + i * 3, source + i * 4, 3);
        *convertedLength = pixels * 3;
        return out;
    }
    default:
        return nullptr;
    }
}

} // namespace lark

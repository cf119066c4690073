/*
 * Fills an image from a file, from compressed or raw bytes, or from rendered text, and writes it
 * out as PNG or JPEG. Each successful init path ends in adoptPixels, which frees the old pixel
 * buffer and takes ownership of the new one, so the destructor's delete[] releases whatever the
 * image holds last. File loads read the whole file into memory, pass it to initWithImageData,
 * which picks a decoder by the format argument, and then free those bytes. getColor4B and
 * getColor4F read one pixel at a time from the four-byte-per-pixel rows, using coordinates counted
 * from 1.
 */
#include "platform/LKImage.h"

#include "base/CZHelperFunc.h"
#include "base/LKFileUtils.h"
#include "platform/AtomicFile.h"
#include "platform/ImageDecoders.h"
#include "platform/TextRenderer.h"

#include <climits>
#include <cstring>
#include <new>
#include <string>

namespace lark {

// Zero sizes and a null buffer make the destructor's delete[] and the first adoptPixels harmless
// on an image that was never filled.
LKImage::LKImage()
    : m_nWidth(0)
    , m_nHeight(0)
    , m_nBitsPerComponent(0)
    , m_pData(nullptr)
    , m_bHasAlpha(false)
    , m_bPreMulti(false)
{
}

LKImage::~LKImage()
{
    delete[] m_pData;
}

void LKImage::adoptPixels(unsigned char* pixels, unsigned width, unsigned height, int bitsPerComponent,
    bool hasAlpha, bool premultiplied)
{
    // The old buffer is freed first, so filling an image again does not leak; the incoming buffer
    // must not be the one already held, or it would be freed here.
    delete[] m_pData;
    m_pData = pixels;
    m_nWidth = static_cast<unsigned short>(width);
    m_nHeight = static_cast<unsigned short>(height);
    m_nBitsPerComponent = bitsPerComponent;
    m_bHasAlpha = hasAlpha;
    m_bPreMulti = premultiplied;
}

bool LKImage::initWithImageFile(const char* strPath, EImageFormat imageType)
{
    if (!strPath)
        return false;
    // The name is resolved to a full path here, and the thread-safe variant does the reading and
    // decoding.
    const std::string fullPath = LKFileUtils::sharedFileUtils()->fullPathForFilename(strPath);
    return initWithImageFileThreadSafe(fullPath.c_str(), imageType);
}

bool LKImage::initWithImageFileThreadSafe(const char* fullpath, EImageFormat imageType)
{
    if (!fullpath)
        return false;
    unsigned long size = 0;
    // The whole file comes back in one buffer, which this function frees with delete[] whether or
    // not decoding succeeds.
    unsigned char* data = CZHelperFunc::getFileData(fullpath, "rb", &size);
    if (!data)
        return false;
    // Sizes above INT_MAX are refused because initWithImageData takes an int length, and the
    // short-circuit skips decoding for them; with kFmtRawData a file load fails, since width 0 is
    // rejected.
    const bool ok = size <= static_cast<unsigned long>(INT_MAX)
        && initWithImageData(data, static_cast<int>(size), imageType, 0, 0, 8);
    delete[] data;
    return ok;
}

bool LKImage::initWithImageData(
    void* pData, int nDataLen, EImageFormat eFmt, int nWidth, int nHeight, int nBitsPerComponent)
{
    // Null or empty input is refused before any decoder is chosen.
    if (!pData || nDataLen <= 0)
        return false;
    switch (eFmt) {
    case kFmtWebp:
        return _initWithWebpData(pData, nDataLen);
    case kFmtRawData:
        return _initWithRawData(pData, nDataLen, nWidth, nHeight, nBitsPerComponent);
    // kFmtJpg, kFmtPng, kFmtTiff and kFmtUnKnown all arrive here.
    default:
        // The decoder recognises the container by its content.
        return _initWithSystemData(pData, nDataLen);
    }
}

bool LKImage::_initWithRawData(void* pData, int nDataLen, int nWidth, int nHeight, int nBitsPerComponent)
{
    if (nWidth <= 0 || nHeight <= 0 || !isImageSizeAllowed(nWidth, nHeight))
        return false;
    // Copying width x height x 4 bytes from a shorter buffer would read past its end.
    const size_t bytes = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 4;
    // A longer buffer is accepted and only its first bytes are copied; for example, 2 x 3 pixels
    // copies 24 bytes and ignores the rest.
    if (static_cast<size_t>(nDataLen) < bytes)
        return false;
    // With nothrow, a failed allocation returns false instead of throwing.
    unsigned char* pixels = new (std::nothrow) unsigned char[bytes];
    if (!pixels)
        return false;
    std::memcpy(pixels, pData, bytes);
    adoptPixels(pixels, static_cast<unsigned>(nWidth), static_cast<unsigned>(nHeight), nBitsPerComponent,
        true, false);
    return true;
}

bool LKImage::_initWithWebpData(void* pData, int nDataLen)
{
    DecodedImage image;
    if (!decodeWebp(static_cast<const unsigned char*>(pData), static_cast<size_t>(nDataLen), image))
        return false;
    // release() hands the decoder's buffer to the image; WebP results are taken as straight alpha.
    adoptPixels(image.pixels.release(), image.width, image.height, 8, true, false);
    return true;
}

bool LKImage::_initWithSystemData(void* pData, int nDataLen)
{
    DecodedImage image;
    if (!decodeSystemImage(static_cast<const unsigned char*>(pData), static_cast<size_t>(nDataLen), image))
        return false;
    // Only this decoder reports whether its output is premultiplied.
    adoptPixels(image.pixels.release(), image.width, image.height, 8, true, image.premultiplied);
    return true;
}

bool LKImage::initWithStringShadowStroke(const char* pText, int nWidth, int nHeight, ETextAlign eAlignMask,
    const char* pFontName, int nSize, float textTintR, float textTintG, float textTintB, bool shadow,
    float shadowOffsetX, float shadowOffsetY, float shadowOpacity, float shadowBlur, bool stroke,
    float strokeR, float strokeG, float strokeB, float strokeSize)
{
    // Shadows are drawn at the context's fixed opacity.
    (void)shadowOpacity;
    if (!pText)
        return false;
    TextStyle style;
    style.fontName = pFontName;
    style.fontSize = nSize;
    style.fill[0] = textTintR;
    style.fill[1] = textTintG;
    style.fill[2] = textTintB;
    style.shadow = shadow;
    style.shadowOffsetX = shadowOffsetX;
    style.shadowOffsetY = shadowOffsetY;
    style.shadowBlur = shadowBlur;
    style.stroke = stroke;
    style.strokeColor[0] = strokeR;
    style.strokeColor[1] = strokeG;
    style.strokeColor[2] = strokeB;
    style.strokeSize = strokeSize;
    TextBitmap bitmap;
    if (!renderText(pText, nWidth, nHeight, static_cast<unsigned char>(eAlignMask), style, bitmap))
        return false;
    // Rendered text is marked premultiplied.
    adoptPixels(bitmap.pixels.release(), bitmap.width, bitmap.height, 8, true, true);
    return true;
}

bool LKImage::saveToFile(const char* pszFilePath, bool bIsToRGB)
{
    if (!pszFilePath || !m_pData || m_nWidth == 0 || m_nHeight == 0)
        return false;
    const std::string path(pszFilePath);
    // Any occurrence of ".png" selects PNG, so "a.png.jpg" is written as PNG; every other path
    // gets JPEG at quality 100.
    const bool png = path.find(".png") != std::string::npos;
    std::string bytes;
    // Alpha is kept only when the image has it and bIsToRGB is false; the JPEG encoder is given no
    // alpha choice.
    const bool encoded = png ? encodePng(m_pData, m_nWidth, m_nHeight, m_bHasAlpha && !bIsToRGB, bytes)
                             : encodeJpeg(m_pData, m_nWidth, m_nHeight, 100, bytes);
    // The file is written only when encoding succeeded.
    return encoded && writeFileAtomically(path, bytes.data(), bytes.size());
}

lkColor4B LKImage::getColor4B(float x, float y)
{
    lkColor4B colour { 0, 0, 0, 0 };
    const unsigned width = getWidth();
    const unsigned height = getHeight();
    // Written so that NaN fails too.
    if (!m_pData || !(x >= 1.0f && y >= 1.0f && x < width + 1.0f && y < height + 1.0f))
        return colour;
    // Coordinates are truncated and shifted to 0-based, row-major; with width 4, (x 2.7, y 3.0)
    // gives row 2, column 1, index 9.
    const size_t index = (static_cast<size_t>(y) - 1) * width + (static_cast<size_t>(x) - 1);
    // A second bound check against the stored width times height.
    if (index >= static_cast<size_t>(m_nWidth) * m_nHeight)
        return colour;
    // Each pixel takes four bytes in R, G, B, A order.
    const unsigned char* pixel = m_pData + index * 4;
    colour.r = pixel[0];
    colour.g = pixel[1];
    colour.b = pixel[2];
    colour.a = pixel[3];
    return colour;
}

lkColor4F LKImage::getColor4F(float x, float y)
{
    const lkColor4B colour = getColor4B(x, y);
    // Each channel is scaled into 0 to 1, for example 128 to about 0.502; outside the image, all
    // four channels are 0.
    return lkColor4F { colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f };
}

} // namespace lark

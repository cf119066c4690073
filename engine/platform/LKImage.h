#pragma once
// A decoded image: RGBA8888 rows, top row first, with its size and alpha flags. Also renders text into
// an image and saves images as PNG or JPEG.

#include "base/LKObject.h"
#include "base/LKTypes.h"

namespace lark {

enum EImageFormat {
    kFmtJpg = 0,
    kFmtPng,
    kFmtTiff,
    kFmtWebp,
    kFmtRawData,
    kFmtUnKnown,
};

class LKImage : public LKObject {
public:
    // High nibble vertical (1 top, 2 bottom, 3 centre), low nibble horizontal (1 left, 2 right, 3 centre).
    enum ETextAlign : unsigned char {
        kAlignTopLeft = 0x11,
        kAlignTopRight = 0x12,
        kAlignTop = 0x13,
        kAlignBottomLeft = 0x21,
        kAlignBottomRight = 0x22,
        kAlignBottom = 0x23,
        kAlignLeft = 0x31,
        kAlignRight = 0x32,
        kAlignCenter = 0x33,
    };

    LKImage();
    ~LKImage() override;

    virtual unsigned short getWidth() { return m_nWidth; }
    virtual unsigned short getHeight() { return m_nHeight; }
    virtual int getBitsPerComponent() { return m_nBitsPerComponent; }

    // A resource name, resolved along the search paths and read through the deciphering reader.
    bool initWithImageFile(const char* strPath, EImageFormat imageType = kFmtPng);
    // A full path; safe on the texture loader's thread.
    bool initWithImageFileThreadSafe(const char* fullpath, EImageFormat imageType = kFmtPng);
    // Compressed bytes, or with kFmtRawData width x height x 4 bytes of RGBA. The caller keeps its bytes.
    bool initWithImageData(void* pData, int nDataLen, EImageFormat eFmt = kFmtUnKnown, int nWidth = 0,
        int nHeight = 0, int nBitsPerComponent = 8);
    // Renders text with a font, box, alignment, fill colour, shadow and stroke (colours 0 to 1).
    bool initWithStringShadowStroke(const char* pText, int nWidth, int nHeight, ETextAlign eAlignMask,
        const char* pFontName, int nSize, float textTintR, float textTintG, float textTintB, bool shadow,
        float shadowOffsetX, float shadowOffsetY, float shadowOpacity, float shadowBlur, bool stroke,
        float strokeR, float strokeG, float strokeB, float strokeSize);

    // PNG when the path contains ".png", else JPEG at full quality; bIsToRGB drops alpha.
    bool saveToFile(const char* pszFilePath, bool bIsToRGB = true);

    unsigned char* getData() { return m_pData; }
    bool hasAlpha() { return m_bHasAlpha; }
    bool isPremultipliedAlpha() { return m_bPreMulti; }

    // Pixel (x, y) counted from 1, top row first; (0, 0, 0, 0) outside the image.
    lkColor4B getColor4B(float x, float y);
    lkColor4F getColor4F(float x, float y);

protected:
    bool _initWithWebpData(void* pData, int nDataLen);
    bool _initWithRawData(void* pData, int nDataLen, int nWidth, int nHeight, int nBitsPerComponent);
    bool _initWithSystemData(void* pData, int nDataLen);
    // Takes ownership of the pixels, replacing what the image held.
    void adoptPixels(unsigned char* pixels, unsigned width, unsigned height, int bitsPerComponent,
        bool hasAlpha, bool premultiplied);

    unsigned short m_nWidth;
    unsigned short m_nHeight;
    int m_nBitsPerComponent;
    unsigned char* m_pData;
    bool m_bHasAlpha;
    bool m_bPreMulti;
};

} // namespace lark

#pragma once
// Reads a PVR texture container (version 2 or 3, plain, LKZ-wrapped or gzip-wrapped), locates its
// mipmap levels and uploads them into a new GL texture, compressed or not.

#include "base/LKObject.h"
#include "render/LKTexture2D.h"

#include <cstddef>

namespace lark {

// One row of the format table: how a container's pixels go to GL.
struct LKPVRTexturePixelFormatInfo {
    unsigned int internalFormat;
    unsigned int format;
    unsigned int type;
    unsigned int bpp;
    bool compressed;
    bool alpha;
    LKTexture2DPixelFormat lkPixelFormat;
};

// A level's bytes inside the loaded file data.
struct LKPVRMipmap {
    const unsigned char* address;
    size_t len;
};

enum { kLKPVRMaxMipmaps = 16 };

class LKTexturePVR : public LKObject {
public:
    LKTexturePVR();
    // Deletes the GL texture unless the name was handed over.
    ~LKTexturePVR() override;

    // Reads, splits and uploads the file at the path. On failure the object has released itself: the
    // caller must not touch it again.
    bool initWithContentsOfFile(const char* path);

    // Locate the levels inside the data, which must outlive them; false for a container this reader
    // does not take.
    bool unpackPVRv2Data(const unsigned char* data, size_t length);
    bool unpackPVRv3Data(const unsigned char* data, size_t length);
    // Uploads the located levels; with none it makes no texture and succeeds.
    bool createGLTexture();

    unsigned int getName() const { return m_uName; }
    unsigned int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }
    LKTexture2DPixelFormat getFormat() const { return m_eFormat; }
    unsigned int getNumberOfMipmaps() const { return m_uNumberOfMipmaps; }
    // An empty level beyond the table.
    LKPVRMipmap getMipmap(unsigned int level) const;
    const LKPVRTexturePixelFormatInfo* getFormatInfo() const { return m_pPixelFormatInfo; }
    bool hasAlpha() const { return m_bHasAlpha; }
    bool hasPremultipliedAlpha() const { return m_bHasPremultipliedAlpha; }
    bool isForcePremultipliedAlpha() const { return m_bForcePremultipliedAlpha; }
    bool isRetainName() const { return m_bRetainName; }
    // Set by the texture that takes the GL name over.
    void setRetainName(bool retainName) { m_bRetainName = retainName; }

    // The driver capabilities the reader depends on.
    struct Capabilities {
        bool npot;
        bool pvrtc;
        bool bgra8888;
    };
    // Tests reach the paths of capabilities the driver lacks: while set, these answer in place of the
    // configuration. Null goes back to the configuration.
    static void overrideCapabilitiesForTesting(const Capabilities* capabilities);

    LKTexturePVR(const LKTexturePVR&) = delete;
    LKTexturePVR& operator=(const LKTexturePVR&) = delete;

private:
    void reset();

    LKPVRMipmap m_asMipmaps[kLKPVRMaxMipmaps];
    unsigned int m_uNumberOfMipmaps;
    unsigned int m_uWidth;
    unsigned int m_uHeight;
    unsigned int m_uName;
    bool m_bHasAlpha;
    bool m_bHasPremultipliedAlpha;
    bool m_bForcePremultipliedAlpha;
    bool m_bRetainName;
    LKTexture2DPixelFormat m_eFormat;
    const LKPVRTexturePixelFormatInfo* m_pPixelFormatInfo;
};

} // namespace lark

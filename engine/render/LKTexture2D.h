#pragma once
// One OpenGL ES 2D texture and what drawing with it needs: the pixel format it was uploaded in, its
// size in pixels, the part that holds content, premultiplied alpha, mipmaps, and the program that
// draws it directly. Main thread only.

#include "base/LKGeometry.h"
#include "base/LKObject.h"

#include <cstddef>

namespace lark {

class LKGLProgram;
class LKImage;
struct _lkFontDefinition;

enum LKTexture2DPixelFormat : int {
    kLKTexture2DPixelFormat_RGBA8888 = 0,
    kLKTexture2DPixelFormat_RGB888 = 1,
    kLKTexture2DPixelFormat_RGB565 = 2,
    kLKTexture2DPixelFormat_A8 = 3,
    kLKTexture2DPixelFormat_I8 = 4,
    kLKTexture2DPixelFormat_AI88 = 5,
    kLKTexture2DPixelFormat_RGBA4444 = 6,
    kLKTexture2DPixelFormat_RGB5A1 = 7,
    kLKTexture2DPixelFormat_PVRTC4 = 8,
    kLKTexture2DPixelFormat_PVRTC2 = 9,
    kLKTexture2DPixelFormat_Default = kLKTexture2DPixelFormat_RGBA8888,
};

// Sampling state, in the order it is applied.
struct _lkTexParams {
    unsigned int minFilter;
    unsigned int magFilter;
    unsigned int wrapS;
    unsigned int wrapT;
};
typedef _lkTexParams lkTexParams;

class LKTexture2D : public LKObject {
public:
    LKTexture2D();
    // Deletes the GL texture when there is one.
    ~LKTexture2D() override;

    virtual LKTexture2DPixelFormat getPixelFormat() { return m_ePixelFormat; }
    virtual unsigned int getPixelsWide() { return m_uPixelsWide; }
    virtual unsigned int getPixelsHigh() { return m_uPixelsHigh; }
    // The GL texture name; 0 while there is none.
    virtual unsigned int getName() { return m_uName; }
    virtual float getMaxS() { return m_fMaxS; }
    virtual void setMaxS(float maxS) { m_fMaxS = maxS; }
    virtual float getMaxT() { return m_fMaxT; }
    virtual void setMaxT(float maxT) { m_fMaxT = maxT; }
    // In points: the content size in pixels over the director's content scale factor.
    virtual LKSize getContentSize();
    virtual LKGLProgram* getShaderProgram() { return m_pShaderProgram; }
    virtual void setShaderProgram(LKGLProgram* shaderProgram);

    const LKSize& getContentSizeInPixels() { return m_tContentSize; }
    bool hasPremultipliedAlpha() { return m_bHasPremultipliedAlpha; }
    bool hasMipmaps() { return m_bHasMipmaps; }

    // Uploads pixels laid out in the format. Refuses null data and data shorter than the rows of the
    // size take.
    bool initWithData(const void* data, size_t dataLength, LKTexture2DPixelFormat pixelFormat,
        unsigned int pixelsWide, unsigned int pixelsHigh, const LKSize& contentSize);
    // Uploads a decoded image in the format its alpha asks for; false for a null image or one larger
    // than the driver's largest texture.
    bool initWithImage(LKImage* image);
    // Renders the text into an image and uploads it.
    bool initWithString(const char* text, _lkFontDefinition* textDefinition);
    // Takes over the GL texture a PVR container makes.
    bool initWithPVRFile(const char* file);
    // ETC files do not load on this platform: always false.
    bool initWithETCFile(const char* file);

    // Draws the whole content with its lower left corner at the point, or stretched over the rectangle.
    void drawAtPoint(const LKPoint& point);
    void drawInRect(const LKRect& rect);

    // A null record changes nothing.
    void setTexParameters(lkTexParams* texParams);
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    // Only for power-of-two textures.
    void generateMipmap();

    // The name of the texture's format; null for a value beyond the known formats.
    const char* stringForFormat();
    unsigned int bitsPerPixelForFormat();
    // All bits set for a value beyond the known formats.
    static unsigned int bitsPerPixelForFormat(LKTexture2DPixelFormat format);

    // The format chosen for images with alpha.
    static void setDefaultAlphaPixelFormat(LKTexture2DPixelFormat format);
    static LKTexture2DPixelFormat defaultAlphaPixelFormat();
    // Whether textures from PVR files count as premultiplied.
    static void PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    LKTexture2D(const LKTexture2D&) = delete;
    LKTexture2D& operator=(const LKTexture2D&) = delete;

private:
    bool initPremultipliedATextureWithImage(LKImage* image, unsigned int width, unsigned int height);
    void drawQuad(const float* vertices);

    LKTexture2DPixelFormat m_ePixelFormat;
    unsigned int m_uPixelsWide;
    unsigned int m_uPixelsHigh;
    unsigned int m_uName;
    float m_fMaxS;
    float m_fMaxT;
    LKSize m_tContentSize;
    bool m_bHasPremultipliedAlpha;
    bool m_bHasMipmaps;
    LKGLProgram* m_pShaderProgram;
};

} // namespace lark

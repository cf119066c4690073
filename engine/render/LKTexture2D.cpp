/*
 * Wraps one GL texture name with its pixel size, format, content size and the fraction of the
 * texture the content covers. The init methods either upload raw pixels through initWithData,
 * converting from an image or rendered text first, or adopt a name created by the PVR reader. Each
 * init replaces any previous GL name and resets the premultiplied-alpha and mipmap flags. Drawing
 * and filter setters bind the name first. Two file-wide settings, the default pixel format for
 * images with alpha and the PVR premultiplied-alpha flag, affect the textures initialised after
 * they are changed.
 */
#include "render/LKTexture2D.h"

#include "platform/LKImage.h"
#include "render/LKFontDefinition.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKTextureETC.h"
#include "render/LKTexturePVR.h"
#include "render/LKTexturePixels.h"
#include "render/lkGLStateCache.h"
#include "scene/LKConfiguration.h"
#include "scene/LKDirector.h"

#include <GLES2/gl2.h>

namespace lark {

namespace {

// Used by initPremultipliedATextureWithImage for every image that has alpha.
LKTexture2DPixelFormat g_defaultAlphaPixelFormat = kLKTexture2DPixelFormat_Default;
// Copied into each texture by initWithPVRFile.
bool PVRHaveAlphaPremultiplied_ = false;

struct FormatInfo {
    const char* name;
    unsigned int bitsPerPixel;
    GLenum format;
    GLenum type;
};

// Indexed by LKTexture2DPixelFormat; compressed formats upload nothing here.
constexpr FormatInfo kFormats[] = {
    { "RGBA8888", 32, GL_RGBA, GL_UNSIGNED_BYTE },
    { "RGB888", 32, GL_RGB, GL_UNSIGNED_BYTE },
    { "RGB565", 16, GL_RGB, GL_UNSIGNED_SHORT_5_6_5 },
    { "A8", 8, GL_ALPHA, GL_UNSIGNED_BYTE },
    { "I8", 8, GL_LUMINANCE, GL_UNSIGNED_BYTE },
    { "AI88", 16, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE },
    { "RGBA4444", 16, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4 },
    { "RGB5A1", 16, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1 },
    { "PVRTC4", 4, 0, 0 },
    { "PVRTC2", 2, 0, 0 },
};
// The table follows the order of LKTexture2DPixelFormat, so a format beyond its end gets no entry.
constexpr unsigned int kFormatCount = sizeof(kFormats) / sizeof(kFormats[0]);

const FormatInfo* formatInfo(LKTexture2DPixelFormat format)
{
    const auto index = static_cast<unsigned int>(format);
    return index < kFormatCount ? &kFormats[index] : nullptr;
}

bool isUploadable(LKTexture2DPixelFormat format)
{
    const FormatInfo* info = formatInfo(format);
    // The PVRTC entries have a GL format of 0, so isUploadable is false for them and for any
    // format outside the table.
    return info && info->format != 0;
}

GLint unpackAlignment(size_t bytesPerRow)
{
    // The largest power-of-two alignment that divides the row length: a 10-pixel RGBA8888 row (40
    // bytes) gives 8, and a 3-pixel RGB888 row (9 bytes) gives 1.
    if (bytesPerRow % 8 == 0)
        return 8;
    if (bytesPerRow % 4 == 0)
        return 4;
    if (bytesPerRow % 2 == 0)
        return 2;
    return 1;
}

unsigned char imageAlignment(int vertical, int horizontal)
{
    // The horizontal choice fills the low bits and the vertical choice the high bits.
    const unsigned char low = horizontal == kLKTextAlignmentLeft ? 0x1
        : horizontal == kLKTextAlignmentCenter                   ? 0x3
                                                                 : 0x2;
    switch (vertical) {
    case kLKVerticalTextAlignmentTop:
        return 0x10 | low;
    case kLKVerticalTextAlignmentCenter:
        return 0x30 | low;
    case kLKVerticalTextAlignmentBottom:
        return 0x20 | low;
    // Any other vertical value gives 0, which initWithString rejects.
    default:
        return 0;
    }
}

} // namespace

LKTexture2D::LKTexture2D()
    : m_ePixelFormat(kLKTexture2DPixelFormat_RGBA8888)
    , m_uPixelsWide(0)
    , m_uPixelsHigh(0)
    , m_uName(0)
    , m_fMaxS(0)
    , m_fMaxT(0)
    , m_bHasPremultipliedAlpha(false)
    , m_bHasMipmaps(false)
    , m_pShaderProgram(nullptr)
{
}

LKTexture2D::~LKTexture2D()
{
    if (m_pShaderProgram)
        m_pShaderProgram->release();
    if (m_uName)
        lkGLDeleteTexture(m_uName);
}

LKSize LKTexture2D::getContentSize()
{
    const float scale = LKDirector::sharedDirector()->getContentScaleFactor();
    // Content is kept in pixels and returned in points: 200 pixels at a scale of 2 becomes 100.
    return LKSize(m_tContentSize.width / scale, m_tContentSize.height / scale);
}

void LKTexture2D::setShaderProgram(LKGLProgram* shaderProgram)
{
    // The new program is retained before the old one is released, so setting the same program
    // again does not drop it.
    if (shaderProgram)
        shaderProgram->retain();
    if (m_pShaderProgram)
        m_pShaderProgram->release();
    m_pShaderProgram = shaderProgram;
}

bool LKTexture2D::initWithData(const void* data, size_t dataLength, LKTexture2DPixelFormat pixelFormat,
    unsigned int pixelsWide, unsigned int pixelsHigh, const LKSize& contentSize)
{
    const FormatInfo* info = formatInfo(pixelFormat);
    // The table gives RGB888 32 bits, but its rows are uploaded as three bytes per pixel, so 24 is
    // used here.
    const unsigned int bitsPerPixel = pixelFormat == kLKTexture2DPixelFormat_RGB888 ? 24
        : info                                                                      ? info->bitsPerPixel
                                                                                    : 0;
    const size_t bytesPerRow = static_cast<size_t>(pixelsWide) * bitsPerPixel / 8;
    const bool uploads = isUploadable(pixelFormat);
    // GL reads whole rows of the size from the pointer, so shorter data would be read past its end.
    if (uploads && (!data || (pixelsHigh != 0 && dataLength / pixelsHigh < bytesPerRow)))
        return false;

    // Must be set before glTexImage2D so GL steps through rows the way the data is packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment(bytesPerRow));

    GLuint name = 0;
    glGenTextures(1, &name);
    lkGLBindTexture2D(name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Formats that cannot be uploaded still get a named texture with its parameters set, but no
    // image.
    if (uploads) {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(info->format), static_cast<GLsizei>(pixelsWide),
            static_cast<GLsizei>(pixelsHigh), 0, info->format, info->type, data);
    }

    // The old name is deleted only once the new texture exists.
    if (m_uName)
        lkGLDeleteTexture(m_uName);
    m_uName = name;
    m_tContentSize = contentSize;
    m_uPixelsWide = pixelsWide;
    m_uPixelsHigh = pixelsHigh;
    m_ePixelFormat = pixelFormat;
    // An empty texture has no fraction of content.
    m_fMaxS = pixelsWide ? contentSize.width / static_cast<float>(pixelsWide) : 0.0f;
    m_fMaxT = pixelsHigh ? contentSize.height / static_cast<float>(pixelsHigh) : 0.0f;
    // Reset on every upload; callers that know better, such as initPremultipliedATextureWithImage,
    // set it again afterwards.
    m_bHasPremultipliedAlpha = false;
    m_bHasMipmaps = false;
    setShaderProgram(LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTexture));
    return true;
}

bool LKTexture2D::initWithImage(LKImage* image)
{
    if (!image)
        return false;
    const unsigned int width = image->getWidth();
    const unsigned int height = image->getHeight();
    const auto maxTextureSize
        = static_cast<unsigned int>(LKConfiguration::sharedConfiguration()->getMaxTextureSize());
    // Images larger than the device's maximum texture size in either dimension are refused before
    // any GL work.
    if (width > maxTextureSize || height > maxTextureSize)
        return false;
    return initPremultipliedATextureWithImage(image, width, height);
}

bool LKTexture2D::initPremultipliedATextureWithImage(LKImage* image, unsigned int width, unsigned int height)
{
    const bool hasAlpha = image->hasAlpha();
    LKTexture2DPixelFormat format;
    if (hasAlpha)
        format = g_defaultAlphaPixelFormat;
    else
        format = image->getBitsPerComponent() >= 8 ? kLKTexture2DPixelFormat_RGB888
                                                   : kLKTexture2DPixelFormat_RGB565;

    const unsigned char* pixels = image->getData();
    // Assumes 8 bits per component: a 10×10 image with alpha counts as 400 bytes. With no pixels
    // the length is 0.
    size_t length = pixels ? static_cast<size_t>(width) * height * (hasAlpha ? 4 : 3) : 0;
    // The converter may return a new buffer and update the length; when it returns null, the
    // image's own pixels are uploaded.
    unsigned char* converted = lkConvertImagePixels(pixels, width, height, hasAlpha, format, &length);

    const bool uploaded = initWithData(converted ? converted : pixels, length, format, width, height,
        LKSize(static_cast<float>(width), static_cast<float>(height)));
    delete[] converted;
    // Set only after a successful upload, because initWithData has just reset it to false.
    if (uploaded)
        m_bHasPremultipliedAlpha = image->isPremultipliedAlpha();
    return uploaded;
}

bool LKTexture2D::initWithString(const char* text, _lkFontDefinition* textDefinition)
{
    if (!text || !textDefinition)
        return false;
    const unsigned char alignment
        = imageAlignment(textDefinition->m_vertAlignment, textDefinition->m_alignment);
    // A vertical alignment that imageAlignment does not recognise gives 0, and no image is
    // rendered.
    if (alignment == 0)
        return false;

    const lkFontShadow& shadow = textDefinition->m_shadow;
    const bool shadowEnabled = shadow.m_shadowEnabled;
    // A disabled shadow or stroke passes zeros instead of its stored values.
    const float shadowDX = shadowEnabled ? shadow.m_shadowOffset.width : 0;
    const float shadowDY = shadowEnabled ? shadow.m_shadowOffset.height : 0;
    const float shadowBlur = shadowEnabled ? shadow.m_shadowBlur : 0;
    const float shadowOpacity = shadowEnabled ? shadow.m_shadowOpacity : 0;

    const lkFontStroke& stroke = textDefinition->m_stroke;
    const bool strokeEnabled = stroke.m_strokeEnabled;
    // Colour bytes are scaled into 0 to 1: 255 becomes 1.0 and 128 about 0.502.
    const float strokeR = strokeEnabled ? stroke.m_strokeColor.r / 255.0f : 0;
    const float strokeG = strokeEnabled ? stroke.m_strokeColor.g / 255.0f : 0;
    const float strokeB = strokeEnabled ? stroke.m_strokeColor.b / 255.0f : 0;
    const float strokeSize = strokeEnabled ? stroke.m_strokeSize : 0;

    const lkColor3B& fill = textDefinition->m_fontFillColor;
    LKImage* image = new LKImage();
    const bool rendered = image->initWithStringShadowStroke(text,
        static_cast<int>(textDefinition->m_dimensions.width),
        static_cast<int>(textDefinition->m_dimensions.height), static_cast<LKImage::ETextAlign>(alignment),
        textDefinition->m_fontName.c_str(), textDefinition->m_fontSize, fill.r / 255.0f, fill.g / 255.0f,
        fill.b / 255.0f, shadowEnabled, shadowDX, shadowDY, shadowOpacity, shadowBlur, strokeEnabled, strokeR,
        strokeG, strokeB, strokeSize);
    // The image is released whether or not rendering or uploading succeeds.
    const bool result = rendered && initWithImage(image);
    image->release();
    return result;
}

bool LKTexture2D::initWithPVRFile(const char* file)
{
    auto* pvr = new LKTexturePVR();
    // A reader that fails has released itself.
    if (!pvr->initWithContentsOfFile(file))
        return false;

    // Keeps the GL texture alive when the reader is released below, because this texture now owns
    // the name.
    pvr->setRetainName(true);
    if (m_uName)
        lkGLDeleteTexture(m_uName);
    m_uName = pvr->getName();
    // The PVR's texture is used whole, so the content covers it fully.
    m_fMaxS = 1.0f;
    m_fMaxT = 1.0f;
    m_uPixelsWide = pvr->getWidth();
    m_uPixelsHigh = pvr->getHeight();
    m_tContentSize = LKSize(static_cast<float>(m_uPixelsWide), static_cast<float>(m_uPixelsHigh));
    m_bHasPremultipliedAlpha = PVRHaveAlphaPremultiplied_;
    m_ePixelFormat = pvr->getFormat();
    // A single level means no mipmaps, so the filter setters choose filters without mipmaps.
    m_bHasMipmaps = pvr->getNumberOfMipmaps() > 1;
    pvr->release();
    return true;
}

bool LKTexture2D::initWithETCFile(const char* file)
{
    auto* etc = new LKTextureETC();
    const bool loaded = etc->initWithFile(file);
    etc->release();
    return loaded;
}

void LKTexture2D::drawAtPoint(const LKPoint& point)
{
    // The content's size in pixels: a 128-pixel-wide texture with a fraction of 0.78125 draws 100
    // pixels wide.
    const float width = static_cast<float>(m_uPixelsWide) * m_fMaxS;
    const float height = static_cast<float>(m_uPixelsHigh) * m_fMaxT;
    const float vertices[] = {
        point.x, point.y, //
        point.x + width, point.y, //
        point.x, point.y + height, //
        point.x + width, point.y + height, //
    };
    drawQuad(vertices);
}

void LKTexture2D::drawInRect(const LKRect& rect)
{
    const float left = rect.origin.x;
    const float bottom = rect.origin.y;
    const float right = rect.origin.x + rect.size.width;
    const float top = rect.origin.y + rect.size.height;
    // The same order as drawAtPoint: bottom-left, bottom-right, top-left, top-right, as the
    // triangle strip in drawQuad expects.
    const float vertices[] = { left, bottom, right, bottom, left, top, right, top };
    drawQuad(vertices);
}

void LKTexture2D::drawQuad(const float* vertices)
{
    // The bottom vertices take t = maxT and the top ones t = 0, which flips the image vertically
    // so its first row appears at the top.
    const float coordinates[] = { 0.0f, m_fMaxT, m_fMaxS, m_fMaxT, 0.0f, 0.0f, m_fMaxS, 0.0f };

    lkGLEnableVertexAttribs(kLKVertexAttribFlag_Position | kLKVertexAttribFlag_TexCoords);
    // Without a program, whatever program is already in use draws the quad.
    if (m_pShaderProgram) {
        m_pShaderProgram->use();
        m_pShaderProgram->setUniformsForBuiltins();
    }
    lkGLBindTexture2D(m_uName);
    glVertexAttribPointer(kLKVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(kLKVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Each call counts as one draw in the engine's draw counter.
    ++g_uNumberOfDraws;
}

void LKTexture2D::setTexParameters(lkTexParams* texParams)
{
    // A null parameter set changes nothing and leaves the binding as it was.
    if (!texParams)
        return;
    lkGLBindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams->minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams->magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams->wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams->wrapT));
}

void LKTexture2D::setAliasTexParameters()
{
    lkGLBindTexture2D(m_uName);
    glTexParameteri(
        GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_bHasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void LKTexture2D::setAntiAliasTexParameters()
{
    lkGLBindTexture2D(m_uName);
    glTexParameteri(
        GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_bHasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void LKTexture2D::generateMipmap()
{
    lkGLBindTexture2D(m_uName);
    glGenerateMipmap(GL_TEXTURE_2D);
    // After this, the alias and anti-alias setters choose mipmap filters.
    m_bHasMipmaps = true;
}

const char* LKTexture2D::stringForFormat()
{
    const FormatInfo* info = formatInfo(m_ePixelFormat);
    // Null for a format outside the table.
    return info ? info->name : nullptr;
}

unsigned int LKTexture2D::bitsPerPixelForFormat()
{
    return bitsPerPixelForFormat(m_ePixelFormat);
}

unsigned int LKTexture2D::bitsPerPixelForFormat(LKTexture2DPixelFormat format)
{
    const FormatInfo* info = formatInfo(format);
    // A format outside the table gives the largest unsigned value rather than a bit count.
    return info ? info->bitsPerPixel : static_cast<unsigned int>(-1);
}

void LKTexture2D::setDefaultAlphaPixelFormat(LKTexture2DPixelFormat format)
{
    // Affects only images with alpha that are initialised later; existing textures keep their
    // format.
    g_defaultAlphaPixelFormat = format;
}

LKTexture2DPixelFormat LKTexture2D::defaultAlphaPixelFormat()
{
    return g_defaultAlphaPixelFormat;
}

void LKTexture2D::PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    PVRHaveAlphaPremultiplied_ = haveAlphaPremultiplied;
}

} // namespace lark

/*
 * Makes an off-screen framebuffer whose colour attachment is a blank texture, and shows that
 * texture through a child sprite. begin saves the projection, modelview, bound framebuffer, outer
 * stencil clips and scissor state, and end puts them back in reverse, so every begin must be
 * matched by end. The clear helpers, draw with auto-draw, and newLKImage all work inside such a
 * begin/end pair. The texture is flipped vertically when shown and when read back, because its
 * rows run bottom-up. Saving goes through LKImage, either to a caller's path or to a name under
 * the writable folder.
 */
#include "render/LKRenderTexture.h"

#include "base/LKArray.h"
#include "base/LKFileUtils.h"
#include "base/LKVertex.h"
#include "base/mxmath/mxGLMatrix.h"
#include "render/LKSprite.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureProtocol.h"
#include "scene/LKConfiguration.h"
#include "scene/LKDirector.h"
#include "scene/LKGrid.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace lark {

namespace {

constexpr GLenum kDepth24Stencil8 = 0x88F0;

// Some Qualcomm drivers keep stale tile memory across framebuffer switches unless the target is
// cleared through another attachment first.
bool hasQualcommTiling()
{
    return LKConfiguration::sharedConfiguration()->checkForGLExtension("GL_QCOM");
}

// A texture of the size filled with zeros; null when memory or the driver refuses it.
LKTexture2D* newBlankTexture(
    LKTexture2DPixelFormat format, unsigned int wide, unsigned int high, const LKSize& content)
{
    // Four bytes per pixel over the padded size, not the content size.
    const size_t length = static_cast<size_t>(wide) * high * 4;
    void* data = std::calloc(length, 1);
    if (!data)
        return nullptr;
    LKTexture2D* texture = new LKTexture2D();
    const bool made = texture->initWithData(data, length, format, wide, high, content);
    // The zeroed buffer is freed whether or not the texture was made.
    std::free(data);
    if (!made) {
        texture->release();
        return nullptr;
    }
    return texture;
}

} // namespace

LKRenderTexture::LKRenderTexture()
    : m_pSprite(nullptr)
    , m_uFBO(0)
    , m_uDepthRenderBuffer(0)
    , m_nOldFBO(0)
    , m_pTexture(nullptr)
    , m_pTextureCopy(nullptr)
    , m_ePixelFormat(kLKTexture2DPixelFormat_RGBA8888)
    , m_uClearFlags(0)
    , m_sClearColor { 0.0f, 0.0f, 0.0f, 0.0f }
    , m_fClearDepth(0.0f)
    , m_nClearStencil(0)
    , m_bAutoDraw(false)
    , m_outerClips {}
    , m_bOuterScissorTest(GL_FALSE)
    , m_outerScissorBox {}
{
}

LKRenderTexture::~LKRenderTexture()
{
    if (m_pSprite)
        m_pSprite->release();
    if (m_pTextureCopy)
        m_pTextureCopy->release();
    if (m_uFBO) {
        GLuint framebuffer = m_uFBO;
        glDeleteFramebuffers(1, &framebuffer);
    }
    if (m_uDepthRenderBuffer) {
        GLuint renderbuffer = m_uDepthRenderBuffer;
        glDeleteRenderbuffers(1, &renderbuffer);
    }
}

LKRenderTexture* LKRenderTexture::create(int width, int height)
{
    return create(width, height, kLKTexture2DPixelFormat_RGBA8888, 0);
}

LKRenderTexture* LKRenderTexture::create(int width, int height, LKTexture2DPixelFormat format)
{
    return create(width, height, format, 0);
}

LKRenderTexture* LKRenderTexture::create(
    int width, int height, LKTexture2DPixelFormat format, unsigned int depthStencilFormat)
{
    LKRenderTexture* renderTexture = new LKRenderTexture();
    if (renderTexture->initWithWidthAndHeight(width, height, format, depthStencilFormat)) {
        renderTexture->autorelease();
        return renderTexture;
    }
    renderTexture->release();
    return nullptr;
}

bool LKRenderTexture::initWithWidthAndHeight(int width, int height, LKTexture2DPixelFormat format)
{
    return initWithWidthAndHeight(width, height, format, 0);
}

bool LKRenderTexture::initWithWidthAndHeight(
    int width, int height, LKTexture2DPixelFormat format, unsigned int depthStencilFormat)
{
    if (m_pTexture)
        return false;
    // Sizes are in points and are turned into pixels here. For example, 100×50 points at scale 2
    // gives a 200×100 pixel target.
    const float scale = LKDirector::sharedDirector()->getContentScaleFactor();
    const float scaledWidth = static_cast<float>(width) * scale;
    const float scaledHeight = static_cast<float>(height) * scale;
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // An empty texture has nothing to draw into; past the driver's limit there is no texture at all.
    if (!(scaledWidth >= 1.0f && scaledHeight >= 1.0f) || scaledWidth > static_cast<float>(maxTextureSize)
        || scaledHeight > static_cast<float>(maxTextureSize))
        return false;
    // Truncates toward zero, so 100.7 pixels becomes 100.
    const unsigned int pixelsWide = static_cast<unsigned int>(scaledWidth);
    const unsigned int pixelsHigh = static_cast<unsigned int>(scaledHeight);

    // The framebuffer bound by the caller is put back at the end of init, so building a render
    // texture mid-frame leaves drawing where it was.
    GLint oldFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFramebuffer);
    m_nOldFBO = oldFramebuffer;

    unsigned int textureWide = pixelsWide;
    unsigned int textureHigh = pixelsHigh;
    // Without NPOT support the texture is padded up by lkNextPOT. The content size below keeps the
    // real pixel size, so only the drawn area is shown and read back.
    if (!LKConfiguration::sharedConfiguration()->supportsNPOT()) {
        textureWide = lkNextPOT(pixelsWide);
        textureHigh = lkNextPOT(pixelsHigh);
    }
    // Checked again because padding can push a size that passed the first check past the limit.
    if (textureWide == 0 || textureHigh == 0 || textureWide > static_cast<unsigned int>(maxTextureSize)
        || textureHigh > static_cast<unsigned int>(maxTextureSize))
        return false;

    m_ePixelFormat = format;
    const LKSize contentSize(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    LKTexture2D* texture = newBlankTexture(format, textureWide, textureHigh, contentSize);
    if (!texture)
        return false;
    m_pTexture = texture;

    GLint oldRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRenderbuffer);

    // The extra texture has the same size and format, so it can be swapped onto the same colour
    // attachment in begin.
    if (hasQualcommTiling())
        m_pTextureCopy = newBlankTexture(format, textureWide, textureHigh, contentSize);

    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    m_uFBO = framebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);

    if (depthStencilFormat != 0) {
        GLuint renderbuffer = 0;
        glGenRenderbuffers(1, &renderbuffer);
        m_uDepthRenderBuffer = renderbuffer;
        glBindRenderbuffer(GL_RENDERBUFFER, m_uDepthRenderBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, static_cast<GLsizei>(textureWide),
            static_cast<GLsizei>(textureHigh));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderBuffer);
        // When the format is kDepth24Stencil8, the same renderbuffer also serves as the stencil
        // attachment.
        if (depthStencilFormat == kDepth24Stencil8)
            glFramebufferRenderbuffer(
                GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderBuffer);
    }

    // A format the driver cannot draw into would swallow everything drawn later without a word.
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Both the renderbuffer and framebuffer bindings are put back before any return, on success or
    // failure.
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRenderbuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_nOldFBO));
    // On this path the framebuffer, the depth renderbuffer and any texture copy stay allocated;
    // the destructor frees them.
    if (!complete) {
        m_pTexture->release();
        m_pTexture = nullptr;
        return false;
    }

    // Texels are sampled with the alias parameters set here.
    m_pTexture->setAliasTexParameters();

    LKSprite* sprite = LKSprite::createWithTexture(m_pTexture);
    if (!sprite) {
        m_pTexture->release();
        m_pTexture = nullptr;
        return false;
    }
    setSprite(sprite);
    // From here the sprite owns the texture.
    m_pTexture->release();
    // The texture's rows are stored bottom-up.
    m_pSprite->setScaleY(-1.0f);
    // Source colours are added unscaled and the destination is kept by one minus source alpha,
    // which suits colours already multiplied by their alpha.
    m_pSprite->setBlendFunc(lkBlendFunc { GL_ONE, GL_ONE_MINUS_SRC_ALPHA });

    // Auto-draw starts off, so draw() does nothing until setAutoDraw(true).
    m_bAutoDraw = false;
    // The sprite is a child like any other, which is why draw() skips it when it walks the
    // children.
    addChild(m_pSprite);
    return true;
}

LKSprite* LKRenderTexture::getSprite()
{
    return m_pSprite;
}

void LKRenderTexture::setSprite(LKSprite* sprite)
{
    // Retain comes before release, so passing the current sprite again does not free it in
    // between.
    if (sprite)
        sprite->retain();
    if (m_pSprite)
        m_pSprite->release();
    m_pSprite = sprite;
}

// Redirecting

void LKRenderTexture::begin()
{
    // begin and end both return early without a texture, so an uninitialised node stays balanced.
    if (!m_pTexture)
        return;
    mxGLMatrixMode(GL_PROJECTION);
    mxGLPushMatrix();
    mxGLMatrixMode(GL_MODELVIEW);
    mxGLPushMatrix();

    LKDirector* director = LKDirector::sharedDirector();
    // Applying the director's projection again resets the projection matrix before the texture's
    // orthographic scale is multiplied onto it.
    director->setProjection(director->getProjection());

    const LKSize& textureSize = m_pTexture->getContentSizeInPixels();
    const LKSize windowSize = director->getWinSizeInPixels();
    // The ortho bounds ±1/ratio scale clip space by the ratio, so a point spans as many pixels in
    // the texture as in the window. With a 960-pixel window and a 480-pixel texture, the ratio is
    // 2, the bounds are ±0.5, and the scale is 2.
    const float widthRatio = windowSize.width / textureSize.width;
    const float heightRatio = windowSize.height / textureSize.height;
    glViewport(0, 0, static_cast<GLsizei>(textureSize.width), static_cast<GLsizei>(textureSize.height));

    mxMat4 orthographic;
    mxMat4OrthographicProjection(
        &orthographic, -1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio, 1.0f / heightRatio, -1, 1);
    mxGLMultMatrix(&orthographic);

    // Read again at each begin, so end returns to whatever was bound at that moment, including
    // another render texture's framebuffer.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nOldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    // The bits of clips drawn around this are in the stencil left behind: tested against this
    // buffer's own stencil they would hide what is drawn here, and clears would reach only their bit.
    m_outerClips.suspend();
    // A clipping region's box would cut what is drawn here at the window's coordinates, and clears
    // too; the region clips the texture where it shows.
    m_bOuterScissorTest = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, m_outerScissorBox);
    if (m_bOuterScissorTest)
        glDisable(GL_SCISSOR_TEST);

    if (m_pTextureCopy) {
        glFramebufferTexture2D(
            GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTextureCopy->getName(), 0);
        // Depth is cleared along with colour here. The real texture is attached again afterwards
        // so that drawing lands in it.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);
    }
}

void LKRenderTexture::end()
{
    if (!m_pTexture)
        return;
    // Undoes begin in reverse order: framebuffer, clips, scissor, viewport, then both matrix
    // stacks.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_nOldFBO));
    m_outerClips.resume();
    // The box is always restored because drawing in between may have moved it. The test is only
    // re-enabled if begin found it enabled.
    glScissor(m_outerScissorBox[0], m_outerScissorBox[1], m_outerScissorBox[2], m_outerScissorBox[3]);
    if (m_bOuterScissorTest)
        glEnable(GL_SCISSOR_TEST);
    LKDirector::sharedDirector()->setViewport();
    mxGLMatrixMode(GL_PROJECTION);
    mxGLPopMatrix();
    mxGLMatrixMode(GL_MODELVIEW);
    mxGLPopMatrix();
}

void LKRenderTexture::beginWithClear(float r, float g, float b, float a)
{
    // This overload clears colour only, the next one colour and depth, the one after all three
    // buffers. Values for buffers not named in the flags are ignored.
    beginWithClear(r, g, b, a, 0.0f, 0, GL_COLOR_BUFFER_BIT);
}

void LKRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue)
{
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void LKRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue)
{
    beginWithClear(r, g, b, a, depthValue, stencilValue,
        GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void LKRenderTexture::beginWithClear(
    float r, float g, float b, float a, float depthValue, int stencilValue, unsigned int flags)
{
    begin();
    // Skipped without a texture, because begin returned without binding the framebuffer and a
    // clear would hit the caller's buffer.
    if (m_pTexture)
        clearBuffers(r, g, b, a, depthValue, stencilValue, flags);
}

void LKRenderTexture::clearBuffers(
    float r, float g, float b, float a, float depthValue, int stencilValue, unsigned int flags)
{
    GLfloat oldColor[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    GLfloat oldDepth = 0.0f;
    GLint oldStencil = 0;
    // Only the clear values for the flagged buffers are read and changed, so the others keep the
    // caller's settings.
    if (flags & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
        glClearColor(r, g, b, a);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
        glClearDepthf(depthValue);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
        glClearStencil(stencilValue);
    }
    glClear(flags);
    if (flags & GL_COLOR_BUFFER_BIT)
        glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
    if (flags & GL_DEPTH_BUFFER_BIT)
        glClearDepthf(oldDepth);
    if (flags & GL_STENCIL_BUFFER_BIT)
        glClearStencil(oldStencil);
}

void LKRenderTexture::clear(float r, float g, float b, float a)
{
    beginWithClear(r, g, b, a);
    end();
}

void LKRenderTexture::clearDepth(float depthValue)
{
    // Cleared inside its own begin/end, so it reaches the texture's depth buffer.
    begin();
    GLfloat oldDepth = 0.0f;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
    glClearDepthf(depthValue);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepthf(oldDepth);
    end();
}

void LKRenderTexture::clearStencil(int stencilValue)
{
    // No begin here, unlike clearDepth.
    GLint oldStencil = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
    glClearStencil(stencilValue);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(oldStencil);
}

// Drawing

void LKRenderTexture::visit()
{
    visitFrame([](LKNode& node, LKGridBase* grid) {
        // With a grid, the ancestors' transforms are applied before the node's own.
        if (grid)
            node.transformAncestors();
        node.transform();
        // Only the sprite is visited. The other children are not visited here; draw() sends them
        // into the texture.
        if (LKSprite* sprite = static_cast<LKRenderTexture&>(node).m_pSprite)
            sprite->visit();
        node.draw();
    });
}

void LKRenderTexture::draw()
{
    if (!m_bAutoDraw || !m_pTexture)
        return;
    begin();
    // With no clear flags set, each auto-draw adds onto the texture's previous contents.
    if (m_uClearFlags)
        clearBuffers(m_sClearColor.r, m_sClearColor.g, m_sClearColor.b, m_sClearColor.a, m_fClearDepth,
            m_nClearStencil, m_uClearFlags);
    sortAllChildren();
    // The count is read again after each child: a visit may change the list.
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->data->num; ++i) {
        LKNode* child = static_cast<LKNode*>(m_pChildren->data->arr[i]);
        // Skipping the sprite avoids drawing the texture into itself.
        if (child && child != m_pSprite)
            child->visit();
    }
    end();
}

// Reading back

LKImage* LKRenderTexture::newLKImage(bool flipImage)
{
    if (!m_pTexture)
        return nullptr;
    // Uses the content size, so padding from rounding up to a power of two is never read back.
    const LKSize& size = m_pTexture->getContentSizeInPixels();
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    if (width <= 0 || height <= 0)
        return nullptr;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> pixels(rowBytes * static_cast<size_t>(height));

    begin();
    // Rows are packed with no padding between them, matching the buffer's width×4 bytes per row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    end();

    if (flipImage) {
        std::vector<unsigned char> upright(pixels.size());
        // Read row r goes to row height−1−r. With a height of 4, the bottom row 0 becomes row 3.
        for (int row = 0; row < height; ++row)
            std::memcpy(&upright[static_cast<size_t>(height - 1 - row) * rowBytes],
                &pixels[static_cast<size_t>(row) * rowBytes], rowBytes);
        pixels.swap(upright);
    }

    LKImage* image = new LKImage();
    // Raw RGBA, eight bits per channel, width×height×4 bytes.
    if (!image->initWithImageData(
            pixels.data(), static_cast<int>(pixels.size()), kFmtRawData, width, height, 8)) {
        image->release();
        return nullptr;
    }
    return image;
}

bool LKRenderTexture::saveToFile(const char* szFilePath)
{
    if (!szFilePath)
        return false;
    LKImage* image = newLKImage(true);
    if (!image)
        return false;
    const bool saved = image->saveToFile(szFilePath, false);
    image->release();
    return saved;
}

bool LKRenderTexture::saveToFile(const char* name, EImageFormat)
{
    // Scripts name files inside the writable folder; they may not write anywhere else.
    if (!name || !*name || name[0] == '/' || std::strstr(name, ".."))
        return false;
    LKImage* image = newLKImage(true);
    if (!image)
        return false;
    // The checked name is appended to the writable path as it stands, subfolders included.
    const std::string path = LKFileUtils::sharedFileUtils()->getWritablePath() + name;
    const bool saved = image->saveToFile(path.c_str(), true);
    image->release();
    return saved;
}

} // namespace lark

#pragma once
// A node that draws into an off-screen texture through a framebuffer object and shows the texture
// with a sprite. Drawing is bracketed by begin and end, or, with auto-draw, the node's other children
// are drawn into the texture on every visit. The pixels can be read back and saved as PNG or JPEG.

#include "base/LKTypes.h"
#include "platform/LKImage.h"
#include "render/LKStencilLayers.h"
#include "scene/LKNode.h"

namespace lark {

class LKSprite;
class LKTexture2D;
enum LKTexture2DPixelFormat : int;

class LKRenderTexture : public LKNode {
public:
    LKRenderTexture();
    ~LKRenderTexture() override;

    // Sizes in points. Autoreleased; null for an empty size, one the driver cannot hold, or a format
    // the framebuffer cannot draw into.
    static LKRenderTexture* create(int width, int height);
    static LKRenderTexture* create(int width, int height, LKTexture2DPixelFormat format);
    static LKRenderTexture* create(
        int width, int height, LKTexture2DPixelFormat format, unsigned int depthStencilFormat);
    bool initWithWidthAndHeight(int width, int height, LKTexture2DPixelFormat format);
    bool initWithWidthAndHeight(
        int width, int height, LKTexture2DPixelFormat format, unsigned int depthStencilFormat);

    void visit() override;
    // With auto-draw, redraws the other children into the texture.
    void draw() override;

    virtual LKSprite* getSprite();
    virtual void setSprite(LKSprite* sprite);

    // What is drawn between these lands in the texture; they must be paired.
    void begin();
    void end();
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a, float depthValue);
    void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    void clear(float r, float g, float b, float a);
    void clearDepth(float depthValue);
    // Clears the stencil of whatever framebuffer is bound: the texture's only between begin and end.
    void clearStencil(int stencilValue);

    // A new image the caller releases, rows upright when flipped (else bottom row first); null without
    // a texture.
    LKImage* newLKImage(bool flipImage = true);
    // Exactly that path, keeping alpha.
    bool saveToFile(const char* szFilePath);
    // Under the writable folder, without alpha; the name picks PNG or JPEG. A name that is absolute or
    // climbs out with ".." is refused.
    bool saveToFile(const char* name, EImageFormat format);

    unsigned int getClearFlags() const { return m_uClearFlags; }
    void setClearFlags(unsigned int clearFlags) { m_uClearFlags = clearFlags; }
    const lkColor4F& getClearColor() const { return m_sClearColor; }
    void setClearColor(const lkColor4F& clearColor) { m_sClearColor = clearColor; }
    float getClearDepth() const { return m_fClearDepth; }
    void setClearDepth(float clearDepth) { m_fClearDepth = clearDepth; }
    int getClearStencil() const { return m_nClearStencil; }
    void setClearStencil(float clearStencil) { m_nClearStencil = static_cast<int>(clearStencil); }
    bool isAutoDraw() const { return m_bAutoDraw; }
    void setAutoDraw(bool autoDraw) { m_bAutoDraw = autoDraw; }

    LKRenderTexture(const LKRenderTexture&) = delete;
    LKRenderTexture& operator=(const LKRenderTexture&) = delete;

protected:
    void beginWithClear(
        float r, float g, float b, float a, float depthValue, int stencilValue, unsigned int flags);
    // Sets the clear values the flags name, clears, and puts the old values back.
    void clearBuffers(
        float r, float g, float b, float a, float depthValue, int stencilValue, unsigned int flags);

    LKSprite* m_pSprite;
    unsigned int m_uFBO;
    unsigned int m_uDepthRenderBuffer;
    int m_nOldFBO;
    LKTexture2D* m_pTexture;
    LKTexture2D* m_pTextureCopy;
    LKTexture2DPixelFormat m_ePixelFormat;
    unsigned int m_uClearFlags;
    lkColor4F m_sClearColor;
    float m_fClearDepth;
    int m_nClearStencil;
    bool m_bAutoDraw;
    // The clips around begin, turned off in the texture's own buffer until end.
    LKStencilOuterClips m_outerClips;
    // The scissor test and box around begin: the box is in the window's pixels, not the texture's.
    GLboolean m_bOuterScissorTest;
    GLint m_outerScissorBox[4];
};

} // namespace lark

#pragma once
// Redirects drawing into a texture through a framebuffer object of its own, and back to whatever
// framebuffer was bound before.

#include "base/LKObject.h"
#include "render/LKStencilLayers.h"

namespace lark {

class LKTexture2D;

class LKGrabber : public LKObject {
public:
    // Generates the framebuffer; deleted by the destructor.
    LKGrabber();
    ~LKGrabber() override;

    // Attaches the texture as the framebuffer's colour, and a depth and stencil buffer when the
    // framebuffer bound now has a stencil; false when the framebuffer is then not complete (drawing
    // into it would go nowhere) or there is no texture.
    bool grab(LKTexture2D* texture);
    // Drawing in between starts cleared and outside the clips around it, whose bits stay in the
    // framebuffer left.
    void beforeRender(LKTexture2D* texture);
    void afterRender(LKTexture2D* texture);

    unsigned int getFramebuffer() const { return m_FBO; }

    LKGrabber(const LKGrabber&) = delete;
    LKGrabber& operator=(const LKGrabber&) = delete;

protected:
    // Replaces the depth and stencil buffer by one of the format and the texture's size; none for 0.
    void attachDepthStencil(unsigned int format, LKTexture2D* texture);

    unsigned int m_FBO;
    int m_oldFBO;
    float m_oldClearColor[4];
    unsigned int m_depthStencilBuffer;
    LKStencilOuterClips m_outerClips;
};

} // namespace lark

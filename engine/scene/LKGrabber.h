#pragma once
// Redirects drawing into a texture through a framebuffer object of its own, and back to whatever
// framebuffer was bound before.

#include "base/LKObject.h"

namespace lark {

class LKTexture2D;

class LKGrabber : public LKObject {
public:
    // Generates the framebuffer; deleted by the destructor.
    LKGrabber();
    ~LKGrabber() override;

    // Attaches the texture as the framebuffer's colour; false when the framebuffer is then not
    // complete (drawing into it would go nowhere) or there is no texture.
    bool grab(LKTexture2D* texture);
    void beforeRender(LKTexture2D* texture);
    void afterRender(LKTexture2D* texture);

    unsigned int getFramebuffer() const { return m_FBO; }

    LKGrabber(const LKGrabber&) = delete;
    LKGrabber& operator=(const LKGrabber&) = delete;

protected:
    unsigned int m_FBO;
    int m_oldFBO;
    float m_oldClearColor[4];
};

} // namespace lark

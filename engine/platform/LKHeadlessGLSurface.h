#pragma once
// An off-screen surface: an OpenGL ES 2 context on Mesa's surfaceless EGL platform, with no
// drawable of its own, so the renderer draws into its own framebuffer object. Presenting only
// flushes the frame.

#include "platform/LKGLSurface.h"

namespace lark {

class LKHeadlessGLSurface : public LKGLSurface {
public:
    // Sizes in pixels.
    LKHeadlessGLSurface(int width, int height);
    ~LKHeadlessGLSurface() override;

    // Loads the driver and makes an OpenGL ES 2 context ahead, so that another thread can run it
    // while the caller's thread does other work; the next createContext takes that context, waiting
    // for it while it is being made. False when none could be made (createContext then says why).
    static bool prepareContext();

    Kind kind() const override { return kHeadless; }

    bool createContext(const LKGLSurfaceFormat& format) override;
    bool makeCurrent() override;
    bool isCurrent() const override;
    void destroyContext() override;

    bool hasOwnFramebuffer() const override { return false; }

    float boundsWidth() const override { return static_cast<float>(m_width); }
    float boundsHeight() const override { return static_cast<float>(m_height); }
    int pixelWidth() const override;
    int pixelHeight() const override;
    float contentScaleFactor() const override { return m_contentScaleFactor; }
    void setContentScaleFactor(float factor) override;

    void present() override;

private:
    int m_width;
    int m_height;
    float m_contentScaleFactor = 1.0f;
    void* m_display = nullptr;
    void* m_context = nullptr;
};

} // namespace lark

#pragma once
// The OpenGL ES 2 renderer of the surface view: the context with its default framebuffer, colour
// renderbuffer and depth buffer, sized to the surface at every layout.

#include "base/LKGeometry.h"

#include <string>

namespace lark {

class LKGLSurface;

class LKES2Renderer {
public:
    // Makes the surface's context current and the framebuffer objects. Null when no OpenGL ES 2
    // context can be made or a framebuffer object cannot be (logged). Multisampling is used only
    // where the driver offers it.
    static LKES2Renderer* initWithDepthFormat(unsigned int depthFormat, unsigned int pixelFormat,
        LKGLSurface* surface, bool multiSampling, unsigned int numberOfSamples);
    // Deletes the framebuffer objects and releases the context.
    ~LKES2Renderer();

    // Sizes the colour storage to the surface, then the depth buffer; false when the framebuffer is
    // then incomplete.
    bool resizeFromLayer(LKGLSurface* layer);

    // In pixels.
    LKSize backingSize() const;
    LKGLSurface* context() const { return m_context; }

    // 0 for none. A window's framebuffer is its own (0) with no colour renderbuffer of ours.
    unsigned int defaultFrameBuffer() const { return m_defaultFramebuffer; }
    unsigned int colorRenderBuffer() const { return m_colorRenderbuffer; }
    unsigned int depthBuffer() const { return m_depthBuffer; }
    unsigned int msaaFrameBuffer() const { return m_msaaFramebuffer; }
    unsigned int msaaColorBuffer() const { return m_msaaColorbuffer; }
    unsigned int defaultFramebuffer() const { return m_defaultFramebuffer; }
    unsigned int colorRenderbuffer() const { return m_colorRenderbuffer; }
    unsigned int msaaFramebuffer() const { return m_msaaFramebuffer; }
    unsigned int msaaColorbuffer() const { return m_msaaColorbuffer; }

    int backingWidth() const { return m_backingWidth; }
    int backingHeight() const { return m_backingHeight; }
    bool multiSampling() const { return m_multiSampling; }
    unsigned int samplesToUse() const { return m_samplesToUse; }

    // "<LKES2Renderer = address | size = WxH>".
    std::string description() const;

    LKES2Renderer(const LKES2Renderer&) = delete;
    LKES2Renderer& operator=(const LKES2Renderer&) = delete;

private:
    LKES2Renderer() = default;
    bool init(unsigned int depthFormat, unsigned int pixelFormat, LKGLSurface* surface, bool multiSampling,
        unsigned int numberOfSamples);

    int m_backingWidth = 0;
    int m_backingHeight = 0;
    unsigned int m_samplesToUse = 0;
    bool m_multiSampling = false;
    unsigned int m_depthFormat = 0;
    unsigned int m_pixelFormat = 0;
    unsigned int m_defaultFramebuffer = 0;
    unsigned int m_colorRenderbuffer = 0;
    unsigned int m_depthBuffer = 0;
    unsigned int m_msaaFramebuffer = 0;
    unsigned int m_msaaColorbuffer = 0;
    LKGLSurface* m_context = nullptr;
};

} // namespace lark

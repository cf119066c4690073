/*
 * Builds and sizes the GL objects that a frame is drawn into. initWithDepthFormat creates the
 * renderer and runs init. init makes the surface's context current and, when the surface has no
 * framebuffer of its own, creates a framebuffer with a colour renderbuffer attached. Until
 * resizeFromLayer runs, that renderbuffer has no storage and the backing size is 0x0.
 * resizeFromLayer gives it storage at the surface's pixel size, adds the depth buffer and checks
 * completeness. The destructor deletes the objects in the surface's context and then destroys the
 * context.
 */
#include "platform/LKES2Renderer.h"

#include "platform/LKGLError.h"
#include "platform/LKGLSurface.h"
#include "platform/LKSystemLog.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <cstdint>
#include <cstdio>

namespace lark {

LKES2Renderer* LKES2Renderer::initWithDepthFormat(unsigned int depthFormat, unsigned int pixelFormat,
    LKGLSurface* surface, bool multiSampling, unsigned int numberOfSamples)
{
    // A null surface gives null before any renderer is made.
    if (!surface)
        return nullptr;
    auto* renderer = new LKES2Renderer();
    // Deleting runs the destructor. Once init has stored the surface, the destructor deletes any
    // names made so far and destroys the context. While m_context is still null, it does nothing.
    if (!renderer->init(depthFormat, pixelFormat, surface, multiSampling, numberOfSamples)) {
        delete renderer;
        return nullptr;
    }
    return renderer;
}

bool LKES2Renderer::init(unsigned int depthFormat, unsigned int pixelFormat, LKGLSurface* surface,
    bool multiSampling, unsigned int numberOfSamples)
{
    LKGLSurfaceFormat format;
    format.colorFormat = pixelFormat;
    format.depthFormat = depthFormat;
    if (!surface->createContext(format) || !surface->makeCurrent())
        return false;
    // This is stored before any framebuffer work, so a failure below still has its context
    // released by the destructor.
    m_context = surface;

    m_depthFormat = depthFormat;
    m_pixelFormat = pixelFormat;
    m_multiSampling = multiSampling;

    // A window draws into its own framebuffer; anywhere else the frame needs one of ours.
    if (!surface->hasOwnFramebuffer()) {
        glGenFramebuffers(1, &m_defaultFramebuffer);
        // The member starts at 0, so 0 here means no name was produced.
        if (!m_defaultFramebuffer) {
            LKSystemLog("Can't create default frame buffer");
            return false;
        }
        glGenRenderbuffers(1, &m_colorRenderbuffer);
        if (!m_colorRenderbuffer) {
            LKSystemLog("Can't create default render buffer");
            return false;
        }
        // The renderbuffer is attached without storage; resizeFromLayer allocates it.
        glBindFramebuffer(GL_FRAMEBUFFER, m_defaultFramebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorRenderbuffer);
    }

    if (m_multiSampling) {
        // OpenGL ES 2 multisamples only through extensions that these drivers lack; without one the
        // largest supported count is 0 and the frame is drawn without multisampling.
        unsigned int maxSamples = 0;
        // This takes the smaller of the supported and requested counts. For example, a request of
        // 4 against a maximum of 0 gives 0.
        m_samplesToUse = maxSamples < numberOfSamples ? maxSamples : numberOfSamples;
        if (m_samplesToUse == 0) {
            LKSystemLog("lark: multisampling is not supported here; drawing without it");
            m_multiSampling = false;
        }
    }

    // Any error raised above is printed, but init still succeeds.
    LK_CHECK_GL_ERROR();
    return true;
}

LKES2Renderer::~LKES2Renderer()
{
    // A renderer whose context was never made owns no GL objects.
    if (!m_context)
        return;
    LKSystemLog("lark: deallocing %s", description().c_str());
    // GL deletions act on the current context. If it cannot be made current, the names are left
    // undeleted, and the context is destroyed anyway.
    if (m_context->makeCurrent()) {
        if (m_defaultFramebuffer)
            glDeleteFramebuffers(1, &m_defaultFramebuffer);
        if (m_colorRenderbuffer)
            glDeleteRenderbuffers(1, &m_colorRenderbuffer);
        if (m_depthBuffer)
            glDeleteRenderbuffers(1, &m_depthBuffer);
        if (m_msaaColorbuffer)
            glDeleteRenderbuffers(1, &m_msaaColorbuffer);
        if (m_msaaFramebuffer)
            glDeleteFramebuffers(1, &m_msaaFramebuffer);
    }
    m_context->destroyContext();
}

bool LKES2Renderer::resizeFromLayer(LKGLSurface* layer)
{
    // Every GL call below goes to the current context. A null layer or a failed makeCurrent
    // returns false and leaves the backing size unchanged.
    if (!layer || !layer->makeCurrent())
        return false;

    // Binding 0 selects the window's own framebuffer, whose size is taken from the surface
    // directly.
    if (layer->hasOwnFramebuffer()) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_backingWidth = layer->pixelWidth();
        m_backingHeight = layer->pixelHeight();
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, m_defaultFramebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
        // For example, an 800x600 headless surface at scale 2 asks for 1600x1200.
        glRenderbufferStorage(GL_RENDERBUFFER, m_pixelFormat, layer->pixelWidth(), layer->pixelHeight());
        if (glGetError() != GL_NO_ERROR)
            LKSystemLog("failed to call context");
        // The backing size is read back, so it is whatever the driver actually allocated.
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &m_backingWidth);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &m_backingHeight);
    }
    LKSystemLog("lark: surface size: %dx%d", m_backingWidth, m_backingHeight);

    LK_CHECK_GL_ERROR();

    // A window's depth and stencil come with its framebuffer.
    if (m_depthFormat && !layer->hasOwnFramebuffer()) {
        // The depth name is made once and reused; later resizes only reallocate its storage to the
        // new backing size.
        if (!m_depthBuffer) {
            glGenRenderbuffers(1, &m_depthBuffer);
            if (!m_depthBuffer) {
                LKSystemLog("Can't create depth buffer");
                return false;
            }
        }
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, m_depthFormat, m_backingWidth, m_backingHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        // With a packed depth-stencil format, the same renderbuffer also serves as the stencil
        // attachment.
        if (m_depthFormat == GL_DEPTH24_STENCIL8_OES)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        // This restores the colour renderbuffer as the bound renderbuffer after the depth work.
        glBindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
    }

    LK_CHECK_GL_ERROR();

    // The check applies to whichever framebuffer is bound: 0 for a window, otherwise the default
    // framebuffer.
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        LKSystemLog("Failed to make complete framebuffer object 0x%X", status);
        return false;
    }
    return true;
}

LKSize LKES2Renderer::backingSize() const
{
    return LKSize(static_cast<float>(m_backingWidth), static_cast<float>(m_backingHeight));
}

std::string LKES2Renderer::description() const
{
    char text[96];
    // The address is padded to at least 8 hex digits, and longer addresses print in full. snprintf
    // cuts the text at 95 characters.
    snprintf(text, sizeof text, "<LKES2Renderer = %08lX | size = %ix%i>",
        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)), m_backingWidth, m_backingHeight);
    return text;
}

} // namespace lark

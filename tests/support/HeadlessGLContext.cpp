/*
 * Creates a GLES2 context on Mesa's surfaceless EGL platform and makes it current with no surface.
 * Each failing step stores a message in m_error and returns early, leaving m_ready false. The
 * destructor undoes only what was stored by then.
 */
#include "HeadlessGLContext.h"

#include "GLTestSetup.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace lark::testing {

HeadlessGLContext::HeadlessGLContext()
{
    requireGLES2();

    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        m_error = "no surfaceless EGL display";
        return;
    }
    // Kept before the later steps so the destructor still releases the thread's current context if
    // a later step fails.
    m_display = display;

    // The surfaceless platform offers no window configurations.
    const EGLint configAttributes[]
        = { EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE };
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglBindAPI(EGL_OPENGL_ES_API)
        || !eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1) {
        m_error = "no GLES2 configuration";
        return;
    }
    const EGLint contextAttributes[] = { EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE };
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        m_error = "no GLES2 context";
        return;
    }
    // Stored before eglMakeCurrent so that a failed make-current still has its context destroyed.
    m_context = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        m_error = "the context cannot be made current without a surface";
        return;
    }
    m_ready = true;
}

HeadlessGLContext::~HeadlessGLContext()
{
    if (!m_display)
        return;
    // Unbinding first means the context is no longer current on this thread when it is destroyed.
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_context)
        eglDestroyContext(m_display, m_context);
    // The display stays initialised: it is the process's one surfaceless display, which the
    // engine's own headless surface may be using.
}

} // namespace lark::testing

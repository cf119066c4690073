#include "platform/LKHeadlessGLSurface.h"

#include "platform/LKSystemLog.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <cmath>
#include <cstring>
#include <mutex>

namespace lark {

namespace {

// The surfaceless display is one per process and stays initialised until the process ends:
// terminating it unloads the driver, which costs a reload for the next surface and leaves behind
// memory that Mesa never frees.
EGLDisplay s_display = EGL_NO_DISPLAY;

// Guards the display and the context made ahead: the driver may be loading on another thread.
std::mutex s_lock;
// Made by prepareContext and not taken yet.
EGLContext s_preparedContext = EGL_NO_CONTEXT;
// A preparation that failed has logged why; the next surface does not log it again.
bool s_preparationFailed = false;

// Larger renderbuffers than this are not to be had from the drivers here.
constexpr float kLargestSide = 16384.0f;

// Without a display only the surfaceless platform can make a context. It has no configs, so contexts
// are made without one and never get a window surface. Null when that cannot be had.
EGLDisplay surfacelessDisplay()
{
    if (s_display != EGL_NO_DISPLAY)
        return s_display;
    if (s_preparationFailed) {
        s_preparationFailed = false;
        return EGL_NO_DISPLAY;
    }
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExtensions || !strstr(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        LKSystemLog("lark: EGL has no surfaceless platform");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        LKSystemLog("lark: cannot initialise the surfaceless EGL display (0x%04X)", eglGetError());
        return EGL_NO_DISPLAY;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!extensions || !strstr(extensions, "EGL_KHR_surfaceless_context")
        || !strstr(extensions, "EGL_KHR_no_config_context")) {
        LKSystemLog("lark: EGL cannot make a surfaceless OpenGL ES context");
        eglTerminate(display);
        return EGL_NO_DISPLAY;
    }
    s_display = display;
    return s_display;
}

const EGLint kContextAttributes[] = { EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE };

} // namespace

bool LKHeadlessGLSurface::prepareContext()
{
    std::lock_guard<std::mutex> lock(s_lock);
    if (s_preparedContext != EGL_NO_CONTEXT)
        return true;
    EGLDisplay display = surfacelessDisplay();
    if (display == EGL_NO_DISPLAY) {
        s_preparationFailed = true;
        return false;
    }
    // Made without logging: a failure here shows again, with its reason, when the surface asks.
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return false;
    s_preparedContext = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, kContextAttributes);
    return s_preparedContext != EGL_NO_CONTEXT;
}

LKHeadlessGLSurface::LKHeadlessGLSurface(int width, int height)
    : m_width(width)
    , m_height(height)
{
}

LKHeadlessGLSurface::~LKHeadlessGLSurface()
{
    destroyContext();
}

bool LKHeadlessGLSurface::createContext(const LKGLSurfaceFormat& format)
{
    (void)format;
    if (m_context)
        return makeCurrent();

    std::unique_lock<std::mutex> lock(s_lock);
    EGLDisplay display = surfacelessDisplay();
    if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_ES_API))
        return false;
    EGLContext context = s_preparedContext;
    s_preparedContext = EGL_NO_CONTEXT;
    lock.unlock();
    if (context == EGL_NO_CONTEXT)
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, kContextAttributes);
    if (context == EGL_NO_CONTEXT) {
        LKSystemLog("lark: cannot create an OpenGL ES 2 context (0x%04X)", eglGetError());
        return false;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        LKSystemLog("lark: cannot make the OpenGL ES 2 context current (0x%04X)", eglGetError());
        eglDestroyContext(display, context);
        return false;
    }
    m_display = display;
    m_context = context;
    return true;
}

bool LKHeadlessGLSurface::makeCurrent()
{
    if (!m_context)
        return false;
    if (isCurrent())
        return true;
    return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
}

bool LKHeadlessGLSurface::isCurrent() const
{
    return m_context && eglGetCurrentContext() == m_context;
}

void LKHeadlessGLSurface::destroyContext()
{
    if (!m_context)
        return;
    if (isCurrent())
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_display, m_context);
    m_context = nullptr;
    m_display = nullptr;
}

int LKHeadlessGLSurface::pixelWidth() const
{
    return static_cast<int>(static_cast<float>(m_width) * m_contentScaleFactor);
}

int LKHeadlessGLSurface::pixelHeight() const
{
    return static_cast<int>(static_cast<float>(m_height) * m_contentScaleFactor);
}

void LKHeadlessGLSurface::setContentScaleFactor(float factor)
{
    if (!(factor > 0.0f) || !std::isfinite(factor) || static_cast<float>(m_width) * factor > kLargestSide
        || static_cast<float>(m_height) * factor > kLargestSide)
        return;
    m_contentScaleFactor = factor;
}

void LKHeadlessGLSurface::present()
{
    // Nothing shows the frame; a flush makes the driver draw it now, as a swap would.
    if (isCurrent())
        glFlush();
}

} // namespace lark

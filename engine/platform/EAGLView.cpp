/*
 * The platform view that owns the GL surface and its ES2 renderer. It sizes the framebuffer on
 * each layout, presents frames (optionally reading each one back first) and converts view points
 * to surface pixels. It also passes the platform's touches on to a touch sink, unless a movie is
 * playing or the keyboard is shown. viewWithSurface is the only way to make a view; it registers
 * the view as the shared one, which the destructor clears again.
 */
#include "platform/EAGLView.h"

#include "platform/LKMoviePlayer.h"

#include "platform/LKES2Renderer.h"
#include "platform/LKGLError.h"
#include "platform/LKMoviePlayer.h"
#include "platform/LKSystemLog.h"
#include "platform/LKTouchSink.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <cstring>

namespace lark {

const char* const kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";
const char* const kEAGLColorFormatRGB565 = "EAGLColorFormat565";

namespace {

EAGLView* s_sharedView = nullptr;

} // namespace

std::unique_ptr<EAGLView> EAGLView::viewWithSurface(std::unique_ptr<LKGLSurface> surface,
    const char* pixelFormat, unsigned int depthFormat, bool preserveBackbuffer, bool multiSampling,
    unsigned int numberOfSamples)
{
    // A null surface yields no view, because every later call goes through it.
    if (!surface)
        return nullptr;
    std::unique_ptr<EAGLView> view(new EAGLView(std::move(surface), pixelFormat ? pixelFormat : "",
        depthFormat, preserveBackbuffer, multiSampling, numberOfSamples));
    // When setup fails, the unique_ptr destroys the half-made view here, so a failed view never
    // becomes the shared one.
    if (!view->setupSurface())
        return nullptr;
    s_sharedView = view.get();
    // The first layout sizes the framebuffer; nothing is drawn yet.
    view->m_renderer->resizeFromLayer(view->m_surface.get());
    view->m_size = view->m_renderer->backingSize();
    return view;
}

EAGLView::EAGLView(std::unique_ptr<LKGLSurface> surface, const char* pixelFormat, unsigned int depthFormat,
    bool preserveBackbuffer, bool multiSampling, unsigned int numberOfSamples)
    : m_surface(std::move(surface))
    , m_pixelFormat(pixelFormat)
    , m_depthFormat(depthFormat)
    , m_preserveBackbuffer(preserveBackbuffer)
    , m_requestedSamples(numberOfSamples)
    , m_multiSampling(multiSampling)
{
    // From here the surface calls back into this view for layouts, touches and keys; the
    // destructor unhooks it.
    m_surface->setDelegate(this);
    m_frame = LKRect(0.0f, 0.0f, m_surface->boundsWidth(), m_surface->boundsHeight());
    m_originalRect = m_frame;
}

EAGLView::~EAGLView()
{
    // Only clears the shared pointer when it is this view, so destroying an older view does not
    // unregister a newer one.
    if (s_sharedView == this)
        s_sharedView = nullptr;
    delete m_renderer;
    // Unhooked so the surface cannot call back into a destroyed view.
    m_surface->setDelegate(nullptr);
}

EAGLView* EAGLView::sharedEGLView()
{
    return s_sharedView;
}

bool EAGLView::setupSurface()
{
    // Only the exact RGB565 name selects GL_RGB565; any other string, including the empty one a
    // null format becomes, selects RGBA8.
    GLenum colorFormat = m_pixelFormat == "EAGLColorFormat565" ? GL_RGB565 : GL_RGBA8_OES;
    m_renderer = LKES2Renderer::initWithDepthFormat(
        m_depthFormat, colorFormat, m_surface.get(), m_multiSampling, m_requestedSamples);
    if (!m_renderer) {
        LKSystemLog("OpenGL ES 2.O is required.");
        return false;
    }
    // The renderer's answer replaces the request, since the renderer may not grant the
    // multisampling that was asked for.
    m_multiSampling = m_renderer->multiSampling();
    LK_CHECK_GL_ERROR();
    return true;
}

void EAGLView::swapBuffers()
{
    // The frame is read before presenting, while the framebuffer still holds what was just drawn.
    if (m_capturesFrames)
        readPixels(m_capturedFrame, m_capturedWidth, m_capturedHeight);
    m_surface->present();
    ++m_presentedFrames;
}

void EAGLView::layoutSubviews()
{
    m_renderer->resizeFromLayer(m_surface.get());
    m_size = m_renderer->backingSize();
    if (m_drawScene)
        m_drawScene();
}

int EAGLView::getWidth() const
{
    // For example, bounds 333 at factor 1.5 give 499.5, which truncates to 499.
    return static_cast<int>(m_surface->boundsWidth() * m_surface->contentScaleFactor());
}

int EAGLView::getHeight() const
{
    return static_cast<int>(m_surface->boundsHeight() * m_surface->contentScaleFactor());
}

float EAGLView::contentScaleFactor() const
{
    return m_surface->contentScaleFactor();
}

void EAGLView::setContentScaleFactor(float factor)
{
    m_surface->setContentScaleFactor(factor);
    // A new factor changes the backing size, so the renderer is resized and a frame is drawn right
    // away.
    layoutSubviews();
}

LKPoint EAGLView::convertPointFromViewToSurface(const LKPoint& point) const
{
    float boundsWidth = m_surface->boundsWidth();
    float boundsHeight = m_surface->boundsHeight();
    // Empty bounds would divide by zero, so they map everything to the origin.
    if (boundsWidth <= 0.0f || boundsHeight <= 0.0f)
        return LKPoint(0.0f, 0.0f);
    // With bounds 320x480 and a 640x960 surface, (160, 240) maps to (320, 480).
    return LKPoint(point.x / boundsWidth * m_size.width, point.y / boundsHeight * m_size.height);
}

LKRect EAGLView::convertRectFromViewToSurface(const LKRect& rect) const
{
    float boundsWidth = m_surface->boundsWidth();
    float boundsHeight = m_surface->boundsHeight();
    if (boundsWidth <= 0.0f || boundsHeight <= 0.0f)
        return LKRect(0.0f, 0.0f, 0.0f, 0.0f);
    float scaleX = m_size.width / boundsWidth;
    float scaleY = m_size.height / boundsHeight;
    return LKRect(
        rect.origin.x * scaleX, rect.origin.y * scaleY, rect.size.width * scaleX, rect.size.height * scaleY);
}

bool EAGLView::makeContextCurrent()
{
    return m_surface->makeCurrent();
}

void EAGLView::deliverTouches(
    const LKSurfaceTouch* touches, int count, void (LKTouchSink::*handler)(int, int[], float[], float[]))
{
    int ids[kMaxTouchesPerEvent];
    float xs[kMaxTouchesPerEvent];
    float ys[kMaxTouchesPerEvent];
    int taken = 0;
    if (touches) {
        float scale = m_surface->contentScaleFactor();
        // i and taken advance together, so at most kMaxTouchesPerEvent touches pass; of 12 touches
        // only the first 10 are sent. At factor 2, a touch at (100, 50) becomes (200, 100).
        for (int i = 0; i < count && taken < kMaxTouchesPerEvent; ++i, ++taken) {
            ids[taken] = touches[i].id;
            xs[taken] = touches[i].x * scale;
            ys[taken] = touches[i].y * scale;
        }
    }
    // A null touch list still reaches the sink, with a count of 0.
    if (m_touchSink)
        (m_touchSink->*handler)(taken, ids, xs, ys);
}

void EAGLView::touchesBegan(const LKSurfaceTouch* touches, int count)
{
    // A playing movie covers the screen: it takes the touches, a finished one as a tap.
    if (!LKMoviePlayer::playing().empty())
        return;
    // A tap beside the shown keyboard puts it away instead of touching the game.
    if (m_isKeyboardShown) {
        handleTouchesAfterKeyboardShow();
        return;
    }
    deliverTouches(touches, count, &LKTouchSink::handleTouchesBegin);
}

void EAGLView::touchesMoved(const LKSurfaceTouch* touches, int count)
{
    if (!LKMoviePlayer::playing().empty())
        return;
    // While the keyboard is shown, moves are dropped; begins go to the keyboard instead.
    if (m_isKeyboardShown)
        return;
    deliverTouches(touches, count, &LKTouchSink::handleTouchesMove);
}

void EAGLView::touchesEnded(const LKSurfaceTouch* touches, int count)
{
    if (LKMoviePlayer::tapPlaying())
        return;
    deliverTouches(touches, count, &LKTouchSink::handleTouchesEnd);
}

void EAGLView::touchesCancelled(const LKSurfaceTouch* touches, int count)
{
    // Cancels still reach the sink while the keyboard is shown, unlike begins and moves.
    if (!LKMoviePlayer::playing().empty())
        return;
    deliverTouches(touches, count, &LKTouchSink::handleTouchesCancel);
}

bool EAGLView::readPixels(std::vector<unsigned char>& rgba, int& width, int& height)
{
    width = m_renderer->backingWidth();
    height = m_renderer->backingHeight();
    // On failure the outputs are emptied and zeroed, so callers never see a stale frame.
    if (width <= 0 || height <= 0 || !m_surface->makeCurrent()) {
        rgba.clear();
        width = height = 0;
        return false;
    }
    GLint previousFramebuffer = 0;
    // The current framebuffer binding and pack alignment are saved here and restored below, so the
    // caller's GL state is unchanged.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_renderer->defaultFrameBuffer());
    GLint previousAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    // Rows of 4-byte RGBA pixels are always a multiple of 4 bytes long, so alignment 4 adds no
    // padding and the buffer size below is exact.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);

    size_t rowBytes = static_cast<size_t>(width) * 4;
    rgba.resize(rowBytes * static_cast<size_t>(height));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows start at the bottom of the picture.
    std::vector<unsigned char> row(rowBytes);
    // Rows are swapped from both ends towards the middle; with height 3, rows 0 and 2 trade places
    // and row 1 stays.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        unsigned char* upper = rgba.data() + rowBytes * static_cast<size_t>(top);
        unsigned char* lower = rgba.data() + rowBytes * static_cast<size_t>(bottom);
        std::memcpy(row.data(), upper, rowBytes);
        std::memcpy(upper, lower, rowBytes);
        std::memcpy(lower, row.data(), rowBytes);
    }

    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    LK_CHECK_GL_ERROR();
    return true;
}

void EAGLView::removeFromSuperview()
{
    // This only asks the surface to close; the view itself lives on until its owner destroys it.
    m_surface->requestClose();
}

} // namespace lark

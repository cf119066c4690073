#pragma once
// Where the GL surface view draws: a desktop window, or an off-screen surface for runs without a
// display. Each backend makes the OpenGL ES 2 context and shows finished frames; the window also
// reports the pointer as touches.

#include <memory>

namespace lark {

// One platform touch: an identity unique among live touches and a position in view points, origin
// at the top left.
struct LKSurfaceTouch {
    int id;
    float x;
    float y;
};

// Keys that edit typed text; other keys type characters or do nothing.
enum class LKSurfaceKey {
    kBackspace,
    kEnter,
};

// Receives what the platform reports about a surface.
class LKGLSurfaceDelegate {
public:
    // A character typed on the keyboard, as a Unicode code point.
    virtual void characterTyped(unsigned int codepoint) { (void)codepoint; }
    // An editing key went down or repeats.
    virtual void keyPressed(LKSurfaceKey key) { (void)key; }
    virtual void touchesBegan(const LKSurfaceTouch* touches, int count) = 0;
    virtual void touchesMoved(const LKSurfaceTouch* touches, int count) = 0;
    virtual void touchesEnded(const LKSurfaceTouch* touches, int count) = 0;
    virtual void touchesCancelled(const LKSurfaceTouch* touches, int count) = 0;
    // The drawable changed size.
    virtual void layoutSubviews() = 0;

protected:
    ~LKGLSurfaceDelegate() = default;
};

struct LKGLSurfaceFormat {
    // GL_RGBA8_OES (0x8058) or GL_RGB565 (0x8D62).
    unsigned int colorFormat = 0x8058;
    // 0 for none, a depth format, or GL_DEPTH24_STENCIL8_OES (0x88F0) for depth with stencil.
    unsigned int depthFormat = 0;
    bool preserveBackbuffer = false;
};

class LKGLSurface {
public:
    enum Kind {
        kWindow,
        kHeadless,
    };

    // A window of that size in points with that title, or an off-screen surface of that size in
    // pixels. Null when the platform cannot serve it (no display for a window) or a side is not
    // positive.
    static std::unique_ptr<LKGLSurface> create(Kind kind, int width, int height, const char* title);

    virtual ~LKGLSurface() { }

    virtual Kind kind() const = 0;

    // Makes an OpenGL ES 2 context and makes it current; false when none can be made.
    virtual bool createContext(const LKGLSurfaceFormat& format) = 0;
    virtual bool makeCurrent() = 0;
    virtual bool isCurrent() const = 0;
    // Releases the context, clearing it first when it is current.
    virtual void destroyContext() = 0;

    // Whether frames go to a framebuffer of the surface's own (a window's), which the renderer then
    // draws into; otherwise the renderer makes its framebuffer and the surface gives it a size.
    virtual bool hasOwnFramebuffer() const = 0;

    // The view's size in points, and its drawable in pixels.
    virtual float boundsWidth() const = 0;
    virtual float boundsHeight() const = 0;
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    // Pixels per point. A window's comes from its screen; an off-screen surface takes what it is
    // given (a factor not above 0 is ignored).
    virtual float contentScaleFactor() const = 0;
    virtual void setContentScaleFactor(float factor) = 0;

    // Shows the frame drawn into the drawable.
    virtual void present() = 0;

    // Hands the platform's pending events to the delegate.
    virtual void pollEvents() { }
    // Whether the user or the program asked to close the surface.
    virtual bool isCloseRequested() const { return m_closeRequested; }
    virtual void requestClose() { m_closeRequested = true; }

    void setDelegate(LKGLSurfaceDelegate* delegate) { m_delegate = delegate; }

protected:
    LKGLSurfaceDelegate* m_delegate = nullptr;
    bool m_closeRequested = false;
};

} // namespace lark

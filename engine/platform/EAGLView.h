#pragma once
// The platform view that carries the OpenGL ES 2 surface: it owns the surface and the renderer,
// presents each frame, and hands the platform's touches (at most 10 of one event) to the touch
// sink in surface pixels.

#include "base/LKGeometry.h"
#include "platform/LKGLSurface.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lark {

class LKES2Renderer;
class LKTouchSink;

// Colour formats of the surface.
extern const char* const kEAGLColorFormatRGBA8;
extern const char* const kEAGLColorFormatRGB565;

class EAGLView : public LKGLSurfaceDelegate {
public:
    enum { kMaxTouchesPerEvent = 10 };

    // A view on the surface: colour format (RGB565 unless given), GL depth format (0 for none),
    // whether the drawable keeps its contents after presenting, and multisampling. Null when no
    // OpenGL ES 2 context can be made ("OpenGL ES 2.O is required." is logged) or a framebuffer
    // object cannot be. The new view becomes the shared view and is laid out once.
    static std::unique_ptr<EAGLView> viewWithSurface(std::unique_ptr<LKGLSurface> surface,
        const char* pixelFormat = kEAGLColorFormatRGB565, unsigned int depthFormat = 0,
        bool preserveBackbuffer = false, bool multiSampling = false, unsigned int numberOfSamples = 0);
    ~EAGLView();

    // The view made last, or null.
    static EAGLView* sharedEGLView();

    // Shows the frame; reads it back first while frames are captured.
    void swapBuffers();
    // Sizes the renderer to the surface, refreshes the size, then draws one frame at once.
    void layoutSubviews() override;

    // The bounds times the content scale factor, truncated.
    int getWidth() const;
    int getHeight() const;
    // In pixels, as of the last layout.
    LKSize surfaceSize() const { return m_size; }
    const char* pixelFormat() const { return m_pixelFormat.c_str(); }
    unsigned int depthFormat() const { return m_depthFormat; }
    LKGLSurface* context() const { return m_surface.get(); }
    LKES2Renderer* renderer() const { return m_renderer; }
    bool multiSampling() const { return m_multiSampling; }
    void setMultiSampling(bool multiSampling) { m_multiSampling = multiSampling; }
    float contentScaleFactor() const;
    // Off-screen surfaces take the factor; a window's comes from its screen. Lays the view out.
    void setContentScaleFactor(float factor);

    // View points to surface pixels.
    LKPoint convertPointFromViewToSurface(const LKPoint& point) const;
    LKRect convertRectFromViewToSurface(const LKRect& rect) const;

    bool makeContextCurrent();

    // Platform touches, positions in view points.
    void touchesBegan(const LKSurfaceTouch* touches, int count) override;
    void touchesMoved(const LKSurfaceTouch* touches, int count) override;
    void touchesEnded(const LKSurfaceTouch* touches, int count) override;
    void touchesCancelled(const LKSurfaceTouch* touches, int count) override;

    // Where touches go; not owned, null drops them.
    void setTouchSink(LKTouchSink* sink) { m_touchSink = sink; }
    // What draws one frame at once after a layout (the director's drawScene).
    void setDrawSceneHandler(std::function<void()> handler) { m_drawScene = std::move(handler); }

    // Frames shown so far.
    unsigned long long presentedFrames() const { return m_presentedFrames; }

    // While on, every swapBuffers reads the frame back before showing it.
    void setCapturesFrames(bool captures) { m_capturesFrames = captures; }
    // The last frame read back: RGBA rows from the top of the picture; empty before any.
    const std::vector<unsigned char>& capturedFrame() const { return m_capturedFrame; }
    int capturedWidth() const { return m_capturedWidth; }
    int capturedHeight() const { return m_capturedHeight; }
    // Reads the frame drawn so far into RGBA rows from the top; false when there is none.
    bool readPixels(std::vector<unsigned char>& rgba, int& width, int& height);

    // Takes the view off the screen: the surface is asked to close.
    void removeFromSuperview();

    EAGLView(const EAGLView&) = delete;
    EAGLView& operator=(const EAGLView&) = delete;

private:
    EAGLView(std::unique_ptr<LKGLSurface> surface, const char* pixelFormat, unsigned int depthFormat,
        bool preserveBackbuffer, bool multiSampling, unsigned int numberOfSamples);
    bool setupSurface();
    void deliverTouches(
        const LKSurfaceTouch* touches, int count, void (LKTouchSink::*handler)(int, int[], float[], float[]));

    std::unique_ptr<LKGLSurface> m_surface;
    LKES2Renderer* m_renderer = nullptr;
    std::string m_pixelFormat;
    unsigned int m_depthFormat;
    bool m_preserveBackbuffer;
    LKSize m_size;
    unsigned int m_requestedSamples;
    bool m_multiSampling;

    LKTouchSink* m_touchSink = nullptr;
    std::function<void()> m_drawScene;
    unsigned long long m_presentedFrames = 0;
    bool m_capturesFrames = false;
    std::vector<unsigned char> m_capturedFrame;
    int m_capturedWidth = 0;
    int m_capturedHeight = 0;
};

} // namespace lark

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

    // The keyboard side: the view is the keyboard's client while the engine's own text input holds
    // the keyboard, passing typed text on to the IME dispatcher.
    enum KeyboardNotification {
        kKeyboardWillShow,
        kKeyboardDidShow,
        kKeyboardWillHide,
        kKeyboardDidHide,
    };
    // The height of the keyboard that covers the view while shown, in view points. A desktop
    // keyboard covers nothing (0); an on-screen one would.
    void setKeyboardHeight(float height) { m_keyboardHeight = height < 0.0f ? 0.0f : height; }
    float keyboardHeight() const { return m_keyboardHeight; }

    // Drops the marked text; true exactly when no platform text field holds the keyboard.
    bool canBecomeFirstResponder();
    // Takes the keyboard for the engine's text input, which shows the keyboard.
    bool becomeFirstResponder();
    // Gives the keyboard back, which hides it.
    bool resignFirstResponder();
    bool isFirstResponder() const { return m_firstResponder; }
    bool isUseUITextField() const { return m_isUseUITextField; }
    // A platform text field that holds the keyboard marks it as its own (the view then is not
    // the engine's text input's client).
    void setUseUITextField(bool use) { m_isUseUITextField = use; }

    bool hasText() const { return false; }
    // UTF-8 text and backspaces from the keyboard; both drop the marked text.
    void insertText(const char* text, int length);
    void deleteBackward();
    // The input method's composed text is kept, not sent, until committed.
    void setMarkedText(const std::string& text);
    void unmarkText();
    bool hasMarkedText() const { return m_hasMarkedText; }
    const std::string& markedText() const { return m_markedText; }
    LKRect caretRectForPosition() const { return m_caretRect; }

    // The platform's keys, while the view holds the keyboard.
    void characterTyped(unsigned int codepoint) override;
    void keyPressed(LKSurfaceKey key) override;

    // A keyboard notification with the keyboard's frames before and after, in view points from the
    // top left, and the animation's duration: converted to design points and sent to the IME
    // delegates.
    void onKeyboardNotification(
        KeyboardNotification name, const LKRect& begin, const LKRect& end, float duration);
    bool isKeyboardShown() const { return m_isKeyboardShown; }
    bool hasKeyboardShowNotification() const { return m_hasKeyboardShowNotification; }
    // A tap while the keyboard is shown: the platform text field holding it is asked to resign.
    void handleTouchesAfterKeyboardShow();
    // What makes the platform text field that holds the keyboard resign; false when none holds it.
    void setTextFieldResignHandler(std::function<bool()> handler) { m_resignTextField = std::move(handler); }

    // Moves the view up by the distance in design points out of the keyboard's way; 0 moves it back.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    // Sends the last keyboard-will-show again, for a newly tapped edit box.
    void doAnimationWhenAnotherEditBeClicked();
    // The view's frame in points, and the frame it had when made.
    const LKRect& frame() const { return m_frame; }
    const LKRect& originalRect() const { return m_originalRect; }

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

    void postKeyboardChange(bool show);

    bool m_isUseUITextField = true;
    bool m_firstResponder = false;
    bool m_hasMarkedText = false;
    std::string m_markedText;
    LKRect m_caretRect;
    LKRect m_frame;
    LKRect m_originalRect;
    bool m_hasKeyboardShowNotification = false;
    LKRect m_shownBegin;
    LKRect m_shownEnd;
    float m_shownDuration = 0.0f;
    bool m_isKeyboardShown = false;
    float m_keyboardHeight = 0.0f;
    std::function<bool()> m_resignTextField;
};

} // namespace lark

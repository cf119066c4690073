#pragma once
// The engine's one view of the screen on this platform: the GL view protocol over the GL surface
// view, which presents its frames and feeds it the platform's touches.

#include "platform/LKEGLViewProtocol.h"
#include "platform/LKTouchSink.h"

namespace lark {

class LKEGLView : public LKEGLViewProtocol, public LKTouchSink {
public:
    // Made on first use from the shared surface view's size in pixels, which must exist by then.
    static LKEGLView* sharedOpenGLView();

    ~LKEGLView() override;

    // Whether the shared surface view exists.
    bool isOpenGLReady() override;
    // Stops the frame driver and takes the surface view off the screen.
    void end() override;
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override;

    // Both scales become the factor, whatever the policy set; the surface view is laid out again.
    virtual bool setContentScaleFactor(float contentScaleFactor);

    void handleTouchesBegin(int num, int ids[], float xs[], float ys[]) override;
    void handleTouchesMove(int num, int ids[], float xs[], float ys[]) override;
    void handleTouchesEnd(int num, int ids[], float xs[], float ys[]) override;
    void handleTouchesCancel(int num, int ids[], float xs[], float ys[]) override;

private:
    LKEGLView();
};

} // namespace lark

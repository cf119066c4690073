/*
 * Builds the single platform view from the shared surface view and registers it as that view's
 * touch sink. While the surface view exists, drawing, keyboard and teardown requests go to it.
 * Touches go straight to the protocol's handlers.
 */
#include "platform/LKEGLView.h"

#include "platform/EAGLView.h"
#include "platform/LKDirectorCaller.h"

#include <memory>

namespace lark {

LKEGLView* LKEGLView::sharedOpenGLView()
{
    // Lives until the process exits.
    static std::unique_ptr<LKEGLView> s_view(new LKEGLView());
    return s_view.get();
}

LKEGLView::LKEGLView()
{
    EAGLView* surfaceView = EAGLView::sharedEGLView();
    // Without a surface view the sizes stay as the base constructor left them and no touches are
    // routed here.
    if (!surfaceView)
        return;
    m_obScreenSize.setSize(
        static_cast<float>(surfaceView->getWidth()), static_cast<float>(surfaceView->getHeight()));
    m_obDesignResolutionSize = m_obScreenSize;
    surfaceView->setTouchSink(this);
}

LKEGLView::~LKEGLView() { }

bool LKEGLView::isOpenGLReady()
{
    return EAGLView::sharedEGLView() != nullptr;
}

void LKEGLView::end()
{
    // The frame driver is stopped before the surface is removed; a destroy during a frame takes
    // effect only when that frame ends.
    LKDirectorCaller::destroy();
    if (EAGLView* surfaceView = EAGLView::sharedEGLView())
        surfaceView->removeFromSuperview();
}

void LKEGLView::swapBuffers()
{
    if (EAGLView* surfaceView = EAGLView::sharedEGLView())
        surfaceView->swapBuffers();
}

void LKEGLView::setIMEKeyboardState(bool open)
{
    EAGLView* surfaceView = EAGLView::sharedEGLView();
    if (!surfaceView)
        return;
    if (open)
        surfaceView->becomeFirstResponder();
    else
        surfaceView->resignFirstResponder();
}

bool LKEGLView::setContentScaleFactor(float contentScaleFactor)
{
    m_fScaleX = m_fScaleY = contentScaleFactor;
    if (EAGLView* surfaceView = EAGLView::sharedEGLView())
        surfaceView->layoutSubviews();
    return true;
}

// Each touch handler only forwards to the base, which maps the points and tracks the slots.
void LKEGLView::handleTouchesBegin(int num, int ids[], float xs[], float ys[])
{
    LKEGLViewProtocol::handleTouchesBegin(num, ids, xs, ys);
}

void LKEGLView::handleTouchesMove(int num, int ids[], float xs[], float ys[])
{
    LKEGLViewProtocol::handleTouchesMove(num, ids, xs, ys);
}

void LKEGLView::handleTouchesEnd(int num, int ids[], float xs[], float ys[])
{
    LKEGLViewProtocol::handleTouchesEnd(num, ids, xs, ys);
}

void LKEGLView::handleTouchesCancel(int num, int ids[], float xs[], float ys[])
{
    LKEGLViewProtocol::handleTouchesCancel(num, ids, xs, ys);
}

} // namespace lark

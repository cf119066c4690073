/*
 * Keeps one lazily created frame driver that owns a display link on the main run loop. Each tick
 * runs doCaller, and a destroy requested during a frame is deferred until that frame returns.
 */
#include "platform/LKDirectorCaller.h"

#include "base/LKNumberValue.h"
#include "platform/EAGLView.h"
#include "platform/LKClock.h"
#include "platform/LKRunLoop.h"

namespace lark {

namespace {

LKDirectorCaller* s_sharedDirectorCaller = nullptr;

// Refreshes per frame at 60 Hz, truncated toward zero; a value no int can hold is clamped so that
// a script's wild interval cannot make the conversion undefined.
int refreshesForInterval(double interval)
{
    // For example, 0.05 seconds gives 3 refreshes per frame.
    return clampToInt(interval * 60.0);
}

} // namespace

LKDirectorCaller* LKDirectorCaller::sharedDirectorCaller()
{
    if (!s_sharedDirectorCaller)
        s_sharedDirectorCaller = new LKDirectorCaller();
    return s_sharedDirectorCaller;
}

void LKDirectorCaller::destroy()
{
    LKDirectorCaller* caller = s_sharedDirectorCaller;
    if (!caller)
        return;
    // Cleared first so that the next sharedDirectorCaller builds a fresh caller while this one
    // finishes its frame.
    s_sharedDirectorCaller = nullptr;
    if (caller->m_inFrame) {
        if (caller->m_displayLink)
            caller->m_displayLink->invalidate();
        caller->m_destroyRequested = true;
        return;
    }
    delete caller;
}

LKDirectorCaller::~LKDirectorCaller()
{
    if (m_displayLink)
        m_displayLink->invalidate();
}

void LKDirectorCaller::startMainLoop()
{
    // The old link is invalidated first so that two links do not both call doCaller.
    if (m_displayLink)
        m_displayLink->invalidate();
    m_displayLink = LKDisplayLink::displayLinkWithTarget([this] { doCaller(); });
    m_displayLink->setFrameInterval(m_interval);
    m_displayLink->addToRunLoop(LKRunLoop::mainRunLoop());
}

void LKDirectorCaller::setAnimationInterval(double interval)
{
    m_interval = refreshesForInterval(interval);
    // This starts the link even if none was running, so setting an interval also starts frames.
    startMainLoop();
}

void LKDirectorCaller::doCaller()
{
    // The clock advances before the handler reads the time, so a fixed-step clock gives frame n
    // the start plus n steps.
    LKClock::current()->frameWillBegin();
    if (EAGLView* view = EAGLView::sharedEGLView())
        view->makeContextCurrent();
    m_inFrame = true;
    if (m_frameHandler)
        m_frameHandler();
    m_inFrame = false;
    // Nothing touches members after this deletion.
    if (m_destroyRequested)
        delete this;
}

} // namespace lark

#pragma once
// The frame driver: a display link on the main run loop that runs one frame every N screen
// refreshes, N being the animation interval in seconds times 60, truncated, and at least 1.

#include <functional>
#include <memory>

namespace lark {

class LKDisplayLink;

class LKDirectorCaller {
public:
    // Created on first use.
    static LKDirectorCaller* sharedDirectorCaller();
    // Invalidates the display link and releases the caller.
    static void destroy();

    // Replaces the display link with one at the current interval.
    void startMainLoop();
    // Sets the interval from seconds per frame, then replaces the display link.
    void setAnimationInterval(double interval);
    // One frame: the clock learns a frame begins, the GL view's context is made current, then the
    // frame handler runs.
    void doCaller();

    // Screen refreshes per frame; 0 until an animation interval is first set.
    int interval() const { return m_interval; }
    void setInterval(int interval) { m_interval = interval; }

    // What a frame runs: the director's main loop.
    void setFrameHandler(std::function<void()> handler) { m_frameHandler = std::move(handler); }

    // The current display link, or null.
    LKDisplayLink* displayLink() const { return m_displayLink.get(); }

    LKDirectorCaller(const LKDirectorCaller&) = delete;
    LKDirectorCaller& operator=(const LKDirectorCaller&) = delete;

private:
    LKDirectorCaller() = default;
    ~LKDirectorCaller();

    std::shared_ptr<LKDisplayLink> m_displayLink;
    int m_interval = 0;
    std::function<void()> m_frameHandler;
    // A frame may end the director, which destroys the caller: that waits until the frame is over.
    bool m_inFrame = false;
    bool m_destroyRequested = false;
};

} // namespace lark

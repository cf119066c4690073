#pragma once
// The main thread's run loop and its display links. At each screen refresh of the engine's clock
// the loop lets the platform deliver its events, then fires the display links it holds.

#include <functional>
#include <memory>
#include <vector>

namespace lark {

class LKRunLoop;

// Calls its target at every frameInterval-th refresh while it is on a run loop. A new link counts
// from the refresh after it was added.
class LKDisplayLink : public std::enable_shared_from_this<LKDisplayLink> {
public:
    static std::shared_ptr<LKDisplayLink> displayLinkWithTarget(std::function<void()> target);

    ~LKDisplayLink();

    // A value below 1 counts as 1: every refresh.
    void setFrameInterval(int frameInterval);
    int frameInterval() const { return m_frameInterval; }

    void addToRunLoop(LKRunLoop* runLoop);
    // Takes the link off its run loop; it never fires again.
    void invalidate();
    bool isValid() const { return !m_invalid; }

    // One refresh of the screen.
    void refresh();

    LKDisplayLink(const LKDisplayLink&) = delete;
    LKDisplayLink& operator=(const LKDisplayLink&) = delete;

private:
    friend class LKRunLoop;
    explicit LKDisplayLink(std::function<void()> target);

    std::function<void()> m_target;
    int m_frameInterval = 1;
    int m_refreshesSinceFire = 0;
    LKRunLoop* m_runLoop = nullptr;
    bool m_invalid = false;
};

class LKRunLoop {
public:
    static LKRunLoop* mainRunLoop();

    LKRunLoop() = default;
    ~LKRunLoop();

    // Delivers the platform's pending events; called at every refresh before the links fire.
    void setEventHandler(std::function<void()> handler) { m_eventHandler = std::move(handler); }

    // Handles refreshes until stop is called; once it returns the loop can be run again.
    void run();
    // Ends run after the refresh being handled.
    void stop() { m_stopRequested = true; }
    bool isStopRequested() const { return m_stopRequested; }
    // Waits for the clock's next refresh, delivers events, then fires the links.
    void runOneRefresh();

    size_t displayLinkCount() const { return m_links.size(); }

    LKRunLoop(const LKRunLoop&) = delete;
    LKRunLoop& operator=(const LKRunLoop&) = delete;

private:
    friend class LKDisplayLink;
    void addDisplayLink(std::shared_ptr<LKDisplayLink> link);
    void removeDisplayLink(LKDisplayLink* link);

    std::function<void()> m_eventHandler;
    // The loop keeps each link alive until it is invalidated.
    std::vector<std::shared_ptr<LKDisplayLink>> m_links;
    // The links of the refresh being handled, so a target may invalidate or add links.
    std::vector<std::shared_ptr<LKDisplayLink>> m_firing;
    bool m_stopRequested = false;
};

} // namespace lark

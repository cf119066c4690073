/*
 * Display links fire their targets from a run loop at each clock refresh. The loop owns each link
 * through a shared_ptr until the link is invalidated. The link keeps a raw pointer back to its
 * loop, and either side clears it when they part, so neither calls into the other afterwards.
 */
#include "platform/LKRunLoop.h"

#include "platform/LKClock.h"

#include <algorithm>

namespace lark {

std::shared_ptr<LKDisplayLink> LKDisplayLink::displayLinkWithTarget(std::function<void()> target)
{
    // Uses new because the constructor is private. The link must live in a shared_ptr for
    // shared_from_this in addToRunLoop to work.
    return std::shared_ptr<LKDisplayLink>(new LKDisplayLink(std::move(target)));
}

LKDisplayLink::LKDisplayLink(std::function<void()> target)
    : m_target(std::move(target))
{
}

LKDisplayLink::~LKDisplayLink() = default;

void LKDisplayLink::setFrameInterval(int frameInterval)
{
    m_frameInterval = frameInterval < 1 ? 1 : frameInterval;
}

void LKDisplayLink::addToRunLoop(LKRunLoop* runLoop)
{
    // A link joins at most one loop, and an invalidated link joins none.
    if (m_invalid || !runLoop || m_runLoop)
        return;
    m_runLoop = runLoop;
    runLoop->addDisplayLink(shared_from_this());
}

void LKDisplayLink::invalidate()
{
    if (m_invalid)
        return;
    m_invalid = true;
    if (m_runLoop) {
        LKRunLoop* runLoop = m_runLoop;
        // Cleared before removal, since removal can drop the loop's last reference to this link.
        m_runLoop = nullptr;
        runLoop->removeDisplayLink(this);
    }
}

void LKDisplayLink::refresh()
{
    if (m_invalid)
        return;
    // With frameInterval 3 the counter reaches 3 on the third refresh, fires and resets, so the
    // target runs on refreshes 3, 6 and 9.
    if (++m_refreshesSinceFire < m_frameInterval)
        return;
    m_refreshesSinceFire = 0;
    if (m_target)
        m_target();
}

LKRunLoop* LKRunLoop::mainRunLoop()
{
    static LKRunLoop runLoop;
    return &runLoop;
}

LKRunLoop::~LKRunLoop()
{
    // Links that outlive the loop must not reach back into it.
    for (const auto& link : m_links)
        link->m_runLoop = nullptr;
}

void LKRunLoop::run()
{
    m_stopRequested = false;
    while (!m_stopRequested)
        runOneRefresh();
    // The stop ended this run only: refreshes handled later, and the next run, go on as before.
    m_stopRequested = false;
}

void LKRunLoop::runOneRefresh()
{
    LKClock::current()->waitForRefresh();
    if (m_eventHandler)
        m_eventHandler();
    if (m_stopRequested)
        return;
    // The snapshot keeps each link alive while it fires, even if a target removes it from m_links.
    m_firing.assign(m_links.begin(), m_links.end());
    for (const auto& link : m_firing)
        link->refresh();
    m_firing.clear();
}

void LKRunLoop::addDisplayLink(std::shared_ptr<LKDisplayLink> link)
{
    m_links.push_back(std::move(link));
}

void LKRunLoop::removeDisplayLink(LKDisplayLink* link)
{
    m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                      [link](const std::shared_ptr<LKDisplayLink>& held) { return held.get() == link; }),
        m_links.end());
}

} // namespace lark

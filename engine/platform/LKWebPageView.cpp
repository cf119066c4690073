/*
 * Keeps a process-wide list of the views shown in the game view and lets each view record the
 * requests and scripts it is given. Loads finish through the scheduler: loadRequest counts the
 * load and schedules one update for the view, and update takes the count, unschedules itself and
 * tells the delegate once per load. Removing a view from the game view drops its pending loads and
 * its scheduled update, so a view off screen reports no load.
 */
#include "platform/LKWebPageView.h"

#include "platform/LKCommon.h"
#include "scene/LKDirector.h"
#include "scene/LKScheduler.h"

#include <algorithm>

namespace lark {

namespace {

std::vector<LKWebPageView*>& gameViewWebPages()
{
    // A function-local static, so the list exists from its first use.
    static std::vector<LKWebPageView*> views;
    return views;
}

} // namespace

LKWebPageView::LKWebPageView(const LKRect& frame)
    : m_frame(frame)
{
}

LKWebPageView::~LKWebPageView() = default;

void LKWebPageView::loadRequest(const Request& request)
{
    m_requests.push_back(request);
    LKLog("web view: loads %s (cache policy %d, time-out %.1f s)", request.url.c_str(), request.cachePolicy,
          request.timeoutInterval);
    // Loads asked for within one frame share a single scheduled update: three loadRequest calls
    // before the next frame leave m_pendingLoads at 3 and give three webViewDidFinishLoad calls in
    // one update.
    ++m_pendingLoads;
    if (!m_scheduled) {
        m_scheduled = true;
        LKDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(this, 0, false);
    }
}

std::string LKWebPageView::stringByEvaluatingJavaScriptFromString(const std::string& script)
{
    m_scripts.push_back(script);
    LKLog("web view: runs %s", script.c_str());
    return std::string();
}

void LKWebPageView::addToGameView()
{
    // The list's reference, given back by removeFromSuperview.
    retain();
    gameViewWebPages().push_back(this);
    LKLog("web view: shown at (%g, %g) size (%g, %g)", m_frame.origin.x, m_frame.origin.y, m_frame.size.width,
          m_frame.size.height);
}

void LKWebPageView::removeFromSuperview()
{
    auto& views = gameViewWebPages();
    auto found = std::find(views.begin(), views.end(), this);
    // A view not in the list does nothing, so its reference count is never released without a
    // matching retain.
    if (found == views.end())
        return;
    views.erase(found);
    LKLog("web view: removed");
    // A view off screen loads nothing more.
    if (m_scheduled) {
        m_scheduled = false;
        m_pendingLoads = 0;
        LKDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(this);
    }
    // Comes last, after the scheduler stops targeting the view, and matches the retain of
    // addToGameView.
    release();
}

const std::vector<LKWebPageView*>& LKWebPageView::gameViewSubviews()
{
    return gameViewWebPages();
}

void LKWebPageView::update(float)
{
    // The count is cleared and the update unscheduled before the delegate hears anything, so a
    // loadRequest made from the delegate counts toward the next frame and schedules again.
    const int loads = m_pendingLoads;
    m_pendingLoads = 0;
    m_scheduled = false;
    LKDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(this);
    // The delegate may go away while it hears of a load.
    for (int i = 0; i < loads && m_delegate; ++i)
        m_delegate->webViewDidFinishLoad(this);
}

} // namespace lark

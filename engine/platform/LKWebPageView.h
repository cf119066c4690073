#pragma once
// Stands in for the platform's web view: it fetches and shows nothing, but keeps what a device
// would show (its frame and look, the requests it was asked to load, the scripts run in its page)
// and logs it. A load finishes on the next frame, when the view tells its delegate.

#include "base/LKGeometry.h"
#include "base/LKObject.h"

#include <string>
#include <vector>

namespace lark {

class LKWebPageView;

class LKWebPageViewDelegate {
public:
    virtual ~LKWebPageViewDelegate() = default;
    virtual void webViewDidFinishLoad(LKWebPageView* view) = 0;
};

class LKWebPageView : public LKObject {
public:
    // A request as the platform would take it.
    struct Request {
        std::string url;
        // 1: ignore locally cached data.
        int cachePolicy = 0;
        double timeoutInterval = 0;
    };

    explicit LKWebPageView(const LKRect& frame);
    ~LKWebPageView() override;

    const LKRect& frame() const { return m_frame; }
    void setDelegate(LKWebPageViewDelegate* delegate) { m_delegate = delegate; }
    LKWebPageViewDelegate* delegate() const { return m_delegate; }
    void setClearBackground(bool clear) { m_clearBackground = clear; }
    bool clearBackground() const { return m_clearBackground; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    bool isOpaque() const { return m_opaque; }
    void setScalesPageToFit(bool scales) { m_scalesPageToFit = scales; }
    bool scalesPageToFit() const { return m_scalesPageToFit; }

    // Records the request; its load finishes on the next frame.
    void loadRequest(const Request& request);
    // Records the script as run in the page; a page has nothing to answer.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    const std::vector<Request>& requests() const { return m_requests; }
    const std::vector<std::string>& scripts() const { return m_scripts; }

    // The game view's web views, oldest first: adding retains, removing releases.
    void addToGameView();
    void removeFromSuperview();
    static const std::vector<LKWebPageView*>& gameViewSubviews();

    // Finishes the loads asked for before this frame.
    void update(float dt) override;

private:
    LKRect m_frame;
    LKWebPageViewDelegate* m_delegate = nullptr;
    bool m_clearBackground = false;
    bool m_opaque = true;
    bool m_scalesPageToFit = false;
    std::vector<Request> m_requests;
    std::vector<std::string> m_scripts;
    int m_pendingLoads = 0;
    bool m_scheduled = false;
};

} // namespace lark

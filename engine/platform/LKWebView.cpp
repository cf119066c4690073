/*
 * Shares one wrapper, kept in a static, among every LKWebView. showWebView replaces that wrapper
 * with a new one, which creates a page view, adds it to the game view and loads the URL. The
 * wrapper is the page view's delegate: each finished load runs a script that sets the page's
 * viewport width to the view's width. removeWebView detaches the wrapper and takes the page off
 * the game view, and destroying any LKWebView releases the current wrapper.
 */
#include "platform/LKWebView.h"

#include "platform/LKCommon.h"
#include "platform/LKWebPageView.h"

#include <cstdio>
#include <cstring>

namespace lark {

namespace {

// What the platform's URL parser takes: printable ASCII of URLs, not empty.
bool formsURL(const char* url)
{
    // The caller checks for null first, so only the empty text is rejected here.
    if (!*url)
        return false;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(url); *c; ++c) {
        if (*c <= 0x20 || *c >= 0x7f || std::strchr("\"<>\\^`{|}", *c))
            return false;
    }
    return true;
}

// The wrapper of one platform web view and its delegate.
class LKWebViewWrapper : public LKObject, public LKWebPageViewDelegate {
public:
    ~LKWebViewWrapper() override
    {
        // A page still shown keeps loading, but its events go nowhere.
        if (m_view)
            m_view->setDelegate(nullptr);
    }

    void showWebView(float x, float y, float width, float height)
    {
        // A second call keeps the page already shown, with its frame unchanged.
        if (m_view)
            return;
        m_view = new LKWebPageView(LKRect(x, y, width, height));
        m_view->setDelegate(this);
        m_view->addToGameView();
        // From here on the view is held by the game view's list, as the field's comment says;
        // m_view only refers to it.
        m_view->release();
        m_view->setClearBackground(true);
        m_view->setOpaque(false);
        m_view->setScalesPageToFit(true);
    }

    void updateURL(const char* url)
    {
        if (!m_view || !url)
            return;
        // A text that forms no URL makes a request without one: nothing new is shown.
        if (!formsURL(url)) {
            LKLog("web view: \"%s\" is not a URL", url);
            return;
        }
        LKWebPageView::Request request;
        request.url = url;
        // Policy 1 ignores locally cached data; the request times out after 60 seconds.
        request.cachePolicy = 1;
        request.timeoutInterval = 60.0;
        m_view->loadRequest(request);
    }

    void removeWebView()
    {
        if (!m_view)
            return;
        // m_view is cleared and the delegate detached before the removal, so the wrapper neither
        // refers to a view the game view has let go of nor hears its loads.
        LKWebPageView* view = m_view;
        m_view = nullptr;
        view->setDelegate(nullptr);
        view->removeFromSuperview();
    }

    void webViewDidFinishLoad(LKWebPageView* view) override
    {
        char script[256];
        // snprintf cuts the script at 255 characters; %f prints a width of 320 as "320.000000",
        // which still fits.
        std::snprintf(script, sizeof script,
                      "document.getElementsByName(\"viewport\")[0].content = \"width=%f, initial-scale=1.0, "
                      "minimum-scale=1.0, maximum-scale=1.0, user-scalable=no\"",
                      static_cast<double>(view->frame().size.width));
        view->stringByEvaluatingJavaScriptFromString(script);
    }

private:
    // Held by the game view while shown.
    LKWebPageView* m_view = nullptr;
};

// Null until the first showWebView, and again once any LKWebView is destroyed.
LKWebViewWrapper* s_currentWebViewWrapper = nullptr;

} // namespace

LKWebView* LKWebView::create()
{
    auto* view = new LKWebView();
    view->autorelease();
    return view;
}

LKWebView* LKWebView::create(const char*)
{
    return create();
}

LKWebView::~LKWebView()
{
    // The static is cleared before the release, so it never names a released wrapper; an LKWebView
    // that showed nothing still clears it.
    if (s_currentWebViewWrapper) {
        LKWebViewWrapper* wrapper = s_currentWebViewWrapper;
        s_currentWebViewWrapper = nullptr;
        wrapper->release();
    }
}

void LKWebView::showWebView(const char* url, float x, float y, float width, float height)
{
    // The new wrapper is in place before the old one is released, and the old one only detaches
    // itself, so its page stays shown: two showWebView calls leave two pages in gameViewSubviews,
    // and only the second can be reached.
    LKWebViewWrapper* previous = s_currentWebViewWrapper;
    s_currentWebViewWrapper = new LKWebViewWrapper();
    if (previous)
        previous->release();
    s_currentWebViewWrapper->showWebView(x, y, width, height);
    s_currentWebViewWrapper->updateURL(url);
}

void LKWebView::updateURL(const char* url)
{
    if (s_currentWebViewWrapper)
        s_currentWebViewWrapper->updateURL(url);
}

void LKWebView::removeWebView()
{
    if (s_currentWebViewWrapper)
        s_currentWebViewWrapper->removeWebView();
}

} // namespace lark

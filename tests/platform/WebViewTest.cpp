// The web view stand-in: which platform view is current, what it is asked to load, the viewport
// script after each finished load, and what happens when its wrapper goes.

#include "base/LKAutoreleasePool.h"
#include "platform/LKWebPageView.h"
#include "platform/LKWebView.h"
#include "scene/LKDirector.h"
#include "scene/LKScheduler.h"

#include <gtest/gtest.h>

using namespace lark;

namespace {

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LKDirector::sharedDirector();
        // Web views left on screen by earlier tests.
        before = LKWebPageView::gameViewSubviews().size();
    }

    void TearDown() override
    {
        // The web views go first: their wrappers still point at their pages. Pages shown and never
        // removed stay, as on a device; take them away for the next test.
        if (LKAutoreleasePool* pool = LKPoolManager::sharedPoolManager()->getCurAutoreleasePool())
            pool->clear();
        while (LKWebPageView::gameViewSubviews().size() > before)
            LKWebPageView::gameViewSubviews().back()->removeFromSuperview();
    }

    static void frame() { LKDirector::sharedDirector()->getScheduler()->update(1.0f / 60); }

    // The web views shown since the test began.
    std::vector<LKWebPageView*> shown() const
    {
        const auto& all = LKWebPageView::gameViewSubviews();
        return std::vector<LKWebPageView*>(all.begin() + static_cast<long>(before), all.end());
    }

    size_t before = 0;
};

const char* const kViewport300 = "document.getElementsByName(\"viewport\")[0].content = \"width=300.000000, "
                                 "initial-scale=1.0, minimum-scale=1.0, maximum-scale=1.0, user-scalable=no\"";

TEST_F(WebViewTest, ShowLoadsPastTheCacheAndSetsTheViewportOnTheNextFrame)
{
    LKWebView* view = LKWebView::create("ignored");
    EXPECT_STREQ(view->getActivityName(), "");
    EXPECT_TRUE(view->init());
    view->showWebView("https://example.org/a", 10, 20, 300, 200);
    ASSERT_EQ(shown().size(), 1u);
    LKWebPageView* page = shown()[0];
    EXPECT_EQ(page->frame().origin.x, 10);
    EXPECT_EQ(page->frame().origin.y, 20);
    EXPECT_EQ(page->frame().size.width, 300);
    EXPECT_EQ(page->frame().size.height, 200);
    EXPECT_TRUE(page->clearBackground());
    EXPECT_FALSE(page->isOpaque());
    EXPECT_TRUE(page->scalesPageToFit());
    ASSERT_EQ(page->requests().size(), 1u);
    EXPECT_EQ(page->requests()[0].url, "https://example.org/a");
    EXPECT_EQ(page->requests()[0].cachePolicy, 1);
    EXPECT_EQ(page->requests()[0].timeoutInterval, 60.0);
    EXPECT_TRUE(page->scripts().empty());
    frame();
    EXPECT_EQ(page->scripts(), (std::vector<std::string> { kViewport300 }));

    // The same URL again is asked for again, past the cache; a nil URL or a text that is no URL
    // loads nothing.
    view->updateURL("https://example.org/a");
    view->updateURL(nullptr);
    view->updateURL("not a url");
    ASSERT_EQ(page->requests().size(), 2u);
    EXPECT_EQ(page->requests()[1].cachePolicy, 1);
    frame();
    EXPECT_EQ(page->scripts().size(), 2u);
}

TEST_F(WebViewTest, ShowingTwiceLeavesTheFirstPageAndRemovesOnlyTheSecond)
{
    LKWebView* view = LKWebView::create();
    view->showWebView("https://example.org/1", 0, 0, 100, 100);
    // Another object works on the same current wrapper.
    LKWebView* other = LKWebView::create();
    other->showWebView("https://example.org/2", 0, 0, 200, 100);
    ASSERT_EQ(shown().size(), 2u);
    LKWebPageView* first = shown()[0];
    view->removeWebView();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0], first);

    // After removing, updateURL has no web view to load into.
    other->updateURL("https://example.org/3");
    EXPECT_EQ(first->requests().size(), 1u);
    frame();
    EXPECT_EQ(first->scripts().size(), 0u) << "the replaced wrapper no longer hears the first page";
}

TEST_F(WebViewTest, DestroyingAnyWebViewLetsTheWrapperGoAndThePageStay)
{
    LKWebView* view = new LKWebView();
    view->showWebView("https://example.org/", 0, 0, 300, 100);
    ASSERT_EQ(shown().size(), 1u);
    LKWebPageView* page = shown()[0];
    LKWebView* other = new LKWebView();
    other->release();
    // The load finishes, but its event goes nowhere.
    EXPECT_EQ(page->delegate(), nullptr);
    frame();
    EXPECT_TRUE(page->scripts().empty());
    EXPECT_EQ(shown().size(), 1u);
    // No current wrapper: these do nothing.
    view->updateURL("https://example.org/next");
    view->removeWebView();
    EXPECT_EQ(page->requests().size(), 1u);
    EXPECT_EQ(shown().size(), 1u);
    view->release();
}

} // namespace
